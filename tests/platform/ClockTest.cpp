/*
 * Tests TClock: conversion between local date-times and OLE day numbers counted from 30 December
 * 1899, a current time and UTC offset that can be fixed, and a replaceable 32-bit millisecond tick
 * source. Tests that fix a value use the ClockTest fixture, whose TearDown calls Reset so that a
 * fixed time, offset or tick source does not carry over into the next test.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace tallyrix;

namespace {

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { TClock::Reset(); }
};

} // namespace

TEST(Clock, OleDatesBothWays) {
    struct Case {
        const char* name;
        QDateTime local;
        double ole;
    };
    // The last case shows how days before the epoch are counted: 29 December 1899 at 06:00 is day
    // -1 with a quarter day added away from zero, giving -1.25 rather than -0.75.
    const Case cases[] = {
        {"epoch", QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {"1 January 1900", QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2.0},
        {"parser time 13:00", QDateTime(QDate(2018, 11, 29), QTime(13, 0)), 43433.0 + 13.0 / 24.0},
        {"leap day", QDateTime(QDate(2020, 2, 29), QTime(6, 0)), 43890.25},
        {"before the epoch counts the time away from zero", QDateTime(QDate(1899, 12, 29), QTime(6, 0)),
         -1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(TClock::ToOle(c.local), c.ole);
        EXPECT_EQ(TClock::FromOle(c.ole), c.local);
    }
}

TEST_F(ClockTest, NowCanBeFixed) {
    const QDateTime fixed(QDate(2024, 3, 10), QTime(1, 59, 30));
    TClock::SetNow(fixed);
    EXPECT_EQ(TClock::Now(), fixed);
    EXPECT_DOUBLE_EQ(TClock::NowOle(), TClock::ToOle(fixed));
    int offset = 0;
    EXPECT_EQ(TClock::NowMSecs(offset), fixed.toMSecsSinceEpoch());
    EXPECT_EQ(offset, fixed.offsetFromUtc());
    TClock::Reset();
    EXPECT_LE(std::abs(TClock::Now().secsTo(QDateTime::currentDateTime())), 5);
    // The cheap form names the same local moment as the full one.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = TClock::NowMSecs(offset);
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentMSecsSinceEpoch());
    EXPECT_EQ(offset, QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc());
}

TEST_F(ClockTest, UtcOffsetCanBeFixed) {
    TClock::SetUtcOffsetSeconds(-5 * 3600);
    EXPECT_EQ(TClock::UtcOffsetSeconds(), -5 * 3600);
    // Passing kRealOffset ends the fixed offset, so the offset follows the real local clock again.
    TClock::SetUtcOffsetSeconds(TClock::kRealOffset);
    EXPECT_EQ(TClock::UtcOffsetSeconds(), QDateTime::currentDateTime().offsetFromUtc());
}

TEST_F(ClockTest, TickCounterWrapsLikeA32BitCounter) {
    std::uint32_t fake = 0xFFFFFF00u;
    TClock::SetTickSource([&] { return fake; });
    const std::uint32_t before = TClock::TickCount();
    // 0xFFFFFF00 plus 0x200 wraps to 0x100, and 0x100 minus 0xFFFFFF00 in unsigned 32-bit
    // arithmetic is 0x200 again.
    fake += 0x200; // wraps past zero
    // Unsigned difference still gives the elapsed milliseconds across the wrap.
    EXPECT_EQ(static_cast<std::uint32_t>(TClock::TickCount() - before), 0x200u);
    TClock::Reset();
    const std::uint32_t a = TClock::TickCount();
    EXPECT_GE(TClock::TickCount(), a);
}
