#include "qbo/QboCheck.h"

#include "platform/CodePage.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <array>

namespace tallyrix {
namespace {

// Kinds of finding; each is listed at most kMaxFindingsPerKind times.
enum class Kind {
    Header, Charset, Control, Markup, Structure, Missing, NoValue, Word, Date, DateRange, Amount,
    Length, Fitid, Entity, Count
};

// Elements that hold other elements. An element not listed counts as one too when it has no value
// and the file closes it somewhere.
const QSet<QString>& Aggregates() {
    static const QSet<QString> names = {
        "OFX", "SIGNONMSGSRSV1", "SONRS", "STATUS", "FI", "BANKMSGSRSV1", "STMTTRNRS", "STMTRS",
        "BANKACCTFROM", "BANKACCTTO", "BANKTRANLIST", "STMTTRN", "LEDGERBAL", "AVAILBAL", "CCACCTTO",
        "CREDITCARDMSGSRSV1", "CCSTMTTRNRS", "CCSTMTRS", "CCACCTFROM", "INVSTMTMSGSRSV1", "INVSTMTTRNRS",
        "INVSTMTRS", "INVACCTFROM", "INVTRANLIST", "INVBANKTRAN", "INVPOSLIST", "INVBAL", "INVTRAN",
        "SECID", "SECLISTMSGSRSV1", "SECLIST", "PAYEE", "CURRENCY", "ORIGCURRENCY", "BALLIST", "BAL",
        "BUYSTOCK", "SELLSTOCK", "BUYMF", "SELLMF", "INCOME", "INVBUY", "INVSELL", "REINVEST",
        "STOCKINFO", "MFINFO", "SECINFO", "POSSTOCK", "POSMF", "INVPOS", "TRANSFER", "INVEXPENSE"};
    return names;
}

// The children an aggregate needs, and why.
struct Requirement {
    const char* aggregate;
    std::array<const char*, 4> children;
};
const Requirement kRequirements[] = {
    {"OFX", {"SIGNONMSGSRSV1"}},
    {"SONRS", {"STATUS", "DTSERVER", "LANGUAGE"}},
    {"STATUS", {"CODE", "SEVERITY"}},
    {"STMTTRNRS", {"TRNUID", "STATUS"}},
    {"CCSTMTTRNRS", {"TRNUID", "STATUS"}},
    {"INVSTMTTRNRS", {"TRNUID", "STATUS"}},
    {"STMTRS", {"CURDEF", "BANKACCTFROM", "LEDGERBAL"}},
    {"CCSTMTRS", {"CURDEF", "CCACCTFROM", "LEDGERBAL"}},
    {"INVSTMTRS", {"DTASOF", "CURDEF", "INVACCTFROM"}},
    {"BANKACCTFROM", {"BANKID", "ACCTID", "ACCTTYPE"}},
    {"CCACCTFROM", {"ACCTID"}},
    {"INVACCTFROM", {"BROKERID", "ACCTID"}},
    {"BANKTRANLIST", {"DTSTART", "DTEND"}},
    {"INVTRANLIST", {"DTSTART", "DTEND"}},
    {"LEDGERBAL", {"BALAMT", "DTASOF"}},
    {"AVAILBAL", {"BALAMT", "DTASOF"}},
    {"STMTTRN", {"TRNTYPE", "DTPOSTED", "TRNAMT", "FITID"}},
};

// The longest values OFX 1.02 allows.
struct LengthLimit {
    QLatin1String name;
    qsizetype limit;
};
const LengthLimit kLengthLimits[] = {
    {QLatin1String("NAME"), 32},     {QLatin1String("MEMO"), 255},  {QLatin1String("FITID"), 255},
    {QLatin1String("CHECKNUM"), 12}, {QLatin1String("ACCTID"), 22}, {QLatin1String("BANKID"), 9},
};

const QSet<QString>& TrnTypes() {
    static const QSet<QString> words = {"CREDIT", "DEBIT",   "INT",  "DIV",       "FEE",         "SRVCHG",
                                        "DEP",    "ATM",     "POS",  "XFER",      "CHECK",       "PAYMENT",
                                        "CASH",   "DIRECTDEP", "DIRECTDEBIT", "REPEATPMT", "OTHER"};
    return words;
}
const QSet<QString>& AcctTypes() {
    static const QSet<QString> words = {"CHECKING", "SAVINGS", "MONEYMRKT", "CREDITLINE"};
    return words;
}
// Amounts of investment records, which may carry more decimals than money amounts.
const QSet<QString>& OtherAmounts() {
    static const QSet<QString> names = {"TOTAL", "UNITS", "UNITPRICE", "COMMISSION", "FEES",
                                        "TAXES", "MKTVAL", "MARKUP", "MARKDOWN", "LOAD"};
    return names;
}

// The character sets an OFX 1.x header may declare with ENCODING:USASCII, by CHARSET value.
enum class CharsetMode { Ascii, Windows1252, Latin1, Decoded, Utf8 };

bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' ||
           u == u'_' || u == u'-';
}

bool isBlank(char16_t u) {
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u'\f' || u == u'\v';
}

QStringView trimmed(QStringView s) {
    while (!s.isEmpty() && isBlank(s.front().unicode()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back().unicode()))
        s.chop(1);
    return s;
}

// The length of a valid UTF-8 sequence starting at p (of at most n bytes), 0 when there is none.
int utf8Sequence(const unsigned char* p, qsizetype n) {
    const unsigned char b = p[0];
    int len;
    char32_t min;
    char32_t cp;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) len = 2, min = 0x80, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) len = 3, min = 0x800, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) len = 4, min = 0x10000, cp = b & 0x07;
    else return 0;
    if (n < len) return 0;
    for (int k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// A date of OFX: YYYYMMDD, optionally HHMMSS, ".XXX" and "[offset:ZONE]". day receives YYYYMMDD as a
// number; false with why when the text is no such date.
bool parseDate(QStringView v, int& day, QString& why) {
    qsizetype digits = 0;
    while (digits < v.size() && v[digits].isDigit() && v[digits].unicode() < 128)
        ++digits;
    if (digits != 8 && digits != 14) {
        why = QStringLiteral("it must begin with the date as YYYYMMDD or YYYYMMDDHHMMSS");
        return false;
    }
    const auto num = [&](int from, int len) { return v.mid(from, len).toInt(); };
    const QDate date(num(0, 4), num(4, 2), num(6, 2));
    if (!date.isValid() || date.year() < 1000) {
        why = QStringLiteral("there is no such day");
        return false;
    }
    if (digits == 14 && (num(8, 2) > 23 || num(10, 2) > 59 || num(12, 2) > 59)) {
        why = QStringLiteral("there is no such time of day");
        return false;
    }
    qsizetype i = digits;
    if (i < v.size() && v[i] == u'.') {
        const qsizetype start = ++i;
        while (i < v.size() && v[i].isDigit() && v[i].unicode() < 128)
            ++i;
        if (i - start != 3 || digits != 14) {
            why = QStringLiteral("the milliseconds after the seconds must be three digits");
            return false;
        }
    }
    if (i < v.size() && v[i] == u'[') {
        const qsizetype close = v.indexOf(u']', i);
        QStringView zone = close < 0 ? QStringView() : v.mid(i + 1, close - i - 1);
        const qsizetype colon = zone.indexOf(u':');
        if (colon >= 0) zone = zone.first(colon);
        bool ok = false;
        const double hours = zone.toString().toDouble(&ok);
        if (close < 0 || !ok || hours < -12 || hours > 14 || close + 1 != v.size()) {
            why = QStringLiteral("the time zone must read [hours] or [hours:NAME]");
            return false;
        }
        i = v.size();
    }
    if (i != v.size()) {
        why = QStringLiteral("it has text after the date");
        return false;
    }
    day = date.year() * 10000 + date.month() * 100 + date.day();
    return true;
}

class Checker {
public:
    explicit Checker(QByteArrayView bytes) : FBytes(bytes) {}

    TQboVerdict Run(std::vector<TQboFinding>& findings);

private:
    struct Child {
        QString name;
        int line = 0;
    };
    struct Open {
        QString name;
        int line = 0;
        std::vector<Child> children; // the first of each name, at most kMaxChildNames
        int tranList = -1;           // stack index of the enclosing transaction list, -1: none
        int startDay = -1, endDay = -1; // of a transaction list: its DTSTART and DTEND
        QString fitid;
        int fitidLine = 0;
        QString bankId, acctId; // of an account aggregate
    };
    static constexpr std::size_t kMaxChildNames = 64;

    void report(Kind kind, int line, const QString& text);
    bool readHeader();
    void checkBytes();
    void tokenize(const QString& text, int firstLine);
    void startTag(const QString& name, int line, QStringView value);
    void endTag(const QString& name, int line);
    void closeTop();
    void dataElement(const QString& name, int line, QStringView rawValue);
    QString decodeEntities(const QString& name, int line, QStringView value);

    QByteArrayView FBytes;
    std::vector<TQboFinding> FFindings;
    std::array<int, static_cast<int>(Kind::Count)> FCounts{};
    bool FUnreadable = false;

    qsizetype FBodyStart = 0; // offset of the first "<"
    int FBodyLine = 1;
    bool FBom = false;
    QHash<QString, QString> FHeader;
    CharsetMode FCharset = CharsetMode::Windows1252;
    int FCodePage = TCodePage::Windows1252;

    QSet<QString> FEndNames;
    std::vector<Open> FStack;
    QHash<QString, int> FOpenCount;
    qsizetype FToken = 0;       // number of the current tag
    qsizetype FDataToken = -1;  // number of the last data element's tag
    QString FDataName;
    bool FSawOfx = false, FSawIntuBid = false;
    int FSonrsLine = 0;
    QString FAccount; // key of the account of the statement being read
    QHash<QString, QHash<QString, int>> FFitids; // per account: FITID -> line
};

void Checker::report(Kind kind, int line, const QString& text) {
    if (++FCounts[static_cast<int>(kind)] <= TQboCheck::kMaxFindingsPerKind) FFindings.push_back({line, text});
}

TQboVerdict Checker::Run(std::vector<TQboFinding>& findings) {
    if (readHeader()) {
        checkBytes();
        const QByteArrayView body = FBytes.sliced(FBodyStart);
        tokenize(TCodePage::Decode(body, FCodePage), FBodyLine);
    }
    std::stable_sort(FFindings.begin(), FFindings.end(),
                     [](const TQboFinding& a, const TQboFinding& b) { return a.Line < b.Line; });
    for (int k = 0; k < static_cast<int>(Kind::Count); ++k)
        if (FCounts[k] > TQboCheck::kMaxFindingsPerKind)
            FFindings.push_back({0, QStringLiteral("%1 more findings of the same kind are not listed.")
                                        .arg(FCounts[k] - TQboCheck::kMaxFindingsPerKind)});
    findings = std::move(FFindings);
    if (FUnreadable) return TQboVerdict::Unreadable;
    return findings.empty() ? TQboVerdict::Clean : TQboVerdict::Rejected;
}

// The header block: KEY:VALUE items up to the first "<", one per line (some writers put several on
// one line; they are read too). False when the bytes are no OFX 1.x SGML at all.
bool Checker::readHeader() {
    qsizetype i = 0;
    if (FBytes.startsWith(QByteArrayView("\xEF\xBB\xBF"))) {
        FBom = true;
        i = 3;
    }
    const qsizetype lt = FBytes.indexOf('<', i);
    FBodyStart = lt < 0 ? FBytes.size() : lt;
    const QByteArrayView head = FBytes.sliced(i, FBodyStart - i);
    if (lt >= 0 && FBytes.sliced(lt).first(std::min<qsizetype>(5, FBytes.size() - lt)).toByteArray().toLower() == "<?xml") {
        FUnreadable = true;
        report(Kind::Header, 1, QStringLiteral("This is an OFX 2 (XML) file; only OFX 1.x SGML files are checked."));
        return false;
    }
    const bool hasOfxHeader = head.indexOf(QByteArrayView("OFXHEADER")) >= 0;
    if (!hasOfxHeader && FBytes.indexOf(QByteArrayView("<OFX>")) < 0) {
        FUnreadable = true;
        report(Kind::Header, 0, QStringLiteral("This is no OFX file: neither the header OFXHEADER:100 nor <OFX> is in it."));
        return false;
    }

    struct Item {
        QString key, value;
        int line;
    };
    std::vector<Item> items;
    int line = 1;
    qsizetype k = 0;
    while (k < head.size()) {
        const char c = head[k];
        if (c == '\n' || (c == '\r' && (k + 1 >= head.size() || head[k + 1] != '\n'))) ++line;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++k;
            continue;
        }
        qsizetype end = k;
        while (end < head.size() && head[end] != ' ' && head[end] != '\t' && head[end] != '\r' && head[end] != '\n')
            ++end;
        const QString token = QString::fromLatin1(head.sliced(k, end - k));
        const qsizetype colon = token.indexOf(u':');
        if (colon <= 0)
            report(Kind::Header, line, QStringLiteral("\"%1\" in the header block is no KEY:VALUE line.").arg(token.left(40)));
        else
            items.push_back({token.left(colon).toUpper(), token.mid(colon + 1), line});
        k = end;
    }
    FBodyLine = line;

    struct Expected {
        const char* key;
        QStringList values; // empty: any value
    };
    const Expected expected[] = {
        {"OFXHEADER", {"100"}},
        {"DATA", {"OFXSGML"}},
        {"VERSION", {"102", "103", "151", "160"}},
        {"SECURITY", {"NONE", "TYPE1"}},
        {"ENCODING", {"USASCII", "UTF-8"}},
        {"CHARSET", {}},
        {"COMPRESSION", {"NONE"}},
        {"OLDFILEUID", {}},
        {"NEWFILEUID", {}},
    };
    if (items.empty() || items.front().key != QLatin1String("OFXHEADER"))
        report(Kind::Header, items.empty() ? 1 : items.front().line,
               QStringLiteral("The file must begin with the header line OFXHEADER:100."));
    for (const Item& item : items) {
        if (FHeader.contains(item.key)) {
            report(Kind::Header, item.line, QStringLiteral("The header names %1 twice.").arg(item.key));
            continue;
        }
        FHeader.insert(item.key, item.value);
        const auto known = std::find_if(std::begin(expected), std::end(expected),
                                        [&](const Expected& e) { return item.key == QLatin1String(e.key); });
        if (known == std::end(expected))
            report(Kind::Header, item.line, QStringLiteral("%1 is no header line of OFX 1.x.").arg(item.key));
        else if (!known->values.isEmpty() && !known->values.contains(item.value.toUpper()))
            report(Kind::Header, item.line,
                   QStringLiteral("%1:%2 in the header: importers expect %3.")
                       .arg(item.key, item.value, known->values.join(QStringLiteral(" or "))));
    }
    for (const Expected& e : expected)
        if (!FHeader.contains(QLatin1String(e.key)))
            report(Kind::Header, FBodyLine, QStringLiteral("The header block has no %1 line.").arg(QLatin1String(e.key)));

    // How the body is to be read.
    const QString encoding = FHeader.value(QStringLiteral("ENCODING")).toUpper();
    const QString charset = FHeader.value(QStringLiteral("CHARSET")).toUpper();
    if (encoding == QLatin1String("UTF-8")) {
        FCharset = CharsetMode::Utf8;
        FCodePage = TCodePage::Utf8;
    } else if (charset == QLatin1String("1252")) {
        FCharset = CharsetMode::Windows1252;
    } else if (charset == QLatin1String("ISO-8859-1") || charset == QLatin1String("8859-1")) {
        FCharset = CharsetMode::Latin1;
    } else if (charset.isEmpty() || charset == QLatin1String("NONE")) {
        FCharset = CharsetMode::Ascii;
    } else if (charset == QLatin1String("CSUNICODE")) {
        FCharset = CharsetMode::Utf8;
        FCodePage = TCodePage::Utf8;
        report(Kind::Header, 1, QStringLiteral("CHARSET:CSUNICODE belongs with ENCODING:UTF-8, not ENCODING:%1.")
                                    .arg(FHeader.value(QStringLiteral("ENCODING"))));
    } else {
        bool numeric = false;
        const int page = charset.toInt(&numeric);
        if (numeric && page != TCodePage::Utf8 && TCodePage::IsSupported(page)) {
            FCharset = CharsetMode::Decoded;
            FCodePage = page;
        } else {
            report(Kind::Header, 1, QStringLiteral("CHARSET:%1 is no character set importers know.").arg(charset));
        }
    }
    if (FBom && FCharset != CharsetMode::Utf8)
        report(Kind::Charset, 1,
               QStringLiteral("The file begins with a UTF-8 byte-order mark, but its header declares no UTF-8."));
    return true;
}

