#include "parsing/AmountHelper.h"

#include "parsing/AmountText.h"
#include "platform/Regional.h"

#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

namespace tallyrix {

using namespace amounttext;

namespace {

// ---------------------------------------------------------------------------------------------
// Reading the final text as a number.
//
// The final text must read the way a classic Windows string-to-float conversion reads a number
// with the system decimal separator x: optional blanks, an optional "+" or "-" right before the
// digits, digits, optionally x followed by more digits, optional blanks, nothing else. At least
// one digit is needed, before or after x: '.5', '5.' and '-.5' read, '.', '-' and '-.' do not.
// No thousands separators; no second sign; no blank between sign and digits. An exponent
// ("E", optional sign, digits) is part of the number format but amounts are checked for "E"
// before reading, so only IsLargeExponentNumber asks for it.
// ---------------------------------------------------------------------------------------------

struct NumberReading {
    bool ok = false;
    bool negative = false;
    // Set when the number is beyond the range of a double (only possible with an exponent):
    // +1 too large, -1 too small, 0 in range.
    int outOfRange = 0;
    double value = 0;
};

NumberReading readNumber(const char16_t* p, qsizetype n, char16_t x, bool allowExponent) {
    NumberReading r;
    QVarLengthArray<char, 160> out;
    out.reserve(n + 4);
    qsizetype i = 0;
    while (i < n && p[i] == u' ')
        ++i;
    if (i < n && (p[i] == u'+' || p[i] == u'-')) {
        r.negative = p[i] == u'-';
        ++i;
    }
    // Decimal position of the leading significant digit, for telling overflow from underflow.
    long long lead = 0;
    bool significant = false;
    qsizetype intDigits = 0;
    while (i < n && isDigit(p[i])) {
        if (p[i] != u'0' || significant) {
            if (significant) ++lead;
            significant = true;
        }
        out.append(char(p[i]));
        ++intDigits;
        ++i;
    }
    if (intDigits == 0) out.append('0');
    qsizetype fracDigits = 0;
    if (i < n && p[i] == x) {
        ++i;
        out.append('.');
        while (i < n && isDigit(p[i])) {
            if (!significant && p[i] != u'0') {
                significant = true;
                lead = -(fracDigits + 1);
            }
            out.append(char(p[i]));
            ++fracDigits;
            ++i;
        }
        if (fracDigits == 0) out.removeLast();
    }
    if (intDigits + fracDigits == 0) return r;
    long long exponent = 0;
    if (allowExponent && i < n && (p[i] == u'E' || p[i] == u'e')) {
        ++i;
        out.append('e');
        bool negativeExponent = false;
        if (i < n && (p[i] == u'+' || p[i] == u'-')) {
            negativeExponent = p[i] == u'-';
            out.append(char(p[i]));
            ++i;
        }
        qsizetype expDigits = 0;
        while (i < n && isDigit(p[i])) {
            if (exponent < 1000000000) exponent = exponent * 10 + (p[i] - u'0');
            out.append(char(p[i]));
            ++expDigits;
            ++i;
        }
        if (expDigits == 0) return r;
        if (negativeExponent) exponent = -exponent;
    }
    while (i < n && p[i] == u' ')
        ++i;
    if (i != n) return r;

    double magnitude = 0;
    const auto [end, ec] =
        std::from_chars(out.data(), out.data() + out.size(), magnitude,
                        allowExponent ? std::chars_format::general : std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        r.outOfRange = significant && lead + exponent > 0 ? 1 : -1;
        magnitude = r.outOfRange > 0 ? HUGE_VAL : 0.0;
    } else if (ec != std::errc() || end != out.data() + out.size()) {
        return r;
    }
    r.ok = true;
    r.value = r.negative ? -magnitude : magnitude;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Text rewriting in place on a char16_t buffer: p[0..n). Every rewrite keeps or shortens the
// text except putting a minus in front, which always follows a removal, so a buffer of the
// input length plus one is enough.
// ---------------------------------------------------------------------------------------------

qsizetype find(const char16_t* p, qsizetype n, Pattern pat, qsizetype from = 0) {
    const qsizetype m = qsizetype(pat.size());
    const char16_t first = pat[0];
    const Pattern rest = pat.substr(1);
    for (qsizetype i = from, last = n - m; i <= last; ++i)
        if (p[i] == first && Pattern(p + i + 1, m - 1) == rest) return i;
    return -1;
}

qsizetype findChar(const char16_t* p, qsizetype n, char16_t c) {
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] == c) return i;
    return -1;
}

bool endsWith(const char16_t* p, qsizetype n, Pattern suffix) {
    const qsizetype m = qsizetype(suffix.size());
    return n >= m && Pattern(p + n - m, m) == suffix;
}

// Replaces every occurrence, found left to right without overlap in the text as it was, by
// repl (never longer than pat).
void replaceAll(char16_t* p, qsizetype& n, Pattern pat, Pattern repl) {
    qsizetype i = find(p, n, pat);
    if (i < 0) return;
    const qsizetype m = qsizetype(pat.size());
    qsizetype w = i;
    while (i >= 0) {
        for (char16_t c : repl)
            p[w++] = c;
        const qsizetype from = i + m;
        const qsizetype next = find(p, n, pat, from);
        const qsizetype stop = next < 0 ? n : next;
        for (qsizetype k = from; k < stop; ++k)
            p[w++] = p[k];
        i = next;
    }
    n = w;
}

void removeChar(char16_t* p, qsizetype& n, char16_t c) {
    qsizetype w = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] != c) p[w++] = p[i];
    n = w;
}

