#include "parsing/MatchHelper.h"

#include <QHash>
#include <QStringView>
#include <array>
#include <cstdint>
#include <string_view>

namespace tallyrix {

namespace {

// Characters a tested value loses before comparison.
bool isRemovedFromValue(char16_t c) {
    switch (c) {
    case u'(':
    case u')':
    case u':':
    case u'/':
    case u'$':
    case u'\u20AC': // euro sign
    case u'\u00A3': // pound sign
    case u'\u00A5': // yen sign
    case u'\u00C2': // capital A circumflex, left over from mis-decoded UTF-8 currency signs
    case u'\u2122': // trade mark sign
    case u'\u00AE': // registered sign
    case u'*':
    case u'&':
    case u'\\':
    case u'|':
    case u'.':
    case u'=':
    case u'-':
    case u'#':
    case u'\'':
    case u'`':
    // The same marks as CJK exports write them, full width, and the ideographic space, so that
    // お支払金額（円） reads as お支払金額円 and 入金・出金 as 入金出金.
    case u'\u3000': // ideographic space
    case u'\u30FB': // katakana middle dot
    case u'\uFF08': // fullwidth left parenthesis
    case u'\uFF09': // fullwidth right parenthesis
    case u'\uFF1A': // fullwidth colon
    case u'\uFF0F': // fullwidth solidus
    case u'\uFF0E': // fullwidth full stop
    case u'\uFF0D': // fullwidth hyphen-minus
    case u'\uFF03': // fullwidth number sign
    case u'\uFFE5': // fullwidth yen sign
    case u'\uFF04': // fullwidth dollar sign
        return true;
    default:
        return false;
    }
}

// Greek capitals with tonos or dialytika as the capital without it: Greek writes its capitals
// without accents ("ΥΠΟΛΟΙΠΟ" for "Υπόλοιπο"), so a caption compares equal in either case.
char16_t greekWithoutAccent(char16_t c) {
    switch (c) {
    case u'\u0386':
        return u'\u0391'; // Ά
    case u'\u0388':
        return u'\u0395'; // Έ
    case u'\u0389':
        return u'\u0397'; // Ή
    case u'\u038A':
        return u'\u0399'; // Ί
    case u'\u038C':
        return u'\u039F'; // Ό
    case u'\u038E':
        return u'\u03A5'; // Ύ
    case u'\u038F':
        return u'\u03A9'; // Ώ
    case u'\u03AA':
        return u'\u0399'; // Ϊ
    case u'\u03AB':
        return u'\u03A5'; // Ϋ
    case u'\u0390':
        return u'\u0399'; // ΐ, which has no one-character capital
    case u'\u03B0':
        return u'\u03A5'; // ΰ, likewise
    default:
        return c;
    }
}

// Upper-cases one character by its simple (one-to-one) mapping, so the length never changes.
// Scripts without letter case (CJK, Thai) pass unchanged.
char16_t upperUnit(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
    if (QChar::isSurrogate(c)) return c;
    const char32_t u = QChar::toUpper(char32_t(c));
    const char16_t upper = u <= 0xFFFF ? char16_t(u) : c;
    return upper >= 0x0386 && upper <= 0x03B0 ? greekWithoutAccent(upper) : upper;
}

// Removes blanks from d[0, n) and upper-cases the rest in place; returns the new length.
qsizetype compactUpper(QChar* d, qsizetype n, bool dropBlanks, bool dropDots) {
    qsizetype m = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if ((dropBlanks && c == u' ') || (dropDots && c == u'.')) continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && d[i + 1].isLowSurrogate()) {
            const char32_t up = QChar::toUpper(QChar::surrogateToUcs4(c, d[i + 1].unicode()));
            if (QChar::requiresSurrogates(up)) {
                d[m++] = QChar(QChar::highSurrogate(up));
                d[m++] = QChar(QChar::lowSurrogate(up));
            } else {
                d[m++] = d[i];
                d[m++] = d[i + 1];
            }
            ++i;
            continue;
        }
        d[m++] = QChar(upperUnit(c));
    }
    return m;
}

bool isPaymentS(const QChar* d) {
    static constexpr char16_t pattern[] = u"payment s";
    for (int j = 0; j < 9; ++j) {
        char16_t c = d[j].unicode();
        if (c >= u'A' && c <= u'Z') c = char16_t(c + (u'a' - u'A'));
        if (c != pattern[j]) return false;
    }
    return true;
}