// Every byte against the character set the header declares, and control characters.
void Checker::checkBytes() {
    const auto* p = reinterpret_cast<const unsigned char*>(FBytes.data());
    const qsizetype n = FBytes.size();
    int line = 1;
    int utf8Line = 0;      // first line of a UTF-8 sequence in a single-byte file
    QString utf8Example;   // that sequence as the header's charset reads it and as meant
    bool onlyUtf8 = true;  // every non-ASCII byte is part of a UTF-8 sequence
    const bool singleByte = FCharset == CharsetMode::Windows1252 || FCharset == CharsetMode::Latin1 ||
                            (FCharset == CharsetMode::Decoded && FCodePage != TCodePage::Japanese932);
    for (qsizetype i = FBom ? 3 : 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b == '\n' || (b == '\r' && (i + 1 >= n || p[i + 1] != '\n'))) {
            ++line;
            continue;
        }
        if (b < 0x20 || b == 0x7F) {
            if (b != '\t' && b != '\r')
                report(Kind::Control, line,
                       QStringLiteral("A control character (byte 0x%1) that importers refuse.")
                           .arg(b, 2, 16, QLatin1Char('0')));
            continue;
        }
        if (b < 0x80) continue;
        if (FCharset == CharsetMode::Utf8) {
            const int len = utf8Sequence(p + i, n - i);
            if (len == 0)
                report(Kind::Charset, line,
                       QStringLiteral("Byte 0x%1 is no UTF-8, which the header declares.").arg(b, 2, 16));
            else
                i += len - 1;
            continue;
        }
        if (singleByte) {
            const int len = utf8Sequence(p + i, n - i);
            if (len > 1) {
                if (!utf8Line) {
                    utf8Line = line;
                    const QByteArrayView seq(reinterpret_cast<const char*>(p + i), len);
                    utf8Example = QStringLiteral("\"%1\" as \"%2\"")
                                      .arg(TCodePage::Decode(seq, TCodePage::Utf8), TCodePage::Decode(seq, FCodePage));
                }
                i += len - 1;
                continue;
            }
            onlyUtf8 = false;
        }
        if (FCharset == CharsetMode::Ascii)
            report(Kind::Charset, line,
                   QStringLiteral("Byte 0x%1 is no 7-bit ASCII, and the header declares no character set.")
                       .arg(b, 2, 16));
        else if (FCharset == CharsetMode::Windows1252 && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D))
            report(Kind::Charset, line, QStringLiteral("Byte 0x%1 stands for no character of CHARSET:1252.").arg(b, 2, 16));
        else if (FCharset == CharsetMode::Latin1 && b < 0xA0)
            report(Kind::Charset, line,
                   QStringLiteral("Byte 0x%1 is a control character in ISO-8859-1, which the header declares.").arg(b, 2, 16));
    }
    if (utf8Line && onlyUtf8)
        report(Kind::Charset, utf8Line,
               QStringLiteral("The text is UTF-8, but the header declares CHARSET:%1: an import reads %2.")
                   .arg(FHeader.value(QStringLiteral("CHARSET")), utf8Example));
}

