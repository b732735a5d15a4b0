/*
 * Drives the CSV parser end to end through gtest. Each test builds a TCSVConfig with MakeConfig,
 * feeds a header and data lines to ParseCSVLines (directly or through the fixture's Parse and
 * ParseOne), and checks the transactions collected in the fixture's list. The fixture releases the
 * account and security registries and resets the preferred date order before each test, so a test
 * sees only the accounts and date state its own parses create. Some tests parse twice into one
 * list to show that numbering, sign flips and date re-reads reach only the later file. The last
 * tests call the column lookup, check-word and balance-caption helpers on their own.
 */
#include "rows/CSVParser.h"
#include "rows/CSVRow.h"

#include "../parsing/FixedDateEnvironment.h"
#include "model/ParsedAccount.h"
#include "model/ParsedTransaction.h"
#include "model/Security.h"
#include "parsing/DateHelper.h"
#include "parsing/ParserCommons.h"
#include "parsing/SharedText.h"
#include "platform/Clock.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace tallyrix {
namespace {

// Expected dates carry 13:00. DayText prints the time too, so equal texts mean the parser gave
// that hour as well as that day.
double Day(int y, int m, int d) {
    return TClock::ToOle(QDateTime(QDate(y, m, d), QTime(13, 0)));
}

// Zero means "no date" throughout these tests, so it prints as none rather than as the OLE epoch.
// Comparing texts instead of doubles makes a failure show readable days.
std::string DayText(double ole) {
    return ole == 0 ? std::string("none") : TClock::FromOle(ole).toString(Qt::ISODate).toStdString();
}

using Configure = std::function<void(TCSVConfig&)>;

// Comma-separated, header on line 1, month-first dates; the fields are set by each test.
TCSVConfig MakeConfig(const Configure& configure) {
    // ResetCSVConfig sets the defaults first, and the lines below override the separator, header,
    // start line and date format. configure runs last, so a test can change any of them, as the
    // date tests do with CDateFormat and the source tests with StartLine.
    TCSVConfig c;
    ResetCSVConfig(c);
    c.CFieldSeparator = u',';
    c.CHasHeader = true;
    c.StartLine = 1;
    c.CDateFormat = QStringLiteral("m/d/y");
    configure(c);
    return c;
}

// The most used mapping: a Date, Description, Amount source whose Description column feeds the
// memo.
const Configure kDateAmountMemo = [](TCSVConfig& c) {
    c.DateField = "Date";
    c.AmountField = "Amount";
    c.MemoField = "Description";
};

// Every test starts with empty account and security registries and a month-first date parser.
class CSVParserTest : public FixedDateEnvironment {
protected:
    void SetUp() override {
        FixedDateEnvironment::SetUp();
        // Released before every test, so registry counts such as AccountRegistry::Count start from
        // zero and the Default account is made anew.
        ReleaseModelRegistries();
        // Month-first is the user's order the date tests assume. Tests that loop over several
        // parses set it again, because a parse can switch the current order to day-first.
        TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
    }
    void TearDown() override {
        list.clear(); // before the accounts go: they would destroy what they still hold
        // This runs only after the list is emptied on the line above. The fixed-date environment
        // goes last, reversing SetUp.
        ReleaseModelRegistries();
        FixedDateEnvironment::TearDown();
    }

    // Collects into the fixture's list with no row or header callbacks. The file name given here
    // is what AccountRegistry tests read back through FileName.
    int Parse(QStringList lines, const TCSVConfig& config, QStringList* names = nullptr) {
        return ParseCSVLines(lines, config, names, QStringLiteral("test.csv"), {}, {}, &list);
    }

    // The one transaction a one-row source gives; null (and a failure) when it gives another count.
    TParsedTransaction* ParseOne(const QString& header, const QString& row, const TCSVConfig& config) {
        // Clearing the list and registries first makes every call start alone. The returned
        // pointer therefore holds only until the next ParseOne clears the list again.
        list.clear();
        ReleaseModelRegistries();
        const int n = Parse({header, row}, config);
        EXPECT_EQ(n, 1) << "row: " << row.toStdString();
        // A null return lets the loops skip a case whose row count already failed, instead of
        // dereferencing nothing.
        return n == 1 ? list.front().get() : nullptr;
    }

    // Kept across Parse calls within one test. Tests that parse twice rely on this, for example to
    // see row numbers continue after the earlier file's rows.
    TTransactionList list;
};

// One row of the amount table. in and out are the expected money in and money out, both written as
// non-negative values. The loop checks Amount as in minus out.
struct AmountCase {
    const char* name;
    Configure configure;
    QString row; // Date,Amount,Type,In,Out
    double in;
    double out;
};

TEST_F(CSVParserTest, AmountFromOneColumnSeparateColumnsOrIndicator) {
    // Every case uses this five-column header, so a case's configure alone decides which cells
    // count. For example, outOnly ignores the In cell 9 and gives 3 out.
    const QString header = QStringLiteral("Date,Amount,Type,In,Out");
    const Configure single = [](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountField = "Amount";
    };
    const Configure indicator = [](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountField = "Amount";
        c.ColumnTypeField = "Type";
    };
    const Configure inOut = [](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountInField = "In";
        c.AmountOutField = "Out";
    };
    const Configure outOnly = [](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountOutField = "Out";
    };
    // The In and Out fields name the same column here. The loop expects it to act as one signed
    // column, with the Type indicator still able to mark a debit.
    const Configure bothOnAmount = [](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountInField = "Amount";
        c.AmountOutField = "Amount";
        c.ColumnTypeField = "Type";
    };
    // The two names differ only in case and the header has only Amount. The expected 0 in and 5
    // out show the two names are taken as one signed column.
    const Configure sameColumnOtherCase = [](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountInField = "Amount";
        c.AmountOutField = "AMOUNT";
    };
    // Worked example for "negative money out": the Out cell -25.00 still counts as 25 out, so
    // Amount is 0 - 25 = -25. The indicator cases show that a debit or credit word overrides the
    // written sign, while an unknown word, or none, leaves the sign as written.
    const std::vector<AmountCase> cases = {
        {"signed column, positive", single, "1/2/2024,12.50,,,", 12.5, 0},
        {"signed column, negative", single, "1/2/2024,-12.50,,,", 0, 12.5},
        {"signed column, not a number", single, "1/2/2024,abc,,,", 0, 0},
        {"money out only", inOut, "1/2/2024,,,,25.00", 0, 25},
        {"negative money out", inOut, "1/2/2024,,,,-25.00", 0, 25},
        {"negative money in", inOut, "1/2/2024,,,-7,", 7, 0},
        {"both directions on one row", inOut, "1/2/2024,,,10,4", 10, 4},
        {"money-out column alone", outOnly, "1/2/2024,,,9,3", 0, 3},
        {"indicator DR", indicator, "1/2/2024,12.50,DR,,", 0, 12.5},
        {"indicator D", indicator, "1/2/2024,12.50,D,,", 0, 12.5},
        {"indicator dr lower case", indicator, "1/2/2024,12.50,dr,,", 0, 12.5},
        {"indicator 0", indicator, "1/2/2024,12.50,0,,", 0, 12.5},
        {"bank code 475", indicator, "1/2/2024,12.50,475,,", 0, 12.5},
        {"bank code 399 is no debit", indicator, "1/2/2024,12.50,399,,", 12.5, 0},
        {"bank code 175 is a credit", indicator, "1/2/2024,-12.50,175,,", 12.5, 0},
        {"indicator DIRECT DEBIT", indicator, "1/2/2024,12.50,Direct Debit,,", 0, 12.5},
        {"indicator CR", indicator, "1/2/2024,12.50,CR,,", 12.5, 0},
        {"negative amount with CR", indicator, "1/2/2024,-12.50,CR,,", 12.5, 0},
        // A word that is neither debit nor credit says nothing about the direction.
        {"an unknown word X keeps a negative amount", indicator, "1/2/2024,-12.50,X,,", 0, 12.5},
        {"CHECK keeps a negative amount", indicator, "1/2/2024,-20.00,CHECK,,", 0, 20},
        {"POS keeps a positive amount", indicator, "1/2/2024,20.00,POS,,", 20, 0},
        {"K is a credit", indicator, "1/2/2024,-9.00,K,,", 9, 0},
        {"Debet is a debit", indicator, "1/2/2024,9.00,Debet,,", 0, 9},
        {"S (Soll) is a debit", indicator, "1/2/2024,9.00,S,,", 0, 9},
        {"H (Haben) is a credit", indicator, "1/2/2024,-9.00,H,,", 9, 0},
        {"no indicator keeps the sign", indicator, "1/2/2024,-12.50,,,", 0, 12.5},
        {"one column for both, debit", bothOnAmount, "1/2/2024,5,DR,,", 0, 5},
        {"one column for both, signed", bothOnAmount, "1/2/2024,-5,,,", 0, 5},
        {"in and out differing in case name one column", sameColumnOtherCase, "1/2/2024,-5,,,", 0, 5},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TParsedTransaction* t = ParseOne(header, c.row, MakeConfig(c.configure));
        // ParseOne has already recorded the failure when the count was not one. Skipping lets the
        // remaining cases still run.
        if (!t) continue;
        EXPECT_DOUBLE_EQ(t->AmountIn(), c.in);
        EXPECT_DOUBLE_EQ(t->AmountOut(), c.out);
        // Checks the net against both halves, so a case cannot pass with the right net split
        // wrongly between in and out.
        EXPECT_DOUBLE_EQ(t->Amount(), c.in - c.out);
    }
}

TEST_F(CSVParserTest, IndicatorCellIsKeptAndSetsTheDirection) {
    const TCSVConfig config = MakeConfig([](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountField = "Amount";
        c.ColumnTypeField = "Type";
    });
    // The Type cell has blanks around a non-ASCII word. The expectations below show it is kept
    // trimmed but otherwise as written.
    const TParsedTransaction* t = ParseOne("Date,Amount,Type", "1/2/2024,3, Débito ", config);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->TransType(), "Débito");
    // TransactionType 1 is the debit direction, the same coding the next test's direction field
    // uses. That debit is why the unsigned 3 comes out as -3.
    EXPECT_EQ(t->TransactionType(), 1);
    EXPECT_DOUBLE_EQ(t->Amount(), -3);
}

