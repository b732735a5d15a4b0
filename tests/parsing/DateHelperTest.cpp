/*
 * Tests the date parser: it turns free text into day serials, picks between month-first, day-first
 * and year-first orders, and confirms an order when a text rules out the others. Most tests feed
 * rows of text, preferred order and settings through runCases, which checks the serial, the
 * success flag and the confirmed order after each text. The expectations assume the current year
 * is 2024, the year that year-less texts receive by default. Later tests cover start-up from the
 * system date pattern, index lookups, month names and display patterns. They also check that the
 * character pre-check and the KnownNoDate shortcut never change a result.
 */
#include "parsing/DateHelper.h"

#include "FixedDateEnvironment.h"

#include "platform/Clock.h"
#include "platform/Regional.h"

#include <QDate>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tallyrix;

namespace {

// Builds the expected serial: days since 30 December 1899 plus 13/24, so every converted date is
// expected to carry that fraction of a day. For example, ole(1900, 1, 1) is 2 + 0.5417 = 2.5417.
double ole(int y, int m, int d) {
    return QDate(1899, 12, 30).daysTo(QDate(y, m, d)) + 13.0 / 24.0;
}

class DateHelperTest : public FixedDateEnvironment {
protected:
    // PrecheckChangesNothing turns the pre-check off, and a failed ASSERT leaves the test body
    // early. Switching it back on here keeps later tests from running without it.
    void TearDown() override {
        detail::SetDatePatternPrecheck(true);
        FixedDateEnvironment::TearDown();
    }
};

// One parser call and its expected outcome. A yearToUse of 0 gives year-less texts the default
// year, -1 rejects them, and a positive value is used as their year.
struct DateCase {
    const char* name;
    QString text;
    const char* preferred;
    double expected; // 0 with ok true: a date without a value
    bool ok;
    const char* confirmed; // the confirmed order afterwards
    bool dots = true;
    int yearToUse = 0;
};

// Setting the preferred order before each case resets the confirmed order, so no case inherits
// another case's confirmation.
void runCases(const std::vector<DateCase>& cases) {
    for (const DateCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " '" + c.text.toStdString() + "'");
        TDateHelper::SetPreferredDateFormat(QString::fromLatin1(c.preferred));
        TDateHelper::ConsiderDotAsSeparator(c.dots);
        // Starting from -1 means every failing case, which expects 0, also checks that ConvertDate
        // writes the output when it fails.
        double date = -1;
        EXPECT_EQ(TDateHelper::ConvertDate(c.text, date, c.yearToUse), c.ok);
        EXPECT_DOUBLE_EQ(date, c.expected);
        EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QString::fromLatin1(c.confirmed));
    }
}

} // namespace

// The confirmed order moves only when a text fits one order alone. In "13/04/2018", 13 cannot be a
// month, so d/m/y is confirmed. A two-digit year counts only if it falls in the last five years,
// so 24 confirms and 18 does not. In "25012024", 2501 is taken as the year, which leaves 20 as the
// month, so it fails.
TEST_F(DateHelperTest, OrdersAndConfirmation) {
    runCases({
        {"ambiguous, month first", "01/05/2018", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"ambiguous, day first", "01/05/2018", "d/m/y", ole(2018, 5, 1), true, "d/m/y"},
        {"year first, low day confirms nothing", "2018-01-05", "d/m/y", ole(2018, 1, 5), true, "d/m/y"},
        {"year first, day 25 confirms", "2018-01-25", "m/d/y", ole(2018, 1, 25), true, "y/m/d"},
        {"day above 12 confirms day first", "13/04/2018", "m/d/y", ole(2018, 4, 13), true, "d/m/y"},
        {"no valid order", "13/13/2018", "m/d/y", 0, false, "m/d/y"},
        {"two-digit year of the last five years confirms", "25/01/24", "m/d/y", ole(2024, 1, 25), true,
         "d/m/y"},
        {"older two-digit year does not", "25/01/18", "m/d/y", ole(2018, 1, 25), true, "m/d/y"},
        {"four-digit year up to 2000 never confirms", "25/01/1999", "m/d/y", ole(1999, 1, 25), true, "m/d/y"},
        {"digits only are split by length and never confirm", "13012024", "m/d/y", ole(2024, 1, 13), true,
         "m/d/y"},
        {"eight digits led by a number above 1900 are read year first", "25012024", "m/d/y", 0, false,
         "m/d/y"},
        {"month by name never confirms", "25 JAN 2024", "m/d/y", ole(2024, 1, 25), true, "m/d/y"},
        {"no separators, four-digit year confirms", "1 25 2024", "d/m/y", ole(2024, 1, 25), true, "m/d/y"},
        {"no separators, two-digit year does not", "1 25 24", "d/m/y", ole(2024, 1, 25), true, "d/m/y"},
    });
}

