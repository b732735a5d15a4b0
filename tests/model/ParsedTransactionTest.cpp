/*
 * Unit tests for symbol normalisation and for TParsedTransaction, the record a row parser fills.
 * Most tests are tables of cases run in a loop, with SCOPED_TRACE naming the failing case. The
 * fixture empties the model registries before and after each test, so the security numbering
 * checked at the end starts again at "1" no matter which tests ran earlier. The tests cover which
 * setters clean their text, how the memo and payee pairs stay apart, and how amounts split into
 * money in and money out. They also cover tag and category notation, price derivation with
 * rounding, ownership of split parts, the touched flag, values read through an account, and the
 * security registry.
 */
#include "model/ParsedTransaction.h"
#include "parsing/ParserCommons.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tallyrix;

namespace {

// Fixture for tests that touch shared registries; NormalizeSymbolsTest uses plain TEST because it
// needs no reset.
class ParsedTransactionTest : public ::testing::Test {
protected:
    // Clears registries left over from an earlier test, so registry counts and ids start from zero
    // here.
    void SetUp() override { ReleaseModelRegistries(); }
    // Clears again on the way out so this test's securities cannot leak into the next one.
    void TearDown() override { ReleaseModelRegistries(); }
};

} // namespace

// Each middle dot and bullet becomes '-' and each left single quote becomes an apostrophe, one
// character for one; the right single quote is left alone, so "•••4321" becomes "---4321" with the
// length unchanged.
TEST(NormalizeSymbolsTest, ReplacesDotsBulletsAndOpeningQuotes) {
    struct Case {
        const char* name;
        QString in;
        QString out;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("ACME Corp"), QStringLiteral("ACME Corp")},
        {"empty", QString(), QString()},
        {"middle dot", QStringLiteral(u"Card\u00b71234"), QStringLiteral("Card-1234")},
        {"bullet", QStringLiteral(u"\u2022\u2022\u20224321"), QStringLiteral("---4321")},
        {"left quote", QStringLiteral(u"Joe\u2018s Diner"), QStringLiteral("Joe's Diner")},
        {"right quote kept", QStringLiteral(u"Joe\u2019s"), QStringLiteral(u"Joe\u2019s")},
        {"all", QStringLiteral(u"\u2018a\u00b7b\u2022"), QStringLiteral("'a-b-")},
    };
    // An empty QString must come back empty, not fail, which the "empty" case checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NormalizeSymbols(c.in), c.out);
    }
}

