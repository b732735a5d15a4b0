/*
 * Tests the amount reader: TryParseAmount in strict and lenient modes, ParseAmount, IsAmount,
 * NormalizeAmountText, IsLargeExponentNumber, and the fast paths in detail against step-by-step
 * reference versions. The main case table runs under "." and under "," as the system decimal
 * separator, overriding expectations only where the comma reading differs. A sentinel left in the
 * output before each call tells a failed parse that sets 0 from one that leaves the value alone.
 * TearDown reloads the regional settings from the locale because tests change the decimal
 * separator.
 */
#include "parsing/AmountHelper.h"

#include "platform/Regional.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace tallyrix;

namespace {

// What TryParseAmount leaves in value before it is called, to tell "left unchanged" from "set to 0".
constexpr double kUntouched = 777.25;

// ok is the expected return value, and value is what the output holds after the call, whether it
// succeeded or not.
struct Outcome {
    bool ok;
    double value;
};

Outcome Val(double v) {
    return {true, v};
}
// Not an amount, value set to 0.
constexpr Outcome Zero{false, 0.0};
// Not an amount, value left as it was (too long, misplaced points).
constexpr Outcome Kept{false, kUntouched};

// A case gives the strict and lenient outcomes under "." as decimal separator; the optional comma
// outcomes replace them only when the separator is ",".
struct AmountCase {
    const char* name;
    QString text;
    Outcome strict;
    Outcome lenient;
    // Readings with "," as the system decimal separator, where they differ from ".".
    std::optional<Outcome> strictComma = std::nullopt;
    std::optional<Outcome> lenientComma = std::nullopt;
};

QString escaped(const QString& s) {
    QString out;
    for (QChar c : s)
        out += c.unicode() >= 0x20 && c.unicode() < 0x7F
                   ? QString(c)
                   : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
    return out;
}

class AmountHelperTest : public ::testing::Test {
protected:
    void TearDown() override { TRegional::LoadFromLocale(); }
};

} // namespace

