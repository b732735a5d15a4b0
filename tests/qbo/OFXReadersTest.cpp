// Documents from the writer read back by real OFX readers: libofx's ofxdump, python3-ofxparse (through
// tests/qbo/readers/ofxparse_read.py) and, for 7-bit documents, OpenSP's onsgmls against the OFX DTD.
// The readers must parse every document without complaint and find the accounts, account types,
// dates, amounts, FITIDs and names that the document holds. What the readers do not check (amount
// syntax, OFX word lists, FITID uniqueness, NAME length, the header's charset) is checked directly.
//
// The readers are installed by the setup script; a missing reader fails the test.

#include "OFXTestSupport.h"

#include "platform/CodePage.h"
#include "qbo/QboCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

namespace tallyrix {
namespace {

using namespace ofxtest;

// Holds opensp.dcl and ofx160.dtd. LookUpTools requires both files, and onsgmls is given both for
// each 7-bit document.
const QString kDtdFolder = QStringLiteral("/usr/share/libofx7/libofx/dtd");
// The reader script lives beside this source file (found from the test data folder: a compiler
// cache may record this file's own path relative to the build folder).
const QString kReaderScript =
    QFileInfo(QStringLiteral(TALLYRIX_TEST_DATA "/../qbo/readers/ofxparse_read.py")).absoluteFilePath();

// --- What the document itself holds -------------------------------------------------------------

struct DocTransaction {
    // Each field is the element's text as written, with only &amp; turned back, and stays empty
    // when the element is absent. The text is compared as it stands with what the readers report,
    // so "-12.50" must come back as "-12.50", not as a number.
    QString trntype, dtposted, trnamt, fitid, checknum, name, memo;
};

// There is one statement per STMTRS, CCSTMTRS or INVSTMTRS opening line, in document order. The
// reader comparisons below pair accounts and transactions by position, so the readers must report
// them in this order.
struct DocStatement {
    QString kind; // "bank", "creditcard", "investment"
    // accttype is set from the aggregate for credit card and investment statements and is
    // overwritten by any later ACCTTYPE element. A bank statement gets its type only from
    // ACCTTYPE.
    QString bankid, acctid, accttype, balamt;
    QList<DocTransaction> transactions;
};

// Only &amp; is turned back; any other entity text stays as written.
QString Unescaped(QString value) {
    return value.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// The statements of a document, read from its element lines.
QList<DocStatement> Statements(const QStringList& lines) {
    QList<DocStatement> out;
    // Points at the transaction that transaction tags currently fill. It is cleared at each new
    // statement, so tags that follow a statement header never land in the previous statement's
    // last transaction.
    DocTransaction* t = nullptr;
    for (const QString& line : lines) {
        if (line == "<STMTRS>" || line == "<CCSTMTRS>" || line == "<INVSTMTRS>") {
            DocStatement s;
            s.kind = line == "<STMTRS>" ? "bank" : line == "<CCSTMTRS>" ? "creditcard" : "investment";
            s.accttype = line == "<STMTRS>" ? "" : line == "<CCSTMTRS>" ? "CREDITCARD" : "INVESTMENT";
            out.append(s);
            t = nullptr;
            continue;
        }
        if (line == "<STMTTRN>") {
            // A statement must already be open here, because out.last() needs a non-empty list.
            out.last().transactions.append(DocTransaction{});
            t = &out.last().transactions.last();
            continue;
        }
        // Skips closing tags, header lines such as "OFXHEADER:100" and anything else that does not
        // open an element. An aggregate line like "<BANKACCTFROM>" gives an empty value and
        // matches no tag below.
        if (!line.startsWith('<') || line.startsWith("</") || !line.contains('>')) continue;
        // For example, "<TRNAMT>-12.50" gives the tag "TRNAMT" and the value "-12.50".
        const QString tag = line.mid(1, line.indexOf('>') - 1);
        const QString value = Unescaped(line.mid(line.indexOf('>') + 1));
        // Elements before the first statement, such as the sign-on, are read and then dropped.
        if (out.isEmpty()) continue;
        DocStatement& s = out.last();
        if (tag == "BANKID") s.bankid = value;
        if (tag == "ACCTID") s.acctid = value;
        if (tag == "ACCTTYPE") s.accttype = value;
        if (tag == "BALAMT") s.balamt = value;
        // Statement fields take the last value seen in the statement. Transaction tags are kept
        // only after a STMTTRN has opened.
        if (!t) continue;
        if (tag == "TRNTYPE") t->trntype = value;
        if (tag == "DTPOSTED") t->dtposted = value;
        if (tag == "TRNAMT") t->trnamt = value;
        if (tag == "FITID") t->fitid = value;
        if (tag == "CHECKNUM") t->checknum = value;
        if (tag == "NAME") t->name = value;
        if (tag == "MEMO") t->memo = value;
    }
    return out;
}

// "20240102130000.000[-5]" as the UTC moment it stands for.
QDateTime UtcOf(const QString& dateText) {
    // The 14 digits are parsed as a plain clock time. The bracket then gives whole hours east of
    // UTC. For example, "20240102130000.000[-5]" becomes 13:00 with hours = -5, and adding 18000 s
    // gives 18:00 UTC. Without a bracket the mid text fails toInt, so the offset is 0.
    const QDateTime local = QDateTime::fromString(dateText.left(14), "yyyyMMddHHmmss");
    const int open = dateText.indexOf('['), close = dateText.indexOf(']');
    const int hours = dateText.mid(open + 1, close - open - 1).toInt();
    return QDateTime(local.date(), local.time(), Qt::UTC).addSecs(-3600 * hours);
}

// --- Running the readers ------------------------------------------------------------------------

struct ProcessRun {
    // finished is false when the program did not start within 30 s or did not end within 120 s. In
    // that case exitCode and the output are not reliable.
    bool finished = false;
    int exitCode = -1;
    QString out, err;
};

ProcessRun RunProgram(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", "UTC"); // ofxdump prints dates in the local zone of its process
    // Both settings make the child write UTF-8, which the fromUtf8 calls below assume.
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("PYTHONIOENCODING", "utf-8");
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProcessRun r;
    // waitForFinished runs only once the start has succeeded. The output is read in full after the
    // process ends.
    r.finished = p.waitForStarted(30000) && p.waitForFinished(120000);
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Absolute paths of the three programs, filled in by LookUpTools.
struct Tools {
    QString ofxdump, python, onsgmls;
};

// The readers, or a failure naming the missing one.
::testing::AssertionResult LookUpTools(Tools& tools) {
    // The checks run in order and return at the first missing piece, so a failure names only one
    // missing item.
    tools.ofxdump = QStandardPaths::findExecutable("ofxdump");
    if (tools.ofxdump.isEmpty()) return ::testing::AssertionFailure() << "ofxdump (package ofx) not found";
    tools.onsgmls = QStandardPaths::findExecutable("onsgmls");
    if (tools.onsgmls.isEmpty()) return ::testing::AssertionFailure() << "onsgmls (package opensp) not found";
    // Debian's python3-* modules are seen by the system interpreter, not necessarily by another
    // python3 on PATH.
    tools.python = QFileInfo("/usr/bin/python3").isExecutable() ? QStringLiteral("/usr/bin/python3")
                                                                : QStandardPaths::findExecutable("python3");
    if (tools.python.isEmpty()) return ::testing::AssertionFailure() << "python3 not found";
    // Runs an import of ofxparse in the chosen interpreter. A non-zero exit means the module is
    // not visible to that interpreter, and Python's error text is passed on.
    const ProcessRun probe = RunProgram(tools.python, {"-c", "import ofxparse"});
    if (!probe.finished || probe.exitCode != 0)
        return ::testing::AssertionFailure() << "python3-ofxparse missing: " << probe.err.toStdString();
    for (const char* f : {"opensp.dcl", "ofx160.dtd"})
        if (!QFileInfo::exists(kDtdFolder + "/" + f))
            return ::testing::AssertionFailure() << "OFX DTD file missing: " << f;
    if (!QFileInfo::exists(kReaderScript))
        return ::testing::AssertionFailure() << "reader script missing: " << kReaderScript.toStdString();
    return ::testing::AssertionSuccess();
}

// LookUpTools once per run.
::testing::AssertionResult FindTools(Tools& tools) {
    // The statics make the lookup and the Python probe run once, on the first test. Each later
    // test copies the same paths and result, so a failure repeats in every test.
    static Tools found;
    static const ::testing::AssertionResult result = LookUpTools(found);
    tools = found;
    return result;
}

// "    Key: value" lines of ofxdump's report, grouped by callback.
struct DumpRecord {
    // The text before "(" on a line that starts with "ofx_proc_".
    QString callback; // "ofx_proc_account", "ofx_proc_transaction", ...
    QHash<QString, QString> fields;
};

// A line that starts with "ofx_proc_" opens a record. Each indented "Key: value" line after it
// joins that record, and such lines before the first record are dropped. The key is the trimmed
// text between the four-space indent and the first ": ", and the value is everything after it. A
// repeated key keeps its last value.
QList<DumpRecord> ParseDump(const QString& out) {
    QList<DumpRecord> records;
    for (const QString& line : out.split('\n')) {
        if (line.startsWith("ofx_proc_")) {
            records.append({line.left(line.indexOf('(')), {}});
        } else if (!records.isEmpty() && line.startsWith("    ") && line.contains(": ")) {
            const int colon = line.indexOf(": ");
            records.last().fields.insert(line.mid(4, colon - 4).trimmed(), line.mid(colon + 2));
        }
    }
    return records;
}

// "Tue Jan  2 18:00:00 2024 UTC"
QDateTime DumpDate(const QString& text) {
    // simplified() collapses the double space in "Jan  2", so the split gives Tue, Jan, 2,
    // 18:00:00, 2024, UTC. Parts 1..4 are then parsed as "Jan 2 18:00:00 2024", and text with
    // fewer than five parts gives an invalid date.
    const QStringList parts = text.simplified().split(' ');
    if (parts.size() < 5) return {};
    const QDateTime d =
        QDateTime::fromString(QStringList(parts.mid(1, 4)).join(' '), QStringLiteral("MMM d HH:mm:ss yyyy"));
    // The clock time is taken as UTC, because RunProgram runs ofxdump with TZ=UTC.
    return QDateTime(d.date(), d.time(), Qt::UTC);
}

// --- The representative documents ---------------------------------------------------------------

struct Sample {
    const char* name;
    const char* encoding;
    // Sets the writer up and returns the grid rows in grid order.
    std::function<std::vector<TParsedTransaction*>()> rows;
    // Counts the STMTTRN elements of the written document, which need not equal the grid rows. The
    // first sample has four rows but expects five transactions.
    int expectedTransactions;
    // What `tallyrix --check` finds, "LINE: text" a line; empty for a clean document.
    const char* checkFindings = "";
};

// The builders of the fixture, reachable from the sample table.
struct R : WriterTest {
    using WriterTest::Account;
    using WriterTest::Row;
};

// Returns the same row, so a reference can be set inline around R::Row.
TParsedTransaction* WithReference(TParsedTransaction* t, const QString& reference) {
    t->SetReference(reference);
    return t;
}

// Lists the rows grouped by account, in the order the accounts are given, each account's rows in
// its own order.
std::vector<TParsedTransaction*> AllOf(std::initializer_list<TParsedAccount*> accounts) {
    std::vector<TParsedTransaction*> rows;
    for (TParsedAccount* a : accounts)
        for (TParsedTransaction* t : a->Transactions())
            rows.push_back(t);
    return rows;
}

// The table is built once, but its lambdas run only inside each test. The instantiation below
// calls Samples() both for the parameter range and for the test names.
const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = {
        {"checking with checks and splits", "Western",
         [] {
             TParsedAccount* a = R::Account("12-34", 1);
             R::Row(a, Ole(2024, 1, 2), -12.5, "Hardware Store", "paint", "101");
             R::Row(a, Ole(2024, 1, 3), 1500, "Payroll", "January", "");
             // The reference holds an ampersand, so the writer's escaping is exercised here.
             // Statements() turns &amp; back before comparing.
             WithReference(R::Row(a, Ole(2024, 1, 4), -40, "Cheque A-7", "", "A-7"), "REF&1");
             TParsedTransaction* parent = R::Row(a, Ole(2024, 1, 5), -7, "Shell", "station");
             parent->SetRawMemo("station");
             // The parts include a zero and both signs. Only positive parts get the category
             // "Refund", so the zero part is "Fuel".
             const double parts[] = {10, 0, -3};
             for (double amount : parts) {
                 auto* p = new TParsedTransaction;
                 p->SetRawCategory(amount > 0 ? "Refund" : "Fuel");
                 p->SetSplitAmount(amount);
                 parent->AddSplitTransaction(p);
             }
             return AllOf({a});
         },
         5},
        {"credit card", "Western",
         [] {
             TOFXParser::SetDeterministicReference(true);
             TParsedAccount* c = R::Account("4111-1111-1111-1111", 2);
             // Two rows with the same day, amount and payee, one of them with a check number. The
             // per-account FITID check below needs them to get distinct FITIDs.
             R::Row(c, Ole(2024, 2, 1), -3.5, "Coffee Shop", "", "555");
             R::Row(c, Ole(2024, 2, 1), -3.5, "Coffee Shop");
             R::Row(c, Ole(2024, 2, 2), 20, "Refund");
             return AllOf({c});
         },
         3},
        {"savings", "Western",
         [] {
             // The balance becomes BALAMT, which must pass amountSyntax and come back from
             // ofxparse as the same text.
             TOFXParser::SetBalance(1234.56);
             TParsedAccount* s = R::Account("", 0);
             s->SetTargetAccountRawType("SAVINGS");
             s->SetTargetAccountID("98-765");
             // An amount of 0.125 must still be written with exactly two decimals to pass
             // amountSyntax.
             R::Row(s, Ole(2024, 3, 1), 0.125, "Interest");
             R::Row(s, Ole(2024, 3, 2), -100, "Transfer");
             return AllOf({s});
         },
         2},
        {"two accounts, one interleaved", "Western",
         [] {
             TParsedAccount* a = R::Account("1111", 1);
             TParsedAccount* b = R::Account("2222", 7);
             TParsedTransaction* a1 = R::Row(a, Ole(2024, 4, 1), -1, "First A");
             TParsedTransaction* b1 = R::Row(b, Ole(2024, 4, 2), -2, "First B");
             TParsedTransaction* a2 = R::Row(a, Ole(2024, 4, 3), 3, "Second A");
             // In grid order the accounts are interleaved (a, b, a). The readers are compared with
             // the document's per-statement order, so this checks that the document groups each
             // account's rows.
             return std::vector<TParsedTransaction*>{a1, b1, a2};
         },
         3},
        {"investment group present", "Western",
         [] {
             TParsedAccount* a = R::Account("3333", 1);
             TParsedAccount* i = R::Account("INV-42", 4);
             R::Row(a, Ole(2024, 5, 1), -10, "Broker fee");
             R::Row(i, Ole(2024, 5, 2), 55.5, "Dividend");
             R::Row(i, Ole(2024, 5, 3), -1000, "Cash out");
             // Lists the second account's rows first.
             return AllOf({i, a});
         },
         3},
        {"Unicode with non-ASCII names", "Unicode",
         [] {
             TParsedAccount* a = R::Account("4444", 1, "eur");
             R::Row(a, Ole(2024, 6, 1), -4.2, QStringLiteral("Café & Bar"), QStringLiteral("Straße 1"));
             R::Row(a, Ole(2024, 6, 2), -9, QStringLiteral("日本郵便"), QStringLiteral("はがき"));
             // The emoji lies outside the Basic Multilingual Plane. The length check below counts
             // it as one code point, not two UTF-16 units.
             R::Row(a, Ole(2024, 6, 3), -1, QStringLiteral("Pizza 🍕 Zürich Bahnhofstraße Süd ÄÖÜ"));
             R::Row(a, Ole(2024, 6, 4), 12, QStringLiteral("שלום"));
             return AllOf({a});
         },
         4},
        {"Western with accented names", "Western",
         [] {
             TParsedAccount* a = R::Account("5555", 1);
             // These characters are not 7-bit. Because a Western document must be 7-bit to reach
             // the DTD branch, the writer must render them in 7 bits.
             R::Row(a, Ole(2024, 7, 1), -4.2, QStringLiteral("Crème Brûlée Café"), QStringLiteral("Déjà vu"));
             R::Row(a, Ole(2024, 7, 2), -9, QStringLiteral("Ñandú Łódź"), QStringLiteral("Œuvre “quoted”"));
             return AllOf({a});
         },
         2},
        {"empty name and memo", "Western",
         [] {
             TParsedAccount* a = R::Account("6666", 1);
             R::Row(a, Ole(2024, 8, 1), -1, "", "");
             // A blank name and a memo that looks like markup. The readers must still parse the
             // document and return what it holds.
             R::Row(a, Ole(2024, 8, 2), -2, "   ", "<br>");
             return AllOf({a});
         },
         2},
        {"date 0", "Western",
         [] {
             TParsedAccount* a = R::Account("7777", 1);
             R::Row(a, 0, -5, "Undated");
             R::Row(a, Ole(2024, 1, 9), -6, "Dated");
             // The expected finding that follows comes from this earliest date of 0, together with
             // the undated row.
             a->SetMinDate(0);
             return AllOf({a});
         },
         2,
         // The statement ends "now", the date of the undated row; but an earliest date of 0 starts
         // it "now" too, after the dated row: the check sees that.
         "51: DTPOSTED 20240109 lies outside the statement's DTSTART..DTEND (line 39); importers may "
         "skip the transaction.\n"},
        {"Hebrew", "Hebrew",
         [] {
             TParsedAccount* a = R::Account("8888", 1, "ILS");
             // libofx reads this document as Windows-1252, so its name and memo are compared
             // through asLibofxReadsIt.
             R::Row(a, Ole(2024, 9, 1), -30, QStringLiteral("סופרמרקט"), QStringLiteral("קניות"));
             return AllOf({a});
         },
         1},
        {"Japanese", "Japanese",
         [] {
             TParsedAccount* a = R::Account("9999", 1, "JPY");
             R::Row(a, Ole(2024, 9, 1), -300, QStringLiteral("コンビニ"), QStringLiteral("東京"));
             return AllOf({a});
         },
         1},
    };
    return samples;
}

// The code page that the header's CHARSET line names.
int HeaderCodePage(const QStringList& lines) {
    // "CHARSET:1252" gives 1252 and "CSUNICODE" gives UTF-8. A missing CHARSET line, or one that
    // is not a number, gives 0, which the test rejects.
    for (const QString& line : lines)
        if (line.startsWith("CHARSET:")) {
            const QString cs = line.mid(8);
            return cs == "CSUNICODE" ? TCodePage::Utf8 : cs.toInt();
        }
    return 0;
}

// The parameter is an index into Samples(). Each sample runs in a fresh WriterTest fixture.
class SampleDocuments : public WriterTest, public ::testing::WithParamInterface<int> {};

TEST_P(SampleDocuments, ReadBackByRealReaders) {
    Tools tools;
    ASSERT_TRUE(FindTools(tools));
    const Sample& sample = Samples()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(sample.name);

    // The encoding and the decimal separator are set on TOFXParser before the rows are built and
    // the document is written. Every later step depends on them.
    TOFXParser::SetEncoding(sample.encoding);
    TOFXParser::SetDecimalSeparator(QChar(u'.'));
    const std::vector<TParsedTransaction*> rows = sample.rows();
    const QStringList lines = Document(rows);
    // lines is what all comparisons use, and bytes is the encoded form that is written to disk and
    // checked.
    const QByteArray bytes = TOFXParser::EncodeDocument(lines, sample.encoding);
    const QList<DocStatement> statements = Statements(lines);
    // Pointers into statements stay valid because statements is const from here on. The pairs form
    // one flat list in document order, matched by index with ofxdump's transactions.
    QList<std::pair<const DocStatement*, const DocTransaction*>> docTransactions;
    for (const DocStatement& s : statements)
        for (const DocTransaction& t : s.transactions)
            docTransactions.append({&s, &t});
    // On a mismatch, the whole document is printed.
    ASSERT_EQ(docTransactions.size(), sample.expectedTransactions) << lines.join('\n').toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("statement.qbo");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // --- The reader of tallyrix --check ---
    std::vector<TQboFinding> findings;
    TQboCheck::CheckBytes(bytes, findings);
    std::string listing;
    for (const TQboFinding& f : findings)
        listing += std::to_string(f.Line) + ": " + f.Text.toStdString() + "\n";
    // The findings must match exactly, including their line numbers and the trailing newline. An
    // empty listing means a clean document.
    EXPECT_EQ(listing, sample.checkFindings);

    // --- Direct checks ---
    const QRegularExpression amountSyntax(QStringLiteral("^-?[0-9]+\\.[0-9]{2}$"));
    const QSet<QString> trnTypes = {"CREDIT", "DEBIT",     "INT",         "DIV",       "FEE",   "SRVCHG",
                                    "DEP",    "ATM",       "POS",         "XFER",      "CHECK", "PAYMENT",
                                    "CASH",   "DIRECTDEP", "DIRECTDEBIT", "REPEATPMT", "OTHER"};
    const QSet<QString> acctTypes = {"CHECKING", "SAVINGS", "MONEYMRKT", "CREDITLINE"};
    QHash<QString, QSet<QString>> fitidsPerAccount;
    for (const DocStatement& s : statements) {
        if (s.kind == "bank") {
            EXPECT_TRUE(acctTypes.contains(s.accttype)) << s.accttype.toStdString();
        }
        if (s.kind != "investment") {
            EXPECT_TRUE(amountSyntax.match(s.balamt).hasMatch()) << s.balamt.toStdString();
        }
        // Keying on kind and ACCTID requires FITIDs to be unique within each account's statement.
        QSet<QString>& fitids = fitidsPerAccount[s.kind + ":" + s.acctid];
        for (const DocTransaction& t : s.transactions) {
            EXPECT_TRUE(amountSyntax.match(t.trnamt).hasMatch()) << t.trnamt.toStdString();
            EXPECT_TRUE(trnTypes.contains(t.trntype)) << t.trntype.toStdString();
            EXPECT_FALSE(fitids.contains(t.fitid)) << "repeated FITID " << t.fitid.toStdString();
            fitids.insert(t.fitid);
            // toUcs4 counts code points, so a name of 32 characters passes however many UTF-16
            // units it needs.
            EXPECT_LE(t.name.toUcs4().size(), 32) << t.name.toStdString();
            EXPECT_LE(t.fitid.size(), 255);
            EXPECT_LE(t.checknum.size(), 12);
        }
    }
    // The bytes are the lines in the code page the header names.
    const int codePage = HeaderCodePage(lines);
    ASSERT_NE(codePage, 0);
    // A UTF-8 byte order mark must appear exactly when the header names UTF-8.
    EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), codePage == TCodePage::Utf8);
    // Decoding all the bytes in the header's code page must give the lines back with CRLF after
    // each line, the last included. This checks the charset and the line ends together.
    EXPECT_EQ(TCodePage::Decode(bytes, codePage), lines.join("\r\n") + "\r\n");

