/*
 * Tests the mapping tables and the row fill that derives payee, memo and mapped texts from a
 * transaction's raw texts. The tests cover how a table stores, looks up and cleans its rows, how
 * the options and three tables shape a fill, and the star forms of the lookups. They also cover
 * how a load appends new payees and categories, and how payees cleaned on a second thread feed the
 * fill without changing its results. Each test gets a fresh account from SetUp, and Row adds
 * transactions to it. FTables persists across the cases of one test, so cases that need rows set
 * the table lines before each fill.
 */
#include "MappingTestSupport.h"
#include "workflow/PayeeMapping.h"
#include "workflow/PayeeCleanupAhead.h"
#include "workflow/AccountMapping.h"

#include "model/ParsedTransaction.h"
#include "parsing/ParserCommons.h"
#include "parsing/SharedText.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

using namespace tallyrix;

namespace {

using mappingtest::L;
using mappingtest::Q;

// The raw texts of one statement row.
struct RawRow {
    // Aggregate initialisation fills the fields in order, so {"ACME", ""} sets only name and memo,
    // and a check number needs four empty texts before it.
    const char* name = "";
    const char* memo = "";
    const char* category = "";
    const char* reference = "";
    const char* check = "";
};

class PayeeMappingTest : public ::testing::Test {
protected:
    // The registries are released before the account is created and again at tear-down; FAccount
    // itself is never deleted here.
    void SetUp() override {
        ReleaseModelRegistries();
        FAccount = TParsedAccount::Create(QStringLiteral("statement.csv"));
    }
    void TearDown() override { ReleaseModelRegistries(); }

    // A transaction of the test account (owned by it), with the raw texts of r.
    TParsedTransaction* Row(const RawRow& r) {
        // Every call adds a new row to the one account, so tests that loop over cases keep
        // accumulating rows rather than reusing one.
        auto* t = new TParsedTransaction;
        FAccount->AddTransaction(t);
        t->SetRawName(Q(r.name));
        t->SetRawMemo(Q(r.memo));
        t->SetRawCategory(Q(r.category));
        t->SetReference(Q(r.reference));
        t->SetCheckNum(Q(r.check));
        return t;
    }

