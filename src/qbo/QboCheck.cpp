/*
 * Checks the bytes of an OFX/QBO document for what importers refuse: broken tags, bad nesting,
 * missing required children, malformed dates and amounts, unknown type words, values over OFX 1.02
 * lengths, undefined entity references, and FITIDs repeated within one account. Run reads the
 * header, decodes the body with the code page it found, and hands the text to tokenize. Tokenize
 * sends each start tag to startTag, which pushes aggregates onto FStack and passes data elements
 * to dataElement. End tags go to endTag, which pops through closeTop; closeTop checks the closed
 * aggregate against kRequirements. Every finding goes through report, which caps each kind; Run
 * then sorts the findings by line.
 */
#include "qbo/QboCheck.h"

#include "platform/CodePage.h"
#include "qbo/QboCheckReader.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <array>

namespace tallyrix {
namespace qbocheck {
namespace {

// Elements that hold other elements. An element not listed counts as one too when it has no value
// and the file closes it somewhere.
const QSet<QString>& Aggregates() {
    // Built once on first use. The names are upper case because tokenize upper-cases every tag
    // name before looking it up.
    static const QSet<QString> names = {
        "OFX",          "SIGNONMSGSRSV1",  "SONRS",        "STATUS",
        "FI",           "BANKMSGSRSV1",    "STMTTRNRS",    "STMTRS",
        "BANKACCTFROM", "BANKACCTTO",      "BANKTRANLIST", "STMTTRN",
        "LEDGERBAL",    "AVAILBAL",        "CCACCTTO",     "CREDITCARDMSGSRSV1",
        "CCSTMTTRNRS",  "CCSTMTRS",        "CCACCTFROM",   "INVSTMTMSGSRSV1",
        "INVSTMTTRNRS", "INVSTMTRS",       "INVACCTFROM",  "INVTRANLIST",
        "INVBANKTRAN",  "INVPOSLIST",      "INVBAL",       "INVTRAN",
        "SECID",        "SECLISTMSGSRSV1", "SECLIST",      "PAYEE",
        "CURRENCY",     "ORIGCURRENCY",    "BALLIST",      "BAL",
        "BUYSTOCK",     "SELLSTOCK",       "BUYMF",        "SELLMF",
        "INCOME",       "INVBUY",          "INVSELL",      "REINVEST",
        "STOCKINFO",    "MFINFO",          "SECINFO",      "POSSTOCK",
        "POSMF",        "INVPOS",          "TRANSFER",     "INVEXPENSE"};
    return names;
}

// The children an aggregate needs, and why.
struct Requirement {
    const char* aggregate;
    // Unused entries are null pointers, because aggregate initialisation fills the rest of the
    // array that way; closeTop skips them.
    std::array<const char*, 4> children;
};
// closeTop checks these only against the direct children recorded in Open::children, so a required
// element nested one level deeper does not count. Example: a STMTTRN without FITID is reported on
// the STMTTRN's own start line.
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
// dataElement measures values in code points (toUcs4), so a surrogate pair counts as one
// character. Values are measured after entity decoding.
const LengthLimit kLengthLimits[] = {
    {QLatin1String("NAME"), 32},     {QLatin1String("MEMO"), 255},  {QLatin1String("FITID"), 255},
    {QLatin1String("CHECKNUM"), 12}, {QLatin1String("ACCTID"), 22}, {QLatin1String("BANKID"), 9},
};

// A TRNTYPE value is matched exactly, without upper-casing, so "debit" is reported.
const QSet<QString>& TrnTypes() {
    static const QSet<QString> words = {"CREDIT", "DEBIT",     "INT",         "DIV",       "FEE",   "SRVCHG",
                                        "DEP",    "ATM",       "POS",         "XFER",      "CHECK", "PAYMENT",
                                        "CASH",   "DIRECTDEP", "DIRECTDEBIT", "REPEATPMT", "OTHER"};
    return words;
}
const QSet<QString>& AcctTypes() {
    static const QSet<QString> words = {"CHECKING", "SAVINGS", "MONEYMRKT", "CREDITLINE"};
    return words;
}
// Amounts of investment records, which may carry more decimals than money amounts.
const QSet<QString>& OtherAmounts() {
    // These amounts may carry any number of decimals; only TRNAMT and BALAMT are held to two.
    static const QSet<QString> names = {"TOTAL", "UNITS",  "UNITPRICE", "COMMISSION", "FEES",
                                        "TAXES", "MKTVAL", "MARKUP",    "MARKDOWN",   "LOAD"};
    return names;
}

// Only ASCII letters, digits, '.', '_' and '-' are allowed. The dot admits INTU.BID, and any other
// character makes the tag "no element name".
bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' ||
           u == u'_' || u == u'-';
}

bool isBlank(char16_t u) {
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u'\f' || u == u'\v';
}

// Returns a narrower view of the same text, with no copy. A text that is all blanks gives an empty
// view.
QStringView trimmed(QStringView s) {
    while (!s.isEmpty() && isBlank(s.front().unicode()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back().unicode()))
        s.chop(1);
    return s;
}

// A date of OFX: YYYYMMDD, optionally HHMMSS, ".XXX" and "[offset:ZONE]". day receives YYYYMMDD as a
// number; false with why when the text is no such date.
bool parseDate(QStringView v, int& day, QString& why) {
    // isDigit alone would accept digits of other scripts, which toInt below could not read; the <
    // 128 test keeps them out.
    qsizetype digits = 0;
    while (digits < v.size() && v[digits].isDigit() && v[digits].unicode() < 128)
        ++digits;
    // A 12-digit YYYYMMDDHHMM is rejected like any other count.
    if (digits != 8 && digits != 14) {
        why = QStringLiteral("it must begin with the date as YYYYMMDD or YYYYMMDDHHMMSS");
        return false;
    }
    // Every character read here is an ASCII digit, so toInt cannot fail.
    const auto num = [&](int from, int len) { return v.mid(from, len).toInt(); };
    const QDate date(num(0, 4), num(4, 2), num(6, 2));
    if (!date.isValid() || date.year() < 1000) {
        why = QStringLiteral("there is no such day");
        return false;
    }
    // Hour 24 and second 60 are rejected.
    if (digits == 14 && (num(8, 2) > 23 || num(10, 2) > 59 || num(12, 2) > 59)) {
        why = QStringLiteral("there is no such time of day");
        return false;
    }
    qsizetype i = digits;
    if (i < v.size() && v[i] == u'.') {
        const qsizetype start = ++i;
        while (i < v.size() && v[i].isDigit() && v[i].unicode() < 128)
            ++i;
        // Milliseconds are allowed only after a full 14-digit time. "20240101.123" fails with this
        // message.
        if (i - start != 3 || digits != 14) {
            why = QStringLiteral("the milliseconds after the seconds must be three digits");
            return false;
        }
    }
    // The zone is the text up to the first ']', cut at a colon, and must parse as a number from
    // -12 to 14. The ']' must be the last character. Example: "[-5:EST]" gives "-5", which passes;
    // "[+5.5]" passes too.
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
    // A day becomes a number such as 20240131, so date order is plain integer order.
    day = date.year() * 10000 + date.month() * 100 + date.day();
    return true;
}

} // namespace

void Checker::report(Kind kind, int line, const QString& text) {
    // The per-kind count keeps rising after the cap, so Run can say how many findings were
    // dropped.
    if (++FCounts[static_cast<int>(kind)] <= TQboCheck::kMaxFindingsPerKind)
        FFindings.push_back({line, text});
}

TQboVerdict Checker::Run(std::vector<TQboFinding>& findings) {
    // When the header cannot be read, no body checks run, and only the header's findings remain.
    if (readHeader()) {
        checkBytes();
        const QByteArrayView body = FBytes.sliced(FBodyStart);
        tokenize(TCodePage::Decode(body, FCodePage), FBodyLine);
    }
    // The stable sort keeps findings on one line in the order they were reported. Line-0 findings
    // come first.
    std::stable_sort(FFindings.begin(), FFindings.end(),
                     [](const TQboFinding& a, const TQboFinding& b) { return a.Line < b.Line; });
    for (int k = 0; k < static_cast<int>(Kind::Count); ++k)
        if (FCounts[k] > TQboCheck::kMaxFindingsPerKind)
            FFindings.push_back({0, QStringLiteral("%1 more findings of the same kind are not listed.")
                                        .arg(FCounts[k] - TQboCheck::kMaxFindingsPerKind)});
    findings = std::move(FFindings);
    // Unreadable wins even when findings were collected.
    if (FUnreadable) return TQboVerdict::Unreadable;
    return findings.empty() ? TQboVerdict::Clean : TQboVerdict::Rejected;
}

// Tags and the text between them, with line numbers; hands each element to startTag, endTag and
// dataElement. The value of a start tag is the text up to the next "<".
void Checker::tokenize(const QString& text, int firstLine) {
    // End tags first: an element without a value is an aggregate when the file closes it.
    for (qsizetype at = text.indexOf(QLatin1String("</")); at >= 0;
         at = text.indexOf(QLatin1String("</"), at + 2)) {
        // This scan runs before the main walk so startTag can know whether a later </NAME> exists.
        // "</ >" gives an empty name and is skipped.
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
    // Counts "\n", a lone "\r", and "\r\n" once. Each stretch of text is counted exactly once, so
    // line always matches position i.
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
        // A null pendingName means no start tag is waiting. Otherwise the segment, even an empty
        // one, is that tag's value.
        if (!pendingName.isNull()) {
            startTag(pendingName, pendingLine, segment);
            pendingName = QString();
        } else if (!trimmed(segment).isEmpty()) {
            report(Kind::Markup, line,
                   QStringLiteral("Text \"%1\" stands outside any element.")
                       .arg(trimmed(segment).left(40).toString()));
        }
        // Lines are counted before tagLine is taken, so a tag gets the line of its '<'.
        countLines(i, lt);
        if (lt >= n) break;
        // Tags are numbered, comments included, so endTag can tell whether an end tag comes right
        // after a data element.
        ++FToken;
        const int tagLine = line;
        // Skips "<!" and "<?" up to the next '>'. When no '>' follows, the rest of the file is
        // skipped.
        if (lt + 1 < n && (text[lt + 1] == u'!' || text[lt + 1] == u'?')) {
            // A comment or declaration: skipped.
            const qsizetype gt = text.indexOf(u'>', lt);
            const qsizetype end = gt < 0 ? n : gt + 1;
            countLines(lt, end);
            i = end;
            continue;
        }
        // The scan also stops at a second '<'. In "<NAME <OTHER>", the first tag is reported and
        // the walk resumes at "<OTHER>".
        qsizetype gt = lt + 1;
        while (gt < n && text[gt] != u'>' && text[gt] != u'<')
            ++gt;
        if (gt >= n || text[gt] == u'<') {
            report(Kind::Markup, tagLine, QStringLiteral("A tag that begins here has no closing \">\"."));
            countLines(lt, gt);
            i = gt;
            continue;
        }
        // Blanks inside the brackets are allowed, so "< /STMTTRN >" reads as an end tag.
        QStringView inner = trimmed(QStringView(text).sliced(lt + 1, gt - lt - 1));
        countLines(lt, gt);
        i = gt + 1;
        const bool closing = inner.startsWith(u'/');
        if (closing) inner = trimmed(inner.sliced(1));
        const bool validName = !inner.isEmpty() && std::all_of(inner.begin(), inner.end(), isNameChar);
        if (!validName) {
            report(Kind::Markup, tagLine,
                   QStringLiteral("<%1> is no element name.").arg(inner.left(40).toString()));
            // No start tag is left pending, so any non-blank text after an invalid tag is reported
            // as standing outside any element.
            continue;
        }
        // Upper-casing makes element names case-insensitive everywhere below.
        const QString name = inner.toString().toUpper();
        if (closing) {
            endTag(name, tagLine);
        } else {
            // The value is not known yet; the next pass hands it to startTag with the following
            // segment.
            pendingName = name;
            pendingLine = tagLine;
        }
    }

    // Each aggregate still open is reported on its own line and then closed, so its required
    // children are still checked.
    while (!FStack.empty()) {
        const Open& top = FStack.back();
        report(Kind::Structure, top.line, QStringLiteral("<%1> is never closed.").arg(top.name));
        closeTop();
    }
    if (!FSawOfx) report(Kind::Missing, 0, QStringLiteral("The file has no <OFX> element."));
    // FSonrsLine holds the first SONRS only. An INTU.BID anywhere in the file satisfies this
    // check.
    if (FSonrsLine && !FSawIntuBid)
        report(Kind::Missing, FSonrsLine,
               QStringLiteral(
                   "The sign-on has no <INTU.BID>: QuickBooks refuses a Web Connect file that does not name "
                   "the bank."));
}

void Checker::startTag(const QString& name, int line, QStringView rawValue) {
    const QStringView value = trimmed(rawValue);
    // Each child name is recorded once, with the line where it first appeared, for aggregates and
    // data elements alike. kMaxChildNames bounds the list.
    if (!FStack.empty() && FStack.back().children.size() < kMaxChildNames) {
        std::vector<Child>& children = FStack.back().children;
        if (std::none_of(children.begin(), children.end(), [&](const Child& c) { return c.name == name; }))
            children.push_back({name, line});
    }
    // An unlisted element with an empty value that the file closes somewhere counts as an
    // aggregate. Example: "<FOO></FOO>" is pushed and popped and gets no empty-value finding.
    const bool aggregate = Aggregates().contains(name) || (value.isEmpty() && FEndNames.contains(name));
    if (!aggregate) {
        // Remembering this tag's number lets endTag skip "</NAME>" when it follows at once.
        FDataToken = FToken;
        FDataName = name;
        if (FStack.empty())
            report(Kind::Structure, line, QStringLiteral("<%1> stands outside <OFX>.").arg(name));
        if (value.isEmpty())
            report(Kind::NoValue, line,
                   QStringLiteral("<%1> has no value; importers refuse empty elements.").arg(name));
        else
            dataElement(name, line, value);
        return;
    }
    if (!value.isEmpty())
        report(Kind::Markup, line,
               QStringLiteral("Text \"%1\" stands directly inside <%2>, which holds only elements.")
                   .arg(value.left(40).toString(), name));
    if (name == QLatin1String("OFX")) {
        if (FSawOfx || !FStack.empty())
            report(Kind::Structure, line, QStringLiteral("A second <OFX> element."));
        FSawOfx = true;
    } else if (FStack.empty()) {
        report(Kind::Structure, line, QStringLiteral("<%1> stands outside <OFX>.").arg(name));
    }
    Open open;
    open.name = name;
    open.line = line;
    // tranList is the FStack index of the nearest enclosing BANKTRANLIST or INVTRANLIST, or -1.
    // The index stays valid because that list sits below its descendants on the stack.
    open.tranList = FStack.empty() ? -1 : FStack.back().tranList;
    if (name == QLatin1String("BANKTRANLIST") || name == QLatin1String("INVTRANLIST"))
        open.tranList = static_cast<int>(FStack.size());
    if (name == QLatin1String("SONRS") && !FSonrsLine) FSonrsLine = line;
    // A placeholder key until the account aggregate closes, so FITIDs written before it (or with
    // none) are grouped per statement.
    if (name == QLatin1String("STMTRS") || name == QLatin1String("CCSTMTRS") ||
        name == QLatin1String("INVSTMTRS"))
        FAccount = QStringLiteral("(statement on line %1)").arg(line);
    FStack.push_back(std::move(open));
    // FOpenCount lets endTag learn whether a name is open without scanning the stack.
    ++FOpenCount[name];
}

void Checker::endTag(const QString& name, int line) {
    // Matches "<NAME>value</NAME>": the close tag is the very next tag after the data element of
    // the same name.
    if (FDataToken == FToken - 1 && FDataName == name) return; // the optional end tag of a data element
    // A stray end tag is reported and pops nothing.
    if (FOpenCount.value(name) == 0) {
        report(Kind::Structure, line, QStringLiteral("</%1> closes no open <%1>.").arg(name));
        return;
    }
    // Terminates because a positive FOpenCount means the name is on the stack. startTag raises the
    // count and closeTop lowers it, which keeps that rule.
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
    // Moved out before the pop, because the pop would destroy the element the reference points to.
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
                       QStringLiteral("<%1> has no <%2>, which importers need.")
                           .arg(top.name, QLatin1String(child)));
    }
    // An invalid date leaves -1 and a missing one leaves 0, so only two valid dates are compared.
    if (top.startDay > 0 && top.endDay > 0 && top.startDay > top.endDay)
        report(Kind::DateRange, top.line,
               QStringLiteral("<%1> has a DTSTART after its DTEND.").arg(top.name));
    // The key joins the aggregate name, BANKID and ACCTID with '|'. The same account met in two
    // statements therefore shares one FITID set.
    if (top.name == QLatin1String("BANKACCTFROM") || top.name == QLatin1String("CCACCTFROM") ||
        top.name == QLatin1String("INVACCTFROM"))
        FAccount = top.name + u'|' + top.bankId + u'|' + top.acctId;
}