// Worked readings: "1,234" is 1234 under "." but 1.234 under ",", while "1,234,567" fails with 0
// under ","; misplaced points such as "1.234.56" fail and keep the old value. Sign markers cancel
// in pairs ("--5" and "(-5)" give 5), but "- -5" and "-45.00 DR" fail. Amounts up to
// 999999999999.99 pass, a thirteenth whole digit or any exponent fails, and negatives have no such
// bound. Lenient mode skips stray words such as "Total" or "%", yet "12.50 fee" fails in both
// modes.
TEST_F(AmountHelperTest, ReadsAmountsUnderBothDecimalSeparators) {
    // 115 zeros plus "45.00" make exactly 120 characters, which still read as 45; one more digit
    // makes 121, and the value is kept. With 114 or 113 zeros, "45.00-" makes 120 or 119
    // characters: at 119 the trailing minus gives -45, at 120 the text fails with 0.
    const QString digits115(115, u'0');
    const AmountCase cases[] = {
        // Thousands and decimal separators.
        {"comma thousands", "1,234.56", Val(1234.56), Val(1234.56)},
        {"point thousands", "1.234,56", Val(1234.56), Val(1234.56)},
        {"blank thousands", "1 234,56", Val(1234.56), Val(1234.56)},
        {"no-break space thousands", "1\u00A0234,56", Val(1234.56), Val(1234.56)},
        {"apostrophe thousands", "1'234.50", Val(1234.5), Val(1234.5)},
        {"two thousands points", "12.345.678,90", Val(12345678.9), Val(12345678.9)},
        {"point then one decimal", "1.234,5", Val(1234.5), Val(1234.5)},
        {"blank then one decimal", "1 234,5", Val(1234.5), Val(1234.5)},
        {"blanks only", "1 000 000", Val(1000000), Val(1000000)},
        {"comma one decimal", "1,5", Val(1.5), Val(1.5)},
        {"comma four decimals", "0,1234", Val(0.1234), Val(0.1234)},
        {"comma four decimals long", "123,4567", Val(123.4567), Val(123.4567)},
        {"trailing comma", "5,", Val(5), Val(5)},
        {"comma three after", "1,234", Val(1234), Val(1234), Val(1.234), Val(1.234)},
        {"comma three after longer", "12,345", Val(12345), Val(12345), Val(12.345), Val(12.345)},
        {"two thousands commas", "1,234,567", Val(1234567), Val(1234567), Zero, Zero},
        {"single point", "1.234", Val(1.234), Val(1.234)},
        {"leading point", ".5", Val(0.5), Val(0.5)},
        {"trailing point", "5.", Val(5), Val(5)},
        {"minus leading point", "-.5", Val(-0.5), Val(-0.5)},
        {"two points", "1.234.567", Zero, Zero},
        {"misplaced points", "1.234.56", Kept, Kept},
        {"misplaced points with currency", "$1.234.56", Kept, Kept},

        // Sign markers.
        {"typographic minus",
         "\u2212"
         "12.34",
         Val(-12.34), Val(-12.34)},
        {"en dash as minus",
         "\u2013"
         "1.234,50",
         Val(-1234.5), Val(-1234.5)},
        {"typographic minus behind", "45.00\u2212", Val(-45), Val(-45)},
        {"parentheses", "(123.45)", Val(-123.45), Val(-123.45)},
        {"parentheses around currency", "($1,234.56)", Val(-1234.56), Val(-1234.56)},
        {"open parenthesis only", "(45.00", Val(45), Val(45)},
        {"minus in parentheses cancels", "(-5)", Val(5), Val(5)},
        {"double minus cancels", "--5", Val(5), Val(5)},
        {"minus blank minus", "- -5", Zero, Zero},
        {"trailing minus with dollar", "$1,234.56-", Val(-1234.56), Val(-1234.56)},
        {"blank DR", "123.45 DR", Val(-123.45), Val(-123.45)},
        {"lower-case dr", "45.00 dr", Val(-45), Val(-45)},
        {"minus and DR", "-45.00 DR", Zero, Zero},
        {"blank CR", "123.45 CR", Val(-123.45), Val(-123.45)},
        {"CR prefix", "CR 123.45", Val(-123.45), Val(-123.45)},
        {"CR suffix", "123.45CR", Val(-123.45), Val(-123.45)},
        {"CR glued in front", "CR45", Zero, Val(45)},
        {"DB suffix", "123.45DB", Val(-123.45), Val(-123.45)},
        {"D suffix", "123.45D", Val(-123.45), Val(-123.45)},
        {"blank D", "123.45 D", Val(-123.45), Val(-123.45)},
        {"word ending in D", "45.00 PAID", Zero, Val(-45)},
        {"OD suffix", "12.00 OD", Val(-12), Val(-12)},
        {"C suffix is a credit", "123.45C", Val(123.45), Val(123.45)},
        {"plus", "+12.00", Val(12), Val(12)},
        {"macron dollar", "\u00AF$45.00", Val(-45), Val(-45)},
        {"underscore dollar", "_$45.00", Val(-45), Val(-45)},
        {"en dash of code page 1252", "\u009645.00", Val(-45), Val(-45)},

        // Currency words and symbols.
        {"USD in front", "USD 45.00", Val(45), Val(45)},
        {"USD behind", "45.00 USD", Val(45), Val(45)},
        {"euro in front", "\u20AC1.234,56", Val(1234.56), Val(1234.56)},
        {"euro behind", "1.234,56 \u20AC", Val(1234.56), Val(1234.56)},
        {"euro behind two decimals", "45,00 \u20AC", Val(45), Val(45)},
        {"euro misread as 1252", "12,50 \u00E2\u201A\u00AC", Val(12.5), Val(12.5)},
        {"pound", "\u00A312.50", Val(12.5), Val(12.5)},
        {"R prefix", "R 45,00", Val(45), Val(45)},
        {"KT suffix", "45,00 KT", Val(45), Val(45)},
        {"hash and POS", "#45.00 POS", Val(45), Val(45)},
        {"thousands behind USD", "USD 1,234", Val(1234), Val(1234), Val(1.234), Val(1.234)},

        // Currency codes, words and symbols beside the number keep its decimal comma.
        {"code behind decimal comma", "-98,40 PLN", Val(-98.4), Val(-98.4)},
        {"code in front blank thousands", "PLN 2 300,00", Val(2300), Val(2300)},
        {"zloty sign behind", "2 300,00 z\u0142", Val(2300), Val(2300)},
        {"zloty sign upper-case", "2 300,00 Z\u0141", Val(2300), Val(2300)},
        {"koruna sign", "1 234,56 K\u010D", Val(1234.56), Val(1234.56)},
        {"krona word", "12,50 kr", Val(12.5), Val(12.5)},
        {"euro in front of minus", "\u20AC -12,50", Val(-12.5), Val(-12.5)},
        {"minus apart from dollar", "- $61.20", Val(-61.2), Val(-61.2)},
        {"plus apart from dollar", "+ $15.00", Val(15), Val(15)},
        {"USD in front comma thousands", "USD 1,234.56", Val(1234.56), Val(1234.56)},
        {"EUR behind decimal comma", "12,50 EUR", Val(12.5), Val(12.5)},
        {"code glued behind", "12,50PLN", Val(12.5), Val(12.5)},
        {"code ending in D is no debit", "45.00 CAD", Val(45), Val(45)},
        {"code holding DR is no debit", "5 000 IDR", Val(5000), Val(5000)},
        {"code ending in C is no credit marker", "12.00 CRC", Val(12), Val(12)},
        {"won sign keeps today's comma rule", "\u20A912,000", Val(12000), Val(12000), Val(12), Val(12)},
        {"yen code keeps today's comma rule", "1,980 JPY", Val(1980), Val(1980), Val(1.98), Val(1.98)},
        {"word that is no code", "45.00 PLNX", Zero, Val(45)},
        {"code inside a word", "45.00 XPLN", Zero, Val(45)},
        {"narrow no-break space thousands", "2\u202F300,00", Val(2300), Val(2300)},
        {"no-break space and zloty", "2\u00A0300,00\u00A0z\u0142", Val(2300), Val(2300)},
        {"thin space thousands", "1\u2009234.50", Val(1234.5), Val(1234.5)},
        {"typographic apostrophe thousands", "1\u2019234.50", Val(1234.5), Val(1234.5)},
        {"apostrophe thousands with franc code", "CHF 1'234.50", Val(1234.5), Val(1234.5)},
        {"minus apart alone stays apart", "- -5", Zero, Zero},

        // Lenient skipping.
        {"letters in front", "abc123", Zero, Val(123)},
        {"total label", "Total 5", Zero, Val(5)},
        {"percent", "12.5%", Zero, Val(12.5)},
        {"trailing word ending in E", "12.50 fee", Zero, Zero},

        // Exponents, bounds, empty texts.
        {"exponent", "1E5", Zero, Zero},
        {"lower-case exponent", "1e5", Zero, Zero},
        {"upper bound", "999999999999.99", Val(999999999999.99), Val(999999999999.99)},
        {"above upper bound", "999999999999.991", Zero, Zero},
        {"thirteen digits", "1000000000000", Zero, Zero},
        {"no lower bound", "-1000000000000", Val(-1000000000000.0), Val(-1000000000000.0)},
        {"empty", "", Zero, Zero},
        {"minus alone", "-", Zero, Zero},
        {"point alone", ".", Zero, Zero},
        {"minus point", "-.", Zero, Zero},

        // Length limit.
        {"120 characters", digits115 + "45.00", Val(45), Val(45)},
        {"121 characters", digits115 + "045.00", Kept, Kept},
        {"121 characters lenient text", QString(121, u'x'), Kept, Kept},
        {"120 characters trailing minus stays", digits115.left(114) + "45.00-", Zero, Zero},
        {"119 characters trailing minus moves", digits115.left(113) + "45.00-", Val(-45), Val(-45)},
    };

    for (QChar separator : {QChar(u'.'), QChar(u',')}) {
        TRegional::SetDecimalSeparator(separator);
        for (const AmountCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " / separator " + QString(separator).toStdString());
            const bool comma = separator == u',';
            // Under "," a case's comma outcome wins when it has one; otherwise the "." outcome
            // applies.
            const Outcome strict = comma && c.strictComma ? *c.strictComma : c.strict;
            const Outcome lenient = comma && c.lenientComma ? *c.lenientComma : c.lenient;

            // The sentinel is put back before each call so that Kept cases can tell an untouched
            // value from one set to 0.
            double value = kUntouched;
            EXPECT_EQ(TryParseAmount(c.text, value, true), strict.ok);
            EXPECT_EQ(value, strict.value);
            value = kUntouched;
            EXPECT_EQ(TryParseAmount(c.text, value, false), lenient.ok);
            EXPECT_EQ(value, lenient.value);
            // ParseAmount follows the lenient reading and gives 0 for anything lenient mode
            // rejects; IsAmount follows the strict answer and is false for empty text.
            EXPECT_EQ(ParseAmount(c.text), lenient.ok ? lenient.value : 0.0);
            EXPECT_EQ(IsAmount(c.text), !c.text.isEmpty() && strict.ok);
        }
    }
}