    // Set in SetUp; its name is a file name only, and the scale test adds two more accounts with
    // the same one.
    TParsedAccount* FAccount = nullptr;
    // Default-constructed: the options that the fill tests call defaults.
    TRowFillOptions FOptions;
    // Payee, PayeeCategory and Category tables, empty at the start of each test; a case that sets
    // lines replaces the previous case's rows.
    TPayeeCategoryTables FTables;
};

// ---- The table itself

TEST_F(PayeeMappingTest, InputsAreUniqueIgnoringCaseExceptEmptyOnes) {
    // Inputs compare ignoring letter case, but blanks count, and empty inputs never collide with
    // each other.
    TMappingTable table;
    EXPECT_TRUE(table.AddRow(Q("Amazon"), Q("A")));
    // Same letters in another case: refused, and nothing is added.
    EXPECT_FALSE(table.AddRow(Q("AMAZON"), Q("B")));
    EXPECT_TRUE(table.AddRow(Q(" AMAZON"), QString())); // blanks are part of the stored input
    // Empty inputs may repeat, with or without an output.
    EXPECT_TRUE(table.AddRow(QString(), QString()));
    EXPECT_TRUE(table.AddRow(QString(), Q("x")));
    // Lines gives Input=Output in row order, so a row with both texts empty reads "=".
    EXPECT_EQ(table.Lines(), L({"Amazon=A", " AMAZON=", "=", "=x"}));

    // Lookup ignores case but matches the whole input: "AMAZON.COM" is not found through "Amazon".
    EXPECT_TRUE(table.HasInput(Q("amazon")));
    EXPECT_TRUE(table.HasInput(QString()));
    EXPECT_FALSE(table.HasInput(Q("AMAZON.COM")));

    // Another row may not take an input present elsewhere; a row may change its own spelling.
    EXPECT_FALSE(table.SetRow(2, Q("aMaZoN"), Q("y")));
    // Row 0 already holds this input, so only its spelling and output change.
    EXPECT_TRUE(table.SetRow(0, Q("AMAZON"), Q("Amazon.com")));
    // Only rows 0 to 3 exist; an index past the end is refused and the table is unchanged.
    EXPECT_FALSE(table.SetRow(7, Q("Other"), Q("y")));
    EXPECT_EQ(table.Lines(), L({"AMAZON=Amazon.com", " AMAZON=", "=", "=x"}));

    // Deleting a row frees its input.
    table.DeleteRow(0);
    // After the delete the rows are " AMAZON=", "=", "=x", so no row answers to "Amazon" any more.
    EXPECT_FALSE(table.HasInput(Q("Amazon")));
    EXPECT_TRUE(table.AddRow(Q("amazon"), Q("z")));
    // With "amazon=z" appended the rows are " AMAZON=", "=", "=x", "amazon=z"; deleting index 2
    // then 1 removes both empty inputs, so the empty input is no longer present.
    table.DeleteRow(2);
    table.DeleteRow(1);
    EXPECT_FALSE(table.HasInput(QString()));
    EXPECT_EQ(table.Lines(), L({" AMAZON=", "amazon=z"}));
}

TEST_F(PayeeMappingTest, StoredLinesSplitAtTheFirstEqualsAndDropRepeatedInputs) {
    TMappingTable table;
    table.AddRow(Q("gone"), Q("x"));
    // The earlier row "gone" is replaced. "A=B=C" splits at its first '=', and "plain" becomes an
    // input with an empty output. "a=second" is dropped as a repeat of "A", while both "=" rows
    // stay, since empty inputs may repeat: five rows in all.
    table.SetLines(L({"A=B=C", "plain", "a=second", "=", "=", "K="}));
    EXPECT_EQ(table.RowCount(), 5);
    EXPECT_EQ(table.Rows()[0].Input, Q("A"));
    EXPECT_EQ(table.Rows()[0].Output, Q("B=C"));
    EXPECT_EQ(table.Lines(), L({"A=B=C", "plain=", "=", "=", "K="}));
    EXPECT_FALSE(table.HasInput(Q("gone")));
}

TEST_F(PayeeMappingTest, LookupLinesHoldOnlyTheRowsInForceAndFollowChanges) {
    TMappingTable table;
    // Only rows whose input and output are both non-blank count: "WALMART=" lacks an output,
    // "=Misc" and "  =x" lack an input, and "TARGET=  " has a blank output.
    table.SetLines(L({"AMAZON*=Amazon", "WALMART=", "=Misc", "  =x", "TARGET=  ", "*=Other"}));
    EXPECT_EQ(table.LookupLines(), L({"AMAZON*=Amazon", "*=Other"}));

    // Giving row 1 an output puts it in force at its own place between the two other rows.
    table.SetRow(1, Q("WALMART"), Q("Walmart"));
    EXPECT_EQ(table.LookupLines(), L({"AMAZON*=Amazon", "WALMART=Walmart", "*=Other"}));
    table.DeleteRow(0);
    EXPECT_EQ(table.LookupLines(), L({"WALMART=Walmart", "*=Other"}));
    table.AddRow(Q("COSTCO"), Q("Costco"));
    // Added rows go to the end, so COSTCO follows the star row.
    EXPECT_EQ(table.LookupLines(), L({"WALMART=Walmart", "*=Other", "COSTCO=Costco"}));
    table.Clear();
    EXPECT_TRUE(table.LookupLines().isEmpty());
}

TEST_F(PayeeMappingTest, CleanupKeepsTheRowsInForceOrOneEmptyRow) {
    struct Case {
        const char* what;
        QStringList before;
        QStringList after;
    };
    // Each case gives the lines before and after the cleanup.
    const Case cases[] = {
        {"empty table stays empty", {}, {}},
        {"one empty row stays", L({"="}), L({"="})},
        {"single unmapped row is emptied", L({"PAYEE="}), L({"="})},
        {"only unmapped rows leave one empty row", L({"A=", "=b", "C="}), L({"="})},
        {"unmapped rows around a mapped one", L({"A=", "AMAZON*=Amazon", "=x", "C="}), L({"AMAZON*=Amazon"})},
        {"blank texts are not in force", L({"  =x", "K=  ", "S=s"}), L({"S=s"})},
        {"mapped rows keep their order", L({"X=1", "Y=", "Z=3", "W=4"}), L({"X=1", "Z=3", "W=4"})},
    };
    // A fresh table for each case, so no input is left over from the previous one.
    for (const Case& c : cases) {
        TMappingTable table;
        table.SetLines(c.before);
        MappingCleanup(table);
        EXPECT_EQ(table.Lines(), c.after) << c.what;
    }

    // Inputs removed by the cleanup are free again.
    TMappingTable table;
    // "A=" is not in force and is removed; "B=b" stays.
    table.SetLines(L({"A=", "B=b"}));
    MappingCleanup(table);
    EXPECT_FALSE(table.HasInput(Q("a")));
    // Found although stored as "B": the lookup ignores case.
    EXPECT_TRUE(table.HasInput(Q("b")));
}

// ---- Deriving payee and memo

TEST_F(PayeeMappingTest, PayeeAndMemoComeFromTheRawTextsAndTheOptions) {
    struct Case {
        const char* what;
        RawRow raw;
        TRowFillOptions options;
        const char* payee;
        const char* memo;
    };
    // Options are three bools in order, the first being SwitchPayeeMemo. With defaults the memo
    // copies an empty memo from the name, which the all-false set does not do.
    const TRowFillOptions defaults;
    const TRowFillOptions noMemoFromName{false, false, false};
    const TRowFillOptions allowEmpty{false, true, true};
    const TRowFillOptions switched{true, true, false};
    // The cases cover the fallbacks. An empty memo takes "Reference " plus the reference, an empty
    // name takes the payee cleaned from the memo, and with nothing at all the payee becomes "CHECK
    // " plus the check number or else "No payee". The two options allowing empty texts keep the
    // payee empty instead.
    const Case cases[] = {
        {"name and memo", {"ACME", "Invoice 5"}, defaults, "ACME", "Invoice 5"},
        {"memo from name", {"ACME", ""}, defaults, "ACME", "ACME"},
        {"memo from name off", {"ACME", ""}, noMemoFromName, "ACME", ""},
        {"reference when memo stays empty", {"ACME", "", "", "R1"}, noMemoFromName, "ACME", "Reference R1"},
        {"reference loses to memo", {"ACME", "Invoice 5", "", "R1"}, noMemoFromName, "ACME", "Invoice 5"},
        {"no name, payee cleaned from memo",
         {"", "POS PURCHASE 1234 WALMART STORE #5678"},
         defaults,
         "WALMART STORE",
         "POS PURCHASE 1234 WALMART STORE #5678"},
        {"no name, empty name allowed",
         {"", "POS PURCHASE 1234 WALMART STORE #5678"},
         allowEmpty,
         "",
         "POS PURCHASE 1234 WALMART STORE #5678"},
        {"nothing: No payee", {}, defaults, "No payee", ""},
        {"nothing but a check number", {"", "", "", "", "1234"}, defaults, "CHECK 1234", ""},
        {"nothing, empty name allowed", {"", "", "", "", "1234"}, allowEmpty, "", ""},
        {"only a reference", {"", "", "", "R1"}, noMemoFromName, "No payee", "Reference R1"},
        // The memo copies the payee before "No payee" is put in, so the reference still applies.
        {"only a reference, memo from name", {"", "", "", "R1"}, defaults, "No payee", "Reference R1"},
        {"switched", {"ACME", "Invoice 5"}, switched, "Invoice 5", "ACME"},
        {"switched, raw memo empty", {"ACME", ""}, switched, "ACME", "ACME"},
        {"switched, raw name empty", {"", "Invoice 5"}, switched, "Invoice 5", "Invoice 5"},
    };
    // The same with a pool that shares equal payees: the texts do not change.
    TTextPool pool;
    // All cases run twice, first without a pool (null) and then with one; the second round adds
    // fresh rows rather than refilling the first ones.
    for (TTextPool* withPool : {static_cast<TTextPool*>(nullptr), &pool}) {
        for (const Case& c : cases) {
            TParsedTransaction* t = Row(c.raw);
            // The tables are empty here, so the mapped payee must equal the payee.
            FillTransactionPayeeMemo(*t, c.options, FTables, withPool);
            EXPECT_EQ(t->Payee(), Q(c.payee)) << c.what;
            EXPECT_EQ(t->Memo(), Q(c.memo)) << c.what;
            EXPECT_EQ(t->MappedPayee(), Q(c.payee)) << c.what << " (no payee rows)";
        }
    }
}

// Rows whose cleaned payees are equal share one copy of the text when filled through a pool.
TEST_F(PayeeMappingTest, PoolSharesEqualPayees) {
    TTextPool pool;
    // Different store numbers in the two memos, but the same cleaned payee "WALMART STORE".
    TParsedTransaction* first = Row({"", "POS PURCHASE 1234 WALMART STORE #5678"});
    TParsedTransaction* second = Row({"", "POS PURCHASE 9876 WALMART STORE #1111"});
    FillTransactionPayeeMemo(*first, FOptions, FTables, &pool);
    FillTransactionPayeeMemo(*second, FOptions, FTables, &pool);
    ASSERT_EQ(first->Payee(), second->Payee());
    // Equal data pointers show that both rows hold one shared copy of the text, not just equal
    // texts.
    EXPECT_EQ(first->Payee().constData(), second->Payee().constData());
    // The mapped payee, with no table rows, is the same text too.
    EXPECT_EQ(second->MappedPayee(), first->Payee());
}

// Payees cleaned on the second thread are the ones the fill makes itself: for rows it cleaned,
// rows it declined (dates to ask about, symbols to normalise first), rows the parse handed over and
// dropped again, memos outside the block of lines or too long to hand over and results made from
// another text than the one the fill cleans; whether the thread works behind the parse, meets the
// fill or finishes first, and for rows handed over at once when the parse is done.
TEST_F(PayeeMappingTest, PayeesCleanedAheadAreTheFillsOwn) {
    // Besides plain memos to clean there are a date, a bullet symbol, an empty memo, a memo with
    // no payee after "TO", and one over 5000 characters.
    const QStringList distinct = {
        "POS PURCHASE 5956 STARBUCKS STORE #6326 SEATTLE WA",
        "ACH CREDIT VENMO CASHOUT 4901163934",
        "COFFEE SHOP 25/05/2018",
        QStringLiteral("ACME\u2022STORE 123"),
        "DEBIT CARD PURCHASE, AUT 010518 VISA DDA PUR AT STARBUCKS 123456 SEATTLE WA",
        "",
        "BILL PAYMENT TO",
        QStringLiteral("On\u2022line Banking bill payment to"),
        QStringLiteral("TRANSFER FROM SAVINGS ") + QString(5000, u'X')};
    // Memos that come back word for word are looked up by the thread, in a table where memos
    // share places: hundreds of them with payees of their own, each met five times.
    QStringList memos = distinct;
    // The two letters come from i % 26 and i / 26 (0 to 23), so the 600 shops are distinct, while
    // the number before them takes only seven values.
    for (int i = 0; i < 600; ++i) {
        const QString shop = QString(QChar(u'A' + i % 26)) + QChar(u'A' + i / 26);
        memos.append(QStringLiteral("POS PURCHASE %1 SHOP %2 CITY").arg(1000 + i % 7).arg(shop));
    }
    constexpr std::size_t kRows = 3000;
    // The texts lie in one block, as a file's lines and cells do; every thirteenth memo is a copy
    // of its own, as a cell joined from pieces is.
    qsizetype units = 5;
    for (std::size_t i = 0; i < kRows; ++i)
        units += memos.at(qsizetype(i % std::size_t(memos.size()))).size() + 1;
    TTextBlock block(units);
    // Appended first, so BlockOf(acme) names the block that all appended memos share.
    const QString acme = block.Append(u"ACME");
    struct Made {
        TParsedTransaction* row;
        bool dropped; // handed over by the parse, dropped before the fill
    };
    std::vector<Made> rows;
    for (std::size_t i = 0; i < kRows; ++i) {
        // Every fifth row has a name (no cleanup); every eleventh is dropped.
        TParsedTransaction* t = Row({});
        const QString& memo = memos.at(qsizetype(i % std::size_t(memos.size())));
        // Every thirteenth row (i % 13 == 12) takes a separate copy of its memo, outside the
        // block; the count of cleanable rows below leaves these out.
        t->SetRawMemo(i % 13 == 12 ? QString(memo.constData(), memo.size()) : block.Append(memo));
        // The name shares the block's "ACME" text, so a row with a name needs no cleanup in the
        // default options.
        if (i % 5 == 4) t->SetRawName(acme);
        rows.push_back(Made{t, i % 11 == 10});
    }
    const TRowFillOptions switched{true, true, false};
    for (const TRowFillOptions& options : {FOptions, switched}) {
        const char* what = options.SwitchPayeeMemo ? "switched" : "defaults";
        std::vector<QString> expected;
        std::size_t cleanable = 0;     // rows filled whose memo the thread may clean
        std::size_t cleanableRows = 0; // the same when the rows are handed over at once
        std::vector<TParsedTransaction*> filled;
        // The first pass records the payee that a plain fill makes for each kept row. It then
        // clears the payee, so that the later fills must produce it again.
        for (const Made& m : rows) {
            if (m.dropped) continue;
            filled.push_back(m.row);
            FillTransactionPayeeMemo(*m.row, options, FTables);
            expected.push_back(m.row->Payee());
            m.row->SetPayee(QString());
            // With SwitchPayeeMemo the raw name plays the memo's part and the raw memo the name's.
            const QString& memo = options.SwitchPayeeMemo ? m.row->RawName() : m.row->RawMemo();
            const QString& name = options.SwitchPayeeMemo ? m.row->RawMemo() : m.row->RawName();
            QString payee;
            // A row may be cleaned ahead only if it has no name, a non-empty memo and a memo that
            // CleanPayeeWithoutDateParser accepts.
            const bool clean = name.isEmpty() && !memo.isEmpty() && CleanPayeeWithoutDateParser(memo, payee);
            // In the streaming starts the thread also needs the memo below 4096 characters and
            // inside the block; the all-at-once start counts without these two limits.
            if (clean && memo.size() < 4096 && BlockOf(memo) == BlockOf(acme)) ++cleanable;
            if (clean) ++cleanableRows;
        }
        // Switched, the names are cleaned where there is no memo: "ACME".
        ASSERT_GT(cleanable, options.SwitchPayeeMemo ? std::size_t{0} : kRows / 10) << what;

        // Five starts: the thread following the parse, the fill meeting the thread, the thread
        // finishing first, and rows handed over at once, with or without the thread finishing
        // first.
        enum class Start { BehindTheParse, AfterTheParse, AfterTheThread, AllAtOnce, AllAtOnceAfterTheThread };
        for (const Start start : {Start::BehindTheParse, Start::AfterTheParse, Start::AfterTheThread,
                                  Start::AllAtOnce, Start::AllAtOnceAfterTheThread}) {
            const bool atOnce = start == Start::AllAtOnce || start == Start::AllAtOnceAfterTheThread;
            const bool threadFirst = start == Start::AfterTheThread || start == Start::AllAtOnceAfterTheThread;
            // The at-once form takes the filled rows themselves; the other form takes the block's
            // "ACME" text and the row count, and receives its rows one by one through Add.
            std::unique_ptr<TPayeeCleanupAhead> made =
                atOnce ? std::make_unique<TPayeeCleanupAhead>(filled, options, 0)
                       : std::make_unique<TPayeeCleanupAhead>(acme, kRows, options, 0);
            TPayeeCleanupAhead& ahead = *made;
            // Without a running thread there is nothing to test, so the test is skipped.
            if (!ahead.Running()) GTEST_SKIP() << "one processor: no second thread";
            if (!atOnce) {
                // Dropped rows are handed over too, as the parse would do before dropping them.
                for (const Made& m : rows) {
                    ahead.Add(*m.row);
                    // Behind the parse: the thread is given time to catch up now and then.
                    if (start == Start::BehindTheParse && m.row == rows[kRows / 2].row)
                        std::this_thread::yield();
                }
                // Marks that no more rows follow, so the thread can deal with all of them.
                ahead.EndOfRows();
            }
            // Waits up to 20 seconds, yielding in between, for the thread to deal with every row
            // before any fill starts.
            if (threadFirst) {
                QElapsedTimer waited;
                waited.start();
                while (!ahead.AllDealtWith() && waited.elapsed() < 20000)
                    std::this_thread::yield();
                ASSERT_TRUE(ahead.AllDealtWith()) << what;
            }
            // Counts the fills that took the thread's result, and walks the expected payees in the
            // order of the first pass.
            std::size_t taken = 0;
            std::size_t k = 0;
            for (const Made& m : rows) {
                if (m.dropped) continue;
                // The thread's result for this row, or null; the fill must reach the same payee
                // either way.
                const TCleanedPayee* cleaned = ahead.Reached(*m.row);
                FillTransactionPayeeMemo(*m.row, options, FTables, nullptr, cleaned);
                // A result counts as taken only when its From view starts at the row's own memo
                // storage.
                if (cleaned && cleaned->From.data() == m.row->Memo().constData()) ++taken;
                // Whatever the thread did, the payee equals the plain fill's; k is incremented
                // first, so the printed row number is one-based.
                ASSERT_EQ(m.row->Payee(), expected[k++]) << what << ", row " << k;
                // Cleared again so that the next start is checked from an empty payee.
                m.row->SetPayee(QString());
            }
            // The thread is stopped before this start's object is destroyed at the end of the
            // iteration.
            ahead.Stop();
            // The thread can never supply more results than there are rows it may clean.
            EXPECT_LE(taken, atOnce ? cleanableRows : cleanable) << what;
            // Finished first, the thread cleaned every memo it may: the fill takes each of them,
            // past the memos of the dropped rows.
            if (threadFirst) {
                EXPECT_EQ(taken, atOnce ? cleanableRows : cleanable) << what;
            }
        }
    }
}

// A payee cleaned ahead is taken only for the very memo text it was made from.
TEST_F(PayeeMappingTest, PayeeCleanedAheadOnlyForItsOwnMemo) {
    TParsedTransaction* t = Row({"", "POS PURCHASE 1234 WALMART STORE #5678"});
    const QString other = QStringLiteral("SOMETHING ELSE ENTIRELY");
    const QString payees[] = {QStringLiteral("ELSE"), QStringLiteral("PREFIX"), QStringLiteral("WALMART")};
    // A result made from an unrelated text with the payee "ELSE".
    const TCleanedPayee fromOther{other, &payees[0]};
    // Not the row's memo, so the fill cleans the memo itself: "WALMART STORE".
    FillTransactionPayeeMemo(*t, FOptions, FTables, nullptr, &fromOther);
    EXPECT_EQ(t->Payee(), Q("WALMART STORE"));
    // The first 12 characters of the very memo: the same storage, but not the whole text, so again
    // refused.
    const TCleanedPayee fromPrefix{QStringView(t->RawMemo()).first(12), &payees[1]};
    FillTransactionPayeeMemo(*t, FOptions, FTables, nullptr, &fromPrefix);
    EXPECT_EQ(t->Payee(), Q("WALMART STORE"));
    // Only a view of the whole raw memo is accepted, and its payee "WALMART" is used as it stands.
    const TCleanedPayee fromMemo{t->RawMemo(), &payees[2]};
    FillTransactionPayeeMemo(*t, FOptions, FTables, nullptr, &fromMemo);
    EXPECT_EQ(t->Payee(), Q("WALMART"));
}

TEST_F(PayeeMappingTest, EveryFillStartsAgainFromTheRawTexts) {
    // Only payees beginning with "ACME" are mapped.
    FTables.Payee.SetLines(L({"ACME*=Acme Inc"}));
    TParsedTransaction* t = Row({"ACME 42", "Invoice 5", "Office"});

    // Switched: the payee comes from the raw memo "Invoice 5", which the ACME row does not match.
    FillTransactionPayeeMemo(*t, TRowFillOptions{true, true, false}, FTables);
    EXPECT_EQ(t->Payee(), Q("Invoice 5"));
    EXPECT_EQ(t->MappedPayee(), Q("Invoice 5"));

    // The default options start again from the raw texts, so the name gives the payee and the
    // ACME* row maps it.
    FillTransactionPayeeMemo(*t, FOptions, FTables);
    EXPECT_EQ(t->Payee(), Q("ACME 42"));
    EXPECT_EQ(t->Memo(), Q("Invoice 5"));
    EXPECT_EQ(t->MappedPayee(), Q("Acme Inc"));

    // A table change shows at the next fill.
    FTables.Payee.SetRow(0, Q("ACME*"), Q("Acme Corp"));
    FillTransactionPayeeMemo(*t, FOptions, FTables);
    EXPECT_EQ(t->MappedPayee(), Q("Acme Corp"));
    // With no rows left the mapped payee is the payee itself.
    FTables.Payee.Clear();
    FillTransactionPayeeMemo(*t, FOptions, FTables);
    EXPECT_EQ(t->MappedPayee(), Q("ACME 42"));
}

// ---- The lookups

TEST_F(PayeeMappingTest, PayeeTableStarForms) {
    struct Case {
        const char* what;
        const char* payee;
        QStringList rows;
        const char* mapped;
    };
    // Matching ignores case. A trailing star keeps the text before the match, a leading star keeps
    // the text after it, and both stars give the output alone. No star replaces only the matched
    // part: "AMAZON.COM" with "amazon=Amazon" gives "Amazon" plus ".COM".
    const Case cases[] = {
        {"Payee* keeps the text before", "PAYPAL AMAZON MKTPLACE", L({"AMAZON*=Amazon"}), "PAYPAL Amazon"},
        {"*Payee* gives the output alone", "PAYPAL AMAZON MKTPLACE", L({"*AMAZON*=Amazon"}), "Amazon"},
        {"Payee replaces the match", "PAYPAL AMAZON MKTPLACE", L({"AMAZON=Amazon"}),
         "PAYPAL Amazon MKTPLACE"},
        {"*Payee keeps the text after", "AMAZON MKTPLACE 12", L({"*MKTPLACE=Marketplace"}), "Marketplace 12"},
        {"Payee* at the start", "AMAZON MKTPLACE 12", L({"AMAZON*=Amazon.com"}), "Amazon.com"},
        {"lower-case input", "AMAZON.COM", L({"amazon=Amazon"}), "Amazon.COM"},
        {"lower-case payee", "Amazon Mktplace", L({"*MKTPLACE*=Market"}), "Market"},
        {"input blanks are trimmed", "PAYPAL AMAZON", L({"  *AMAZON*  =Amazon"}), "Amazon"},
        {"first matching row wins", "AMAZON MKTPLACE", L({"*MKTPLACE*=First", "*AMAZON*=Second"}), "First"},
        {"row not in force is passed", "AMAZON MKTPLACE", L({"*MKTPLACE*=", "*AMAZON*=Second"}), "Second"},
        {"star alone matches all", "ANYTHING", L({"*OTHER*=Other", "*=Misc"}), "Misc"},
        {"no matching row", "PAYPAL EBAY", L({"*AMAZON*=Amazon"}), "PAYPAL EBAY"},
    };
    for (const Case& c : cases) {
        // Replaces the rows of the previous case.
        FTables.Payee.SetLines(c.rows);
        TParsedTransaction* t = Row({c.payee, "memo"});
        FillTransactionPayeeMemo(*t, FOptions, FTables);
        // The payee itself is never changed by the table; only the mapped payee is.
        EXPECT_EQ(t->Payee(), Q(c.payee)) << c.what;
        EXPECT_EQ(t->MappedPayee(), Q(c.mapped)) << c.what;
    }
}

TEST_F(PayeeMappingTest, CategoryFromPayeeCategoryAndCategoryTables) {
    struct Case {
        const char* what;
        const char* payee;
        const char* rawCategory;
        QStringList payeeCategoryRows;
        QStringList categoryRows;
        const char* mapped;
    };
    // Payee-category rows match the payee, category rows match the raw category, and a matching
    // category row wins over a matching payee-category row.
    const Case cases[] = {
        {"no rows: the raw category", "STARBUCKS 1234", "Coffee", {}, {}, "Coffee"},
        {"no star replaces the match in the payee",
         "STARBUCKS 1234",
         "Coffee",
         L({"STARBUCKS=Meals"}),
         {},
         "Meals 1234"},
        {"both stars: the output", "STARBUCKS 1234", "Coffee", L({"*STARBUCKS*=Meals"}), {}, "Meals"},
        // Positions found in the payee are cut from the raw category.
        {"trailing star keeps the category before",
         "MY STARBUCKS",
         "Coffee shop",
         L({"STARBUCKS*=Meals"}),
         {},
         "CofMeals"},
        {"leading star keeps the category after",
         "STARBUCKS",
         "Coffee shops",
         L({"*STARBUCKS=Meals"}),
         {},
         "Mealsops"},
        {"category row", "ACME", "Groceries", {}, L({"GROCERIES=Food"}), "Food"},
        {"category row wins over payee-category row", "STARBUCKS 1234", "Coffee", L({"*STARBUCKS*=Meals"}),
         L({"*COFFEE*=Drinks"}), "Drinks"},
        {"payee-category result when no category row matches", "STARBUCKS 1234", "Coffee",
         L({"*STARBUCKS*=Meals"}), L({"*TRAVEL*=Trips"}), "Meals"},
        {"star row maps every category", "ACME", "Office", {}, L({"*TRAVEL*=Trips", "*=Misc"}), "Misc"},
        {"star row maps the empty category", "ACME", "", {}, L({"*=Misc"}), "Misc"},
        {"an earlier matching row beats the star row",
         "ACME",
         "Travel",
         {},
         L({"*TRAVEL*=Trips", "*=Misc"}),
         "Trips"},
        {"double star alone", "ACME", "", {}, L({"**=Misc"}), "Misc"},
    };
    // Both tables are reset for every case; empty lists leave them without rows.
    for (const Case& c : cases) {
        FTables.PayeeCategory.SetLines(c.payeeCategoryRows);
        FTables.Category.SetLines(c.categoryRows);
        TParsedTransaction* t = Row({c.payee, "memo", c.rawCategory});
        FillTransactionPayeeMemo(*t, FOptions, FTables);
        EXPECT_EQ(t->MappedCategory(), Q(c.mapped)) << c.what;
        // The raw category is kept apart from the mapped one.
        EXPECT_EQ(t->RawJustCategory(), Q(c.rawCategory)) << c.what;
    }
}

// ---- Extending the tables after a load

TEST_F(PayeeMappingTest, FillAppendsSortedDistinctPayeesAndCategoriesAfterMappedRows) {
    // "OLD=" rows are not in force and will be cleaned away, while "STARBUCKS=Coffee" and
    // "Travel=Trips" are.
    FTables.Payee.SetLines(L({"OLD=", "STARBUCKS=Coffee"}));
    FTables.PayeeCategory.SetLines(L({"OLD="}));
    FTables.Category.SetLines(L({"Travel=Trips", "Old cat="}));

    // Repeats differ in case ("ALPHA", "alpha") or are exact ("zeta" twice), and one row has no
    // name at all.
    const RawRow rows[] = {
        {"zeta", "", "Food"},  {"Amazon mktplace", "", "travel"},
        {"ALPHA", "", ""},     {"alpha", "", "food"},
        {"Starbucks", "", ""}, {"", "", "Fuel"},
        {"zeta", "", "Food"},
    };
    std::vector<TParsedTransaction*> transactions;
    for (const RawRow& r : rows) {
        transactions.push_back(Row(r));
        FillTransactionPayeeMemo(*transactions.back(), FOptions, FTables);
    }
    // Each table is cleaned, then the distinct payees or categories not already present are
    // appended, sorted. "Starbucks" is present in the payee table as "STARBUCKS", "travel" is
    // present as "Travel", and empty categories are not added.
    FillPayeeCategoryMapping(FTables, transactions);

    // The payees of the row fill, "No payee" included; the first spelling met of a payee is kept.
    EXPECT_EQ(FTables.Payee.Lines(),
              L({"STARBUCKS=Coffee", "ALPHA=", "Amazon mktplace=", "No payee=", "zeta="}));
    // Only unmapped rows before: the cleanup leaves its one empty row, the new rows follow it.
    EXPECT_EQ(FTables.PayeeCategory.Lines(),
              L({"=", "ALPHA=", "Amazon mktplace=", "No payee=", "Starbucks=", "zeta="}));
    EXPECT_EQ(FTables.Category.Lines(), L({"Travel=Trips", "Food=", "Fuel="}));

    // The user maps one payee; the next load drops the rows still without output.
    FTables.Payee.SetRow(4, Q("zeta"), Q("Zeta Corp"));
    std::vector<TParsedTransaction*> next{Row({"BETA", "", "Books"})};
    FillTransactionPayeeMemo(*next.front(), FOptions, FTables);
    FillPayeeCategoryMapping(FTables, next);
    // "ALPHA", "Amazon mktplace" and "No payee" had no output and are removed; the mapped "zeta"
    // row stays, and "BETA" follows it.
    EXPECT_EQ(FTables.Payee.Lines(), L({"STARBUCKS=Coffee", "zeta=Zeta Corp", "BETA="}));
    // Still nothing in force, so the single empty row remains ahead of the new row.
    EXPECT_EQ(FTables.PayeeCategory.Lines(), L({"=", "BETA="}));
    EXPECT_EQ(FTables.Category.Lines(), L({"Travel=Trips", "Books="}));

    // A load without payees or categories only cleans.
    FillPayeeCategoryMapping(FTables, {});
    EXPECT_EQ(FTables.PayeeCategory.Lines(), L({"="}));
    EXPECT_EQ(FTables.Category.Lines(), L({"Travel=Trips"}));
}

TEST_F(PayeeMappingTest, FillSortsIgnoringLetterCase) {
    std::vector<TParsedTransaction*> transactions;
    // Mixed case, and two names whose numbers sort differently as text and as numbers.
    for (const char* name : {"delta", "Charlie", "BRAVO", "alpha", "Echo 2", "echo 10"}) {
        transactions.push_back(Row({name}));
        FillTransactionPayeeMemo(*transactions.back(), FOptions, FTables);
    }
    FillPayeeCategoryMapping(FTables, transactions);
    // Characters are compared one by one, so "echo 10" comes before "Echo 2".
    EXPECT_EQ(FTables.Payee.Lines(), L({"alpha=", "BRAVO=", "Charlie=", "delta=", "echo 10=", "Echo 2="}));
}

// ---- Scale

TEST_F(PayeeMappingTest, ScaleTwoHundredThousandRowsFiftyThousandPayees) {
    constexpr int kRows = 200000;
    constexpr int kPayees = 50000;
    constexpr int kMapped = 50;

    // Two more accounts whose names differ only in letter case.
    TParsedAccount* other = TParsedAccount::Create(QStringLiteral("statement.csv"));
    other->SetAccountName(QStringLiteral("Savings"));
    TParsedAccount* sameLabel = TParsedAccount::Create(QStringLiteral("statement.csv"));
    sameLabel->SetAccountName(QStringLiteral("SAVINGS"));

    std::vector<TParsedTransaction*> transactions;
    transactions.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        auto* t = new TParsedTransaction;
        TParsedAccount* accounts[] = {FAccount, other, sameLabel};
        // Rows go round the three accounts in turn; i % 3 == 0 gives FAccount 66667 of the 200000
        // rows.
        accounts[i % 3]->AddTransaction(t);
        // Because 7919 and 50000 have no common factor, i from 0 to 49999 hits every payee number
        // once. For example, i = 7 gives 55433 mod 50000 = 5433. Over all rows each number appears
        // four times.
        const int p = static_cast<int>((qint64(i) * 7919) % kPayees);
        // Every second row spells the payee in another letter case.
        t->SetRawName((i % 2 ? QStringLiteral("Store %1") : QStringLiteral("STORE %1")).arg(p));
        t->SetRawMemo(i % 2 ? QStringLiteral("Card 1234") : QString());
        // 500 distinct categories, as checked below.
        t->SetRawCategory(QStringLiteral("Category %1").arg(p % 500));
        transactions.push_back(t);
    }
    QElapsedTimer timer;
    timer.start();
    for (TParsedTransaction* t : transactions)
        FillTransactionPayeeMemo(*t, FOptions, FTables);
    const qint64 firstFill = timer.restart();