QString Checker::decodeEntities(const QString& name, int line, QStringView value) {
    // Most values have no '&' and are copied once, unchanged.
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
        // An entity name runs over at most ten letters, digits or '#' after the '&'.
        while (e < value.size() && e - i <= 10 && (value[e].isLetterOrNumber() || value[e] == u'#'))
            ++e;
        const QStringView word = value.sliced(i + 1, e - i - 1);
        // An '&' not followed by a letter or '#' is kept as a plain character.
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
        // Only decimal numbers are read. "&#x41;" yields "#x41", which toUInt rejects, so it is
        // reported as unknown.
        if (!known && word.startsWith(u'#')) {
            bool ok = false;
            const uint code = word.sliced(1).toUInt(&ok);
            if (ok && code > 0 && code < 0x110000) {
                // The checked code point is passed as one UCS-4 unit, reinterpreting the uint as
                // char32_t.
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                known = true;
            }
        }
        if (!known) {
            report(Kind::Entity, line,
                   QStringLiteral(
                       "\"&%1\" in <%2> is read as an entity reference that OFX does not define; write "
                       "\"&amp;\" for \"&\".")
                       .arg(word.toString(), name));
            // Only the '&' is copied here; the loop goes on from the next character, so the word
            // is kept as plain text.
            out += c;
            continue;
        }
        // Skips the word and an optional ';'. In "&amp;x", i lands on ';' and the loop moves on to
        // 'x'. In "&amp x", the space comes next.
        i = e < value.size() && value[e] == u';' ? e : e - 1;
    }
    return out;
}

