#pragma once

// Text-scanning helpers shared by the value parsers: character-set masks that let a parser skip
// searching for patterns a text cannot hold, a working text that keeps its mask current, simple
// upper-casing that keeps positions, the classic trim and whole-integer reading.

#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace tallyrix::textscan {

// Character sets. Every search for a fixed pattern first checks that the text holds each kind of
// character the pattern needs; most patterns (day names, time zones, foreign month names) are then
// skipped without a search. Letters of either case share one bit, all non-ASCII characters share
// one, so the check never rejects a text that holds the pattern.

constexpr std::uint64_t charBit(char16_t c) {
    if (c >= u'A' && c <= u'Z') return 1ull << (c - u'A');
    if (c >= u'a' && c <= u'z') return 1ull << (c - u'a');
    if (c >= u'0' && c <= u'9') return 1ull << 26;
    switch (c) {
    case u' ':
        return 1ull << 27;
    case u'-':
        return 1ull << 28;
    case u'/':
        return 1ull << 29;
    case u':':
        return 1ull << 30;
    case u'#':
        return 1ull << 31;
    case u',':
        return 1ull << 32;
    case u'\'':
        return 1ull << 33;
    case u'.':
        return 1ull << 34;
    case u'*':
        return 1ull << 35;
    case u'(':
        return 1ull << 36;
    default:
        break;
    }
    return c >= 0x80 ? 1ull << 37 : 1ull << 38;
}

constexpr std::uint64_t maskOf(std::u16string_view s) {
    std::uint64_t m = 0;
    for (char16_t c : s)
        m |= charBit(c);
    return m;
}

// charBit for the ASCII range, looked up rather than computed in the per-character loop.
constexpr std::array<std::uint64_t, 128> kAsciiBits = [] {
    std::array<std::uint64_t, 128> t{};
    for (char16_t c = 0; c < 128; ++c)
        t[c] = charBit(c);
    return t;
}();

inline std::uint64_t maskOf(QStringView s) {
    std::uint64_t m = 0;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 128) {
            m |= kAsciiBits[u];
        } else {
            // A few letters beyond ASCII upper-case into it (dotless i, long s).
            const char16_t up = c.toUpper().unicode();
            m |= (1ull << 37) | (up < 128 ? kAsciiBits[up] : 0);
        }
    }
    return m;
}

// Whether the character-set check may skip searches; tests turn it off to compare both ways.
inline bool g_precheck = true;

struct Pat {
    std::u16string_view text;
    std::uint64_t mask;
    QStringView view() const { return QStringView(text.data(), static_cast<qsizetype>(text.size())); }
};

consteval Pat P(std::u16string_view s) {
    return {s, maskOf(s)};
}

// The text being worked on, with the set of characters it holds.
inline bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

inline char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Position of needle in text from "from" on, -1 when absent. A plain scan: the texts here are
// cells of a few dozen characters, where it beats a general string search.
inline qsizetype findIn(QStringView text, QStringView needle, qsizetype from = 0) {
    const qsizetype n = text.size(), m = needle.size();
    if (m == 0) return from <= n ? from : -1;
    const char16_t first = needle[0].unicode();
    for (qsizetype i = from; i + m <= n; ++i) {
        if (text[i].unicode() != first) continue;
        qsizetype k = 1;
        while (k < m && text[i + k] == needle[k])
            ++k;
        if (k == m) return i;
    }
    return -1;
}

inline qsizetype findIn(QStringView text, char16_t c, qsizetype from = 0) {
    for (qsizetype i = from; i < text.size(); ++i)
        if (text[i].unicode() == c) return i;
    return -1;
}

struct Work {
    QString w;
    std::uint64_t mask = 0;

    void set(QString s) {
        if (s.constData() == w.constData() && s.size() == w.size()) return; // the same text
        w = std::move(s);
        mask = maskOf(w);
    }
    void refresh() { mask = maskOf(w); }
    bool may(const Pat& p) const { return !g_precheck || (p.mask & ~mask) == 0; }
    // False only when the text certainly lacks c.
    bool mayHave(char16_t c) const { return !g_precheck || c >= 128 || (mask & kAsciiBits[c]) != 0; }
    qsizetype indexOf(char16_t c, qsizetype from = 0) const { return mayHave(c) ? findIn(w, c, from) : -1; }
    bool has(char16_t c) const { return indexOf(c) >= 0; }
    qsizetype find(const Pat& p) const { return may(p) ? findIn(w, p.view()) : -1; }
    bool contains(const Pat& p) const { return find(p) >= 0; }
    // The pattern checks are small enough to inline; the edits themselves are not.
    void replaceFirst(const Pat& p, QStringView by) {
        if (may(p)) replaceFirstFound(p.view(), by);
    }
    void removeFirst(const Pat& p) { replaceFirst(p, QStringView()); }
    void replaceAll(const Pat& p, QStringView by) {
        if (may(p)) replaceAllFound(p.view(), by);
    }
    void removeAll(const Pat& p) { replaceAll(p, QStringView()); }

