#pragma once

// Cell texts of the generated statements the benchmarks read.

#include <QChar>
#include <QString>

namespace tallyrix::benchtext {

// An amount of cents with two decimals and a point: -12.50.
inline QString Money(long cents) {
    return QString::number(static_cast<double>(cents) / 100.0, 'f', 2);
}

// Month-first dates such as 03/15/2024, day 1 to 28, running through ten years from 2015.
inline QString Date(int i) {
    const int month = 1 + (i / 28) % 12;
    const int day = 1 + i % 28;
    return QStringLiteral("%1/%2/%3")
        .arg(month, 2, 10, QChar(u'0'))
        .arg(day, 2, 10, QChar(u'0'))
        .arg(2015 + i / 336 % 10);
}

} // namespace tallyrix::benchtext