// Covers month names, ordinal suffixes, weekday prefixes, trailing times and time zones,
// apostrophe years and names in several languages. "May5 - May10" takes the default year 2024. The
// rejected cases at the end record current behaviour, with the reason in each name.
TEST_F(DateHelperTest, ShapesOfDates) {
    runCases({
        {"day-month-name-short year", "5-Jan-18", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"day month-name year", "05 JAN 2018", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"month-name day year", "JAN 5 2018", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"long month with comma", "January 5, 2018", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"ordinal suffix", "5th January 2018", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"ordinal st", "1st March 2018", "m/d/y", ole(2018, 3, 1), true, "m/d/y"},
        {"ordinal nd", "22nd June 2018", "m/d/y", ole(2018, 6, 22), true, "m/d/y"},
        {"eight digits year first", "20180105", "d/m/y", ole(2018, 1, 5), true, "d/m/y"},
        {"eight digits month first", "01052018", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"six digits", "010518", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"weekday in front", "Mon 05 Jan 2018", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"ISO with time", "2018-01-05T13:45:00", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"time after a blank", "01/05/2018 1:45 PM", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"glued clock time", "2018/01/0510:30:00", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"time zone word", "01/05/2018 EST", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"apostrophe year", "05 Jan '18", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"Spanish month", "5 enero 2018", "m/d/y", ole(2018, 1, 5), true, "m/d/y"},
        {"French month", "5 f\u00e9vrier 2018", "m/d/y", ole(2018, 2, 5), true, "m/d/y"},
        {"German month after a dot", "5. M\u00e4rz 2018", "m/d/y", ole(2018, 3, 5), true, "m/d/y"},
        {"dotted date", "05.01.2018", "d/m/y", ole(2018, 1, 5), true, "d/m/y"},
        {"same-month range keeps its start", "May5 - May10", "m/d/y", ole(2024, 5, 5), true, "m/d/y"},
        {"comma after a weekday leaves an empty field", "Tue, Jan 5, 2018", "m/d/y", 0, false, "m/d/y"},
        {"UTC note keeps only the first word", "05 Jan 2018 (UTC+01:00)", "m/d/y", 0, false, "m/d/y"},
        {"AUGUST loses ST and is no month for the blank rules", "August 5 2018", "m/d/y", 0, false, "m/d/y"},
        {"with a comma it is", "August 5, 2018", "m/d/y", ole(2018, 8, 5), true, "m/d/y"},
        {"only the first DE goes", "5 de enero de 2018", "m/d/y", 0, false, "m/d/y"},
    });
}

