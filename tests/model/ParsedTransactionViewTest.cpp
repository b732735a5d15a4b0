/*
 * Checks how parsed transactions become grid text: the shared column captions, the amount and date
 * pattern languages of FormatAmount and FormatDate, and how ColumnValue and Row fill cells from
 * one transaction. The fixture pins US separators and an "M/d/yyyy" system date pattern, resets
 * the view's patterns and releases model registries before and after each test, because cell
 * formatting reads these process-wide settings at the moment it runs. Most tests are case tables
 * run in a loop under SCOPED_TRACE, so a failing entry is named. Patterns chosen by Row or
 * SetFormats stay current for later ColumnValue calls until ResetFormats restores the start-up
 * ones.
 */
#include "model/ParsedTransactionView.h"

#include "model/ParsedTransaction.h"
#include "parsing/DateHelper.h"
#include "platform/Regional.h"

#include <QDate>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tallyrix;

namespace {

// Texts and lists as standard strings, so that a failure prints them readably.
std::string str(const QString& s) {
    return s.toStdString();
}
std::string str(const QStringList& list) {
    // Each item is wrapped in quotes, so a list of two items prints as ["a", "b"] and an empty
    // item stays visible as "".
    return ("[\"" + list.join(QStringLiteral("\", \"")) + "\"]").toStdString();
}

// OLE Automation date of a calendar day.
double ole(int y, int m, int d) {
    // Subtracting Julian day numbers makes 1899-12-30 day 0, so 2018-01-05 gives 43105; only whole
    // days come out, with no time of day.
    return static_cast<double>(QDate(y, m, d).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

// Column indexes by caption, so that the cases read by name.
int col(const char* caption) {
    // indexOf gives -1 for an unknown caption; EXPECT_GE reports the caption but lets the test go
    // on, and ColumnValue of -1 yields an empty cell, so a misspelt caption shows up both here and
    // as a mismatched cell.
    const int n = static_cast<int>(TParsedTransactionView::Header().indexOf(QString::fromUtf8(caption)));
    EXPECT_GE(n, 0) << caption;
    return n;
}

// Every test starts from US separators, a "/" system date separator and the start-up patterns,
// and leaves the regional settings as it found them.
class ParsedTransactionViewTest : public ::testing::Test {
protected:
    // The current separators and short-date pattern are saved first, so TearDown can put them back
    // after the test changes them; ResetFormats runs after the pattern is set, so every test
    // begins from the start-up patterns.
    void SetUp() override {
        FDecimal = TRegional::DecimalSeparator();
        FThousand = TRegional::ThousandSeparator();
        FShortDate = TRegional::ShortDatePattern();
        UseSeparators(u'.', u',');
        TRegional::SetShortDatePattern(QStringLiteral("M/d/yyyy"));
        TParsedTransactionView::ResetFormats();
        ReleaseModelRegistries();
    }
    // Undoes SetUp in reverse order: registries are released and patterns reset before the saved
    // regional values come back.
    void TearDown() override {
        ReleaseModelRegistries();
        TParsedTransactionView::ResetFormats();
        UseSeparators(FDecimal, FThousand);
        TRegional::SetShortDatePattern(FShortDate);
    }
    // Both separators are set together because FormatAmount reads the decimal and the thousands
    // separator on each call.
    static void UseSeparators(QChar decimal, QChar thousand) {
        TRegional::SetDecimalSeparator(decimal);
        TRegional::SetThousandSeparator(thousand);
    }

private:
    QChar FDecimal;
    QChar FThousand;
    QString FShortDate;
};

} // namespace

// The 31 captions are 15 fixed columns followed by eight pairs of split amount and split category;
// the last test relies on the final index being "Split Category 8" and the one before it "Split
// 8". Equal addresses show that Header returns a reference to one list kept across calls.
TEST_F(ParsedTransactionViewTest, HeaderListsTheColumnsInGridOrderAndIsShared) {
    const QStringList expected{"Row #",
                               "Date",
                               "Amount",
                               "Deposit",
                               "Withdrawal",
                               "Name (Payee/r)",
                               "Memo",
                               "Doc/Check #",
                               "Balance",
                               "Unique Trans. ID",
                               "Currency",
                               "Bank ID",
                               "DEBIT/CREDIT",
                               "Account Type",
                               "Account #",
                               "Split 1",
                               "Split Category 1",
                               "Split 2",
                               "Split Category 2",
                               "Split 3",
                               "Split Category 3",
                               "Split 4",
                               "Split Category 4",
                               "Split 5",
                               "Split Category 5",
                               "Split 6",
                               "Split Category 6",
                               "Split 7",
                               "Split Category 7",
                               "Split 8",
                               "Split Category 8"};
    EXPECT_EQ(str(TParsedTransactionView::Header()), str(expected));
    EXPECT_EQ(&TParsedTransactionView::Header(), &TParsedTransactionView::Header());
}

// The list holds captions that Header lacks, such as Debit, Credit, Price and Commission; like
// Header it is one list shared across calls, checked by address.
TEST_F(ParsedTransactionViewTest, RightColumnsNameTheNumericCaptions) {
    const QStringList expected{
        "Row #",      "Debit",      "Credit",  "Amount",  "Price",   "Rate",    "Quantity of Shares",
        "Commission", "Withdrawal", "Deposit", "Balance", "Split 1", "Split 2", "Split 3",
        "Split 4",    "Split 5",    "Split 6", "Split 7", "Split 8"};
    EXPECT_EQ(str(TParsedTransactionView::RightColumns()), str(expected));
    EXPECT_EQ(&TParsedTransactionView::RightColumns(), &TParsedTransactionView::RightColumns());
}

TEST_F(ParsedTransactionViewTest, FormatAmountFollowsThePatternLanguage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // In the view pattern ";" divides a section for values that are not negative from one for
    // negatives, and "," asks for thousands grouping; the output pattern has no "," and so writes
    // "1234.50".
    const QString view = QStringLiteral(",0.00;-,0.00");
    const QString output = QStringLiteral("0.00;-0.00");
    struct Case {
        const char* name;
        QString pattern;
        double value;
        char16_t decimal;
        char16_t thousand;
        QString expected;
    };
    // Worked rounding: 2.675 is stored a little below 2.675 yet gives "2.68", so rounding works
    // from the shortest decimal text of the double, and halves go away from zero; -0.001 rounds to
    // 0.00 and then takes the non-negative section, so no "-0.00" appears. NaN and infinity print
    // as zero, an empty negative section falls back to the first with a leading minus, a quoted
    // ";" does not split sections, and an empty pattern writes the plain number with the current
    // decimal separator.
    const Case cases[] = {
        {"grouped", view, 1234.5, u'.', u',', "1,234.50"},
        {"grouped negative", view, -1234.5, u'.', u',', "-1,234.50"},
        {"millions", view, 1234567.891, u'.', u',', "1,234,567.89"},
        {"below a thousand", view, 999.5, u'.', u',', "999.50"},
        {"zero", view, 0, u'.', u',', "0.00"},
        {"negative zero", view, -0.0, u'.', u',', "0.00"},
        {"only decimals", view, 0.5, u'.', u',', "0.50"},
        {"half cent up", view, 0.005, u'.', u',', "0.01"},
        {"half cent away from zero", view, -0.005, u'.', u',', "-0.01"},
        {"shortest text decides", view, 2.675, u'.', u',', "2.68"},
        {"just below half", view, 0.004999, u'.', u',', "0.00"},
        {"tiny negative is plain zero", view, -0.001, u'.', u',', "0.00"},
        {"carry into a new group", view, 999.995, u'.', u',', "1,000.00"},
        {"huge", view, 1e20, u'.', u',', "100,000,000,000,000,000,000.00"},
        {"not a number", view, nan, u'.', u',', "0.00"},
        {"infinity", view, -inf, u'.', u',', "0.00"},
        {"output ungrouped", output, 1234.5, u'.', u',', "1234.50"},
        {"output negative", output, -1234.5, u'.', u',', "-1234.50"},
        {"output tiny negative", output, -0.004, u'.', u',', "0.00"},
        {"comma decimal", view, 1234.5, u',', u'.', "1.234,50"},
        {"comma decimal negative", view, -1234567.5, u',', u'.', "-1.234.567,50"},
        {"comma decimal ungrouped", output, -0.5, u',', u'.', "-0,50"},
        {"blank thousands", view, 1234567.5, u',', u' ', "1 234 567,50"},
        {"one section negative", "0.00", -3.14159, u'.', u',', "-3.14"},
        {"one section rounds to zero", "0.00", -0.001, u'.', u',', "0.00"},
        {"brackets for negatives", "0.00;(0.00)", -3.5, u'.', u',', "(3.50)"},
        {"empty negative section", "0.00;", -3.5, u'.', u',', "-3.50"},
        {"third section ignored", "0.00;-0.00;nil", 0, u'.', u',', "0.00"},
        {"quoted literal", "\"EUR \"0.00", 5, u'.', u',', "EUR 5.00"},
        {"quoted semicolon", "0.00\";\";-0.00", -1, u'.', u',', "-1.00"},
        {"hashes and grouping", "#,##0.00", 1e6, u'.', u',', "1,000,000.00"},
        {"no decimals", "0", 2.5, u'.', u',', "3"},
        {"no decimals rounds to zero", "0;-0", -0.4, u'.', u',', "0"},
        {"optional decimal dropped", "0.0#", 1.5, u'.', u',', "1.5"},
        {"optional decimal kept", "0.0#", 1.25, u'.', u',', "1.25"},
        {"no whole digit", "#.00", 0.5, u'.', u',', ".50"},
        {"padded whole digits", "000.00", 7, u'.', u',', "007.00"},
        {"empty pattern", "", 1.5, u',', u'.', "1,5"},
        {"empty pattern negative", "", -2, u'.', u',', "-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Separators are set per case because each FormatAmount call reads them; the fixture's
        // TearDown restores the ones saved before the test.
        UseSeparators(c.decimal, c.thousand);
        EXPECT_EQ(str(TParsedTransactionView::FormatAmount(c.value, c.pattern)), str(c.expected));
    }
}

TEST_F(ParsedTransactionViewTest, FormatDateFollowsThePatternLanguage) {
    const double jan5 = ole(2018, 1, 5);
    ASSERT_EQ(jan5, 43105);
    struct Case {
        const char* name;
        QString pattern;
        double date;
        QString systemPattern;
        QString expected;
    };
    // Worked cases: an unquoted "/" becomes the separator of the system short-date pattern, so
    // "MM/DD/YYYY" under "dd.MM.yyyy" gives "01.05.2018", while a quoted "/" and an unquoted "."
    // stay as written; the start-up pattern quotes its slashes and so ignores the system pattern.
    // The fraction of a day is dropped toward zero, so -1.5 is 12/29/1899 and 0.5 is 12/30/1899,
    // yet exactly 0, NaN and any day past 2958465 (12/31/9999) give an empty cell. Lower-case dd,
    // mm and yyyy read as their upper-case forms.
    const Case cases[] = {
        {"start-up pattern", R"(MM"/"DD"/"YYYY)", jan5, "dd.MM.yyyy", "01/05/2018"},
        {"Show Dates DD.MM.YYYY", TDateHelper::NormalizeDateFormat("DD.MM.YYYY"), jan5, "M/d/yyyy",
         "05.01.2018"},
        {"Show Dates DD/MM/YYYY", TDateHelper::NormalizeDateFormat("DD/MM/YYYY"), jan5, "dd.MM.yyyy",
         "05/01/2018"},
        {"Show Dates YYYY-MM-DD", TDateHelper::NormalizeDateFormat("YYYY-MM-DD"), jan5, "M/d/yyyy",
         "2018-01-05"},
        {"unquoted slash is the system separator", "MM/DD/YYYY", jan5, "dd.MM.yyyy", "01.05.2018"},
        {"unquoted dot is a dot", "DD.MM.YYYY", jan5, "M/d/yyyy", "05.01.2018"},
        {"short fields", R"(D"/"M"/"YY)", jan5 + 0.75, "M/d/yyyy", "5/1/18"},
        {"two-digit fields", R"(D"/"M"/"YY)", ole(2009, 12, 31), "M/d/yyyy", "31/12/09"},
        {"lower case", "dd-mm-yyyy", jan5, "M/d/yyyy", "05-01-2018"},
        {"single-quoted text", "DD' de 'MM", jan5, "M/d/yyyy", "05 de 01"},
        {"year 100", "YYYY-MM-DD", ole(100, 3, 1), "M/d/yyyy", "0100-03-01"},
        {"last day", R"(MM"/"DD"/"YYYY)", 2958465, "M/d/yyyy", "12/31/9999"},
        {"after the last day", R"(MM"/"DD"/"YYYY)", 2958466, "M/d/yyyy", ""},
        {"before the epoch", R"(MM"/"DD"/"YYYY)", -1.5, "M/d/yyyy", "12/29/1899"},
        {"epoch day at noon", R"(MM"/"DD"/"YYYY)", 0.5, "M/d/yyyy", "12/30/1899"},
        {"no date", R"(MM"/"DD"/"YYYY)", 0, "M/d/yyyy", ""},
        {"not a number", R"(MM"/"DD"/"YYYY)", std::nan(""), "M/d/yyyy", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRegional::SetShortDatePattern(c.systemPattern);
        EXPECT_EQ(str(TParsedTransactionView::FormatDate(c.date, c.pattern)), str(c.expected));
    }
}

TEST_F(ParsedTransactionViewTest, CellsOfTypicalTransactions) {
    using Build = std::function<void(TParsedTransaction&)>;
    // Each part is made with new and handed to AddSplitTransaction; from then on the parent owns
    // it, so the case never deletes it.
    const auto addSplit = [](TParsedTransaction& t, const char* category, double amount) {
        auto* part = new TParsedTransaction;
        part->SetRawCategory(QString::fromUtf8(category));
        part->SetSplitAmount(amount);
        t.AddSplitTransaction(part);
    };
    struct Case {
        const char* name;
        Build build;
        std::vector<std::pair<const char*, QString>> cells;
    };
    // Worked cells: -12.5 shows "-12.50" as Amount and "12.50" under Withdrawal with Deposit
    // empty, 1234.5 fills Deposit instead, and zero fills neither while Balance still shows
    // "0.00". A split category prints as its raw text followed by " /", and split columns with no
    // part show "0.00" and an empty category. Account columns stay empty until an account is
    // assigned.
    const Case cases[] = {
        {"money out",
         [](auto& t) { t.SetAmount(-12.5); },
         {{"Amount", "-12.50"}, {"Deposit", ""}, {"Withdrawal", "12.50"}}},
        {"money in",
         [](auto& t) { t.SetAmount(1234.5); },
         {{"Amount", "1,234.50"}, {"Deposit", "1,234.50"}, {"Withdrawal", ""}}},
        {"amount zero",
         [](auto& t) { t.SetAmount(0); },
         {{"Amount", "0.00"}, {"Deposit", ""}, {"Withdrawal", ""}, {"Balance", "0.00"}}},
        {"two split parts",
         [&](auto& t) {
             addSplit(t, "Fuel", 30);
             addSplit(t, "Food", 12.5);
         },
         {{"Split 1", "30.00"},
          {"Split Category 1", "Fuel /"},
          {"Split 2", "12.50"},
          {"Split Category 2", "Food /"},
          {"Split 3", "0.00"},
          {"Split Category 3", ""},
          {"Split 8", "0.00"},
          {"Split Category 8", ""}}},
        {"eight split parts",
         [&](auto& t) {
             const char* names[] = {"A", "B", "C", "D", "E", "F", "Seventh", "Eighth"};
             for (int k = 0; k < 8; ++k)
                 addSplit(t, names[k], k + 1);
         },
         {{"Split 1", "1.00"},
          {"Split Category 1", "A /"},
          {"Split 7", "7.00"},
          {"Split Category 7", "Seventh /"},
          {"Split 8", "8.00"},
          {"Split Category 8", "Eighth /"}}},
        {"no account data",
         [](auto& t) { t.SetAmount(1); },
         {{"Currency", ""}, {"Bank ID", ""}, {"Account Type", ""}, {"Account #", ""}}},
        {"account data",
         [](auto& t) {
             TParsedAccount* a = t.AssignAccount(QStringLiteral("Checking:1234"), QStringLiteral("a.csv"));
             a->SetCurrency(QStringLiteral("EUR"));
             a->SetBankID(QStringLiteral("021000021"));
             a->SetAccountRawType(QStringLiteral("CHECKING"));
             a->SetAccountID(QStringLiteral("1234"));
         },
         {{"Currency", "EUR"},
          {"Bank ID", "021000021"},
          {"Account Type", "CHECKING"},
          {"Account #", "1234"}}},
        {"no date", [](auto& t) { t.SetDate(0); }, {{"Date", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh transaction, so splits and accounts cannot leak between cases; it
        // is destroyed before the registries are released, so each case ends as the fixture's
        // SetUp left things.
        auto t = std::make_unique<TParsedTransaction>();
        c.build(*t);
        for (const auto& [caption, text] : c.cells)
            EXPECT_EQ(str(TParsedTransactionView::ColumnValue(*t, col(caption))), str(text)) << caption;
        t.reset();
        ReleaseModelRegistries();
    }
}

TEST_F(ParsedTransactionViewTest, RowRefillsTheListWithEveryCell) {
    TParsedTransaction t;
    t.SetRow(17);
    // 13/24 of a day adds 1 p.m., which the date cell drops, still showing 01/05/2018; the balance
    // of -0.001 rounds to "0.00" with no minus.
    t.SetDate(ole(2018, 1, 5) + 13.0 / 24);
    t.SetAmount(-1234.5);
    t.SetMappedPayee(QStringLiteral("ACME Corp"));
    t.SetMemo(QStringLiteral("Invoice 4"));
    t.SetCheckNum(QStringLiteral("1001"));
    t.SetBalance(-0.001);
    t.SetReference(QStringLiteral("REF-9"));
    t.SetCurrency(QStringLiteral("USD"));
    t.SetTransType(QStringLiteral("DEBIT"));
    auto* part = new TParsedTransaction;
    part->SetRawCategory(QStringLiteral("Office"));
    part->SetSplitAmount(-1234.5);
    t.AddSplitTransaction(part);

    // Seventeen cells cover the fixed columns and the first split pair: the payee from
    // SetMappedPayee fills "Name (Payee/r)", the reference fills "Unique Trans. ID", and Bank ID,
    // Account Type and Account # stay empty without an account. The loop adds seven empty split
    // pairs, for 31 cells in all.
    QStringList expected{"17",        "01/05/2018", "-1,234.50", "",          "1,234.50", "ACME Corp",
                         "Invoice 4", "1001",       "0.00",      "REF-9",     "USD",      "",
                         "DEBIT",     "",           "",          "-1,234.50", "Office /"};
    for (int k = 2; k <= 8; ++k)
        expected << "0.00"
                 << "";

    QStringList row{"left", "over"};
    // false picks the view patterns; the call discards the list's earlier items ("left", "over")
    // and returns the same list it was given.
    QStringList& result = TParsedTransactionView::Row(t, false, row);
    EXPECT_EQ(&result, &row);
    EXPECT_EQ(str(row), str(expected));
    // Filling the same list again gives the same row, not a longer one.
    TParsedTransactionView::Row(t, false, row);
    EXPECT_EQ(str(row), str(expected));
}

// Row with true makes the output patterns current: the date uses the output pattern set here and
// the amount uses the output default "0.00;-0.00", ignoring the view amount pattern "0.0;-0.0".
// Row with false switches back, giving the start-up view date and "1234.5" from the one-decimal
// view pattern.
TEST_F(ParsedTransactionViewTest, RowMakesTheViewOrOutputPatternsCurrent) {
    TParsedTransaction t;
    t.SetDate(ole(2018, 1, 5));
    t.SetAmount(1234.5);
    const int date = col("Date");
    const int amount = col("Amount");
    TParsedTransactionView::SetOutputDateFormat(TDateHelper::NormalizeDateFormat("YYYY-MM-DD"));
    TParsedTransactionView::SetViewAmountFormat(QStringLiteral("0.0;-0.0"));

    QStringList row;
    TParsedTransactionView::Row(t, true, row);
    EXPECT_EQ(str(row.at(date)), "2018-01-05");
    EXPECT_EQ(str(row.at(amount)), "1234.50");
    // ColumnValue keeps the patterns the last Row chose.
    EXPECT_EQ(str(TParsedTransactionView::ColumnValue(t, amount)), "1234.50");

    TParsedTransactionView::Row(t, false, row);
    EXPECT_EQ(str(row.at(date)), "01/05/2018");
    EXPECT_EQ(str(row.at(amount)), "1234.5");
}

// Setting a view pattern only stores it: ColumnValue keeps the old date until SetFormats(false)
// makes the view patterns current, and ResetFormats then brings back the start-up date pattern.
TEST_F(ParsedTransactionViewTest, ViewPatternsTakeEffectWithSetFormats) {
    TParsedTransaction t;
    t.SetDate(ole(2018, 1, 5));
    const int date = col("Date");
    EXPECT_EQ(str(TParsedTransactionView::ColumnValue(t, date)), "01/05/2018");

    TParsedTransactionView::SetViewDateFormat(TDateHelper::NormalizeDateFormat("DD.MM.YYYY"));
    EXPECT_EQ(str(TParsedTransactionView::ColumnValue(t, date)), "01/05/2018");
    TParsedTransactionView::SetFormats(false);
    EXPECT_EQ(str(TParsedTransactionView::ColumnValue(t, date)), "05.01.2018");

    TParsedTransactionView::ResetFormats();
    EXPECT_EQ(str(TParsedTransactionView::ColumnValue(t, date)), "01/05/2018");
}

// The separators are read on each call rather than kept from an earlier one, so changing them
// between two ColumnValue calls changes the second cell at once.
TEST_F(ParsedTransactionViewTest, SeparatorsAreReadWhenACellIsFormatted) {
    TParsedTransaction t;
    t.SetAmount(1234.5);
    const int amount = col("Amount");
    EXPECT_EQ(str(TParsedTransactionView::ColumnValue(t, amount)), "1,234.50");
    UseSeparators(u',', u'.');
    EXPECT_EQ(str(TParsedTransactionView::ColumnValue(t, amount)), "1.234,50");
}

TEST_F(ParsedTransactionViewTest, ColumnsOutsideTheHeaderAreEmpty) {
    TParsedTransaction t;
    t.SetRow(3);
    t.SetAmount(5);
    const int last = static_cast<int>(TParsedTransactionView::Header().size()) - 1;
    struct Case {
        int column;
        QString expected;
    };
    // Worked with 31 captions: index 30 is "Split Category 8", empty; 29 is "Split 8" at "0.00";
    // -1, 31 and 1000 fall outside and give an empty cell.
    const Case cases[] = {
        {-1, ""}, {0, "3"}, {last, ""}, {last - 1, "0.00"}, {last + 1, ""}, {1000, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(TParsedTransactionView::ColumnValue(t, c.column)), str(c.expected))
            << "column " << c.column;
}
