#include "qbo/OFXParser.h"

#include "model/ParsedAccount.h"
#include "model/ParsedTransaction.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Regional.h"
#include "qbo/OFXText.h"
#include "qbo/OFXWriterState.h"
#include "qbo/currencies.h"

#include <algorithm>
#include <cstring>

namespace tallyrix {

using namespace ofxtext;
using namespace ofxwriter;

namespace {

// First cut of NAME and MEMO before the ASCII reduction, which may lengthen a text (ß -> ss).
constexpr qsizetype kPreReductionLength = 255;
// Characters of NAME that enter the deterministic reference.
constexpr qsizetype kHashedNameLength = 30;

constexpr std::uint8_t kCreditCardType = 2;
constexpr std::uint8_t kInvestmentType = 4;

// Aggregate names per statement kind, in the order of StatementKind.
struct StatementNames {
    QLatin1String messageSet, wrapper, statement, account, transactionList;
};
const StatementNames kStatementNames[] = {
    {QLatin1String("BANKMSGSRSV1"), QLatin1String("STMTTRNRS"), QLatin1String("STMTRS"),
     QLatin1String("BANKACCTFROM"), QLatin1String("BANKTRANLIST")},
    {QLatin1String("CREDITCARDMSGSRSV1"), QLatin1String("CCSTMTTRNRS"), QLatin1String("CCSTMTRS"),
     QLatin1String("CCACCTFROM"), QLatin1String("BANKTRANLIST")},
    {QLatin1String("INVSTMTMSGSRSV1"), QLatin1String("INVSTMTTRNRS"), QLatin1String("INVSTMTRS"),
     QLatin1String("INVACCTFROM"), QLatin1String("INVTRANLIST")},
};

// Header lines and bytes per encoding name; codePage 0 is the system's ANSI code page.
struct EncodingInfo {
    QLatin1String name, encodingLine, charsetLine;
    int codePage;
};
const EncodingInfo kEncodings[] = {
    {QLatin1String("Japanese"), QLatin1String("ENCODING:USASCII"), QLatin1String("CHARSET:932"),
     TCodePage::Japanese932},
    {QLatin1String("Hebrew"), QLatin1String("ENCODING:USASCII"), QLatin1String("CHARSET:1255"),
     TCodePage::Windows1255},
    {QLatin1String("Unicode"), QLatin1String("ENCODING:UTF-8"), QLatin1String("CHARSET:CSUNICODE"),
     TCodePage::Utf8},
};
const EncodingInfo kWesternEncoding = {QLatin1String("Western"), QLatin1String("ENCODING:USASCII"),
                                       QLatin1String("CHARSET:1252"), TCodePage::Windows1252};

const EncodingInfo& encodingInfo(const QString& name) {
    for (const EncodingInfo& e : kEncodings)
        if (name == e.name) return e;
    return kWesternEncoding;
}

// OFX account-type words by account type code; codes not listed are CHECKING.
struct AccountTypeWord {
    std::uint8_t code;
    QLatin1String word;
};
const AccountTypeWord kAccountTypeWords[] = {
    {1, QLatin1String("CHECKING")},   {2, QLatin1String("CREDITCARD")}, {4, QLatin1String("INVESTMENT")},
    {7, QLatin1String("CREDITLINE")}, {8, QLatin1String("SAVINGS")},
};

bool isWestern() {
    return Settings().encoding == kWestern;
}

// The text of an element value. Leading and trailing blanks and control characters go. Inside,
// a line break would split the element over two lines and "<" or ">" would open or close markup:
// control characters become spaces and "<" and ">" are deleted. "&" followed by a letter or "#"
// would start an entity reference, so every "&" is written as the reference "&amp;" that OFX
// readers decode back to "&".
QString elementValue(const QString& value) {
    QString v = TrimControls(value);
    bool plain = true;
    for (QChar c : std::as_const(v))
        if (c.unicode() < u' ' || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('&')) {
            plain = false;
            break;
        }
    if (plain) return v;
    QString cleaned;
    cleaned.reserve(v.size());
    for (QChar c : std::as_const(v)) {
        if (c == QLatin1Char('<') || c == QLatin1Char('>')) continue;
        cleaned += c.unicode() < u' ' ? QChar(u' ') : c;
    }
    cleaned = TrimControls(cleaned);
    cleaned.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    return cleaned;
}

// --- Element helpers ----------------------------------------------------------------------------

// The lines and tags of the transaction record, made once: a record is written for every row.
const QString kStmtTrnStart = QStringLiteral("<STMTTRN>");
const QString kStmtTrnEnd = QStringLiteral("</STMTTRN>");
const QString kInvBankTranStart = QStringLiteral("<INVBANKTRAN>");
const QString kInvBankTranEnd = QStringLiteral("</INVBANKTRAN>");
const QString kTrnTypeCredit = QStringLiteral("<TRNTYPE>CREDIT");
const QString kTrnTypeDebit = QStringLiteral("<TRNTYPE>DEBIT");
const QString kTrnTypeCheck = QStringLiteral("<TRNTYPE>CHECK");
const QString kDtPostedTag = QStringLiteral("<DTPOSTED>");
const QString kTrnAmtTag = QStringLiteral("<TRNAMT>");
const QString kFitIdTag = QStringLiteral("<FITID>");
const QString kCheckNumTag = QStringLiteral("<CHECKNUM>");
const QString kNameTag = QStringLiteral("<NAME>");
const QString kMemoTag = QStringLiteral("<MEMO>");
const QString kSubAcctFundCash = QStringLiteral("<SUBACCTFUND>CASH");

void startTag(QStringList& lines, QLatin1String name) {
    lines.append(QLatin1Char('<') + name + QLatin1Char('>'));
}

void endTag(QStringList& lines, QLatin1String name) {
    lines.append(QLatin1String("</") + name + QLatin1Char('>'));
}

void element(QStringList& lines, QLatin1String name, const QString& value) {
    TOFXParser::AddOFXTag(lines, QLatin1Char('<') + name + QLatin1Char('>'), value);
}

// The status aggregate of a successful response.
void statusOk(QStringList& lines) {
    startTag(lines, QLatin1String("STATUS"));
    element(lines, QLatin1String("CODE"), QStringLiteral("0"));
    element(lines, QLatin1String("SEVERITY"), QStringLiteral("INFO"));
    element(lines, QLatin1String("MESSAGE"), QStringLiteral("OK"));
    endTag(lines, QLatin1String("STATUS"));
}

bool hasAngleBrackets(const QString& s) {
    return s.contains(QLatin1Char('<')) || s.contains(QLatin1Char('>'));
}

// Deletes every "<br>" (any letter case), then every ">" and "<".
QString withoutTags(QString s) {
    if (!hasAngleBrackets(s)) return s;
    s.remove(QLatin1String("<br>"), Qt::CaseInsensitive);
    s.remove(QLatin1Char('>'));
    s.remove(QLatin1Char('<'));
    return s;
}

// Upper-cases the letters a to z only.
QString upperAscii(QString s) {
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return s;
}

// --- Accounts -----------------------------------------------------------------------------------

std::uint8_t writtenAccountType(const TParsedAccount* a) {
    const std::uint8_t t = a ? a->FinalAccountType() : 0;
    return t != 0 ? t : TParsedAccount::GetAccountType(Settings().defaultAccountType);
}

StatementKind statementKind(std::uint8_t type) {
    if (type == kCreditCardType) return StatementKind::CreditCard;
    if (type == kInvestmentType) return StatementKind::Investment;
    return StatementKind::Bank;
}

const StatementNames& namesOf(StatementKind kind) {
    return kStatementNames[static_cast<int>(kind)];
}

QString accountIdOf(const TParsedAccount* a) {
    const WriterSettings& s = Settings();
    QString id = a ? TrimControls(a->TargetAccountID()) : QString();
    if (id.isEmpty()) id = TrimControls(a && !a->AccountID().isEmpty() ? a->AccountID() : s.defaultAccountID);
    id.remove(QLatin1Char('-'));
    id = TOFXParser::CleanAccountID(id);
    if (id.isEmpty()) id = QStringLiteral("1");
    id = id.rightJustified(6, QLatin1Char('0'));
    if (id.size() > kAcctIdLength) {
        // Importers refuse a longer ACCTID. The end of an account number (an IBAN's included) is
        // the part that tells one account from another, so that is what is kept.
        const QString kept = id.right(kAcctIdLength);
        AddNote(QStringLiteral("Account number %1 has more than the %2 digits OFX allows: written as %3, "
                               "its last %2 digits.")
                    .arg(id)
                    .arg(kAcctIdLength)
                    .arg(kept));
        id = kept;
    }
    return id;
}

// The bank ID setting as BANKID: left-padded with "0" to 9 characters, and cut to its first 9 when
// longer (a bank code begins with the bank; what follows names a branch).
QString bankIdOf(const QString& bankId) {
    const QString padded = bankId.rightJustified(kBankIdLength, QLatin1Char('0'));
    if (padded.size() <= kBankIdLength) return padded;
    const QString kept = padded.left(kBankIdLength);
    AddNote(QStringLiteral("Bank ID %1 has more than the %2 characters OFX allows: written as %3.")
                .arg(padded)
                .arg(kBankIdLength)
                .arg(kept));
    return kept;
}

// Whether code is one of the currency codes the user can choose.
bool isCurrencyCode(const QString& code) {
    static const QStringList codes = [] {
        QStringList list;
        FillCurrencyCodes(list);
        return list;
    }();
    return codes.contains(code);
}

QString currencyOf(const TParsedAccount* a) {
    const WriterSettings& s = Settings();
    QString currency = a ? TrimControls(a->Currency()) : QString();
    if (currency.isEmpty() || s.forceCurrency) currency = TrimControls(s.defaultCurrency);
    // CURDEF is required: a blank currency setting must not leave the statement without one.
    if (currency.isEmpty()) currency = kInitialCurrency;
    currency = upperAscii(currency);
    if (isCurrencyCode(currency)) return currency;
    // A currency column may hold "N/A" or a symbol, which importers refuse as CURDEF: the default
    // currency stands in for it, or USD when that is no currency code either.
    QString fallback = upperAscii(TrimControls(s.defaultCurrency));
    if (!isCurrencyCode(fallback)) fallback = kInitialCurrency;
    AddNote(QStringLiteral("\"%1\" is no currency code: written as %2.").arg(currency, fallback));
    return fallback;
}

// --- Transactions -------------------------------------------------------------------------------
//
// A record is written for every row of a statement. The record writer therefore looks at each text
// once, and where a cleanup step would leave it as it is (the usual case) it takes the text as it
// stands instead of copying it step by step; every line is built in one allocation.

// Appends the line tag + text, text being an element value that needs no cleaning.
void appendLine(QStringList& lines, const QString& tag, QStringView text) {
    QString line(tag.size() + text.size(), Qt::Uninitialized);
    QChar* p = line.data();
    std::memcpy(p, tag.constData(), tag.size() * sizeof(QChar));
    std::memcpy(p + tag.size(), text.data(), text.size() * sizeof(QChar));
    lines.append(std::move(line));
}

// Where the record writer puts its lines. LineSink appends them to the caller's list, as every
// Add... operation does; ByteSink appends their bytes in the output code page, each followed by
// CR LF, exactly as EncodeLines would encode those lines, without making a string per line.
class LineSink {
public:
    explicit LineSink(QStringList& lines) : FLines(lines) {}
    void line(const QString& whole) { FLines.append(whole); }
    // tag + text, text being an element value that needs no cleaning.
    void line(const QString& tag, QStringView text) { appendLine(FLines, tag, text); }
    // tag + text with every "&" of text made a space.
    void spacedLine(const QString& tag, QStringView text) {
        QString line(tag.size() + text.size(), Qt::Uninitialized);
        QChar* p = line.data();
        std::memcpy(p, tag.constData(), tag.size() * sizeof(QChar));
        p += tag.size();
        for (const QChar c : text)
            *p++ = c == QLatin1Char('&') ? QChar(u' ') : c;
        FLines.append(std::move(line));
    }
    // The line of AddOFXTag, for values that need cleaning.
    void element(const QString& tag, const QString& value) { TOFXParser::AddOFXTag(FLines, tag, value); }

private:
    QStringList& FLines;
};

class ByteSink {
public:
    ByteSink(QByteArray& out, int codePage) : FOut(out), FCodePage(codePage) {}
    ~ByteSink() { flush(); }
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    void line(QStringView whole) {
        put(whole);
        endLine();
    }
    void line(const QString& tag, QStringView text) {
        put(tag);
        put(text);
        endLine();
    }
    void spacedLine(const QString& tag, QStringView text) {
        put(tag);
        if (TextFlags(text) & kNonAscii) {
            // The "&" become spaces before encoding, as in the line: a best-fit replacement
            // may itself be "&".
            QString spaced = text.toString();
            spaced.replace(QLatin1Char('&'), QLatin1Char(' '));
            put(spaced);
        } else {
            char* d = room(text.size());
            for (const QChar c : text)
                *d++ = c == QLatin1Char('&') ? ' ' : static_cast<char>(c.unicode());
        }
        endLine();
    }
    void element(const QString& tag, const QString& value) {
        QStringList lines;
        TOFXParser::AddOFXTag(lines, tag, value);
        for (const QString& l : std::as_const(lines))
            line(l);
    }

private:
    // A record is gathered here and reaches the output in one append.
    static constexpr qsizetype kBufferSize = 1024;

