#include "parsing/ParserCommons.h"

#include "parsing/TextScan.h"

#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallyrix {

using namespace textscan;

namespace {

constexpr char16_t kMiddleDot = 0x00B7;
constexpr char16_t kBullet = 0x2022;
constexpr char16_t kLeftSingleQuote = 0x2018;

// The replacement of a symbol, or 0 when the character stays as it is.
inline char16_t Replacement(char16_t c) {
    if (c < kMiddleDot) return 0;
    switch (c) {
    case kMiddleDot:
    case kBullet:
        return u'-';
    case kLeftSingleQuote:
        return u'\'';
    default:
        return 0;
    }
}

bool g_phrasePrecheck = true;

// True when s begins with upperPrefix (upper-case ASCII), ignoring case.
bool StartsWithIgnoringCase(QStringView s, QStringView upperPrefix) {
    if (s.size() < upperPrefix.size()) return false;
    char16_t buf[1];
    for (qsizetype i = 0; i < upperPrefix.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 128) {
            buf[0] = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        } else {
            upperInto(s.sliced(i, 1), buf);
        }
        if (buf[0] != upperPrefix[i].unicode()) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The text being cleaned

// A text being cleaned; room for typical descriptions without a heap allocation.
using TBuffer = TPayeeRoom;

void SetBuffer(TBuffer& b, QStringView s) {
    b.resize(s.size());
    std::copy(s.utf16(), s.utf16() + s.size(), b.data());
}

QStringView ViewOf(const TBuffer& b) {
    return QStringView(b.data(), b.size());
}

// A text together with its upper-cased copy, edited in step so that a phrase found in the copy can
// be cut from the text at the same position. The copy is upper-cased once and then edited like the
// text, never upper-cased again.
//
// It keeps an index of the phrases of a table that may occur in it (see TPhraseTable). Edits only
// remove characters or put blanks in; after one, only the positions whose three characters it
// changed are indexed again.
class TCaseText {
public:
    // The text s; with normalizeSymbols, as NormalizeSymbols gives it.
    TCaseText(const TPhraseTable& phrases, QStringView s, bool normalizeSymbols = false) : FPhrases(phrases) {
        Assign(s, normalizeSymbols);
    }

    void Assign(QStringView s, bool normalizeSymbols = false) {
        const qsizetype n = s.size();
        FText.resize(n);
        FUpper.resize(n);
        const char16_t* in = s.utf16();
        char16_t* text = FText.data();
        char16_t* upper = FUpper.data();
        qsizetype i = 0;
#if defined(__SSE2__)
        // Eight units at a time while all are ASCII: every payee is cleaned here.
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i beforeA = _mm_set1_epi16(u'a' - 1), afterZ = _mm_set1_epi16(u'z' + 1);
        const __m128i caseBit = _mm_set1_epi16(0x20);
        for (; n - i >= 8; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128());
            if (_mm_movemask_epi8(ascii) != 0xFFFF) break;
            const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(v, beforeA), _mm_cmplt_epi16(v, afterZ));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(text + i), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(upper + i),
                             _mm_sub_epi16(v, _mm_and_si128(lower, caseBit)));
        }
#endif
        for (; i < n && in[i] < 128; ++i) {
            const char16_t c = in[i];
            text[i] = c;
            upper[i] = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        }
        if (i < n) {
            // The symbols and their replacements are their own upper case.
            for (qsizetype k = i; k < n; ++k) {
                const char16_t r = normalizeSymbols ? Replacement(in[k]) : char16_t(0);
                text[k] = r != 0 ? r : in[k];
            }
            upperInto(QStringView(text + i, n - i), upper + i);
        }
        Reindex();
    }

    // Indexes the text anew when it has lost half its length since it was last indexed: the
    // phrases of what was cut would otherwise all be searched in vain.
    void ReindexWhenShrunk() {
        if (2 * FText.size() <= FIndexedSize) Reindex();
    }

    QStringView Text() const { return ViewOf(FText); }
    QStringView Upper() const { return ViewOf(FUpper); }
    bool IsEmpty() const { return FText.isEmpty(); }

    qsizetype IndexOf(QStringView upperPhrase) const { return findIn(Upper(), upperPhrase); }

    // The first phrase of the table from i on, before end, that may occur in the text; every phrase
    // when the pre-check is off.
    int NextCandidate(int i, int end) const { return g_phrasePrecheck ? FPhrases.Next(FIndex, i, end) : i; }

    // Replaces len units at pos by one blank.
    void ReplaceByBlank(qsizetype pos, qsizetype len) {
        FText[pos] = u' ';
        FUpper[pos] = u' ';
        const qsizetype n = FText.size();
        std::copy(FText.data() + pos + len, FText.data() + n, FText.data() + pos + 1);
        std::copy(FUpper.data() + pos + len, FUpper.data() + n, FUpper.data() + pos + 1);
        FText.resize(n - len + 1);
        FUpper.resize(n - len + 1);
        // The positions whose three characters hold the new blank.
        Rescan(pos - 2, pos + 1);
    }

    // Removes every occurrence of upperPhrase, left to right, without searching the joins again.
    // Works in place: the characters after an occurrence move left over it. False when there was
    // none.
    bool RemoveAll(QStringView upperPhrase) {
        qsizetype pos = IndexOf(upperPhrase);
        if (pos < 0) return false;
        const qsizetype len = upperPhrase.size();
        const qsizetype n = FText.size();
        char16_t* text = FText.data();
        char16_t* upper = FUpper.data();
        qsizetype write = pos;
        qsizetype read = pos;
        const qsizetype firstJoin = pos;
        qsizetype lastJoin = pos;
        while (pos >= 0) {
            for (; read < pos; ++read, ++write) {
                text[write] = text[read];
                upper[write] = upper[read];
            }
            lastJoin = write;
            read = pos + len;
            pos = findIn(QStringView(upper, n), upperPhrase, read);
        }
        for (; read < n; ++read, ++write) {
            text[write] = text[read];
            upper[write] = upper[read];
        }
        FText.resize(write);
        FUpper.resize(write);
        // The positions whose three characters reach across a join, and the ones between.
        Rescan(firstJoin - 2, lastJoin);
        return true;
    }

    void ReplaceChar(char16_t from, char16_t to) {
        for (qsizetype i = 0; i < FText.size(); ++i) {
            if (FUpper[i] != from) continue;
            FText[i] = to;
            FUpper[i] = to;
            Rescan(i - 2, i + 1);
        }
    }

    void Trim() {
        const QStringView part = trimLow(Text());
        Keep(part.utf16() - FText.data(), part.size());
    }

    // Keeps only the part [pos, pos + len). Cutting the ends makes no new neighbours.
    void Keep(qsizetype pos, qsizetype len) {
        if (pos == 0 && len == FText.size()) return;
        std::copy(FText.data() + pos, FText.data() + pos + len, FText.data());
        std::copy(FUpper.data() + pos, FUpper.data() + pos + len, FUpper.data());
        FText.resize(len);
        FUpper.resize(len);
    }