void replaceChar(char16_t* p, qsizetype n, char16_t from, char16_t to) {
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] == from) p[i] = to;
}

void removeAll(char16_t* p, qsizetype& n, Pattern pat) {
    if (pat.size() == 1)
        removeChar(p, n, pat[0]);
    else
        replaceAll(p, n, pat, Pattern());
}

void replaceFirst(char16_t* p, qsizetype& n, Pattern pat, char16_t with) {
    const qsizetype i = find(p, n, pat);
    if (i < 0) return;
    const qsizetype m = qsizetype(pat.size());
    p[i] = with;
    std::memmove(p + i + 1, p + i + m, size_t(n - i - m) * sizeof(char16_t));
    n -= m - 1;
}

void eraseAt(char16_t* p, qsizetype& n, qsizetype i) {
    std::memmove(p + i, p + i + 1, size_t(n - i - 1) * sizeof(char16_t));
    --n;
}

void prependMinus(char16_t* p, qsizetype& n) {
    std::memmove(p + 1, p, size_t(n) * sizeof(char16_t));
    p[0] = u'-';
    ++n;
}

// Copies s without surrounding blanks, ASCII letters upper-cased, into p; returns the length.
qsizetype loadTrimmedUpper(QStringView s, char16_t* p) {
    const char16_t* src = s.utf16();
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isTrimmed(src[b]))
        ++b;
    while (e > b && isTrimmed(src[e - 1]))
        --e;
    qsizetype n = 0;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = src[i];
        p[n++] = c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : IsMinusSign(c) ? u'-' : c;
    }
    return n;
}

void replaceAllIfPresent(CharBits bits, char16_t* p, qsizetype& n, const Token& token, Pattern repl) {
    if (mayContain(bits, token)) replaceAll(p, n, token.text, repl);
}

void removeAllIfPresent(CharBits bits, char16_t* p, qsizetype& n, const Token& token) {
    if (mayContain(bits, token)) removeAll(p, n, token.text);
}

// Removes the currency symbols wherever they stand, then the currency codes and words that stand
// as words of their own (no letter directly before or after them).
void removeCurrencies(char16_t* p, qsizetype& n) {
    bool symbols = false;
    bool letters = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            letters = letters || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        } else if (isCurrencySymbol(c)) {
            symbols = true;
        } else {
            letters = true;
        }
    }
    if (symbols) {
        qsizetype w = 0;
        for (qsizetype i = 0; i < n; ++i)
            if (!isCurrencySymbol(p[i])) p[w++] = p[i];
        n = w;
    }
    if (!letters) return;
    qsizetype w = 0;
    for (qsizetype i = 0; i < n;) {
        if (!isWordLetter(p[i])) {
            p[w++] = p[i++];
            continue;
        }
        qsizetype end = i;
        while (end < n && isWordLetter(p[end]))
            ++end;
        if (!isCurrencyCode(Pattern(p + i, std::size_t(end - i))))
            for (qsizetype k = i; k < end; ++k)
                p[w++] = p[k];
        i = end;
    }
    n = w;
}

