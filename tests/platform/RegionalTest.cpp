/*
 * Checks that TRegional's separators, ANSI code page, short date pattern and month names follow
 * the locale it is loaded from, that each value can also be set directly, and that Windows date
 * patterns lose their quotes. The values live in TRegional itself and are reached only through
 * static calls, so every test changes state the next test would see; the fixture reloads them
 * after each test.
 */
#include "platform/Regional.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace tallyrix;

namespace {

// Restores the user's settings after a test changed them.
class RegionalTest : public ::testing::Test {
protected:
    // Runs after every test, including the one that only calls setters, so no hand-set separator
    // or code page reaches a later test.
    void TearDown() override { TRegional::LoadFromLocale(); }
};

} // namespace

TEST_F(RegionalTest, ValuesFollowTheLocale) {
    struct Case {
        const char* locale;
        QChar decimal;
        QChar list;
        int ansi;
        QString datePattern;
    };
    // The C locale gives the same values as en_US. In every row with a comma as decimal separator,
    // the list separator is a semicolon.
    const Case cases[] = {
        {"en_US", '.', ',', 1252, "M/d/yy"},     {"C", '.', ',', 1252, "M/d/yy"},
        {"en_GB", '.', ',', 1252, "dd/MM/yyyy"}, {"de_DE", ',', ';', 1252, "dd.MM.yy"},
        {"fr_FR", ',', ';', 1252, "dd/MM/yyyy"}, {"pl_PL", ',', ';', 1250, "d.MM.yyyy"},
        {"cs_CZ", ',', ';', 1250, "dd.MM.yy"},   {"ru_RU", ',', ';', 1251, "dd.MM.yyyy"},
        {"uk_UA", ',', ';', 1251, "dd.MM.yy"},   {"he_IL", '.', ',', 1255, "d.M.yyyy"},
        {"ja_JP", '.', ',', 932, "yyyy/MM/dd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        TRegional::LoadFromLocale(QString::fromLatin1(c.locale));
        EXPECT_EQ(TRegional::DecimalSeparator(), c.decimal);
        EXPECT_EQ(TRegional::ListSeparator(), c.list);
        EXPECT_EQ(TRegional::AnsiCodePage(), c.ansi);
        EXPECT_EQ(TRegional::ShortDatePattern(), c.datePattern);
        // The thousand separator has no fixed value per locale here; the only rule checked is that
        // it never equals the decimal separator.
        EXPECT_NE(TRegional::ThousandSeparator(), TRegional::DecimalSeparator());
    }
}

TEST_F(RegionalTest, MonthNamesComeFromTheLocale) {
    TRegional::LoadFromLocale(QStringLiteral("de_DE"));
    EXPECT_EQ(TRegional::LongMonthName(3), QStringLiteral(u"M\u00e4rz"));
    EXPECT_EQ(TRegional::LongMonthName(12), QStringLiteral("Dezember"));
    // Month numbers outside 1 to 12 give an empty string rather than failing, for long and short
    // names alike.
    EXPECT_EQ(TRegional::LongMonthName(0), QString());
    EXPECT_EQ(TRegional::ShortMonthName(13), QString());
}

TEST_F(RegionalTest, TestsCanSetEachValue) {
    TRegional::SetDecimalSeparator(',');
    TRegional::SetThousandSeparator('.');
    TRegional::SetListSeparator(';');
    TRegional::SetShortDatePattern(QStringLiteral("yyyy-MM-dd"));
    TRegional::SetAnsiCodePage(1255);
    EXPECT_EQ(TRegional::DecimalSeparator(), QChar(','));
    EXPECT_EQ(TRegional::ThousandSeparator(), QChar('.'));
    EXPECT_EQ(TRegional::ListSeparator(), QChar(';'));
    EXPECT_EQ(TRegional::ShortDatePattern(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(TRegional::AnsiCodePage(), 1255);
}

// The code page is chosen from the language alone, without a country: Hungarian and Slovak give
// 1250, Bulgarian 1251.
TEST(Regional, AnsiCodePageByLanguage) {
    struct Case {
        QLocale::Language language;
        int codePage;
    };
    const Case cases[] = {
        {QLocale::English, 1252}, {QLocale::Spanish, 1252},   {QLocale::Hungarian, 1250},
        {QLocale::Slovak, 1250},  {QLocale::Bulgarian, 1251}, {QLocale::Hebrew, 1255},
        {QLocale::Japanese, 932},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QLocale::languageToString(c.language).toStdString());
        EXPECT_EQ(TRegional::AnsiCodePageForLanguage(c.language), c.codePage);
    }
}

TEST(Regional, WindowsDatePatternDropsQuotes) {
    EXPECT_EQ(TRegional::WindowsDatePattern(QStringLiteral("dd.MM.yyyy")), QStringLiteral("dd.MM.yyyy"));
    // Quoted literal parts keep their content without the quote marks, so yyyy'/'MM'/'dd becomes
    // yyyy/MM/dd; a pattern without quotes comes back unchanged.
    EXPECT_EQ(TRegional::WindowsDatePattern(QStringLiteral("yyyy'/'MM'/'dd")), QStringLiteral("yyyy/MM/dd"));
}