// Tags and the text between them, with line numbers; hands each element to startTag, endTag and
// dataElement. The value of a start tag is the text up to the next "<".
void Checker::tokenize(const QString& text, int firstLine) {
    // End tags first: an element without a value is an aggregate when the file closes it.
    for (qsizetype at = text.indexOf(QLatin1String("</")); at >= 0; at = text.indexOf(QLatin1String("</"), at + 2)) {
        qsizetype e = at + 2;
        while (e < text.size() && isNameChar(text[e]))
            ++e;
        if (e > at + 2) FEndNames.insert(text.mid(at + 2, e - at - 2).toUpper());
    }

    const qsizetype n = text.size();
    int line = firstLine;
    QString pendingName; // a start tag waiting for its value
    int pendingLine = 0;
    qsizetype i = 0;
    const auto countLines = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k) {
            const char16_t u = text[k].unicode();
            if (u == u'\n' || (u == u'\r' && (k + 1 >= n || text[k + 1] != u'\n'))) ++line;
        }
    };
    while (true) {
        qsizetype lt = text.indexOf(u'<', i);
        if (lt < 0) lt = n;
        const QStringView segment = QStringView(text).sliced(i, lt - i);
        if (!pendingName.isNull()) {
            startTag(pendingName, pendingLine, segment);
            pendingName = QString();
        } else if (!trimmed(segment).isEmpty()) {
            report(Kind::Markup, line,
                   QStringLiteral("Text \"%1\" stands outside any element.").arg(trimmed(segment).left(40).toString()));
        }
        countLines(i, lt);
        if (lt >= n) break;
        ++FToken;
        const int tagLine = line;
        if (lt + 1 < n && (text[lt + 1] == u'!' || text[lt + 1] == u'?')) {
            // A comment or declaration: skipped.
            const qsizetype gt = text.indexOf(u'>', lt);
            const qsizetype end = gt < 0 ? n : gt + 1;
            countLines(lt, end);
            i = end;
            continue;
        }
        qsizetype gt = lt + 1;
        while (gt < n && text[gt] != u'>' && text[gt] != u'<')
            ++gt;
        if (gt >= n || text[gt] == u'<') {
            report(Kind::Markup, tagLine, QStringLiteral("A tag that begins here has no closing \">\"."));
            countLines(lt, gt);
            i = gt;
            continue;
        }
        QStringView inner = trimmed(QStringView(text).sliced(lt + 1, gt - lt - 1));
        countLines(lt, gt);
        i = gt + 1;
        const bool closing = inner.startsWith(u'/');
        if (closing) inner = trimmed(inner.sliced(1));
        const bool validName = !inner.isEmpty() && std::all_of(inner.begin(), inner.end(), isNameChar);
        if (!validName) {
            report(Kind::Markup, tagLine, QStringLiteral("<%1> is no element name.").arg(inner.left(40).toString()));
            continue;
        }
        const QString name = inner.toString().toUpper();
        if (closing) {
            endTag(name, tagLine);
        } else {
            pendingName = name;
            pendingLine = tagLine;
        }
    }

    while (!FStack.empty()) {
        const Open& top = FStack.back();
        report(Kind::Structure, top.line, QStringLiteral("<%1> is never closed.").arg(top.name));
        closeTop();
    }
    if (!FSawOfx) report(Kind::Missing, 0, QStringLiteral("The file has no <OFX> element."));
    if (FSonrsLine && !FSawIntuBid)
        report(Kind::Missing, FSonrsLine,
               QStringLiteral("The sign-on has no <INTU.BID>: QuickBooks refuses a Web Connect file that does not name "
                              "the bank."));
}