// Everything of NormalizeAmountText after trimming and upper-casing.
void normalizeInPlace(char16_t* p, qsizetype& n) {
    const CharBits bits = bitsOf(p, n);

    // Parentheses around the amount make it negative.
    if (mayContain(bits, Token(u"()"))) {
        qsizetype close = findChar(p, n, u')');
        qsizetype open = findChar(p, n, u'(');
        if (close >= 0 && open >= 0) {
            eraseAt(p, n, close);
            if (open > close) --open;
            eraseAt(p, n, open);
            prependMinus(p, n);
        }
    }

    // Minus signs that legacy code pages turned into other characters.
    replaceAllIfPresent(bits, p, n, Token(u"\u00AF$"), u"-");
    replaceAllIfPresent(bits, p, n, Token(u"_$"), u"-");
    if (mayContain(bits, Token(u"\u0096"))) replaceChar(p, n, u'\u0096', u'-');

    for (const Token& token : kRemovedTokens)
        removeAllIfPresent(bits, p, n, token);

    // Capitals (every currency code and word has one) or currency symbols may be there.
    constexpr CharBits kCurrencyBits = [] {
        CharBits b = bitsOf(Pattern(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        for (char16_t c : kCurrencySymbols)
            b |= bitOf(c);
        return b;
    }();
    if ((bits & kCurrencyBits) != 0) removeCurrencies(p, n);
    // What stood beside the number leaves no blank behind.
    qsizetype lead = 0;
    while (lead < n && isTrimmed(p[lead]))
        ++lead;
    if (lead > 0) {
        std::memmove(p, p + lead, size_t(n - lead) * sizeof(char16_t));
        n -= lead;
    }
    while (n > 0 && isTrimmed(p[n - 1]))
        --n;
    // A minus written apart from the number ('- $61.20') joins it.
    if (n >= 3 && p[0] == u'-' && p[1] == u' ') {
        qsizetype j = 2;
        while (j < n && p[j] == u' ')
            ++j;
        if (j < n && (isDigit(p[j]) || p[j] == u'.' || p[j] == u',')) {
            std::memmove(p + 1, p + j, size_t(n - j) * sizeof(char16_t));
            n -= j - 1;
        }
    }

    // Sign suffixes, each tested on the text the previous one left.
    if (endsWith(p, n, u" DR")) replaceAll(p, n, u" DR", u"-");
    if (endsWith(p, n, u"OD")) replaceAll(p, n, u"OD", u"-");
    if (endsWith(p, n, u" D")) replaceAll(p, n, u" D", u"-");
    if (n > 0 && p[n - 1] == u'D') {
        --n;
        prependMinus(p, n);
    }
    if (n > 0 && p[n - 1] == u'C') --n;

    if (mayContain(bits, Token(u"CR"))) {
        replaceFirst(p, n, u" CR", u'-');
        replaceFirst(p, n, u"CR ", u'-');
        if (endsWith(p, n, u"CR")) replaceFirst(p, n, u"CR", u'-');
    }
    if (endsWith(p, n, u"DB")) replaceFirst(p, n, u"DB", u'-');

    removeAllIfPresent(bits, p, n, Token(u"R"));
    removeAllIfPresent(bits, p, n, Token(u"KT"));
    // Grouping spaces and apostrophes ('1'234.50', '2\u202F300,00').
    constexpr CharBits kGroupingBits = bitsOf(Pattern(u"\u00A0\u202F\u2007\u2009'\u2019"));
    if ((bits & kGroupingBits) != 0) {
        qsizetype kept = 0;
        for (qsizetype i = 0; i < n; ++i)
            if (!isGroupingSpace(p[i]) && !isApostrophe(p[i])) p[kept++] = p[i];
        n = kept;
    }

    // A comma third from the end is a decimal comma: every point before it is a thousands
    // separator. The two characters after the comma stay in place (a point among them goes).
    if (n >= 3 && p[n - 3] == u',') {
        const char16_t a = p[n - 2];
        const char16_t b = p[n - 1];
        qsizetype w = n - 3;
        removeChar(p, w, u'.');
        p[w++] = u'.';
        if (a != u'.') p[w++] = a;
        if (b != u'.') p[w++] = b;
        n = w;
    }
}

// Steps of TryParseAmount after normalising, on the buffer p[0..n) with room for one more.
bool parseNormalized(char16_t* p, qsizetype n, double& value, bool strict) {
    // Two or more points, the last one followed by two characters ('1.234.56'): the points cannot
    // be told apart, so the text is rejected before any value is produced.
    if (n >= 3 && p[n - 3] == u'.') {
        const qsizetype position = n - 2; // 1-based position of that point
        if (findChar(p, n, u',') + 1 < position && findChar(p, n, u'.') + 1 < position) return false;
    }

    // Trailing minus goes to the front.
    if (n >= 1 && n < kMaxTextLength && p[n - 1] == u'-') {
        std::memmove(p + 1, p, size_t(n - 1) * sizeof(char16_t));
        p[0] = u'-';
    }

    if (!strict) {
        qsizetype i = 0;
        while (i < n && !canStartNumber(p[i]))
            ++i;
        p += i;
        n -= i;
    }
    // Trimmed in both modes: a currency removed after the number leaves a trailing blank that
    // would otherwise shift the comma rule below ('45,00 €' would read as 4500).
    while (n > 0 && isTrimmed(p[0])) {
        ++p;
        --n;
    }
    while (n > 0 && isTrimmed(p[n - 1]))
        --n;

    // Which of point, comma and blank separates thousands and which is the decimal separator.
    const qsizetype d = findChar(p, n, u'.') + 1;
    const qsizetype e = findChar(p, n, u',') + 1;
    const qsizetype f = findChar(p, n, u' ') + 1;
    if (d > 0 && e > 0 && e < d) {
        removeChar(p, n, u',');
    } else if (d > 0 && e > 0 && d < e) {
        removeChar(p, n, u'.');
        replaceChar(p, n, u',', u'.');
    } else if (f > 0 && e > 0 && f < e) {
        removeChar(p, n, u' ');
        replaceChar(p, n, u',', u'.');
    } else if (e > 0 && d == 0) {
        // Only commas: one, two or four characters after the first comma make it decimal
        // ('1,5', '1,50', '0,1234'); three make it a thousands separator ('1,234').
        const qsizetype after = n - e;
        if (after == 1 || after == 2 || after == 4) replaceChar(p, n, u',', u'.');
    }

    // Toward the system number format.
    const char16_t x = TRegional::DecimalSeparator().unicode();
    if (x != u' ') removeChar(p, n, u' ');
    if (x != u',') removeChar(p, n, u',');
    if (x != u'.') {
        const qsizetype i = findChar(p, n, u'.');
        if (i >= 0) p[i] = x;
    }

    if (!strict)
        while (n > 0 && !canEndNumber(p[n - 1], x))
            --n;

    value = 0;
    if (n == 0 || (n == 1 && p[0] == x) || findChar(p, n, u'E') >= 0 || findChar(p, n, u'e') >= 0)
        return false;
    const NumberReading number = readNumber(p, n, x, false);
    if (!number.ok || number.outOfRange != 0 || number.value > kMaxAmount) return false;
    // A zero amount is always +0, so that '0.00 DR' is never written as "-0.00".
    value = number.value == 0 ? 0.0 : number.value;
    return true;
}

} // namespace

QString NormalizeAmountText(const QString& s) {
    QVarLengthArray<char16_t, 256> buf(s.size() + 1);
    qsizetype n = loadTrimmedUpper(s, buf.data());
    normalizeInPlace(buf.data(), n);
    return QString(reinterpret_cast<const QChar*>(buf.data()), n);
}

namespace detail {

// The shape most amount cells have: an optional minus, digits, and a point with digits or none;
// nothing else, at most 15 digits. Such a text means the same in every step of the general path
// (no sign word, no thousands separator, the point is the decimal one), and its value is the
// digits as an integer divided by a power of ten: both are exact doubles, so the one division
// rounds as the general path's correctly rounded reading does. False (value untouched) for any
// other text.
bool TryParsePlainAmount(const QString& s, double& value) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr int kMostDigits = 15;
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    qsizetype i = n > 0 && p[0] == u'-' ? 1 : 0;
    const bool negative = i == 1;
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c >= u'0' && c <= u'9') {
            if (++count > kMostDigits) return false;
            digits = digits * 10 + (c - u'0');
            decimals += point ? 1 : 0;
        } else if (c == u'.' && !point && count > 0) {
            point = true;
        } else {
            return false;
        }
    }
    if (count == 0 || (point && decimals == 0)) return false;
    const double magnitude = static_cast<double>(digits) / kPowersOfTen[decimals];
    if (magnitude > kMaxAmount) return false;
    // A zero amount is always +0, as in the general path.
    value = magnitude == 0 ? 0.0 : negative ? -magnitude : magnitude;
    return true;
}

} // namespace detail

