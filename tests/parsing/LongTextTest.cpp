// Texts far too long to be a date, an amount or a keyword are judged by their length, so that one
// huge cell costs no more than reading it; texts of ordinary length are read as before.
#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"

#include <gtest/gtest.h>

namespace tallyrix {
namespace {

TEST(LongText, IsNoDateAmountOrKeyword) {
    TDateHelper::Initialize();
    TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
    const QString date = QStringLiteral("01/05/2018");
    const QString padding(200, u' ');
    double d = 0;
    EXPECT_TRUE(TDateHelper::ConvertDate(date, d, 0));
    // Blanks around a date do not count against it; text does.
    EXPECT_TRUE(TDateHelper::ConvertDate(padding + date + padding, d, 0));
    EXPECT_NE(d, 0);
    EXPECT_FALSE(
        TDateHelper::ConvertDate(date + padding + QStringLiteral("13:45:00 GMT") + QString(100, u'x'), d, 0));
    EXPECT_EQ(d, 0);
    EXPECT_FALSE(TDateHelper::IsDate(date + u' ' + QString(1 << 20, u'x')));

    double v = 7;
    EXPECT_FALSE(TryParseAmount(QStringLiteral("-12.50") + QString(1 << 20, u' ') + u'x', v, false));

    const QString keywords = QStringLiteral("\"OPENING BALANCE\"");
    EXPECT_TRUE(TMatchHelper::Match(QStringLiteral("Opening balance"), keywords, false, true, QString()));
    EXPECT_TRUE(TMatchHelper::Match(QStringLiteral("Opening balance ") + QString(900, u'x'), keywords, false,
                                    true, QString()));
    EXPECT_FALSE(TMatchHelper::Match(QStringLiteral("Opening balance ") + QString(1 << 20, u'x'), keywords,
                                     false, true, QString()));

    // A caption list (the cells of a header line) passes over a huge caption and finds the next;
    // a numbered caption is still judged by its name.
    const QString amount = QStringLiteral("\"AMOUNT\"");
    const QString huge(1 << 20, u'x');
    EXPECT_EQ(TMatchHelper::MatchList({huge, QStringLiteral("Amount")}, amount, true, false, QString(), nullptr,
                                      QString(), false, true),
              1);
    EXPECT_EQ(TMatchHelper::MatchList({huge + QStringLiteral("Amount")}, amount, false, false, QString(), nullptr,
                                      QString(), false, true),
              -1);
    EXPECT_EQ(TMatchHelper::MatchList({QStringLiteral("Amount") + QString(1100, u' ') + QStringLiteral("#2")},
                                      amount, true, false, QString(), nullptr, QString(), false, true),
              0);
}

} // namespace
} // namespace tallyrix
