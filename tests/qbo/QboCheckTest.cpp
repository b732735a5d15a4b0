// The reader behind `tallyrix --check`: a clean statement gives no finding, and each fault an
// import would reject or misread is found on its line. The faults are made by changing one spot of
// the clean statement, so each case shows that exactly that change is seen.

#include "qbo/QboCheck.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace tallyrix {
namespace {

// A bank statement as a bank could have sent it; "|" marks the line ends (CR LF).
const char* const kClean =
    "OFXHEADER:100|DATA:OFXSGML|VERSION:102|SECURITY:NONE|ENCODING:USASCII|CHARSET:1252|" // 1-6
    "COMPRESSION:NONE|OLDFILEUID:NONE|NEWFILEUID:NONE||"                                  // 7-10
    "<OFX>|<SIGNONMSGSRSV1>|<SONRS>|<STATUS>|<CODE>0|<SEVERITY>INFO|</STATUS>|"           // 11-17
    "<DTSERVER>20240305140709.000[-5:EST]|<LANGUAGE>ENG|<INTU.BID>3000|</SONRS>|"         // 18-21
    "</SIGNONMSGSRSV1>|<BANKMSGSRSV1>|<STMTTRNRS>|<TRNUID>0|<STATUS>|<CODE>0|"            // 22-27
    "<SEVERITY>INFO|</STATUS>|<STMTRS>|<CURDEF>USD|<BANKACCTFROM>|<BANKID>122000661|"     // 28-33
    "<ACCTID>001234|<ACCTTYPE>CHECKING|</BANKACCTFROM>|<BANKTRANLIST>|"                   // 34-37
    "<DTSTART>20240102130000.000[-5]|<DTEND>20240104|<STMTTRN>|<TRNTYPE>DEBIT|"           // 38-41
    "<DTPOSTED>20240102130000.000[-5]|<TRNAMT>-12.50|<FITID>A1|<CHECKNUM>101|"            // 42-45
    "<NAME>Hardware Store|<MEMO>paint|</STMTTRN>|<STMTTRN>|<TRNTYPE>CREDIT|"              // 46-50
    "<DTPOSTED>20240104|<TRNAMT>+1500|<FITID>A2|<NAME>Payroll &amp; bonus</NAME>|"        // 51-54
    "</STMTTRN>|</BANKTRANLIST>|<LEDGERBAL>|<BALAMT>1487.5|<DTASOF>20240104|"             // 55-59
    "</LEDGERBAL>|</STMTRS>|</STMTTRNRS>|</BANKMSGSRSV1>|</OFX>|";                        // 60-64

QByteArray Document(const std::string& text) {
    QByteArray bytes = QByteArray::fromStdString(text);
    bytes.replace('|', "\r\n");
    return bytes;
}

// Writes one "Line: Text" row per finding, in the order CheckBytes returned them. An empty vector
// gives the empty string, which the clean test compares against so that any unexpected finding
// shows in full.
std::string Listing(const std::vector<TQboFinding>& findings) {
    std::string out;
    for (const TQboFinding& f : findings)
        out += std::to_string(f.Line) + ": " + f.Text.toStdString() + "\n";
    return out;
}

// Each variant must give the Clean verdict and also no finding at all, so a warning on a clean
// statement fails as well.
TEST(QboCheck, CleanStatementsHaveNoFinding) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The search starts at "<OFX>", so only the body's "|" become blanks. The header lines and the
    // empty line after them keep their CR LF ends.
    std::string oneLine = kClean;
    // Some banks write the body on one line, and the header items separated by blanks.
    const std::size_t body = oneLine.find("<OFX>");
    for (std::size_t i = body; i < oneLine.size(); ++i)
        if (oneLine[i] == '|') oneLine[i] = ' ';
    std::string utf8 = kClean;
    // Replaces exactly the 29 characters of "ENCODING:USASCII|CHARSET:1252" (16 + 1 + 12). Then it
    // replaces the 14 characters of "Hardware Store" with UTF-8 bytes, so that text and
    // declaration agree.
    utf8.replace(utf8.find("ENCODING:USASCII|CHARSET:1252"), 29, "ENCODING:UTF-8|CHARSET:CSUNICODE");
    utf8.replace(utf8.find("Hardware Store"), 14, "Caf\xC3\xA9 M\xC3\xBCller");
    std::string western = kClean;
    // Keeps CHARSET:1252 and puts a single byte above 0x7F into the name. A byte that the code
    // page defines must pass without a finding.
    western.replace(western.find("Hardware Store"), 14, "Caf\xE9 & Bar"); // "& " is plain text
    const Case cases[] = {
        {"as sent", kClean},
        {"body on one line", oneLine},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + utf8},
        {"Windows-1252 letters", western},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TQboFinding> findings;
        EXPECT_EQ(TQboCheck::CheckBytes(Document(c.text), findings), TQboVerdict::Clean) << Listing(findings);
        EXPECT_EQ(Listing(findings), "");
    }
}