void Checker::startTag(const QString& name, int line, QStringView rawValue) {
    const QStringView value = trimmed(rawValue);
    if (!FStack.empty() && FStack.back().children.size() < kMaxChildNames) {
        std::vector<Child>& children = FStack.back().children;
        if (std::none_of(children.begin(), children.end(), [&](const Child& c) { return c.name == name; }))
            children.push_back({name, line});
    }
    const bool aggregate = Aggregates().contains(name) || (value.isEmpty() && FEndNames.contains(name));
    if (!aggregate) {
        FDataToken = FToken;
        FDataName = name;
        if (FStack.empty())
            report(Kind::Structure, line, QStringLiteral("<%1> stands outside <OFX>.").arg(name));
        if (value.isEmpty())
            report(Kind::NoValue, line, QStringLiteral("<%1> has no value; importers refuse empty elements.").arg(name));
        else
            dataElement(name, line, value);
        return;
    }
    if (!value.isEmpty())
        report(Kind::Markup, line,
               QStringLiteral("Text \"%1\" stands directly inside <%2>, which holds only elements.")
                   .arg(value.left(40).toString(), name));
    if (name == QLatin1String("OFX")) {
        if (FSawOfx || !FStack.empty()) report(Kind::Structure, line, QStringLiteral("A second <OFX> element."));
        FSawOfx = true;
    } else if (FStack.empty()) {
        report(Kind::Structure, line, QStringLiteral("<%1> stands outside <OFX>.").arg(name));
    }
    Open open;
    open.name = name;
    open.line = line;
    open.tranList = FStack.empty() ? -1 : FStack.back().tranList;
    if (name == QLatin1String("BANKTRANLIST") || name == QLatin1String("INVTRANLIST"))
        open.tranList = static_cast<int>(FStack.size());
    if (name == QLatin1String("SONRS") && !FSonrsLine) FSonrsLine = line;
    if (name == QLatin1String("STMTRS") || name == QLatin1String("CCSTMTRS") || name == QLatin1String("INVSTMTRS"))
        FAccount = QStringLiteral("(statement on line %1)").arg(line);
    FStack.push_back(std::move(open));
    ++FOpenCount[name];
}