    void flush() {
        if (FUsed == 0) return;
        FOut.append(FBuffer, FUsed);
        FUsed = 0;
    }
    // Room for n bytes behind what was put before.
    char* room(qsizetype n) {
        if (FUsed + n > kBufferSize) {
            flush();
            if (n > kBufferSize) {
                const qsizetype old = FOut.size();
                FOut.resize(old + n);
                return FOut.data() + old;
            }
        }
        char* d = FBuffer + FUsed;
        FUsed += n;
        return d;
    }
    // Every code page of the writer keeps ASCII as it is, and encodes character by character: the
    // ASCII start of s is copied, the rest goes through the converter.
    void put(QStringView s) {
        const qsizetype n = s.size();
        qsizetype ascii;
        if (FUsed + n <= kBufferSize) {
            ascii = NarrowAscii(s, FBuffer + FUsed);
            FUsed += ascii;
        } else {
            flush();
            const qsizetype old = FOut.size();
            FOut.resize(old + n);
            ascii = NarrowAscii(s, FOut.data() + old);
            FOut.resize(old + ascii);
        }
        if (ascii == n) return;
        flush();
        FOut += TCodePage::Encode(s.sliced(ascii), FCodePage);
    }
    void endLine() {
        char* d = room(2);
        d[0] = '\r';
        d[1] = '\n';
    }