    // --- libofx ---
    const ProcessRun dump = RunProgram(tools.ofxdump, {file});
    ASSERT_TRUE(dump.finished);
    EXPECT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    // libofx warns about every UTF-8 document that its SGML parser reads it byte by byte; it
    // still passes the text through intact, as the comparisons below show.
    const QString utf8Warning =
        QStringLiteral("LibOFX WARNING: ofx_proc_file(): OpenSP cannot process an UTF-8");
    for (const QString& line : dump.err.split('\n')) {
        // Only the UTF-8 warning is excused, and only for UTF-8 documents. Any other LibOFX error
        // or warning line fails the test.
        if (codePage == TCodePage::Utf8 && line.startsWith(utf8Warning)) continue;
        EXPECT_FALSE(line.startsWith("LibOFX ERROR") || line.startsWith("LibOFX WARNING"))
            << dump.err.toStdString();
    }
    // libofx knows the charsets 1252 and 8859-1 only and reads any other single- or double-byte
    // charset as Windows-1252: its text is the document's bytes read that way.
    const auto asLibofxReadsIt = [&](const QString& text) {
        // For other code pages, the text is encoded in the document's code page and those bytes
        // are decoded as Windows-1252, which is the text libofx reports.
        if (codePage == TCodePage::Utf8 || codePage == TCodePage::Windows1252) return text;
        return TCodePage::Decode(TCodePage::Encode(text, codePage), TCodePage::Windows1252);
    };
    QList<DumpRecord> dumpAccounts, dumpTransactions;
    for (const DumpRecord& r : ParseDump(dump.out)) {
        if (r.callback == "ofx_proc_account") dumpAccounts.append(r);
        if (r.callback == "ofx_proc_transaction") dumpTransactions.append(r);
    }
    // Accounts are paired by position with the document's statements.
    ASSERT_EQ(dumpAccounts.size(), statements.size()) << dump.out.toStdString();
    for (qsizetype k = 0; k < statements.size(); ++k) {
        EXPECT_EQ(dumpAccounts[k].fields.value("Account #"), statements[k].acctid);
        // For credit card and investment statements, this compares libofx's type with the
        // aggregate-based value that Statements() preset.
        EXPECT_EQ(dumpAccounts[k].fields.value("Account type"), statements[k].accttype);
        if (statements[k].kind == "bank") {
            EXPECT_EQ(dumpAccounts[k].fields.value("Bank ID"), statements[k].bankid);
        }
    }
    ASSERT_EQ(dumpTransactions.size(), docTransactions.size()) << dump.out.toStdString();
    for (qsizetype k = 0; k < docTransactions.size(); ++k) {
        const auto& [s, t] = docTransactions[k];
        const QHash<QString, QString>& f = dumpTransactions[k].fields;
        SCOPED_TRACE("ofxdump transaction " + std::to_string(k) + " " + t->fitid.toStdString());
        // Only containment of the ACCTID is required in libofx's account ID field.
        EXPECT_TRUE(f.value("Account ID").contains(s->acctid));
        EXPECT_EQ(f.value("Financial institution's ID for this transaction"), t->fitid);
        EXPECT_EQ(f.value("Total money amount"), t->trnamt);
        // Both sides are UTC: ofxdump prints under TZ=UTC, and UtcOf applies the document's
        // offset.
        EXPECT_EQ(DumpDate(f.value("Date posted")), UtcOf(t->dtposted));
        EXPECT_EQ(f.value("Name of payee or transaction description"), asLibofxReadsIt(t->name));
        EXPECT_EQ(f.value("Extra transaction information (memo)"), asLibofxReadsIt(t->memo));
        // Only the code before the colon of libofx's type text is compared.
        EXPECT_TRUE(f.value("Transaction type").startsWith(t->trntype + ":"))
            << f.value("Transaction type").toStdString();
        EXPECT_EQ(f.value("Check number"), t->checknum);
    }