void Checker::endTag(const QString& name, int line) {
    if (FDataToken == FToken - 1 && FDataName == name) return; // the optional end tag of a data element
    if (FOpenCount.value(name) == 0) {
        report(Kind::Structure, line, QStringLiteral("</%1> closes no open <%1>.").arg(name));
        return;
    }
    while (FStack.back().name != name) {
        const Open& top = FStack.back();
        report(Kind::Structure, top.line,
               QStringLiteral("<%1> is not closed before </%2> on line %3.").arg(top.name, name).arg(line));
        closeTop();
    }
    closeTop();
}

// Checks the aggregate on top of the stack and takes it off.
void Checker::closeTop() {
    Open top = std::move(FStack.back());
    FStack.pop_back();
    --FOpenCount[top.name];
    const auto has = [&](const char* child) {
        return std::any_of(top.children.begin(), top.children.end(),
                           [&](const Child& c) { return c.name == QLatin1String(child); });
    };
    for (const Requirement& r : kRequirements) {
        if (top.name != QLatin1String(r.aggregate)) continue;
        for (const char* child : r.children)
            if (child && !has(child))
                report(Kind::Missing, top.line,
                       QStringLiteral("<%1> has no <%2>, which importers need.").arg(top.name, QLatin1String(child)));
    }
    if (top.startDay > 0 && top.endDay > 0 && top.startDay > top.endDay)
        report(Kind::DateRange, top.line, QStringLiteral("<%1> has a DTSTART after its DTEND.").arg(top.name));
    if (top.name == QLatin1String("BANKACCTFROM") || top.name == QLatin1String("CCACCTFROM") ||
        top.name == QLatin1String("INVACCTFROM"))
        FAccount = top.name + u'|' + top.bankId + u'|' + top.acctId;
}

