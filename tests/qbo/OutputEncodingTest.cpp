// Which output encoding holds a record's letters: the encoding picked for texts of each script, and
// the loss foretold for each encoding against what the writer really puts down.

#include "OFXTestSupport.h"

#include "platform/CodePage.h"
#include "qbo/OutputEncoding.h"

#include <stdexcept>
#include <string_view>

namespace tallyrix {
namespace {

using namespace ofxtest;

const QStringList kEncodings = {"Western", "Unicode", "Hebrew", "Japanese"};

int CodePageOf(const QString& encoding) {
    if (encoding == "Unicode") return TCodePage::Utf8;
    if (encoding == "Hebrew") return TCodePage::Windows1255;
    if (encoding == "Japanese") return TCodePage::Japanese932;
    return TCodePage::Windows1252;
}

struct Case {
    const char* name;
    QString payee, memo;
    QString reference2;    // written after the memo as it is
    QString splitCategory; // when set: the row is a split parent with one part of this category
    const char* picked;
};

const Case kCases[] = {
    {"ASCII", "Hardware Store", "paint", "", "", "Western"},
    {"accents keep their base letter", QStringLiteral("Café Müller"), QStringLiteral("Łódź Kraków Straße"),
     "", "", "Western"},
    {"best fit of signs", QStringLiteral("“Quoted” – Œuvre"), "", "", "", "Western"},
    // The euro sign has no ASCII form: NAME and MEMO under "Western" would write it as "?".
    {"euro sign", "Bank", QStringLiteral("50 € fee"), "", "", "Unicode"},
    {"Russian", QStringLiteral("Москва Банк"), "card", "", "", "Unicode"},
    {"Greek", QStringLiteral("Αθήνα Τράπεζα"), "", "", "", "Unicode"},
    {"Chinese without kana", QStringLiteral("中国银行"), QStringLiteral("转账"), "", "", "Unicode"},
    {"Chinese that Windows-932 holds", QStringLiteral("中國信託"), "", "", "", "Unicode"},
    {"Japanese", QStringLiteral("コンビニ 東京"), QStringLiteral("はがき"), "", "", "Japanese"},
    {"Japanese with an accent", QStringLiteral("カフェ Café"), "", "", "", "Japanese"},
    {"Hebrew", QStringLiteral("סופרמרקט"), QStringLiteral("קניות"), "", "", "Hebrew"},
    {"Hebrew and Japanese", QStringLiteral("שלום"), QStringLiteral("コンビニ"), "", "", "Unicode"},
    {"emoji", QStringLiteral("Pizza 🍕"), "", "", "", "Unicode"},
    {"Russian second reference", "Shop", "memo", QStringLiteral("Счёт 5"), "", "Unicode"},
    {"Russian split category", "Shop", "memo", "", QStringLiteral("Продукты"), "Unicode"},
};

const Case& CaseNamed(std::string_view name) {
    for (const Case& c : kCases)
        if (name == c.name) return c;
    throw std::logic_error("no case " + std::string(name));
}

class OutputEncodingTest : public WriterTest {
protected:
    static TParsedTransaction* Build(const Case& c) {
        TParsedAccount* a = Account("1234", 1);
        TParsedTransaction* t = Row(a, Ole(2024, 5, 1), -10, c.payee, c.memo);
        t->SetReference2(c.reference2);
        if (!c.splitCategory.isEmpty()) {
            t->SetRawMemo(c.memo);
            auto* part = new TParsedTransaction;
            part->SetRawCategory(c.splitCategory);
            part->SetSplitAmount(-10);
            t->AddSplitTransaction(part);
        }
        return t;
    }

    // The record of t in encoding, as the text its bytes stand for.
    static QString Written(TParsedTransaction* t, const QString& encoding) {
        TOFXParser::SetEncoding(encoding);
        QStringList lines;
        TOFXParser::AddOFXHeader(lines, "3000");
        TOFXParser::AddAccountHeader(lines, t->Account());
        QByteArray bytes;
        TOFXParser::AddTransactionBytes(bytes, t, encoding);
        return TCodePage::Decode(bytes, CodePageOf(encoding));
    }
};

TEST_F(OutputEncodingTest, PicksTheEncodingThatHoldsTheText) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const unsigned needs = TOutputEncoding::RecordNeeds(*Build(c), true);
        EXPECT_EQ(TOutputEncoding::Choose(needs), QString::fromLatin1(c.picked));
        EXPECT_FALSE(TOutputEncoding::Loses(needs, TOutputEncoding::Choose(needs)));
    }
}

// The loss foretold for a record in each encoding is what the writer does: a "?" in the record
// that its texts do not hold.
TEST_F(OutputEncodingTest, ForetoldLossIsTheWritersQuestionMarks) {
    for (const Case& c : kCases) {
        for (const QString& encoding : kEncodings) {
            SCOPED_TRACE(std::string(c.name) + " in " + encoding.toStdString());
            TParsedTransaction* t = Build(c);
            const unsigned needs = TOutputEncoding::RecordNeeds(*t, true);
            const QString record = Written(t, encoding);
            ASSERT_TRUE(record.contains("<STMTTRN>")) << record.toStdString();
            EXPECT_EQ(TOutputEncoding::Loses(needs, encoding), record.contains(u'?')) << record.toStdString();
        }
    }
}

TEST_F(OutputEncodingTest, AsciiRecordsNeedNothingAndAnyOtherNameIsWestern) {
    EXPECT_EQ(TOutputEncoding::RecordNeeds(*Build(CaseNamed("ASCII")), true), 0u);
    const unsigned russian = TOutputEncoding::RecordNeeds(*Build(CaseNamed("Russian")), true);
    EXPECT_TRUE(TOutputEncoding::Loses(russian, "Western"));
    EXPECT_TRUE(TOutputEncoding::Loses(russian, "Cyrillic"));
    EXPECT_FALSE(TOutputEncoding::Loses(russian, "Unicode"));
}

// A split parent is written as its parts, and only those with an amount; written whole, its own
// texts count and its parts' do not.
TEST_F(OutputEncodingTest, SplitParentsCountTheTextsTheyWrite) {
    const Case& c = CaseNamed("Russian split category");
    EXPECT_NE(TOutputEncoding::RecordNeeds(*Build(c), true), 0u);
    EXPECT_EQ(TOutputEncoding::RecordNeeds(*Build(c), false), 0u);
    TParsedTransaction* t = Build(c);
    t->Split().front()->SetSplitAmount(0);
    EXPECT_EQ(TOutputEncoding::RecordNeeds(*t, true), 0u);
}

} // namespace
} // namespace tallyrix
