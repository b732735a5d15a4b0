/*
 * Tests for TOFXParser, which writes OFX 1.02 SGML documents as lines of text and as encoded
 * bytes. Covered: the sign-on header, statement openings and closings, transaction records and
 * their FITIDs, date and amount text, text cleanup, code-page encoding and settings. A plain
 * stepwise writer in the stepwise namespace restates the record rules, and seeded random rows
 * check the optimised writer against it, including the byte and two-thread paths. The writer's
 * static settings, its document state, its process-wide reference counter and the fixture clock
 * are shared by every call. AddOFXHeader starts a document, which fixes the zone offset and clears
 * the FITIDs already used.
 */
#include "OFXTestSupport.h"

#include "platform/CodePage.h"
#include "qbo/OFXText.h"
#include "qbo/OFXWriterState.h"

#include <QRegularExpression>
#include <QSet>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <string>
#include <unordered_map>

namespace tallyrix {
namespace {

using namespace ofxtest;

// The date text of a day at 13:00 under the fixed offset of the tests.
QString Posted(int y, int m, int d) {
    // The time and offset are fixed to match how the writer prints a bare day under the fixture's
    // clock. For example, Posted(2024, 1, 2) gives "20240102130000.000[-5]", which is what
    // Ole(2024, 1, 2) is written as.
    return QString::asprintf("%04d%02d%02d130000.000[-5]", y, m, d);
}

// The fixture's current moment as the writer prints it. Generated references show the same moment
// with milliseconds ("R20240305140709123"), but date elements always write ".000".
const QString kNowText = QStringLiteral("20240305140709.000[-5]");

// FNV-1a written out independently of the writer, to check what the writer hashes.
QString ExpectedHashReference(const QString& input) {
    // Each byte is XORed in first and then multiplied; that order is what makes this FNV-1a rather
    // than FNV-1.
    std::uint32_t h = 2166136261u;
    // The hash runs over the UTF-8 bytes, the same input the writer hashes for deterministic
    // references.
    for (char c : input.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        // The product is formed in 64 bits and truncated, which keeps the multiplication modulo
        // 2^32 without relying on unsigned wrap-around of a promoted type.
        h = static_cast<std::uint32_t>(static_cast<std::uint64_t>(h) * 16777619u);
    }
    // A deterministic FITID is "R" followed by the unsigned decimal hash, with no padding.
    return QStringLiteral("R%1").arg(h);
}

// The lines of one transaction record written alone.
QStringList Record(TParsedTransaction* t) {
    QStringList lines;
    // This is called outside any explicit document, so the record uses whatever statement and
    // document state the fixture left open.
    TOFXParser::AddTransaction(lines, t);
    return lines;
}

// All per-test setup, such as the clock, the offset and reset settings, comes from WriterTest;
// this fixture adds nothing.
class OFXParserTest : public WriterTest {};

// --- Header and statements ----------------------------------------------------------------------

TEST_F(OFXParserTest, HeaderBlockForWestern) {
    QStringList lines;
    // The bank identifier is trimmed, so " 3000 " is written as "<INTU.BID>3000".
    TOFXParser::AddOFXHeader(lines, QStringLiteral(" 3000 "));
    const QStringList expected = {
        "OFXHEADER:100",
        "DATA:OFXSGML",
        "VERSION:102",
        "SECURITY:NONE",
        "ENCODING:USASCII",
        "CHARSET:1252",
        "COMPRESSION:NONE",
        "OLDFILEUID:NONE",
        "NEWFILEUID:NONE",
        "",
        "<OFX>",
        "<SIGNONMSGSRSV1>",
        "<SONRS>",
        "<STATUS>",
        "<CODE>0",
        "<SEVERITY>INFO",
        "<MESSAGE>OK",
        "</STATUS>",
        "<DTSERVER>" + kNowText,
        "<LANGUAGE>ENG",
        "<INTU.BID>3000",
        "</SONRS>",
        "</SIGNONMSGSRSV1>",
    };
    // The whole block depends on the default "Western" encoding and on the fixture's fixed now,
    // which appears in DTSERVER.
    EXPECT_EQ(lines, expected);
}

// An unknown encoding name such as "Klingon" falls back to the Western header lines. A blank bank
// identifier drops the INTU.BID line entirely rather than writing it empty.
TEST_F(OFXParserTest, HeaderNamesTheEncodingAndLeavesOutABlankBankIdentifier) {
    struct Case {
        const char* encoding;
        const char* encodingLine;
        const char* charsetLine;
    };
    const Case cases[] = {
        {"Western", "ENCODING:USASCII", "CHARSET:1252"}, {"Unicode", "ENCODING:UTF-8", "CHARSET:CSUNICODE"},
        {"Hebrew", "ENCODING:USASCII", "CHARSET:1255"},  {"Japanese", "ENCODING:USASCII", "CHARSET:932"},
        {"Klingon", "ENCODING:USASCII", "CHARSET:1252"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        TOFXParser::SetEncoding(c.encoding);
        QStringList lines;
        TOFXParser::AddOFXHeader(lines, QStringLiteral("  "));
        // The Western block above has 23 lines, and leaving out INTU.BID gives 22, so LANGUAGE is
        // followed directly by the closing SONRS.
        ASSERT_EQ(lines.size(), 22);
        EXPECT_EQ(lines[4], c.encodingLine);
        EXPECT_EQ(lines[5], c.charsetLine);
        EXPECT_EQ(lines[19], "<LANGUAGE>ENG");
        EXPECT_EQ(lines[20], "</SONRS>");
    }
}

// Account types 1, 2 and 4 open a bank, a credit card and an investment statement. DTSTART and
// DTEND come from the earliest and latest row. Account IDs lose their dash and are padded to six
// digits: "12-34" gives "001234", while "4111-1111" is already eight digits long.
TEST_F(OFXParserTest, StatementOpeningAndClosingPerKind) {
    TParsedAccount* bank = Account("12-34", 1, "eur");
    Row(bank, Ole(2024, 1, 2), -1, "a");
    Row(bank, Ole(2024, 1, 9), -1, "b");
    // 250.5 is written with two decimals as "250.50". The card account sets no balance and writes
    // "0.00".
    bank->SetBalance(250.5);
    TParsedAccount* card = Account("4111-1111", 2);
    Row(card, Ole(2024, 2, 1), -1, "c");
    TParsedAccount* broker = Account("77", 4);
    Row(broker, Ole(2024, 2, 3), 5, "d");
    // The branch ID is trimmed, and only bank statements carry it; the card and investment
    // openings have no BRANCHID line.
    TOFXParser::SetBranchID(QStringLiteral(" 0042 "));

    struct Case {
        const char* name;
        TParsedAccount* account;
        QStringList expected;
    };
    const Case cases[] = {
        {"bank",
         bank,
         {"<BANKMSGSRSV1>",
          "<STMTTRNRS>",
          "<TRNUID>0",
          "<STATUS>",
          "<CODE>0",
          "<SEVERITY>INFO",
          "<MESSAGE>OK",
          "</STATUS>",
          "<STMTRS>",
          "<CURDEF>EUR",
          "<BANKACCTFROM>",
          "<BANKID>122000661",
          "<BRANCHID>0042",
          "<ACCTID>001234",
          "<ACCTTYPE>CHECKING",
          "</BANKACCTFROM>",
          "<BANKTRANLIST>",
          "<DTSTART>" + Posted(2024, 1, 2),
          "<DTEND>" + Posted(2024, 1, 9),
          "</BANKTRANLIST>",
          "<LEDGERBAL>",
          "<BALAMT>250.50",
          "<DTASOF>" + Posted(2024, 1, 9),
          "</LEDGERBAL>",
          "</STMTRS>",
          "</STMTTRNRS>",
          "</BANKMSGSRSV1>"}},
        {"credit card",
         card,
         {"<CREDITCARDMSGSRSV1>",
          "<CCSTMTTRNRS>",
          "<TRNUID>0",
          "<STATUS>",
          "<CODE>0",
          "<SEVERITY>INFO",
          "<MESSAGE>OK",
          "</STATUS>",
          "<CCSTMTRS>",
          "<CURDEF>USD",
          "<CCACCTFROM>",
          "<ACCTID>41111111",
          "</CCACCTFROM>",
          "<BANKTRANLIST>",
          "<DTSTART>" + Posted(2024, 2, 1),
          "<DTEND>" + Posted(2024, 2, 1),
          "</BANKTRANLIST>",
          "<LEDGERBAL>",
          "<BALAMT>0.00",
          "<DTASOF>" + Posted(2024, 2, 1),
          "</LEDGERBAL>",
          "</CCSTMTRS>",
          "</CCSTMTTRNRS>",
          "</CREDITCARDMSGSRSV1>"}},
        {"investment",
         broker,
         {"<INVSTMTMSGSRSV1>",
          "<INVSTMTTRNRS>",
          "<TRNUID>0",
          "<STATUS>",
          "<CODE>0",
          "<SEVERITY>INFO",
          "<MESSAGE>OK",
          "</STATUS>",
          "<INVSTMTRS>",
          "<DTASOF>" + Posted(2024, 2, 3),
          "<CURDEF>USD",
          "<INVACCTFROM>",
          "<BROKERID>1",
          "<ACCTID>000077",
          "</INVACCTFROM>",
          "<INVTRANLIST>",
          "<DTSTART>" + Posted(2024, 2, 3),
          "<DTEND>" + Posted(2024, 2, 3),
          "</INVTRANLIST>",
          "</INVSTMTRS>",
          "</INVSTMTTRNRS>",
          "</INVSTMTMSGSRSV1>"}},
    };
    // The four calls are made in the order a document nests them: message set opening, statement
    // opening, statement closing, message set closing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        TOFXParser::AddAccountTypeHeader(lines, c.account);
        TOFXParser::AddAccountHeader(lines, c.account);
        TOFXParser::AddAccountFooter(lines, c.account);
        TOFXParser::AddAccountTypeFooter(lines, c.account);
        EXPECT_EQ(lines, c.expected);
    }
}

// A mapped raw type, when not empty, overrides the account's own numeric type. Type 3 (cash) and
// an unmapped unknown type 0 both become a CHECKING bank statement, and type 7 becomes CREDITLINE.
TEST_F(OFXParserTest, TheMappedTypeChoosesTheStatement) {
    struct Case {
        const char* name;
        std::uint8_t ownType;
        const char* target;
        const char* messageSet;
        const char* acctType; // empty: no ACCTTYPE line (not a bank statement)
    };
    const Case cases[] = {
        {"unknown mapped to credit card", 0, "CREDITCARD", "<CREDITCARDMSGSRSV1>", ""},
        {"unknown mapped to savings", 0, "SAVINGS", "<BANKMSGSRSV1>", "SAVINGS"},
        {"unknown mapped to checking", 0, "CHECKING", "<BANKMSGSRSV1>", "CHECKING"},
        {"unknown without mapping uses the default type", 0, "", "<BANKMSGSRSV1>", "CHECKING"},
        {"credit line", 7, "", "<BANKMSGSRSV1>", "CREDITLINE"},
        {"cash is a bank statement", 3, "", "<BANKMSGSRSV1>", "CHECKING"},
        {"credit card mapped to checking", 2, "CHECKING", "<BANKMSGSRSV1>", "CHECKING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedAccount* a = Account("1", c.ownType);
        // An empty target string means there is no mapping, so the account's own type decides.
        a->SetTargetAccountRawType(c.target);
        QStringList lines;
        TOFXParser::AddAccountTypeHeader(lines, a);
        TOFXParser::AddAccountHeader(lines, a);
        EXPECT_EQ(lines.first(), c.messageSet);
        EXPECT_EQ(Values(lines, "ACCTTYPE").join(','), c.acctType);
        // BANKID appears exactly when ACCTTYPE does, that is, only in bank statements.
        EXPECT_EQ(Values(lines, "BANKID").isEmpty(), QString(c.acctType).isEmpty());
    }
}

// A target ID, once trimmed, wins over the source ID, and only ASCII digits are kept. Short
// results are padded to six digits. The bank ID setting is trimmed, padded to nine digits and cut
// to its first nine. For example, "DE44 5001 0517" keeps "4450010517", and "0123456789" becomes
// "012345678".
TEST_F(OFXParserTest, AccountAndBankIdentifiers) {
    struct Case {
        const char* name;
        const char* accountId;
        const char* targetId;
        const char* bankIdSetting;
        const char* acctid;
        const char* bankid;
    };
    const Case cases[] = {
        {"dash removed and padded", "12-34", "", "5", "001234", "000000005"},
        {"no digits", "ABC", "", "", "000001", "122000661"},
        {"no identifier at all uses the default", "", "", " ", "10000001", "122000661"},
        {"target wins, trimmed", "555", "  98-7 ", "123456789", "000987", "123456789"},
        {"blank target falls back; a long bank ID keeps its first 9", "4321", "   ", "0123456789", "004321",
         "012345678"},
        {"digits only from an IBAN", "DE44 5001 0517", "", "12", "4450010517", "000000012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOFXParser::SetDefaultBankID(c.bankIdSetting);
        TParsedAccount* a = Account(c.accountId, 1);
        a->SetTargetAccountID(c.targetId);
        QStringList lines;
        TOFXParser::AddAccountHeader(lines, a);
        EXPECT_EQ(Values(lines, "ACCTID"), QStringList{c.acctid});
        EXPECT_EQ(Values(lines, "BANKID"), QStringList{c.bankid});
    }
    // A blank bank ID setting restores the default rather than storing blanks.
    TOFXParser::SetDefaultBankID(QStringLiteral("  "));
    EXPECT_EQ(TOFXParser::GetDefaultBankID(), "122000661");
}

// The account's currency wins when it is not blank and forcing is off. Every result is
// upper-cased, and a blank setting still yields USD, so CURDEF is never empty.
TEST_F(OFXParserTest, CurrencyOfTheStatement) {
    struct Case {
        const char* name;
        const char* accountCurrency;
        bool force;
        const char* setting;
        const char* curdef;
    };
    const Case cases[] = {
        {"account currency upper-cased", "cad", false, "USD", "CAD"},
        {"none on the account", "", false, "gbp", "GBP"},
        {"blank on the account", "  ", false, "EUR", "EUR"},
        {"forced", "CAD", true, "chf", "CHF"},
        {"blank setting still declares one", "", false, "", "USD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOFXParser::SetForceCurrency(c.force, c.setting);
        TParsedAccount* a = Account("1", 1, c.accountCurrency);
        QStringList lines;
        TOFXParser::AddAccountHeader(lines, a);
        EXPECT_EQ(Values(lines, "CURDEF"), QStringList{c.curdef});
    }
}

// -75.255 is stored slightly above -75.255 (nearer zero) in binary. The writer rounds its shortest
// decimal text half away from zero and so gives -75.26. An entered balance of 1234.5 replaces the
// account's balance, and an entered zero gives way to it again.
TEST_F(OFXParserTest, LedgerBalanceUsesTheEnteredBalanceUnlessZero) {
    TParsedAccount* a = Account("1", 1);
    a->SetBalance(-75.255);
    const auto balance = [&] {
        QStringList lines;
        TOFXParser::AddAccountFooter(lines, a);
        return Values(lines, "BALAMT");
    };
    EXPECT_EQ(balance(), QStringList{"-75.26"});
    TOFXParser::SetBalance(1234.5);
    EXPECT_EQ(balance(), QStringList{"1234.50"});
    TOFXParser::SetBalance(0);
    EXPECT_EQ(balance(), QStringList{"-75.26"});
}

TEST_F(OFXParserTest, SecurityListAndFooter) {
    QStringList lines;
    // An empty security list still writes its four wrapping lines, and the footer only closes OFX.
    TOFXParser::OFXSecurities(lines, {});
    TOFXParser::AddOFXFooter(lines);
    EXPECT_EQ(lines,
              (QStringList{"<SECLISTMSGSRSV1>", "<SECLIST>", "</SECLIST>", "</SECLISTMSGSRSV1>", "</OFX>"}));
}

// --- Transaction records ------------------------------------------------------------------------

TEST_F(OFXParserTest, RecordWithEveryElement) {
    // The payee is trimmed, and "&" becomes a space, so "Hardware & Co" gives three spaces. "<br>"
    // is removed from the memo, and the second reference is appended after one space. The debit
    // with a check number is typed CHECK.
    TParsedTransaction* t =
        Row(Account("1", 1), Ole(2024, 1, 2), -42.1, "  Hardware & Co  ", "Paint<br>brushes", " <1001> ");
    t->SetReference(QStringLiteral(" TX-77 "));
    t->SetReference2(QStringLiteral("inv 9"));
    const QStringList expected = {
        "<STMTTRN>",
        "<TRNTYPE>CHECK",
        "<DTPOSTED>" + Posted(2024, 1, 2),
        "<TRNAMT>-42.10",
        "<FITID>TX-77",
        "<CHECKNUM>1001",
        "<NAME>Hardware   Co",
        "<MEMO>Paintbrushes inv 9",
        "</STMTTRN>",
    };
    EXPECT_EQ(Record(t), expected);
    // Brackets are removed from the stored check number but its spaces stay. Only the written
    // element is trimmed.
    EXPECT_EQ(t->CheckNum(), " 1001 "); // the cleaned check number is kept
}

TEST_F(OFXParserTest, EmptyValuesWriteNoElement) {
    // A blank payee, an empty memo and no check number write no NAME, MEMO or CHECKNUM line. The
    // positive amount makes the record a CREDIT.
    TParsedTransaction* t = Row(Account("1", 1), Ole(2024, 1, 2), 5, "   ", "", "");
    t->SetReference(QStringLiteral("X1"));
    EXPECT_EQ(Record(t), (QStringList{"<STMTTRN>", "<TRNTYPE>CREDIT", "<DTPOSTED>" + Posted(2024, 1, 2),
                                      "<TRNAMT>5.00", "<FITID>X1", "</STMTTRN>"}));
}

// CHECK is chosen when the amount is not above zero and the check number counts. A number counts
// when it is not empty, the account type is not 2, and either non-numeric numbers are allowed or
// it parses as a nonzero integer. CHECKNUM is written whenever the number counts, even on a
// credit, and is cut to twelve characters.
TEST_F(OFXParserTest, CheckNumberRule) {
    struct Case {
        const char* name;
        double amount;
        const char* check;
        std::uint8_t accountType;
        bool nonNumeric;
        const char* trnType;
        const char* checkNum; // empty: no CHECKNUM line
    };
    const Case cases[] = {
        {"debit with check", -10, "101", 1, true, "CHECK", "101"},
        {"zero amount with check", 0, "102", 1, true, "CHECK", "102"},
        {"credit keeps its check number", 10, "103", 1, true, "CREDIT", "103"},
        {"debit without check", -10, "", 1, true, "DEBIT", ""},
        {"credit card: neither CHECK nor CHECKNUM", -10, "104", 2, true, "DEBIT", ""},
        {"non-numeric allowed", -10, "A-7", 1, true, "CHECK", "A-7"},
        {"non-numeric refused", -10, "A-7", 1, false, "DEBIT", ""},
        {"zero refused", -10, "0", 1, false, "DEBIT", ""},
        {"numeric accepted", -10, "0105", 1, false, "CHECK", "0105"},
        {"cut to twelve characters", -10, "1234567890123456", 1, true, "CHECK", "123456789012"},
        {"tiny debit rounds to zero but stays a check", -0.001, "106", 1, true, "CHECK", "106"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOFXParser::SetNonNumericChecks(c.nonNumeric);
        TParsedTransaction* t = Row(Account("1", c.accountType), Ole(2024, 1, 2), c.amount, "p", "", c.check);
        const QStringList lines = Record(t);
        EXPECT_EQ(Values(lines, "TRNTYPE"), QStringList{c.trnType});
        EXPECT_EQ(Values(lines, "CHECKNUM").join(','), c.checkNum);
    }
}

// With separate splits, each part with a nonzero split amount is written in place of the parent,
// with the parent's date and the parent's payee after the part's category. A part without its own
// memo gets its category joined to the parent's raw memo. The zero part writes nothing.
TEST_F(OFXParserTest, SplitPartsAreWrittenInsteadOfTheParent) {
    TParsedTransaction* parent = Row(Account("1", 1), Ole(2024, 1, 2), -7, "Shell", "card 1");
    parent->SetRawMemo(QStringLiteral("card 1"));
    const double amounts[] = {10, 0, -3};
    const char* categories[] = {"Fuel", "Snacks", "Wash"};
    for (int k = 0; k < 3; ++k) {
        auto* part = new TParsedTransaction;
        part->SetRawCategory(categories[k]);
        part->SetSplitAmount(amounts[k]);
        if (k == 2) part->SetRawMemo(QStringLiteral("own memo"));
        parent->AddSplitTransaction(part);
    }
    // Deterministic references make the part FITIDs independent of the process-wide counter.
    TOFXParser::SetDeterministicReference(true);
    const QStringList lines = Record(parent);
    EXPECT_EQ(lines.count("<STMTTRN>"), 2);
    EXPECT_EQ(Values(lines, "TRNAMT"), (QStringList{"10.00", "-3.00"}));
    EXPECT_EQ(Values(lines, "TRNTYPE"), (QStringList{"CREDIT", "DEBIT"}));
    EXPECT_EQ(Values(lines, "DTPOSTED"), (QStringList{Posted(2024, 1, 2), Posted(2024, 1, 2)}));
    EXPECT_EQ(Values(lines, "NAME"), (QStringList{"Fuel /- Shell", "Wash /- Shell"}));
    EXPECT_EQ(Values(lines, "MEMO"), (QStringList{"Fuel / - card 1", "own memo"}));
    // The skipped part was prepared all the same.
    EXPECT_EQ(parent->Split()[1]->MappedPayee(), "Snacks /- Shell");
    EXPECT_EQ(parent->Split()[1]->Date(), parent->Date());

    // With separation off, the parent is written as a single record with its own amount and payee.
    TOFXParser::MakeSplitTransactionsSeparate(false);
    const QStringList whole = Record(parent);
    EXPECT_EQ(Values(whole, "TRNAMT"), QStringList{"-7.00"});
    EXPECT_EQ(Values(whole, "NAME"), QStringList{"Shell"});
}

// Unicode turns off the ASCII reduction, so only the cuts, the trimming and the tag and
// control-character rules act here.
TEST_F(OFXParserTest, NameAndMemoLimits) {
    TOFXParser::SetEncoding("Unicode");
    const QString payee40 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ");
    const QString memo200 = QString(200, QChar(u'm'));
    struct Case {
        const char* name;
        QString payee, memo, reference2;
        QString expectedName, expectedMemo;
    };
    const Case cases[] = {
        {"payee of 40 gives its first 32", payee40, "", "", payee40.left(32), ""},
        {"cut payee is trimmed again", "Thirty-one characters long text and more", "", "",
         "Thirty-one characters long text", ""},
        {"memo of 200 gives 155 and the second reference", "p", memo200, "REF-2", "p",
         memo200.left(155) + " REF-2"},
        {"second reference alone", "p", "", " R2 ", "p", "R2"},
        {"tags removed", "p", "Line1<br>Line2<BR><b>", "", "p", "Line1Line2b"},
        {"a cut never splits a surrogate pair", QString(31, QChar(u'x')) + QStringLiteral("\U0001F600z"), "",
         "", QString(31, QChar(u'x')), ""},
        {"control characters inside become spaces", "a\tb", "one\r\ntwo", "", "a b", "one  two"},
        {"ampersand in the second reference is escaped", "p", "m", "A&B", "p", "m A&amp;B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedTransaction* t = Row(Account("1", 1), Ole(2024, 1, 2), -1, c.payee, c.memo);
        t->SetReference2(c.reference2);
        const QStringList lines = Record(t);
        EXPECT_EQ(Values(lines, "NAME").join('|'), c.expectedName);
        EXPECT_EQ(Values(lines, "MEMO").join('|'), c.expectedMemo);
    }
}

// Under Western, NAME and MEMO are reduced to ASCII and "&" becomes a space: "é" becomes "e", "ß"
// "ss", "Œ" "OE", and characters with no ASCII form become "?". Other encodings such as Unicode
// and Hebrew keep the letters.
TEST_F(OFXParserTest, AmpersandAndAsciiReductionByEncoding) {
    struct Case {
        const char* encoding;
        QString text;
        QString name, memo;
    };
    const Case cases[] = {
        {"Western", QStringLiteral("Café & Bar"), QStringLiteral("Cafe   Bar"), QStringLiteral("Cafe   Bar")},
        {"Unicode", QStringLiteral("Café & Bar"), QStringLiteral("Café   Bar"), QStringLiteral("Café   Bar")},
        {"Western", QStringLiteral("Ñandú Straße Œuvre"), QStringLiteral("Nandu Strasse OEuvre"),
         QStringLiteral("Nandu Strasse OEuvre")},
        {"Western", QStringLiteral("日本"), QStringLiteral("??"), QStringLiteral("??")},
        {"Hebrew", QStringLiteral("שלום"), QStringLiteral("שלום"), QStringLiteral("שלום")},
        // ß grows to "ss" in the reduction; the final cut still keeps 32 characters of NAME.
        {"Western", QString(20, QChar(u'ß')), QString(32, QChar(u's')), QString(40, QChar(u's'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding + std::string(" ") + c.text.toStdString());
        TOFXParser::SetEncoding(c.encoding);
        TParsedTransaction* t = Row(Account("1", 1), Ole(2024, 1, 2), -1, c.text, c.text);
        const QStringList lines = Record(t);
        EXPECT_EQ(Values(lines, "NAME"), QStringList{c.name});
        EXPECT_EQ(Values(lines, "MEMO"), QStringList{c.memo});
    }
}

// --- References ---------------------------------------------------------------------------------

TEST_F(OFXParserTest, ReferenceFromTheSource) {
    struct Case {
        const char* name;
        QString reference;
        QString expected;
    };
    const QString long300 = QString(300, QChar(u'7'));
    const QByteArray long300Bytes = long300.toUtf8();
    const QString long300Hash =
        QString::number(ofxtext::Fnv1a32(long300Bytes.constData(), long300Bytes.size()));
    const Case cases[] = {
        {"trimmed, brackets deleted", QStringLiteral("  <AB-1>  "), QStringLiteral("AB-1")},
        {"ampersand escaped", QStringLiteral("A&B"), QStringLiteral("A&amp;B")},
        {"too long for OFX keeps its start and a hash", long300,
         long300.left(255 - 1 - long300Hash.size()) + "-" + long300Hash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedTransaction* t = Row(Account("1", 1), Ole(2024, 1, 2), -1, "p");
        t->SetReference(c.reference);
        EXPECT_EQ(Values(Record(t), "FITID"), QStringList{c.expected});
    }

    // A reference that is blank once cleaned falls back to a generated one.
    TParsedTransaction* blank = Row(Account("1", 1), Ole(2024, 1, 2), -1, "p");
    // " <> " is empty once cleaned, so the writer generates a reference: "R", the moment with
    // milliseconds, and the counter.
    blank->SetReference(QStringLiteral(" <> "));
    const QStringList fitids = Values(Record(blank), "FITID");
    ASSERT_EQ(fitids.size(), 1);
    EXPECT_TRUE(fitids[0].startsWith("R20240305140709123"));
}

// The reference counter lives for the process, and each generated reference first increments it.
// The first one here is therefore before + 1, and ResetSettings leaves the counter as it is.
TEST_F(OFXParserTest, GeneratedReferencesCountThroughTheProcess) {
    TParsedAccount* a = Account("1", 1);
    const std::uint32_t before = TOFXParser::ReferenceCounter();
    const QStringList first = Values(Record(Row(a, Ole(2024, 1, 2), -1, "same")), "FITID");
    TOFXParser::ResetSettings(); // does not reset the counter
    const QStringList second = Values(Record(Row(a, Ole(2024, 1, 2), -1, "same")), "FITID");
    EXPECT_EQ(first, QStringList{QStringLiteral("R20240305140709123%1").arg(before + 1)});
    EXPECT_EQ(second, QStringList{QStringLiteral("R20240305140709123%1").arg(before + 2)});
    EXPECT_EQ(TOFXParser::ReferenceCounter(), before + 2);

    // The clock moves on: a new document shows the new moment from its first reference on, and
    // within a long document the moment shown follows the clock a few records later.
    TClock::SetNow(kNow.addSecs(61));
    QStringList header;
    TOFXParser::AddOFXHeader(header, QString());
    const QString moved = QStringLiteral("R20240305140810123");
    EXPECT_TRUE(Values(Record(Row(a, Ole(2024, 1, 2), -1, "x")), "FITID").value(0).startsWith(moved));
    QString last;
    // The moment is moved again on the eleventh record. Records in between may still show the
    // older moment, but the last of the hundred must show the new one.
    for (int k = 0; k < 100; ++k) {
        if (k == 10) TClock::SetNow(kNow.addSecs(122));
        last = Values(Record(Row(a, Ole(2024, 1, 2), -1, "x")), "FITID").value(0);
        EXPECT_TRUE(last.startsWith(moved) || last.startsWith(QStringLiteral("R20240305140911123")))
            << last.toStdString();
    }
    EXPECT_TRUE(last.startsWith(QStringLiteral("R20240305140911123"))) << last.toStdString();
}

// A deterministic reference hashes the date digits without the zone suffix, the amount text, and
// the upper-cased first 30 characters of the name after the "&" rule. The same inputs therefore
// give the same FITID in every document.
TEST_F(OFXParserTest, DeterministicReference) {
    TOFXParser::SetDeterministicReference(true);
    TParsedAccount* a = Account("1", 1);
    TParsedAccount* b = Account("2", 1);
    // Each write opens the account's statement first, so FITID uniqueness is kept per that
    // account.
    const auto write = [&](TParsedAccount* acc, const QString& payee, double amount = -3.5) {
        QStringList lines;
        TOFXParser::AddAccountHeader(lines, acc);
        TOFXParser::AddTransaction(lines, Row(acc, Ole(2024, 1, 2), amount, payee));
        return Values(lines, "FITID").value(0);
    };
    const std::uint32_t counter = TOFXParser::ReferenceCounter();
    QStringList doc;
    TOFXParser::AddOFXHeader(doc, "");
    // Date without zone suffix, amount text, name after the "&" rule cut to 30 and upper-cased.
    const QString base = ExpectedHashReference("20240102130000.000-3.50COFFEE   SHOP ON THE CORNER OF");
    EXPECT_EQ(write(a, "Coffee & shop on the corner of Main Street"), base);
    // Equal date, amount and start of name in one account: numbered in the order written.
    EXPECT_EQ(write(a, "COFFEE & SHOP on the corner of Elm"), base + "-2");
    EXPECT_EQ(write(a, "coffee & shop on the corner of"), base + "-3");
    // Another account has FITIDs of its own.
    EXPECT_EQ(write(b, "Coffee & shop on the corner of"), base);
    // Another amount or name gives another reference.
    EXPECT_NE(write(a, "Coffee & shop on the corner of", -3.51), base);
    EXPECT_NE(write(a, "Tea"), base);
    // Deterministic references never touch the counter.
    EXPECT_EQ(TOFXParser::ReferenceCounter(), counter);

    // A new document, converted under another offset (daylight saving): the same FITIDs again.
    TClock::SetUtcOffsetSeconds(-4 * 3600);
    TOFXParser::AddOFXHeader(doc, "");
    QStringList lines;
    TOFXParser::AddAccountHeader(lines, a);
    TParsedTransaction* t = Row(a, Ole(2024, 1, 2), -3.5, "Coffee & shop on the corner of X");
    TOFXParser::AddTransaction(lines, t);
    // Writing the same transaction twice gives base and then base-2, since uniqueness is kept per
    // written FITID, not per transaction.
    TOFXParser::AddTransaction(lines, t);
    EXPECT_EQ(Values(lines, "FITID"), (QStringList{base, base + "-2"}));
    EXPECT_EQ(Values(lines, "DTPOSTED").value(0), "20240102130000.000[-4]");
}

// A taken FITID gets "-n", starting at 2, with n remembered per base. For example, "POS" twice
// gives "POS-2", a literal "POS-2" then collides and becomes "POS-2-2", and a third "POS"
// continues at "POS-3".
TEST_F(OFXParserTest, RepeatedSourceReferencesAreNumberedToo) {
    TParsedAccount* a = Account("1", 1);
    QStringList lines;
    TOFXParser::AddOFXHeader(lines, "");
    for (const char* ref : {"POS", "POS", "POS-2", "POS"}) {
        TParsedTransaction* t = Row(a, Ole(2024, 1, 2), -1, "p");
        t->SetReference(ref);
        TOFXParser::AddTransaction(lines, t);
    }
    EXPECT_EQ(Values(lines, "FITID"), (QStringList{"POS", "POS-2", "POS-2-2", "POS-3"}));
}

// --- Dates --------------------------------------------------------------------------------------

TEST_F(OFXParserTest, DateText) {
    struct Case {
        const char* name;
        int offsetSeconds;
        double date;
        const char* format;
        QString expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"UTC+13 is written as 12", 13 * 3600, Ole(2018, 11, 29, 0, 0), "", "20181129000000.000[12]"},
        {"UTC-3:30 truncates toward zero", -(3 * 3600 + 1800), Ole(2018, 11, 29, 0, 0), "",
         "20181129000000.000[-3]"},
        {"UTC+5:45", 5 * 3600 + 2700, Ole(2018, 11, 29, 23, 59, 58), "", "20181129235958.000[5]"},
        {"UTC", 0, Ole(2018, 11, 29), "", "20181129130000.000[0]"},
        {"UTC-12", -12 * 3600, Ole(2018, 11, 29), "", "20181129130000.000[-12]"},
        {"no date is now", -5 * 3600, 0, "", kNowText},
        {"not a number is now", -5 * 3600, nan, "", kNowText},
        {"beyond year 9999 is now", -5 * 3600, 3e6, "", kNowText},
        {"before the epoch", -5 * 3600, -1.25, "", "18991229060000.000[-5]"},
        {"a format replaces the date part", -5 * 3600, Ole(2018, 11, 29), "yyyy-MM-dd", "2018-11-29[-5]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TClock::SetUtcOffsetSeconds(c.offsetSeconds);
        EXPECT_EQ(TOFXParser::OFXDateToStr(c.date, c.format), c.expected);
    }
}

// A row dated 0 is written as now, and so is an account whose earliest date is set to 0, in
// DTSTART.
TEST_F(OFXParserTest, NoDateIsWrittenAsNow) {
    TParsedAccount* a = Account("1", 1);
    TParsedTransaction* t = Row(a, 0, -1, "p");
    Row(a, Ole(2024, 1, 2), -1, "q");
    a->SetMinDate(0);
    QStringList lines;
    TOFXParser::AddAccountHeader(lines, a);
    TOFXParser::AddTransaction(lines, t);
    EXPECT_EQ(Values(lines, "DTPOSTED"), QStringList{kNowText});
    EXPECT_EQ(Values(lines, "DTSTART"), QStringList{kNowText});
}

// The header fixes the offset for the whole document. A clock change in mid-write leaves DTPOSTED
// at [-5]. After the footer, OFXDateToStr follows the current offset again.
TEST_F(OFXParserTest, OneDocumentCarriesOneOffset) {
    TParsedTransaction* t = Row(Account("1", 1), Ole(2024, 1, 2), -1, "p");
    QStringList lines;
    TOFXParser::AddOFXHeader(lines, "");
    TClock::SetUtcOffsetSeconds(-4 * 3600); // daylight saving starts while the file is written
    TOFXParser::AddTransaction(lines, t);
    TOFXParser::AddOFXFooter(lines);
    EXPECT_EQ(Values(lines, "DTSERVER"), QStringList{kNowText});
    EXPECT_EQ(Values(lines, "DTPOSTED"), QStringList{"20240102130000.000[-5]"});
    EXPECT_EQ(TOFXParser::OFXDateToStr(Ole(2024, 1, 2)), "20240102130000.000[-4]");
}

// --- Amounts ------------------------------------------------------------------------------------

TEST_F(OFXParserTest, AmountText) {
    struct Case {
        const char* name;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"one decimal", 1234.5, "1234.50"},
        {"small negative", -0.1, "-0.10"},
        {"zero", 0, "0.00"},
        {"negative zero", -0.0, "0.00"},
        {"rounds to zero without sign", -0.004, "0.00"},
        {"half up", 0.125, "0.13"},
        {"half away from zero", -0.125, "-0.13"},
        {"2.675 as the user wrote it", 2.675, "2.68"},
        {"1.005 as the user wrote it", 1.005, "1.01"},
        {"-1.005", -1.005, "-1.01"},
        {"below half", 2.674999, "2.67"},
        {"carry through nines", 999.995, "1000.00"},
        {"sum with binary noise", 0.1 + 0.2, "0.30"},
        {"no grouping", 1234567.891, "1234567.89"},
        {"large", 1e15, "1000000000000000.00"},
        {"tiny", 1e-9, "0.00"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TOFXParser::OFXAmountToStr(c.value), c.expected);
    }
}

// A null separator setting means the platform's separator, read each time an amount is written. A
// set separator wins over the platform's.
TEST_F(OFXParserTest, DecimalSeparatorOfTheSave) {
    // Initially the platform's separator at the moment of writing.
    EXPECT_TRUE(TOFXParser::DecimalSeparator().isNull());
    TRegional::SetDecimalSeparator(QChar(u','));
    EXPECT_EQ(TOFXParser::OFXAmountToStr(-1234.5), "-1234,50");
    TOFXParser::SetDecimalSeparator(QChar(u'.'));
    EXPECT_EQ(TOFXParser::OFXAmountToStr(-1234.5), "-1234.50");
    TRegional::SetDecimalSeparator(QChar(u'.'));
    TOFXParser::SetDecimalSeparator(QChar(u','));
    TParsedTransaction* t = Row(Account("1", 1), Ole(2024, 1, 2), 2.675, "p");
    EXPECT_EQ(Values(Record(t), "TRNAMT"), QStringList{"2,68"});
}

// --- Text helpers -------------------------------------------------------------------------------

TEST_F(OFXParserTest, ElementLines) {
    QStringList lines;
    TOFXParser::AddOFXTag(lines, "<TRNAMT>", " \t12.00\r\n ");
    TOFXParser::AddOFXTag(lines, "<CODE>", "0", true);
    TOFXParser::AddOFXTag(lines, "<NAME>", " \x01 ");
    TOFXParser::TransactionItemToOFX(lines, "<MEMO>", "<b>bold</b>");
    TOFXParser::TransactionItemToOFX(lines, "<MEMO>", " <> ");
    EXPECT_EQ(lines, (QStringList{"<TRNAMT>12.00", "<CODE>0</CODE>", "<MEMO>bbold/b"}));
}

// The reduction acts only when the encoding is exactly "Western"; "western" in lower case leaves
// text alone. Control characters, tabs included, become spaces. Characters with no ASCII form
// become "?", and "½" becomes " 1/2".
TEST_F(OFXParserTest, NormalizeAsciiOnlyUnderWestern) {
    struct Case {
        const char* encoding;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"Western", QStringLiteral("Crème brûlée"), QStringLiteral("Creme brulee")},
        {"Western", QStringLiteral("“Łódź” – €5 ½"), QStringLiteral("\"Lodz\" - ?5  1/2")},
        {"Western", QStringLiteral("tab\there\x01"), QStringLiteral("tab here ")},
        {"Western", QStringLiteral("Ж"), QStringLiteral("?")},
        {"Unicode", QStringLiteral("Crème\tbrûlée"), QStringLiteral("Crème\tbrûlée")},
        {"western", QStringLiteral("é"), QStringLiteral("é")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding + std::string(" ") + c.text.toStdString());
        TOFXParser::SetEncoding(c.encoding);
        EXPECT_EQ(TOFXParser::NormalizeASCII(c.text), c.expected);
    }
}

// Raw type words are matched by content, so "Brokerage INVESTMENT" is INVESTMENT. Cash and empty
// text fall back to CHECKING.
TEST_F(OFXParserTest, AccountTypeWordsAndCleanIds) {
    struct Case {
        const char* raw;
        const char* word;
    };
    const Case cases[] = {
        {"Checking", "CHECKING"},
        {"Mastercard", "CREDITCARD"},
        {"Brokerage INVESTMENT", "INVESTMENT"},
        {"CreditLine", "CREDITLINE"},
        {"Savings", "SAVINGS"},
        {"Cash", "CHECKING"},
        {"", "CHECKING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(TOFXParser::OFXAccountType(c.raw), c.word);
    }
    // CleanAccountID keeps only ASCII digits, so the Arabic-Indic four in the input is dropped
    // along with the letter and the separators.
    EXPECT_EQ(TOFXParser::CleanAccountID(QStringLiteral("a1-2 3٤5")), "1235");
}

// --- Encoding -----------------------------------------------------------------------------------

TEST_F(OFXParserTest, EncodeDocument) {
    const QStringList lines = {"<NAME>Café", QStringLiteral("<MEMO>שלום 日本 €")};
    struct Case {
        const char* encoding;
        QByteArray expected;
    };
    const Case cases[] = {
        {"Western", QByteArray("<NAME>Caf\xE9\r\n<MEMO>???? ?? \x80\r\n")},
        {"Unicode", QByteArray("\xEF\xBB\xBF") + lines.join("\r\n").toUtf8() + "\r\n"},
        {"Hebrew", QByteArray("<NAME>Cafe\r\n<MEMO>\xF9\xEC\xE5\xED ?? \x80\r\n")},
        {"Japanese", QByteArray("<NAME>Cafe\r\n<MEMO>???? \x93\xFA\x96\x7B ?\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        EXPECT_EQ(QString::fromLatin1(TOFXParser::EncodeDocument(lines, c.encoding).toHex(' ')),
                  QString::fromLatin1(c.expected.toHex(' ')));
    }
    // No lines under Western give no bytes at all, not even a line end.
    EXPECT_EQ(TOFXParser::EncodeDocument({}, "Western"), QByteArray());

    // The header of "Western" names 1252: a Central European system writes the same bytes.
    const int savedAnsi = TRegional::AnsiCodePage();
    TRegional::SetAnsiCodePage(1250);
    EXPECT_EQ(TOFXParser::EncodeDocument(lines, "Western"), cases[0].expected);
    TRegional::SetAnsiCodePage(savedAnsi);
}

// 20000 lines with double-byte and accented characters give far more text than one chunk, so any
// chunking the encoder does must match one call to TCodePage::Encode over the whole text.
TEST_F(OFXParserTest, LargeDocumentsEncodeLikeSmallOnes) {
    // Far more text than one encoding chunk, with multi-byte characters on every line.
    QStringList lines;
    for (int k = 0; k < 20000; ++k)
        lines.append(QStringLiteral("<NAME>東京 Café %1").arg(k));
    const QString text = lines.join("\r\n") + "\r\n";
    EXPECT_EQ(TOFXParser::EncodeDocument(lines, "Japanese"), TCodePage::Encode(text, TCodePage::Japanese932));
    EXPECT_EQ(TOFXParser::EncodeDocument(lines, "Unicode"), "\xEF\xBB\xBF" + text.toUtf8());
}

// --- Settings -----------------------------------------------------------------------------------

TEST_F(OFXParserTest, SettingsAndTheirReset) {
    TOFXParser::SetEncoding("Unicode");
    TOFXParser::SetForceCurrency(true, "EUR");
    TOFXParser::SetDefaultBankID(" 99 ");
    TOFXParser::SetBranchID(" 7 ");
    TOFXParser::SetBalance(0);
    TOFXParser::SetLimitMemo(true, 80);
    TOFXParser::SetDeterministicReference(true);
    TOFXParser::SetNonNumericChecks(false);
    TOFXParser::MakeSplitTransactionsSeparate(false);
    TOFXParser::SetDecimalSeparator(QChar(u','));
    EXPECT_EQ(TOFXParser::Encoding(), "Unicode");
    EXPECT_EQ(TOFXParser::GetDefaultCurrency(), "EUR");
    EXPECT_TRUE(TOFXParser::ForceCurrency());
    EXPECT_EQ(TOFXParser::GetDefaultBankID(), "99");
    EXPECT_EQ(TOFXParser::BranchID(), "7");
    EXPECT_TRUE(TOFXParser::BalanceGiven());
    EXPECT_EQ(TOFXParser::LimitMemo(), 80);

    TOFXParser::ResetSettings();
    EXPECT_EQ(TOFXParser::Encoding(), "Western");
    EXPECT_EQ(TOFXParser::GetDefaultCurrency(), "USD");
    EXPECT_FALSE(TOFXParser::ForceCurrency());
    EXPECT_EQ(TOFXParser::GetDefaultBankID(), "122000661");
    EXPECT_EQ(TOFXParser::BranchID(), "");
    EXPECT_EQ(TOFXParser::GetDefaultAccountID(), "10000001");
    EXPECT_EQ(TOFXParser::GetDefaultAccountType(), "CHECKING");
    EXPECT_EQ(TOFXParser::Balance(), 0);
    EXPECT_FALSE(TOFXParser::BalanceGiven());
    EXPECT_EQ(TOFXParser::LimitMemo(), 155);
    EXPECT_FALSE(TOFXParser::DeterministicReference());
    EXPECT_TRUE(TOFXParser::NonNumericChecks());
    EXPECT_TRUE(TOFXParser::SplitTransactionsSeparate());
    EXPECT_TRUE(TOFXParser::DecimalSeparator().isNull());
}

// A memo limit of 10 keeps the first ten characters, so "0123456789abc" is written as
// "0123456789".
TEST_F(OFXParserTest, MemoLimitSetting) {
    TOFXParser::SetLimitMemo(true, 10);
    TParsedTransaction* t = Row(Account("1", 1), Ole(2024, 1, 2), -1, "p", "0123456789abc");
    EXPECT_EQ(Values(Record(t), "MEMO"), QStringList{"0123456789"});
}

// The list is replaced, not appended to: "stale" is gone, and the pick list has 176 codes.
TEST_F(OFXParserTest, FillCurrenciesGivesThePickList) {
    QStringList list = {"stale"};
    TOFXParser::FillCurrencies(list);
    ASSERT_EQ(list.size(), 176);
    EXPECT_EQ(list.first(), "USD");
    EXPECT_EQ(list.last(), "ETH");
}

// --- The record writer against a step-by-step one ----------------------------------------------

// The record writer written the plain way, one copy of the text per step, as the behaviour reads:
// the optimised writer must give the same lines, the same FITIDs and the same changes to the
// transactions. It shares only the date reading, FNV-1a, the code pages and the writer's settings
// and document state with the writer.
namespace stepwise {

using ofxwriter::Document;
using ofxwriter::Settings;

// Units at or below the space are blanks here, which covers every C0 control character. DEL and
// no-break space stay.
QString TrimControls(const QString& s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && s[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && s[end - 1].unicode() <= u' ')
        --end;
    return s.mid(begin, end - begin);
}

// A negative n, or a string already short enough, comes back whole. A cut that would fall between
// a high and a low surrogate steps back one unit, so n = 32 on 31 letters and an emoji keeps 31.
QString CutAt(const QString& s, qsizetype n) {
    if (n < 0 || s.size() <= n) return s;
    if (n > 0 && s[n - 1].isHighSurrogate() && s[n].isLowSurrogate()) --n;
    return s.left(n);
}

// Two decimals, half away from zero, on the shortest text of the value.
QString FormatAmount(double value, QChar separator) {
    // A value that is not finite is written as zero.
    if (!std::isfinite(value)) value = 0;
    // 400 characters hold the longest fixed-notation shortest text of any double, which is the
    // smallest subnormal at about 326 characters.
    std::string text(400, '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), std::fabs(value), std::chars_format::fixed);
    text.resize(result.ptr - text.data());
    const std::size_t point = text.find('.');
    // The leading "0" gives a carry room to land. For example, 999.995 gives digits "099999" and a
    // third fraction digit of 5, and rounding makes "100000", which prints as "1000.00".
    std::string whole = "0" + text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    // Padding with zeros guarantees at least three fraction digits, so fraction[2] exists even for
    // whole numbers.
    fraction += "000";
    std::string digits = whole + fraction.substr(0, 2);
    if (fraction[2] >= '5') {
        std::size_t k = digits.size() - 1;
        while (digits[k] == '9')
            digits[k--] = '0';
        ++digits[k];
    }
    whole = digits.substr(0, digits.size() - 2);
    while (whole.size() > 1 && whole[0] == '0')
        whole.erase(0, 1);
    // An amount that rounds to all zeros drops its sign. For example, -0.004 gives digits "0000"
    // and prints "0.00".
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    return QString::fromLatin1((value < 0 && !zero ? "-" : "") + whole) + separator +
           QString::fromLatin1(digits.substr(digits.size() - 2));
}

QString NormalizeASCII(const QString& s) {
    // The reduction is a round trip, first through Windows-1252 and then through US-ASCII. The
    // comparison is case-sensitive, matching the writer's.
    if (Settings().encoding != QLatin1String("Western")) return s;
    QString out =
        TCodePage::Decode(TCodePage::Encode(TCodePage::Decode(TCodePage::Encode(s, TCodePage::Windows1252),
                                                              TCodePage::Windows1252),
                                            TCodePage::UsAscii),
                          TCodePage::UsAscii);
    for (QChar& c : out)
        if (c.unicode() < u' ') c = QChar(u' ');
    return out;
}

// The order matters. Removing the brackets before the second trim makes " <> " empty, and "&" is
// escaped last, so the "&amp;" it makes is not cut or changed further.
QString ElementValue(const QString& value) {
    QString v = TrimControls(value);
    v.remove(QLatin1Char('<'));
    v.remove(QLatin1Char('>'));
    for (QChar& c : v)
        if (c.unicode() < u' ') c = QChar(u' ');
    v = TrimControls(v);
    v.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    return v;
}

void Element(QStringList& lines, const QString& tag, const QString& value) {
    const QString v = ElementValue(value);
    if (!v.isEmpty()) lines.append(tag + v);
}

// "<br>" in any case is removed whole, but other tags only lose their brackets, so "<b>" leaves
// "b".
QString WithoutTags(QString s) {
    s.remove(QLatin1String("<br>"), Qt::CaseInsensitive);
    s.remove(QLatin1Char('>'));
    s.remove(QLatin1Char('<'));
    return s;
}

// Only a to z are upper-cased, so the hash input does not depend on the platform's case rules for
// other letters.
QString UpperAscii(QString s) {
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return s;
}

// Under Western the text is first cut to 255 and reduced, then cut to the limit and reduced again.
// The second cut counts characters after the reduction has widened "ß" to "ss".
QString FitText(const QString& s, qsizetype limit) {
    const auto pass = [](const QString& text, qsizetype n) {
        return NormalizeASCII(CutAt(TrimControls(text), n));
    };
    return Settings().encoding == QLatin1String("Western") ? pass(pass(s, 255), limit) : pass(s, limit);
}

// This mirrors the FITID rules: trim, remove the brackets, and trim again. Past 255 characters it
// keeps a start, then "-" and the FNV-1a of the cleaned text's UTF-8, totalling 255.
QString SourceReference(const QString& reference) {
    QString ref = TrimControls(reference);
    ref.remove(QLatin1Char('<'));
    ref.remove(QLatin1Char('>'));
    ref = TrimControls(ref);
    if (ref.size() > 255) {
        const QByteArray utf8 = ref.toUtf8();
        const QString hash = QString::number(ofxtext::Fnv1a32(utf8.constData(), utf8.size()));
        ref = CutAt(ref, 255 - 1 - hash.size()) + QLatin1Char('-') + hash;
    }
    return ref;
}

// used holds every FITID written in one account. nextSuffix remembers, per base FITID, the next
// number to try, so repeats do not search from 2 again.
struct AccountFitids {
    QSet<QString> used;
    QHash<QString, int> nextSuffix;
};
using Fitids = std::unordered_map<const TParsedAccount*, AccountFitids>;

// A FITID seen for the first time is kept as given. A repeat tries "-n" from the remembered n and
// skips candidates already used. The base is cut so the result stays at 255 characters.
QString UniqueFitid(Fitids& fitids, const TParsedAccount* account, const QString& fitid) {
    AccountFitids& seen = fitids[account];
    if (!seen.used.contains(fitid)) {
        seen.used.insert(fitid);
        return fitid;
    }
    int n = seen.nextSuffix.value(fitid, 2);
    QString candidate;
    do {
        const QString suffix = QLatin1Char('-') + QString::number(n++);
        candidate = CutAt(fitid, 255 - suffix.size()) + suffix;
    } while (seen.used.contains(candidate));
    seen.nextSuffix.insert(fitid, n);
    seen.used.insert(candidate);
    return candidate;
}

bool HasCheckNumber(const TParsedTransaction* t) {
    const QString& check = t->CheckNum();
    // An empty check number, or an account of type 2, never counts.
    if (check.isEmpty() || t->AccountType() == 2) return false;
    if (Settings().nonNumericChecks) return true;
    bool ok = false;
    // toLongLong accepts leading zeros, so "0105" counts as 105, while "0" and "A-7" do not count.
    const qlonglong n = check.toLongLong(&ok);
    return ok && n != 0;
}

// owner picks the account whose FITIDs are checked. Without one, the account of the open statement
// is used.
void WriteTransaction(Fitids& fitids, QStringList& lines, TParsedTransaction* t,
                      const TParsedAccount* owner) {
    const ofxwriter::WriterSettings& s = Settings();
    // A split parent writes its parts instead of itself. Each part is prepared before its amount
    // is looked at, so zero parts are changed too.
    if (t->SplitParent() && s.splitSeparate) {
        for (TParsedTransaction* part : t->Split()) {
            part->SetDate(t->Date());
            // The part's payee is its category, then "- ", then the parent's payee.
            part->SetMappedPayee(part->RawCategory() + QLatin1String("- ") + t->MappedPayee());
            // A part's own memo is kept. Otherwise it takes the parent's raw memo, after the
            // category and " - " when the category is not empty.
            if (part->RawMemo().isEmpty()) {
                const QString category = part->RawCategory();
                part->SetRawMemo(category.isEmpty() ? t->RawMemo()
                                                    : category + QLatin1String(" - ") + t->RawMemo());
            }
            part->SetMemo(part->RawMemo());
            // The recursion carries the owner, so parts share the parent's account's FITIDs.
            if (part->SplitAmount() != 0) WriteTransaction(fitids, lines, part, owner);
        }
        return;
    }
    const ofxwriter::DocumentState& doc = Document();
    // Investment statements wrap each record in INVBANKTRAN. This is true only while such a
    // statement is open in the current document.
    const bool investment = doc.statementOpen && doc.statementKind == ofxwriter::StatementKind::Investment;
    const double amount = t->SplitPart() ? t->SplitAmount() : t->Amount();
    if (investment) lines.append("<INVBANKTRAN>");
    lines.append("<STMTTRN>");
    const bool check = HasCheckNumber(t);
    // Any amount above zero is a credit, even one with a check number.
    Element(lines, "<TRNTYPE>", amount > 0 ? "CREDIT" : check ? "CHECK" : "DEBIT");

    QDate date;
    QTime time;
    // A date of zero, or one SplitOleDate cannot split, is written as the clock's now.
    if (t->Date() == 0 || !ofxtext::SplitOleDate(t->Date(), date, time)) {
        const QDateTime now = TClock::Now();
        date = now.date();
        time = now.time();
    }
    const QString dateDigits = QString::asprintf("%04d%02d%02d%02d%02d%02d.000", date.year(), date.month(),
                                                 date.day(), time.hour(), time.minute(), time.second());
    // The zone suffix comes from the writer itself, so its document offset rules apply here as
    // well.
    Element(lines, "<DTPOSTED>", dateDigits + TOFXParser::OFXZoneSuffix());
    const QString amountText = FormatAmount(
        amount, s.decimalSeparator.isNull() ? TRegional::DecimalSeparator() : s.decimalSeparator);
    Element(lines, "<TRNAMT>", amountText);

    QString name = WithoutTags(t->MappedPayee());
    QString memo = WithoutTags(t->Memo());
    // Brackets are removed from the stored check number only when it has any. This change to the
    // transaction is one of the fields compared afterwards.
    if (t->CheckNum().contains('<') || t->CheckNum().contains('>'))
        t->SetCheckNum(WithoutTags(t->CheckNum()));
    // Tags are removed before the fit, but characters the ASCII reduction turns into "<" stay. The
    // Element cleanup later removes them.
    name = FitText(name, 32);
    // A limit below zero or above 255 means 255, the most OFX allows.
    memo = FitText(memo, s.memoLimit < 0 || s.memoLimit > 255 ? 255 : s.memoLimit);
    // "&" is replaced only after the fit, which also catches any "&" the reduction produced.
    name.replace(QLatin1Char('&'), QLatin1Char(' '));
    memo.replace(QLatin1Char('&'), QLatin1Char(' '));
    // The second reference is appended unfitted, so the memo can outgrow its limit. Its "&" is
    // escaped later by Element rather than turned into a space.
    memo = TrimControls(memo + QLatin1Char(' ') + t->Reference2());
    if (memo.size() > 255) memo = TrimControls(ofxtext::CutAt(memo, 255)); // the most OFX allows

    QString fitid = SourceReference(t->Reference());
    if (fitid.isEmpty() && s.deterministicReference) {
        // The hash input is the date digits without the zone, the amount text and the first 30
        // characters of the fitted name, upper-cased.
        const QByteArray input = (dateDigits + amountText + UpperAscii(name.left(30))).toUtf8();
        fitid = QLatin1Char('R') + QString::number(ofxtext::Fnv1a32(input.constData(), input.size()));
    } else if (fitid.isEmpty()) {
        // The counter is incremented before use, so the first generated reference of a fresh
        // counter ends in 1.
        const std::uint32_t counter = ++ofxwriter::ReferenceCounter();
        const QDateTime now = TClock::Now();
        fitid =
            QLatin1Char('R') + now.toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QString::number(counter);
    }
    Element(lines, "<FITID>", UniqueFitid(fitids, owner ? owner : doc.statementAccount, fitid));
    // The check number is cut to twelve characters, stepping back off a split surrogate pair.
    if (check) Element(lines, "<CHECKNUM>", CutAt(t->CheckNum(), 12));
    Element(lines, "<NAME>", name);
    Element(lines, "<MEMO>", memo);
    lines.append("</STMTTRN>");
    if (investment) {
        lines.append("<SUBACCTFUND>CASH");
        lines.append("</INVBANKTRAN>");
    }
}

} // namespace stepwise

// Deterministic pseudo-random numbers (xorshift32).
struct TestRandom {
    // Seeds must not be zero, because a zero state stays zero under these shifts.
    std::uint32_t state;
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // This takes the remainder of the next number modulo n, giving a value from 0 to n-1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
    bool OneIn(int n) { return Below(n) == 0; }
};

// Pieces of the texts of the generated rows: plain words most of the time, and everything a cleanup
// step acts on: blanks and control characters, tags and brackets, "&", letters that the ASCII
// reduction replaces (some by two letters, some by "<<" or "&"), other scripts, surrogate pairs and
// lone surrogates.
const QString kPieces[] = {
    "CARD",
    "PURCHASE",
    "SEATTLE",
    "WA",
    "Store",
    "no.",
    "12345",
    "-",
    "/",
    "  ",
    " ",
    "&",
    "&amp;",
    "<br>",
    "<BR>",
    "<b>",
    "</b>",
    "<",
    ">",
    "\t",
    "\r\n",
    QStringLiteral("\x01"),
    "Café",
    "Straße",
    "Œuvre",
    "Ñandú",
    "«quoted»",
    QStringLiteral("\uFF06"),
    "€",
    "½",
    "“Łódź”",
    "日本",
    "שלום",
    "Ж",
    QStringLiteral("\U0001F600"),
    QString(QChar(0xD800)),
    QString(QChar(0xDC00)),
    QStringLiteral("\u00A0"),
    "a",
    "z",
    "x",
};

// A text of about length units made of pieces, mostly plain words.
QString RandomText(TestRandom& random, int length) {
    // Two steps out of three add one of the first four plain words and a space. The others add any
    // piece.
    QString out;
    while (out.size() < length) {
        if (random.Below(3) != 0)
            out += kPieces[random.Below(4)] + QLatin1Char(' ');
        else
            out += kPieces[random.Below(std::size(kPieces))];
    }
    // The cut to length can split a piece, such as a tag, a CRLF or a surrogate pair, which adds
    // broken forms for the writer to handle.
    return out.left(length);
}

// A length around a limit the writer applies (name 32, memo 155, first cut 255), or a short one.
int RandomLength(TestRandom& random) {
    // Lengths fall just around 32, 155 and 255 (within -2 to +2), or from 300 to 399, or below 8,
    // or from 10 to 59.
    const int limits[] = {32, 155, 255};
    switch (random.Below(4)) {
    case 0:
        return random.Below(8);
    case 1:
        return limits[random.Below(3)] - 2 + random.Below(5);
    case 2:
        return 300 + random.Below(100);
    default:
        return 10 + random.Below(50);
    }
}

double RandomAmount(TestRandom& random) {
    // A quarter of the cases are special amounts. Case 1 gives thousandths, so it includes half
    // cents, case 2 gives large amounts, and case 3 gives the two values whose rounding is known
    // to be delicate.
    switch (random.Below(8)) {
    case 0:
        return 0;
    case 1:
        return (random.Below(2) ? 1 : -1) * random.Below(100000) / 1000.0; // half cents among them
    case 2:
        return (random.Below(2) ? -1e15 : 3.5e13) + random.Below(1000) / 100.0;
    case 3:
        return random.Below(2) ? -0.004 : 2.675;
    default:
        return (random.Below(3) ? -1 : 1) * random.Below(10000000) / 100.0;
    }
}

QString RandomReference(TestRandom& random, int row) {
    // The reference kinds are a repeated "POS", numbered "POS-n" that meet the writer's own
    // suffixes, bracketed ones, ones with "&" and a tab, ones of 251 to 270 characters around the
    // 255 cut, one blank once cleaned, unique ones, and empty ones that need a generated or hashed
    // reference.
    switch (random.Below(10)) {
    case 0:
        return QStringLiteral("POS"); // repeated
    case 1:
        return QStringLiteral("POS-%1").arg(random.Below(4)); // meets the numbered repeats
    case 2:
        return QStringLiteral(" <T%1> ").arg(random.Below(50));
    case 3:
        return QStringLiteral("A&B\t%1").arg(row);
    case 4:
        return QString(250 + random.Below(20), QChar(u'7')) + QString::number(random.Below(3));
    case 5:
        return QStringLiteral(" <> ");
    case 6:
        return QStringLiteral("TX%1").arg(row);
    default:
        return QString();
    }
}

// The rows of one generated statement, made the same way for every seed; the same seed twice gives
// two equal, independent sets of rows.
std::vector<TParsedTransaction*> RandomRows(std::uint32_t seed, int count) {
    // Every call creates four new accounts and new rows, so two calls with one seed share no
    // objects but draw the same numbers.
    TestRandom random{seed};
    TParsedAccount* accounts[] = {TParsedAccount::Create("a.csv"), TParsedAccount::Create("a.csv"),
                                  TParsedAccount::Create("a.csv"), TParsedAccount::Create("a.csv")};
    // The accounts are a bank, a card, an investment and a type 8 account; AssembleDocument groups
    // type 8 with the bank statements.
    const std::uint8_t types[] = {1, 2, 4, 8};
    for (int k = 0; k < 4; ++k) {
        accounts[k]->SetAccountID(QString::number(1000 + k));
        accounts[k]->SetAccountType(types[k]);
    }
    std::vector<TParsedTransaction*> rows;
    const double day = Ole(2024, 1, 2);
    for (int row = 0; row < count; ++row) {
        auto* t = new TParsedTransaction;
        // One row in eight goes to one of the other three accounts, and the rest go to the bank
        // account.
        accounts[random.Below(8) == 0 ? 1 + random.Below(3) : 0]->AddTransaction(t);
        const int dateKind = random.Below(12);
        // One row in twelve is undated, one in twelve lies past the year 9999, and the rest share
        // one day per seven rows, with one in twelve at a time of day.
        t->SetDate(dateKind == 0 ? 0 : dateKind == 1 ? 3e6 : day + row / 7 + (dateKind == 2 ? 0.37 : 0));
        t->SetAmount(RandomAmount(random));
        t->SetPayee(RandomText(random, RandomLength(random)));
        t->SetMemo(RandomText(random, RandomLength(random)));
        if (random.OneIn(4)) {
            const QString checks[] = {
                "1001", "0", " <77> ", "A-7", "12345678901234", QStringLiteral("\U0001F600")};
            t->SetCheckNum(checks[random.Below(std::size(checks))]);
        }
        t->SetReference(RandomReference(random, row));
        if (random.OneIn(6))
            t->SetReference2(random.OneIn(2) ? QStringLiteral("R&2 <x>") : QStringLiteral(" inv 9\t"));
        // One row in 25 gets three parts: the first with its own memo, the second with no
        // category, and the third with a zero amount, which is prepared but not written.
        if (random.OneIn(25)) {
            t->SetRawMemo(t->Memo());
            for (int k = 0; k < 3; ++k) {
                auto* part = new TParsedTransaction;
                part->SetRawCategory(k == 1 ? QString() : RandomText(random, 12));
                part->SetSplitAmount(k == 2 ? 0 : RandomAmount(random));
                if (k == 0) part->SetRawMemo(QStringLiteral("own memo"));
                t->AddSplitTransaction(part);
            }
        }
        rows.push_back(t);
    }
    return rows;
}

// A document from rows as the saving code assembles it, with writeRecord writing each record.
template <typename WriteRecord>
QStringList AssembleDocument(const std::vector<TParsedTransaction*>& rows, WriteRecord writeRecord) {
    QStringList lines;
    TOFXParser::AddOFXHeader(lines, "3000");
    // One message set is written per group of account types, in this order: bank types 1 and 8,
    // then card, then investment.
    const std::initializer_list<std::uint8_t> groups[] = {{1, 8}, {2}, {4}};
    for (const auto& types : groups) {
        TParsedAccount* current = nullptr;
        for (TParsedTransaction* t : rows) {
            TParsedAccount* a = t->Account();
            if (std::find(types.begin(), types.end(), a->FinalAccountType()) == types.end()) continue;
            // The message set opens on the first row of the group, using that row's account.
            if (!current) TOFXParser::AddAccountTypeHeader(lines, a);
            // A new statement starts whenever the account changes between consecutive rows, so
            // interleaved rows give one account several statements.
            if (a != current) {
                if (current) TOFXParser::AddAccountFooter(lines, current);
                current = a;
                TOFXParser::AddAccountHeader(lines, a);
            }
            writeRecord(lines, t);
        }
        if (current) {
            TOFXParser::AddAccountFooter(lines, current);
            TOFXParser::AddAccountTypeFooter(lines, current);
        }
    }
    TOFXParser::AddOFXFooter(lines);
    return lines;
}

// What writing changed in the rows: the stored check numbers and the prepared split parts.
QStringList WrittenFields(const std::vector<TParsedTransaction*>& rows) {
    // Each row contributes its check number and, for each part, its date, payee and memo, so
    // changes the writers make to the transactions are compared too.
    QStringList out;
    for (const TParsedTransaction* t : rows) {
        out.append(t->CheckNum());
        for (const TParsedTransaction* part : t->Split())
            out.append(QString::number(part->Date()) + '|' + part->MappedPayee() + '|' + part->Memo());
    }
    return out;
}

// The first line where two documents differ, with its neighbours: far more readable than two
// lists of thousands of lines.
void ExpectSameLines(const QStringList& actual, const QStringList& expected) {
    // Everything is compared up to the shorter length. When the shorter document is a prefix of
    // the longer, the difference is reported at its end.
    const qsizetype common = std::min(actual.size(), expected.size());
    qsizetype k = 0;
    while (k < common && actual[k] == expected[k])
        ++k;
    if (k == common && actual.size() == expected.size()) return;
    // Up to three lines before the difference and up to three from it are shown.
    ADD_FAILURE() << "first difference at line " << k << " of " << actual.size() << " / " << expected.size()
                  << "\n  written:  "
                  << actual.mid(std::max<qsizetype>(0, k - 3), 6).join(" | ").toStdString()
                  << "\n  expected: "
                  << expected.mid(std::max<qsizetype>(0, k - 3), 6).join(" | ").toStdString();
}

TEST_F(OFXParserTest, RecordsEqualThoseOfTheStepwiseWriter) {
    struct Case {
        const char* encoding;
        bool deterministic;
        int memoLimit;
        bool nonNumericChecks;
        bool splitSeparate;
        // Cases cover every encoding with both reference modes, memo limits inside, at and outside
        // 0 to 255, and separators including one that must be escaped.
        QChar separator; // null: the platform's
    };
    const Case cases[] = {
        {"Western", false, 155, true, true, QChar()},
        {"Western", true, 300, false, true, QChar(u',')},
        {"Unicode", false, 155, true, false, QChar()},
        {"Unicode", true, 40, true, true, QChar(0x066B)}, // Arabic decimal separator
        {"Hebrew", false, -1, false, true, QChar()},
        {"Hebrew", true, 155, true, true, QChar(u'&')},
        {"Japanese", false, 155, true, true, QChar()},
        {"Japanese", true, 0, true, true, QChar(u'.')},
    };
    std::uint32_t seed = 20240305;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoding << (c.deterministic ? " deterministic" : " generated")
                                        << " memo limit " << c.memoLimit);
        TOFXParser::SetEncoding(c.encoding);
        TOFXParser::SetDeterministicReference(c.deterministic);
        TOFXParser::SetLimitMemo(true, c.memoLimit);
        TOFXParser::SetNonNumericChecks(c.nonNumericChecks);
        TOFXParser::MakeSplitTransactionsSeparate(c.splitSeparate);
        TOFXParser::SetDecimalSeparator(c.separator);
        ++seed;
        // Two equal row sets let each writer change its own rows. The changes are then compared.
        const std::vector<TParsedTransaction*> rows = RandomRows(seed, 3000);
        const std::vector<TParsedTransaction*> sameRows = RandomRows(seed, 3000);

        const std::uint32_t counter = TOFXParser::ReferenceCounter();
        const QStringList written = AssembleDocument(
            rows, [](QStringList& lines, TParsedTransaction* t) { TOFXParser::AddTransaction(lines, t); });
        // The counter is restored so the stepwise writer generates the same numbers, and the
        // second header clears the real writer's FITIDs the same way.
        ofxwriter::ReferenceCounter() = counter;
        stepwise::Fitids fitids;
        const QStringList expected =
            AssembleDocument(sameRows, [&](QStringList& lines, TParsedTransaction* t) {
                stepwise::WriteTransaction(fitids, lines, t, t->Account());
            });
        ExpectSameLines(written, expected);
        EXPECT_EQ(WrittenFields(rows), WrittenFields(sameRows));

        // Records written outside a document (zone suffix of the moment, no shared date lines).
        ofxwriter::Document() = ofxwriter::DocumentState{};
        fitids.clear();
        QStringList alone, aloneExpected;
        for (int k = 0; k < 200; ++k) {
            // The offset changes in mid-run to show that records outside a document use the offset
            // of the moment.
            if (k == 100) TClock::SetUtcOffsetSeconds(-4 * 3600); // the offset of the moment counts
            TOFXParser::AddTransaction(alone, rows[k]);
            stepwise::WriteTransaction(fitids, aloneExpected, sameRows[k], sameRows[k]->Account());
        }
        // Both wrote generated references from one counter: number them alike before comparing.
        if (!c.deterministic) {
            static const QRegularExpression generated(QStringLiteral("^<FITID>R\\d{17}\\K\\d+$"));
            for (QStringList* lines : {&alone, &aloneExpected})
                for (QString& line : *lines)
                    line.replace(generated, QStringLiteral("n"));
        }
        ExpectSameLines(alone, aloneExpected);
        // The fixture's offset is restored for the next case.
        TClock::SetUtcOffsetSeconds(kOffsetSeconds);
    }
}

// The document of AssembleDocument as the saving code writes it to a file: the lines of headers
// and footers encoded as they come, every record through AddTransactionBytes.
QByteArray AssembleBytes(const std::vector<TParsedTransaction*>& rows, const QString& encoding) {
    // Encoding no lines gives the opening bytes of the encoding, which under Unicode is the byte
    // order mark.
    QByteArray bytes = TOFXParser::EncodeDocument({}, encoding);
    const QStringList lines = AssembleDocument(rows, [&](QStringList& pending, TParsedTransaction* t) {
        // Header and statement lines gathered so far are encoded and cleared before each record,
        // so the bytes keep document order.
        bytes += TOFXParser::EncodeLines(pending, encoding);
        pending.clear();
        TOFXParser::AddTransactionBytes(bytes, t, encoding);
    });
    // What remains after the last record, the footers and the closing lines, is encoded last.
    return bytes + TOFXParser::EncodeLines(lines, encoding);
}

// Rows that take every slow turn of the record writer, each named by its payee.
std::vector<TParsedTransaction*> AwkwardRows() {
    // One bank and one investment account hold the rows; investment records take the INVBANKTRAN
    // wrapping.
    TParsedAccount* bank = TParsedAccount::Create("a.csv");
    bank->SetAccountID("77");
    bank->SetAccountType(1);
    TParsedAccount* invest = TParsedAccount::Create("a.csv");
    invest->SetAccountID("78");
    invest->SetAccountType(4);
    struct Row {
        QString payee, memo, check, reference, reference2;
        bool investment = false;
    };
    const Row table[] = {
        {"Café & Bar", "Line1<br>Line2 <b>", "", "", ""},
        {"A&B<C>D", "& & &", "<12>", "REF&1", "R&2 <x>"},
        {"שלום עולם", "ゆうちょ銀行 振込", "1001", "ä-ref", "ü"},
        {"\U0001F600 emoji", QString(QChar(0xD800)) + "lone" + QChar(0xDC00), "\U0001F600", "", ""},
        {"Tab\there\r\nnext", QString(300, QChar(u'm')), "", QString(300, QChar(u'r')), ""},
        {"ß«»€", QString(160, QChar(0x00E9)) + "tail", "", "", "inv 9"},
        {"   ", "   ", "   ", "   ", "   "},
        // Lines longer than a kilobyte once every "&" is written "&amp;".
        {"Amp", "memo", "", QString(300, QChar(u'&')), QString(300, QChar(u'&'))},
        {"Broker cash", "dividend", "", "", "", true},
        {"Splitter", "", "", "", ""},
    };
    std::vector<TParsedTransaction*> rows;
    for (const Row& r : table) {
        auto* t = new TParsedTransaction;
        (r.investment ? invest : bank)->AddTransaction(t);
        t->SetDate(Ole(2024, 2, 29));
        t->SetAmount(-12.5);
        t->SetPayee(r.payee);
        t->SetMemo(r.memo);
        t->SetCheckNum(r.check);
        t->SetReference(r.reference);
        t->SetReference2(r.reference2);
        // The row named "Splitter" gets three parts of 3.25, one of them without a category and
        // one whose category needs the ASCII reduction, "&" and tag rules.
        if (r.payee == "Splitter") {
            t->SetRawMemo("parent memo");
            for (const char* category : {"Food", "", "Ж & <x>"}) {
                auto* part = new TParsedTransaction;
                part->SetRawCategory(category);
                part->SetSplitAmount(3.25);
                t->AddSplitTransaction(part);
            }
        }
        rows.push_back(t);
    }
    return rows;
}

// Two documents byte for byte, showing the first difference with the bytes around it.
void ExpectSameBytes(const QByteArray& written, const QByteArray& expected) {
    qsizetype same = 0;
    // The comparison stops at the first differing byte or at the end of the shorter array.
    while (same < written.size() && same < expected.size() && written[same] == expected[same])
        ++same;
    // Up to 60 bytes before the difference and 60 from it are shown.
    EXPECT_TRUE(same == written.size() && same == expected.size())
        << "first difference at byte " << same << " of " << written.size() << " / " << expected.size()
        << "\n  written:  " << written.mid(std::max<qsizetype>(0, same - 60), 120).toStdString()
        << "\n  expected: " << expected.mid(std::max<qsizetype>(0, same - 60), 120).toStdString();
}

TEST_F(OFXParserTest, RecordBytesEqualTheEncodedLines) {
    struct Case {
        const char* encoding;
        bool deterministic;
        int memoLimit;
    };
    const Case cases[] = {
        {"Western", false, 155}, {"Western", true, 300},  {"Unicode", false, 155}, {"Unicode", true, 40},
        {"Hebrew", false, -1},   {"Japanese", true, 155}, {"Japanese", false, 0},
    };
    std::uint32_t seed = 1213;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoding << (c.deterministic ? " deterministic" : " generated")
                                        << " memo limit " << c.memoLimit);
        TOFXParser::SetEncoding(c.encoding);
        TOFXParser::SetDeterministicReference(c.deterministic);
        TOFXParser::SetLimitMemo(true, c.memoLimit);
        ++seed;
        // The awkward rows go first, and then 2000 random rows, built twice from the same seed.
        std::vector<TParsedTransaction*> rows = AwkwardRows(), sameRows = AwkwardRows();
        for (TParsedTransaction* t : RandomRows(seed, 2000))
            rows.push_back(t);
        for (TParsedTransaction* t : RandomRows(seed, 2000))
            sameRows.push_back(t);

        const std::uint32_t counter = TOFXParser::ReferenceCounter();
        // The expected bytes come from the line path: every record as lines, then the whole
        // document encoded at once.
        const QByteArray expected = TOFXParser::EncodeDocument(
            AssembleDocument(rows, [](QStringList& lines,
                                      TParsedTransaction* t) { TOFXParser::AddTransaction(lines, t); }),
            c.encoding);
        // The notes the writer gathered must match too, so the byte path reports what the line
        // path reports.
        const QStringList expectedNotes = TOFXParser::WriterNotes();
        // The counter goes back, so the byte path generates the same references.
        ofxwriter::ReferenceCounter() = counter;
        const QByteArray written = AssembleBytes(sameRows, c.encoding);
        ExpectSameBytes(written, expected);
        EXPECT_EQ(WrittenFields(sameRows), WrittenFields(rows));
        EXPECT_EQ(TOFXParser::WriterNotes(), expectedNotes);
    }
}

// A long run of one statement's records is formatted in pieces on two threads; the document must
// come out byte for byte as when every record is written after the one before, whether the pieces
// formatted beside are taken or, for a FITID written before or the counter standing elsewhere,
// written again.
TEST_F(OFXParserTest, ARunOnTwoThreadsWritesWhatOneByOneWrites) {
    struct Case {
        const char* encoding;
        std::uint8_t accountType;
        bool deterministic;
        bool sourceReferences; // as RandomRows makes them (many repeated), else few and unique
        // A limit of -1 falls outside 0 to 255, so memos are cut at 255 alone.
        int memoLimit;         // -1: memos are cut (and counted) at the OFX limit only
    };
    const Case cases[] = {
        {"Western", 1, false, true, 155}, {"Western", 1, false, false, -1}, {"Unicode", 4, false, false, 155},
        {"Japanese", 2, true, true, -1},  {"Western", 4, true, false, 40},
    };
    // Pieces of 16 records make 125 pieces out of 2000 rows.
    ofxwriter::detail::SetRecordsPerPieceForTests(16);
    std::uint32_t seed = 77;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoding << " type " << int(c.accountType) << " memo limit "
                                        << c.memoLimit << (c.deterministic ? " deterministic" : "")
                                        << (c.sourceReferences ? " source" : " generated") << " references");
        TOFXParser::SetEncoding(c.encoding);
        TOFXParser::SetDeterministicReference(c.deterministic);
        TOFXParser::SetLimitMemo(true, c.memoLimit);
        ++seed;
        const std::uint32_t counter = TOFXParser::ReferenceCounter();
        // Rows of one account; without source references, a reference shaped like the first one
        // the writer generates sits in the tenth piece (on a row without split parts).
        const auto makeRows = [&] {
            TParsedAccount* a = Account("55", c.accountType);
            std::vector<TParsedTransaction*> rows = RandomRows(seed, 2000);
            for (std::size_t k = 0; k < rows.size(); ++k) {
                a->AddTransaction(rows[k]);
                if (!c.sourceReferences)
                    rows[k]->SetReference(k % 97 == 5 ? QStringLiteral("TX%1").arg(k) : QString());
            }
            // Row 147 lies in the tenth piece. The planted reference takes the first later row
            // without parts, because a split parent writes its parts' FITIDs instead.
            std::size_t planted = 16 * 9 + 3;
            while (!rows[planted]->Split().empty())
                ++planted;
            if (!c.sourceReferences)
                rows[planted]->SetReference("R20240305140709123" + QString::number(counter + 1));
            return std::make_pair(a, rows);
        };
        const auto start = [](TParsedAccount* a, const QString& encoding) {
            QStringList lines;
            TOFXParser::AddOFXHeader(lines, "3000");
            TOFXParser::AddAccountTypeHeader(lines, a);
            TOFXParser::AddAccountHeader(lines, a);
            return TOFXParser::EncodeLines(lines, encoding);
        };

        // What the caller had gathered before the run goes first.
        const auto [one, rows] = makeRows();
        // "<pending>" stands for bytes gathered before the run. They must come before the run's
        // records.
        QByteArray expected = start(one, c.encoding) + "<pending>";
        for (TParsedTransaction* t : rows)
            TOFXParser::AddTransactionBytes(expected, t, c.encoding);
        const QStringList expectedNotes = TOFXParser::WriterNotes();
        const std::uint32_t expectedCounter = TOFXParser::ReferenceCounter();

        ofxwriter::ReferenceCounter() = counter;
        const auto [other, sameRows] = makeRows();
        QByteArray written = start(other, c.encoding);
        QByteArray out = "<pending>";
        const std::size_t taken = ofxwriter::detail::PiecesTakenForTests();
        const std::size_t redone = ofxwriter::detail::PiecesRedoneForTests();
        // Blocks the call hands back are appended first, and what stays in out follows, as the
        // caller would write them.
        TOFXParser::AddTransactionsBytes(out, sameRows, c.encoding, 700,
                                         [&](const QByteArray& block) { written += block; });
        written += out;

        ExpectSameBytes(written, expected);
        EXPECT_EQ(TOFXParser::WriterNotes(), expectedNotes);
        EXPECT_EQ(TOFXParser::ReferenceCounter(), expectedCounter);
        EXPECT_EQ(WrittenFields(sameRows), WrittenFields(rows));
        // The second thread did its share: pieces of it were taken, and references met before (a
        // repeated source reference, the planted one) sent some back to be written again.
        const std::size_t nowTaken = ofxwriter::detail::PiecesTakenForTests() - taken;
        const std::size_t nowRedone = ofxwriter::detail::PiecesRedoneForTests() - redone;
        // The second thread handles half the pieces, 2000/16/2 = 62 in integer division, and each
        // is either taken or redone.
        EXPECT_EQ(nowTaken + nowRedone, 2000u / 16 / 2);
        EXPECT_GT(nowTaken, 0u);
        // A piece is redone when it meets a FITID written before. Repeated source references and
        // generated references collide with planted or earlier ones, but a deterministic run
        // without source references may meet none.
        if (c.sourceReferences || !c.deterministic) {
            EXPECT_GT(nowRedone, 0u);
        }
    }
    // Zero goes back to the writer's own piece size.
    ofxwriter::detail::SetRecordsPerPieceForTests(0);
}

// The generated numbers run counter + 1, + 2 and + 3 for the three blank rows. Row 3's counter + 2
// meets row 1's source "…+2" and becomes "-2". The two source "…+1" meet row 2's generated one and
// become "-2" and "-3". The leading-zero text and the "…+5" followed by "0" are distinct texts,
// and "…+4" is unused until the last row.
TEST_F(OFXParserTest, ReferencesShapedLikeGeneratedOnesStayUnique) {
    // A source reference may look exactly like a reference the writer generates ("R", the
    // timestamp of now, the counter): whichever comes second in the account gets "-2".
    TParsedAccount* a = Account("1", 1);
    const std::uint32_t counter = TOFXParser::ReferenceCounter();
    const QString stamp = QStringLiteral("R20240305140709123");
    const auto generated = [&](std::uint32_t n) { return stamp + QString::number(counter + n); };
    const QString references[] = {generated(2),
                                  "",
                                  "",
                                  generated(1),
                                  generated(1),
                                  "",
                                  generated(5) + "0",
                                  stamp + "0" + QString::number(counter + 4),
                                  generated(4)};
    std::vector<TParsedTransaction*> rows;
    for (const QString& reference : references) {
        rows.push_back(Row(a, Ole(2024, 1, 2), -1, "Shop"));
        rows.back()->SetReference(reference);
    }
    const QStringList expected = {
        generated(2),        generated(1), generated(2) + "-2", generated(1) + "-2",
        generated(1) + "-3", generated(3), generated(5) + "0",  stamp + "0" + QString::number(counter + 4),
        generated(4)};
    EXPECT_EQ(Values(Document(rows), "FITID"), expected);
}

TEST_F(OFXParserTest, FitidSetEqualsAPlainSetOnGeneratedShapes) {
    // Texts of the generated shape in rising, falling and repeated order, with leading zeros,
    // numbers too long for the shape and near misses, against a plain set of texts. A second set
    // takes the generated references by their timestamp and number, as the writer gives them.
    TestRandom random{99};
    // set takes every text as text. byKey takes the generated ones by timestamp and number, as the
    // writer adds them, and the rest as text.
    ofxwriter::FitidSet set, byKey;
    QSet<QString> plain;
    std::uint32_t rising = 1;
    for (int k = 0; k < 40000; ++k) {
        const bool later = random.OneIn(4);
        const QString stamp =
            later ? QStringLiteral("R20240305140709124") : QStringLiteral("R20240305140709123");
        const std::uint64_t timestamp = later ? 20240305140709124ull : 20240305140709123ull;
        QString text;
        std::uint32_t number = 0; // of a generated reference
        // The shapes are a generated number, a leading zero, numbers too long for the shape or
        // near the largest 32-bit value, a short stamp, a lower-case "r", and mostly rising
        // numbers.
        switch (random.Below(8)) {
        case 0:
            number = random.Below(3000) + 1;
            text = stamp + QString::number(number);
            break;
        case 1:
            text = stamp + "0" + QString::number(random.Below(50));
            break;
        case 2:
            // Eleven digits, and late on numbers around the largest 32-bit one.
            text = k < 30000 || random.OneIn(2) ? stamp + QString::number(random.Below(3)) + "9999999999"
                                                : stamp + QString::number(4294967294ull + random.Below(4));
            break;
        case 3:
            text = stamp.left(17) + QString::number(random.Below(100) + 1);
            break;
        case 4:
            text = "r" + stamp.mid(1) + QString::number(random.Below(100) + 1);
            break;
        default:
            rising += random.Below(3);
            number = rising;
            text = stamp + QString::number(rising);
            break;
        }
        // QSet is the reference: a text counts as added only when it was not already there.
        const bool added = !plain.contains(text);
        plain.insert(text);
        ASSERT_EQ(set.insert(text), added) << text.toStdString();
        ASSERT_TRUE(set.contains(text)) << text.toStdString();
        // Plain texts go through insert even in byKey, so both kinds of entry must agree on one
        // set.
        ASSERT_EQ(number ? byKey.insertGenerated(text, timestamp, number) : byKey.insert(text), added)
            << text.toStdString();

    }
    EXPECT_EQ(set.size(), plain.size());
    EXPECT_EQ(byKey.size(), plain.size());
    // All three stamps with numbers up to 3999 are looked up. The third stamp is never inserted,
    // so each lookup under it must fail.
    for (std::uint32_t n = 1; n < 4000; ++n)
        for (const QString& stamp :
             {QStringLiteral("R20240305140709123"), QStringLiteral("R20240305140709124"),
              QStringLiteral("R20240305140709125")}) {
            const QString text = stamp + QString::number(n);
            ASSERT_EQ(set.contains(text), plain.contains(text)) << text.toStdString();
            ASSERT_EQ(byKey.contains(text), plain.contains(text)) << text.toStdString();
        }
}

// Pieces of FITIDs gathered apart (as a second thread formats them) and merged: a piece that shares
// no text with the set is absorbed whole, else its texts are added one by one; the set must then
// hold what adding every text in order gives. The pieces mix references generated after all
// others, generated-shaped ones of another moment and lower numbers, and plain ones; a third of
// them repeat one text of an earlier piece.
TEST_F(OFXParserTest, FitidSetPiecesMergeAsTextByText) {
    TestRandom random{7};
    ofxwriter::FitidSet merged;
    QSet<QString> plain;
    QStringList earlier;
    std::uint32_t rising = 100000;
    int absorbed = 0, overlapping = 0;
    for (int p = 0; p < 60; ++p) {
        ofxwriter::FitidSet piece;
        QStringList texts;
        for (int k = 0; k < 500; ++k) {
            // A third of the texts are generated with rising numbers, a third are generated-shaped
            // under moments of their own, and a third are plain.
            switch (random.Below(3)) {
            case 0:
                // The moment changes from piece to piece, and now and then within one.
                rising += 1 + random.Below(2);
                // The moment moves by one every two pieces and jumps by 40 after the 250th text of
                // a piece.
                texts.append("R20240305140709" + QString::number(123 + p / 2 + (k > 250 ? 40 : 0)) +
                             QString::number(rising));
                break;
            case 1:
                texts.append("R20240305140709" + QString::number(200 + p) + QString::number(k + 1));
                break;
            default:
                texts.append(QStringLiteral("TX-%1-%2").arg(p).arg(k));
                break;
            }
        }
        // A repeated text first comes first in the piece: a generated-shaped one then starts the
        // piece's list of numbers.
        if (!earlier.isEmpty() && random.OneIn(3))
            texts.insert(random.OneIn(2) ? 0 : random.Below(500), earlier[random.Below(earlier.size())]);
        for (const QString& text : std::as_const(texts))
            piece.insert(text);
        const bool overlap =
            std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return plain.contains(t); });
        // overlaps must find exactly the pieces that share any text with the texts merged so far.
        ASSERT_EQ(merged.overlaps(piece), overlap) << "piece " << p;
        if (overlap) {
            ++overlapping;
            for (const QString& text : std::as_const(texts))
                merged.insert(text);
        } else {
            ++absorbed;
            // absorb is used only when nothing is shared; otherwise the texts are added one by
            // one.
            merged.absorb(piece);
        }
        for (const QString& text : std::as_const(texts)) {
            plain.insert(text);
            earlier.append(text);
        }
    }
    EXPECT_GT(absorbed, 20);
    EXPECT_GT(overlapping, 5);
    EXPECT_EQ(merged.size(), plain.size());
    for (const QString& text : std::as_const(plain))
        ASSERT_TRUE(merged.contains(text)) << text.toStdString();
    // The probes are texts near those added, a rising number, a plain index past the last, and a
    // moment of its own, which must be found only when really present.
    for (const QString& missing :
         {QStringLiteral("R20240305140709123100000"), QStringLiteral("TX-0-500"),
          QStringLiteral("R202403051407092601"), QStringLiteral("R20240305140709124100002")})
        EXPECT_EQ(merged.contains(missing), plain.contains(missing)) << missing.toStdString();
}

TEST_F(OFXParserTest, TextFlagsFindEachKindAtEveryPosition) {
    // Control characters below the space, the two angle brackets, "&" and units above 0x7F each
    // have their own flag. Space and DEL have none.
    struct Case {
        char16_t unit;
        unsigned flags;
    };
    const Case cases[] = {
        {0x01, ofxtext::kControlChar},
        {0x1F, ofxtext::kControlChar},
        {u' ', 0},
        {u'<', ofxtext::kAngleBracket},
        {u'>', ofxtext::kAngleBracket},
        {u'&', ofxtext::kAmpersand},
        {0x7F, 0},
        {0xE9, ofxtext::kNonAscii},
        {0x0416, ofxtext::kNonAscii},
        {0x8000, ofxtext::kNonAscii},
        {0xFF1C, ofxtext::kNonAscii},
        {0xFFFF, ofxtext::kNonAscii},
    };
    for (const Case& c : cases) {
        // Short texts and texts of several blocks of eight, the unit at each place.
        for (qsizetype length = 1; length <= 25; ++length)
            for (qsizetype at = 0; at < length; ++at) {
                QString text(length, QChar(u'a'));
                text[at] = QChar(c.unit);
                ASSERT_EQ(ofxtext::TextFlags(text), c.flags)
                    << "unit " << std::hex << int(c.unit) << std::dec << " at " << at << " of " << length;
                ASSERT_EQ(ofxtext::HasNonAscii(text), (c.flags & ofxtext::kNonAscii) != 0)
                    << "unit " << std::hex << int(c.unit) << std::dec << " at " << at << " of " << length;
            }
    }
    EXPECT_EQ(ofxtext::TextFlags(QString()), 0u);
    EXPECT_FALSE(ofxtext::HasNonAscii(QString()));
}

// NarrowAscii copies the leading units up to 0x7F as bytes and returns how many it copied. Bytes
// past that count are left as they were.
TEST_F(OFXParserTest, NarrowAsciiStopsAtTheFirstUnitAbove127) {
    const char16_t stops[] = {0x80, 0xE9, 0x100, 0x7F80, 0xD83D, 0xFFFF};
    for (qsizetype length = 0; length <= 25; ++length) {
        QString text;
        for (qsizetype k = 0; k < length; ++k)
            text += QChar(char16_t(k % 2 ? 0x7F : 0x20 + k));
        for (qsizetype at = 0; at <= length; ++at)
            for (const char16_t stop : stops) {
                QString probe = text;
                if (at < length) probe[at] = QChar(stop);
                std::string out(std::size_t(length), '#');
                ASSERT_EQ(ofxtext::NarrowAscii(probe, out.data()), at) << at << " of " << length;
                EXPECT_EQ(QString::fromLatin1(out.data(), at), probe.left(at));
                EXPECT_EQ(out.substr(std::size_t(at)), std::string(std::size_t(length - at), '#'));
                // With at == length no stop is placed, so one pass is enough.
                if (at == length) break;
            }
    }
}

TEST_F(OFXParserTest, FitidSetKeepsEveryTextOnce) {
    ofxwriter::FitidSet set;
    EXPECT_FALSE(set.contains(u"F0"));
    // 20000 distinct texts are all new, and a seventh of them are then inserted again and must be
    // refused.
    for (int k = 0; k < 20000; ++k)
        ASSERT_TRUE(set.insert(QStringLiteral("F%1").arg(k))) << k;
    for (int k = 0; k < 20000; k += 7) {
        EXPECT_FALSE(set.insert(QStringLiteral("F%1").arg(k))) << k;
        EXPECT_TRUE(set.contains(QStringLiteral("F%1").arg(k))) << k;
        // A "-2" form of a stored text must not be found.
        EXPECT_FALSE(set.contains(QStringLiteral("F%1-2").arg(k))) << k;
    }
    EXPECT_EQ(set.size(), 20000);
    // Texts longer than a storage block, and the empty text, are kept like the others.
    const QString longer(100000, u'x');
    EXPECT_TRUE(set.insert(longer));
    EXPECT_TRUE(set.insert(QString()));
    EXPECT_TRUE(set.insert(QStringLiteral("after")));
    EXPECT_FALSE(set.insert(longer));
    EXPECT_FALSE(set.contains(longer.left(99999)));
    EXPECT_TRUE(set.contains(QString()));
    EXPECT_TRUE(set.contains(u"F19999"));
    EXPECT_EQ(set.size(), 20003);
}

// Random texts full of reduction cases must reduce exactly as the stepwise double round trip does
// under the current encoding.
TEST_F(OFXParserTest, NormalizeAsciiEqualsTheCodePageRoundTrip) {
    TestRandom random{7};
    for (int k = 0; k < 2000; ++k) {
        const QString text = RandomText(random, RandomLength(random));
        EXPECT_EQ(TOFXParser::NormalizeASCII(text), stepwise::NormalizeASCII(text)) << text.toStdString();
    }
}

TEST_F(OFXParserTest, AmountTextEqualsTheStepwiseRounding) {
    TestRandom random{11};
    const double powers[] = {1, 10, 100, 1000, 10000};
    for (int k = 0; k < 50000; ++k) {
        // Whole numbers of tenths, cents, mills and so on, up to far beyond 2^53; a third of them
        // cents between 2^45 and 2^48, where doubles come to lie more than a cent apart.
        const double whole = random.OneIn(3)
                                 ? std::ldexp(100.0 + random.Below(700), 38) + random.Next()
                                 : double(random.Next()) * (random.OneIn(2) ? random.Below(3000000) : 1);
        // Dividing by a power of ten from 1 to 10000 makes whole numbers of tenths, cents, mills
        // and so on, with either sign.
        const double value = (random.OneIn(2) ? -1 : 1) * whole / powers[random.Below(5)];
        EXPECT_EQ(TOFXParser::OFXAmountToStr(value), stepwise::FormatAmount(value, QChar(u'.')))
            << std::setprecision(17) << value;
    }
}

} // namespace
} // namespace tallyrix