QString Checker::decodeEntities(const QString& name, int line, QStringView value) {
    if (!value.contains(u'&')) return value.toString();
    static const std::pair<QLatin1String, QChar> entities[] = {
        {QLatin1String("amp"), QChar(u'&')},   {QLatin1String("lt"), QChar(u'<')},
        {QLatin1String("gt"), QChar(u'>')},    {QLatin1String("quot"), QChar(u'"')},
        {QLatin1String("apos"), QChar(u'\'')}, {QLatin1String("nbsp"), QChar(0xA0)},
    };
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'&') {
            out += c;
            continue;
        }
        qsizetype e = i + 1;
        while (e < value.size() && e - i <= 10 && (value[e].isLetterOrNumber() || value[e] == u'#'))
            ++e;
        const QStringView word = value.sliced(i + 1, e - i - 1);
        if (word.isEmpty() || !(word[0].isLetter() || word[0] == u'#')) {
            out += c; // "& " is plain text
            continue;
        }
        bool known = false;
        for (const auto& [entity, ch] : entities)
            if (word == entity) {
                out += ch;
                known = true;
            }
        if (!known && word.startsWith(u'#')) {
            bool ok = false;
            const uint code = word.sliced(1).toUInt(&ok);
            if (ok && code > 0 && code < 0x110000) {
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                known = true;
            }
        }
        if (!known) {
            report(Kind::Entity, line,
                   QStringLiteral("\"&%1\" in <%2> is read as an entity reference that OFX does not define; write "
                                  "\"&amp;\" for \"&\".")
                       .arg(word.toString(), name));
            out += c;
            continue;
        }
        i = e < value.size() && value[e] == u';' ? e : e - 1;
    }
    return out;
}