// The indicator words of exports beyond Latin letters and of the Baltic D/K columns, with what
// each means for an amount written without sign (and for one written with the other sign).
TEST_F(CSVParserTest, IndicatorWordsOfEveryLanguageSetTheSign) {
    // The same three-column mapping serves every word, so only the Type cell changes between
    // cases.
    const TCSVConfig config = MakeConfig([](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountField = "Amount";
        c.ColumnTypeField = "Type";
    });
    struct Case {
        const char* language;
        const char* word;
        int direction; // 1 debit, 2 credit
    };
    const Case cases[] = {
        {"Russian", "Д", 1},
        {"Russian", "К", 2},
        {"Russian", "Дт", 1},
        {"Russian", "Кт", 2},
        {"Russian", "Дебет", 1},
        {"Russian", "кредит", 2},
        {"Russian", "Расход", 1},
        {"Russian", "Приход", 2},
        {"Russian", "Списание", 1},
        {"Russian", "Зачисление", 2},
        {"Ukrainian", "Списання", 1},
        {"Ukrainian", "Надходження", 2},
        {"Chinese", "借", 1},
        {"Chinese", "贷", 2},
        {"Chinese", "貸", 2},
        {"Chinese", "借方", 1},
        {"Chinese", "贷方", 2},
        {"Chinese", "支", 1},
        {"Chinese", "收", 2},
        {"Chinese", "支出", 1},
        {"Chinese", "收入", 2},
        {"Japanese", "出金", 1},
        {"Japanese", "入金", 2},
        {"Korean", "출금", 1},
        {"Korean", "지급", 1},
        {"Korean", "입금", 2},
        {"Greek", "Χ", 1},
        {"Greek", "Π", 2},
        {"Greek", "Χρέωση", 1},
        {"Greek", "ΠΙΣΤΩΣΗ", 2},
        {"Thai", "ถอน", 1},
        {"Thai", "ฝาก", 2},
        {"Estonian, Latvian", "D", 1},
        {"Estonian, Latvian", "K", 2},
        {"German", "S", 1},
        {"German", "H", 2},
        {"signs", "-", 1},
        {"signs", "+", 2},
    };
    for (const Case& c : cases) {
        // Each word is tried with both signs of the amount. The expected amount depends only on
        // the word, so the word decides the direction whichever sign was written.
        for (const char* amount : {"12.50", "-12.50"}) {
            SCOPED_TRACE(std::string(c.language) + " " + c.word + " " + amount);
            const QString row =
                QStringLiteral("1/2/2024,%1,%2").arg(QLatin1String(amount), QString::fromUtf8(c.word));
            const TParsedTransaction* t = ParseOne(QStringLiteral("Date,Amount,Type"), row, config);
            if (!t) continue;
            EXPECT_EQ(t->TransactionType(), c.direction);
            // Debit words give -12.5 and credit words +12.5, from both 12.50 and -12.50.
            EXPECT_DOUBLE_EQ(t->Amount(), c.direction == 1 ? -12.5 : 12.5);
        }
    }
    // Words of another meaning in these scripts say nothing about the direction.
    for (const char* word : {"Перевод", "转账", "カード", "이체"}) {
        // These words carry no direction. TransactionType stays 0 and the written negative amount
        // is kept.
        SCOPED_TRACE(word);
        const QString row = QStringLiteral("1/2/2024,-12.50,%1").arg(QString::fromUtf8(word));
        const TParsedTransaction* t = ParseOne(QStringLiteral("Date,Amount,Type"), row, config);
        if (!t) continue;
        EXPECT_EQ(t->TransactionType(), 0);
        EXPECT_DOUBLE_EQ(t->Amount(), -12.5);
    }
}

// A row for the check-number table. The expected value is the text CheckNum returns, empty when
// none is found.
struct CheckCase {
    const char* name;
    QString row; // Date,Amount,Check,Payee,Memo
    QString expected;
};