    QByteArray& FOut;
    int FCodePage;
    char FBuffer[kBufferSize];
    qsizetype FUsed = 0;
};

// The element line of value, exactly as AddOFXTag writes it; without copies when the value has
// nothing to clean but blanks around it.
template <typename Sink> void appendElement(Sink& out, const QString& tag, QStringView value) {
    if (TextFlags(value) & (kControlChar | kAngleBracket | kAmpersand)) {
        out.element(tag, value.toString());
        return;
    }
    value = TrimmedView(value);
    if (!value.isEmpty()) out.line(tag, value);
}

// NAME or MEMO after the tag removal, the fitting to its limit and the "&" rule. text is a view of
// the transaction's own text when only blanks and the cut had to go, else of cleaned or reduced;
// every "&" in it stands for the space it became. Views into itself: neither copied nor moved.
struct FittedText {
    FittedText() = default;
    FittedText(const FittedText&) = delete;
    FittedText& operator=(const FittedText&) = delete;

    QStringView text;
    unsigned flags = 0; // TextFlags of text (or of a text containing it)
    bool cut = false;   // the text was longer than the limit
    QString cleaned;    // the source without tags
    TextBuffer reduced; // the ASCII reduction under "Western"

    // The text with its "&" made spaces.
    QString spaced() const {
        QString out = text.toString();
        if (flags & kAmpersand) out.replace(QLatin1Char('&'), QLatin1Char(' '));
        return out;
    }
};

// Fits source as NAME or MEMO: tags deleted, blanks trimmed, cut to limit and, under "Western",
// reduced to ASCII; there the text is first cut to a generous limit and reduced, then trimmed and
// cut to the final limit, since the reduction may lengthen it (ß -> ss).
void fitText(const QString& source, qsizetype limit, bool western, FittedText& f) {
    QStringView text = source;
    unsigned flags = TextFlags(text);
    if (flags & kAngleBracket) {
        f.cleaned = withoutTags(source);
        text = f.cleaned;
        flags = TextFlags(text);
    }
    if (western) {
        const QStringView whole = TrimmedView(text);
        text = CutView(whole, kPreReductionLength);
        f.cut = text.size() < whole.size();
        if (flags & (kControlChar | kNonAscii)) {
            // Reduced, the text is ASCII without control characters, but "&", "<" or ">" may come
            // out of the best fit (« gives "<<").
            AppendAsciiReduction(text, f.reduced);
            text = QStringView(f.reduced.constData(), f.reduced.size());
            flags = TextFlags(text);
        }
    }
    const QStringView whole = TrimmedView(text);
    f.text = CutView(whole, limit);
    f.cut = f.cut || f.text.size() < whole.size();
    f.flags = flags;
}

// The element line of NAME or MEMO, as AddOFXTag writes the text with its "&" made spaces.
template <typename Sink> void appendFitted(Sink& out, const QString& tag, const FittedText& f) {
    if (f.flags & (kControlChar | kAngleBracket)) {
        out.element(tag, f.spaced());
        return;
    }
    // Without control characters only blanks and the spaces of "&" remain to be trimmed.
    QStringView v = f.text;
    while (!v.isEmpty() && (v.front() == QLatin1Char(' ') || v.front() == QLatin1Char('&')))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == QLatin1Char(' ') || v.back() == QLatin1Char('&')))
        v.chop(1);
    if (v.isEmpty()) return;
    if (f.flags & kAmpersand)
        out.spacedLine(tag, v);
    else
        out.line(tag, v);
}