    // --- ofxparse ---
    const ProcessRun parsed = RunProgram(tools.python, {kReaderScript, file});
    ASSERT_TRUE(parsed.finished);
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err.toStdString();
    // Output that is not valid JSON gives an empty array, so the size assertion fails instead of
    // reading garbage.
    const QJsonArray accounts =
        QJsonDocument::fromJson(parsed.out.toUtf8()).object().value("accounts").toArray();
    ASSERT_EQ(accounts.size(), statements.size()) << parsed.out.toStdString();
    // k numbers transactions across all accounts, matching the numbering of the ofxdump trace.
    qsizetype k = 0;
    for (qsizetype a = 0; a < statements.size(); ++a) {
        const DocStatement& s = statements[a];
        const QJsonObject acc = accounts[a].toObject();
        EXPECT_EQ(acc.value("kind").toString(), s.kind);
        EXPECT_EQ(acc.value("acctid").toString(), s.acctid);
        if (s.kind == "bank") {
            EXPECT_EQ(acc.value("accttype").toString(), s.accttype);
            EXPECT_EQ(acc.value("bankid").toString(), s.bankid);
        }
        if (s.kind != "investment") {
            EXPECT_EQ(acc.value("balance").toString(), s.balamt);
        }
        const QJsonArray txns = acc.value("transactions").toArray();
        ASSERT_EQ(txns.size(), s.transactions.size());
        for (qsizetype j = 0; j < txns.size(); ++j, ++k) {
            const DocTransaction& t = s.transactions[j];
            const QJsonObject o = txns[j].toObject();
            SCOPED_TRACE("ofxparse transaction " + std::to_string(k) + " " + t.fitid.toStdString());
            EXPECT_EQ(o.value("fitid").toString(), t.fitid);
            EXPECT_EQ(o.value("amount").toString(), t.trnamt);
            // ofxparse reports the type in lower case, so "DEBIT" is expected as "debit".
            EXPECT_EQ(o.value("type").toString(), t.trntype.toLower());
            // ofxparse only applies a zone suffix that carries a zone name ("[-5:EST]"); for "[-5]"
            // it returns the local date and time as written.
            EXPECT_EQ(o.value("date").toString(), t.dtposted.left(14));
            EXPECT_EQ(o.value("name").toString(), t.name);
            EXPECT_EQ(o.value("memo").toString(), t.memo);
            EXPECT_EQ(o.value("checknum").toString(), t.checknum);
        }
    }

