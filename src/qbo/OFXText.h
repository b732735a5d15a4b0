#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVarLengthArray>
#include <cstdint>

namespace tallyrix::ofxtext {

// Small text helpers of the QBO writer. None of them allocates more than its result; the Write...
// helpers write into memory the caller provides and allocate nothing.

// What TextFlags finds in a text, as bits.
enum TextFlag : unsigned {
    kControlChar = 1,  // a character below the space
    kAngleBracket = 2, // "<" or ">"
    kAmpersand = 4,    // "&"
    kNonAscii = 8,     // a UTF-16 unit of 0x80 or above
};

// The TextFlag bits of the characters of s, in one pass.
unsigned TextFlags(QStringView s);

// Whether s holds a UTF-16 unit of 0x80 or above: TextFlags(s) & kNonAscii, at a fraction of its
// cost (one OR per eight units).
bool HasNonAscii(QStringView s);

// Writes the ASCII start of s (the units before the first of 0x80 or above) as bytes at out, which
// has room for s.size() bytes; returns its length.
qsizetype NarrowAscii(QStringView s, char* out);

// s without the leading and trailing characters up to and including the space.
QStringView TrimmedView(QStringView s);

// The first n units of s as CutAt counts them.
QStringView CutView(QStringView s, qsizetype n);

// Text built in place; 256 units fit without allocation.
using TextBuffer = QVarLengthArray<QChar, 256>;

// Appends s reduced to 7-bit ASCII by the best fit of Windows-1252 followed by US-ASCII (é -> e,
// ß -> ss, unknown -> "?"), every control character made a space. The reduction works character by
// character (a surrogate pair is one character, a lone surrogate gives "?"); the replacement of each
// non-ASCII character is worked out once per thread.
void AppendAsciiReduction(QStringView s, TextBuffer& out);

// s without the leading and trailing characters up to and including the space (blanks and control
// characters alike; Unicode spaces above U+0020 stay). A text with nothing to trim is shared, not
// copied.
QString TrimControls(const QString& s);

// s with the letters a to z upper-cased and every other character as it is.
QString UpperAscii(QString s);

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

// The longest text FormatAmount gives: 309 whole digits of the largest double, sign, separator and
// two decimals, rounded up.
constexpr qsizetype kMaxAmountLength = 320;

// Writes the text of FormatAmount at out (room for kMaxAmountLength units); returns its length.
qsizetype WriteAmount(QChar* out, double value, QChar decimalSeparator);

// 32-bit FNV-1a over bytes: start 2166136261, per byte xor then multiply by 16777619 modulo 2^32.
std::uint32_t Fnv1a32(const char* data, qsizetype size);

// The calendar fields of an OLE Automation date as the local clock reads them; false when the
// value is not a finite date between the years 100 and 9999.
bool SplitOleDate(double ole, QDate& date, QTime& time);

// "yyyyMMddHHmmss.000" of a date and time (the milliseconds are always written as zeros).
QString DateTimeDigits(const QDate& date, const QTime& time);
constexpr qsizetype kDateTimeDigitsLength = 18;
// The same written at out; returns the position after it.
QChar* WriteDateTimeDigits(QChar* out, const QDate& date, const QTime& time);

// "yyyyMMddHHmmsszzz" of a date and time, the milliseconds included, written at out; returns the
// position after it.
constexpr qsizetype kTimestampDigitsLength = 17;
QChar* WriteTimestampDigits(QChar* out, const QDate& date, const QTime& time);

// The decimal digits of value (at most 10) written at out; returns the position after them.
QChar* WriteDecimal(QChar* out, std::uint32_t value);

} // namespace tallyrix::ofxtext