// The reference of the source as FITID: trimmed and without "<" and ">". A reference longer than
// OFX allows keeps its start and gets a hash of the whole, so that long references sharing a
// start stay apart.
QString sourceReference(const QString& reference) {
    const QStringView trimmed = TrimmedView(reference);
    if (!(TextFlags(trimmed) & kAngleBracket) && trimmed.size() <= kFitidLength)
        return trimmed.size() == reference.size() ? reference : trimmed.toString();
    QString ref = trimmed.toString();
    ref.remove(QLatin1Char('<'));
    ref.remove(QLatin1Char('>'));
    ref = TrimControls(ref);
    if (ref.size() > kFitidLength) {
        const QByteArray utf8 = ref.toUtf8();
        const QString hash = QString::number(Fnv1a32(utf8.constData(), utf8.size()));
        ref = CutAt(ref, kFitidLength - 1 - hash.size()) + QLatin1Char('-') + hash;
    }
    return ref;
}

// FNV-1a continued over the characters of an ASCII text, one byte each (their UTF-8).
std::uint32_t fnvAscii(std::uint32_t hash, QStringView text) {
    for (const QChar c : text) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return hash;
}

// "R" + FNV-1a of date (without zone suffix), amount text and the upper-cased start of the name.
// The zone suffix stays out so that a daylight-saving change between two conversions of the same
// statement does not change the reference.
QString deterministicReference(QStringView dateDigits, QStringView amountText, const FittedText& name) {
    const QStringView head = name.text.first(qMin(name.text.size(), kHashedNameLength));
    std::uint32_t hash;
    if (!(TextFlags(dateDigits) & kNonAscii) && !(TextFlags(amountText) & kNonAscii) &&
        !(TextFlags(head) & kNonAscii)) {
        hash = fnvAscii(fnvAscii(2166136261u, dateDigits), amountText);
        for (const QChar c : head) {
            char16_t u = c.unicode();
            if (u == u'&') u = u' ';
            if (u >= u'a' && u <= u'z') u -= 32;
            hash ^= u;
            hash *= 16777619u;
        }
    } else {
        const QByteArray input = (dateDigits.toString() + amountText.toString() +
                                  upperAscii(name.spaced().left(kHashedNameLength)))
                                     .toUtf8();
        hash = Fnv1a32(input.constData(), input.size());
    }
    QChar text[11];
    text[0] = u'R';
    return QString(text, WriteDecimal(text + 1, hash) - text);
}