// Writes the normalised form of s into buf, reusing its memory.
void normalizeInto(QStringView s, QString& buf) {
    buf.resize(s.size());
    QChar* d = buf.data();
    qsizetype n = 0;
    for (const QChar ch : s)
        if (!isRemovedFromValue(ch.unicode())) d[n++] = ch;
    if (n > 5) {
        for (qsizetype i = 0; i + 9 <= n; ++i) {
            if (isPaymentS(d + i)) {
                d[i + 7] = QChar(u'_');
                i += 8;
            }
        }
    }
    buf.truncate(compactUpper(d, n, true, false));
}

void upperInto(QStringView s, QString& buf) {
    buf.resize(s.size());
    QChar* d = buf.data();
    for (qsizetype i = 0; i < s.size(); ++i)
        d[i] = s[i];
    buf.truncate(compactUpper(d, s.size(), false, false));
}

QStringList parseKeywords(const QString& text) {
    QString t = text;
    t.truncate(compactUpper(t.data(), t.size(), true, true));
    QStringList out;
    if (t.isEmpty()) return out;
    const qsizetype n = t.size();
    qsizetype i = 0;
    QString cur;
    while (true) {
        cur.clear();
        if (i < n && t[i] == u'"') {
            ++i;
            while (i < n) {
                if (t[i] == u'"') {
                    if (i + 1 < n && t[i + 1] == u'"') {
                        cur += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cur += t[i++];
            }
        }
        // Anything after a closing quote, or an unquoted keyword, runs up to the next comma.
        while (i < n && t[i] != u',')
            cur += t[i++];
        out.append(cur);
        if (i >= n) break;
        ++i;
    }
    return out;
}

// Parsed keyword lists of this thread. The lists are a few dozen constant texts, so the usual
// hit is the slot array, found by the address of the list text's characters: the slot keeps a
// copy of the text, which holds that buffer alive and unchanged, so an equal address means an
// equal text. Other calls find the list by its text in the hash.
class TKeywordCache {
public:
    const QStringList& Lookup(const QString& text) {
        static const QStringList empty;
        if (text.isEmpty()) return empty;
        const auto address = reinterpret_cast<std::uintptr_t>(text.constData());
        TSlot& slot = FSlots[(address >> 4) % FSlots.size()];
        if (slot.text.constData() == text.constData() && slot.text.size() == text.size())
            return slot.keywords;
        auto it = FByText.constFind(text);
        if (it == FByText.constEnd()) {
            // Guards against callers that build list texts on the fly; the usual set is small.
            if (FByText.size() >= 1024) FByText.clear();
            it = FByText.insert(text, parseKeywords(text));
        }
        slot.text = text;
        slot.keywords = it.value();
        return slot.keywords;
    }

private:
    struct TSlot {
        QString text;
        QStringList keywords;
    };
    std::array<TSlot, 64> FSlots;
    QHash<QString, QStringList> FByText;
};

TKeywordCache& keywordCache() {
    thread_local TKeywordCache cache;
    return cache;
}

bool keywordMatches(QStringView value, QStringView keyword, bool exact, bool startWith) {
    if (exact) return value == keyword;
    if (keyword.isEmpty()) return false;
    // The values are short: plain comparisons beat the setup of Qt's general string search.
    const std::u16string_view v(value.utf16(), size_t(value.size()));
    const std::u16string_view k(keyword.utf16(), size_t(keyword.size()));
    if (startWith) return v.substr(0, k.size()) == k;
    return v.find(k) != v.npos;
}

bool matchNormalized(QStringView value, const QString& MatchesAsString, bool HasToBeExact,
                     bool HastoStartWith, const QString& ExtraValue) {
    for (const QString& k : keywordCache().Lookup(MatchesAsString))
        if (keywordMatches(value, k, HasToBeExact, HastoStartWith)) return true;
    if (ExtraValue.isEmpty()) return false;
    // An extra value already among the keywords was tested above with the same outcome, so testing
    // it again cannot change the result.
    thread_local QString extra;
    upperInto(ExtraValue, extra);
    return keywordMatches(value, extra, HasToBeExact, HastoStartWith);
}

// Captions, indicator words and balance-row memos are short: a longer cell (a whole unsplit file,
// a pasted document) is judged by its length, before any copy of it is made.
constexpr qsizetype kMaxMatchedValueLength = 1024;

bool matchValue(QStringView sValue, const QString& MatchesAsString, bool HasToBeExact, bool HastoStartWith,
                const QString& ExtraValue) {
    if (sValue.size() > kMaxMatchedValueLength) return false;
    thread_local QString value;
    normalizeInto(sValue, value);
    return matchNormalized(value, MatchesAsString, HasToBeExact, HastoStartWith, ExtraValue);
}

bool isBlank(QChar c) {
    return c == u' ';
}

// True for an optional sign and decimal digits that fit in 32 bits, blanks around allowed.
bool isInteger(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    bool negative = false;
    if (b < e && (s[b] == u'-' || s[b] == u'+')) {
        negative = s[b] == u'-';
        ++b;
    }
    if (b == e) return false;
    std::int64_t v = 0;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
        if (v > std::int64_t(INT32_MAX) + 1) return false;
    }
    return negative || v <= INT32_MAX;
}

// A numbered caption ("CHECKING #2") is tested by its name alone.
QStringView NameOf(QStringView caption) {
    const qsizetype hash = caption.indexOf(u'#');
    if (hash >= 0 && isInteger(caption.mid(hash + 1))) return caption.left(hash).trimmed();
    return caption;
}

// False when NameOf(caption) is longer than any value that can match, seen from the ends of the
// caption: a number after a "#" is read from its end backwards, and only the last "#" can be the
// first one when what follows it is a number.
bool NameMayMatch(QStringView caption) {
    if (caption.size() <= kMaxMatchedValueLength) return true;
    qsizetype i = caption.size();
    while (i > 0 && isBlank(caption[i - 1]))
        --i;
    const qsizetype digitsEnd = i;
    while (i > 0 && caption[i - 1] >= u'0' && caption[i - 1] <= u'9')
        --i;
    if (i == digitsEnd) return false;
    if (i > 0 && (caption[i - 1] == u'-' || caption[i - 1] == u'+')) --i;
    while (i > 0 && isBlank(caption[i - 1]))
        --i;
    if (i == 0 || caption[i - 1] != u'#') return false;
    return caption.left(i - 1).trimmed().size() <= kMaxMatchedValueLength;
}

} // namespace

