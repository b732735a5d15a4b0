// The .xls reader on workbooks written by xlwt and on BIFF8 streams built record by record here
// (the shapes other writers produce: shared strings split over CONTINUE records, MULRK, formulas
// with cached results, a chart as the active tab), number formats shown as in a spreadsheet, and
// damaged files that must end in a clear result rather than a read past a buffer.
#include "sources/NumberFormat.h"
#include "sources/Workbook.h"

#include "platform/Regional.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <random>

static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *os << ']';
}

namespace tallyrix {
namespace {

QString SystemPython() {
    return QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable() ? QStringLiteral("/usr/bin/python3")
                                                                        : QStringLiteral("python3");
}

// Runs a python script that writes argv[1]; the file's bytes, empty when it failed.
QByteArray WriteWithPython(const char* script, const QString& file) {
    QProcess p;
    p.start(SystemPython(), {QStringLiteral("-c"), QString::fromUtf8(script), file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python: " << p.readAllStandardError().toStdString();
        return QByteArray();
    }
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Lines(const TCellRows& rows) {
    QStringList lines;
    for (const QStringList& row : rows)
        lines.append(row.join(u'|'));
    return lines;
}

// --- Building BIFF8 records ---------------------------------------------------------------------

class TBiff {
public:
    TBiff& Record(quint16 id, const QByteArray& data) {
        Put16(FBytes, id);
        Put16(FBytes, quint16(data.size()));
        FBytes += data;
        return *this;
    }
    qsizetype Size() const { return FBytes.size(); }
    QByteArray& Bytes() { return FBytes; }

    static void Put16(QByteArray& b, quint16 v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    }
    static void Put32(QByteArray& b, quint32 v) {
        Put16(b, quint16(v & 0xFFFF));
        Put16(b, quint16(v >> 16));
    }
    static void PutDouble(QByteArray& b, double d) {
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        Put32(b, quint32(bits & 0xFFFFFFFF));
        Put32(b, quint32(bits >> 32));
    }
    // cch, options, characters (compressed when every character is below 256).
    static QByteArray String16(const QString& s) {
        QByteArray b;
        Put16(b, quint16(s.size()));
        const bool wide = std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0xFF; });
        b.append(char(wide ? 1 : 0));
        for (QChar c : s) {
            if (wide)
                Put16(b, c.unicode());
            else
                b.append(char(c.unicode()));
        }
        return b;
    }
    static QByteArray Cell(quint16 row, quint16 column, quint16 xf) {
        QByteArray b;
        Put16(b, row);
        Put16(b, column);
        Put16(b, xf);
        return b;
    }
    static QByteArray Bof(quint16 type) {
        QByteArray b;
        Put16(b, 0x0600);
        Put16(b, type);
        b.append(QByteArray(12, '\0'));
        return b;
    }

private:
    QByteArray FBytes;
};

quint32 Rk(qint32 whole) {
    return (quint32(whole) << 2) | 0x02;
}

// A workbook stream whose first tab is a chart and active, a worksheet second: the worksheet is
// read, with every kind of cell record.
QByteArray BuildStream(int activeTab) {
    TBiff globals;
    globals.Record(0x0809, TBiff::Bof(0x0005));
    QByteArray window(18, '\0');
    window[10] = char(activeTab);
    globals.Record(0x003D, window);
    // FORMAT 164 "0.000"; XF 0 General, XF 1 -> 164, XF 2 -> built-in 4 "#,##0.00", XF 3 -> 14 (date).
    QByteArray format;
    TBiff::Put16(format, 164);
    format += TBiff::String16(QStringLiteral("0.000"));
    globals.Record(0x041E, format);
    for (quint16 id : {quint16(0), quint16(164), quint16(4), quint16(14)}) {
        QByteArray xf(20, '\0');
        xf[2] = char(id & 0xFF);
        xf[3] = char(id >> 8);
        globals.Record(0x00E0, xf);
    }
    // Two sheets; their offsets are patched in once known.
    const qsizetype chartEntry = globals.Size() + 4;
    QByteArray sheet1(6, '\0');
    sheet1[5] = 2; // chart
    sheet1.append(char(5)).append(char(0)).append("Chart");
    globals.Record(0x0085, sheet1);
    const qsizetype sheetEntry = globals.Size() + 4;
    QByteArray sheet2(6, '\0');
    sheet2.append(char(5)).append(char(0)).append("Sheet");
    globals.Record(0x0085, sheet2);
    // Shared strings: "Payee", then "Zürich Straße" whose characters break into a CONTINUE record
    // that starts in 16-bit form, then "€ cafe" (16-bit) in the CONTINUE.
    QByteArray sst;
    TBiff::Put32(sst, 3);
    TBiff::Put32(sst, 3);
    sst += TBiff::String16(QStringLiteral("Payee"));
    TBiff::Put16(sst, 13);
    sst.append(char(0));
    sst.append("Z\xFC"
               "ric"); // the first 5 of its 13 characters, compressed
    globals.Record(0x00FC, sst);
    QByteArray cont;
    cont.append(char(1)); // the rest in 16-bit form
    for (QChar c : QStringLiteral("h Straße"))
        TBiff::Put16(cont, c.unicode());
    cont += TBiff::String16(QStringLiteral("€ cafe"));
    globals.Record(0x003C, cont);
    globals.Record(0x000A, QByteArray());

    const quint32 chartOffset = quint32(globals.Size());
    globals.Record(0x0809, TBiff::Bof(0x0020));
    globals.Record(0x000A, QByteArray());
    const quint32 sheetOffset = quint32(globals.Size());
    globals.Record(0x0809, TBiff::Bof(0x0010));
    const auto labelSst = [&](quint16 row, quint16 column, quint32 index) {
        QByteArray b = TBiff::Cell(row, column, 0);
        TBiff::Put32(b, index);
        globals.Record(0x00FD, b);
    };
    labelSst(0, 0, 0);
    QByteArray label = TBiff::Cell(0, 1, 0);
    label += TBiff::String16(QStringLiteral("Amount"));
    globals.Record(0x0204, label);
    label = TBiff::Cell(0, 2, 0);
    label += TBiff::String16(QStringLiteral("Other"));
    globals.Record(0x0204, label);
    // Row 1: shared string, NUMBER -45 under "#,##0.00", a date under format 14.
    labelSst(1, 0, 1);
    QByteArray number = TBiff::Cell(1, 1, 2);
    TBiff::PutDouble(number, -45);
    globals.Record(0x0203, number);
    QByteArray date = TBiff::Cell(1, 2, 3);
    TBiff::PutDouble(date, 43433);
    globals.Record(0x0203, date);
    // Row 2: MULRK 1234.5 (x100 form) under "#,##0.00" and 7 under "0.000".
    labelSst(2, 0, 2);
    QByteArray mulrk;
    TBiff::Put16(mulrk, 2);
    TBiff::Put16(mulrk, 1);
    TBiff::Put16(mulrk, 2);
    TBiff::Put32(mulrk, Rk(123450) | 0x01);
    TBiff::Put16(mulrk, 1);
    TBiff::Put32(mulrk, Rk(7));
    TBiff::Put16(mulrk, 2);
    globals.Record(0x00BD, mulrk);
    // Row 3: a formula with a text result (STRING follows), a formula with a number, a BOOLERR error.
    QByteArray formula = TBiff::Cell(3, 0, 0);
    formula.append(QByteArray("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8));
    formula.append(QByteArray(8, '\0'));
    globals.Record(0x0006, formula);
    globals.Record(0x0207, TBiff::String16(QStringLiteral("From formula")));
    formula = TBiff::Cell(3, 1, 2);
    TBiff::PutDouble(formula, 0.5);
    formula.append(QByteArray(8, '\0'));
    globals.Record(0x0006, formula);
    QByteArray boolErr = TBiff::Cell(3, 2, 0);
    boolErr.append(char(0x2A)).append(char(1));
    globals.Record(0x0205, boolErr);
    // Row 4: a formula boolean and an RK under General.
    formula = TBiff::Cell(4, 0, 0);
    formula.append(QByteArray("\x01\x00\x01\x00\x00\x00\xFF\xFF", 8));
    formula.append(QByteArray(8, '\0'));
    globals.Record(0x0006, formula);
    QByteArray rk = TBiff::Cell(4, 1, 0);
    TBiff::Put32(rk, Rk(-12));
    globals.Record(0x027E, rk);
    globals.Record(0x000A, QByteArray());

    QByteArray& bytes = globals.Bytes();
    for (int k = 0; k < 4; ++k) {
        bytes[chartEntry + k] = char((chartOffset >> (8 * k)) & 0xFF);
        bytes[sheetEntry + k] = char((sheetOffset >> (8 * k)) & 0xFF);
    }
    return bytes;
}

class XlsReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSeparator = TRegional::ListSeparator();
        TRegional::SetListSeparator(u',');
    }
    void TearDown() override { TRegional::SetListSeparator(FSeparator); }

private:
    QChar FSeparator;
};

TEST_F(XlsReaderTest, ReadsEveryCellRecordOfAHandBuiltStream) {
    const QStringList expected = {
        "Payee|Amount|Other",
        QStringLiteral("Zürich Straße|-45.00|2018/11/29"),
        QStringLiteral("€ cafe|1,234.50|7.000"),
        "From formula|0.50|#N/A",
        "TRUE|-12|",
    };
    for (const int active : {0, 1}) {
        SCOPED_TRACE(active ? "worksheet active" : "chart active");
        TCellRows rows;
        ASSERT_EQ(ReadXlsStreamRows(BuildStream(active), rows), TXlsResult::Ok);
        EXPECT_EQ(Lines(rows), expected);
    }
}

// Every cut and every flipped byte of the stream gives a result, never a read past the data (the
// sanitizer build checks the reads); a cut inside the globals is damage.
TEST_F(XlsReaderTest, DamagedStreamsEndWithAResult) {
    const QByteArray stream = BuildStream(0);
    for (qsizetype cut = 0; cut < stream.size(); ++cut) {
        TCellRows rows;
        const TXlsResult result = ReadXlsStreamRows(stream.first(cut), rows);
        if (cut < 40) {
            EXPECT_NE(result, TXlsResult::Ok) << cut;
        }
    }
    std::mt19937 random(18);
    for (int round = 0; round < 1500; ++round) {
        QByteArray damaged = stream;
        for (int k = 0; k < 3; ++k)
            damaged[random() % damaged.size()] = char(random() & 0xFF);
        TCellRows rows;
        ReadXlsStreamRows(damaged, rows);
    }
}

// Two cells at opposite corners of the sheet: the rows between are not padded to 256 cells each
// (16 million cells from a few bytes); the cells keep their places.
TEST_F(XlsReaderTest, CornerCellsDoNotPadTheWholeSheet) {
    TBiff b;
    b.Record(0x0809, TBiff::Bof(0x0005));
    const qsizetype entry = b.Size() + 4;
    QByteArray sheet(6, '\0');
    sheet.append(char(1)).append(char(0)).append("S");
    b.Record(0x0085, sheet);
    b.Record(0x000A, QByteArray());
    const quint32 offset = quint32(b.Size());
    b.Record(0x0809, TBiff::Bof(0x0010));
    for (const auto& [row, column] : {std::pair<quint16, quint16>(0, 0), std::pair<quint16, quint16>(65535, 255)}) {
        QByteArray rk = TBiff::Cell(row, column, 0);
        TBiff::Put32(rk, Rk(5));
        b.Record(0x027E, rk);
    }
    b.Record(0x000A, QByteArray());
    for (int k = 0; k < 4; ++k)
        b.Bytes()[entry + k] = char((offset >> (8 * k)) & 0xFF);
    TCellRows rows;
    ASSERT_EQ(ReadXlsStreamRows(b.Bytes(), rows), TXlsResult::Ok);
    ASSERT_EQ(rows.size(), 65536);
    qsizetype cells = 0;
    for (const QStringList& row : rows)
        cells += row.size();
    EXPECT_LE(cells, 1000);
    EXPECT_EQ(rows.first().value(0).toStdString(), "5");
    EXPECT_EQ(rows.last().value(255).toStdString(), "5");
}

// A workbook written by xlwt: number formats as shown, dates, booleans, text with a line break,
// and the active tab (the second sheet) is the one read.
TEST_F(XlsReaderTest, ReadsXlwtWorkbooksAsShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* script = R"(
import datetime, sys, xlwt
wb = xlwt.Workbook()
notes = wb.add_sheet("Notes")
notes.write(0, 0, "not this sheet")
ws = wb.add_sheet("Statement")
money = xlwt.easyxf(num_format_str="#,##0.00")
paren = xlwt.easyxf(num_format_str='#,##0.00;(#,##0.00)')
day = xlwt.easyxf(num_format_str="DD/MM/YYYY")
ws.write(0, 0, "Date"); ws.write(0, 1, "Memo"); ws.write(0, 2, "Amount"); ws.write(0, 3, "Balance")
ws.write(1, 0, datetime.date(2024, 1, 5), day); ws.write(1, 1, "Two\nlines")
ws.write(1, 2, -45, money); ws.write(1, 3, 1234.5, paren)
ws.write(2, 0, datetime.date(2024, 1, 6), day); ws.write(2, 1, True)
ws.write(2, 2, 12.345, money); ws.write(2, 3, -7, paren)
ws.write(3, 1, u"Caf\u00e9 \u20ac"); ws.write(3, 2, 3)
wb.set_active_sheet(1)
wb.save(sys.argv[1])
)";
    const QByteArray file = WriteWithPython(script, dir.filePath(QStringLiteral("x.xls")));
    ASSERT_FALSE(file.isEmpty());
    TCellRows rows;
    ASSERT_EQ(ReadXlsBytesRows(file, rows), TXlsResult::Ok);
    EXPECT_EQ(Lines(rows), (QStringList{"Date|Memo|Amount|Balance", "2024/01/05|Two\nlines|-45.00|1,234.50",
                                        "2024/01/06|TRUE|12.35|(7.00)", QStringLiteral("|Café €|3|")}));