private:
    void Reindex() {
        FPhrases.Clear(FIndex);
        Rescan(0, FText.size());
        FIndexedSize = FText.size();
    }

    // Indexes the positions from to to (excluded) again.
    void Rescan(qsizetype from, qsizetype to) {
        if (g_phrasePrecheck) FPhrases.Scan(Upper(), from, to, FIndex);
    }

    const TPhraseTable& FPhrases;
    TBuffer FText;
    TBuffer FUpper;
    TTextIndex FIndex;
    qsizetype FIndexedSize = 0;
};

// ---------------------------------------------------------------------------------------------
// Tables

// Payment phrases removed wherever they occur, in this order.
// clang-format off
constexpr auto kPaymentPhrases = std::to_array<const char16_t*>({
    u"On-line Banking bill payment to", u"DIRECT DEBIT PAYMENT TO", u"BILL PAYMENT TO", u"TRANSFER REFERENCE",
    u"CARD PAYMENT TO", u"BILL PAYMENT VIA FASTER PAYMENT TO", u"Direct Debit to", u"Credit Payment to",
    u"Debit Card Purchase at", u"Debit Card Purchase,", u"Online Bill Payment,", u"^"
});
// clang-format on

// Transaction-kind words that CleanPayee removes with the reference after them, in search order.
// clang-format off
constexpr auto kNoiseWords = std::to_array<const char16_t*>({
    u"REF NO", u"PURCHASE-VISA", u"VISA DDA PUR AUT", u"VISA DDA REF AUT", u"VISA DDA PUR", u"VISA DDA REF",
    u"ACH DEPOSIT", u"ACH DEBITT", u"TELLER DEPOSIT", u"MOBILE DEPOSIT", u"CASH WITHDRAWAL",
    u"DDA WITHDRAW AUT", u"DDA PURCHASE AUT", u"VISA DEBIT AUTHORIZATION EXPIRED",
    u"VISA DEBIT AUTHORIZATION", u"VISA DEBIT PURCHASE", u"VISA DEBIT AUTH REVERSAL EXPIRED",
    u"ONLINE BANKING PAYMENT", u"ONLINE BANKING INTERAC PURCHASE", u"ONLINE BANKING PURCHASE",
    u"ONLINE BANKING 3RD PARTY DEPOSIT", u"ONLINE BANKING THIRD PARTY DEPOSIT",
    u"CONTACTLESS INTERAC PURCHASE", u"INTERAC PURCHASE", u"DEBIT CARD PURCHASE, AUT",
    u"DEBIT CARD PAYMENT, AUT", u"DEBIT CARD PURCHASE", u"PENDING DEBIT PIN PURCHASE",
    u"PENDING MOBILE WALLET AUTHORIZATION", u"PENDING MOBILE WALLET PURCHASE", u"MOBILE PURCHASE SIGN BASED",
    u"MOBILE PURCHASE", u"DEBIT POS, AUT", u"DIRECT DEPOSIT", u"RETURNED MERCHANDISE",
    u"POS PURCHASE RECORD NO", u"POS PURCHASE W/PIN RECORD NO", u"POS PURCHASE", u"CHECK CRD PURCHASE",
    u"RECURRING CARD PURCHASE", u"CARD PURCHASE RETURN", u"CARD PURCHASE", u"PAYPAL TRANSFER",
    u"ONLINE TRANSFER FROM", u"ONLINE TRANSFER TO", u"ONLINE TRANSFER", u"ONLINE PURCHASE",
    u"RECURRING TRANSFER FROM", u"RECURRING TRANSFER TO", u"ONLINE WIRE TRANSFER VIA", u"KARTU DEBIT",
    u"TRSF E-BANKING DB", u"REF. NO.", u"ABM DEPOSIT", u"ABM WITHDRAWAL", u"XXXXXX", u"DBT CRD", u"CARD NO",
    u"DEPOSIT", u"MACH ID", u"CHECKCARD", u"NO.", u"AUT", u"AT ", u"JAN", u"FEB", u"MAR", u"APR", u"MAY",
    u"JUN", u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC", u"EUR", u"MYR", u"GBP", u"KRW", u"USD", u"AUD",
    u"?MCC=", u"REF"
});
// clang-format on