bool TryParseAmount(const QString& s, double& value, bool strict) {
    if (detail::TryParsePlainAmount(s, value)) return true;
    if (s.size() > kMaxTextLength) return false;
    char16_t buf[kMaxTextLength + 1];
    qsizetype n = loadTrimmedUpper(s, buf);
    normalizeInPlace(buf, n);
    return parseNormalized(buf, n, value, strict);
}

double ParseAmount(const QString& s) {
    double value = 0;
    return TryParseAmount(s, value, false) ? value : 0.0;
}

bool IsAmount(const QString& s) {
    if (s.isEmpty()) return false;
    double value = 0;
    return TryParseAmount(s, value, true);
}

namespace {

// The digits of a thousands-grouped whole number (see IsThousandsGrouped) into digits, with its
// sign; false for any other normalised text.
bool ReadThousandsGrouped(QStringView t, double& magnitude, bool& negative) {
    negative = false;
    if (!t.isEmpty() && t.front() == u'-') {
        negative = true;
        t = t.sliced(1);
    } else if (!t.isEmpty() && t.back() == u'-') {
        negative = true;
        t.chop(1);
    }
    qsizetype lead = 0;
    while (lead < t.size() && isDigit(t[lead].unicode()))
        ++lead;
    if (lead < 1 || lead > 3 || t[0] == u'0' || lead == t.size()) return false;
    const QChar mark = t[lead];
    if (mark != u'.' && mark != u',') return false;
    if ((t.size() - lead) % 4 != 0) return false;
    double number = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const bool markPlace = i >= lead && (i - lead) % 4 == 0;
        if (markPlace) {
            if (t[i] != mark) return false;
            continue;
        }
        if (!isDigit(t[i].unicode())) return false;
        number = number * 10 + (t[i].unicode() - u'0');
    }
    magnitude = number;
    return true;
}