// Two-digit years expand as the cases show: 49 gives 2049, 53 gives 1953 and 70 gives 1970, while
// 69 is rejected. A 29 February in a non-leap year succeeds but gives 0.
TEST_F(DateHelperTest, YearsAndYearLessTexts) {
    runCases({
        {"default year", "05/01", "m/d/y", ole(2024, 5, 1), true, "m/d/y"},
        {"given year", "05/01", "m/d/y", ole(2019, 5, 1), true, "m/d/y", true, 2019},
        {"year-less forbidden", "05/01", "m/d/y", 0, false, "m/d/y", true, -1},
        {"29 February without one is a date without value", "2/29/2019", "m/d/y", 0, true, "m/d/y"},
        {"29 February of a leap year", "2/29/2020", "m/d/y", ole(2020, 2, 29), true, "m/d/y"},
        {"69 is too far ahead", "12/31/69", "m/d/y", 0, false, "m/d/y"},
        {"70 is 1970", "12/31/70", "m/d/y", ole(1970, 12, 31), true, "m/d/y"},
        {"53 is allowed by the window and expands to 1953", "01/05/53", "m/d/y", ole(1953, 1, 5), true,
         "m/d/y"},
        {"49 expands to 2049", "01/05/49", "m/d/y", ole(2049, 1, 5), true, "m/d/y"},
        {"five-digit year", "01/05/20180", "m/d/y", 0, false, "m/d/y"},
    });
}

// With dots on, "3.25" becomes 25 March of the default year. "12.50" still fails because 50 is
// neither a month nor a day.
TEST_F(DateHelperTest, DotsAsSeparators) {
    runCases({
        {"amount-like text read as month and day", "3.25", "m/d/y", ole(2024, 3, 25), true, "m/d/y"},
        {"not with dots off", "3.25", "m/d/y", 0, false, "m/d/y", false},
        {"dotted date with dots off", "05.01.2018", "m/d/y", 0, false, "m/d/y", false},
        {"an amount with cents is no date", "12.50", "m/d/y", 0, false, "m/d/y"},
    });
}

// Currency signs, balance words, bare times and all-zero fields reject the whole text, even when a
// valid date follows them, as in "BALANCE 01/05/2018".
TEST_F(DateHelperTest, NotDates) {
    runCases({
        {"balance row", "Opening Balance", "m/d/y", 0, false, "m/d/y"},
        {"balance with a date", "BALANCE 01/05/2018", "m/d/y", 0, false, "m/d/y"},
        {"currency", "$12.00", "m/d/y", 0, false, "m/d/y"},
        {"pound before the digits", "\u00a312/01/2018", "m/d/y", 0, false, "m/d/y"},
        {"plus sign", "+5", "m/d/y", 0, false, "m/d/y"},
        {"empty", "", "m/d/y", 0, false, "m/d/y"},
        {"letters", "abc", "m/d/y", 0, false, "m/d/y"},
        {"zeros only", "00/00/0000", "m/d/y", 0, false, "m/d/y"},
        {"bare time", "1:45", "m/d/y", 0, false, "m/d/y"},
        {"payee", "AMAZON MKTP", "m/d/y", 0, false, "m/d/y"},
        // Names of months and days without a day number are no dates (and are told at once).
        {"month and weekday names", "MONDAY, JANUARY", "m/d/y", 0, false, "m/d/y"},
        {"month word and zero", "JAN 0", "m/d/y", 0, false, "m/d/y"},
        // Found by fuzzing: a NUL between the fields used to stop the field split forever.
        {"NUL inside", QString::fromUtf8("01/5/\0002/4", 10), "m/d/y", 0, false, "m/d/y"},
    });
}