// Check, payee and memo columns are all mapped, so the cases can show the order of search. The
// check cell comes first, the payee's number next and the memo's last. A zero or N/A check cell
// counts as empty.
TEST_F(CSVParserTest, CheckNumberFromCheckPayeeOrMemo) {
    const TCSVConfig config = MakeConfig([](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountField = "Amount";
        c.CheckField = "Check";
        c.NameField = "Payee";
        c.MemoField = "Memo";
    });
    // In "quoted number" the CSV cell """77""" unquotes to "77". The expected 77 shows the
    // remaining quotes are stripped as well. In "text without number kept" a check cell with no
    // digits survives as written.
    const std::vector<CheckCase> cases = {
        {"plain number", "1/2/2024,-5,1234,Shop,Food", "1234"},
        {"apostrophe before the number", "1/2/2024,-5,'1234,Shop,Food", "1234"},
        {"quoted number", "1/2/2024,-5,\"\"\"77\"\"\",Shop,Food", "77"},
        {"check word in the cell", "1/2/2024,-5,Check 1234,Shop,Food", "1234"},
        {"text without number kept", "1/2/2024,-5,abc,Shop,Food", "abc"},
        {"zero: none, payee has none", "1/2/2024,-5,0,Shop,Food", ""},
        {"zero: payee decides", "1/2/2024,-5,0,CHECK 555,Food", "555"},
        {"N/A replaced by the payee's", "1/2/2024,-5,n/a,CHECK 556,Food", "556"},
        {"N/A and no number in the payee", "1/2/2024,-5,N/A,Shop,Food", ""},
        {"memo when check and payee have none", "1/2/2024,-5,,Shop,CHQ 88 paid", "88"},
        {"payee before memo", "1/2/2024,-5,,CHECK 12,CHQ 88", "12"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TParsedTransaction* t = ParseOne("Date,Amount,Check,Payee,Memo", c.row, config);
        if (!t) continue;
        EXPECT_EQ(t->CheckNum().toStdString(), c.expected.toStdString());
    }
}

struct MemoCase {
    const char* name;
    bool header;
    QString dateField, amountField, memoField;
    QStringList lines;
    QString expected;
};

TEST_F(CSVParserTest, MemoContinuesInNumberedColumns) {
    // Worked example for "continuation stops at a gap": Details1 and Details2 join as "a b".
    // Details3 is absent, so Details4's "d" is not reached. An empty Details2 still adds its
    // separator, giving the double space in "a  c".
    const std::vector<MemoCase> cases = {
        {"Details1 to Details3 joined",
         true,
         "Date",
         "Amount",
         "Details1",
         {"Date,Amount,Details1,Details2,Details3", "1/2/2024,5,a,b,c"},
         "a b c"},
        {"continuation stops at a gap",
         true,
         "Date",
         "Amount",
         "Details1",
         {"Date,Amount,Details1,Details2,Details4", "1/2/2024,5,a,b,d"},
         "a b"},
        {"names matched ignoring case",
         true,
         "Date",
         "Amount",
         "details1",
         {"Date,Amount,DETAILS1,Details2", "1/2/2024,5,a,b"},
         "a b"},
        {"empty continuation cells still joined",
         true,
         "Date",
         "Amount",
         "Details1",
         {"Date,Amount,Details1,Details2,Details3", "1/2/2024,5,a,,c"},
         "a  c"},
        {"no column 2: memo alone",
         true,
         "Date",
         "Amount",
         "Memo1",
         {"Date,Amount,Memo1,Other", "1/2/2024,5,a,b"},
         "a"},
        {"Field1 is not joined to Field2",
         false,
         "Field3",
         "Field4",
         "Field1",
         {"memo,more,1/2/2024,5"},
         "memo"},
    };
    // Each case clears the list and registries itself, because it calls Parse rather than
    // ParseOne.
    for (const MemoCase& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        ReleaseModelRegistries();
        const TCSVConfig config = MakeConfig([&](TCSVConfig& k) {
            k.CHasHeader = c.header;
            k.DateField = c.dateField;
            k.AmountField = c.amountField;
            k.MemoField = c.memoField;
        });
        ASSERT_EQ(Parse(c.lines, config), 1);
        // RawMemo and Memo are both expected to hold the joined text.
        EXPECT_EQ(list[0]->RawMemo().toStdString(), c.expected.toStdString());
        EXPECT_EQ(list[0]->Memo().toStdString(), c.expected.toStdString());
    }
}

// expectedCount is the number of transactions. expectedRowsRead is how often the row callback
// runs, which counts rows later dropped as balance rows.
struct SourceCase {
    const char* name;
    int startLine;
    QStringList lines;
    int expectedCount;
    int expectedRowsRead;
};

TEST_F(CSVParserTest, RowsThatAreNotTransactions) {
    // Worked example for "opening balance row dropped": both data rows reach the callback (2), but
    // only the dated one remains (1). By contrast, "Page 2 of 3" has no separator and never
    // reaches the callback, and neither does a row of blank cells.
    const std::vector<SourceCase> cases = {
        {"header and blank lines only", 1, {"", " ", "Date,Description,Amount", "", "  "}, 0, 0},
        {"opening balance row dropped",
         1,
         {"Date,Description,Amount", "Opening balance,,", "1/2/2024,Shop,-5"},
         1,
         2},
        {"line without separator skipped",
         1,
         {"Date,Description,Amount", "1/2/2024,Shop,-5", "Page 2 of 3", "1/3/2024,Shop,-6"},
         2,
         2},
        {"row of empty cells skipped", 1, {"Date,Description,Amount", ",,", " , , ", "1/2/2024,a,1"}, 1, 1},
        {"row without date and amount dropped", 1, {"Date,Description,Amount", "x,note,"}, 0, 1},
        {"row with date only kept", 1, {"Date,Description,Amount", "1/2/2024,note,"}, 1, 1},
        {"last Total: line below a table on line 3 not read",
         3,
         {"My Bank", "Statement", "Date,Description,Amount", "1/2/2024,Shop,-5", "Total:,,-5.00"},
         1,
         1},
        {"Total: line not last is read",
         3,
         {"My Bank", "Statement", "Date,Description,Amount", "Total:,,-5.00", "1/2/2024,Shop,-5"},
         2,
         2},
        {"Total: line of a table on line 1 is parsed",
         1,
         {"Date,Description,Amount", "1/2/2024,Shop,-5", "Total:,,-5.00"},
         2,
         2},
        {"Total: line without amount dropped",
         1,
         {"Date,Description,Amount", "1/2/2024,Shop,-5", "Total:,,"},
         1,
         2},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        ReleaseModelRegistries();
        TCSVConfig config = MakeConfig(kDateAmountMemo);
        config.StartLine = c.startLine;
        QStringList lines = c.lines;
        QStringList headerSeen;
        // The header callback must run exactly once per parse, even for a source with no data
        // rows.
        int headerCalls = 0;
        int rowsRead = 0;
        // The row callback returns true for every row. The header callback records the names it
        // was given, so the test can check they come without surrounding blank lines.
        const int n = ParseCSVLines(
            lines, config, nullptr, "x",
            [&](int, const QStringList&, const QStringList&, const TCSVConfig&, const QString&) {
                ++rowsRead;
                return true;
            },
            [&](const QStringList& names) {
                ++headerCalls;
                headerSeen = names;
            },
            &list);
        EXPECT_EQ(n, c.expectedCount);
        EXPECT_EQ(static_cast<int>(list.size()), c.expectedCount);
        EXPECT_EQ(rowsRead, c.expectedRowsRead);
        // The first case has blank lines before and after the header, yet the header is still
        // reported once with its three names.
        EXPECT_EQ(headerCalls, 1);
        EXPECT_EQ(headerSeen, QStringList({"Date", "Description", "Amount"}));
    }
}

// Rows with a date and an amount can still be no transaction. Balance captions, a total without a
// date and "Turnover" are dropped, while a memo that merely begins with such a word ("Saldo
// transfer", "Balance forward fee", "Total credits refund") stays.
TEST_F(CSVParserTest, BalanceLinesAndRowsWithoutAmountAreNoTransactions) {
    QStringList lines = {
        "Date,Description,Amount",
        "1/1/2024,Opening balance,100.00",
        "Opening balance 01/01/2024,,100.00",
        "1/2/2024,Shop,-5.00",
        "1/3/2024,Saldo anterior,95.00",
        "1/4/2024,Kontostand am 04.01.2024,95.00",
        "1/5/2024,Ending balance as of 1/5/2024,95.00",
        "1/6/2024,Saldo transfer to savings,-50.00",
        "1/7/2024,Balance forward fee,-1.00",
        "1/7/2024,Turnover,-284.70",
        ",Total credits,1000.00",
        "1/8/2024,Total credits refund,5.00",
        "1/9/2024,Note,",
        "1/10/2024,Notice,0.00",
    };
    // Each transaction is handed over as it is made: the one without an amount is dropped later.
    QStringList handed;
    // false keeps the caller's lines intact, as the next test shows against true. The last
    // argument sees each transaction as it is made, before later drops.
    ASSERT_EQ(ParseCSVLines(lines, MakeConfig(kDateAmountMemo), nullptr, "x", {}, {}, &list, false,
                            [&](const TParsedTransaction& t) { handed.append(t.RawMemo()); }),
              5);
    // Six are handed over, but the list keeps five. "Note" has no amount while other rows do, so
    // it goes after hand-over.
    EXPECT_EQ(handed, QStringList({"Shop", "Saldo transfer to savings", "Balance forward fee",
                                   "Total credits refund", "Note", "Notice"}));
    QStringList memos;
    for (std::size_t i = 0; i < list.size(); ++i) {
        memos.append(list[i]->RawMemo());
        // Row numbers are dense after the drop, 1 to 5 here, rather than keeping the source line
        // positions.
        EXPECT_EQ(list[i]->Row(), static_cast<int>(i + 1));
    }
    EXPECT_EQ(memos, QStringList({"Shop", "Saldo transfer to savings", "Balance forward fee",
                                  "Total credits refund", "Notice"}));

    // Where no row has an amount, a dated row without one is still kept.
    list.clear();
    // Here no row has an amount, so dropping rows without one would leave nothing; both dated rows
    // stay.
    QStringList noAmounts = {"Date,Description,Amount", "1/2/2024,Note,", "1/3/2024,Other note,"};
    EXPECT_EQ(ParseCSVLines(noAmounts, MakeConfig(kDateAmountMemo), nullptr, "x", {}, {}, &list), 2);
}

// A caller that shows no source lets the parsed lines go: the lines that were taken as transactions
// are emptied (also a row dropped later for want of an amount), the header, titles and rows that
// are no transaction stay, and the transactions are the
// same as when every line is kept (balance-row removal and the date re-read included).
TEST_F(CSVParserTest, ReleasedLinesGiveTheSameTransactions) {
    // The data cover a title line, an ordinary row, a balance row, a row without an amount and a
    // date whose day 13 forces the day-first re-read. Releasing lines must survive each of these.
    const QStringList source = {
        "Date,Description,Amount", "Statement of January", "1/2/2024,Shop,-10.00", "1/3/2024,Opening balance,100.00",
        "1/4/2024,Note,",          "13/5/2024,Rent,-500.00",
    };
    QStringList kept = source;
    QStringList released = source;
    TTransactionList withLines;
    ASSERT_EQ(ParseCSVLines(kept, MakeConfig(kDateAmountMemo), nullptr, "x", {}, {}, &withLines), 2);
    // The same source is parsed twice, keeping and releasing lines. Only the released copy may
    // change.
    ASSERT_EQ(ParseCSVLines(released, MakeConfig(kDateAmountMemo), nullptr, "x", {}, {}, &list, true), 2);
    EXPECT_EQ(kept, source);
    // Rows 2, 4 and 5 are emptied. That includes "Note", which was taken up and then dropped for
    // lack of an amount. The header, the title and the balance row stay as they were.
    EXPECT_EQ(released, QStringList({"Date,Description,Amount", "Statement of January", "", source[3], "", ""}));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->RawMemo(), withLines[i]->RawMemo());
        EXPECT_EQ(list[i]->Amount(), withLines[i]->Amount());
        EXPECT_EQ(DayText(list[i]->Date()), DayText(withLines[i]->Date()));
    }
    // 13/5/2024 cannot be month-first, so the file is read day-first and the Rent row falls on 13
    // May even after its line was released.
    EXPECT_EQ(DayText(list[1]->Date()), DayText(Day(2024, 5, 13)));
    withLines.clear();
}

