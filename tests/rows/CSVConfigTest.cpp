/*
 * These tests cover the CSV column-mapping profile. They check the TCSVConfig record's defaults
 * and partial clearing, the reading of "KEY=value" lines into it and the writing of them back in a
 * fixed key order, and the storing of those lines in .csvmap files across encodings and line ends.
 * They also cover where the profiles folder lies and how its names are listed and proposed, and
 * how GetColumnNames names the columns of a source. The fixture fixes the date environment, a ";"
 * list separator and the Windows-1252 code page. The defaults take the field separator from the
 * list separator, and profile files are written in the ANSI code page when they can be. Column
 * naming is also compared with a reference loop on random headers and timed on 10000 columns.
 */
#include "rows/CSVConfig.h"
#include "CSVReference.h"
#include "parsing/DateHelper.h"
#include "platform/CodePage.h"
#include "platform/Regional.h"
#include "platform/SpecialFolders.h"
#include "settings/Storage.h"

#include "../parsing/FixedDateEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <random>

// Readable failure output for Qt's text types.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// Prints the list in brackets with every item quoted, so empty items and items with blanks stay
// visible in failure messages.
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *os << ']';
}

namespace tallyrix {

// Differences between two records, for failure messages.
static void PrintTo(const TCSVConfig& c, std::ostream* os) {
    // Prints the profile lines that WriteCSVConfig would produce, then CDateFormat and
    // ReadyWithoutReview. Those two are added by hand because the profile lines never carry them.
    QStringList lines;
    WriteCSVConfig(c, lines);
    *os << lines.join(" | ").toStdString() << " | date format " << c.CDateFormat.toStdString() << " | ready "
        << c.ReadyWithoutReview;
}

namespace {

// A month-first system in June 2024 whose list separator is ";" and code page Windows-1252, so
// that the list separator and the ANSI encoding show; settings stores closed afterwards.
class CSVConfigTest : public FixedDateEnvironment {
protected:
    // The separator and code page are set after the base setup. A failed temporary folder stops
    // the test before any file is written.
    void SetUp() override {
        FixedDateEnvironment::SetUp();
        TRegional::SetListSeparator(u';');
        TRegional::SetAnsiCodePage(TCodePage::Windows1252);
        ASSERT_TRUE(dir.isValid());
    }
    // Closes both settings stores, which may have been opened by OpenSettingsStores, and drops the
    // roaming-folder override. Without this, the next test would see a stale store and folder.
    void TearDown() override {
        AppStorage().Close();
        MakerStorage().Close();
        TSpecialFolders::SetRoamingAppData(QString());
        FixedDateEnvironment::TearDown();
    }

    static TCSVConfig defaults() {
        TCSVConfig c;
        ResetCSVConfig(c);
        return c;
    }