// The setters above the RawDate case must clean their text and those from RawDate down must store
// it verbatim. Every setter, whichever group it is in, marks the transaction touched.
TEST_F(ParsedTransactionTest, TextSettersNormaliseOnlyTheirOwnList) {
    // One middle dot, one bullet and one left quote, so a single comparison shows whether all
    // three were replaced.
    const QString raw = QStringLiteral(u"A\u00b7B\u2022C\u2018D");
    const QString clean = QStringLiteral("A-B-C'D");
    using Setter = std::function<void(TParsedTransaction&)>;
    using Getter = std::function<QString(const TParsedTransaction&)>;
    struct Case {
        const char* name;
        Setter set;
        Getter get;
        bool normalised;
    };
    // RawCategory is read back with RawJustCategory, because RawCategory appends the tag part ("
    // /...") and would never equal clean.
    const Case cases[] = {
        {"Address", [&](auto& t) { t.SetAddress(raw); }, [](auto& t) { return t.Address(); }, true},
        {"CheckNum", [&](auto& t) { t.SetCheckNum(raw); }, [](auto& t) { return t.CheckNum(); }, true},
        {"MappedPayee", [&](auto& t) { t.SetMappedPayee(raw); }, [](auto& t) { return t.MappedPayee(); },
         true},
        {"Memo", [&](auto& t) { t.SetMemo(raw); }, [](auto& t) { return t.Memo(); }, true},
        {"Payee", [&](auto& t) { t.SetPayee(raw); }, [](auto& t) { return t.Payee(); }, true},
        {"RawCategory", [&](auto& t) { t.SetRawCategory(raw); }, [](auto& t) { return t.RawJustCategory(); },
         true},
        {"RawMemo", [&](auto& t) { t.SetRawMemo(raw); }, [](auto& t) { return t.RawMemo(); }, true},
        {"RawName", [&](auto& t) { t.SetRawName(raw); }, [](auto& t) { return t.RawName(); }, true},
        {"RawTag", [&](auto& t) { t.SetRawTag(raw); }, [](auto& t) { return t.RawTag(); }, true},
        {"Reference", [&](auto& t) { t.SetReference(raw); }, [](auto& t) { return t.Reference(); }, true},
        {"Reference2", [&](auto& t) { t.SetReference2(raw); }, [](auto& t) { return t.Reference2(); }, true},
        {"RawDate", [&](auto& t) { t.SetRawDate(raw); }, [](auto& t) { return t.RawDate(); }, false},
        {"TransType", [&](auto& t) { t.SetTransType(raw); }, [](auto& t) { return t.TransType(); }, false},
        {"MappedCategory", [&](auto& t) { t.SetMappedCategory(raw); },
         [](auto& t) { return t.MappedCategory(); }, false},
        {"RawClass", [&](auto& t) { t.SetRawClass(raw); }, [](auto& t) { return t.RawClass(); }, false},
        {"SecurityName", [&](auto& t) { t.SetSecurityName(raw); }, [](auto& t) { return t.SecurityName(); },
         false},
        {"InvItem", [&](auto& t) { t.SetInvItem(raw); }, [](auto& t) { return t.InvItem(); }, false},
        {"Entry", [&](auto& t) { t.SetEntry(raw); }, [](auto& t) { return t.Entry(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedTransaction t;
        // A new transaction starts untouched; this check makes the flag change come from the
        // setter alone.
        EXPECT_FALSE(t.isTouched());
        c.set(t);
        EXPECT_TRUE(t.isTouched());
        EXPECT_EQ(c.get(t), c.normalised ? clean : raw);
    }
}

// Memo and RawMemo (MappedPayee and Payee) are independent fields even though they share one text
// while equal: any order of assignments reads back what was assigned last to each.
TEST_F(ParsedTransactionTest, MemoAndRawMemoStayIndependent) {
    TParsedTransaction t;
    t.SetMemo("shop");
    // Setting only the memo leaves the raw memo empty; the two are not linked from the start.
    EXPECT_EQ(t.RawMemo(), "");
    t.SetRawMemo("shop");
    t.SetRawMemo("shop 42"); // the memo keeps its text
    EXPECT_EQ(t.Memo(), "shop");
    EXPECT_EQ(t.RawMemo(), "shop 42");
    // Even after both memos hold the same text, a later raw memo leaves the memo as it was.
    t.SetMemo("shop 42");
    t.SetRawMemo("other");
    EXPECT_EQ(t.Memo(), "shop 42");
    // An empty memo is stored as empty and does not fall back to the raw memo.
    t.SetMemo("");
    EXPECT_EQ(t.Memo(), "");
    EXPECT_EQ(t.RawMemo(), "other");
    t.SetRawMemo("");
    EXPECT_EQ(t.Memo(), "");
    t.SetReference("R1"); // other values of the small record are not disturbed
    t.SetRawMemo("x");
    t.SetMemo("x");
    t.SetRawMemo("y");
    EXPECT_EQ(t.Memo(), "x");
    EXPECT_EQ(t.Reference(), "R1");

    t.SetPayee("Joe");
    t.SetMappedPayee("Joe's Diner");
    // Mapping the payee back to the payee's own text must still read back as that text.
    t.SetMappedPayee("Joe");
    EXPECT_EQ(t.MappedPayee(), "Joe");
    t.SetMappedPayee("Diner");
    t.SetPayee("Ann"); // a new payee is also the mapped one until a mapping says otherwise
    EXPECT_EQ(t.MappedPayee(), "Ann");
    EXPECT_EQ(t.Reference(), "R1");
}

// A row's memo cell sets both memos at once: the same as SetMemo then SetRawMemo, from any state
// the transaction was in (a memo kept apart, a small record holding other values or the mapped
// payee), symbols normalised.
TEST_F(ParsedTransactionTest, MemoAndRawMemoTogetherEqualTheTwoSetters) {
    using Prepare = std::function<void(TParsedTransaction&)>;
    // Each entry puts a transaction into a starting state. The index k names it in the trace: 0
    // untouched, 1 memo only, 2 memos differing plus a check number, 3 mapped payee and memo, 4
    // after the combined setter.
    const Prepare states[] = {
        [](TParsedTransaction&) {},
        [](TParsedTransaction& t) { t.SetMemo("kept"); },
        [](TParsedTransaction& t) {
            t.SetRawMemo("old");
            t.SetMemo("own");
            t.SetCheckNum("12");
        },
        [](TParsedTransaction& t) {
            t.SetPayee("Joe");
            t.SetMappedPayee("Diner");
            t.SetMemo("m");
        },
        [](TParsedTransaction& t) { t.SetMemoAndRawMemo("same"); },
    };
    // Texts with symbols to clean, one equal to state 4's own text and an empty one, which must
    // match the two-setter result too.
    const QString texts[] = {"shop 42", QStringLiteral("caf\u00E9 \u2022 bar \u201Cx\u201D"), "same", ""};
    for (std::size_t k = 0; k < std::size(states); ++k) {
        for (const QString& text : texts) {
            SCOPED_TRACE(testing::Message() << "state " << k << ", text " << text.toStdString());
            // Two copies prepared the same way: one takes the two setters in order and the other
            // the combined setter, then every observable value is compared.
            TParsedTransaction both, one;
            states[k](both);
            states[k](one);
            both.SetMemo(text);
            both.SetRawMemo(text);
            one.SetMemoAndRawMemo(text);
            EXPECT_EQ(one.Memo(), both.Memo());
            EXPECT_EQ(one.RawMemo(), both.RawMemo());
            EXPECT_EQ(one.HasMemo(), both.HasMemo());
            // CheckNum and MappedPayee must survive the combined setter just as they survive the
            // two separate calls.
            EXPECT_EQ(one.CheckNum(), both.CheckNum());
            EXPECT_EQ(one.MappedPayee(), both.MappedPayee());
            EXPECT_TRUE(one.isTouched());
            // Both memos stay independent afterwards.
            one.SetRawMemo("later");
            both.SetRawMemo("later");
            EXPECT_EQ(one.Memo(), both.Memo());
        }
    }
}

TEST_F(ParsedTransactionTest, PayeeAlsoSetsMappedPayeeUntilMappingOverwritesIt) {
    TParsedTransaction t;
    // The payee is cleaned (left quote to apostrophe) and the mapped payee receives the cleaned
    // copy, not the raw text.
    t.SetPayee(QStringLiteral(u"Joe\u2018s"));
    EXPECT_EQ(t.Payee(), QStringLiteral("Joe's"));
    EXPECT_EQ(t.MappedPayee(), QStringLiteral("Joe's"));
    // A mapping changes only the mapped payee; Payee keeps its text.
    t.SetMappedPayee(QStringLiteral("Joe's Diner"));
    EXPECT_EQ(t.Payee(), QStringLiteral("Joe's"));
    EXPECT_EQ(t.MappedPayee(), QStringLiteral("Joe's Diner"));
}

// SetAmount replaces both sides. A positive value goes to AmountIn, a negative one to AmountOut as
// its size, so -12.5 gives in 0 and out 12.5, and Amount gives back 0 - 12.5 = -12.5.
TEST_F(ParsedTransactionTest, AmountSplitsIntoMoneyInAndMoneyOut) {
    struct Case {
        const char* name;
        double assigned;
        double in;
        double out;
    };
    const Case cases[] = {
        {"positive", 25.75, 25.75, 0},
        {"negative", -12.5, 0, 12.5},
        {"zero", 0, 0, 0},
        {"negative zero", -0.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedTransaction t;
        t.SetAmountIn(99); // replaced, not added to
        t.SetAmountOut(77);
        t.SetAmount(c.assigned);
        EXPECT_EQ(t.AmountIn(), c.in);
        EXPECT_EQ(t.AmountOut(), c.out);
        EXPECT_EQ(t.Amount(), c.in - c.out);
        // A zero must not come back as "-0".
        if (c.out == 0) {
            EXPECT_FALSE(std::signbit(t.AmountOut()));
        }
        // Both zero cases, including -0.0, must give a positive-zero Amount when in and out are
        // equal.
        if (c.in == c.out) {
            EXPECT_FALSE(std::signbit(t.Amount()));
        }
        // HasAmount reports that an amount was assigned, so it is true even for zero.
        EXPECT_TRUE(t.HasAmount());
    }

    // In and out set separately are both kept, and Amount is their difference: 100 - 30 = 70.
    TParsedTransaction both;
    both.SetAmountIn(100);
    both.SetAmountOut(30);
    EXPECT_EQ(both.AmountIn(), 100);
    EXPECT_EQ(both.AmountOut(), 30);
    EXPECT_EQ(both.Amount(), 70);
}

// Each comma becomes " /", and blanks on either side of a comma are dropped: "a ,  b" becomes "a
// /b". With no comma the text is kept, outer blanks included, and a trailing comma still yields "a
// /".
TEST_F(ParsedTransactionTest, RawTagIsReformattedIntoTheCategoryNotation) {
    struct Case {
        const char* name;
        QString tag;
        QString stored;
    };
    const Case cases[] = {
        {"comma blank", QStringLiteral("a, b ,c"), QStringLiteral("a /b /c")},
        {"blank comma blank", QStringLiteral("Home , Kids"), QStringLiteral("Home /Kids")},
        {"bare comma", QStringLiteral("x,y"), QStringLiteral("x /y")},
        {"no comma", QStringLiteral(" Travel "), QStringLiteral(" Travel ")},
        {"double blank", QStringLiteral("a ,  b"), QStringLiteral("a /b")},
        {"trailing comma", QStringLiteral("a,"), QStringLiteral("a /")},
        {"bullet normalised", QStringLiteral(u"a\u2022b, c"), QStringLiteral("a-b /c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedTransaction t;
        t.SetRawTag(c.tag);
        EXPECT_EQ(t.RawTag(), c.stored);
    }
}

TEST_F(ParsedTransactionTest, RawCategoryJoinsCategoryAndTrimmedTags) {
    TParsedTransaction t;
    // With nothing set, RawCategory is an empty category followed by " /" and no tags.
    EXPECT_EQ(t.RawCategory(), QStringLiteral(" /"));
    t.SetRawCategory(QStringLiteral("Food"));
    EXPECT_EQ(t.RawJustCategory(), QStringLiteral("Food"));
    EXPECT_EQ(t.RawCategory(), QStringLiteral("Food /"));
    // HasCategory turns true once a raw category is set.
    EXPECT_TRUE(t.HasCategory());
    t.SetRawTag(QStringLiteral("a, b ,c"));
    EXPECT_EQ(t.RawCategory(), QStringLiteral("Food /a /b /c"));
    // The tag is stored with its blanks (no comma), but RawCategory trims it: "Food" + " /" +
    // "Kids".
    t.SetRawTag(QStringLiteral("  Kids  "));
    EXPECT_EQ(t.RawCategory(), QStringLiteral("Food /Kids"));
}

// A non-zero stored price wins. Otherwise the price is (|amount| - |commission|) / |quantity|,
// rounded to four places with halves going to the even digit: 1/32 = 0.03125 becomes 0.0312, and
// 3/32 = 0.09375 becomes 0.0938.
TEST_F(ParsedTransactionTest, PriceIsStoredOrDerivedWithHalvesToEven) {
    struct Case {
        const char* name;
        double stored;
        double amount;
        double commission;
        double quantity;
        double price;
    };
    // "derived": (1000 - 9.99) / 10 = 99.001. "commission above amount": (1 - 2) / 32 = -0.03125,
    // which rounds to -0.0312, so the result can be negative. A zero quantity or amount gives 0.
    const Case cases[] = {
        {"stored wins", 12.5, -1000, 9.99, 10, 12.5},
        {"derived", 0, -1000, 9.99, 10, 99.001},
        {"commission sign ignored", 0, 1000, -9.99, -10, 99.001},
        {"no quantity", 0, -1000, 9.99, 0, 0},
        {"no amount", 0, 0, 0, 10, 0},
        {"rounded", 0, 100, 0, 3, 33.3333},
        {"half down to even", 0, 1, 0, 32, 0.0312}, // 0.03125
        {"half up to even", 0, 3, 0, 32, 0.0938},   // 0.09375
        {"commission above amount", 0, 1, 2, 32, -0.0312},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedTransaction t;
        t.SetPrice(c.stored);
        t.SetAmount(c.amount);
        t.SetCommission(c.commission);
        t.SetQuantity(c.quantity);
        EXPECT_DOUBLE_EQ(t.Price(), c.price);
    }
}

TEST_F(ParsedTransactionTest, SplitPartsAreOwnedIndexedAndReadSafely) {
    auto parent = std::make_unique<TParsedTransaction>();
    parent->SetAmount(-42.5);
    // Without parts, SplitAmount is the transaction's own amount.
    EXPECT_EQ(parent->SplitAmount(), -42.5); // a plain transaction: its amount
    EXPECT_EQ(parent->SplitCount(), 0);
    EXPECT_TRUE(parent->Split().empty());

    // Parts are raw heap objects whose ownership passes to the parent on a successful add; the
    // test never deletes them itself.
    auto* fuel = new TParsedTransaction;
    fuel->SetCategory(1);
    fuel->SetRawCategory(QStringLiteral("Fuel"));
    fuel->SetSplitAmount(30);
    auto* food = new TParsedTransaction;
    food->SetRawCategory(QStringLiteral("Food"));
    food->SetSplitAmount(12.5);

    // A null part is refused with -1 and does not turn the transaction into a split parent.
    EXPECT_EQ(parent->AddSplitTransaction(nullptr), -1);
    EXPECT_FALSE(parent->SplitParent());
    // A successful add returns the part's index in adding order.
    EXPECT_EQ(parent->AddSplitTransaction(fuel), 0);
    EXPECT_EQ(parent->AddSplitTransaction(food), 1);
    // A part already owned, or the transaction itself, would be destroyed twice.
    EXPECT_EQ(parent->AddSplitTransaction(food), -1);
    EXPECT_EQ(parent->AddSplitTransaction(parent.get()), -1);
    EXPECT_EQ(parent->SplitCount(), 2);

    EXPECT_TRUE(parent->SplitParent());
    EXPECT_TRUE(fuel->SplitPart());
    // Once it has parts, the parent's SplitAmount is 0, while Amount keeps the -42.5 assigned
    // earlier.
    EXPECT_EQ(parent->SplitAmount(), 0);
    EXPECT_EQ(parent->Amount(), -42.5);
    EXPECT_EQ(fuel->SplitAmount(), 30);

    EXPECT_EQ(parent->GetSplitAmounts(0), 30);
    EXPECT_EQ(parent->GetSplitAmounts(1), 12.5);
    // Indexes outside 0..count-1, negative included, give 0 instead of reading past the list.
    EXPECT_EQ(parent->GetSplitAmounts(8), 0);
    EXPECT_EQ(parent->GetSplitAmounts(-1), 0);
    // A part's category comes back in RawCategory form ("Fuel /"), and an index out of range gives
    // an empty string.
    EXPECT_EQ(parent->GetSplitCategory(0), QStringLiteral("Fuel /"));
    EXPECT_EQ(parent->GetSplitCategory(1), QStringLiteral("Food /"));
    EXPECT_EQ(parent->GetSplitCategory(-1), QString());
    EXPECT_EQ(parent->GetSplitCategory(2), QString());
    ASSERT_EQ(parent->Split().size(), 2u);
    // Split exposes the very pointers handed in, in adding order.
    EXPECT_EQ(parent->Split()[1], food);
    // Parts go with the parent (AddressSanitizer builds catch a leak or a double free here).
}

// Even values equal to the defaults (zero, empty, false) count as a change and mark the
// transaction touched.
TEST_F(ParsedTransactionTest, EverySetterMarksTouchedAndBookkeepingFollows) {
    using Setter = std::function<void(TParsedTransaction&)>;
    struct Case {
        const char* name;
        Setter set;
    };
    const Case cases[] = {
        {"Row", [](auto& t) { t.SetRow(3); }},
        {"Date zero", [](auto& t) { t.SetDate(0); }},
        {"Balance", [](auto& t) { t.SetBalance(0); }},
        {"TransactionType", [](auto& t) { t.SetTransactionType(0); }},
        {"Category", [](auto& t) { t.SetCategory(0); }},
        {"SplitAmount", [](auto& t) { t.SetSplitAmount(0); }},
        {"Price zero", [](auto& t) { t.SetPrice(0); }},
        {"Quantity zero", [](auto& t) { t.SetQuantity(0); }},
        {"empty ticker", [](auto& t) { t.SetTicker(QString()); }},
        {"Billable", [](auto& t) { t.SetBillable(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedTransaction t;
        c.set(t);
        EXPECT_TRUE(t.isTouched());
    }

    TParsedTransaction t;
    EXPECT_FALSE(t.HasMemo());
    t.SetMemo(QStringLiteral("m"));
    EXPECT_TRUE(t.HasMemo());
    // A zero date does not fix InitiatedDate. The first non-zero date, 43000.5, is kept there,
    // while Date follows the latest call.
    t.SetDate(0);
    EXPECT_EQ(t.InitiatedDate(), 0);
    t.SetDate(43000.5);
    t.SetDate(43100.5);
    EXPECT_EQ(t.InitiatedDate(), 43000.5);
    EXPECT_EQ(t.Date(), 43100.5);
}

// Fields set rarely must read as 0, empty or false before any setter and keep what was set
// afterwards.
TEST_F(ParsedTransactionTest, RarelySetFieldsReadAsDefaultsAndKeepValues) {
    TParsedTransaction t;
    EXPECT_EQ(t.RawClass(), QString());
    EXPECT_EQ(t.Quantity(), 0);
    EXPECT_EQ(t.Id(), 0);
    EXPECT_FALSE(t.IsAdjustment());

    t.SetRawClass(QStringLiteral("Office"));
    t.SetQuantity(-3);
    t.SetId(7);
    t.SetIsAdjustment(true);
    t.SetSettleDate(45000.5);
    t.SetRate(1.25);
    t.SetOptionBuyType(QStringLiteral("BUYTOOPEN"));
    EXPECT_EQ(t.RawClass(), QStringLiteral("Office"));
    EXPECT_EQ(t.Quantity(), -3);
    EXPECT_EQ(t.Id(), 7);
    EXPECT_TRUE(t.IsAdjustment());
    EXPECT_EQ(t.SettleDate(), 45000.5);
    EXPECT_EQ(t.Rate(), 1.25);
    EXPECT_EQ(t.OptionBuyType(), QStringLiteral("BUYTOOPEN"));
    // Setting quantity back to zero must read as zero, not as the earlier -3.
    t.SetQuantity(0);
    EXPECT_EQ(t.Quantity(), 0);
}

TEST_F(ParsedTransactionTest, AccountValuesComeThroughTheAccount) {
    TParsedTransaction loose;
    // A transaction with no account gives empty strings and 0 for every value read through the
    // account.
    EXPECT_EQ(loose.Account(), nullptr);
    EXPECT_EQ(loose.Currency(), QString());
    EXPECT_EQ(loose.AccountID(), QString());
    EXPECT_EQ(loose.BankID(), QString());
    EXPECT_EQ(loose.AccountRawType(), QString());
    EXPECT_EQ(loose.AccountType(), 0);

    // Heap-allocated and deleted at the end; AssignAccount returns the account whose setters the
    // transaction's getters then read through.
    auto* t = new TParsedTransaction;
    TParsedAccount* a = t->AssignAccount(QStringLiteral("Default"), QStringLiteral("a.csv"));
    a->SetCurrency(QStringLiteral("EUR"));
    a->SetAccountID(QStringLiteral("1234"));
    a->SetBankID(QStringLiteral("021000021"));
    a->SetAccountRawType(QStringLiteral("Credit Card"));
    a->SetAccountType(2);
    EXPECT_EQ(t->Currency(), QStringLiteral("EUR"));
    EXPECT_EQ(t->AccountID(), QStringLiteral("1234"));
    EXPECT_EQ(t->BankID(), QStringLiteral("021000021"));
    EXPECT_EQ(t->AccountRawType(), QStringLiteral("Credit Card"));
    EXPECT_EQ(t->AccountType(), 2);
    // A currency of the transaction's own takes precedence.
    t->SetCurrency(QStringLiteral("USD"));
    EXPECT_EQ(t->Currency(), QStringLiteral("USD"));
    delete t;
}

TEST_F(ParsedTransactionTest, SecurityRegistryHandsOutIdsAndSharesTickers) {
    TParsedTransaction first;
    // Registration by name hands out string ids counting up from "1" in registration order, and
    // gives the type "INTERNAL". The ticker is empty until one is set.
    first.SetSecurityName(QStringLiteral("Apple Inc"));
    first.RegisterSecurityByName();
    EXPECT_EQ(first.SecurityID(), QStringLiteral("1"));
    EXPECT_EQ(first.SecurityType(), QStringLiteral("INTERNAL"));
    EXPECT_EQ(first.Ticker(), QString());
    first.SetTicker(QStringLiteral("AAPL"));
    first.RegisterSecurityByName(); // as the row parser does after reading the ticker

    TParsedTransaction second;
    // Names are matched ignoring case and trailing blanks, so this joins the record created above
    // and picks up its ticker.
    second.SetSecurityName(QStringLiteral("APPLE INC "));
    second.RegisterSecurityByName();
    EXPECT_EQ(second.SecurityID(), QStringLiteral("1"));
    EXPECT_EQ(second.Ticker(), QStringLiteral("AAPL"));

    TParsedTransaction other;
    other.SetSecurityName(QStringLiteral("Vanguard 500"));
    other.SetTicker(QStringLiteral("VFIAX"));
    other.RegisterSecurityByName();
    EXPECT_EQ(other.SecurityID(), QStringLiteral("2"));

    // A later ticker overwrites the record's.
    TParsedTransaction renamed;
    renamed.SetSecurityName(QStringLiteral("apple inc"));
    renamed.SetTicker(QStringLiteral("AAPL.O"));
    renamed.RegisterSecurityByName();

    // A name of only blanks is not registered, so no id is given and the count stays the same.
    TParsedTransaction unnamed;
    unnamed.SetTicker(QStringLiteral("XYZ"));
    unnamed.SetSecurityName(QStringLiteral("   "));
    unnamed.RegisterSecurityByName();
    EXPECT_EQ(unnamed.SecurityID(), QString());

    // The three spellings of Apple share one record and the blank name adds none, leaving two.
    ASSERT_EQ(SecurityRegistry::Count(), 2);
    const TSecurity* apple = SecurityRegistry::Find(QStringLiteral("APPLE INC"));
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ(apple, SecurityRegistry::At(0));
    EXPECT_EQ(apple->ID, QStringLiteral("1"));
    // The record keeps the name as first registered, while the ticker holds the last value seen.
    EXPECT_EQ(apple->Name, QStringLiteral("Apple Inc"));
    EXPECT_EQ(apple->TypeID, QStringLiteral("INTERNAL"));
    EXPECT_EQ(apple->Ticker, QStringLiteral("AAPL.O"));
    EXPECT_EQ(SecurityRegistry::At(1)->Ticker, QStringLiteral("VFIAX"));
    // At beyond the last record gives null rather than failing.
    EXPECT_EQ(SecurityRegistry::At(2), nullptr);

    // Releasing starts the numbering again.
    ReleaseModelRegistries();
    EXPECT_EQ(SecurityRegistry::Count(), 0);
    TParsedTransaction again;
    again.SetSecurityName(QStringLiteral("Vanguard 500"));
    again.RegisterSecurityByName();
    // "Vanguard 500" was "2" before the release and is now "1".
    EXPECT_EQ(again.SecurityID(), QStringLiteral("1"));
}
