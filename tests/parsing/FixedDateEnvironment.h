#pragma once

#include "parsing/DateHelper.h"
#include "platform/Clock.h"
#include "platform/Regional.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

namespace tallyrix {

// Tests of code that reads dates run on a month-first US system in June 2024; afterwards the
// clock, the regional settings and the date parser's state are the machine's own again.
class FixedDateEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        TClock::SetNow(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
        TRegional::LoadFromLocale(QStringLiteral("en_US"));
        TRegional::SetShortDatePattern(QStringLiteral("M/d/yyyy"));
        TDateHelper::Initialize();
    }
    void TearDown() override {
        TClock::Reset();
        TRegional::LoadFromLocale();
        TDateHelper::Initialize();
    }
};

} // namespace tallyrix