static_assert(kNoiseWords.size() == 84, "the noise words as listed");

// Transaction kinds removed from a payee once the noise words and their references are gone.
// clang-format off
constexpr auto kKindPhrases = std::to_array<const char16_t*>({
    u"*", u"VISA DDA REF AUT", u"VISA DDA PUR AUT", u"VISA DDA PUR", u"DDA PURCHASE AUT", u"DDA WITHDRAW AUT",
    u"DDA WITHDRAW", u"DDA PURCHASE", u"CCD DEBIT", u"WITHDRAWAL DEBIT CARD VISA CHECK",
    u"RECURRING WITHDRAWAL", u"CCD DEPOSIT", u"CCD DEBIT", u"ACH DEBIT", u"ACH CREDIT", u"POS DEBIT",
    u"ACH ELECTRONIC DEBIT", u"ACH ELECTRONIC CREDIT", u"Bill Payment", u"Incoming wire Transfer",
    u"Incoming Wire Transactions", u"Wire From", u"ELECTRONIC PMT-WEB", u"eTransfer Debit", u"Store Purchase",
    u"DEBIT CARD PURCHASE", u"CARD PURCHASE RETURN", u"CARD PURCHASE", u"DEBIT PIN PURCHASE", u"ACH PMT",
    u"Pending DEBIT PURCHASE", u"DIRECT DEBIT", u"PENDING AUTHORIZATION", u"PENDING DEBIT PIN PURCHASE",
    u"PENDING PIN PURCHASE", u"PENDING MOBILE WALLET AUTHORIZATION", u"ACB CREDIT",
    u"IBANK PAYMENT TO ABSA BANK", u"LOAN PAYMENT", u"CREDIT TRANSFER", u"PAYMENT RECEIVED", u"PAYMENT FROM",
    u"PAYMENT TO", u"CHECKCARD", u"CKCD", u"XXXX", u"DEBIT", u"CARD"
});
// clang-format on

