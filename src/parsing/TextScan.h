#pragma once

// Text-scanning helpers shared by the value parsers: character-set masks that let a parser skip
// searching for patterns a text cannot hold, a working text that keeps its mask current, simple
// upper-casing that keeps positions, the classic trim and whole-integer reading.

#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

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

// ---------------------------------------------------------------------------------------------
// Phrase lists searched one phrase after the other

// A set of phrases of a TPhraseTable, one bit per phrase in table order.
struct TPhraseSet {
    static constexpr int kWords = 3;
    static constexpr int kCapacity = 64 * kWords;

    std::array<std::uint64_t, kWords> bits{};

    void Add(int i) { bits[std::size_t(i >> 6)] |= std::uint64_t(1) << (i & 63); }
    // The first phrase from i on, kCapacity when there is none.
    int Next(int i) const {
        for (int k = i >> 6; k < kWords; ++k) {
            std::uint64_t m = bits[std::size_t(k)];
            if (k == i >> 6) m &= ~std::uint64_t(0) << (i & 63);
            if (m != 0) return 64 * k + std::countr_zero(m);
        }
        return kCapacity;
    }
};

// What a TPhraseTable knows of a text: the phrases whose first three characters may occur in it,
// and the three-character sequences of the text, hashed. Both are set by TPhraseTable::Clear.
struct TTextIndex {
    static constexpr unsigned kTrigramBits = 1024;

    TPhraseSet starts;
    std::array<std::uint64_t, kTrigramBits / 64> trigrams;

    void AddTrigram(unsigned h) { trigrams[h >> 6] |= std::uint64_t(1) << (h & 63); }
    bool HasTrigram(unsigned h) const { return (trigrams[h >> 6] >> (h & 63)) & 1; }
};

// Lists of phrases (up to TPhraseSet::kCapacity in all) that a parser searches one after the other
// in an upper-cased text, indexed by the hashes of their first and last three characters.
//
// When most phrases do not occur in a given text, searching each in turn is the bulk of the work.
// One pass over the text (Scan) hashes the three characters at every position; a phrase is worth
// searching (Next) only when its first and its last three characters are among them, a phrase of
// one or two characters when its first character is. Every phrase that occurs passes, so skipping
// the others changes no result. After an edit that only removes characters or puts blanks in, the
// positions whose neighbours changed are scanned again; what no longer occurs may stay in the
// index, and is then searched in vain.
class TPhraseTable {
public:
    // Positions of one list in the table.
    struct TRange {
        int begin = 0;
        int end = 0;
    };

    TRange AddList(const std::vector<const char16_t*>& texts) {
        TRange range{Size(), Size()};
        for (const char16_t* text : texts)
            Add(upperSimple(QStringView(text)));
        range.end = Size();
        return range;
    }

    int Size() const { return int(FUpper.size()); }
    QStringView Upper(int i) const { return FUpper[std::size_t(i)]; }

    void Clear(TTextIndex& index) const {
        index.starts = TPhraseSet();
        index.trigrams.fill(0);
    }

    // Adds the three characters at each position from to to (excluded) of upper to index.
    void Scan(QStringView upper, qsizetype from, qsizetype to, TTextIndex& index) const {
        const char16_t* u = upper.utf16();
        const qsizetype n = upper.size();
        from = std::max<qsizetype>(from, 0);
        to = std::min(to, n);
        if (from >= to) return;
        // The three characters from i on, rolled along; past the end of the text kOther.
        unsigned key = Slot(u[from]) << 7 | (from + 1 < n ? Slot(u[from + 1]) : kOther);
        // The set of phrases in three words of its own, so that it stays in registers.
        std::uint64_t s0 = index.starts.bits[0];
        std::uint64_t s1 = index.starts.bits[1];
        std::uint64_t s2 = index.starts.bits[2];
        const auto addPhrases = [&](const TPhraseSet& set) {
            s0 |= set.bits[0];
            s1 |= set.bits[1];
            s2 |= set.bits[2];
        };
        const auto add = [&](unsigned c) {
            key = (key << 7 | c) & kKeyMask;
            const std::uint64_t h = Mix(key);
            addPhrases(FByStart[StartBucket(h)]);
            index.AddTrigram(TrigramBit(h));
            if (FShortStarts[key >> 14]) addPhrases(FShortByStart[key >> 14]);
        };
        const qsizetype inner = std::min(to, n - 2);
        qsizetype i = from;
        for (; i < inner; ++i)
            add(Slot(u[i + 2]));
        for (; i < to; ++i)
            add(kOther);
        index.starts.bits = {s0, s1, s2};
    }

    // The first phrase from i on, before end, that may occur in a text with this index; end when
    // there is none.
    int Next(const TTextIndex& index, int i, int end) const {
        for (i = index.starts.Next(i); i < end; i = index.starts.Next(i + 1)) {
            const TEnds& ends = FEnds[std::size_t(i)];
            if (ends.first < 0 ||
                (index.HasTrigram(unsigned(ends.first)) && index.HasTrigram(unsigned(ends.last))))
                return i;
        }
        return end;
    }

private:
    // Characters from here on, and the end of the text, share the last slot.
    static constexpr unsigned kOther = 127;
    static constexpr unsigned kKeyMask = (1u << 21) - 1;
    static constexpr int kStartBits = 10;
    static_assert(TTextIndex::kTrigramBits == 1u << 10);

    static unsigned Slot(char16_t c) { return c < kOther ? c : kOther; }
    static unsigned KeyOf(QStringView three) {
        return Slot(three[0].unicode()) << 14 | Slot(three[1].unicode()) << 7 | Slot(three[2].unicode());
    }
    // The hash of a key of three slots: its top bits pick the bucket of the phrases that start with
    // those characters, the next ten the bit of the trigram set.
    static std::uint64_t Mix(unsigned key) { return key * 0x9E3779B97F4A7C15ull; }
    static unsigned StartBucket(std::uint64_t h) { return unsigned(h >> (64 - kStartBits)); }
    static unsigned TrigramBit(std::uint64_t h) { return unsigned(h >> (64 - kStartBits - 10)) & 1023u; }

    // The trigram bits of the first and last three characters; -1 for a shorter phrase.
    struct TEnds {
        int first = -1;
        int last = -1;
    };

    void Add(const QString& upper) {
        const int i = Size();
        const qsizetype n = upper.size();
        Q_ASSERT(i < TPhraseSet::kCapacity && n > 0);
        FUpper.push_back(upper);
        TEnds ends;
        if (n < 3) {
            const unsigned c = Slot(upper[0].unicode());
            FShortStarts[c] = true;
            FShortByStart[c].Add(i);
        } else {
            const std::uint64_t first = Mix(KeyOf(QStringView(upper).first(3)));
            FByStart[StartBucket(first)].Add(i);
            ends.first = int(TrigramBit(first));
            ends.last = int(TrigramBit(Mix(KeyOf(QStringView(upper).last(3)))));
        }
        FEnds.push_back(ends);
    }

    std::vector<QString> FUpper;
    std::vector<TEnds> FEnds;
    // The phrases of fewer than three characters by their first character.
    std::array<bool, kOther + 1> FShortStarts{};
    std::array<TPhraseSet, kOther + 1> FShortByStart{};
    // The longer phrases by the bucket of their first three characters.
    std::array<TPhraseSet, 1u << kStartBits> FByStart{};
};

} // namespace tallyrix::textscan
