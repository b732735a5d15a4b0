#include "qbo/OFXText.h"

#include "platform/CodePage.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day); // one calendar conversion instead of three
    out = putDigits(out, year, 4);
    out = putDigits(out, month, 2);
    out = putDigits(out, day, 2);
    out = putDigits(out, time.hour(), 2);
    out = putDigits(out, time.minute(), 2);
    return putDigits(out, time.second(), 2);
}

// TextFlags of the ASCII characters.
constexpr std::array<std::uint8_t, 128> kAsciiFlags = [] {
    std::array<std::uint8_t, 128> flags{};
    for (int c = 0; c < 0x20; ++c)
        flags[c] = kControlChar;
    flags['<'] = flags['>'] = kAngleBracket;
    flags['&'] = kAmpersand;
    return flags;
}();

// The best-fit ASCII text of one character (one UTF-16 unit, or a surrogate pair), converted the
// way a whole text is: to Windows-1252 and back, then to US-ASCII and back. Never empty.
QString convertedToAscii(QStringView character) {
    const QString western =
        TCodePage::Decode(TCodePage::Encode(character, TCodePage::Windows1252), TCodePage::Windows1252);
    return TCodePage::Decode(TCodePage::Encode(western, TCodePage::UsAscii), TCodePage::UsAscii);
}

// convertedToAscii, worked out once per character and thread: the letters of Western, Central
// European, Greek and Cyrillic names in a table, any other character in a map.
const QString& asciiReplacement(QStringView character) {
    constexpr char32_t kTableEnd = 0x500;
    thread_local std::array<QString, kTableEnd - 0x80> table; // null: not worked out yet
    thread_local std::unordered_map<char32_t, QString> others;
    // A lone surrogate is its own key: no character has a code point in the surrogate range.
    const char32_t key =
        character.size() == 2 ? QChar::surrogateToUcs4(character[0], character[1]) : character[0].unicode();
    if (key < kTableEnd) {
        QString& known = table[key - 0x80];
        if (known.isNull()) known = convertedToAscii(character);
        return known;
    }
    const auto it = others.find(key);
    if (it != others.end()) return it->second;
    return others.emplace(key, convertedToAscii(character)).first->second;
}

} // namespace

unsigned TextFlags(QStringView s) {
    const char16_t* p = s.utf16();
    const char16_t* const end = p + s.size();
    unsigned flags = 0;
#if defined(__SSE2__)
    // Eight units at a time: the texts are scanned for every record written.
    if (end - p >= 8) {
        const __m128i belowSpace = _mm_set1_epi16(0x1F);
        const __m128i less = _mm_set1_epi16(u'<'), greater = _mm_set1_epi16(u'>');
        const __m128i ampersand = _mm_set1_epi16(u'&');
        __m128i all = _mm_setzero_si128(), controls = all, angles = all, ampersands = all;
        for (; end - p >= 8; p += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            all = _mm_or_si128(all, v);
            // A unit is below the space when subtracting 0x1F with saturation leaves nothing.
            controls =
                _mm_or_si128(controls, _mm_cmpeq_epi16(_mm_subs_epu16(v, belowSpace), _mm_setzero_si128()));
            angles =
                _mm_or_si128(angles, _mm_or_si128(_mm_cmpeq_epi16(v, less), _mm_cmpeq_epi16(v, greater)));
            ampersands = _mm_or_si128(ampersands, _mm_cmpeq_epi16(v, ampersand));
        }
        const __m128i high = _mm_and_si128(all, _mm_set1_epi16(static_cast<short>(0xFF80)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) flags |= kNonAscii;
        if (_mm_movemask_epi8(controls) != 0) flags |= kControlChar;
        if (_mm_movemask_epi8(angles) != 0) flags |= kAngleBracket;
        if (_mm_movemask_epi8(ampersands) != 0) flags |= kAmpersand;
    }
#endif
    for (; p != end; ++p)
        flags |= *p < 0x80 ? kAsciiFlags[*p] : unsigned(kNonAscii);
    return flags;
}

bool HasNonAscii(QStringView s) {
    const char16_t* p = s.utf16();
    const char16_t* const end = p + s.size();
    char16_t all = 0;
#if defined(__SSE2__)
    if (end - p >= 8) {
        __m128i any = _mm_setzero_si128();
        for (; end - p >= 8; p += 8)
            any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        const __m128i high = _mm_and_si128(any, _mm_set1_epi16(static_cast<short>(0xFF80)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) return true;
    }
#endif
    for (; p != end; ++p)
        all |= *p;
    return (all & 0xFF80) != 0;
}

qsizetype NarrowAscii(QStringView s, char* out) {
    const char16_t* const begin = s.utf16();
    const char16_t* const end = begin + s.size();
    const char16_t* p = begin;
#if defined(__SSE2__)
    // Eight units at a time while they are all ASCII: every line of a saved record passes here.
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; end - p >= 8; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128())) != 0xFFFF) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (p - begin)), _mm_packus_epi16(v, v));
    }