    FillPayeeCategoryMapping(FTables, transactions);
    const qint64 extend = timer.restart();

    // Every distinct payee once per payee table.
    QSet<QString> distinct;
    for (const TParsedTransaction* t : transactions)
        distinct.insert(t->Payee().toUpper());
    EXPECT_EQ(distinct.size(), kPayees);
    EXPECT_EQ(FTables.Payee.RowCount(), distinct.size());
    EXPECT_EQ(FTables.PayeeCategory.RowCount(), distinct.size());
    EXPECT_EQ(FTables.Category.RowCount(), 500);

    // Maps 50 payee rows spread evenly, every RowCount / 50 rows.
    for (int i = 0; i < kMapped; ++i) {
        // With 50000 rows the step is 1000, giving rows 0, 1000, up to 49000.
        const int row = i * (FTables.Payee.RowCount() / kMapped);
        const TMappingRow r = FTables.Payee.Rows()[row];
        FTables.Payee.SetRow(row, r.Input, QStringLiteral("Store %1").arg(i));
    }
    // Gives the first category row an output, so the refill also meets a category row in force.
    FTables.Category.SetRow(0, FTables.Category.Rows()[0].Input, QStringLiteral("Mapped"));
    timer.restart();
    for (TParsedTransaction* t : transactions)
        FillTransactionPayeeMemo(*t, FOptions, FTables);
    const qint64 refill = timer.restart();

    TAccountMapping accounts;
    // Maps accounts over all the transactions of the three accounts.
    accounts.UpdateAccountMapping(transactions);
    const qint64 accountMapping = timer.restart();

    int mappedPayees = 0;
    for (const TParsedTransaction* t : transactions)
        if (t->MappedPayee() != t->Payee()) ++mappedPayees;
    EXPECT_GT(mappedPayees, 0);
    // "Savings" and "SAVINGS" end up in one box, next to FAccount's.
    EXPECT_EQ(accounts.Boxes().size(), 2u);
    EXPECT_EQ(sameLabel->TransactionCount(), 0);
    // other ends with its own rows and those of sameLabel: 200000 - 66667 = 133333.
    EXPECT_EQ(other->TransactionCount(), kRows - (kRows + 2) / 3);

    // Timings are printed only; no limit is asserted on them.
    std::cout << "[ timing   ] " << kRows << " rows, " << distinct.size() << " payees: first fill "
              << firstFill << " ms, table extension " << extend << " ms, fill with " << kMapped
              << " payee rows " << refill << " ms, account mapping " << accountMapping << " ms\n";
}

} // namespace