// Removed after PURCHASE.
constexpr auto kDirectionWords = std::to_array<const char16_t*>({u"OUTWARD", u"INWARD", u"RECEIVED", u")))"});

// Replaced by a blank before a check number is looked for, in this order.
constexpr auto kNumberWords = std::to_array<const char16_t*>({u"NUMBER", u"NBR", u"NUM", u"NO"});
constexpr QStringView kNumberMarks = u".,#:-/";

// The list of a phrase table, with more lists appended.
template <std::size_t N, typename... More>
std::vector<const char16_t*> ListOf(const std::array<const char16_t*, N>& texts, const More&... more) {
    std::vector<const char16_t*> list(texts.begin(), texts.end());
    (list.insert(list.end(), more.begin(), more.end()), ...);
    return list;
}

constexpr auto kPurchase = std::to_array<const char16_t*>({u"PURCHASE"});

struct TTables {
    TPhraseTable phrases;
    TPhraseTable::TRange payment = phrases.AddList(ListOf(kPaymentPhrases));
    TPhraseTable::TRange noise = phrases.AddList(ListOf(kNoiseWords));
    // The kinds, then PURCHASE (removed on a condition), then the direction words.
    TPhraseTable::TRange kinds = phrases.AddList(ListOf(kKindPhrases, kPurchase, kDirectionWords));
    int purchase = kinds.begin + int(kKindPhrases.size());
    QString purchasesList = QStringLiteral("\"PURCHASES\"");
};

const TTables& Tables() {
    static const TTables tables;
    return tables;
}

// ---------------------------------------------------------------------------------------------
// Steps of the payee cleanup

// Whether a word of a description is a date: 1 yes, 0 no, -1 when it cannot be told here.
using TDateQuestion = int (*)(QStringView);

// Asks the date parser (which may record a confirmed date order).
int AskDateParser(QStringView word) {
    return TDateHelper::IsDate(word.toString()) ? 1 : 0;
}

// Answers without the date parser: a word without a digit from 1 to 9 (the parser's own first
// test) or a bare number of a length no date has is no date; any other word cannot be told.
int DateWithoutParser(QStringView word) {
    return detail::KnownNoDate(word) ? 0 : -1;
}