// "MM/DD/YYYY" is reported as "m/d/y". The ambiguous "03/04/2018" confirms nothing, so no rescan
// is needed. "13/04/2018" confirms d/m/y, which differs from the preferred order, and that is what
// RescanNeeded reports until the confirmed order is made the preferred one.
TEST_F(DateHelperTest, RescanAfterConfirmation) {
    TDateHelper::SetPreferredDateFormat(QStringLiteral("MM/DD/YYYY"));
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), QStringLiteral("m/d/y"));
    EXPECT_TRUE(TDateHelper::IsDate(QStringLiteral("03/04/2018")));
    EXPECT_FALSE(TDateHelper::RescanNeeded());
    EXPECT_TRUE(TDateHelper::IsDate(QStringLiteral("13/04/2018")));
    EXPECT_TRUE(TDateHelper::RescanNeeded());
    TDateHelper::SetConfirmedAsPreferredDateFormat();
    EXPECT_FALSE(TDateHelper::RescanNeeded());
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), QStringLiteral("d/m/y"));
    double d = 0;
    // After the switch, the same ambiguous text reads day first: 3 April.
    ASSERT_TRUE(TDateHelper::ConvertDate(QStringLiteral("03/04/2018"), d, 0));
    EXPECT_DOUBLE_EQ(d, ole(2018, 4, 3));
    // An explicit order that is not one of the three notations starts with month first.
    ASSERT_TRUE(TDateHelper::ConvertDate(QStringLiteral("03/04/2018"), d, QStringLiteral("DD/MM/YYYY"), 0));
    EXPECT_DOUBLE_EQ(d, ole(2018, 3, 4));
    // Choosing the order again resets the confirmation.
    TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
    EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("m/d/y"));
}

// Each system pattern puts its own separator first in the list, and the apostrophe comes last.
// "yyyy-MM-dd" still gives m/d/y, not y/m/d.
TEST_F(DateHelperTest, StartUpFollowsTheSystemPattern) {
    struct Case {
        const char* pattern;
        const char* preferred;
        QStringList separators;
    };
    const Case cases[] = {
        {"dd.MM.yyyy", "d/m/y", {".", "/", "-", "'"}},
        {"M/d/yyyy", "m/d/y", {"/", "-", ".", "'"}},
        {"yyyy-MM-dd", "m/d/y", {"-", "/", ".", "'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        TRegional::SetShortDatePattern(QString::fromLatin1(c.pattern));
        TDateHelper::Initialize();
        EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), QString::fromLatin1(c.preferred));
        EXPECT_EQ(TDateHelper::GetDateSeparators(), c.separators);
        EXPECT_EQ(TDateHelper::DefaultYearToUse(), 2024);
        EXPECT_EQ(TDateHelper::CurrentYear(), 2024);
        EXPECT_TRUE(TDateHelper::IsDotConsideredAsSeparator());
    }
    // Applies to the separators left by the last pattern, "-", "/", ".", "'". Turning dots off
    // removes only the dot.
    TDateHelper::ConsiderDotAsSeparator(false);
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (QStringList{"-", "/", "'"}));
}

// Indexes 0, 1 and 2 are m/d/y, d/m/y and y/m/d, case and digit count do not matter, and an
// unknown text gives -1.
TEST_F(DateHelperTest, FormatIndexes) {
    struct Case {
        const char* text;
        int index;
    };
    const Case cases[] = {{"MM/DD/YYYY", 0}, {"M/D/Y", 0}, {"DD.MM.YYYY", 1}, {"yyyy-mm-dd", 2}, {"Q", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TDateHelper::GetDateFormatIndex(QString::fromLatin1(c.text)), c.index);
    }
    TDateHelper::SetPreferredDateFormat(QStringLiteral("d/m/y"));
    // An empty text asks for the index of the current preferred order.
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(QString()), 1);
    // An unknown preferred order falls back to m/d/y.
    TDateHelper::SetPreferredDateFormat(QStringLiteral("Q"));
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), QStringLiteral("m/d/y"));

    // A negative index gives m/d/y and an index past the end gives an empty string. A custom list
    // is used only when it is not empty.
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(-3), QStringLiteral("m/d/y"));
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(2), QStringLiteral("y/m/d"));
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(3), QString());
    const QStringList custom{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(1, &custom), QStringLiteral("b"));
    const QStringList empty;
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(1, &empty), QStringLiteral("d/m/y"));
}