// "R", the local date and time now with milliseconds, and the process's next reference number.
QString generatedReference() {
    static_assert(sizeof(DocumentState::stampDigits) == kTimestampDigitsLength * sizeof(QChar));
    const std::uint32_t counter = ++ofxwriter::ReferenceCounter();
    DocumentState& doc = Document();
    int offset = 0;
    const qint64 milliseconds = TClock::NowMSecs(offset);
    if (milliseconds != doc.stampMilliseconds || offset != doc.stampOffset) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::OffsetFromUTC, offset);
        WriteTimestampDigits(doc.stampDigits, now.date(), now.time());
        doc.stampMilliseconds = milliseconds;
        doc.stampOffset = offset;
    }
    QChar text[1 + kTimestampDigitsLength + 10];
    text[0] = u'R';
    std::copy(doc.stampDigits, doc.stampDigits + kTimestampDigitsLength, text + 1);
    const QChar* end = WriteDecimal(text + 1 + kTimestampDigitsLength, counter);
    return QString(text, end - text);
}

// FITIDs must be unique within a statement, or importers drop the repeated transaction. The first
// use of a FITID in an account keeps it; later uses get "-2", "-3", ... in the order written, so
// converting the same statement again gives the same FITIDs.
QString uniqueFitid(const TParsedAccount* account, const QString& fitid) {
    DocumentState& doc = Document();
    if (!doc.accountFitids || doc.fitidAccount != account) {
        doc.accountFitids = &doc.fitids[account]; // stays valid: the map never moves its values
        doc.fitidAccount = account;
    }
    AccountFitids& seen = *doc.accountFitids;
    if (seen.used.insert(fitid)) return fitid;
    int n = seen.nextSuffix.value(fitid, 2);
    QString candidate;
    do {
        const QString suffix = QLatin1Char('-') + QString::number(n++);
        candidate = CutAt(fitid, kFitidLength - suffix.size()) + suffix;
    } while (seen.used.contains(candidate));
    seen.nextSuffix.insert(fitid, n);
    seen.used.insert(candidate);
    return candidate;
}

bool hasCheckNumber(const TParsedTransaction* t) {
    const QString& check = t->CheckNum();
    if (check.isEmpty() || t->AccountType() == kCreditCardType) return false;
    if (Settings().nonNumericChecks) return true;
    bool ok = false;
    const qlonglong n = check.toLongLong(&ok);
    return ok && n != 0;
}

// Appends the DTPOSTED line of an OLE date and copies its date digits (without zone suffix) to
// digits. Inside a document the zone suffix is fixed, so the line of a date written just before
// is shared.
template <typename Sink> void appendPosted(Sink& out, double date, QChar* digits) {
    DocumentState& doc = Document();
    const bool inDocument = !doc.zoneSuffix.isEmpty();
    if (inDocument && date != 0 && date == doc.postedDate && !doc.postedLine.isNull()) {
        out.line(doc.postedLine);
        std::memcpy(digits, doc.postedLine.constData() + kDtPostedTag.size(),
                    kDateTimeDigitsLength * sizeof(QChar));
        return;
    }
    QDate day;
    QTime time;
    const bool ownDate = date != 0 && SplitOleDate(date, day, time);
    if (!ownDate) {
        const QDateTime now = TClock::Now();
        day = now.date();
        time = now.time();
    }
    const QString suffix = TOFXParser::OFXZoneSuffix();
    QString line(kDtPostedTag.size() + kDateTimeDigitsLength + suffix.size(), Qt::Uninitialized);
    QChar* p = line.data();
    std::memcpy(p, kDtPostedTag.constData(), kDtPostedTag.size() * sizeof(QChar));
    p = WriteDateTimeDigits(p + kDtPostedTag.size(), day, time);
    std::memcpy(p, suffix.constData(), suffix.size() * sizeof(QChar));
    std::memcpy(digits, line.constData() + kDtPostedTag.size(), kDateTimeDigitsLength * sizeof(QChar));
    if (ownDate && inDocument) {
        doc.postedDate = date;
        doc.postedLine = line;
    }
    out.line(line);
}