    // Damaged copies: cut short or with bytes flipped, each ends with a result and, when it is
    // not read, with a message that names damage rather than a file opened elsewhere.
    std::mt19937 random(6);
    for (int round = 0; round < 400; ++round) {
        QByteArray damaged = file;
        if (round % 4 == 0)
            damaged.truncate(qsizetype(random() % file.size()));
        else
            for (int k = 0; k < 4; ++k)
                damaged[qsizetype(random() % file.size())] = char(random() & 0xFF);
        const TXlsResult result = ReadXlsBytesRows(damaged, rows);
        if (result != TXlsResult::Ok) {
            EXPECT_NE(XlsResultText(result), WorkbookOpenErrorText());
        }
    }
}

// Number formats as a spreadsheet shows them.
TEST_F(XlsReaderTest, FormatsNumbersByTheirCode) {
    struct Case {
        const char* code;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"#,##0.00", -45, "-45.00"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"0.00", 0.005, "0.01"},
        {"0", 2.5, "3"},
        {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
        {"#,##0.00;[Red]-#,##0.00", -3, "-3.00"},
        {"\"$\"#,##0.00", -45, "-$45.00"},
        {"[$€-407] #,##0.00", 5, "€ 5.00"},
        {"#,##0.00 \"EUR\"", 5, "5.00 EUR"},
        {"0.00%", 0.125, "12.50%"},
        {"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", -45, " (45.00)"},
        {"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", 0, " - "},
        {"General", 0.1 + 0.2, "0.3"},
        {"0.00E+00", 12345, "12345"},
        {"0.00", -0.001, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(FormatCellValue(c.value, CellFormatOfCode(QString::fromUtf8(c.code)), false).toStdString(),
                  c.text);
    }
}

// .xlsx cells follow their format too (openpyxl).
TEST_F(XlsReaderTest, XlsxNumbersReadAsShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* script = R"(
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.append(["Payee", "Amount", "Balance"])
ws.append(["Shop", -45, 1200])
ws.cell(2, 2).number_format = "#,##0.00"
ws.cell(2, 3).number_format = "0.00"
wb.save(sys.argv[1])
)";
    const QByteArray file = WriteWithPython(script, dir.filePath(QStringLiteral("x.xlsx")));
    ASSERT_FALSE(file.isEmpty());
    TCellRows rows;
    ASSERT_TRUE(ReadXlsxRows(file, rows));
    EXPECT_EQ(Lines(rows), (QStringList{"Payee|Amount|Balance", "Shop|-45.00|1200.00"}));
}

// The start of a Python script that writes a one-sheet .xlsx package by hand: write_package(z)
// adds the package's relationships and workbook; the script then writes the sheet and its strings.
constexpr const char* kPackageScript = R"(
import sys, zipfile
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
def write_package(z):
        z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
                   '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="ws" Target="worksheets/sheet1.xml"/>'
                   '<Relationship Id="rId2" Type="sharedStrings" Target="sharedStrings.xml"/></Relationships>')
)";