    // --- The DTD (its SGML declaration admits 7-bit characters only) ---
    const bool sevenBit = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (sevenBit) {
        QStringList body;
        bool inBody = false;
        for (const QString& line : lines) {
            // The body is every line after the first empty line. INTU. elements are left out,
            // since they are not part of ofx160.dtd.
            if (inBody && !line.startsWith("<INTU.")) body.append(line);
            if (line.isEmpty()) inBody = true;
        }
        const QString bodyFile = dir.filePath("body.sgml");
        QFile f(bodyFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // toLatin1 keeps every character here, because the document is 7-bit.
        f.write(body.join("\r\n").toLatin1() + "\r\n");
        f.close();
        // With -s, onsgmls prints only errors. The test requires empty stderr as well as a zero
        // exit code.
        const ProcessRun sgml = RunProgram(
            tools.onsgmls, {"-s", kDtdFolder + "/opensp.dcl", kDtdFolder + "/ofx160.dtd", bodyFile});
        ASSERT_TRUE(sgml.finished);
        EXPECT_EQ(sgml.exitCode, 0) << sgml.err.toStdString();
        EXPECT_EQ(sgml.err, "");
    } else {
        // Only documents in a non-Western encoding may skip the DTD check.
        EXPECT_NE(QString(sample.encoding), "Western") << "a Western document must be 7-bit here";
    }
}

// One test per sample, named after it with each run of other characters replaced by "_", so "two
// accounts, one interleaved" becomes "two_accounts_one_interleaved". Names must stay distinct
// after that replacement.
INSTANTIATE_TEST_SUITE_P(Writer, SampleDocuments, ::testing::Range(0, static_cast<int>(Samples().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             QString name =
                                 QString::fromUtf8(Samples()[static_cast<size_t>(info.param)].name);
                             name.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
                             return name.toStdString();
                         });

} // namespace
} // namespace tallyrix