template <typename Sink> void writeTransaction(Sink& out, TParsedTransaction* t, const TParsedAccount* owner);

// A split parent with separate split transactions: one record per part with a non-zero amount,
// carrying the parent's date, its payee behind the part's category, and a memo.
template <typename Sink>
void writeSplitParts(Sink& out, TParsedTransaction* parent, const TParsedAccount* owner) {
    for (TParsedTransaction* part : parent->Split()) {
        part->SetDate(parent->Date());
        part->SetMappedPayee(part->RawCategory() + QLatin1String("- ") + parent->MappedPayee());
        if (part->RawMemo().isEmpty()) {
            const QString category = part->RawCategory();
            part->SetRawMemo(category.isEmpty() ? parent->RawMemo()
                                                : category + QLatin1String(" - ") + parent->RawMemo());
        }
        part->SetMemo(part->RawMemo());
        if (part->SplitAmount() != 0) writeTransaction(out, part, owner);
    }
}

template <typename Sink>
void writeTransaction(Sink& out, TParsedTransaction* t, const TParsedAccount* owner) {
    const WriterSettings& s = Settings();
    if (t->SplitParent() && s.splitSeparate) {
        writeSplitParts(out, t, owner);
        return;
    }
    const DocumentState& doc = Document();
    // Inside an investment statement a bank-like record is wrapped as a cash transaction.
    const bool investment = doc.statementOpen && doc.statementKind == StatementKind::Investment;

    const double amount = t->SplitPart() ? t->SplitAmount() : t->Amount();
    if (investment) out.line(kInvBankTranStart);
    out.line(kStmtTrnStart);
    const bool check = hasCheckNumber(t);
    out.line(amount > 0 ? kTrnTypeCredit : check ? kTrnTypeCheck : kTrnTypeDebit);

    QChar dateDigits[kDateTimeDigitsLength];
    appendPosted(out, t->Date(), dateDigits);
    QChar amountText[kMaxAmountLength];
    const QChar separator = s.decimalSeparator.isNull() ? TRegional::DecimalSeparator() : s.decimalSeparator;
    const QStringView amountView(amountText, WriteAmount(amountText, amount, separator));
    appendElement(out, kTrnAmtTag, amountView);

    const bool western = isWestern();
    FittedText name, memo;
    fitText(t->MappedPayee(), kNameLength, western, name);
    // The memo limit of the settings may exceed what OFX allows, or be negative (no limit).
    const bool memoCapped = s.memoLimit < 0 || s.memoLimit > kMemoLength;
    fitText(t->Memo(), memoCapped ? kMemoLength : s.memoLimit, western, memo);
    bool memoCut = memoCapped && memo.cut;
    if (hasAngleBrackets(t->CheckNum())) t->SetCheckNum(withoutTags(t->CheckNum()));

    // A reference that is blank once cleaned would leave the record without its required FITID.
    QString fitid = sourceReference(t->Reference());
    if (fitid.isEmpty())
        fitid = s.deterministicReference
                    ? deterministicReference(QStringView(dateDigits, kDateTimeDigitsLength), amountView, name)
                    : generatedReference();
    appendElement(out, kFitIdTag, uniqueFitid(owner ? owner : doc.statementAccount, fitid));
    if (check) appendElement(out, kCheckNumTag, CutView(t->CheckNum(), kCheckNumLength));
    appendFitted(out, kNameTag, name);
    // The second reference follows the memo as it is: neither reduced nor cleaned of "&". Only
    // the whole is cut, to the length OFX allows.
    const QString& reference2 = t->Reference2();
    if (reference2.isEmpty()) {
        appendFitted(out, kMemoTag, memo);
    } else {
        QString text = TrimControls(memo.spaced() + QLatin1Char(' ') + reference2);
        if (text.size() > kMemoLength) {
            text = TrimControls(CutAt(text, kMemoLength));
            memoCut = true;
        }
        out.element(kMemoTag, text);
    }
    if (memoCut) ++Document().memosCut;
    out.line(kStmtTrnEnd);
    if (investment) {
        out.line(kSubAcctFundCash);
        out.line(kInvBankTranEnd);
    }
}

} // namespace

// --- Document -----------------------------------------------------------------------------------