#endif
    for (; p != end && *p < 0x80; ++p)
        out[p - begin] = static_cast<char>(*p);
    return p - begin;
}

QStringView TrimmedView(QStringView s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && s[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && s[end - 1].unicode() <= u' ')
        --end;
    return s.sliced(begin, end - begin);
}

QStringView CutView(QStringView s, qsizetype n) {
    if (n < 0 || s.size() <= n) return s;
    if (n > 0 && s[n - 1].isHighSurrogate() && s[n].isLowSurrogate()) --n;
    return s.first(n);
}

QString UpperAscii(QString s) {
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return s;
}

QString TrimControls(const QString& s) {
    const QStringView trimmed = TrimmedView(s);
    return trimmed.size() == s.size() ? s : trimmed.toString();
}

QString CutAt(const QString& s, qsizetype n) {
    const QStringView cut = CutView(s, n);
    return cut.size() == s.size() ? s : cut.toString();
}

void AppendAsciiReduction(QStringView s, TextBuffer& out) {
    const qsizetype n = s.size();
    // Room for one character per unit, the usual outcome; longer replacements make more.
    qsizetype o = out.size();
    out.resize(o + n);
    QChar* d = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x80) {
            d[o++] = QChar(u < u' ' ? u' ' : u);
            continue;
        }
        const qsizetype length =
            QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode()) ? 2 : 1;
        const QString& replacement = asciiReplacement(s.sliced(i, length));
        i += length - 1;
        const qsizetype needed = o + replacement.size() + (n - 1 - i);
        if (needed > out.size()) {
            out.resize(needed);
            d = out.data();
        }
        for (const QChar c : replacement)
            d[o++] = c.unicode() < u' ' ? QChar(u' ') : c;
    }
    out.resize(o);
}

QString FormatAmount(double value, QChar decimalSeparator) {
    QChar text[kMaxAmountLength];
    return QString(text, WriteAmount(text, value, decimalSeparator));
}

qsizetype WriteAmount(QChar* out, double value, QChar decimalSeparator) {
    // Nearly every amount is a whole number of cents: when cents / 100 gives the value back and the
    // value is below 2^46 (where neighbouring doubles lie less than 0.01 apart, so no other number
    // of cents, nor a shorter decimal text, reads back as the same double), those cents are the
    // rounded amount itself.
    if (std::fabs(value) < 70368744177664.0) { // 2^46
        const long long cents = std::llround(value * 100);
        if (static_cast<double>(cents) / 100 == value) {
            const std::uint64_t magnitude = static_cast<std::uint64_t>(cents < 0 ? -cents : cents);
            QChar* o = out;
            if (cents < 0) *o++ = u'-';
            char16_t whole[16];
            int count = 0;
            std::uint64_t w = magnitude / 100;
            do {
                whole[count++] = static_cast<char16_t>(u'0' + w % 10);
                w /= 10;
            } while (w != 0);
            while (count > 0)
                *o++ = QChar(whole[--count]);
            *o++ = decimalSeparator;
            *o++ = QChar(static_cast<char16_t>(u'0' + magnitude % 100 / 10));
            *o++ = QChar(static_cast<char16_t>(u'0' + magnitude % 10));
            return o - out;
        }
    }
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

    QChar* o = out;
    if (value < 0 && !zero) *o++ = u'-';
    for (qsizetype k = first; k < wholeCount; ++k)
        *o++ = QLatin1Char(digits[k]);
    *o++ = decimalSeparator;
    *o++ = QLatin1Char(digits[count - 2]);
    *o++ = QLatin1Char(digits[count - 1]);
    return o - out;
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
    QString out(kDateTimeDigitsLength, Qt::Uninitialized);
    WriteDateTimeDigits(out.data(), date, time);
    return out;
}

QChar* WriteDateTimeDigits(QChar* out, const QDate& date, const QTime& time) {
    QChar* p = putDateTime(out, date, time);
    p[0] = u'.';
    p[1] = p[2] = p[3] = u'0';
    return p + 4;
}

QChar* WriteTimestampDigits(QChar* out, const QDate& date, const QTime& time) {
    return putDigits(putDateTime(out, date, time), time.msec(), 3);
}

QChar* WriteDecimal(QChar* out, std::uint32_t value) {
    char16_t digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *out++ = QChar(digits[--count]);
    return out;
}

} // namespace tallyrix::ofxtext