// A cell longer than a spreadsheet cell can be (32,767 characters), inline or shared, is cut there
// while it is read, so that a few hundred kilobytes of package cannot become gigabytes of lines.
TEST_F(XlsReaderTest, OverlongXlsxCellsAreCutAtTheCellLimit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string script = std::string(kPackageScript) + R"(
long = "01/02/2024 " + "x" * 1000000
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    write_package(z)
    z.writestr("xl/sharedStrings.xml", f'<sst xmlns="{MAIN}"><si><t>{long}</t></si></sst>')
    z.writestr("xl/worksheets/sheet1.xml", f'<worksheet xmlns="{MAIN}"><sheetData><row r="1">'
               f'<c r="A1" t="inlineStr"><is><t>{long}</t></is></c><c r="B1" t="s"><v>0</v></c>'
               '<c r="C1"><v>-5</v></c></row></sheetData></worksheet>')
)";
    const QByteArray file = WriteWithPython(script.c_str(), dir.filePath(QStringLiteral("long.xlsx")));
    ASSERT_FALSE(file.isEmpty());
    TCellRows rows;
    ASSERT_TRUE(ReadXlsxRows(file, rows));
    ASSERT_EQ(rows.size(), 1);
    ASSERT_EQ(rows[0].size(), 3);
    EXPECT_EQ(rows[0][0].size(), 32767);
    EXPECT_TRUE(rows[0][0].startsWith(QStringLiteral("01/02/2024 xxx")));
    EXPECT_EQ(rows[0][1].size(), 32767);
    EXPECT_EQ(rows[0][2].toStdString(), "-5");
}

