// The transaction records of a QBO document: one STMTTRN (with its split parts, and inside
// INVBANKTRAN in an investment statement) per row, as lines or straight as bytes.
#include "model/ParsedAccount.h"
#include "model/ParsedTransaction.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Prefetch.h"
#include "platform/Regional.h"
#include "qbo/OFXParser.h"
#include "qbo/OFXText.h"
#include "qbo/OFXWriterState.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace tallyrix {

using namespace ofxtext;
using namespace ofxwriter;

namespace {

// First cut of NAME and MEMO before the ASCII reduction, which may lengthen a text (ß -> ss).
constexpr qsizetype kPreReductionLength = 255;
// Characters of NAME that enter the deterministic reference.
constexpr qsizetype kHashedNameLength = 30;

// A line or tag of the transaction record, made once: a record is written for every row. The
// lines take its text; the bytes take its ASCII, the same in every code page of the writer.
struct TFixedText {
    explicit TFixedText(const char* ascii) : text(QString::fromLatin1(ascii)), bytes(ascii) {}
    operator const QString&() const { return text; }

    QString text;
    QByteArray bytes;
};

const TFixedText kStmtTrnStart("<STMTTRN>");
const TFixedText kStmtTrnEnd("</STMTTRN>");
const TFixedText kInvBankTranStart("<INVBANKTRAN>");
const TFixedText kInvBankTranEnd("</INVBANKTRAN>");
const TFixedText kTrnTypeCredit("<TRNTYPE>CREDIT");
const TFixedText kTrnTypeDebit("<TRNTYPE>DEBIT");
const TFixedText kTrnTypeCheck("<TRNTYPE>CHECK");
const QString kDtPostedTag = QStringLiteral("<DTPOSTED>");
const TFixedText kTrnAmtTag("<TRNAMT>");
const TFixedText kFitIdTag("<FITID>");
const TFixedText kCheckNumTag("<CHECKNUM>");
const TFixedText kNameTag("<NAME>");
const TFixedText kMemoTag("<MEMO>");
const TFixedText kSubAcctFundCash("<SUBACCTFUND>CASH");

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
    void line(const TFixedText& whole) {
        putAscii(whole.bytes);
        endLine();
    }
    void line(const TFixedText& tag, QStringView text) {
        putAscii(tag.bytes);
        put(text);
        endLine();
    }
    void spacedLine(const TFixedText& tag, QStringView text) {
        putAscii(tag.bytes);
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
    void putAscii(const QByteArray& ascii) {
        std::memcpy(room(ascii.size()), ascii.constData(), static_cast<std::size_t>(ascii.size()));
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
template <typename Sink> void appendElement(Sink& out, const TFixedText& tag, QStringView value) {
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
template <typename Sink> void appendFitted(Sink& out, const TFixedText& tag, const FittedText& f) {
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
                                  UpperAscii(name.spaced().left(kHashedNameLength)))
                                     .toUtf8();
        hash = Fnv1a32(input.constData(), input.size());
    }
    QChar text[11];
    text[0] = u'R';
    return QString(text, WriteDecimal(text + 1, hash) - text);
}

// The longest generated reference: "R", the timestamp digits and a 32-bit number.
constexpr qsizetype kGeneratedReferenceLength = 1 + kTimestampDigitsLength + 10;

// "R", the local date and time now with milliseconds, and the process's next reference number,
// written to text (kGeneratedReferenceLength units); returns its length. timestamp and number
// receive what its digits show.
qsizetype writeGeneratedReference(QChar* text, std::uint64_t& timestamp, std::uint32_t& number) {
    static_assert(sizeof(DocumentState::stampDigits) == kTimestampDigitsLength * sizeof(QChar));
    const std::uint32_t counter = ++ofxwriter::ReferenceCounter();
    DocumentState& doc = Document();
    // Sixty-four records are written in some twenty microseconds, well below the millisecond the
    // digits show: the clock is read for every 64th reference only (a document's first included).
    constexpr std::uint32_t kReferencesPerClockRead = 64;
    if (doc.stampUses++ % kReferencesPerClockRead == 0) {
        int offset = 0;
        const qint64 milliseconds = TClock::NowMSecs(offset);
        if (milliseconds != doc.stampMilliseconds || offset != doc.stampOffset) {
            const QDateTime now = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::OffsetFromUTC, offset);
            WriteTimestampDigits(doc.stampDigits, now.date(), now.time());
            doc.stampValue = 0;
            for (const QChar digit : doc.stampDigits)
                doc.stampValue = doc.stampValue * 10 + (digit.unicode() - u'0');
            doc.stampMilliseconds = milliseconds;
            doc.stampOffset = offset;
        }
    }
    timestamp = doc.stampValue;
    number = counter;
    text[0] = u'R';
    std::copy(doc.stampDigits, doc.stampDigits + kTimestampDigitsLength, text + 1);
    return WriteDecimal(text + 1 + kTimestampDigitsLength, counter) - text;
}

// The FITIDs written so far for the account.
AccountFitids& fitidsOf(const TParsedAccount* account) {
    DocumentState& doc = Document();
    if (!doc.accountFitids || doc.fitidAccount != account) {
        doc.accountFitids = &doc.fitids[account]; // stays valid: the map never moves its values
        doc.fitidAccount = account;
    }
    return *doc.accountFitids;
}

// FITIDs must be unique within a statement, or importers drop the repeated transaction. The first
// use of a FITID in an account keeps it; later uses get "-2", "-3", ... in the order written, so
// converting the same statement again gives the same FITIDs.
QString uniqueFitid(const TParsedAccount* account, const QString& fitid) {
    AccountFitids& seen = fitidsOf(account);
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

    const bool western = Settings().encoding == kWestern;
    FittedText name, memo;
    fitText(t->MappedPayee(), kNameLength, western, name);
    // The memo limit of the settings may exceed what OFX allows, or be negative (no limit).
    const bool memoCapped = s.memoLimit < 0 || s.memoLimit > kMemoLength;
    fitText(t->Memo(), memoCapped ? kMemoLength : s.memoLimit, western, memo);
    bool memoCut = memoCapped && memo.cut;
    if (hasAngleBrackets(t->CheckNum())) t->SetCheckNum(withoutTags(t->CheckNum()));

    // A reference that is blank once cleaned would leave the record without its required FITID.
    const TParsedAccount* account = owner ? owner : doc.statementAccount;
    QString fitid = sourceReference(t->Reference());
    if (fitid.isEmpty() && s.deterministicReference)
        fitid = deterministicReference(QStringView(dateDigits, kDateTimeDigitsLength), amountView, name);
    if (!fitid.isEmpty()) {
        appendElement(out, kFitIdTag, uniqueFitid(account, fitid));
    } else {
        // A generated reference is new in nearly every case: it is written from where it was
        // made, and only one that came before (a source reference of its very shape) takes the
        // way of repeated references.
        QChar generated[kGeneratedReferenceLength];
        std::uint64_t timestamp = 0;
        std::uint32_t number = 0;
        const QStringView view(generated, writeGeneratedReference(generated, timestamp, number));
        // (The counter wraps to 0 after four billion references: "R...0" is no generated shape.)
        FitidSet& used = fitidsOf(account).used;
        if (number != 0 ? used.insertGenerated(view, timestamp, number) : used.insert(view))
            out.line(kFitIdTag, view); // "R" and digits: nothing to clean or trim
        else
            appendElement(out, kFitIdTag, uniqueFitid(account, view.toString()));
    }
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

// --- A long run of records on two threads -------------------------------------------------------
//
// A long run of one statement's records is cut into pieces of consecutive records. The calling
// thread writes some pieces as always; a second thread formats the others ahead, each against a
// document state and a reference counter of its own that start where the document will stand when
// the piece's turn comes: the counter from the number of references the records before it take
// (counted, half of the pieces by each thread, before either writes: writing a record changes its
// split parts, which the count reads). In its turn the piece is checked against the document: it
// is taken, and its FITIDs, notes and counter merged, when the counter stands where the piece
// assumed and no FITID of the piece was written before; otherwise it is written again the usual
// way. Either way the bytes are those of the records written one after the other; only the moments
// read from the clock differ.

std::size_t gRecordsPerPiece = 8192;
// Of every kPieceCycle pieces the calling thread formats the first kPiecesOnCaller and the second
// thread the others: the calling thread also hands every piece's bytes out and merges.
constexpr std::size_t kPieceCycle = 2;
constexpr std::size_t kPiecesOnCaller = 1;
constexpr std::size_t kPiecesAhead = 3; // pieces formatted ahead and not taken yet, at most
std::size_t gPiecesTaken = 0;
std::size_t gPiecesRedone = 0;

bool formattedBeside(std::size_t piece) {
    return piece % kPieceCycle >= kPiecesOnCaller;
}

// Whether the reference of a record gives no FITID, so that writing it generates one.
bool generatesReference(const TParsedTransaction* t) {
    const QString& reference = t->Reference();
    return reference.isEmpty() || sourceReference(reference).isEmpty();
}

// How far ahead the passes over the records ask for the next record's memory.
constexpr std::size_t kRecordsAhead = 8;

// Asks for the memory of record i + ahead of ts, when it is before end, while record i is worked on.
void askAhead(TParsedTransaction* const* ts, std::size_t i, std::size_t end, std::size_t bytes,
              std::size_t ahead = kRecordsAhead) {
    if (i + ahead < end) PrefetchForRead(ts[i + ahead], bytes);
}

// How many generated references writing t takes (the test of writeTransaction and writeSplitParts),
// with deterministic references off.
std::uint32_t referencesTaken(const TParsedTransaction* t, bool splitSeparate) {
    if (t->SplitParent() && splitSeparate) {
        std::uint32_t n = 0;
        for (const TParsedTransaction* part : t->Split())
            if (part->SplitAmount() != 0 && generatesReference(part)) ++n;
        return n;
    }
    return generatesReference(t) ? 1 : 0;
}

// Appends the records [from, to) of ts to out as WriteTransactionBytes does, handing out to emit
// (and emptying it) whenever it holds flushSize bytes.
void appendRecords(QByteArray& out, TParsedTransaction* const* ts, std::size_t from, std::size_t to,
                   int codePage, qsizetype flushSize, const std::function<void(const QByteArray&)>& emit) {
    for (std::size_t i = from; i < to; ++i) {
        askAhead(ts, i, to, sizeof(TParsedTransaction));
        WriteTransactionBytes(out, ts[i], codePage);
        if (out.size() >= flushSize) {
            emit(out);
            out.resize(0);
        }
    }
}

struct Piece {
    QByteArray bytes;
    DocumentState document;
    std::uint32_t counterBefore = 0;
    std::uint32_t counterAfter = 0;
};

// The calling thread's data is kept apart from what the second thread reads for every record (the
// list of records) or writes (a piece): on one cache line, the calling thread's writes would
// take the line away from the other processor at every record, which made both threads slower by
// half.
class RunWriter {
public:
    RunWriter(const std::vector<TParsedTransaction*>& ts, int codePage)
        : FTs(ts.data()), FCount(ts.size()), FCodePage(codePage),
          FPieces((ts.size() + gRecordsPerPiece - 1) / gRecordsPerPiece), FSlots(new Piece[kPiecesAhead]) {
        const DocumentState& doc = Document();
        FStart.zoneSuffix = doc.zoneSuffix;
        FStart.statementAccount = doc.statementAccount;
        FStart.statementOpen = doc.statementOpen;
        FStart.statementKind = doc.statementKind;
        FCounterBefore.assign(FPieces, 0);
    }
    ~RunWriter() {
        if (!FThread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(FLock);
            FStop = true;
        }
        FChanged.notify_all();
        FThread.join();
    }

    void write(QByteArray& out, qsizetype flushSize, const std::function<void(const QByteArray&)>& emit) {
        try {
            FThread = std::thread([this] { formatAhead(); });
        } catch (const std::system_error&) {
            // No second thread: every piece is written here.
        }
        // The references of the first half of the pieces are counted here, those of the second
        // half by the other thread; then each piece learns the counter before it. (Alone, this
        // thread writes every piece the usual way and needs no count.)
        if (FThread.joinable()) {
            countReferences(0, FPieces / 2, FCounterBefore.data());
            {
                std::unique_lock<std::mutex> lock(FLock);
                FChanged.wait(lock, [&] { return FCountedBeside || FGaveUp; });
                std::uint32_t counter = ReferenceCounter();
                for (std::uint32_t& before : FCounterBefore)
                    counter += std::exchange(before, counter);
                FCountersReady = true;
            }
            FChanged.notify_all();
        }
        for (std::size_t k = 0; k < FPieces; ++k) {
            Piece* ahead = formattedBeside(k) ? waitFor(k) : nullptr;
            if (ahead && merge(*ahead)) {
                if (!out.isEmpty()) {
                    emit(out);
                    out.resize(0);
                }
                emit(ahead->bytes);
                ++gPiecesTaken;
            } else {
                if (ahead) ++gPiecesRedone;
                appendRecords(out, FTs, pieceStart(k), pieceEnd(k), FCodePage, flushSize, emit);
            }
            if (ahead) release();
        }
    }

private:
    Piece& slotOf(std::size_t beside) { return FSlots[beside % kPiecesAhead]; }

    // The piece k (formatted beside) once the second thread is done with it; null when it stopped.
    Piece* waitFor(std::size_t k) {
        const std::size_t beside = besideIndex(k);
        std::unique_lock<std::mutex> lock(FLock);
        FChanged.wait(lock, [&] { return FFormatted > beside || FGaveUp || !FThread.joinable(); });
        return FFormatted > beside ? &slotOf(beside) : nullptr;
    }
    // The piece formatted beside that the calling thread took last is done with.
    void release() {
        {
            std::lock_guard<std::mutex> lock(FLock);
            ++FTaken;
        }
        FChanged.notify_all();
    }
    // The records of piece k.
    static std::size_t pieceStart(std::size_t k) { return k * gRecordsPerPiece; }
    std::size_t pieceEnd(std::size_t k) const { return std::min(FCount, (k + 1) * gRecordsPerPiece); }
    // The position of piece k among those formatted beside.
    static std::size_t besideIndex(std::size_t k) {
        return k / kPieceCycle * (kPieceCycle - kPiecesOnCaller) + k % kPieceCycle - kPiecesOnCaller;
    }

    // Takes a piece formatted beside into the document, when it holds what writing it here would.
    bool merge(Piece& p) {
        std::uint32_t& counter = ReferenceCounter();
        if (p.counterBefore != counter) return false;
        DocumentState& doc = Document();
        for (const auto& [account, fitids] : p.document.fitids) {
            const auto it = doc.fitids.find(account);
            if (it != doc.fitids.end() && it->second.used.overlaps(fitids.used)) return false;
        }
        for (const auto& [account, fitids] : p.document.fitids) {
            AccountFitids& kept = doc.fitids[account]; // the map never moves its values
            kept.used.absorb(fitids.used);
            for (auto it = fitids.nextSuffix.cbegin(); it != fitids.nextSuffix.cend(); ++it)
                kept.nextSuffix.insert(it.key(), it.value());
        }
        for (const QString& note : std::as_const(p.document.notes))
            AddNote(note);
        doc.memosCut += p.document.memosCut;
        counter = p.counterAfter;
        return true;
    }

    // The references the records of pieces [from, to) take, into counts.
    void countReferences(std::size_t from, std::size_t to, std::uint32_t* counts) const {
        const WriterSettings& s = Settings();
        if (s.deterministicReference) return;
        for (std::size_t k = from; k < to; ++k) {
            std::uint32_t n = 0;
            for (std::size_t i = pieceStart(k), end = pieceEnd(k); i < end; ++i) {
                askAhead(FTs, i, FCount, 64, 2 * kRecordsAhead); // only the line the test reads
                n += referencesTaken(FTs[i], s.splitSeparate);
            }
            counts[k] = n;
        }
    }

    // The second thread: counts the references of the second half of the pieces, then formats
    // its pieces in order, each once the calling thread took the one formatted kPiecesAhead before
    // it.
    void formatAhead() {
        TParsedTransaction* const* const ts = FTs;
        std::size_t beside = 0;
        try {
            std::vector<std::uint32_t> counts(FPieces, 0);
            countReferences(FPieces / 2, FPieces, counts.data());
            {
                std::unique_lock<std::mutex> lock(FLock);
                std::copy(counts.begin() + FPieces / 2, counts.end(), FCounterBefore.begin() + FPieces / 2);
                FCountedBeside = true;
                FChanged.notify_all();
                FChanged.wait(lock, [&] { return FStop || FCountersReady; });
                if (FStop) return;
            }
            for (std::size_t k = 0; k < FPieces; ++k) {
                if (!formattedBeside(k)) continue;
                {
                    std::unique_lock<std::mutex> lock(FLock);
                    FChanged.wait(lock, [&] { return FStop || FTaken + kPiecesAhead > beside; });
                    if (FStop) return;
                }
                Piece& p = slotOf(beside);
                p.bytes.resize(0); // keeps the capacity of a piece taken before
                p.document = FStart;
                p.counterBefore = FCounterBefore[k];
                std::uint32_t counter = p.counterBefore;
                {
                    const LocalDocument local(p.document, counter);
                    ByteSink sink(p.bytes, FCodePage);
                    for (std::size_t i = pieceStart(k), end = pieceEnd(k); i < end; ++i) {
                        askAhead(ts, i, end, sizeof(TParsedTransaction));
                        writeTransaction(sink, ts[i], ts[i]->Account());
                    }
                }
                p.counterAfter = counter;
                {
                    std::lock_guard<std::mutex> lock(FLock);
                    ++FFormatted;
                    ++beside;
                }
                FChanged.notify_all();
            }
        } catch (...) {
            // Out of memory, most likely: the calling thread writes the rest itself.
            {
                std::lock_guard<std::mutex> lock(FLock);
                FGaveUp = true;
            }
            FChanged.notify_all();
        }
    }

    TParsedTransaction* const* const FTs;
    const std::size_t FCount;
    const int FCodePage;
    const std::size_t FPieces;
    DocumentState FStart; // what a piece's own document starts from
    std::vector<std::uint32_t> FCounterBefore;
    const std::unique_ptr<Piece[]> FSlots; // on the heap, away from the calling thread's stack

    std::mutex FLock;
    std::condition_variable FChanged;
    std::size_t FFormatted = 0; // pieces formatted beside so far
    std::size_t FTaken = 0;     // of those, the ones the calling thread is done with
    bool FStop = false;
    bool FGaveUp = false;
    bool FCountedBeside = false; // the second thread counted its half of the pieces
    bool FCountersReady = false; // FCounterBefore holds the counter before each piece
    std::thread FThread;
};

} // namespace

namespace ofxwriter {

void WriteTransactionRun(QByteArray& out, const std::vector<TParsedTransaction*>& ts, int codePage,
                         qsizetype flushSize, const std::function<void(const QByteArray&)>& emit) {
    if (ts.size() < 4 * gRecordsPerPiece) {
        appendRecords(out, ts.data(), 0, ts.size(), codePage, flushSize, emit);
        return;
    }
    RunWriter(ts, codePage).write(out, flushSize, emit);
}

namespace detail {
void SetRecordsPerPieceForTests(std::size_t records) {
    gRecordsPerPiece = records ? records : 8192;
}
std::size_t PiecesTakenForTests() {
    return gPiecesTaken;
}
std::size_t PiecesRedoneForTests() {
    return gPiecesRedone;
}
} // namespace detail

void WriteTransactionLines(QStringList& lines, TParsedTransaction* t) {
    LineSink out(lines);
    writeTransaction(out, t, t->Account());
}

void WriteTransactionBytes(QByteArray& bytes, TParsedTransaction* t, int codePage) {
    ByteSink sink(bytes, codePage);
    writeTransaction(sink, t, t->Account());
}

} // namespace ofxwriter
} // namespace tallyrix
