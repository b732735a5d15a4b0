// Values the writer passes through from statements and settings are kept within the limits of OFX
// 1.02 (ACCTID 22, MEMO 255, CURDEF a currency code, BANKID 9), and every change is told once in
// the writer's notes. The documents are then put through the reader of `tallyrix --check`.

#include "OFXTestSupport.h"

#include "qbo/QboCheck.h"

namespace tallyrix {
namespace {

using namespace ofxtest;

class OFXLimitsTest : public WriterTest {};

// Encodes the lines, runs the file checker over the bytes and lists each finding as "line: text";
// an empty string means no finding.
std::string CheckListing(const QStringList& lines, const QString& encoding) {
    std::vector<TQboFinding> findings;
    TQboCheck::CheckBytes(TOFXParser::EncodeDocument(lines, encoding), findings);
    std::string out;
    for (const TQboFinding& f : findings)
        out += std::to_string(f.Line) + ": " + f.Text.toStdString() + "\n";
    return out;
}

TEST_F(OFXLimitsTest, LongOrWrongValuesAreFittedAndNoted) {
    const QString memo200(200, QChar(u'm'));
    const QString reference2(120, QChar(u'r'));
    struct Case {
        const char* name;
        QString accountId, currency, bankId, memo, reference2;
        int memoLimit;
        QString acctid, curdef, bankid, writtenMemo;
        QStringList notes;
    };
    // Traces: "DE44 5001 0517" keeps only its digits, 4450010517. Account "1" is padded to 000001.
    // Bank ID "5" is padded to 000000005. "eur" is upper-cased. The memo and the second reference
    // are joined with a space, "m r". The IBAN gives 26 digits, and the last 22 are kept. In the
    // memo case, 155 memo characters, a space and 120 reference characters make 276, which is then
    // cut to 255. A memo limit of 400 still ends at 255.
    const Case cases[] = {
        {"within the limits",
         "DE44 5001 0517",
         "eur",
         "5",
         "m",
         "r",
         155,
         "4450010517",
         "EUR",
         "000000005",
         "m r",
         {}},
        {"IBAN-like number keeps its last 22 digits",
         "DE89 3704 0044 0532 0130 0012 3456",
         "USD",
         "122000661",
         "m",
         "",
         155,
         "0400440532013000123456",
         "USD",
         "122000661",
         "m",
         {"Account number 89370400440532013000123456 has more than the 22 digits OFX allows: written as "
          "0400440532013000123456, its last 22 digits."}},
        {"currency column with N/A",
         "1",
         "N/A",
         "122000661",
         "m",
         "",
         155,
         "000001",
         "USD",
         "122000661",
         "m",
         {"\"N/A\" is no currency code: written as USD."}},
        {"long bank ID setting keeps its first 9",
         "1",
         "",
         "1234567890123",
         "m",
         "",
         155,
         "000001",
         "USD",
         "123456789",
         "m",
         {"Bank ID 1234567890123 has more than the 9 characters OFX allows: written as 123456789."}},
        {"memo and second reference over 255",
         "1",
         "",
         "122000661",
         memo200,
         reference2,
         155,
         "000001",
         "USD",
         "122000661",
         (memo200.left(155) + u' ' + reference2).left(255),
         {"1 memo was longer than the 255 characters OFX allows and was cut."}},
        {"memo limit set above 255",
         "1",
         "",
         "122000661",
         QString(300, QChar(u'x')),
         "",
         400,
         "000001",
         "USD",
         "122000661",
         QString(255, QChar(u'x')),
         {"1 memo was longer than the 255 characters OFX allows and was cut."}},
    };
    // Every setting is reset first, so a bank ID or memo limit from the previous case does not
    // carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOFXParser::ResetSettings();
        TOFXParser::SetDecimalSeparator(QChar(u'.'));
        TOFXParser::SetDefaultBankID(c.bankId);
        TOFXParser::SetLimitMemo(true, c.memoLimit);
        TParsedAccount* a = Account(c.accountId, 1, c.currency);
        TParsedTransaction* t = Row(a, Ole(2024, 1, 2), -5, "Payee", c.memo);
        t->SetReference2(c.reference2);
        const QStringList lines = Document({t});
        EXPECT_EQ(Values(lines, "ACCTID"), QStringList{c.acctid});
        EXPECT_EQ(Values(lines, "CURDEF"), QStringList{c.curdef});
        EXPECT_EQ(Values(lines, "BANKID"), QStringList{c.bankid});
        EXPECT_EQ(Values(lines, "MEMO"), QStringList{c.writtenMemo});
        EXPECT_EQ(TOFXParser::WriterNotes(), c.notes);
        // Each fitted document must also pass the checker with no findings.
        EXPECT_EQ(CheckListing(lines, "Western"), "");
    }
}

// Notes belong to one document: the second Document call, whose values need no change, leaves the
// notes empty, so the first call's notes were not kept.
TEST_F(OFXLimitsTest, NotesBelongToOneDocument) {
    TOFXParser::SetDefaultBankID("1234567890");
    TParsedAccount* a = Account("1", 1, "N/A");
    TParsedAccount* b = Account("2", 1, "N/A");
    const QString memo(300, QChar(u'm'));
    TOFXParser::SetLimitMemo(true, 300);
    // Two accounts share the replaced currency and bank ID, so each of those gets one note. The
    // memo limit of 300 is above the cap, and both 300-character memos are cut, making one counted
    // note.
    Document({Row(a, Ole(2024, 1, 2), -5, "x", memo), Row(b, Ole(2024, 1, 2), -5, "y", memo)});
    // Two statements with the same replaced currency and bank ID: each change is told once, the
    // cut memos are counted.
    EXPECT_EQ(
        TOFXParser::WriterNotes(),
        QStringList({"\"N/A\" is no currency code: written as USD.",
                     "Bank ID 1234567890 has more than the 9 characters OFX allows: written as 123456789.",
                     "2 memos were longer than the 255 characters OFX allows and were cut."}));
    TOFXParser::SetDefaultBankID("5");
    TParsedAccount* c = Account("3", 1, "usd");
    Document({Row(c, Ole(2024, 1, 2), -5, "z")});
    EXPECT_EQ(TOFXParser::WriterNotes(), QStringList());
}

// A row without a date is written with the moment of writing; the statement's range reaches it,
// from the earliest real date to now.
TEST_F(OFXLimitsTest, UndatedRowsLieInsideTheStatementRange) {
    TOFXParser::SetDecimalSeparator(QChar(u'.'));
    TParsedAccount* a = Account("1", 1);
    const std::vector<TParsedTransaction*> rows = {Row(a, Ole(2024, 1, 9), -6, "Dated"),
                                                   Row(a, 0, -5, "Undated"),
                                                   Row(a, Ole(2024, 1, 2), -1, "Earlier")};
    const QStringList lines = Document(rows);
    // The start is the earliest real date (2 January); the undated row does not pull it to an
    // earlier date.
    EXPECT_EQ(Values(lines, "DTSTART"), QStringList{"20240102130000.000[-5]"});
    // The end is the moment of writing given to the undated row, which lies after both real dates.
    EXPECT_EQ(Values(lines, "DTEND"), QStringList{"20240305140709.000[-5]"});
    EXPECT_EQ(CheckListing(lines, "Western"), "");
    // Once every row has its date, the statement ends with the latest one again.
    rows[1]->SetDate(Ole(2024, 1, 5));
    // The end falls back to 9 January, the latest real date; the newly dated row's 5 January lies
    // before it.
    EXPECT_EQ(Values(Document(rows), "DTEND"), QStringList{"20240109130000.000[-5]"});
}

} // namespace
} // namespace tallyrix