// A sheet whose cells run to 64 MB each (a package of some hundred kilobytes) reads as the cells
// cut at the cell limit, the cells beside them and the rows after them as they are: the sheet is
// read as it inflates, so its size in memory never matters.
TEST_F(XlsReaderTest, HugeXlsxCellsAreCutWhileTheSheetInflates) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string script = std::string(kPackageScript) + R"(
block = b"y" * (1 << 20)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    write_package(z)
    with z.open("xl/sharedStrings.xml", "w") as f:
        f.write(f'<sst xmlns="{MAIN}"><si><t>Shared '.encode())
        for _ in range(64): f.write(block)
        f.write(b'</t></si><si><t>Shop &amp; Co</t></si></sst>')
    with z.open("xl/worksheets/sheet1.xml", "w") as f:
        f.write(f'<worksheet xmlns="{MAIN}"><sheetData>'
                '<row r="1"><c r="A1" t="inlineStr"><is><t>Date</t></is></c>'
                '<c r="B1" t="inlineStr"><is><t>Payee</t></is></c><c r="C1" t="inlineStr"><is><t>Amount</t></is></c></row>'
                '<row r="2"><c r="A2" t="inlineStr"><is><t>01/05/2018</t></is></c>'
                '<c r="B2" t="inlineStr"><is><t>Inline &amp; '.encode())
        for _ in range(64): f.write(block)
        f.write(b'</t></is></c><c r="C2"><v>-12.5</v></c></row>')
        for r in range(3, 6):
            f.write(f'<row r="{r}"><c r="A{r}" t="inlineStr"><is><t>01/0{r}/2018</t></is></c>'
                    f'<c r="B{r}" t="s"><v>{r % 2}</v></c><c r="C{r}"><v>-{r}.25</v></c></row>'.encode())
        f.write(b'</sheetData></worksheet>')
)";
    const QByteArray file = WriteWithPython(script.c_str(), dir.filePath(QStringLiteral("huge.xlsx")));
    ASSERT_FALSE(file.isEmpty());
    ASSERT_LT(file.size(), 1 << 20);
    TCellRows rows;
    ASSERT_TRUE(ReadXlsxRows(file, rows));
    ASSERT_EQ(rows.size(), 5);
    ASSERT_EQ(rows[1].size(), 3);
    EXPECT_EQ(rows[1][1].size(), 32767);
    EXPECT_EQ(rows[1][1].left(12).toStdString(), "Inline & yyy");
    EXPECT_EQ(rows[1][2].toStdString(), "-12.5");
    EXPECT_EQ(rows[3][1].size(), 32767);
    EXPECT_EQ(rows[3][1].left(10).toStdString(), "Shared yyy");
    rows[1][1].clear();
    rows[3][1].clear();
    EXPECT_EQ(Lines(rows), (QStringList{"Date|Payee|Amount", "01/05/2018||-12.5", "01/03/2018|Shop & Co|-3.25",
                                        "01/04/2018||-4.25", "01/05/2018|Shop & Co|-5.25"}));
}

} // namespace
} // namespace tallyrix