    void replaceFirstFound(QStringView pattern, QStringView by);
    void replaceAllFound(QStringView pattern, QStringView by);
};

[[gnu::noinline]] inline void Work::replaceFirstFound(QStringView pattern, QStringView by) {
    const qsizetype i = findIn(w, pattern);
    if (i < 0) return;
    w.replace(i, pattern.size(), by.data(), by.size());
    refresh();
}

[[gnu::noinline]] inline void Work::replaceAllFound(QStringView pattern, QStringView by) {
    const qsizetype first = findIn(w, pattern);
    if (first < 0) return;
    if (by.size() <= pattern.size()) {
        // Removals and same-length replacements shrink the text where it stands.
        QChar* d = w.data() + first;
        const QChar* src = w.constData();
        qsizetype last = first;
        for (qsizetype i = first; i >= 0; i = findIn(w, pattern, last)) {
            d = std::copy(src + last, src + i, d);
            d = std::copy(by.begin(), by.end(), d);
            last = i + pattern.size();
        }
        d = std::copy(src + last, src + w.size(), d);
        w.truncate(d - w.constData());
        refresh();
        return;
    }
    qsizetype count = 0;
    for (qsizetype i = first; i >= 0; i = findIn(w, pattern, i + pattern.size()))
        ++count;
    QString out(w.size() + count * (by.size() - pattern.size()), Qt::Uninitialized);
    QChar* d = out.data();
    const QChar* src = w.constData();
    qsizetype last = 0;
    for (qsizetype i = first; i >= 0; i = findIn(w, pattern, last)) {
        d = std::copy(src + last, src + i, d);
        d = std::copy(by.begin(), by.end(), d);
        last = i + pattern.size();
    }
    std::copy(src + last, src + w.size(), d);
    w = std::move(out);
    refresh();
}

// Upper-cases s into out (s.size() units) one code point at a time with the simple mapping, so
// that positions stay the same; a code point whose upper case would need another number of code
// units stays as it is.
inline void upperInto(QStringView s, char16_t* out) {
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 128) {
            out[i] = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) {
            const char16_t low = s[i + 1].unicode();
            const char32_t up = QChar::toUpper(QChar::surrogateToUcs4(c, low));
            if (QChar::requiresSurrogates(up)) {
                out[i] = QChar::highSurrogate(up);
                out[i + 1] = QChar::lowSurrogate(up);
            } else {
                out[i] = c;
                out[i + 1] = low;
            }
            ++i;
        } else {
            const char32_t up = QChar::toUpper(char32_t(c));
            out[i] = QChar::requiresSurrogates(up) ? c : char16_t(up);
        }
    }
}

inline QString upperSimple(QStringView s) {
    QString result(s.size(), Qt::Uninitialized);
    upperInto(s, reinterpret_cast<char16_t*>(result.data()));
    return result;
}

// The same; s itself (shared, no copy) when it holds no lower-case ASCII letter and no character
// beyond ASCII.
inline QString upperSimple(const QString& s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    for (; i < n; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c >= 128 || (c >= u'a' && c <= u'z')) break;
    }
    if (i == n) return s;
    QString out(n, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    std::copy(s.utf16(), s.utf16() + i, d);
    upperInto(QStringView(s).sliced(i), d + i);
    return out;
}

// Removes characters up to the space from both ends.
inline QStringView trimLow(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.sliced(b, e - b);
}

// s trimmed the same way; s itself (shared, no copy) when there is nothing to trim.
inline QString trimmedLow(const QString& s) {
    const QStringView v = trimLow(s);
    return v.size() == s.size() ? s : v.toString();
}

// Reads a whole decimal integer: leading spaces, an optional sign, at least one digit, nothing
// after; it must fit in 32 bits.
inline bool readInt(QStringView s, int& value) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i >= n) return false;
    std::int64_t v = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
        if (v > 2147483648ll) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647ll || v < -2147483648ll) return false;
    value = static_cast<int>(v);
    return true;
}

inline int readIntDef(QStringView s, int def) {
    int v;
    return readInt(s, v) ? v : def;
}

} // namespace tallyrix::textscan