void TOFXParser::AddOFXHeader(QStringList& OFXLines, const QString& INTUBID) {
    Document() = DocumentState{};
    Document().zoneSuffix = OFXZoneSuffix();
    const EncodingInfo& enc = encodingInfo(Settings().encoding);
    OFXLines << QStringLiteral("OFXHEADER:100") << QStringLiteral("DATA:OFXSGML")
             << QStringLiteral("VERSION:102") << QStringLiteral("SECURITY:NONE") << enc.encodingLine
             << enc.charsetLine << QStringLiteral("COMPRESSION:NONE") << QStringLiteral("OLDFILEUID:NONE")
             << QStringLiteral("NEWFILEUID:NONE") << QString();
    startTag(OFXLines, QLatin1String("OFX"));
    startTag(OFXLines, QLatin1String("SIGNONMSGSRSV1"));
    startTag(OFXLines, QLatin1String("SONRS"));
    statusOk(OFXLines);
    element(OFXLines, QLatin1String("DTSERVER"), OFXDateToStr(0));
    element(OFXLines, QLatin1String("LANGUAGE"), QStringLiteral("ENG"));
    element(OFXLines, QLatin1String("INTU.BID"), INTUBID);
    endTag(OFXLines, QLatin1String("SONRS"));
    endTag(OFXLines, QLatin1String("SIGNONMSGSRSV1"));
}

void TOFXParser::AddAccountTypeHeader(QStringList& OFXLines, const TParsedAccount* A) {
    startTag(OFXLines, namesOf(statementKind(writtenAccountType(A))).messageSet);
}

void TOFXParser::AddAccountTypeFooter(QStringList& OFXLines, const TParsedAccount* A) {
    endTag(OFXLines, namesOf(statementKind(writtenAccountType(A))).messageSet);
}

void TOFXParser::AddAccountHeader(QStringList& OFXLines, const TParsedAccount* A) {
    const WriterSettings& s = Settings();
    const std::uint8_t type = writtenAccountType(A);
    const StatementKind kind = statementKind(type);
    const StatementNames& names = namesOf(kind);
    const double minDate = A ? A->MinDate() : 0;
    // Rows without a date are written with the moment of writing: the statement's range has to
    // reach it, or importers take those rows for ones outside DTSTART..DTEND and skip them.
    const double maxDate = A && !A->HasUndatedTransactions() ? A->MaxDate() : 0;

    startTag(OFXLines, names.wrapper);
    element(OFXLines, QLatin1String("TRNUID"), QStringLiteral("0"));
    statusOk(OFXLines);
    startTag(OFXLines, names.statement);
    if (kind == StatementKind::Investment) element(OFXLines, QLatin1String("DTASOF"), OFXDateToStr(maxDate));
    element(OFXLines, QLatin1String("CURDEF"), currencyOf(A));
    startTag(OFXLines, names.account);
    if (kind == StatementKind::Bank) {
        element(OFXLines, QLatin1String("BANKID"), bankIdOf(s.defaultBankID));
        element(OFXLines, QLatin1String("BRANCHID"), s.branchID);
    } else if (kind == StatementKind::Investment) {
        element(OFXLines, QLatin1String("BROKERID"), QStringLiteral("1"));
    }
    element(OFXLines, QLatin1String("ACCTID"), accountIdOf(A));
    if (kind == StatementKind::Bank)
        element(OFXLines, QLatin1String("ACCTTYPE"),
                type == 7   ? QStringLiteral("CREDITLINE")
                : type == 8 ? QStringLiteral("SAVINGS")
                            : QStringLiteral("CHECKING"));
    endTag(OFXLines, names.account);
    startTag(OFXLines, names.transactionList);
    element(OFXLines, QLatin1String("DTSTART"), OFXDateToStr(minDate));
    element(OFXLines, QLatin1String("DTEND"), OFXDateToStr(maxDate));

    DocumentState& doc = Document();
    doc.statementAccount = A;
    doc.statementOpen = true;
    doc.statementKind = kind;
}

void TOFXParser::AddAccountFooter(QStringList& OFXLines, const TParsedAccount* A) {
    const WriterSettings& s = Settings();
    const StatementKind kind = statementKind(writtenAccountType(A));
    const StatementNames& names = namesOf(kind);
    endTag(OFXLines, names.transactionList);
    if (kind != StatementKind::Investment) {
        const double balance = s.balanceGiven && s.balance != 0 ? s.balance : A ? A->Balance() : 0;
        startTag(OFXLines, QLatin1String("LEDGERBAL"));
        element(OFXLines, QLatin1String("BALAMT"), OFXAmountToStr(balance));
        element(OFXLines, QLatin1String("DTASOF"), OFXDateToStr(A ? A->MaxDate() : 0));
        endTag(OFXLines, QLatin1String("LEDGERBAL"));
    }
    endTag(OFXLines, names.statement);
    endTag(OFXLines, names.wrapper);
    Document().statementOpen = false;
}

void TOFXParser::AddTransaction(QStringList& OFXLines, TParsedTransaction* T) {
    if (!T) return;
    LineSink out(OFXLines);
    writeTransaction(out, T, T->Account());
}