// LocateMonth ignores case and surrounding blanks and accepts abbreviations and names in several
// languages. An ambiguous prefix such as "JU", unknown text and an empty string give 0.
TEST_F(DateHelperTest, MonthNames) {
    struct Case {
        QString text;
        int month;
    };
    const Case locate[] = {{"SEPT", 9}, {"MAR", 3},    {"DECEMBER", 12}, {"JU", 0},
                           {"dec", 12}, {"Mei", 5},    {"outubro", 10},  {"juil", 7},
                           {"xyz", 0},  {" nov ", 11}, {"janv", 0},      {"", 0}};
    for (const Case& c : locate) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TDateHelper::LocateMonth(c.text), c.month);
    }

    struct Replace {
        QString text;
        QString english;
    };
    // MonthToEnglish replaces only the first foreign name, so "mai mai" becomes "May mai". English
    // names and unknown spellings such as "MAERZ" stay unchanged, and "abr" keeps its lower case
    // as "apr".
    const Replace replace[] = {
        {"Januarie", "January"},
        {"5 f\u00e9vrier 2018", "5 February 2018"},
        {"JANUARY", "JANUARY"},
        {"Januar 2018", "January 2018"},
        {"FEBRUARY 2", "FEBRUARY 2"},
        {"MAI", "May"},
        {"abr", "apr"},
        {"mai mai", "May mai"},
        {"12 MAERZ", "12 MAERZ"},
        {"01/05/2018", "01/05/2018"},
    };
    for (const Replace& r : replace) {
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_EQ(TDateHelper::MonthToEnglish(r.text), r.english);
    }

    // The system's own names count too.
    TRegional::LoadFromLocale(QStringLiteral("de_DE"));
    // Initialize reloads the month names from the locale just set, so the German short names are
    // found.
    TDateHelper::Initialize();
    EXPECT_EQ(TDateHelper::LocateMonth(QStringLiteral("Okt")), 10);
    EXPECT_EQ(TDateHelper::LocateMonth(QStringLiteral("Mai")), 5);
}

TEST_F(DateHelperTest, DisplayPattern) {
    // Every separator is wrapped in double quotes. Quotes already in the text are dropped and the
    // separators next to them are quoted: dd."mm".yy becomes dd"."mm"."yy.
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QStringLiteral("MM/DD/YYYY")),
              QStringLiteral("MM\"/\"DD\"/\"YYYY"));
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QStringLiteral("dd.\"mm\".yy")),
              QStringLiteral("dd\".\"mm\".\"yy"));
    EXPECT_EQ(TDateHelper::NormalizeDateFormat(QString()), QString());
}

