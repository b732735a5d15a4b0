/*
 * Tests the fast CSV line splitter SplitCSVLine and the blank-line trimmer
 * DeleteLeadingBlankLines. Fixed tables give the expected cells, and every table case is also run
 * through the plain splitter in CSVReference.h, so the table pins down both splitters.
 * SplitCSVLine also reads and changes TDateHelper's process-wide dot-as-separator flag, so each
 * case sets that flag before it splits. A seeded random run compares the two splitters line by
 * line. Very long lines check that splitting stays under three seconds.
 */
#include "CSVReference.h"
#include "rows/CSVParser.h"
#include "parsing/DateHelper.h"

#include "../parsing/FixedDateEnvironment.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <random>

// Readable failure output for lists of cells.
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *os << ']';
}

namespace tallyrix {
namespace {

// Wraps the out-parameter form so each call starts from an empty list and its result compares
// directly with a QStringList.
QStringList split(const QString& line, QChar separator = u',') {
    QStringList cells;
    SplitCSVLine(line, cells, separator);
    return cells;
}

// Adds nothing to FixedDateEnvironment; the tests below still set the dot flag themselves before
// each split.
class SplitCSVLineTest : public FixedDateEnvironment {};

// Worked example for the peeled quotes case: the six quotes open a quote, give two literal quotes
// from two doubled pairs, then close the quote. The cell is then the two characters "", which
// finishCell keeps because it peels only at three or more characters.
TEST_F(SplitCSVLineTest, SplitsAsTheRulesSay) {
    // Both U+00A0 and U+C2A0 are turned into plain spaces by the splitter, so trimming removes
    // them at cell ends and a blank separator matches them.
    const QString nbsp(QChar(0x00A0));
    const QString mangledNbsp(QChar(0xC2A0));
    struct Case {
        const char* name;
        QString line;
        QChar separator;
        QStringList cells;
    };
    const Case cases[] = {
        {"empty line", "", u',', {}},
        {"blanks", "    ", u',', {""}},
        {"plain", "a,b,c", u',', {"a", "b", "c"}},
        {"cells trimmed", "  a , b\t,c  ", u',', {"a", "b", "c"}},
        {"trailing separator", "a,b,", u',', {"a", "b", ""}},
        {"trailing separator then blanks", "a,b,   ", u',', {"a", "b", ""}},
        {"leading separator", ",a", u',', {"", "a"}},
        {"only a separator", ",", u',', {"", ""}},
        {"separator inside quotes", R"("1,234.50",x)", u',', {"1,234.50", "x"}},
        {"unterminated quote runs to the end", R"(a,"b,c,d)", u',', {"a", "b,c,d"}},
        {"doubled quotes inside quotes", R"("x ""y"" z",1)", u',', {R"(x "y" z)", "1"}},
        {"doubled quotes around a word outside quotes", R"(""word"",1)", u',', {"word", "1"}},
        {"tripled quotes", R"("""word""",1)", u',', {"word", "1"}},
        {"quote pairs peeled while 3 or more", R"("""""",1)", u',', {R"("")", "1"}},
        {"quote pairs peeled repeatedly", R"("""""word""""",1)", u',', {"word", "1"}},
        {"blanks inside peeled quotes", R"(""" a """,1)", u',', {"a", "1"}},
        {"quote at the last position", R"(a,b")", u',', {"a", "b"}},
        {"doubled quote at the end of an open quote", R"(a,"b"")", u',', {"a", R"(b")"}},
        {"quotes in the middle of a cell are dropped", R"(ab"cd"ef,1)", u',', {"abcdef", "1"}},
        {"whole line in quotes", R"("a,b,c")", u',', {"a", "b", "c"}},
        {"whole line in quotes, blanks around", R"(  "a,b,"  )", u',', {"a", "b", ""}},
        {"quoted line with inner quotes is not unwrapped", R"("a","b")", u',', {"a", "b"}},
        {"quoted line without the separator", R"("a;b")", u',', {"a;b"}},
        {"quoted line, inner doubled quotes", R"("a,""b"",c")", u',', {R"(a,"b",c)"}},
        {"single quote character", R"(")", u',', {""}},
        {"tab separator", "a\tb\t\tc", u'\t', {"a", "b", "", "c"}},
        {"semicolon keeps commas", "1,5;2,75", u';', {"1,5", "2,75"}},
        {"non-breaking spaces are blanks", nbsp + "a" + nbsp + ",b" + mangledNbsp, u',', {"a", "b"}},
        {"non-breaking space as blank separator", "a" + nbsp + "b", u' ', {"a", "b"}},
        {"separator is the quote", R"(a"b"c)", u'"', {"abc"}},
        {"NUL bytes", QString::fromLatin1("a\0,\0b,\0", 7), u',', {"a", "b", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case so no flag state from an earlier case or test carries in.
        TDateHelper::ConsiderDotAsSeparator(false);
        EXPECT_EQ(split(c.line, c.separator), c.cells);
        EXPECT_EQ(reference::SplitLine(c.line, c.separator), c.cells);
    }
}

// Per these cases, a cell holding a slash or dash date turns the dot-as-separator flag off. A
// dotted date, a plain amount, or slashes and dashes that form no date leave it on.
TEST_F(SplitCSVLineTest, FirstSlashOrDashDateSwitchesDotsOff) {
    struct Case {
        const char* name;
        QString line;
        bool dotsAfter;
    };
    const Case cases[] = {
        {"slash date", "01/05/2018,3.25,Coffee", false}, {"dash date", "2018-01-05,3.25,Coffee", false},
        {"quoted date", R"("05-Jan-2018",x)", false},    {"amount with a dot", "3.25,Coffee", true},
        {"dotted date", "05.01.2018,3.25", true},        {"slash that is no date", "n/a,a-b,3.25", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back on before each line so each case shows only that line's effect.
        TDateHelper::ConsiderDotAsSeparator(true);
        split(c.line);
        EXPECT_EQ(TDateHelper::IsDotConsideredAsSeparator(), c.dotsAfter);
    }
    // Once off, a later split does not switch it on again.
    TDateHelper::ConsiderDotAsSeparator(true);
    split("01/05/2018,1");
    split("3.25,2");
    EXPECT_FALSE(TDateHelper::IsDotConsideredAsSeparator());
    // With the flag off, a dotted amount is no longer taken for a date.
    EXPECT_FALSE(TDateHelper::IsDate("3.25"));
}

// Random short lines over the characters that matter, split by the fast splitter and by the
// position-by-position statement of the rules.
TEST_F(SplitCSVLineTest, MatchesThePlainStatementOnRandomLines) {
    // The quote appears four times among the thirteen entries, so quotes are drawn more often than
    // other characters; NUL and the line break are included too.
    const char16_t alphabet[] = {u'a', u',',  u';',   u'"',   u'"', u'"', u'"',
                                 u' ', u'\t', 0x00A0, 0xC2A0, 0,    u'\n'};
    // The separators include the quote itself, a plain blank and a non-breaking space, where the
    // separator collides with quoting or trimming.
    const QChar separators[] = {u',', u';', u' ', u'\t', u'"', QChar(0x00A0)};
    // Fixed seed, so a failing line comes back on every run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200000; ++round) {
        QString line;
        // Up to 33 units: the splitter passes over runs of ordinary characters eight at a time,
        // so every other line is mostly letters, with the quotes, separators and blanks falling
        // at every place of those runs and after them.
        const int length = rng() % 34;
        const bool mostlyLetters = round % 2 == 1;
        for (int i = 0; i < length; ++i)
            line += QChar(mostlyLetters && rng() % 5 != 0 ? u'a' : alphabet[rng() % std::size(alphabet)]);
        const QChar sep = separators[rng() % std::size(separators)];
        TDateHelper::ConsiderDotAsSeparator(false);
        const QStringList fast = split(line, sep);
        const QStringList plain = reference::SplitLine(line, sep);
        // Stops at the first mismatch and prints the line and the separator in hex, so a failure
        // reports one case rather than thousands.
        if (fast != plain) {
            ADD_FAILURE() << "line [" << line.toStdString() << "] separator U+" << std::hex
                          << int(sep.unicode());
            EXPECT_EQ(fast, plain);
            break;
        }
    }
}

TEST_F(SplitCSVLineTest, HostileLinesFinishQuickly) {
    struct Case {
        const char* name;
        QString line;
        qsizetype cells;
    };
    // The unterminated quote keeps all ten million commas inside one cell, so that line gives only
    // two cells. The 100000 copies of "12.5," hold 100000 separators, which gives 100001 cells,
    // the last one empty.
    const Case cases[] = {
        {"10 MB in one cell", QString(10 * 1024 * 1024, u'x'), 1},
        {"10 MB unterminated quote", "a,\"" + QString(10 * 1024 * 1024, u','), 2},
        {"10 MB of doubled quotes", "\"" + QString(10 * 1024 * 1024, u'"'), 1},
        {"100,000 short cells", QString("12.5,").repeated(100000), 100001},
        {"NUL bytes", QString(1024 * 1024, QChar(0)) + ",x", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDateHelper::ConsiderDotAsSeparator(true);
        QElapsedTimer timer;
        timer.start();
        const QStringList cells = split(c.line);
        EXPECT_EQ(cells.size(), c.cells);
        // Each split must finish in under 3000 ms of wall-clock time.
        EXPECT_LT(timer.elapsed(), 3000);
    }
}

// Lines holding only blanks are removed up to the first line with any other character, and
// separators count as such a character. Later blank lines stay, and an all-blank list becomes
// empty.
TEST(DeleteLeadingBlankLinesTest, DropsBlankLinesAboveTheFirstText) {
    struct Case {
        const char* name;
        QStringList lines;
        QStringList expected;
    };
    const Case cases[] = {
        {"none", {"a", "", "b"}, {"a", "", "b"}},
        {"blank and whitespace lines", {"", "  ", "\t", "a", "", "b"}, {"a", "", "b"}},
        {"all blank", {"", " "}, {}},
        {"empty list", {}, {}},
        {"separators are not blank", {",,", "a"}, {",,", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = c.lines;
        // Changes the list in place, so the test works on a copy of the case's input.
        DeleteLeadingBlankLines(lines);
        EXPECT_EQ(lines, c.expected);
    }
}

} // namespace
} // namespace tallyrix
