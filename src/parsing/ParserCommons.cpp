#include "parsing/ParserCommons.h"

#include "parsing/TextScan.h"

#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"

#include <QVarLengthArray>

#include <array>

namespace tallyrix {

using namespace textscan;

namespace {

constexpr char16_t kMiddleDot = 0x00B7;
constexpr char16_t kBullet = 0x2022;
constexpr char16_t kLeftSingleQuote = 0x2018;

// The replacement of a symbol, or 0 when the character stays as it is.
inline char16_t Replacement(char16_t c) {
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
        upperInto(s.sliced(i, 1), buf);
        if (buf[0] != upperPrefix[i].unicode()) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Phrases searched in an upper-cased copy, with the set of their ASCII characters

// A set of ASCII characters. A character outside ASCII marks the set as "not ASCII only"; such a
// phrase is always searched.
struct TCharSet {
    quint64 lo = 0;
    quint64 hi = 0;
    bool other = false;

    void add(char16_t c) {
        if (c < 64)
            lo |= quint64(1) << c;
        else if (c < 128)
            hi |= quint64(1) << (c - 64);
        else
            other = true;
    }
    // True when every character of p may be in this set.
    bool mayHold(const TCharSet& p) const { return !p.other && (p.lo & ~lo) == 0 && (p.hi & ~hi) == 0; }
};

TCharSet CharSetOf(QStringView s) {
    TCharSet set;
    for (QChar c : s)
        set.add(c.unicode());
    return set;
}

// A set of adjacent character pairs, hashed into 1024 bits.
struct TPairSet {
    std::array<quint64, 16> bits{};

    static unsigned Hash(char16_t a, char16_t b) { return (unsigned(a) * 37u + unsigned(b)) & 1023u; }
    void add(unsigned h) { bits[h >> 6] |= quint64(1) << (h & 63); }
    bool has(unsigned h) const { return (bits[h >> 6] >> (h & 63)) & 1; }
};

// A phrase searched in upper-cased texts: its characters, and the hashes of its first and last
// character pairs (phrases of two or more characters).
struct TPhrase {
    QString upper;
    TCharSet chars;
    bool hasPairs = false;
    unsigned firstPair = 0;
    unsigned lastPair = 0;
};

TPhrase MakePhrase(const char16_t* text) {
    TPhrase p;
    p.upper = upperSimple(QStringView(text));
    p.chars = CharSetOf(p.upper);
    const qsizetype n = p.upper.size();
    if (n >= 2) {
        p.hasPairs = true;
        p.firstPair = TPairSet::Hash(p.upper[0].unicode(), p.upper[1].unicode());
        p.lastPair = TPairSet::Hash(p.upper[n - 2].unicode(), p.upper[n - 1].unicode());
    }
    return p;
}

template <std::size_t N> std::vector<TPhrase> MakePhrases(const std::array<const char16_t*, N>& texts) {
    std::vector<TPhrase> phrases;
    phrases.reserve(N);
    for (const char16_t* t : texts)
        phrases.push_back(MakePhrase(t));
    return phrases;
}

// A text together with its upper-cased copy, edited in step so that a phrase found in the copy can
// be cut from the text at the same position.
//
// Most phrases do not occur in a given text. Before searching, the pre-check compares a phrase with
// the ASCII characters of the copy (kept a superset: edits only remove characters or insert blanks)
// and with its adjacent character pairs (rebuilt after an edit that may join new pairs; cutting the
// ends only drops pairs). A phrase whose characters or first or last pair the text lacks cannot
// occur in it.
class TCaseText {
public:
    explicit TCaseText(const QString& s) { Assign(s); }

    void Assign(const QString& s) {
        FText = s;
        FUpper = upperSimple(s);
        FChars = CharSetOf(FUpper);
        FChars.add(u' ');
        FPairsStale = true;
    }

    const QString& Text() const { return FText; }
    bool IsEmpty() const { return FText.isEmpty(); }

    qsizetype IndexOf(const TPhrase& p) const {
        if (g_phrasePrecheck && !MayHold(p)) return -1;
        return findIn(FUpper, p.upper);
    }

    // Replaces len units at pos by one blank.
    void ReplaceByBlank(qsizetype pos, qsizetype len) {
        FText.replace(pos, len, QChar(u' '));
        FUpper.replace(pos, len, QChar(u' '));
        NoteJoin(pos);
        NoteJoin(pos + 1);
    }

    // Removes every occurrence of p, left to right, without searching the joins again. Works in
    // place: the characters after an occurrence move left over it.
    void RemoveAll(const TPhrase& p) {
        qsizetype pos = IndexOf(p);
        if (pos < 0) return;
        const qsizetype len = p.upper.size();
        const qsizetype n = FText.size();
        QChar* text = FText.data();
        QChar* upper = FUpper.data();
        qsizetype write = pos;
        qsizetype read = pos;
        while (pos >= 0) {
            for (; read < pos; ++read, ++write) {
                text[write] = text[read];
                upper[write] = upper[read];
            }
            read = pos + len;
            pos = findIn(QStringView(upper, n), p.upper, read);
            FJoins.push_back(write);
        }
        for (; read < n; ++read, ++write) {
            text[write] = text[read];
            upper[write] = upper[read];
        }
        FText.truncate(write);
        FUpper.truncate(write);
        for (const qsizetype j : FJoins)
            NoteJoin(j);
        FJoins.clear();
    }

    void ReplaceChar(QChar from, QChar to) {
        if (!FUpper.contains(from)) return;
        FText.replace(from, to);
        FUpper.replace(from, to);
        FChars.add(to.unicode());
        FPairsStale = true;
    }

    void Trim() { Keep(trimLow(FText)); }

    // Keeps only the part [pos, pos + len).
    void Keep(qsizetype pos, qsizetype len) {
        if (pos == 0 && len == FText.size()) return;
        FText = FText.sliced(pos, len);
        FUpper = FUpper.sliced(pos, len);
    }

private:
    void Keep(QStringView part) { Keep(part.data() - FText.constData(), part.size()); }

    // Characters at i - 1 and i have become neighbours.
    void NoteJoin(qsizetype i) {
        if (FPairsStale || i < 1 || i >= FUpper.size()) return;
        FPairs.add(TPairSet::Hash(FUpper[i - 1].unicode(), FUpper[i].unicode()));
    }

    bool MayHold(const TPhrase& p) const {
        if (!FChars.mayHold(p.chars)) return false;
        if (!p.hasPairs) return true;
        if (FPairsStale) {
            FPairs = TPairSet();
            for (qsizetype i = 1; i < FUpper.size(); ++i)
                FPairs.add(TPairSet::Hash(FUpper[i - 1].unicode(), FUpper[i].unicode()));
            FPairsStale = false;
        }
        return FPairs.has(p.firstPair) && FPairs.has(p.lastPair);
    }

    QString FText;
    QString FUpper;
    TCharSet FChars;
    mutable TPairSet FPairs;
    mutable bool FPairsStale = true;
    QVarLengthArray<qsizetype, 8> FJoins;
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

struct TTables {
    std::vector<TPhrase> payment = MakePhrases(kPaymentPhrases);
    std::vector<TPhrase> noise = MakePhrases(kNoiseWords);
    std::vector<TPhrase> kinds = MakePhrases(kKindPhrases);
    std::vector<TPhrase> directions = MakePhrases(kDirectionWords);
    TPhrase purchase = MakePhrase(u"PURCHASE");
    QString purchasesList = QStringLiteral("\"PURCHASES\"");
};

const TTables& Tables() {
    static const TTables tables;
    return tables;
}

// ---------------------------------------------------------------------------------------------
// Steps of the payee cleanup

// Phrase removal, "#" to blank and the leading and trailing date, on r.
void RemovePhrasesAndDates(TCaseText& r) {
    for (const TPhrase& p : Tables().payment)
        r.RemoveAll(p);
    r.ReplaceChar(u'#', u' ');
    r.Trim();

    // A first word of 8 or more characters that is a date.
    const QString& t = r.Text();
    const qsizetype blank = t.indexOf(u' ');
    if (blank >= 8 && TDateHelper::IsDate(t.left(blank))) r.Keep(blank + 1, t.size() - blank - 1);

    // The last 10 characters after a blank, when they are a date.
    const qsizetype n = r.Text().size();
    if (n >= 12 && r.Text()[n - 11] == u' ' && TDateHelper::IsDate(r.Text().right(10))) r.Keep(0, n - 11);
    r.Trim();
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
qsizetype ReferenceEnd(const QString& t, qsizetype start) {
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
    for (const TPhrase& k : Tables().noise) {
        const qsizetype pos = r.IndexOf(k);
        if (pos < 0) continue;
        const QString& t = r.Text();
        const qsizetype start = pos + k.upper.size();
        qsizetype end = ReferenceEnd(t, start);
        if (end == start) continue;
        if (end + 3 <= t.size() && t[end] == u'A' && t[end + 1] == u'T' && t[end + 2] == u' ') end += 3;
        r.ReplaceByBlank(pos, end - pos);
    }
}

void RemoveKindPhrases(TCaseText& r) {
    const TTables& tables = Tables();
    for (const TPhrase& p : tables.kinds)
        r.RemoveAll(p);
    // Without any PURCHASE there is nothing to remove, and the keyword test can be skipped.
    if (r.IndexOf(tables.purchase) >= 0 &&
        !TMatchHelper::Match(r.Text(), tables.purchasesList, false, false, QString()))
        r.RemoveAll(tables.purchase);
    for (const TPhrase& p : tables.directions)
        r.RemoveAll(p);
}

inline bool IsRunChar(QChar c) {
    return c == u'-' || c == u'/' || isAsciiDigit(c);
}

inline bool IsRunBreaker(QChar c) {
    return c == u' ' || c == u',';
}

// Deletes the numbers after the first word: a stretch of digits, "-" and "/" of 3 or more characters
// ended by a blank or comma, or of any length at the end of the text. Another character ends the
// stretch being collected; the stretch collected so far still counts at the next blank or comma
// ('STORE 123ABC X' loses '123').
QString RemoveNumberRuns(const QString& t) {
    const qsizetype n = t.size();
    qsizetype first = 0;
    while (first < n && !IsRunBreaker(t[first]))
        ++first;
    if (first >= n) return t;

    QString out;
    out.reserve(n);
    out.append(QStringView(t).first(first + 1));
    qsizetype runStart = -1; // in out
    qsizetype runLen = 0;
    bool collecting = true;
    for (qsizetype i = first + 1; i < n; ++i) {
        const QChar c = t[i];
        if (IsRunBreaker(c)) {
            if (runLen >= 3) out.remove(runStart, runLen);
            runStart = -1;
            runLen = 0;
            collecting = true;
        } else if (IsRunChar(c)) {
            if (collecting) {
                if (runStart < 0) runStart = out.size();
                ++runLen;
            }
        } else {
            collecting = false;
        }
        out.append(c);
    }
    if (runLen > 0) out.remove(runStart, runLen);
    return out;
}

// Commas to blanks, leading dashes and one trailing dash removed, blanks collapsed, trimmed.
QString Tidy(const QString& s) {
    QString t = s;
    t.replace(u',', u' ');
    QStringView v = trimLow(t);
    while (!v.isEmpty() && v.front() == u'-')
        v = v.sliced(1);

    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u' ' && i + 1 < v.size() && v[i + 1] == u' ') continue;
        out.append(v[i]);
    }
    QStringView w = trimLow(out);
    if (!w.isEmpty() && w.back() == u'-') w.chop(1);
    return trimLow(w).toString();
}

// Replaces every occurrence of needle in t by a blank.
void ReplaceByBlank(QString& t, QStringView needle) {
    qsizetype pos = findIn(t, needle);
    if (pos < 0) return;
    QString out;
    out.reserve(t.size());
    qsizetype last = 0;
    while (pos >= 0) {
        out.append(QStringView(t).sliced(last, pos - last));
        out.append(u' ');
        last = pos + needle.size();
        pos = findIn(t, needle, last);
    }
    out.append(QStringView(t).sliced(last));
    t = std::move(out);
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
    qsizetype first = 0;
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
    TCaseText r(s);
    RemovePhrasesAndDates(r);
    return r.Text();
}

QString CleanPayee(const QString& s) {
    TCaseText r(NormalizeSymbols(s));
    RemovePhrasesAndDates(r);
    if (r.IsEmpty()) return s;

    QString fallback = StartsWithIgnoringCase(s, u"LOAN PAYMENT NO") ? s : r.Text();

    RemoveNoiseWords(r);
    r.Trim();
    if (r.IsEmpty()) r.Assign(fallback);
    fallback = r.Text();

    RemoveKindPhrases(r);
    r.Trim();
    if (r.IsEmpty()) r.Assign(fallback);
    fallback = r.Text();

    QString t = r.Text();
    if (StartsWithIgnoringCase(t, u"AT ")) t.remove(0, 3);
    if (t.startsWith(u',')) t.remove(0, 1);

    t = Tidy(RemoveNumberRuns(t));
    return t.isEmpty() ? fallback : t;
}

QString ExtractCheckNumber(const QString& s) {
    QString t = upperSimple(s);
    if (findIn(t, u" FOR CHE") >= 0) return QString();

    for (const char16_t* word : kNumberWords)
        ReplaceByBlank(t, QStringView(word));
    for (QChar& c : t) {
        if (kNumberMarks.contains(c)) c = u' ';
    }

    // Every check word searches what the previous ones left after them.
    QStringView rest = t;
    QStringView candidate;
    for (const QString& word : CheckWords()) {
        const qsizetype pos = findIn(rest, word);
        if (pos < 0) continue;
        rest = trimLow(rest.sliced(pos + word.size()));
        const qsizetype blank = rest.indexOf(u' ');
        const QStringView first = blank < 0 ? rest : rest.first(blank);
        int value = 0;
        if (readInt(first, value) && value != 0) {
            candidate = first;
            break;
        }
    }
    if (candidate.isEmpty()) return QString();
    return CleanCheckNumber(candidate.toString());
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