// Negative markers on a zero amount still give +0.0; signbit is checked because EXPECT_EQ treats
// -0.0 and 0.0 as equal.
TEST_F(AmountHelperTest, ZeroAmountsAreNeverNegative) {
    TRegional::SetDecimalSeparator(u'.');
    for (const char* text : {"0.00 DR", "(0.00)", "-0", "0.00-"}) {
        SCOPED_TRACE(text);
        double value = kUntouched;
        EXPECT_TRUE(TryParseAmount(QString::fromUtf8(text), value, true));
        EXPECT_EQ(value, 0.0);
        EXPECT_FALSE(std::signbit(value));
    }
}

// Worked normalising: text is trimmed and upper-cased, currency words and symbols go, parentheses
// become a leading minus, and DR, CR or DB after the number becomes a trailing "-". Order matters:
// in "U(SD)5" the parentheses go first, leaving USD, which is then removed, so the result is "-5";
// likewise R goes before KT, so "5 KRT" ends as "5 ". A decimal comma becomes a point with
// thousands points dropped, so "1.234,56" gives "1234.56".
TEST_F(AmountHelperTest, NormalizesMarkersAndCurrencies) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"trimmed and upper-cased", "  12.50 usd\t", "12.50"},
        {"currency in front leaves no blank", "usd 45.00", "45.00"},
        {"currency code behind a decimal comma", "-98,40 pln", "-98.40"},
        {"currency symbol and detached minus", "\u20A9 - 1,980", "-1,980"},
        {"a word that is no currency stays", "5 PLNX", "5 PLNX"},
        {"parentheses", "(1,234.56)", "-1,234.56"},
        {"parentheses removed before currency words", "U(SD)5", "-5"},
        {"double minus removed once per pair", "---5", "-5"},
        {"blank DR", "45.00 dr", "45.00-"},
        {"OD leaves its blank", "12.00 OD", "12.00 -"},
        {"D suffix", "123.45D", "-123.45"},
        {"C suffix", "123.45C", "123.45"},
        {"CR prefix", "CR 5", "-5"},
        {"blank CR", "5 CR", "5-"},
        {"CR suffix", "5CR", "5-"},
        {"DB suffix", "5DB", "5-"},
        {"R removed before KT", "5 KRT", "5 "},
        {"apostrophes and no-break spaces", "1'234\u00A0567,5", "1234567,5"},
        {"decimal comma", "1.234,56", "1234.56"},
        {"decimal comma with point behind", "1,.5", "1.5"},
        {"euro misread as 1252", "12,50 \u00E2\u201A\u00AC", "12.50"},
        {"A circumflex", "\u00C245.00", "45.00"},
        {"other letters kept as they are", "\u00E95", "\u00E95"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NormalizeAmountText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
}