bool TMatchHelper::Match(const QString& sValue, const QString& MatchesAsString, bool HasToBeExact,
                         bool HastoStartWith, const QString& ExtraValue) {
    return matchValue(sValue, MatchesAsString, HasToBeExact, HastoStartWith, ExtraValue);
}

int TMatchHelper::MatchList(const QStringList& list, const QString& MatchesAsString, bool HasToBeExact,
                            bool HastoStartWith, const QString& ExtraValue, QStringList* ExcludeList,
                            const QString& NegativeMatch, bool NegativeMatchStart, bool dry) {
    int result = -1;
    QString claimed;
    QString e;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // An entry whose name is too long to match anything is passed over before it is copied
        // (upper-casing keeps the length, the "#" and the digits of a number).
        if (!NameMayMatch(list[i])) continue;
        upperInto(list[i], e);
        if (ExcludeList && ExcludeList->contains(e, Qt::CaseInsensitive)) continue;
        if (!NegativeMatch.isEmpty() && matchValue(e, NegativeMatch, false, NegativeMatchStart, QString()))
            continue;
        const QStringView key = NameOf(e);
        if (matchValue(key, MatchesAsString, HasToBeExact, HastoStartWith, ExtraValue)) {
            // Later entries cannot change the result, and examining them has no effect.
            result = int(i);
            claimed = e;
            break;
        }
    }
    if (result >= 0 && ExcludeList && !claimed.isEmpty() && !dry) ExcludeList->append(claimed);
    return result;
}

bool TMatchHelper::IsDroppedFromValue(QChar c) {
    return c == u' ' || isRemovedFromValue(c.unicode());
}

QString TMatchHelper::NormalizedValue(const QString& sValue) {
    QString out;
    normalizeInto(sValue, out);
    return out;
}

QStringList TMatchHelper::Keywords(const QString& MatchesAsString) {
    return parseKeywords(MatchesAsString);
}

} // namespace tallyrix