void TOFXParser::AddTransactionBytes(QByteArray& out, TParsedTransaction* T, const QString& encodingName) {
    if (!T) return;
    ByteSink sink(out, encodingInfo(encodingName).codePage);
    writeTransaction(sink, T, T->Account());
}

void TOFXParser::OFXSecurities(QStringList& OFXLines, const QStringList& LSecurities) {
    // The saving code passes no securities; the list aggregate is written empty.
    Q_UNUSED(LSecurities);
    startTag(OFXLines, QLatin1String("SECLISTMSGSRSV1"));
    startTag(OFXLines, QLatin1String("SECLIST"));
    endTag(OFXLines, QLatin1String("SECLIST"));
    endTag(OFXLines, QLatin1String("SECLISTMSGSRSV1"));
}

void TOFXParser::AddOFXFooter(QStringList& OFXLines) {
    endTag(OFXLines, QLatin1String("OFX"));
    Document().zoneSuffix.clear();
}

QByteArray TOFXParser::EncodeDocument(const QStringList& lines, const QString& encodingName) {
    const int codePage = encodingInfo(encodingName).codePage;
    QByteArray out = TCodePage::ByteOrderMark(codePage);
    out += EncodeLines(lines, encodingName);
    return out;
}

QByteArray TOFXParser::EncodeLines(const QStringList& lines, const QString& encodingName) {
    // "Western" is written in Windows-1252 on every system, because that is what its header
    // names; the system's own ANSI code page would contradict the header on Central European,
    // Cyrillic or Japanese systems.
    const int codePage = encodingInfo(encodingName).codePage;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    QByteArray out;
    out.reserve(size + size / 8);
    // Whole lines are encoded a chunk at a time, so that a large document needs no second copy
    // of its text; no character is ever split, since every line ends with CR LF.
    constexpr qsizetype kChunk = 1 << 16;
    QString chunk;
    chunk.reserve(kChunk + 256);
    for (const QString& line : lines) {
        chunk += line;
        chunk += QLatin1String("\r\n");
        if (chunk.size() >= kChunk) {
            out += TCodePage::Encode(chunk, codePage);
            chunk.resize(0); // keeps the capacity
        }
    }
    if (!chunk.isEmpty()) out += TCodePage::Encode(chunk, codePage);
    return out;
}

// --- Elements -----------------------------------------------------------------------------------

void TOFXParser::AddOFXTag(QStringList& OFXLines, const QString& OFXTag, const QString& value,
                           bool CloseThisTag) {
    const QString v = elementValue(value);
    if (v.isEmpty()) return;
    QString line;
    line.reserve(OFXTag.size() + v.size() + (CloseThisTag ? OFXTag.size() + 1 : 0));
    line += OFXTag;
    line += v;
    if (CloseThisTag) {
        line += QLatin1String("</");
        line += QStringView(OFXTag).mid(1);
    }
    OFXLines.append(line);
}

void TOFXParser::TransactionItemToOFX(QStringList& OFXLines, const QString& OFXType,
                                      const QString& OFXValue) {
    // AddOFXTag trims the value and deletes "<" and ">" from it.
    AddOFXTag(OFXLines, OFXType, OFXValue, false);
}

QString TOFXParser::OFXDateToStr(double d, const QString& ADateFormat) {
    QDate date;
    QTime time;
    if (d == 0 || !SplitOleDate(d, date, time)) {
        const QDateTime now = TClock::Now();
        date = now.date();
        time = now.time();
    }
    const QString body =
        ADateFormat.isEmpty() ? DateTimeDigits(date, time) : QDateTime(date, time).toString(ADateFormat);
    return body + OFXZoneSuffix();
}

QString TOFXParser::OFXZoneSuffix() {
    const QString& fixed = Document().zoneSuffix;
    if (!fixed.isEmpty()) return fixed;
    int hours = TClock::UtcOffsetSeconds() / 3600; // truncates toward zero: -3:30 gives -3
    if (hours > 12) hours = 12;
    return QLatin1Char('[') + QString::number(hours) + QLatin1Char(']');
}

QString TOFXParser::OFXAmountToStr(double amount) {
    const QChar separator = Settings().decimalSeparator;
    return FormatAmount(amount, separator.isNull() ? TRegional::DecimalSeparator() : separator);
}

QString TOFXParser::NormalizeASCII(const QString& s) {
    if (!isWestern() || !(TextFlags(s) & (kNonAscii | kControlChar))) return s;
    TextBuffer out;
    AppendAsciiReduction(s, out);
    return QString(out.constData(), out.size());
}

QString TOFXParser::CleanAccountID(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
    return out;
}

QString TOFXParser::OFXAccountType(const QString& RawAccountType) {
    const std::uint8_t code = TParsedAccount::GetAccountType(RawAccountType);
    for (const AccountTypeWord& w : kAccountTypeWords)
        if (w.code == code) return w.word;
    return QStringLiteral("CHECKING");
}

void TOFXParser::FillCurrencies(QStringList& list) {
    FillCurrencyCodes(list);
}

} // namespace tallyrix