// Worked cases: "1E12" counts as large while "9.99999999999E+11" and "1E5" do not, and the decimal
// part must use the system separator, so "1.23457E+15" counts only under "." and "1,23457E+15"
// only under ",". A minus sign, a negative exponent, grouping or a trailing marker makes the
// answer false, while surrounding blanks are allowed.
TEST_F(AmountHelperTest, RecognisesLargeExponentNumbers) {
    struct Case {
        const char* text;
        bool withPoint;
        bool withComma;
    };
    const Case cases[] = {
        {"1.23457E+15", true, false},
        {"1.23457e+15", true, false},
        {"1,23457E+15", false, true},
        {" 1.2E+15 ", true, false},
        {"1E12", true, true},
        {"1E400", true, true},
        {"1E5", false, false},
        {"9.99999999999E+11", false, false},
        {"-1.23457E+15", false, false},
        {"1E-400", false, false},
        {"123456789012345", false, false},
        {"1.2E", false, false},
        {"E15", false, false},
        {"1,234.5E+15", false, false},
        {"1.2E+15 DR", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TRegional::SetDecimalSeparator(u'.');
        EXPECT_EQ(IsLargeExponentNumber(QString::fromUtf8(c.text)), c.withPoint);
        TRegional::SetDecimalSeparator(u',');
        EXPECT_EQ(IsLargeExponentNumber(QString::fromUtf8(c.text)), c.withComma);
    }
}

// Plain decimals skip normalising; they must read as the step-by-step reference reads them, and
// the near misses must be left to the general path.
TEST_F(AmountHelperTest, PlainDecimalShortcutMatchesReference) {
    // Plain texts are an optional minus, digits, and an optional point with digits after it, read
    // as decimal under both separators; a point at either end, a plus, a doubled minus, blanks,
    // commas, markers, exponents and out-of-range lengths go to the general path, and refusal
    // leaves the value untouched.
    const char* plain[] = {"0",          "-0",          "0.00",           "-0.00",         "46.07",
                           "-46.07",     "007.50",      "1.234",          "1200",          "0.1",
                           "0.3",        "2.675",       "999999999999.99", "123456789.012345", "0.00000000000001",
                           "-1.5",       "100000000000"};
    const char* notPlain[] = {"",       "-",        ".5",     "5.",        "+5",        "--5",  "1.2.3",
                              "1,234",  " 5",       "5 ",     "5-",        "1e5",       "(5)",  "5 CR",
                              "999999999999.999", "1000000000000", "1234567890123456", "0.0000000000000001"};
    for (QChar separator : {QChar(u'.'), QChar(u',')}) {
        TRegional::SetDecimalSeparator(separator);
        for (const char* text : plain) {
            SCOPED_TRACE(std::string(text) + " separator " + QString(separator).toStdString());
            double shortcut = kUntouched;
            double reference = kUntouched;
            // Both paths must succeed on each plain text and agree on the value and on the sign of
            // zero, which EXPECT_EQ alone cannot tell apart.
            ASSERT_TRUE(detail::TryParsePlainAmount(QString::fromLatin1(text), shortcut));
            ASSERT_TRUE(detail::TryParseAmountReference(QString::fromLatin1(text), reference, true));
            EXPECT_EQ(shortcut, reference);
            EXPECT_EQ(std::signbit(shortcut), std::signbit(reference));
        }
        for (const char* text : notPlain) {
            SCOPED_TRACE(std::string(text) + " separator " + QString(separator).toStdString());
            double value = kUntouched;
            EXPECT_FALSE(detail::TryParsePlainAmount(QString::fromLatin1(text), value));
            EXPECT_EQ(value, kUntouched);
        }
    }
}

// The public functions work on a stack buffer; the reference spells out every step with QString.
// Both must agree on every text, including the value left behind on failure.
TEST_F(AmountHelperTest, FastPathMatchesReferenceOnGeneratedTexts) {
    // Both alphabets draw on the characters and words of the case tables, so random texts often
    // form real amounts, markers and currencies.
    const std::u16string singles =
        u"0123456789.,  "
        u"-+()$\u20AC\u00A3DRCBOEKTUSabcxyzAPG'\u00A0\u00AF_\u0096#\u00E2\u201A\u00AC\u00C2\u00A5"
        u"\u00A8\u00A4e%\t\u202F\u2019\u20A9\u0142LNPJYZ\u5186\u2009";
    const std::vector<std::u16string> tokens = {
        u"1",       u"23",     u"456",    u"7890",   u"0",
        u".",       u",",      u" ",      u"-",      u"+",
        u"(",       u")",      u"$",      u"\u20AC", u"\u00A3",
        u" DR",     u"DR",     u"CR",     u" CR",    u"CR ",
        u"DB",      u"D",      u" D",     u"OD",     u"C",
        u"\u00AF$", u"_$",     u"\u0096", u"--",     u"USD",
        u"US$",     u"EUR",    u"GBP",    u"AED",    u"POS",
        u"KT",      u"R",      u"'",      u"\u00A0", u"E",
        u"e",       u"Total ", u"abc",    u"%",      u"\u00E2\u201A\u00AC",
        u"\u00C2",  u".56",    u",00",    u",5",     u",1234",
        u"#",       u"1,234",  u"1.234",  u" 000",   u"dr",
        u"cr",      u"12",     u"5",      u"99",     u"3",
        u"PLN",     u" PLN",   u"JPY ",   u"z\u0142", u"K\u010D",
        u"kr",      u"Ft",     u"CAD",    u"IDR",    u"CRC",
        u"\u202F", u"\u2019", u"\u2009", u"\u20A9", u"\u5186",
        u"- ",      u"- $",    u"+ $",    u" 300",   u",40"};

    std::mt19937 rng(20240611);
    // below(n) draws evenly from 0 to n - 1; the fixed seed gives the same texts on every run.
    auto below = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };

    const int kInputs = 200000;
    std::vector<QString> inputs;
    inputs.reserve(kInputs);
    for (int i = 0; i < kInputs; ++i) {
        std::u16string s;
        // Three kinds in four build texts under 16 units: kind 0 uses single characters, kinds 1
        // and 2 join tokens and cut the result to length, which can split a token, and kind 3
        // reaches 130 units to straddle the 120-character limit.
        const int kind = below(4);
        // Mostly short texts, as cells are; some up to 130 characters around the length limit.
        const int length = kind == 3 ? below(131) : below(16);
        if (kind == 0) {
            while (int(s.size()) < length)
                s += singles[below(int(singles.size()))];
        } else {
            while (int(s.size()) < length)
                s += tokens[below(int(tokens.size()))];
            s.resize(length);
        }
        inputs.push_back(QString::fromUtf16(s.data(), qsizetype(s.size())));
    }

    int mismatches = 0;
    for (QChar separator : {QChar(u'.'), QChar(u',')}) {
        TRegional::SetDecimalSeparator(separator);
        for (bool strict : {true, false}) {
            int amounts = 0;
            int kept = 0;
            for (const QString& text : inputs) {
                double fast = kUntouched;
                double reference = kUntouched;
                const bool fastOk = TryParseAmount(text, fast, strict);
                const bool referenceOk = detail::TryParseAmountReference(text, reference, strict);
                amounts += fastOk;
                kept += !fastOk && fast == kUntouched;
                // A mismatch is any difference in the answer, the value or the sign bit; only the
                // first 20 are reported to keep the log short, and the total is checked at the
                // end.
                if ((fastOk != referenceOk || fast != reference ||
                     std::signbit(fast) != std::signbit(reference)) &&
                    ++mismatches <= 20) {
                    ADD_FAILURE() << "text '" << escaped(text).toStdString() << "' separator "
                                  << QString(separator).toStdString() << (strict ? " strict" : " lenient")
                                  << ": fast " << fastOk << " " << fast << ", reference " << referenceOk
                                  << " " << reference;
                }
            }
            // The generated texts must exercise both answers and the untouched value.
            EXPECT_GT(amounts, kInputs / 20);
            EXPECT_GT(kept, 1000);
        }
    }
    // Every tenth text also three times over, beyond the stack buffer of NormalizeAmountText.
    for (int i = 0; i < kInputs; ++i) {
        // Tripling every tenth text gives lengths of up to 390 units.
        const QString text = i % 10 == 0 ? inputs[i].repeated(3) : inputs[i];
        const QString fast = NormalizeAmountText(text);
        const QString reference = detail::NormalizeAmountTextReference(text);
        if (fast != reference && ++mismatches <= 20)
            ADD_FAILURE() << "normalising '" << escaped(text).toStdString() << "': fast '"
                          << escaped(fast).toStdString() << "', reference '"
                          << escaped(reference).toStdString() << "'";
    }
    EXPECT_EQ(mismatches, 0);
}