// Phrase removal, "#" to blank and the leading and trailing date, on r. False, leaving r half
// done, when isDate could not tell.
bool RemovePhrasesAndDates(TCaseText& r, TDateQuestion isDate) {
    const TTables& tables = Tables();
    for (int i = r.NextCandidate(tables.payment.begin, tables.payment.end); i < tables.payment.end;
         i = r.NextCandidate(i + 1, tables.payment.end))
        r.RemoveAll(tables.phrases.Upper(i));
    r.ReplaceChar(u'#', u' ');
    r.Trim();

    // A first word of 8 or more characters that is a date.
    const QStringView t = r.Text();
    const qsizetype blank = findIn(t, u' ');
    if (blank >= 8) {
        const int date = isDate(t.first(blank));
        if (date < 0) return false;
        if (date > 0) r.Keep(blank + 1, t.size() - blank - 1);
    }

    // The last 10 characters after a blank, when they are a date.
    const QStringView u = r.Text();
    const qsizetype n = u.size();
    if (n >= 12 && u[n - 11] == u' ') {
        const int date = isDate(u.last(10));
        if (date < 0) return false;
        if (date > 0) r.Keep(0, n - 11);
    }
    r.Trim();
    return true;
}

// Characters that may follow a transaction-kind word as part of its reference.
inline bool IsReferenceChar(QChar c) {
    switch (c.unicode()) {
    case u' ':
    case u'#':
    case u',':
    case u'-':
    case u'.':
    case u'/':
    case u':':
        return true;
    default:
        return isAsciiDigit(c);
    }
}

// The end of the reference that follows a noise word ending at start: reference characters, the A
// or P of a time ('1030A '), and a letter between a blank and a digit ('X 12 B34'). start when
// nothing follows that counts.
qsizetype ReferenceEnd(QStringView t, qsizetype start) {
    const qsizetype n = t.size();
    qsizetype j = start;
    while (j < n) {
        const QChar c = t[j];
        if (IsReferenceChar(c)) {
            ++j;
            continue;
        }
        if (j == start) break;
        const bool afterBlank = t[j - 1] == u' ';
        const bool beforeBlank = j + 1 < n && t[j + 1] == u' ';
        const char16_t u = c.unicode();
        if ((u == u'A' || u == u'P' || u == u'a' || u == u'p') && !afterBlank && beforeBlank) {
            ++j;
            continue;
        }
        if (c.isLetter() && afterBlank && j + 1 < n && isAsciiDigit(t[j + 1])) {
            ++j;
            continue;
        }
        break;
    }
    return j;
}

// Replaces the first occurrence of every noise word, with the reference after it, by a blank. A word
// followed by nothing that counts as a reference stays.
void RemoveNoiseWords(TCaseText& r) {
    const TTables& tables = Tables();
    r.ReindexWhenShrunk();
    for (int i = r.NextCandidate(tables.noise.begin, tables.noise.end); i < tables.noise.end;
         i = r.NextCandidate(i + 1, tables.noise.end)) {
        const QStringView k = tables.phrases.Upper(i);
        const qsizetype pos = r.IndexOf(k);
        if (pos < 0) continue;
        const QStringView t = r.Text();
        const qsizetype start = pos + k.size();
        qsizetype end = ReferenceEnd(t, start);
        if (end == start) continue;
        if (end + 3 <= t.size() && t[end] == u'A' && t[end + 1] == u'T' && t[end + 2] == u' ') end += 3;
        r.ReplaceByBlank(pos, end - pos);
    }
}

// The kind phrases, PURCHASE unless the text holds the keyword PURCHASES, and the direction words.
void RemoveKindPhrases(TCaseText& r) {
    const TTables& tables = Tables();
    r.ReindexWhenShrunk();
    for (int i = r.NextCandidate(tables.kinds.begin, tables.kinds.end); i < tables.kinds.end;
         i = r.NextCandidate(i + 1, tables.kinds.end)) {
        const QStringView p = tables.phrases.Upper(i);
        // Without any PURCHASE there is nothing to remove, and the keyword test can be skipped.
        if (i == tables.purchase &&
            (r.IndexOf(p) < 0 ||
             TMatchHelper::Match(r.Text().toString(), tables.purchasesList, false, false, QString())))
            continue;
        r.RemoveAll(p);
    }
}