// Whether s holds a point or comma followed by exactly three digits: a text without one is no
// thousands-grouped number, whatever normalising would make of it.
bool HasGroupOfThree(const QString& s) {
    const QChar* p = s.constData();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i + 3 < n; ++i)
        if ((p[i] == u'.' || p[i] == u',') && isDigit(p[i + 1].unicode()) && isDigit(p[i + 2].unicode()) &&
            isDigit(p[i + 3].unicode()) && (i + 4 == n || !isDigit(p[i + 4].unicode())))
            return true;
    return false;
}

} // namespace

bool IsThousandsGrouped(const QString& s) {
    if (s.size() > kMaxTextLength || !HasGroupOfThree(s)) return false;
    double magnitude = 0;
    bool negative = false;
    return ReadThousandsGrouped(NormalizeAmountText(s), magnitude, negative);
}

bool TryParseWholeUnitAmount(const QString& s, double& value, bool strict) {
    if (s.size() <= kMaxTextLength && HasGroupOfThree(s)) {
        double magnitude = 0;
        bool negative = false;
        if (ReadThousandsGrouped(NormalizeAmountText(s), magnitude, negative) && magnitude <= kMaxAmount) {
            value = negative && magnitude != 0 ? -magnitude : magnitude;
            return true;
        }
    }
    return TryParseAmount(s, value, strict);
}

QStringList CurrenciesNamedIn(const QString& text) {
    QStringList codes;
    auto add = [&codes](Pattern code) {
        const QString c = QString::fromUtf16(code.data(), qsizetype(code.size()));
        if (!codes.contains(c)) codes.append(c);
    };
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (!isWordLetter(p[i])) {
            for (const CurrencySign& sign : kCurrencySigns)
                if (sign.sign.size() == 1 && sign.sign[0] == p[i]) add(sign.code);
            ++i;
            continue;
        }
        qsizetype end = i;
        bool capitals = true;
        while (end < n && isWordLetter(p[end])) {
            capitals = capitals && !(p[end] >= u'a' && p[end] <= u'z');
            ++end;
        }
        const Pattern word(p + i, std::size_t(end - i));
        if (capitals && isIsoCode(word)) add(word);
        // Abbreviations count in the case they are written in ("Ft", "z\u0142", "Rp").
        if (word.size() <= 3) {
            char16_t upper[3];
            for (std::size_t k = 0; k < word.size(); ++k)
                upper[k] = word[k] >= u'a' && word[k] <= u'z' ? char16_t(word[k] - (u'a' - u'A')) : word[k];
            const Pattern folded(upper, word.size());
            for (const CurrencySign& sign : kCurrencySigns)
                if (sign.sign.size() > 1 && sign.sign == folded) add(sign.code);
        }
        i = end;
    }
    return codes;
}

bool IsWholeUnitCurrency(const QString& code) {
    const Pattern c(reinterpret_cast<const char16_t*>(code.utf16()), std::size_t(code.size()));
    return std::find(std::begin(kWholeUnitCodes), std::end(kWholeUnitCodes), c) != std::end(kWholeUnitCodes);
}

bool IsLargeExponentNumber(const QString& s) {
    if (!s.contains(u'E') && !s.contains(u'e')) return false;
    const char16_t x = TRegional::DecimalSeparator().unicode();
    const NumberReading number = readNumber(QStringView(s).utf16(), s.size(), x, true);
    return number.ok && number.value > kMaxAmount;
}

} // namespace tallyrix