TEST(QboCheck, EachFaultIsFoundOnItsLine) {
    struct Case {
        const char* from;            // replaced in the clean statement (its first occurrence) ...
        const char* to;              // ... by this
        int line;                    // the line of the expected finding
        const char* says;            // a part of its text
        const char* from2 = nullptr; // a second change, when the fault needs one
        const char* to2 = nullptr;
    };
    // Each value is one character over its limit: 33 against 32, and 256 against 255. They are
    // declared before the array, so the c_str() pointers stored in it stay valid for the whole
    // loop.
    const std::string longName(33, 'N'), longMemo(256, 'm');
    const std::string nameLine = "<NAME>" + longName, memoLine = "<MEMO>" + longMemo;
    const Case cases[] = {
        {"VERSION:102", "VERSION:200", 3, "VERSION:200"},
        {"CHARSET:1252|", "", 10, "no CHARSET line"},
        {"OFXHEADER:100|DATA", "DATA", 1, "must begin with the header line OFXHEADER:100"},
        {"<INTU.BID>3000|", "", 13, "no <INTU.BID>"},
        {"<CURDEF>USD|", "", 30, "<STMTRS> has no <CURDEF>"},
        {"<CURDEF>USD", "<CURDEF>N/A", 31, "CURDEF N/A"},
        {"<ACCTTYPE>CHECKING", "<ACCTTYPE>CURRENT", 35, "ACCTTYPE CURRENT"},
        {"<BANKID>122000661|", "", 32, "<BANKACCTFROM> has no <BANKID>"},
        {"<DTEND>20240104|", "", 37, "<BANKTRANLIST> has no <DTEND>"},
        {"<LEDGERBAL>|<BALAMT>1487.5|<DTASOF>20240104|</LEDGERBAL>|", "", 30, "<STMTRS> has no <LEDGERBAL>"},
        {"<FITID>A1|", "", 40, "<STMTTRN> has no <FITID>"},
        {"</STMTTRN>", "", 40, "<STMTTRN> is not closed before </BANKTRANLIST> on line 56"},
        {"</BANKTRANLIST>", "</BANKTRANLIST>|</BANKTRANLIST>", 57, "</BANKTRANLIST> closes no open"},
        {"</OFX>", "", 11, "<OFX> is never closed"},
        {"<TRNTYPE>DEBIT", "<TRNTYPE>PURCHASE", 41, "TRNTYPE PURCHASE"},
        {"<DTPOSTED>20240102130000.000[-5]", "<DTPOSTED>20231231", 42,
         "outside the statement's DTSTART..DTEND (line 37)"},
        {"<DTPOSTED>20240102130000.000[-5]", "<DTPOSTED>20240230", 42, "no such day"},
        {"<DTPOSTED>20240102130000.000[-5]", "<DTPOSTED>02.01.2024", 42, "must begin with the date"},
        {"<DTPOSTED>20240102130000.000[-5]", "<DTPOSTED>20240102130000.000[EST]", 42, "time zone"},
        {"<DTSTART>20240102130000.000[-5]", "<DTSTART>20240105", 37, "DTSTART after its DTEND"},
        {"<TRNAMT>-12.50", "<TRNAMT>-12,50", 43, "\",\" as decimal point"},
        {"<TRNAMT>-12.50", "<TRNAMT>-12.505", 43, "more than two decimals"},
        {"<TRNAMT>-12.50", "<TRNAMT>-12.50 EUR", 43, "is no amount"},
        {"<NAME>Hardware Store", nameLine.c_str(), 46, "<NAME> has 33 characters; OFX allows 32"},
        {"<MEMO>paint", memoLine.c_str(), 47, "<MEMO> has 256 characters; OFX allows 255"},
        {"<CHECKNUM>101", "<CHECKNUM>1234567890123", 45, "<CHECKNUM> has 13 characters"},
        {"<ACCTID>001234", "<ACCTID>DE89370400440532013000X", 34, "<ACCTID> has 23 characters"},
        {"<BANKID>122000661", "<BANKID>1220006610", 33, "<BANKID> has 10 characters"},
        {"<FITID>A2", "<FITID>A1", 53, "FITID A1 was used on line 44"},
        {"<MEMO>paint", "<MEMO>", 47, "<MEMO> has no value"},
        {"Payroll &amp; bonus", "AT&T bonus", 54, "\"&T\" in <NAME>"},
        {"<MEMO>paint", "<MEMO>pa\x01int", 47, "control character (byte 0x01)"},
        {"Hardware Store", "Hardware Caf\xC3\xA9", 46,
         "UTF-8, but the header declares CHARSET:1252: an import reads \"\xC3\xA9\" as"},
        {"Hardware Store", "Hardware \x81", 46, "Byte 0x81 stands for no character of CHARSET:1252"},
        {"CHARSET:1252", "CHARSET:NONE", 47, "no 7-bit ASCII", "paint", "pa\xE9nt"},
        // An EBCDIC code page would read "%" as a line break and "<" as another character.
        {"CHARSET:1252", "CHARSET:937", 1, "CHARSET:937 is no character set importers know"},
        {"ENCODING:USASCII", "ENCODING:UTF-8", 47, "no UTF-8", "paint", "pa\xE9nt"},
        {"</STMTTRN>|<STMTTRN>", "</STMTTRN>|stray|<STMTTRN>", 48, "stands outside any element"},
        {"<MEMO>paint", "<MEMO paint", 47, "no closing \">\""},
    };
    for (const Case& c : cases) {
        std::string text = kClean;
        // The second pair is skipped when from2 is null. Each pattern must be found. Otherwise a
        // mistyped pattern would leave the clean statement unchanged, and the case would fail only
        // through its verdict.
        for (const auto& [from, to] : {std::pair(c.from, c.to), std::pair(c.from2, c.to2)}) {
            if (!from) continue;
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, std::strlen(from), to);
        }
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        std::vector<TQboFinding> findings;
        EXPECT_EQ(TQboCheck::CheckBytes(Document(text), findings), TQboVerdict::Rejected);
        bool found = false;
        for (const TQboFinding& f : findings)
            found = found || (f.Line == c.line && f.Text.toStdString().find(c.says) != std::string::npos);
        EXPECT_TRUE(found) << "expected on line " << c.line << ": " << c.says << "\nfound:\n"
                           << Listing(findings);
    }
}

