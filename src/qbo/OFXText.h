#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>
#include <cstdint>

namespace tallyrix::ofxtext {

// Small text helpers of the QBO writer. None of them allocates more than its result.

// s without the leading and trailing characters up to and including the space (blanks and control
// characters alike; Unicode spaces above U+0020 stay). A text with nothing to trim is shared, not
// copied.
QString TrimControls(const QString& s);

// The first n UTF-16 units of s, one fewer when the cut would split a surrogate pair, so that a
// cut never leaves half a character behind. A negative n keeps s whole.
QString CutAt(const QString& s, qsizetype n);

// Amount with exactly two decimals, rounded half away from zero, no grouping, "-" only when the
// rounded value is not zero, and decimalSeparator between the whole and the fractional part.
//
// Rounding works on the shortest decimal text that reads back as the same double, which is the
// number the user saw in the statement: 2.675 is stored
// as 2.67499999999999982236431605997495353221893310546875 but its shortest text is "2.675", so it gives 2.68,
// and 0.125 gives 0.13. NaN and infinities, which no statement holds, give 0.00.
QString FormatAmount(double value, QChar decimalSeparator);

// 32-bit FNV-1a over bytes: start 2166136261, per byte xor then multiply by 16777619 modulo 2^32.
std::uint32_t Fnv1a32(const char* data, qsizetype size);

// The calendar fields of an OLE Automation date as the local clock reads them; false when the
// value is not a finite date between the years 100 and 9999.
bool SplitOleDate(double ole, QDate& date, QTime& time);

// "yyyyMMddHHmmss.000" of a date and time (the milliseconds are always written as zeros).
QString DateTimeDigits(const QDate& date, const QTime& time);

// "yyyyMMddHHmmsszzz" of a date and time, the milliseconds included.
QString TimestampDigits(const QDate& date, const QTime& time);

} // namespace tallyrix::ofxtext
