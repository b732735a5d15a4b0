#include "qbo/OFXText.h"

#include <charconv>
#include <cmath>

namespace tallyrix::ofxtext {

namespace {

const QDate kOleEpoch(1899, 12, 30);
constexpr double kOleFirstDay = -657434.0;     // 1 January 100
constexpr double kOleAfterLastDay = 2958466.0; // 1 January 10000
constexpr qint64 kMsPerDay = 86400000;

// Writes value as `width` decimal digits, zero-padded, at out; returns the position after them.
QChar* putDigits(QChar* out, int value, int width) {
    for (int k = width - 1; k >= 0; --k) {
        out[k] = QChar(u'0' + value % 10);
        value /= 10;
    }
    return out + width;
}

QChar* putDateTime(QChar* out, const QDate& date, const QTime& time) {
    out = putDigits(out, date.year(), 4);
    out = putDigits(out, date.month(), 2);
    out = putDigits(out, date.day(), 2);
    out = putDigits(out, time.hour(), 2);
    out = putDigits(out, time.minute(), 2);
    return putDigits(out, time.second(), 2);
}

} // namespace

QString TrimControls(const QString& s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && s[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && s[end - 1].unicode() <= u' ')
        --end;
    return begin == 0 && end == s.size() ? s : s.sliced(begin, end - begin);
}

QString CutAt(const QString& s, qsizetype n) {
    if (n < 0 || s.size() <= n) return s;
    if (n > 0 && s[n - 1].isHighSurrogate() && s[n].isLowSurrogate()) --n;
    return s.left(n);
}

QString FormatAmount(double value, QChar decimalSeparator) {
    if (!std::isfinite(value)) value = 0;
    // The shortest fixed-notation text of the magnitude; the largest double has 309 digits.
    char text[400];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed);
    const char* const stop = ec == std::errc() ? end : text;

    // Whole digits with room for a carry in front, then exactly two decimals.
    char digits[400];
    qsizetype count = 1;
    digits[0] = '0';
    const char* p = text;
    for (; p != stop && *p != '.'; ++p)
        digits[count++] = *p;
    const qsizetype wholeCount = count;
    if (p != stop) ++p; // the point
    char roundDigit = '0';
    for (int k = 0; k < 3; ++k) {
        const char c = p != stop ? *p++ : '0';
        if (k < 2)
            digits[count++] = c;
        else
            roundDigit = c;
    }
    // Half away from zero: the magnitude goes up whenever the first dropped digit is 5 or more.
    if (roundDigit >= '5') {
        qsizetype k = count - 1;
        while (digits[k] == '9')
            digits[k--] = '0';
        ++digits[k];
    }

    qsizetype first = 0;
    while (first < wholeCount - 1 && digits[first] == '0')
        ++first;
    bool zero = true;
    for (qsizetype k = first; k < count && zero; ++k)
        zero = digits[k] == '0';

    QString out;
    out.reserve(count - first + 2);
    if (value < 0 && !zero) out += u'-';
    for (qsizetype k = first; k < wholeCount; ++k)
        out += QLatin1Char(digits[k]);
    out += decimalSeparator;
    out += QLatin1Char(digits[count - 2]);
    out += QLatin1Char(digits[count - 1]);
    return out;
}

std::uint32_t Fnv1a32(const char* data, qsizetype size) {
    std::uint32_t hash = 2166136261u;
    for (qsizetype k = 0; k < size; ++k) {
        hash ^= static_cast<unsigned char>(data[k]);
        hash *= 16777619u;
    }
    return hash;
}

bool SplitOleDate(double ole, QDate& date, QTime& time) {
    if (!std::isfinite(ole) || ole < kOleFirstDay || ole >= kOleAfterLastDay) return false;
    // The same reading as the clock's: before the epoch the fraction counts away from zero.
    const double whole = std::trunc(ole);
    qint64 ms = std::llround(std::fabs(ole - whole) * kMsPerDay);
    qint64 days = static_cast<qint64>(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += ole >= 0 ? 1 : -1;
    }
    date = kOleEpoch.addDays(days);
    time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    return date.isValid() && date.year() >= 100 && date.year() <= 9999;
}

QString DateTimeDigits(const QDate& date, const QTime& time) {
    QString out(18, Qt::Uninitialized);
    QChar* p = putDateTime(out.data(), date, time);
    p[0] = u'.';
    p[1] = p[2] = p[3] = u'0';
    return out;
}

QString TimestampDigits(const QDate& date, const QTime& time) {
    QString out(17, Qt::Uninitialized);
    putDigits(putDateTime(out.data(), date, time), time.msec(), 3);
    return out;
}

} // namespace tallyrix::ofxtext