// The character pre-check only skips searches that cannot succeed: with it and without it every
// text gives the same result, date and confirmed order.
TEST_F(DateHelperTest, PrecheckChangesNothing) {
    const QStringList tokens = {
        "01",      "05",     "13",        "2018",   "18",      "2024",   "1",
        "31",      "/",      "-",         ".",      " ",       ",",      ":",
        "'",       "#",      "*",         "T",      "JAN",     "May",    "SEPT",
        "ST",      "ND",     "DE ",       "MON",    "TUESDAY", "EST",    "12:30:00",
        "1:45 PM", "(UTC)",  "BALANCE",   "$",      "\u00a0",  "\u00e9", "f\u00e9vrier",
        "enero",   "Januar", "M\u00e4rz", "AUGUST", "abril",   "X",      "0"};
    // The fixed seed makes every run build the same 60000 texts of one to six tokens.
    QRandomGenerator rng(20241213);
    const char* orders[] = {"m/d/y", "d/m/y", "y/m/d"};
    for (int i = 0; i < 60000; ++i) {
        QString text;
        const int n = rng.bounded(1, 7);
        for (int k = 0; k < n; ++k)
            text += tokens.at(rng.bounded(static_cast<int>(tokens.size())));
        const QString order = QString::fromLatin1(orders[rng.bounded(3)]);
        const bool dots = rng.bounded(2) == 0;

        double with = -1, without = -1;
        TDateHelper::SetPreferredDateFormat(order);
        TDateHelper::ConsiderDotAsSeparator(dots);
        detail::SetDatePatternPrecheck(true);
        const bool okWith = TDateHelper::ConvertDate(text, with, 0);
        const QString confirmedWith = TDateHelper::ConfirmedDateFormat();

        // Setting the order again clears the confirmation from the first run, so both runs start
        // from the same state. The dot setting carries over to both runs.
        TDateHelper::SetPreferredDateFormat(order);
        detail::SetDatePatternPrecheck(false);
        const bool okWithout = TDateHelper::ConvertDate(text, without, 0);
        const QString confirmedWithout = TDateHelper::ConfirmedDateFormat();
        // This result is taken with the pre-check off and compared against a call with it on.
        const QString english = TDateHelper::MonthToEnglish(text);
        detail::SetDatePatternPrecheck(true);

        ASSERT_EQ(okWith, okWithout) << text.toStdString();
        // An exact comparison, not DOUBLE_EQ, because both runs must produce the same bits.
        ASSERT_EQ(with, without) << text.toStdString();
        ASSERT_EQ(confirmedWith, confirmedWithout) << text.toStdString();
        ASSERT_EQ(TDateHelper::MonthToEnglish(text), english) << text.toStdString();
    }
}

// What a second thread may decide without the parser's state: every text it calls surely no date
// reads as no date in every order and separator setting, and asking the parser about it confirms
// no order. Bare numbers of six and eight digits are left to the parser (they can be dates).
TEST_F(DateHelperTest, KnownNoDateIsNeverADate) {
    // Adds 4000 random digit strings of 1 to 14 digits to the fixed samples.
    QRandomGenerator rng(20261214);
    QStringList texts = {"4901163934", "0000000000", "123", "1", "1234567", "123456789012", "12.5",
                         "250518", "20180525", "13052018", "2018-05-25", "MAY 5", "JAN", "0"};
    for (int i = 0; i < 4000; ++i) {
        QString digits;
        const int n = rng.bounded(1, 15);
        for (int k = 0; k < n; ++k)
            digits += QChar(u'0' + rng.bounded(10));
        texts.append(digits);
    }
    int known = 0;
    for (const QString& text : texts) {
        if (!detail::KnownNoDate(text)) continue;
        ++known;
        for (const char* order : {"m/d/y", "d/m/y", "y/m/d"}) {
            for (const bool dots : {true, false}) {
                TDateHelper::SetPreferredDateFormat(QString::fromLatin1(order));
                TDateHelper::ConsiderDotAsSeparator(dots);
                // The confirmation counter must not move, so a text called "no date" can be
                // settled without touching the parser's state.
                const std::uint64_t confirmations = detail::DateConfirmationCount();
                double date = -1;
                ASSERT_FALSE(TDateHelper::ConvertDate(text, date, 2020))
                    << text.toStdString() << ' ' << order;
                ASSERT_EQ(detail::DateConfirmationCount(), confirmations) << text.toStdString();
            }
        }
    }
    // Requires that more than 3000 texts are flagged, so the loop above cannot pass by checking
    // almost nothing.
    EXPECT_GT(known, 3000);
    for (const char* text : {"4901163934", "0000000000", "1234567", "JAN"})
        EXPECT_TRUE(detail::KnownNoDate(QString::fromLatin1(text))) << text;
    // Six- and eight-digit numbers, ISO dates, a month with a day and "12.5" may be dates, so
    // KnownNoDate must leave them to the parser.
    for (const char* text : {"250518", "20180525", "13052018", "2018-05-25", "MAY 5", "12.5"})
        EXPECT_FALSE(detail::KnownNoDate(QString::fromLatin1(text))) << text;
}