// The checks of one element with a value.
void Checker::dataElement(const QString& name, int line, QStringView rawValue) {
    const QString value = decodeEntities(name, line, rawValue);
    Open* parent = FStack.empty() ? nullptr : &FStack.back();

    for (const LengthLimit& l : kLengthLimits)
        if (name == l.name) {
            const qsizetype length = value.toUcs4().size();
            if (length > l.limit)
                report(Kind::Length, line,
                       QStringLiteral("<%1> has %2 characters; OFX allows %3, so an import may refuse the file or cut "
                                      "the value.")
                           .arg(name)
                           .arg(length)
                           .arg(l.limit));
        }

    if (name.startsWith(QLatin1String("DT"))) {
        int day = 0;
        QString why;
        if (!parseDate(value, day, why)) {
            report(Kind::Date, line, QStringLiteral("<%1>%2 is no OFX date: %3.").arg(name, value.left(40), why));
            day = -1;
        }
        if (parent && name == QLatin1String("DTSTART")) parent->startDay = day;
        if (parent && name == QLatin1String("DTEND")) parent->endDay = day;
        if (name == QLatin1String("DTPOSTED") && day > 0 && parent && parent->tranList >= 0) {
            const Open& list = FStack[static_cast<std::size_t>(parent->tranList)];
            if ((list.startDay > 0 && day < list.startDay) || (list.endDay > 0 && day > list.endDay))
                report(Kind::DateRange, line,
                       QStringLiteral("DTPOSTED %1 lies outside the statement's DTSTART..DTEND (line %2); importers "
                                      "may skip the transaction.")
                           .arg(value.left(8))
                           .arg(list.line));
        }
        return;
    }
    if (name == QLatin1String("TRNAMT") || name == QLatin1String("BALAMT") || OtherAmounts().contains(name)) {
        const bool money = name == QLatin1String("TRNAMT") || name == QLatin1String("BALAMT");
        qsizetype i = 0;
        if (i < value.size() && (value[i] == u'-' || value[i] == u'+')) ++i;
        qsizetype whole = 0, decimals = -1;
        bool comma = false, other = false;
        for (; i < value.size(); ++i) {
            const QChar c = value[i];
            if (c >= u'0' && c <= u'9') {
                if (decimals >= 0) ++decimals;
                else ++whole;
            } else if ((c == u'.' || c == u',') && decimals < 0) {
                comma = c == u',';
                decimals = 0;
            } else {
                other = true;
            }
        }
        if (other || (whole == 0 && decimals <= 0))
            report(Kind::Amount, line, QStringLiteral("<%1>%2 is no amount.").arg(name, value.left(40)));
        else if (comma)
            report(Kind::Amount, line,
                   QStringLiteral("<%1>%2 has a \",\" as decimal point; importers need \".\" and may read another "
                                  "amount or refuse the file.")
                       .arg(name, value));
        else if (money && decimals > 2)
            report(Kind::Amount, line,
                   QStringLiteral("<%1>%2 has more than two decimals.").arg(name, value));
        return;
    }
    if (name == QLatin1String("TRNTYPE") && !TrnTypes().contains(value)) {
        report(Kind::Word, line, QStringLiteral("TRNTYPE %1 is no transaction type of OFX.").arg(value.left(40)));
    } else if (name == QLatin1String("ACCTTYPE") && !AcctTypes().contains(value)) {
        report(Kind::Word, line,
               QStringLiteral("ACCTTYPE %1 is none of CHECKING, SAVINGS, MONEYMRKT, CREDITLINE.").arg(value.left(40)));
    } else if (name == QLatin1String("CURDEF") &&
               (value.size() != 3 || !std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))) {
        report(Kind::Word, line, QStringLiteral("CURDEF %1 is no currency code of three capital letters.").arg(value.left(40)));
    } else if (name == QLatin1String("INTU.BID")) {
        FSawIntuBid = true;
    } else if (parent && name == QLatin1String("BANKID")) {
        parent->bankId = value;
    } else if (parent && name == QLatin1String("ACCTID")) {
        parent->acctId = value;
    } else if (name == QLatin1String("FITID")) {
        QHash<QString, int>& seen = FFitids[FAccount];
        const auto it = seen.constFind(value);
        if (it != seen.cend())
            report(Kind::Fitid, line,
                   QStringLiteral("FITID %1 was used on line %2 for the same account already; importers skip the "
                                  "second transaction as imported before.")
                       .arg(value.left(60))
                       .arg(it.value()));
        else
            seen.insert(value, line);
    }
}

} // namespace

TQboVerdict TQboCheck::CheckBytes(QByteArrayView bytes, std::vector<TQboFinding>& findings) {
    Checker checker(bytes);
    return checker.Run(findings);
}

TQboVerdict TQboCheck::CheckFile(const QString& path, std::vector<TQboFinding>& findings) {
    findings.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        findings.push_back({0, QStringLiteral("The file cannot be read: %1.").arg(file.errorString())});
        return TQboVerdict::Unreadable;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        findings.push_back({0, QStringLiteral("The file cannot be read: %1.").arg(file.errorString())});
        return TQboVerdict::Unreadable;
    }
    return CheckBytes(bytes, findings);
}

} // namespace tallyrix