// The checks of one element with a value.
void Checker::dataElement(const QString& name, int line, QStringView rawValue) {
    // Decoding comes first, so lengths and comparisons below see the decoded text.
    const QString value = decodeEntities(name, line, rawValue);
    Open* parent = FStack.empty() ? nullptr : &FStack.back();

    for (const LengthLimit& l : kLengthLimits)
        if (name == l.name) {
            const qsizetype length = value.toUcs4().size();
            if (length > l.limit)
                report(Kind::Length, line,
                       QStringLiteral(
                           "<%1> has %2 characters; OFX allows %3, so an import may refuse the file or cut "
                           "the value.")
                           .arg(name)
                           .arg(length)
                           .arg(l.limit));
        }

    // Every element whose name starts with DT is checked as a date.
    if (name.startsWith(QLatin1String("DT"))) {
        int day = 0;
        QString why;
        if (!parseDate(value, day, why)) {
            report(Kind::Date, line,
                   QStringLiteral("<%1>%2 is no OFX date: %3.").arg(name, value.left(40), why));
            // -1 marks the date as present but invalid, so DTSTART/DTEND comparisons skip it.
            day = -1;
        }
        if (parent && name == QLatin1String("DTSTART")) parent->startDay = day;
        if (parent && name == QLatin1String("DTEND")) parent->endDay = day;
        // The list's days are known only when its DTSTART and DTEND came before this record.
        // Example: a list of 20240101..20240131 with DTPOSTED 20240205 is reported.
        if (name == QLatin1String("DTPOSTED") && day > 0 && parent && parent->tranList >= 0) {
            const Open& list = FStack[static_cast<std::size_t>(parent->tranList)];
            if ((list.startDay > 0 && day < list.startDay) || (list.endDay > 0 && day > list.endDay))
                report(Kind::DateRange, line,
                       QStringLiteral(
                           "DTPOSTED %1 lies outside the statement's DTSTART..DTEND (line %2); importers "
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
        // The first '.' or ',' starts the decimals, and any later separator counts as other.
        // Example: "1,234.56" is reported as no amount. "12." and ".5" pass, and "-" fails.
        for (; i < value.size(); ++i) {
            const QChar c = value[i];
            if (c >= u'0' && c <= u'9') {
                if (decimals >= 0)
                    ++decimals;
                else
                    ++whole;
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
                   QStringLiteral(
                       "<%1>%2 has a \",\" as decimal point; importers need \".\" and may read another "
                       "amount or refuse the file.")
                       .arg(name, value));
        else if (money && decimals > 2)
            report(Kind::Amount, line, QStringLiteral("<%1>%2 has more than two decimals.").arg(name, value));
        return;
    }
    if (name == QLatin1String("TRNTYPE") && !TrnTypes().contains(value)) {
        report(Kind::Word, line,
               QStringLiteral("TRNTYPE %1 is no transaction type of OFX.").arg(value.left(40)));
    } else if (name == QLatin1String("ACCTTYPE") && !AcctTypes().contains(value)) {
        report(Kind::Word, line,
               QStringLiteral("ACCTTYPE %1 is none of CHECKING, SAVINGS, MONEYMRKT, CREDITLINE.")
                   .arg(value.left(40)));
    } else if (name == QLatin1String("CURDEF") &&
               (value.size() != 3 ||
                !std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))) {
        report(Kind::Word, line,
               QStringLiteral("CURDEF %1 is no currency code of three capital letters.").arg(value.left(40)));
    } else if (name == QLatin1String("INTU.BID")) {
        FSawIntuBid = true;
    } else if (parent && name == QLatin1String("BANKID")) {
        parent->bankId = value;
    } else if (parent && name == QLatin1String("ACCTID")) {
        parent->acctId = value;
    } else if (name == QLatin1String("FITID")) {
        // Each account key keeps the line where a FITID was first seen. Every repeat is reported
        // against that first line.
        QHash<QString, int>& seen = FFitids[FAccount];
        const auto it = seen.constFind(value);
        if (it != seen.cend())
            report(Kind::Fitid, line,
                   QStringLiteral(
                       "FITID %1 was used on line %2 for the same account already; importers skip the "
                       "second transaction as imported before.")
                       .arg(value.left(60))
                       .arg(it.value()));
        else
            seen.insert(value, line);
    }
}

} // namespace qbocheck

TQboVerdict TQboCheck::CheckBytes(QByteArrayView bytes, std::vector<TQboFinding>& findings) {
    // A fresh Checker per call, so no state carries over from one document to the next.
    qbocheck::Checker checker(bytes);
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
    // readAll can return partial data, so its error is checked apart from open's.
    if (file.error() != QFileDevice::NoError) {
        findings.push_back({0, QStringLiteral("The file cannot be read: %1.").arg(file.errorString())});
        return TQboVerdict::Unreadable;
    }
    return CheckBytes(bytes, findings);
}

} // namespace tallyrix