// The same vector is reused without clearing. A size of 1 after every call therefore shows that
// CheckBytes and CheckFile replace earlier findings rather than append to them.
TEST(QboCheck, UnreadableFilesAndTheFindingCap) {
    std::vector<TQboFinding> findings;
    for (const char* bytes :
         {"", "Date,Amount\r\n2024-01-02,-12.50\r\n", "<?xml version=\"1.0\"?><OFX></OFX>"}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(TQboCheck::CheckBytes(QByteArray(bytes), findings), TQboVerdict::Unreadable);
        ASSERT_EQ(findings.size(), 1u);
    }
    // A fresh temporary folder is empty, so "missing.qbo" does not exist. Its finding must say
    // that the file cannot be read.
    QTemporaryDir dir;
    EXPECT_EQ(TQboCheck::CheckFile(dir.filePath("missing.qbo"), findings), TQboVerdict::Unreadable);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].Text.toStdString().find("cannot be read"), std::string::npos);

    // 30 comma amounts: 20 listed, then one line counting the rest.
    std::string text = kClean;
    // Thirty extra rows each carry a comma amount. Their FITIDs B0 to B29 are distinct and their
    // date lies within DTSTART..DTEND, so the comma amounts are the only fault. The expected size,
    // kMaxFindingsPerKind + 1, therefore leaves room for no other finding. The summary counts the
    // 30 − 20 = 10 findings left over.
    std::string rows;
    for (int i = 0; i < 30; ++i)
        rows += "<STMTTRN>|<TRNTYPE>DEBIT|<DTPOSTED>20240103|<TRNAMT>-1,00|<FITID>B" + std::to_string(i) +
                "|</STMTTRN>|";
    text.insert(text.find("</BANKTRANLIST>"), rows);
    EXPECT_EQ(TQboCheck::CheckBytes(Document(text), findings), TQboVerdict::Rejected);
    ASSERT_EQ(findings.size(), static_cast<std::size_t>(TQboCheck::kMaxFindingsPerKind + 1))
        << Listing(findings);
    EXPECT_EQ(findings.back().Line, 0);
    EXPECT_EQ(findings.back().Text.toStdString(), "10 more findings of the same kind are not listed.");
}

} // namespace
} // namespace tallyrix