// Kinds of characters in the number runs: the ones a run is made of, and the ones that end it.
enum : quint8 { kRunChar = 1, kRunBreaker = 2 };

constexpr std::array<quint8, 128> kRunKinds = [] {
    std::array<quint8, 128> kinds{};
    for (char16_t c = u'0'; c <= u'9'; ++c)
        kinds[c] = kRunChar;
    kinds[u'-'] = kinds[u'/'] = kRunChar;
    kinds[u' '] = kinds[u','] = kRunBreaker;
    return kinds;
}();

inline quint8 RunKind(char16_t c) {
    return c < 128 ? kRunKinds[c] : 0;
}

inline bool IsRunBreaker(char16_t c) {
    return RunKind(c) == kRunBreaker;
}

// Deletes the numbers after the first word: a stretch of digits, "-" and "/" of 3 or more characters
// ended by a blank or comma, or of any length at the end of the text. Another character ends the
// stretch being collected; the stretch collected so far still counts at the next blank or comma
// ('STORE 123ABC X' loses '123'). Writes the result to out (room for t.size() units) and returns
// its length.
qsizetype RemoveNumberRuns(QStringView t, char16_t* out) {
    const char16_t* in = t.utf16();
    const qsizetype n = t.size();
    qsizetype first = 0;
    while (first < n && !IsRunBreaker(in[first]))
        ++first;
    if (first >= n) {
        std::copy(in, in + n, out);
        return n;
    }

    std::copy(in, in + first + 1, out);
    qsizetype size = first + 1;
    qsizetype runStart = -1; // in out
    qsizetype runLen = 0;
    bool collecting = true;
    // Deletes the run collected so far; what followed it moves left.
    const auto deleteRun = [&] {
        std::copy(out + runStart + runLen, out + size, out + runStart);
        size -= runLen;
    };
    for (qsizetype i = first + 1; i < n; ++i) {
        const char16_t c = in[i];
        const quint8 kind = RunKind(c);
        if (kind == kRunBreaker) {
            if (runLen >= 3) deleteRun();
            runStart = -1;
            runLen = 0;
            collecting = true;
        } else if (kind == kRunChar) {
            if (collecting) {
                if (runStart < 0) runStart = size;
                ++runLen;
            }
        } else {
            collecting = false;
        }
        out[size++] = c;
    }
    if (runLen > 0) deleteRun();
    return size;
}

// Commas to blanks, leading dashes and one trailing dash removed, blanks collapsed, trimmed. Works
// in place on the n units at s and returns the part that remains.
QStringView Tidy(char16_t* s, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        s[i] = s[i] == u',' ? u' ' : s[i];
    QStringView v = trimLow(QStringView(s, n));
    while (!v.isEmpty() && v.front() == u'-')
        v = v.sliced(1);

    // Of every run of blanks only the last one stays.
    char16_t* out = s + (v.utf16() - s);
    qsizetype size = 0;
    const qsizetype last = v.size() - 1;
    for (qsizetype i = 0; i < last; ++i) {
        const char16_t c = v[i].unicode();
        out[size] = c;
        size += c != u' ' || v[i + 1] != u' ';
    }
    if (last >= 0) out[size++] = v[last].unicode();
    QStringView w = trimLow(QStringView(out, size));
    if (!w.isEmpty() && w.back() == u'-') w.chop(1);
    return trimLow(w);
}

} // namespace

namespace detail {
void SetPayeePhrasePrecheck(bool enabled) {
    g_phrasePrecheck = enabled;
}
} // namespace detail

