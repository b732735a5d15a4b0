#include "qbo/OFXParser.h"

#include "model/ParsedAccount.h"
#include "model/ParsedTransaction.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Regional.h"
#include "qbo/OFXText.h"
#include "qbo/OFXWriterState.h"
#include "qbo/CurrencyList.h"

#include <utility>

namespace tallyrix {

using namespace ofxtext;
using namespace ofxwriter;

namespace {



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
    currency = UpperAscii(currency);
    if (isCurrencyCode(currency)) return currency;
    // A currency column may hold "N/A" or a symbol, which importers refuse as CURDEF: the default
    // currency stands in for it, or USD when that is no currency code either.
    QString fallback = UpperAscii(TrimControls(s.defaultCurrency));
    if (!isCurrencyCode(fallback)) fallback = kInitialCurrency;
    AddNote(QStringLiteral("\"%1\" is no currency code: written as %2.").arg(currency, fallback));
    return fallback;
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
    if (T) WriteTransactionLines(OFXLines, T);
}

void TOFXParser::AddTransactionBytes(QByteArray& out, TParsedTransaction* T, const QString& encodingName) {
    if (T) WriteTransactionBytes(out, T, encodingInfo(encodingName).codePage);
}

void TOFXParser::AddTransactionsBytes(QByteArray& out, const std::vector<TParsedTransaction*>& Ts,
                                      const QString& encodingName, qsizetype flushSize,
                                      const std::function<void(const QByteArray&)>& write) {
    WriteTransactionRun(out, Ts, encodingInfo(encodingName).codePage, flushSize, write);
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