// Rows of one day hold one copy of its date text: lines that are texts of their own (a workbook's)
// share the first row's; pieces of one block of lines keep their own piece of it, which is no
// copy either. Either way every row reads its own date.
TEST_F(CSVParserTest, RowsOfOneDayShareTheirDateText) {
    // Two rows per day, so sharing can be checked within a day and told apart between days.
    const QStringList rows = {"Date,Description,Amount", "1/2/2024,Shop,-10.00", "1/2/2024,Cafe,-3.00",
                              "1/3/2024,Rent,-500.00", "1/3/2024,Bus,-2.00"};
    // One block holds all the rows as pieces. The other list gives each row its own buffer, for
    // comparison.
    TTextBlock block(1000);
    QStringList own, pieces;
    for (const QString& row : rows) {
        // Building from constData and size makes a separate copy, so no two of these lines share
        // storage.
        own.append(QString(row.constData(), row.size())); // a text of its own
        pieces.append(block.Append(row));
    }
    for (QStringList* lines : {&own, &pieces}) {
        // The block case differs from the other only in whether rows of different days share one
        // storage.
        const bool inBlock = lines == &pieces;
        SCOPED_TRACE(inBlock ? "pieces of one block" : "texts of their own");
        TTransactionList parsed;
        ASSERT_EQ(ParseCSVLines(*lines, MakeConfig(kDateAmountMemo), nullptr, "x", {}, {}, &parsed), 4);
        for (std::size_t i = 0; i < parsed.size(); ++i)
            EXPECT_EQ(parsed[i]->RawDate(), rows[qsizetype(i) + 1].section(u',', 0, 0));
        // BlockOf names the storage a date text lives in. Equal results mean two transactions hold
        // the same text storage.
        const void* first = BlockOf(parsed[0]->RawDate());
        EXPECT_EQ(BlockOf(parsed[1]->RawDate()), first);
        EXPECT_EQ(BlockOf(parsed[3]->RawDate()), BlockOf(parsed[2]->RawDate()));
        // Rows of the second day share the first day's storage only when all lines are pieces of
        // one block.
        EXPECT_EQ(BlockOf(parsed[2]->RawDate()) == first, inBlock);
        // Appending to the block again lands in the same storage the parsed dates use, but only in
        // the block case.
        EXPECT_EQ(first == BlockOf(block.Append(u"x")), inBlock);
    }
}

// A CR or DR mark may sit in the amount cell itself, before or after the number, with or without a
// blank and in any case.
TEST_F(CSVParserTest, CreditMarksInTheAmountColumnAreMoneyIn) {
    struct Case {
        const char* name;
        QStringList rows; // Date,Description,Amount
        std::vector<double> expected;
    };
    // Worked example for the first case: CR marks 1000.00 and 2.00 as credits, so the unmarked
    // 3.50 counts as a debit, -3.5. Once a DR mark appears too (second case), unmarked amounts
    // keep their written sign, as do -1.00 and 0.25. With no CR mark at all (last case), only DR
    // changes a sign.
    const std::vector<Case> cases = {
        {"CR marks the credits, the unmarked amounts are debits",
         {"1/2/2024,Salary,1000.00 CR", "1/3/2024,Coffee,3.50", "1/4/2024,Refund,CR 2.00"},
         {1000, -3.5, 2}},
        {"CR and DR marks: unmarked amounts keep their sign",
         {"1/2/2024,Salary,1000.00CR", "1/3/2024,Coffee,3.50 DR", "1/4/2024,Fee,-1.00",
          "1/5/2024,Interest,0.25"},
         {1000, -3.5, -1, 0.25}},
        {"marks in small letters",
         {"1/2/2024,Salary,1000.00 cr", "1/3/2024,Coffee,3.50 Db", "1/4/2024,Refund,cR 2.00"},
         {1000, -3.5, 2}},
        {"without a CR mark the amounts read as written",
         {"1/2/2024,Coffee,3.50 DR", "1/3/2024,Salary,1000.00"},
         {-3.5, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        ReleaseModelRegistries();
        QStringList lines = {"Date,Description,Amount"};
        lines.append(c.rows);
        ASSERT_EQ(Parse(lines, MakeConfig(kDateAmountMemo)), static_cast<int>(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_DOUBLE_EQ(list[i]->Amount(), c.expected[i]) << list[i]->RawMemo().toStdString();
    }
}

TEST_F(CSVParserTest, DateColumnDecidesTheDayMonthOrder) {
    struct Case {
        const char* name;
        QStringList lines; // Date,Description,Amount
        std::vector<double> expected;
    };
    // Worked example: 02.03.2018 with dots reads day-first as 2 March. 02/03/2018 with slashes
    // follows the user's month-first order as 3 February. In the fourth case, 03.25 can only be
    // month-first, so the whole column switches to month-first, including 03.04.
    const std::vector<Case> cases = {
        {"dots and nothing deciding: day first", {"02.03.2018,a,-1"}, {Day(2018, 3, 2)}},
        {"two-digit years with dots",
         {"03.04.18,a,-1", "28.03.18,b,-2"},
         {Day(2018, 4, 3), Day(2018, 3, 28)}},
        {"slashes and nothing deciding: the user's order", {"02/03/2018,a,-1"}, {Day(2018, 2, 3)}},
        {"dots with a month-first row stay month first",
         {"03.04.2018,a,-1", "03.25.2018,b,-2"},
         {Day(2018, 3, 4), Day(2018, 3, 25)}},
        {"a memo date-time does not stop dots from separating the date column",
         {"03.04.18,2018-03-30T17:47:21 Card,-62.59", "04.04.18,Books,-60.00"},
         {Day(2018, 4, 3), Day(2018, 4, 4)}},
        {"ISO date-times",
         {"2020-03-07T10:15:00Z,a,-1", "2018-03-30 17:47:21,b,-2", "2021-09-06 6:11:59,c,-3"},
         {Day(2020, 3, 7), Day(2018, 3, 30), Day(2021, 9, 6)}},
        {"OFX date-time", {"20091224120000[0:GMT],a,-1"}, {Day(2009, 12, 24)}},
        {"a date closed by a point", {"2019.04.19.,a,-1"}, {Day(2019, 4, 19)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        ReleaseModelRegistries();
        // Set again each case, because a previous case may have left the current order changed.
        TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
        QStringList lines = {"Date,Description,Amount"};
        lines.append(c.lines);
        ASSERT_EQ(Parse(lines, MakeConfig(kDateAmountMemo)), static_cast<int>(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(DayText(list[i]->Date()), DayText(c.expected[i])) << list[i]->RawDate().toStdString();
    }
}

TEST_F(CSVParserTest, AnOrderProvedOutsideTheDateColumnIsForgotten) {
    // Detection reads every cell as it looks for the date column and leaves the year-first order
    // confirmed by the memo's date-time; the date column itself proves nothing.
    const QStringList source = {"Date,Description,Amount", "03/04/18,2018-03-30T17:47:21 Card,-62.59",
                                "04/05/18,Books,-60.00"};
    // A year-first order is confirmed before parsing. The memo's date-time could seem to confirm
    // it again, yet the results are read month-first and the order ends month-first.
    TDateHelper::SetConfirmedDateFormat(QStringLiteral("y/m/d"));
    ASSERT_EQ(Parse(source, MakeConfig(kDateAmountMemo)), 2);
    EXPECT_EQ(DayText(list[0]->Date()), DayText(Day(2018, 3, 4)));
    EXPECT_EQ(DayText(list[1]->Date()), DayText(Day(2018, 4, 5)));
    // The confirmation set above is gone after the parse.
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), QStringLiteral("m/d/y"));

    // A date column without dates of the forms compared keeps the confirmation: it may have come
    // from the column itself.
    list.clear();
    // "3 4 2018" is not of the compared slash or dot forms, so the day-first confirmation stays.
    TDateHelper::SetConfirmedDateFormat(QStringLiteral("d/m/y"));
    ASSERT_EQ(Parse({"Date,Description,Amount", "3 4 2018,a,-1"}, MakeConfig(kDateAmountMemo)), 1);
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), QStringLiteral("d/m/y"));
}

TEST_F(CSVParserTest, CallbacksSeeLineIndexesAndPaddedRows) {
    // The leading blank line, the two-cell row and the line without a separator test the index
    // shift, padding and skipping in one parse.
    QStringList lines = {"", "Date,Description,Amount,Balance", "1/2/2024,Shop", "note", "1/3/2024,a,2,10"};
    QStringList names;
    std::vector<std::pair<int, QStringList>> rows;
    const int n = ParseCSVLines(
        lines, MakeConfig(kDateAmountMemo), &names, "x",
        [&](int index, const QStringList& header, const QStringList& cells, const TCSVConfig&,
            const QString&) {
            EXPECT_EQ(header.size(), 4);
            rows.emplace_back(index, cells);
            // Returning false here, with no list given below, means nothing is collected; n is
            // expected to be 0.
            return false;
        },
        {}, nullptr);
    EXPECT_EQ(n, 0); // no list: nothing collected
    // The blank first line is removed from the caller's own list. The indexes the callback saw
    // therefore count from the header at 0.
    EXPECT_EQ(lines.size(), 4) << "leading blank line removed from the caller's lines";
    EXPECT_EQ(names, QStringList({"Date", "Description", "Amount", "Balance"}));
    ASSERT_EQ(rows.size(), 2u);
    // Index 1 is "1/2/2024,Shop", padded with two empty cells to the header's four.
    EXPECT_EQ(rows[0].first, 1);
    EXPECT_EQ(rows[0].second, QStringList({"1/2/2024", "Shop", "", ""}));
    // Index 2 ("note", no separator) never reached the callback, so the next row reported is 3.
    EXPECT_EQ(rows[1].first, 3);
}

TEST_F(CSVParserTest, TransactionsAreNumberedAfterEarlierOnes) {
    ASSERT_EQ(Parse({"Date,Description,Amount", "1/2/2024,a,1"}, MakeConfig(kDateAmountMemo)), 1);
    // "x,," has neither a date nor an amount and is dropped. The two rows kept are numbered 2 and
    // 3, after the earlier file's row 1.
    ASSERT_EQ(Parse({"Date,Description,Amount", "x,,", "1/3/2024,b,2", "1/4/2024,c,3"},
                    MakeConfig(kDateAmountMemo)),
              2);
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i]->Row(), i + 1);
        // With no account columns, every row of both files goes to the one account labelled
        // "Default".
        EXPECT_EQ(list[i]->Account()->AccountLabel(), "Default");
    }
}

TEST_F(CSVParserTest, CreditOnlyIndicatorMakesUnmarkedRowsDebits) {
    const TCSVConfig config = MakeConfig([](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountField = "Amount";
        c.ColumnTypeField = "Type";
    });
    // An earlier file in the same list keeps its signs.
    ASSERT_EQ(Parse({"Date,Amount,Type", "1/1/2024,7,"}, config), 1);
    // Only CR appears in this file's Type column. Unmarked rows become debits by flipping their
    // sign: 20 gives -20, and -3 gives 3.
    ASSERT_EQ(Parse({"Date,Amount,Type", "1/2/2024,100,CR", "1/3/2024,20,", "1/4/2024,-3,"}, config), 3);
    EXPECT_DOUBLE_EQ(list[0]->Amount(), 7);
    EXPECT_DOUBLE_EQ(list[1]->Amount(), 100);
    // The earlier file's unmarked 7 (list[0]) is checked above and stays positive: the flip
    // reaches only the later file.
    EXPECT_DOUBLE_EQ(list[2]->Amount(), -20);
    // -3 flips to +3, so the flip negates the sign rather than forcing a negative amount.
    EXPECT_DOUBLE_EQ(list[3]->Amount(), 3);

    // A file that marks debits too is left as read.
    list.clear();
    ASSERT_EQ(Parse({"Date,Amount,Type", "1/2/2024,100,CR", "1/3/2024,20,DR", "1/4/2024,5,"}, config), 3);
    EXPECT_DOUBLE_EQ(list[0]->Amount(), 100);
    EXPECT_DOUBLE_EQ(list[1]->Amount(), -20);
    EXPECT_DOUBLE_EQ(list[2]->Amount(), 5);
}

// Worked example: 13/04/2024 cannot be month-first, so the rows before it are read again
// day-first. 03/04 becomes 3 April and 05/06 becomes 5 June. The earlier file's 02/01 stays 1
// February.
TEST_F(CSVParserTest, DayFirstFileIsReadAgainWhenADayAbove12Appears) {
    const TCSVConfig config = MakeConfig(kDateAmountMemo);
    // An earlier month-first file in the list is not re-read.
    ASSERT_EQ(Parse({"Date,Description,Amount", "02/01/2024,earlier,1"}, config), 1);
    ASSERT_EQ(
        Parse({"Date,Description,Amount", "03/04/2024,a,1", "05/06/2024,b,2", "13/04/2024,c,3", "x,d,4"},
              config),
        4);
    // The parse leaves the current order day-first for later parses.
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), "d/m/y");
    EXPECT_EQ(DayText(list[0]->Date()), DayText(Day(2024, 2, 1)));
    EXPECT_EQ(DayText(list[1]->Date()), DayText(Day(2024, 4, 3)));
    EXPECT_EQ(DayText(list[2]->Date()), DayText(Day(2024, 6, 5)));
    EXPECT_EQ(DayText(list[3]->Date()), DayText(Day(2024, 4, 13)));
    // "x" is no date; it still gives a transaction with date 0 because the row has an amount.
    EXPECT_EQ(list[4]->Date(), 0);
    // The account's range forgets the month-first readings.
    const TParsedAccount* account = list[1]->Account();
    EXPECT_EQ(DayText(account->MinDate()), DayText(Day(2024, 2, 1)));
    EXPECT_EQ(DayText(account->MaxDate()), DayText(Day(2024, 6, 5)));
}