QString NormalizeSymbols(const QString& s) {
    const qsizetype n = s.size();
    const QChar* data = s.constData();
    // Every text of every row passes here, and nearly all hold no symbol: four units at a time are
    // passed over while each is below the first symbol (no high byte, low byte under 0xB7).
    static_assert(kMiddleDot == 0xB7);
    qsizetype first = 0;
#if defined(__SSE2__)
    // Eight at a time where the processor can: a unit is below the first symbol when taking 0xB6
    // from it (stopping at zero) leaves nothing.
    const __m128i lastPlain = _mm_set1_epi16(static_cast<short>(kMiddleDot - 1));
    for (; n - first >= 8; first += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + first));
        const __m128i plain = _mm_cmpeq_epi16(_mm_subs_epu16(v, lastPlain), _mm_setzero_si128());
        if (_mm_movemask_epi8(plain) != 0xFFFF) break;
    }
#endif
    for (; first + 4 <= n; first += 4) {
        std::uint64_t units;
        std::memcpy(&units, data + first, sizeof units);
        const std::uint64_t high = units & 0xFF00FF00FF00FF00ull;
        const std::uint64_t lowFromB7 = ((units & 0x00FF00FF00FF00FFull) + 0x0049004900490049ull) & 0x0100010001000100ull;
        if (high | lowFromB7) break;
    }
    while (first < n && Replacement(data[first].unicode()) == 0)
        ++first;
    if (first == n) return s;

    QString result = s;
    QChar* out = result.data();
    for (qsizetype i = first; i < n; ++i) {
        const char16_t r = Replacement(out[i].unicode());
        if (r != 0) out[i] = QChar(r);
    }
    return result;
}

const QStringList& PayeeNoiseWords() {
    static const QStringList words = [] {
        QStringList list;
        list.reserve(qsizetype(kNoiseWords.size()));
        for (const char16_t* w : kNoiseWords)
            list.append(QString::fromUtf16(w));
        return list;
    }();
    return words;
}

const QStringList& CheckWords() {
    static const QStringList words = {QStringLiteral("CHECK"), QStringLiteral("CHEQUE"),
                                      QStringLiteral("CHQ"), QStringLiteral("CHK")};
    return words;
}

QString ApplyMappingTable(const QString& text, const QStringList& table, const QString& defaultValue) {
    if (table.isEmpty()) return defaultValue;
    const QString upper = upperSimple(text);
    QVarLengthArray<char16_t, 128> keyBuffer;
    for (const QString& line : table) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue; // no value
        const QStringView value = QStringView(line).sliced(eq + 1);
        QStringView name = trimLow(QStringView(line).first(eq));
        if (name.isEmpty() || value.isEmpty()) continue;

        const bool leading = name.startsWith(u'*');
        if (leading) name = name.sliced(1);
        const bool trailing = name.endsWith(u'*');
        if (trailing) name.chop(1);
        if (name.isEmpty()) return value.toString();

        keyBuffer.resize(name.size());
        upperInto(name, keyBuffer.data());
        const QStringView key(keyBuffer.data(), keyBuffer.size());
        const qsizetype p = upper.indexOf(key);
        if (p < 0) continue;

        if (leading && trailing) return value.toString();
        if (leading) return value.toString().append(QStringView(defaultValue).mid(p + key.size()));
        if (trailing) return QStringView(defaultValue).left(p).toString().append(value);
        QString result = text;
        result.replace(p, key.size(), value.toString());
        return result;
    }
    return defaultValue;
}

QString RemovePayeePhrases(const QString& s) {
    TCaseText r(Tables().phrases, s);
    RemovePhrasesAndDates(r, AskDateParser);
    return r.Text().toString();
}

