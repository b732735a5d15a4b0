/*
 * Checks TCurrencyList, whose entries are "CODE=Description" lines: seven common codes first, then
 * every other code once in alphabetical order. Descriptions are found by code whatever its case.
 * AddCurrency replaces an entry in place, and InitCurrencyList rebuilds the built-in list.
 * FillCurrencyCodes and FillCurrencies build the codes offered to the user from the same entries,
 * with one extra code that has no description and two crypto codes at the end.
 */
#include "qbo/CurrencyList.h"

#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

// Readable failure output for Qt's text types.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << list.join(u',').toStdString();
}

namespace tallyrix {
namespace {

// The exact order the list must begin with.
const QStringList kCommon = {"USD", "GBP", "EUR", "AUD", "CAD", "NZD", "BRL"};

// Takes the part of each entry before its first '=', so "USD=United States Dollar" gives "USD".
QStringList listCodes() {
    QStringList codes;
    for (const QString& line : TCurrencyList::GetList())
        codes.append(line.section(u'=', 0, 0));
    return codes;
}

TEST(CurrencyListTest, DescriptionLookup) {
    struct Case {
        const char* name;
        QString code;
        QString expected;
    };
    // Codes that are offered but have no entry (JAD, BTC, ETH) give an empty description. "USD="
    // must not match USD, so the lookup compares whole codes.
    const Case cases[] = {
        {"lower case code", "usd", "United States Dollar"},
        {"mixed case code", "gBp", "United Kingdom Pound"},
        {"common code added twice", "EUR", "Euro Member Countries"},
        {"last common code", "BRL", "Brazil Real"},
        {"first alphabetical", "AED", "United Arab Emirates Dirham"},
        {"old peso", "MXP", "Mexico Peso (old)"},
        {"old zloty", "PLZ", "Poland Zloty (old)"},
        {"non-ASCII description", "STD", "S\u00e3o Principe and Tome Dobra"},
        {"accented area name", "XAF", "Communaut\u00e9 Financi\u00e8re Africaine (BEAC) CFA Franc BEAC"},
        {"cedilla", "XPF", "Comptoirs Fran\u00e7ais du Pacifique (CFP) Franc"},
        {"special drawing rights", "XDR", "International Monetary Fund (IMF) Special Drawing Rights"},
        {"last entry", "ZWD", "Zimbabwe Dollar"},
        {"unknown code", "XYZ", ""},
        {"offered without description", "JAD", ""},
        {"bitcoin", "BTC", ""},
        {"ether", "ETH", ""},
        {"empty code", "", ""},
        {"code with separator", "USD=", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TCurrencyList::GetDescription(c.code), c.expected);
    }
}

TEST(CurrencyListTest, ListHoldsEachCodeOnceCommonFirstThenAlphabetical) {
    const QStringList& list = TCurrencyList::GetList();
    // 7 common codes plus 159 others.
    ASSERT_EQ(list.size(), 166);
    const QStringList codes = listCodes();
    for (qsizetype i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].toStdString());
        EXPECT_EQ(codes[i].size(), 3);
        EXPECT_EQ(codes[i], codes[i].toUpper());
        EXPECT_FALSE(list[i].section(u'=', 1).isEmpty());
    }
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), codes.size());
    // The common codes keep this fixed order rather than being sorted.
    EXPECT_EQ(codes.mid(0, 7), kCommon);
    const QStringList rest = codes.mid(7);
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end())) << rest.join(u',').toStdString();
    EXPECT_EQ(rest.first(), "AED");
    EXPECT_EQ(rest.last(), "ZWD");
    for (const QString& common : kCommon)
        EXPECT_FALSE(rest.contains(common)) << common.toStdString() << " held twice";
}

TEST(CurrencyListTest, AddCurrencyReplacesInPlaceIgnoringCase) {
    const QStringList before = TCurrencyList::GetList();
    const qsizetype jpy = before.indexOf("JPY=Japan Yen");
    ASSERT_GE(jpy, 0);

    // A lower-case code still finds the upper-case entry; the stored line is upper-cased and stays
    // at the same index, and the entry after it is untouched.
    TCurrencyList::AddCurrency("jpy", "Yen of Japan");
    const QStringList& after = TCurrencyList::GetList();
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after[jpy], "JPY=Yen of Japan");
    EXPECT_EQ(TCurrencyList::GetDescription("JPY"), "Yen of Japan");
    EXPECT_EQ(after[jpy + 1], before[jpy + 1]);

    // An empty code and a code holding '=' are ignored: either would break the "CODE=Description"
    // form.
    TCurrencyList::AddCurrency("", "nothing");
    TCurrencyList::AddCurrency("A=B", "broken name");
    EXPECT_EQ(TCurrencyList::GetList().size(), before.size());

    // Rebuilding from scratch undoes AddCurrency, so later tests see the built-in list again.
    TCurrencyList::InitCurrencyList();
    EXPECT_EQ(TCurrencyList::GetList(), before);
}

TEST(CurrencyListTest, FillCurrenciesOffersCommonThenEveryCodeThenCrypto) {
    QStringList list = {"stale", "entries"};
    // The stale entries are dropped: the list ends up holding only the offered codes.
    FillCurrencyCodes(list);
    // 7 common codes, the 166 list codes, JAD, BTC and ETH: 7 + 166 + 1 + 2 = 176.
    ASSERT_EQ(list.size(), 176);
    EXPECT_EQ(list.first(), "USD");
    EXPECT_EQ(list.last(), "ETH");
    // Common codes appear twice: once at the head, and again in their sorted place, here between
    // UGX and UYU.
    const qsizetype second = list.indexOf("USD", 1);
    ASSERT_GT(second, 0);
    EXPECT_EQ(list[second - 1], "UGX");
    EXPECT_EQ(list[second + 1], "UYU");

    QStringList run = listCodes();
    run.append("JAD");
    std::sort(run.begin(), run.end());
    // JAD is sorted in with the list codes, while BTC and ETH stay at the end outside the sort.
    EXPECT_EQ(list, kCommon + run + QStringList({"BTC", "ETH"}));

    QStringList viaClass;
    TCurrencyList::FillCurrencies(viaClass);
    // Both ways of filling give the same list.
    EXPECT_EQ(viaClass, list);
}

} // namespace
} // namespace tallyrix