// When no date shows its order (every day 12 or less), the sequence does: a statement runs in date
// order over days or weeks. The user's order stands when the sequence does not decide.
TEST_F(CSVParserTest, DatesThatAllReadBothWaysTakeTheOrderTheirSequenceShows) {
    // Each case gives only days of 12 or less, so every date could be either order and only the
    // sequence can decide.
    struct Case {
        const char* name;
        QStringList dates;
        int firstYear, firstMonth, firstDay; // what the first date reads as
    };
    // Worked example for the first case: day-first gives 1, 5 and 10 February, nine days.
    // Month-first gives 2 January, 2 May and 2 October, months apart. The short span wins, so the
    // first date is 1 February. With only two dates, the user's month-first order stands: 2
    // January.
    const Case cases[] = {
        {"day first, rising over days: month first would span months", {"01/02/2024", "05/02/2024", "10/02/2024"},
         2024, 2, 1},
        {"day first, falling (newest first)", {"11/03/2024", "07/03/2024", "02/03/2024", "01/03/2024"}, 2024, 3, 11},
        {"month first stays month first", {"01/02/2024", "01/05/2024", "01/09/2024"}, 2024, 1, 2},
        {"day first in order, month first out of order", {"03/01/2024", "12/01/2024", "02/02/2024"}, 2024, 1, 3},
        {"two dates prove nothing: the user's order", {"01/02/2024", "05/02/2024"}, 2024, 1, 2},
        {"out of order both ways: the user's order", {"05/02/2024", "01/03/2024", "03/01/2024"}, 2024, 5, 2},
        {"the same span both ways: the user's order", {"01/01/2024", "02/02/2024", "03/03/2024"}, 2024, 1, 1},
        {"dotted dates stay day first whatever their sequence", {"01.02.2024", "01.05.2024", "02.01.2024"}, 2024, 2,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        ReleaseModelRegistries();
        TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
        QStringList lines{QStringLiteral("Date,Description,Amount")};
        for (const QString& date : c.dates)
            lines.append(date + QStringLiteral(",a,1"));
        // The transaction count equals the number of dates, because every row has a date and an
        // amount.
        ASSERT_EQ(Parse(lines, MakeConfig(kDateAmountMemo)), c.dates.size());
        EXPECT_EQ(DayText(list[0]->Date()), DayText(Day(c.firstYear, c.firstMonth, c.firstDay)));
    }
}

// Each case sets both the preferred order and the config's date format to the case's own format.
TEST_F(CSVParserTest, DateOf29FebruaryInAYearWithoutIt) {
    struct Case {
        const char* name;
        QString format;
        QString date;
        double expected;
    };
    // 29 February of a non-leap year becomes 28 February in every date form shown. In "02/29/29"
    // the two-digit year 29 is read as 2029. A leap year keeps the 29th.
    const std::vector<Case> cases = {
        {"month first", "m/d/y", "2/29/2023", Day(2023, 2, 28)},
        {"month first, two-digit year 29", "m/d/y", "02/29/29", Day(2029, 2, 28)},
        {"day first with dots", "d/m/y", "29.02.2023", Day(2023, 2, 28)},
        {"year first, year holding 29", "y/m/d", "2029-02-29", Day(2029, 2, 28)},
        {"month name", "m/d/y", "29 Feb 2019", Day(2019, 2, 28)},
        {"digits only", "m/d/y", "20190229", Day(2019, 2, 28)},
        {"leap year unchanged", "m/d/y", "2/29/2024", Day(2024, 2, 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDateHelper::SetPreferredDateFormat(c.format);
        TCSVConfig config = MakeConfig(kDateAmountMemo);
        config.CDateFormat = c.format;
        const TParsedTransaction* t = ParseOne("Date,Description,Amount", c.date + ",a,5", config);
        if (!t) continue;
        EXPECT_EQ(DayText(t->Date()), DayText(c.expected));
        // The raw text stays as written even when the date was moved to the 28th.
        EXPECT_EQ(t->RawDate(), c.date);
    }
}

// The reading of a repeated date text is remembered; files whose repeats meet a changing date
// parser (an order confirmed in between, dots switched off by a later cell, 29 February, texts
// that are no dates) must give what reading every cell gives, and leave the parser alike.
TEST_F(CSVParserTest, RememberedDateReadingsEqualReadingEveryCell) {
    // format is used both as the preferred order and as the config's date format for one case.
    struct Case {
        const char* name;
        QString format;
        QStringList lines;
    };
    const Case cases[] = {
        {"one day repeated", "m/d/y",
         {"Date,Description,Amount", "01/02/2023,a,1", "01/02/2023,b,2", "01/02/2023,c,3", "01/03/2023,d,4"}},
        {"an order proved between repeats", "m/d/y",
         {"Date,Description,Amount", "03/04/2024,a,1", "03/04/2024,b,2", "13/04/2024,c,3", "13/04/2024,d,4",
          "03/04/2024,e,5", "03/04/2024,f,6"}},
        {"both orders proved in turn", "m/d/y",
         {"Date,Description,Amount", "13/04/2024,a,1", "04/13/2024,b,2", "13/04/2024,c,3", "04/13/2024,d,4"}},
        {"dots until a slash date", "d/m/y",
         {"Date,Description,Amount", "05.06.2023,a,1", "05.06.2023,b,2", "2023-06-05,c,3", "05.06.2023,d,4",
          "05.06.2023,e,5"}},
        {"a memo that looks like a date", "m/d/y",
         {"Date,Description,Amount", "05.06.2023,2018-03-30T17:47:21 Card,1", "05.06.2023,b,2",
          "05.06.2023,c,3"}},
        {"29 February repeated", "m/d/y",
         {"Date,Description,Amount", "2/29/2023,a,1", "2/29/2023,b,2", "3/1/2023,c,3", "2/29/2023,d,4"}},
        {"not dates repeated", "m/d/y",
         {"Date,Description,Amount", "pending,a,1", "pending,b,2", ",c,3", ",d,4", "01/05/2023,e,5"}},
        {"date-times and dates without a year", "m/d/y",
         {"Date,Description,Amount", "2020-03-07T10:15:00Z,a,1", "2020-03-07T10:15:00Z,b,2", "Jan 5,c,3",
          "Jan 5,d,4"}},
        {"balance captions", "m/d/y",
         {"Date,Description,Amount", "Opening balance,x,100", "Opening balance,y,", "01/02/2023,a,1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Outcome {
            std::vector<std::string> rows;
            QString order, confirmed;
        };
        // One case is parsed with the remembered readings switched on or off. Everything the test
        // compares is gathered into an Outcome: each row's date, raw date and amount, plus the
        // current and confirmed orders.
        const auto parse = [&](bool remember) {
            list.clear();
            ReleaseModelRegistries();
            TDateHelper::SetPreferredDateFormat(c.format);
            TCSVConfig config = MakeConfig(kDateAmountMemo);
            config.CDateFormat = c.format;
            // Only this parse runs with the chosen setting.
            detail::SetRowDateMemo(remember);
            Parse(c.lines, config);
            // Switched back on straight away, so later cases and tests run with readings
            // remembered.
            detail::SetRowDateMemo(true);
            Outcome out;
            for (const auto& t : list)
                out.rows.push_back(DayText(t->Date()) + " " + t->RawDate().toStdString() + " " +
                                   std::to_string(t->Amount()));
            out.order = TDateHelper::GetCurrentDateFormat();
            out.confirmed = TDateHelper::ConfirmedDateFormat();
            return out;
        };
        // The parse without memory comes first and serves as the reference the remembered parse
        // must equal.
        const Outcome expected = parse(false);
        const Outcome remembered = parse(true);
        EXPECT_EQ(remembered.rows, expected.rows);
        EXPECT_EQ(remembered.order, expected.order);
        EXPECT_EQ(remembered.confirmed, expected.confirmed);
    }
}

TEST_F(CSVParserTest, RescanKeeps28FebruaryFor29February) {
    const TCSVConfig config = MakeConfig(kDateAmountMemo);
    // 29/02/2023 comes before the row that proves day-first. After the re-read it still gives 28
    // February, as the direct reading does in the previous tests.
    ASSERT_EQ(Parse({"Date,Description,Amount", "29/02/2023,a,1", "13/01/2023,b,2"}, config), 2);
    EXPECT_EQ(DayText(list[0]->Date()), DayText(Day(2023, 2, 28)));
    EXPECT_EQ(DayText(list[1]->Date()), DayText(Day(2023, 1, 13)));
}

// With no date field configured, the date is the fixed environment's today, 15 June 2024, at
// 13:00, and RawDate stays empty.
TEST_F(CSVParserTest, NoDateColumnGivesTodayAt13) {
    const TParsedTransaction* t = ParseOne("Description,Amount", "Shop,-5",
                                           MakeConfig([](TCSVConfig& c) { c.AmountField = "Amount"; }));
    ASSERT_TRUE(t);
    EXPECT_EQ(DayText(t->Date()), DayText(Day(2024, 6, 15)));
    EXPECT_TRUE(t->RawDate().isEmpty());

    // A date column the source lacks reads as empty: no date, not today.
    const TParsedTransaction* u = ParseOne("Description,Amount", "Shop,-5", MakeConfig([](TCSVConfig& c) {
                                               c.AmountField = "Amount";
                                               c.DateField = "Posted";
                                           }));
    ASSERT_TRUE(u);
    // Naming a date column the header lacks gives date 0 instead of today.
    EXPECT_EQ(u->Date(), 0);
}

TEST_F(CSVParserTest, AccountColumnsGroupRowsAndTheLastRowDecides) {
    const TCSVConfig config = MakeConfig([](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountField = "Amount";
        c.AccountField = "Account";
        c.AccountIDField = "Number";
        c.AccountTypeField = "Type";
        c.CurrencyField = "Ccy";
        c.BankIDField = "Bank";
    });
    // " Checking " is trimmed and matches "Checking" with the same number 111, so rows 1 and 3
    // share an account. Row 4 has no account cells and goes to Default. The last row has neither a
    // date nor an amount, so it is dropped.
    ASSERT_EQ(Parse({"Date,Amount,Account,Number,Type,Ccy,Bank", "1/2/2024,1, Checking ,111,,USD,021",
                     "1/3/2024,2,Rewards,222,Credit Card,EUR,", "1/4/2024,3,Checking,111,,EUR,022",
                     "1/5/2024,4,,,,123,", "x,,Checking,111,,GBP,999"},
                    config),
              4);
    const TParsedAccount* checking = list[0]->Account();
    const TParsedAccount* card = list[1]->Account();
    ASSERT_TRUE(checking && card);
    EXPECT_EQ(list[2]->Account(), checking);
    // The label joins the account name and number with a colon.
    EXPECT_EQ(checking->AccountLabel(), "Checking:111");
    EXPECT_EQ(checking->AccountName(), "Checking");
    // AccountType 1 is worked out from the name when the type cell is empty. "Credit Card" gives
    // the card type 2 further down.
    EXPECT_EQ(checking->AccountType(), 1); // from the name: no type cell
    EXPECT_EQ(checking->Currency(), "EUR");
    // Currency and BankID come from the last kept row of the account, row 3: EUR and 022, not USD
    // and 021 from row 1.
    EXPECT_EQ(checking->BankID(), "022") << "the dropped last row changes nothing";
    EXPECT_EQ(checking->FileName(), "test.csv");
    EXPECT_EQ(card->AccountLabel(), "Rewards:222");
    EXPECT_EQ(card->AccountType(), 2);
    EXPECT_EQ(card->AccountRawType(), "Credit Card");
    EXPECT_EQ(list[3]->Account()->AccountLabel(), "Default");
    // Row 4's currency cell holds 123, which is not taken as a currency.
    EXPECT_EQ(list[3]->Account()->Currency(), "") << "a number is no currency code";
    // Three accounts: Checking, Rewards and Default.
    EXPECT_EQ(AccountRegistry::Count(), 3);
}

TEST_F(CSVParserTest, SplitColumnsBecomeParts) {
    const TCSVConfig config = MakeConfig([](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountField = "Net";
        c.NameField = "Payee";
        c.Split1Field = "Gross";
        c.Split2Field = "Fee";
        c.Split4Field = "Tax";
    });
    // Split4Field names Tax, which the header lacks. The part for split 4 still exists, with
    // amount 0.
    const TParsedTransaction* t =
        ParseOne("Date,Payee,Gross,Fee,Net", "1/2/2024,Buyer,100.00,-3.20,96.80", config);
    ASSERT_TRUE(t);
    // Three parts, one for each configured split field, including the missing Tax column.
    ASSERT_EQ(t->SplitCount(), 3);
    EXPECT_TRUE(t->SplitParent());
    // Category equals the split field's number. Only the first part carries the row's date; the
    // others have 0.
    const struct {
        int category;
        const char* column;
        double amount;
        double date;
    } expected[] = {{1, "Gross", 100, Day(2024, 1, 2)}, {2, "Fee", -3.2, 0}, {4, "Tax", 0, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].column);
        const TParsedTransaction* part = t->Split()[i];
        // Every part keeps the row's payee and has no account of its own.
        EXPECT_EQ(part->Category(), expected[i].category);
        EXPECT_EQ(part->RawJustCategory(), expected[i].column);
        EXPECT_EQ(part->RawName(), "Buyer");
        EXPECT_DOUBLE_EQ(part->SplitAmount(), expected[i].amount);
        EXPECT_EQ(DayText(part->Date()), DayText(expected[i].date));
        EXPECT_EQ(part->Account(), nullptr);
    }
}

TEST_F(CSVParserTest, InvestmentRowsAreCompleted) {
    const TCSVConfig config = MakeConfig([](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountField = "Amount";
        c.InvestmentActionField = "Action";
        c.SecurityNameField = "Security";
        c.TickerField = "Ticker";
        c.QuantityField = "Qty";
        c.PriceField = "Price";
        c.CommissionField = "Fees";
        c.MemoField = "Memo";
        c.ColumnTypeField = "Kind";
    });
    // Row 1 gives a SELL with negative quantity, price and fees. Row 2 names the same security in
    // capitals with a trailing blank. Row 3 carries the security name only in its memo. Rows 4 and
    // 5 have a Kind indicator.
    ASSERT_EQ(Parse({"Date,Action,Security,Ticker,Qty,Price,Amount,Fees,Memo,Kind",
                     "1/2/2024,Sold,Apple Inc,AAPL,-10,-150,1500,-5,,", "1/3/2024,,APPLE INC ,,2,150,-300,,,",
                     "1/4/2024,,,,5,10,50,,VANGUARD 500 WASH SALE ADJ,", "1/5/2024,,,,1,2,-2,,,purchase",
                     "1/6/2024,,,,1,2,-2,,,E"},
                    config),
              5);
    EXPECT_EQ(list[0]->InvestmentAction(), "SELL");
    EXPECT_DOUBLE_EQ(list[0]->Quantity(), 10);
    EXPECT_DOUBLE_EQ(list[0]->Price(), 150);
    EXPECT_DOUBLE_EQ(list[0]->Commission(), 5);
    // The security is made inside the parser with type INTERNAL and ID "1", which row 2 shares.
    EXPECT_EQ(list[0]->SecurityType(), "INTERNAL");
    EXPECT_EQ(list[0]->SecurityID(), "1");
    EXPECT_EQ(list[1]->SecurityID(), "1");
    // Row 2 has no ticker cell. It gets AAPL because its name matches row 1's security, with case
    // and blanks ignored.
    EXPECT_EQ(list[1]->Ticker(), "AAPL") << "ticker shared through the registry";
    EXPECT_EQ(list[1]->InvestmentAction(), "SELL") << "negative amount";
    EXPECT_EQ(SecurityRegistry::Count(), 1);
    // The name is taken from the memo without the "WASH SALE ADJ" ending.
    EXPECT_EQ(list[2]->SecurityName(), "VANGUARD 500");
    EXPECT_EQ(list[2]->InvestmentAction(), "BUY") << "positive amount";
    EXPECT_EQ(list[3]->InvestmentAction(), "BUY") << "from the indicator cell";
    EXPECT_EQ(list[4]->InvestmentAction(), "") << "an indicator that is no action word";
}

TEST_F(CSVParserTest, QuantityOnlyBalanceRowsAreDropped) {
    const TCSVConfig config = MakeConfig([](TCSVConfig& c) {
        c.DateField = "Date";
        c.MemoField = "Memo";
        c.QuantityField = "Qty";
    });
    // Undated "Closing balance" and "Total deposits" rows are dropped, while the undated
    // "Reinvested shares" stays. Of the dated rows, "Closing balance" is dropped and "Closing
    // balance fee" kept: 2 in all.
    ASSERT_EQ(Parse({"Date,Memo,Qty", ",Closing balance,12", ",Total deposits,3", ",Reinvested shares,4",
                     "1/2/2024,Closing balance,12", "1/3/2024,Closing balance fee,1"},
                    config),
              2);
    EXPECT_EQ(list[0]->RawMemo(), "Reinvested shares");
    // A dated closing-balance line is no transaction either; a memo that only begins like one is.
    EXPECT_EQ(list[1]->RawMemo(), "Closing balance fee");
}

TEST_F(CSVParserTest, TextAndNumberFields) {
    const TCSVConfig config = MakeConfig([](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountField = "Amount";
        c.ReferenceField = "Ref";
        c.Reference2Field = "Ref2";
        c.CategoryField = "Cat";
        c.TagField = "Tags";
        c.AddressField = "Addr";
        c.ClearedField = "Clr";
        c.BalanceField = "Bal";
        c.AmountTransferredField = "Moved";
    });
    const TParsedTransaction* t = ParseOne("Date,Amount,Ref,Ref2,Cat,Tags,Addr,Clr,Bal,Moved",
                                           "1/2/2024,5,R1,,Food,\"a, b\",Main St,*,\"1,234.50\",abc", config);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Reference(), "R1");
    EXPECT_EQ(t->Reference2(), "");
    // The Tags cell "a, b" is split at the comma, and each tag is added to the category after "
    // /".
    EXPECT_EQ(t->RawCategory(), "Food /a /b");
    EXPECT_EQ(t->Address(), "Main St");
    EXPECT_EQ(t->Cleared(), "*");
    // The quoted "1,234.50" reads with its thousands separator as 1234.5.
    EXPECT_DOUBLE_EQ(t->Balance(), 1234.5);
    // A non-numeric cell in the transferred-amount column gives 0.
    EXPECT_DOUBLE_EQ(t->AmountTransferred(), 0);
}

TEST_F(CSVParserTest, PublicRowParserAgreesWithTheFileParser) {
    const TCSVConfig config = MakeConfig([](TCSVConfig& c) {
        c.DateField = "date";
        c.AmountInField = "In";
        c.AmountOutField = "Out";
        c.NameField = "Payee";
        c.MemoField = "Details1";
        c.CheckField = "Chk";
        c.AccountIDField = "Acct";
        c.Split1Field = "In";
    });
    // The header's "date" mapping differs in case from the column name. Split1 reuses the In
    // column. Row 2's check cell has a leading apostrophe, and row 4 sets both In and Out with a
    // zero check.
    QStringList lines = {"Date,In,Out,Payee,Details1,Details2,Chk,Acct", "1/2/2024,5,,Shop,a,b,'12,1",
                         "1/3/2024,,7,CHECK 9,c,,,2", "x,,,,,,,", "1/4/2024,1,1,,,,0,"};
    // A copy of the untouched lines, since ParseCSVLines may change the lines it is given.
    const QStringList source = lines;
    ASSERT_EQ(Parse(lines, config), 3);
    QStringList names, cells;
    // The public path rebuilds names and cells line by line from the same copy, with the same
    // config.
    ASSERT_TRUE(GetColumnNames(source, names, config));
    int kept = 0;
    for (int i = 1; i < source.size(); ++i) {
        SplitCSVLine(source[i], cells, u',');
        TParsedTransaction t;
        // Rows ParseCSVRow rejects are skipped. The row "x,,,,,,," must be rejected here as it is
        // dropped by the file parser.
        if (!ParseCSVRow(i, names, cells, t, "test.csv", config)) continue;
        SCOPED_TRACE(source[i].toStdString());
        ASSERT_LT(kept, static_cast<int>(list.size()));
        const TParsedTransaction& u = *list[kept++];
        EXPECT_EQ(t.Date(), u.Date());
        EXPECT_EQ(t.Amount(), u.Amount());
        EXPECT_EQ(t.RawName(), u.RawName());
        EXPECT_EQ(t.RawMemo(), u.RawMemo());
        EXPECT_EQ(t.CheckNum(), u.CheckNum());
        // Both paths must land in the same account object, found through the registries the file
        // parse filled.
        EXPECT_EQ(t.Account(), u.Account());
        EXPECT_EQ(t.SplitCount(), u.SplitCount());
    }
    // Exactly three rows are accepted on each side, so the public parser keeps the same rows as
    // the file parser.
    EXPECT_EQ(kept, 3);
}

TEST(CSVColumnLookup, GetColumnValueAndTryGetColumnValue) {
    const QStringList names = {"Date", "Amount", "amount4", "Memo"};
    const QStringList row = {"1/2/2024", " 5.00 ", "7"};
    struct Case {
        const char* name;
        QString column;
        bool exists;
        QString value;
    };
    // "AMOUNT" matches "Amount" ignoring case, and " 5.00 " comes back trimmed. "Amount4" matches
    // the column named amount4. "Memo" exists but lies beyond the three cells, so it gives empty
    // text yet still returns true.
    const std::vector<Case> cases = {
        {"exact", "Date", true, "1/2/2024"},          {"ignoring case, trimmed", "AMOUNT", true, "5.00"},
        {"numbered duplicate", "Amount4", true, "7"}, {"column beyond the row", "Memo", true, ""},
        {"no such column", "Payee", false, ""},       {"empty name", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a non-empty value, so the test shows that a miss resets the output to empty
        // rather than leaving it.
        QString value = "stale";
        EXPECT_EQ(TryGetColumnValue(c.column, names, row, value), c.exists);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(GetColumnValue(c.column, names, row), c.value);
    }
}

TEST_F(CSVParserTest, HostileInputStaysBounded) {
    const TCSVConfig config = MakeConfig([](TCSVConfig& c) {
        c.DateField = "Date";
        c.AmountField = "Amount";
        c.MemoField = "Description";
        c.NameField = "Description";
        c.ColumnTypeField = "Type";
    });
    // NUL characters are placed inside a cell and as the last cell.
    const QString nul = QStringLiteral("1/2/2024,a@b,5,@").replace(u'@', QChar(0));
    // 4096 characters of assorted code units with no separators or line structure.
    QString garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += QChar(static_cast<char16_t>((i * 7919) % 0xFFFF));
    // One row with over ten thousand cells, far more than the four-column header.
    QString wide = "1/2/2024,w,3";
    for (int i = 0; i < 10000; ++i)
        wide += ",c";
    // A single 10 MB cell, used in a memo and in a CHECK payee where the check-word search must
    // scan it.
    const QString longCell(10 * 1024 * 1024, u'x');
    // Each case ends with the same valid row, "1/3/2024,b,6,CR", after the bad line.
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"unterminated quote", {"Date,Description,Amount,Type", "1/2/2024,\"open,5,", "1/3/2024,b,6,CR"}},
        {"NUL characters", {"Date,Description,Amount,Type", nul, "1/3/2024,b,6,CR"}},
        {"binary garbage", {"Date,Description,Amount,Type", garbage, garbage + ",,,", "1/3/2024,b,6,CR"}},
        {"10,000 cells", {"Date,Description,Amount,Type", wide, "1/3/2024,b,6,CR"}},
        {"10 MB line",
         {"Date,Description,Amount,Type", "1/2/2024," + longCell + ",5," + longCell,
          "1/3/2024,CHECK " + longCell + ",6,CR"}},
    };
    for (const auto& [name, lines] : cases) {
        SCOPED_TRACE(name);
        list.clear();
        ReleaseModelRegistries();
        const int n = Parse(lines, config);
        EXPECT_GE(n, 1);
        // The last transaction must come from that final row, so the bad line cannot swallow it or
        // shift its cells.
        EXPECT_DOUBLE_EQ(list.back()->Amount(), 6) << "the row after the bad one is read";
    }
}

// The check-word test passes over eight and four units at a time: a word of either case must be
// seen at every position of a group and of the tail, as the plain comparison at every position sees it,
// and a C that begins no word, a letter beyond ASCII or a near miss must change nothing.
TEST(CSVCheckWords, MayHoldCheckWordAtEveryPosition) {
    // The reference converts the whole text to upper case and searches for each check word
    // anywhere. It has no grouping, so it decides every case.
    const auto reference = [](const QString& s) {
        const QString upper = s.toUpper();
        return std::any_of(CheckWords().begin(), CheckWords().end(),
                           [&upper](const QString& word) { return upper.contains(word); });
    };
    // The first four are check words in mixed case. "xCHK" holds one after a letter. The rest are
    // prefixes, split or non-ASCII near misses.
    const QStringList inserts = {"CHECK", "cheque", "Chq", "cHk",  "CH",     "C",   "c",
                                 "CHE",   "CK",     "xCHK", "ch k", QStringLiteral("Ch\u00e9que"),
                                 QStringLiteral("\u00c7HK")};
    // Worked count: lengths 0 to 17 give 1 + 2 + ... + 18 = 171 insert positions, and two fillers
    // double that. Five inserts are found at every position: 5 * 171 * 2.
    int found = 0;
    for (const QString& insert : inserts) {
        for (int length = 0; length <= 17; ++length) {
            for (int at = 0; at <= length; ++at) {
                // The second filler is a non-ASCII letter, so groups beyond ASCII surround the
                // word as well.
                for (const QChar filler : {QChar(u'a'), QChar(0x00e9)}) {
                    QString text(length, filler);
                    text.insert(at, insert);
                    const bool expected = reference(text);
                    // Any disagreement stops the test at once and prints the insert, its position
                    // and the text length.
                    ASSERT_EQ(detail::MayHoldCheckWord(text), expected)
                        << insert.toStdString() << " at " << at << " of " << length;
                    found += expected;
                }
            }
        }
    }
    // The four words and "xCHK" are found everywhere, the near misses nowhere.
    EXPECT_EQ(found, 5 * 171 * 2);
}

// Captions are told by their first two letters before the full comparison: case, blanks around,
// letters beyond ASCII and near misses in the second letter must come out as the comparison says.
TEST(CSVBalanceCaptions, IsBalanceCaptionCases) {
    const std::vector<std::pair<QString, bool>> cases = {
        {"Opening Balance", true},
        {"  closing balance ", true},
        {"pREVIOUS bALANCE", true},
        {"SALDO", true},
        {"Saldo anterior", true},
        {"Brought forward", true},
        {"Balance brought forward", true},
        {"Kontostand", true},
        {"Opening", false},
        {"Oxening balance", false},
        {"Salad", false},
        {"POS PURCHASE 1234", false},
        {"Bxlance forward", false},
        {"S", false},
        {"", false},
        {QStringLiteral("\u017fALDO"), true},
        {QStringLiteral("S\u00e1ldo"), false},
        {"01/02/2023", false},
        // Third letters: beyond ASCII in the caption, in the text, or both.
        {QStringLiteral("Po\u010d\u00e1te\u010dn\u00ed z\u016fstatek"), true},
        {"POCATECNI ZUSTATEK", false},
        {QStringLiteral("SA\u017fDO"), false},
        {QStringLiteral("Saldo ko\u0144cowe"), true},
        // Other languages: a caption alone or before a date, an amount or linking words; never the
        // beginning of a longer text.
        {"Saldo fra forrige utskrift", true},
        {"Saldo fra Ola Nordmann", false},
        {"Saldo iniziale", true},
        {"Solde au 31/12/2023", true},
        {"Solde aux frais", false},
        {"Inngående saldo", true},
        {"Utgående saldo 30.06.2024", true},
        {"Alkusaldo", true},
        {"Algsaldo", true},
        {"Käive", true},
        {"Итого", true},
        {"Итого за период", true},
        {"Итоговый платёж", false},
        {"Остаток на 01.06.2024", true},
        {"Входящий остаток", true},
        {"Остаток средств по договору", false},
        {"Залишок на початок", true},
        {"Разом", true},
        {"合计", true},
        {"合计：", true},
        {"合计金额退款", false},
        {"期初余额", true},
        {"期末餘額", true},
        {"前月繰越", true},
        {"繰越残高", true},
        {"합계", true},
        {"이월잔액", true},
        {"Σύνολο", true},
        {"ΥΠΟΛΟΙΠΟ ΑΠΟ ΜΕΤΑΦΟΡΑ", true},
        {"Υπόλοιπο από μεταφορά", true},
        {"ยอดยกมา", true},
        {"รวม", true},
        {"รวมเงินโอน", false},
    };
    // Each text is printed on failure, so a wrong case can be found in the table.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(detail::IsBalanceCaption(text), expected) << text.toStdString();
}

} // namespace
} // namespace tallyrix