    // Starts from a record with ReadyWithoutReview set and a leftover memo. Since the expectations
    // contain neither, a passing case shows that ReadCSVConfig resets the whole record instead of
    // only assigning the keys it finds.
    static TCSVConfig read(const QStringList& lines) {
        TCSVConfig c;
        c.ReadyWithoutReview = true;
        c.MemoField = "left over";
        ReadCSVConfig(lines, c);
        return c;
    }

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // that return void.
    QByteArray fileBytes(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    void writeBytes(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
};

// The defaults take ";" from the list separator and "d/m/y" from the preferred date format.
// ClearCSVConfigFields copies StartLine, the separator, the header flag and the date format from
// source. Everything else in target returns to its default, including ReadyWithoutReview and
// target's own TickerField. The call must also work when both arguments are the same record.
TEST_F(CSVConfigTest, ResetAndClearGiveTheDefaults) {
    TDateHelper::SetPreferredDateFormat("d/m/y");
    TCSVConfig c = defaults();
    EXPECT_TRUE(c.CHasHeader);
    EXPECT_EQ(c.StartLine, 1);
    EXPECT_EQ(c.CFieldSeparator, QChar(u';'));
    EXPECT_EQ(c.CDateFormat, "d/m/y");
    EXPECT_FALSE(c.ReadyWithoutReview);
    EXPECT_TRUE(c.DateField.isEmpty() && c.NameField.isEmpty() && c.OutputCurrency.isEmpty());

    TCSVConfig source = defaults();
    source.StartLine = 4;
    source.CFieldSeparator = u'\t';
    source.CHasHeader = false;
    source.CDateFormat = "y/m/d";
    source.DateField = "Date";
    source.ReadyWithoutReview = true;
    TCSVConfig expected = defaults();
    expected.StartLine = 4;
    expected.CFieldSeparator = u'\t';
    expected.CHasHeader = false;
    expected.CDateFormat = "y/m/d";
    TCSVConfig target = source;
    target.TickerField = "Ticker";
    ClearCSVConfigFields(source, target);
    EXPECT_EQ(target, expected);
    ClearCSVConfigFields(source, source); // the same record on both sides
    EXPECT_EQ(source, expected);
}

// Indexes 1 to 8 give the addresses of Split1Field to Split8Field, and any other index gives
// nullptr. The const overload returns the same address as the non-const one.
TEST_F(CSVConfigTest, SplitFieldNamesTheEightSplitColumns) {
    TCSVConfig c;
    for (int k = 1; k <= 8; ++k)
        *c.SplitField(k) = QString::number(k);
    EXPECT_EQ(c.Split1Field, "1");
    EXPECT_EQ(c.Split8Field, "8");
    EXPECT_EQ(std::as_const(c).SplitField(5), &c.Split5Field);
    EXPECT_EQ(c.SplitField(0), nullptr);
    EXPECT_EQ(c.SplitField(9), nullptr);
}

// Every expectation starts from the defaults with CHasHeader false, because a profile without a
// HASHEADER line means no header. STARTLINE values of zero or less, words, or numbers that
// overflow keep the default. FIELDSEPARATOR takes only its first character, and an empty value
// keeps the default. A non-empty NAME wins over PAYEE whatever their order. Keys match in any
// letter case but are not trimmed. The first occurrence of a key wins, values are kept as written,
// and CDATEFORMAT and READYWITHOUTREVIEW are ignored.
TEST_F(CSVConfigTest, ReadsProfileLines) {
    TDateHelper::SetPreferredDateFormat("d/m/y");
    struct Case {
        const char* name;
        QStringList lines;
        std::function<void(TCSVConfig&)> expect; // applied to the defaults with no header
    };
    const Case cases[] = {
        {"no HASHEADER line means no header", {"DATE=Date"}, [](TCSVConfig& c) { c.DateField = "Date"; }},
        {"HASHEADER 1", {"HASHEADER=1"}, [](TCSVConfig& c) { c.CHasHeader = true; }},
        {"HASHEADER other than 1", {"HASHEADER=yes"}, [](TCSVConfig&) {}},
        {"STARTLINE 0", {"STARTLINE=0"}, [](TCSVConfig&) {}},
        {"STARTLINE -3", {"STARTLINE=-3"}, [](TCSVConfig&) {}},
        {"STARTLINE word", {"STARTLINE=third"}, [](TCSVConfig&) {}},
        {"STARTLINE too big", {"STARTLINE=99999999999"}, [](TCSVConfig&) {}},
        {"STARTLINE 12", {"STARTLINE=12"}, [](TCSVConfig& c) { c.StartLine = 12; }},
        {"FIELDSEPARATOR empty", {"FIELDSEPARATOR="}, [](TCSVConfig&) {}},
        {"FIELDSEPARATOR ,x", {"FIELDSEPARATOR=,x"}, [](TCSVConfig& c) { c.CFieldSeparator = u','; }},
        {"FIELDSEPARATOR tab", {"FIELDSEPARATOR=\t"}, [](TCSVConfig& c) { c.CFieldSeparator = u'\t'; }},
        {"FIELDSEPARATOR blank", {"FIELDSEPARATOR= "}, [](TCSVConfig& c) { c.CFieldSeparator = u' '; }},
        {"PAYEE without NAME", {"PAYEE=Description"}, [](TCSVConfig& c) { c.NameField = "Description"; }},
        {"NAME wins over PAYEE",
         {"PAYEE=Description", "NAME=Payee"},
         [](TCSVConfig& c) { c.NameField = "Payee"; }},
        {"empty NAME falls back", {"NAME=", "PAYEE=Who"}, [](TCSVConfig& c) { c.NameField = "Who"; }},
        {"lower-case keys",
         {"date=Posted", "Hasheader=1", "outputCurrency=EUR"},
         [](TCSVConfig& c) {
             c.DateField = "Posted";
             c.CHasHeader = true;
             c.OutputCurrency = "EUR";
         }},
        {"first line wins", {"MEMO=a", "MEMO=b"}, [](TCSVConfig& c) { c.MemoField = "a"; }},
        {"values kept as written",
         {"MEMO= Details =x "},
         [](TCSVConfig& c) { c.MemoField = " Details =x "; }},
        {"keys are not trimmed", {"MEMO =a", " MEMO=b"}, [](TCSVConfig&) {}},
        {"other lines ignored",
         {"", "DATE", "=Date", "CDATEFORMAT=y/m/d", "READYWITHOUTREVIEW=1", "[main]", "TICKER=Sym"},
         [](TCSVConfig& c) { c.TickerField = "Sym"; }},
        {"output account identifier",
         {"OUTPUTACCOUNTID=12345", "OUTPUTACCOUNTOFXTYPE=SAVINGS"},
         [](TCSVConfig& c) {
             c.OutputAccountID = "12345";
             c.OutputAccountOFXType = "SAVINGS";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCSVConfig expected = defaults();
        expected.CHasHeader = false;
        c.expect(expected);
        EXPECT_EQ(read(c.lines), expected);
    }
}

// The record and the lines of a profile where every entry is filled, in the written order.
struct FullProfile {
    TCSVConfig config;
    QStringList lines;
};

// The entries follow the order in which WriteCSVConfig writes its keys. Each text field gets "col
// <key in lower case> " with a trailing blank, which shows that values are written and read
// untrimmed. The three null entries are the settings that are not text. Their lines are appended
// at the same position, with the values set just below.
FullProfile fullProfile() {
    FullProfile p;
    ResetCSVConfig(p.config);
    TCSVConfig& c = p.config;
    const std::pair<const char*, QString*> entries[] = {
        {"DATE", &c.DateField},
        {"MEMO", &c.MemoField},
        {"CHECK", &c.CheckField},
        {"AMOUNT", &c.AmountField},
        {"IN", &c.AmountInField},
        {"OUT", &c.AmountOutField},
        {"NAME", &c.NameField},
        {"REFERENCE", &c.ReferenceField},
        {"REFERENCE2", &c.Reference2Field},
        {"ACCOUNT", &c.AccountField},
        {"ACCOUNTID", &c.AccountIDField},
        {"ACCOUNTTYPE", &c.AccountTypeField},
        {"ADDRESS", &c.AddressField},
        {"CATEGORY", &c.CategoryField},
        {"TAGS", &c.TagField},
        {"CLASS", &c.ClassField},
        {"IIFTYPE", &c.IIFTypeField},
        {"MEMO2", &c.Memo2Field},
        {"CLEAR", &c.ClearedField},
        {"REIMBURSE", &c.ReimbursedField},
        {"INVESTMENTACTION", &c.InvestmentActionField},
        {"SECURITYNAME", &c.SecurityNameField},
        {"PRICE", &c.PriceField},
        {"QUANTITY", &c.QuantityField},
        {"COMMISSION", &c.CommissionField},
        {"AMOUNTTRANSFERRED", &c.AmountTransferredField},
        {"CURRENCY", &c.CurrencyField},
        {"BANKID", &c.BankIDField},
        {"COLUMNTYPE", &c.ColumnTypeField},
        {"SPLIT1", &c.Split1Field},
        {"SPLIT2", &c.Split2Field},
        {"SPLIT3", &c.Split3Field},
        {"SPLIT4", &c.Split4Field},
        {"SPLIT5", &c.Split5Field},
        {"SPLIT6", &c.Split6Field},
        {"SPLIT7", &c.Split7Field},
        {"SPLIT8", &c.Split8Field},
        {"BALANCE", &c.BalanceField},
        {"HASHEADER", nullptr},
        {"STARTLINE", nullptr},
        {"FIELDSEPARATOR", nullptr},
        {"OUTPUTACCOUNTQIFTYPE", &c.OutputAccountQIFType},
        {"OUTPUTACCOUNTOFXTYPE", &c.OutputAccountOFXType},
        {"OUTPUTACCOUNTNAME", &c.OutputAccountName},
        {"OUTPUTCURRENCY", &c.OutputCurrency},
        {"NAMETYPE", &c.NameTypeField},
        {"ENTRY", &c.EntryField},
        {"BILLABLE", &c.BillableField},
        {"DESCRIPTION", &c.DescriptionField},
        {"NOTES", &c.NotesField},
        {"ADJUSTMENT", &c.AdjustmentField},
        {"PARENTACCOUNTNAME", &c.ParentAccountNameField},
        {"PARENTACCOUNTID", &c.ParentAccountIDField},
        {"PARENTACCOUNTTYPE", &c.ParentAccountTypeField},
        {"PARENTCLASS", &c.ParentClassField},
        {"INVITEM", &c.InvItemFIeld},
        {"TICKER", &c.TickerField},
        {"OUTPUTACCOUNTID", &c.OutputAccountID},
    };
    c.CHasHeader = false;
    c.StartLine = 3;
    c.CFieldSeparator = u'\t';
    for (const auto& [key, field] : entries) {
        const QString k = QString::fromLatin1(key);
        if (field) {
            *field = "col " + k.toLower() + " ";
            p.lines.append(k + "=" + *field);
        } else if (k == "HASHEADER") {
            p.lines.append("HASHEADER=0");
        } else if (k == "STARTLINE") {
            p.lines.append("STARTLINE=3");
        } else {
            p.lines.append("FIELDSEPARATOR=\t");
        }
    }
    return p;
}

// The list starts with "old line" to show that WriteCSVConfig replaces the list's contents instead
// of appending to them. On reading, the date format comes from the preferred format at that
// moment, here "y/m/d".
TEST_F(CSVConfigTest, WritesEveryKeyInOrderAndReadsItBack) {
    const FullProfile p = fullProfile();
    QStringList lines{"old line"};
    WriteCSVConfig(p.config, lines);
    EXPECT_EQ(lines, p.lines);

    // Neither the date format nor the review flag travels with a profile.
    TCSVConfig expected = p.config;
    expected.ReadyWithoutReview = false;
    TDateHelper::SetPreferredDateFormat("y/m/d");
    expected.CDateFormat = "y/m/d";
    EXPECT_EQ(read(lines), expected);

    // The same through a file.
    const QString path = dir.filePath("full.csvmap");
    // Writing the lines to a file and reading it back must give the same lines. That includes the
    // tab separator and the trailing blanks.
    ASSERT_TRUE(WriteProfileFile(path, lines));
    QStringList fromFile;
    ASSERT_TRUE(ReadProfileFile(path, fromFile));
    EXPECT_EQ(fromFile, lines);
}

// Only non-empty text fields are written. HASHEADER, STARTLINE and FIELDSEPARATOR are always
// written at their fixed places. Every line, the last one included, ends in CR LF, and no
// byte-order mark is written when every letter fits Windows-1252.
TEST_F(CSVConfigTest, WritesTheExampleProfileByteForByte) {
    TCSVConfig c = defaults();
    c.CFieldSeparator = u',';
    c.DateField = "Posted Date";
    c.AmountField = "Amount";
    c.NameField = "Payee";
    c.AddressField = "Address";
    c.OutputAccountOFXType = "CHECKING";
    c.OutputCurrency = "USD";
    c.MemoField = "Beschreibung Empfänger"; // a letter of the code page is one byte
    QStringList lines;
    WriteCSVConfig(c, lines);
    const QString path = dir.filePath("Example.csvmap");
    ASSERT_TRUE(WriteProfileFile(path, lines));
    EXPECT_EQ(fileBytes(path),
              QByteArray("DATE=Posted Date\r\nMEMO=Beschreibung Empf\xE4nger\r\nAMOUNT=Amount\r\n"
                         "NAME=Payee\r\nADDRESS=Address\r\nHASHEADER=1\r\nSTARTLINE=1\r\n"
                         "FIELDSEPARATOR=,\r\nOUTPUTACCOUNTOFXTYPE=CHECKING\r\n"
                         "OUTPUTCURRENCY=USD\r\n"));

    // The same path is written again, so the expected bytes also show that the file is overwritten
    // rather than appended to.
    c.MemoField.clear();
    WriteCSVConfig(c, lines);
    ASSERT_TRUE(WriteProfileFile(path, lines));
    EXPECT_EQ(fileBytes(path),
              QByteArray("DATE=Posted Date\r\nAMOUNT=Amount\r\nNAME=Payee\r\nADDRESS=Address\r\n"
                         "HASHEADER=1\r\nSTARTLINE=1\r\nFIELDSEPARATOR=,\r\n"
                         "OUTPUTACCOUNTOFXTYPE=CHECKING\r\nOUTPUTCURRENCY=USD\r\n"));

    // An empty check column is not written and reads back empty.
    EXPECT_FALSE(lines.join('\n').contains("CHECK="));
    QStringList fromFile;
    ASSERT_TRUE(ReadProfileFile(path, fromFile));
    const TCSVConfig back = read(fromFile);
    EXPECT_TRUE(back.CheckField.isEmpty());
    // The read-back record equals c. Its date format comes from the same preferred format that
    // defaults() used, and its review flag is false in both.
    EXPECT_EQ(back, c);
}

// Each CR and each LF turns into one blank. "\r\n" therefore becomes two blanks, as in "Memo
// line", and an LF field separator reads back as a blank.
TEST_F(CSVConfigTest, LineBreaksInValuesBecomeBlanks) {
    TCSVConfig c = defaults();
    c.MemoField = "Memo\r\nline";
    c.OutputAccountID = "12\n34";
    c.CFieldSeparator = u'\n';
    QStringList lines;
    WriteCSVConfig(c, lines);
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n'));
    }
    const QString path = dir.filePath("breaks.csvmap");
    ASSERT_TRUE(WriteProfileFile(path, lines));
    QStringList fromFile;
    ASSERT_TRUE(ReadProfileFile(path, fromFile));
    const TCSVConfig back = read(fromFile);
    EXPECT_EQ(back.MemoField, "Memo  line");
    EXPECT_EQ(back.OutputAccountID, "12 34");
    EXPECT_EQ(back.CFieldSeparator, QChar(u' '));
}

// A name outside Windows-1252 makes the file UTF-8 with a byte-order mark. The lines still read
// back unchanged.
TEST_F(CSVConfigTest, NamesOutsideTheCodePageAreKept) {
    TCSVConfig c = defaults();
    c.DateField = "Дата операции";
    c.AmountField = "Amount";
    QStringList lines;
    WriteCSVConfig(c, lines);
    const QString path = dir.filePath("ru.csvmap");
    ASSERT_TRUE(WriteProfileFile(path, lines));
    const QByteArray bytes = fileBytes(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList fromFile;
    ASSERT_TRUE(ReadProfileFile(path, fromFile));
    EXPECT_EQ(fromFile, lines);
    EXPECT_EQ(read(fromFile).DateField, "Дата операции");
}

TEST_F(CSVConfigTest, ReadsProfileFilesInEveryEncodingAndLineEnd) {
    // Writes the byte-order mark, then every UTF-16 code unit in the chosen byte order.
    auto utf16 = [](const QString& s, bool bigEndian) {
        QByteArray b = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        for (QChar c : s) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            b.append(bigEndian ? hi : lo);
            b.append(bigEndian ? lo : hi);
        }
        return b;
    };
    // The non-ASCII letter makes each encoding give different bytes, so a file decoded in the
    // wrong encoding would not match the expected lines.
    const QString text = "DATE=Datum\r\nMEMO=Empfänger\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // CR LF, a lone LF and a lone CR each end one line, while "\n\r" counts as two breaks. A break
    // at the very end adds no empty last line, but an extra break before it does. An empty file
    // succeeds and gives no lines.
    const Case cases[] = {
        {"ANSI", "DATE=Datum\r\nMEMO=Empf\xE4nger\r\n", {"DATE=Datum", "MEMO=Empfänger"}},
        {"UTF-8 mark", "\xEF\xBB\xBF" + text.toUtf8(), {"DATE=Datum", "MEMO=Empfänger"}},
        {"UTF-16 LE mark", utf16(text, false), {"DATE=Datum", "MEMO=Empfänger"}},
        {"UTF-16 BE mark", utf16(text, true), {"DATE=Datum", "MEMO=Empfänger"}},
        {"LF", "A=1\nB=2\n", {"A=1", "B=2"}},
        {"CR", "A=1\rB=2", {"A=1", "B=2"}},
        {"mixed, blank lines kept", "A=1\r\rB=2\n\r\nC=3\r\n\r\n", {"A=1", "", "B=2", "", "C=3", ""}},
        {"LF CR is two breaks", "A=1\n\rB=2", {"A=1", "", "B=2"}},
        {"empty file", "", {}},
        {"only a break", "\r\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("in.csvmap");
        writeBytes(path, c.bytes);
        QStringList lines{"stale"};
        EXPECT_TRUE(ReadProfileFile(path, lines));
        EXPECT_EQ(lines, c.lines);
    }
    // A missing file returns false and still empties the list, so no stale line survives.
    QStringList lines{"stale"};
    EXPECT_FALSE(ReadProfileFile(dir.filePath("missing.csvmap"), lines));
    EXPECT_TRUE(lines.isEmpty());
}

// Before any store is opened, ProfilesFolder uses a fixed subfolder of the roaming folder.
// Afterwards it lies beside MakerStorage's file, and it is created only by EnsureProfilesFolder.
// The folder named "Mapping3.csvmap" still blocks the name Mapping3, so the proposal becomes
// Mapping4, yet ListProfileNames leaves that folder out. The listing is sorted without regard to
// letter case. It skips other extensions and the nameless ".csvmap", and a missing folder gives an
// empty list.
TEST_F(CSVConfigTest, ProfilesLiveBesideTheMakerStore) {
    const QString roaming = dir.filePath("Roaming");
    TSpecialFolders::SetRoamingAppData(roaming);
    EXPECT_EQ(ProfilesFolder(), roaming + "/Korvane/CSV Mappings"); // no store opened yet
    OpenSettingsStores("Tallyrix");
    const QString folder = ProfilesFolder();
    EXPECT_EQ(folder, QFileInfo(MakerStorage().FileName()).absolutePath() + "/CSV Mappings");
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(EnsureProfilesFolder());
    EXPECT_TRUE(QFileInfo(folder).isDir());

    EXPECT_EQ(ProfileFileName(folder, "Bank A"), folder + "/Bank A.csvmap");
    EXPECT_EQ(ProposeProfileName(folder), "Mapping1");
    for (const char* name : {"Mapping1", "b bank", "Mapping2", "A bank", "Zeta"})
        writeBytes(ProfileFileName(folder, name), "HASHEADER=1\r\n");
    writeBytes(folder + "/notes.txt", "x");
    writeBytes(folder + "/.csvmap", "x");
    QDir(folder).mkdir("Mapping3.csvmap"); // a folder is not a profile
    EXPECT_EQ(ProposeProfileName(folder), "Mapping4");
    EXPECT_EQ(ListProfileNames(folder), QStringList({"A bank", "b bank", "Mapping1", "Mapping2", "Zeta"}));
    EXPECT_TRUE(ListProfileNames(dir.filePath("nowhere")).isEmpty());
}

// A name that repeats an earlier one, compared without regard to letter case, gets its 0-based
// position appended: "amount" at index 4 becomes "amount4". Renamed names take part in later
// comparisons. In "a,A,a1,x", "A" becomes "A1", which then clashes with "a1", so that one becomes
// "a12". Empty cells become Field plus their 1-based position. A following line widens the header
// only when it is not the last line. A source shorter than the start line gives false and no
// names.
TEST_F(CSVConfigTest, NamesTheColumns) {
    struct Case {
        const char* name;
        QStringList lines;
        int startLine;
        bool hasHeader;
        bool ok;
        QStringList names;
    };
    const Case cases[] = {
        {"header", {"Date,Payee,Amount", "1/2/2024,Shop,5"}, 1, true, true, {"Date", "Payee", "Amount"}},
        {"repeated name gets its position",
         {"Date,Amount,Payee,Memo,amount", "1,2,3,4,5"},
         1,
         true,
         true,
         {"Date", "Amount", "Payee", "Memo", "amount4"}},
        {"renamed names take part in later rounds",
         {"a,A,a1,x", "1,2,3,4"},
         1,
         true,
         true,
         {"a", "A1", "a12", "x"}},
        {"empty header cells", {"Date,,\"\",Amount"}, 1, true, true, {"Date", "Field2", "Field3", "Amount"}},
        {"no header",
         {"1/2/2024,Shop,5,x", "1/3/2024,Shop,6,y"},
         1,
         false,
         true,
         {"Field1", "Field2", "Field3", "Field4"}},
        {"header shorter than the first data row",
         {"Date,Amount", "1/2/2024,5,a,b", "1/3/2024,6,a,b,c,d"},
         1,
         true,
         true,
         {"Date", "Amount", "Field3", "Field4"}},
        {"the last line does not widen",
         {"Date,Amount", "1/2/2024,5,a,b"},
         1,
         true,
         true,
         {"Date", "Amount"}},
        {"start line 0 reads as 1", {"Date,Amount", "x,y", "x,y"}, 0, true, true, {"Date", "Amount"}},
        {"negative start line reads as 1", {"Date,Amount"}, -3, true, true, {"Date", "Amount"}},
        {"start line below a title", {"My Bank", "Date;Amount", "x;y;z", ""}, 2, true, true, {"Date;Amount"}},
        {"start line is the last line", {"Title", "Date,Amount"}, 2, true, true, {"Date", "Amount"}},
        {"source shorter than the start line", {"Date,Amount"}, 2, true, false, {}},
        {"empty source", {}, 1, true, false, {}},
        {"empty start line", {"", "a,b", "c,d,e"}, 1, true, true, {"Field1", "Field2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCSVConfig config = defaults();
        config.CFieldSeparator = u',';
        config.StartLine = c.startLine;
        config.CHasHeader = c.hasHeader;
        QStringList names{"stale"};
        EXPECT_EQ(GetColumnNames(c.lines, names, config), c.ok);
        EXPECT_EQ(names, c.names);
    }
}

// Random headers over letters that fold in unusual ways, named by the grouped renaming and by the
// plain pair-by-pair loop.
TEST_F(CSVConfigTest, ColumnNamesMatchThePairwiseLoopOnRandomHeaders) {
    // The tokens include letters whose case forms differ in length or across languages, two
    // letters outside the Basic Multilingual Plane, generated-looking names such as "field1",
    // blanks and the empty string. The fixed seed makes any failing header reproducible, and the
    // loop stops at the first mismatch.
    const QString tokens[] = {"a", "A",          "1",          "2",     "ß",      "SS", "ss",
                              "σ", "ς",          "Σ",          "İ",     "i",      "ı",  "ǅ",
                              "ǆ", "\U00010400", "\U00010428", "Field", "field1", "  ", ""};
    std::mt19937 rng(2024);
    for (int round = 0; round < 20000; ++round) {
        QStringList lines;
        for (int l = 0; l < 3; ++l) {
            QStringList cells;
            // Each line gets 0 to 11 cells, and each cell joins 1 to 3 tokens. Each round also
            // varies the header flag, true three times in four, and the start line, from 0 to 2.
            const int width = rng() % 12;
            for (int i = 0; i < width; ++i) {
                QString cell;
                for (int t = rng() % 3; t >= 0; --t)
                    cell += tokens[rng() % std::size(tokens)];
                cells.append(cell);
            }
            lines.append(cells.join(u','));
        }
        TCSVConfig config = defaults();
        config.CFieldSeparator = u',';
        config.CHasHeader = rng() % 4 != 0;
        config.StartLine = rng() % 3;
        QStringList fast, plain;
        const bool ok = GetColumnNames(lines, fast, config);
        const bool plainOk =
            reference::ColumnNames(lines, plain, config.StartLine, config.CHasHeader, config.CFieldSeparator);
        if (ok != plainOk || fast != plain) {
            ADD_FAILURE() << "header [" << lines.join(" | ").toStdString() << "]";
            EXPECT_EQ(fast, plain);
            break;
        }
    }
}

// Both headers are passed three times, so the header line is followed by a line that is not the
// last one. In "all the same", 9999 "Amount" cells and a final "amount" leave the last one at
// index 9999, named "amount9999". In "all different", 10007 is prime and does not divide 7919, so
// i·7919 mod 10007 gives distinct numbers for all 10000 cells, and none is renamed.
TEST_F(CSVConfigTest, TenThousandEqualColumnsAreNamedQuickly) {
    TCSVConfig config = defaults();
    config.CFieldSeparator = u',';
    struct Case {
        const char* name;
        QString header;
        QString last;
    };
    const Case cases[] = {
        {"all the same", QString("Amount,").repeated(9999) + "amount", "amount9999"},
        {"all different",
         [] {
             QStringList cells;
             for (int i = 0; i < 10000; ++i)
                 cells.append(QString::number(i * 7919 % 10007));
             return cells.join(u',');
         }(),
         QString::number(9999 * 7919 % 10007)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        QStringList names;
        ASSERT_TRUE(GetColumnNames({c.header, c.header, c.header}, names, config));
        EXPECT_LT(timer.elapsed(), 2000);
        ASSERT_EQ(names.size(), 10000);
        EXPECT_EQ(names.last(), c.last);
        // The first cell has nothing before it to clash with, so it keeps its text.
        EXPECT_EQ(names.first(), c.header.section(u',', 0, 0));
    }
}

} // namespace
} // namespace tallyrix