namespace {

// The payee cleanup of s: the answer is s itself or lies in out. False when isDate could not tell.
bool CleanPayeeText(QStringView s, TDateQuestion isDate, TBuffer& out, QStringView& answer) {
    TCaseText r(Tables().phrases, s, true);
    if (!RemovePhrasesAndDates(r, isDate)) return false;
    if (r.IsEmpty()) {
        answer = s;
        return true;
    }

    // What the cleanup returns when a stage leaves nothing.
    TBuffer fallback;
    SetBuffer(fallback, StartsWithIgnoringCase(s, u"LOAN PAYMENT NO") ? s : r.Text());

    RemoveNoiseWords(r);
    r.Trim();
    if (r.IsEmpty()) r.Assign(ViewOf(fallback));
    SetBuffer(fallback, r.Text());

    RemoveKindPhrases(r);
    r.Trim();
    if (r.IsEmpty()) r.Assign(ViewOf(fallback));
    SetBuffer(fallback, r.Text());

    QStringView t = r.Text();
    if (StartsWithIgnoringCase(t, u"AT ")) t = t.sliced(3);
    if (t.startsWith(u',')) t = t.sliced(1);

    out.resize(t.size());
    answer = Tidy(out.data(), RemoveNumberRuns(t, out.data()));
    if (answer.isEmpty()) {
        out = fallback;
        answer = ViewOf(out);
    }
    return true;
}

// The same into result (whole: s as a QString, shared when s itself is the answer).
bool CleanPayeeText(QStringView s, const QString* whole, TDateQuestion isDate, QString& result) {
    TBuffer out;
    QStringView answer;
    if (!CleanPayeeText(s, isDate, out, answer)) return false;
    if (whole && answer.utf16() == s.utf16() && answer.size() == s.size())
        result = *whole;
    else
        result = answer.toString();
    return true;
}

} // namespace

QString CleanPayee(const QString& s) {
    QString result;
    CleanPayeeText(s, &s, AskDateParser, result);
    return result;
}

bool CleanPayeeWithoutDateParser(QStringView s, QString& result) {
    return CleanPayeeText(s, nullptr, DateWithoutParser, result);
}

bool CleanPayeeWithoutDateParser(QStringView s, TPayeeRoom& room, QStringView& payee) {
    return CleanPayeeText(s, DateWithoutParser, room, payee);
}

QString ExtractCheckNumber(const QString& s) {
    // Worked on in one upper-cased copy on the stack: the check column and the memo of every row
    // that names a check come here.
    TBuffer t;
    t.resize(s.size());
    upperInto(s, t.data());
    if (findIn(ViewOf(t), u" FOR CHE") >= 0) return QString();

    // Every occurrence of each number word becomes one blank, left to right, in place.
    for (const char16_t* word : kNumberWords) {
        const QStringView needle(word);
        qsizetype pos = findIn(ViewOf(t), needle);
        if (pos < 0) continue;
        qsizetype write = pos;
        qsizetype read = pos;
        while (pos >= 0) {
            for (; read < pos; ++read)
                t[write++] = t[read];
            t[write++] = u' ';
            read = pos + needle.size();
            pos = findIn(ViewOf(t), needle, read);
        }
        for (; read < t.size(); ++read)
            t[write++] = t[read];
        t.resize(write);
    }
    for (char16_t& c : t) {
        if (kNumberMarks.contains(QChar(c))) c = u' ';
    }

    // Every check word searches what the previous ones left after them.
    QStringView rest = ViewOf(t);
    for (const QString& word : CheckWords()) {
        const qsizetype pos = findIn(rest, word);
        if (pos < 0) continue;
        rest = trimLow(rest.sliced(pos + word.size()));
        const qsizetype blank = rest.indexOf(u' ');
        const QStringView first = blank < 0 ? rest : rest.first(blank);
        int value = 0;
        // A number that reads is a sign and digits: CleanCheckNumber would leave it as it is.
        if (readInt(first, value) && value != 0) return first.toString();
    }
    return QString();
}

QString CleanCheckNumber(const QString& s) {
    QString t = trimmedLow(s);
    t.remove(u'*');
    // " T" in either case.
    if (t.contains(u" T", Qt::CaseInsensitive)) {
        qsizetype out = 0;
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] == u' ' && i + 1 < t.size() && (t[i + 1] == u'T' || t[i + 1] == u't')) {
                ++i;
                continue;
            }
            t[out++] = t[i];
        }
        t.truncate(out);
    }
    for (const char16_t c : {u'^', u'<', u'>', u'|', kBullet})
        t.remove(QChar(c));
    return trimmedLow(t);
}

} // namespace tallyrix
