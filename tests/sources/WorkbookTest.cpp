#include "sources/Workbook.h"

#include "platform/Regional.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>

// Readable failure output for lists of lines.
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *os << ']';
}

namespace tallyrix {
namespace {

QString fixture(const char* name) {
    return QStringLiteral(TALLYRIX_TEST_DATA "/sources/workbooks/") + QLatin1StringView(name);
}

QByteArray fixtureBytes(const char* name) {
    QFile file(fixture(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every test runs with a comma list separator and the Western code page, restored afterwards.
class WorkbookTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSeparator = TRegional::ListSeparator();
        FCodePage = TRegional::AnsiCodePage();
        TRegional::SetListSeparator(u',');
        TRegional::SetAnsiCodePage(1252);
    }
    void TearDown() override {
        TRegional::SetListSeparator(FSeparator);
        TRegional::SetAnsiCodePage(FCodePage);
    }

    static QStringList read(const char* name) {
        QStringList lines;
        QString error;
        EXPECT_TRUE(ReadWorkbookLines(fixture(name), lines, &error)) << name;
        EXPECT_EQ(error.toStdString(), "");
        return lines;
    }

private:
    QChar FSeparator;
    int FCodePage = 0;
};

const QStringList kStatementLines = {
    "Date,Description,Amount,Balance",
    "2018/11/29,\"Coffee, Tea & Co\",-4.5,1234.5",
    "2018/11/30,\"He said \"\"hi\"\"\",1200,2434.5",
    "2018/12/01,Salary,2500.75,4935.25",
    "2018/12/02,\"Two lines\",-0.01,4935.24",
};

TEST_F(WorkbookTest, SniffsTheFormatFromTheFirstBytes) {
    struct Case {
        const char* name;
        QByteArray head;
        TWorkbookFormat format;
    };
    const Case cases[] = {
        {"ole", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1", 6), TWorkbookFormat::Xls},
        {"zip", "PK\x03\x04", TWorkbookFormat::Xlsx},
        {"html", "<html>", TWorkbookFormat::Html},
        {"html after blanks", " \r\n\t<table>", TWorkbookFormat::Html},
        {"html after utf-8 mark", "\xEF\xBB\xBF<table>", TWorkbookFormat::Html},
        {"html in utf-16 le", QByteArray("\xFF\xFE\x20\x00<\x00t\x00", 8), TWorkbookFormat::Html},
        {"html in utf-16 be", QByteArray("\xFE\xFF\x00<\x00t", 6), TWorkbookFormat::Html},
        {"csv", "\"Date\",\"Amount\"", TWorkbookFormat::Text},
        {"empty", "", TWorkbookFormat::Text},
        {"one P", "P", TWorkbookFormat::Text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(int(SniffWorkbookFormat(c.head)), int(c.format));
    }
}

// The same statement as CSV, .xlsx and .xls: text, negative and whole amounts, dates, an empty
// row, a cell with the separator, one with quotes and one with a line break.
TEST_F(WorkbookTest, WorkbooksReadAsTheirCsv) {
    const QStringList csv = read("statement.csv");
    EXPECT_EQ(csv, kStatementLines);
    for (const char* name : {"statement.xlsx", "statement.xls"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read(name), csv);
    }
}

TEST_F(WorkbookTest, CellsAreJoinedWithTheListSeparator) {
    TRegional::SetListSeparator(u';');
    const QStringList expected = {
        "Date;Description;Amount;Balance",
        "2018/11/29;Coffee, Tea & Co;-4.5;1234.5",
        "2018/11/30;\"He said \"\"hi\"\"\";1200;2434.5",
        ";;;", // only comma rows count as empty export rows
        "2018/12/01;Salary;2500.75;4935.25",
        "2018/12/02;\"Two lines\";-0.01;4935.24",
    };
    for (const char* name : {"statement.xlsx", "statement.xls"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read(name), expected);
    }
}

TEST_F(WorkbookTest, ReadsHandMadePackages) {
    struct Case {
        const char* name;
        QStringList lines;
    };
    const Case cases[] = {
        // x: prefixes, absolute targets, active second sheet "data.xml", rich and phonetic runs,
        // escaped characters (a carriage return, a literal "_x"), cells and rows without references, a
        // row after a gap.
        {"prefixed.xlsx", {"Payee,Amount", "\"Coffee Shop _x\",-12.5", ",7"}},
        // 1904 dates, custom date-time and built-in time formats, a number format with a quoted
        // "dm", "General", scientific, unquoted currency letters, fractional seconds, booleans, formula text,
        // error codes, ISO date cells; the table starts at B2. Numbers read as their format shows
        // them (thousands separators, fixed decimals, the currency text).
        {"date1904.xlsx",
         {"2018/11/29,2018/11/30 14:30:00,18:00:00,\"1,234.50 dm\",150.62,1234.5,-238.00 SEK,2018/11/29 "
          "12:00:00",
          "TRUE,calc,#N/A,2018/11/29,,,,"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.name), c.lines);
    }
}

// An HTML table saved as .xls (Windows-1252 named in a meta tag): a title table, a comment, a
// style block, header cells, entities, <br>, missing end tags, colspan.
TEST_F(WorkbookTest, ReadsHtmlTablesSavedAsXls) {
    const QStringList expected = {
        "Account No 12345,",
        "Date,Payee,Amount",
        QString::fromUtf8("29.11.2018,\"Caf\u00e9 & Bar, Z\u00fcrich\",\"-4,50\""),
        "30.11.2018,\"He said \"\"hi\"\"\",\"1.200,00\"",
    };
    EXPECT_EQ(read("statement.html.xls"), expected);
}

TEST_F(WorkbookTest, DecodesHtmlByMarkCharsetOrContent) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"utf-8 mark", "\xEF\xBB\xBF<td>\xC3\xA9", QString::fromUtf8("<td>\u00e9")},
        {"meta utf-8", "<meta charset=\"utf-8\"><td>\xC3\xA9",
         QString::fromUtf8("<meta charset=\"utf-8\"><td>\u00e9")},
        {"meta 1250", "<meta charset=windows-1250><td>\xB3",
         QString::fromUtf8("<meta charset=windows-1250><td>\u0142")},
        {"valid utf-8", "<td>\xC3\xBC", QString::fromUtf8("<td>\u00fc")},
        {"else 1252", "<td>\xE9\x80", QString::fromUtf8("<td>\u00e9\u20ac")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeHtmlBytes(c.bytes).toStdString(), c.text.toStdString());
    }
}

TEST_F(WorkbookTest, ReadsTextSavedAsXlsWithItsOwnSeparator) {
    const QStringList expected = {"Date\tPayee\tAmount", QString::fromUtf8("29.11.2018\tCaf\u00e9\t-4.50"),
                                  "30.11.2018\tShop\t12.00"};
    EXPECT_EQ(read("statement-text.xls"), expected);
}

// Each unreadable file gets the message of its cause: only a file that cannot be opened at all
// may be one that is open in Excel right now.
TEST_F(WorkbookTest, UnreadableFilesGiveTheMessageOfTheirCauseAndKeepTheLines) {
    struct Case {
        const char* name;
        QString message;
    };
    const Case cases[] = {
        {"truncated.xlsx", DamagedPackageText()},         {"corrupt-xml.xlsx", DamagedPackageText()},
        {"fake.xls", XlsResultText(TXlsResult::Damaged)}, {"binary.xls", UnknownBinaryFileText()},
        {"missing.xlsx", WorkbookOpenErrorText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = {"kept"};
        QString error;
        EXPECT_FALSE(ReadWorkbookLines(fixture(c.name), lines, &error));
        EXPECT_EQ(lines, QStringList{"kept"});
        EXPECT_EQ(error.toStdString(), c.message.toStdString());
    }
}

// A package of a few kilobytes whose sheet inflates to 64 MB: the limit stops the read early,
// whatever sizes the archive claims. The limit counts every part read.
TEST_F(WorkbookTest, StopsInflatingAtTheLimit) {
    const QByteArray bomb = fixtureBytes("bomb.xlsx");
    ASSERT_FALSE(bomb.isEmpty());
    ASSERT_LT(bomb.size(), 100000);
    TCellRows rows;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(ReadXlsxRows(bomb, rows, qint64(16) << 20));
    EXPECT_LT(timer.elapsed(), 2000);

    const QByteArray statement = fixtureBytes("statement.xlsx");
    EXPECT_FALSE(ReadXlsxRows(statement, rows, 2000));
    EXPECT_TRUE(ReadXlsxRows(statement, rows, 100000));
    EXPECT_EQ(rows.size(), 6);
}

TEST_F(WorkbookTest, FormatsNumbersAsShown) {
    struct Case {
        const char* name;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"whole", 1200, "1200"},
        {"negative whole", -12, "-12"},
        {"one decimal", 1234.5, "1234.5"},
        {"cent", -0.01, "-0.01"},
        {"binary noise", 0.1 + 0.2, "0.3"},
        {"small", 0.00001, "0.00001"},
        {"large whole", 1e16, "10000000000000000"},
        {"zero", 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatCellNumber(c.value).toStdString(), c.text);
    }
}

TEST_F(WorkbookTest, FormatsSerialDates) {
    struct Case {
        const char* name;
        double serial;
        bool date, time;
        const char* text;
    };
    const Case cases[] = {
        {"date", 43433, true, false, "2018/11/29"},
        {"date ignores time", 43433.75, true, false, "2018/11/29"},
        {"date and time", 43434.6041666667, true, true, "2018/11/30 14:30:00"},
        {"time rounds up to next day", 43433.999999999, true, true, "2018/11/30 00:00:00"},
        {"time only", 0.5, false, true, "12:00:00"},
        {"first day", 1, true, false, "1900/01/01"},
        {"before the missing leap day", 59, true, false, "1900/02/28"},
        {"after the missing leap day", 61, true, false, "1900/03/01"},
        {"negative", -1, true, false, ""},
        {"past year 9999", 3e6, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatSerialDate(c.serial, c.date, c.time).toStdString(), c.text);
    }
}

TEST_F(WorkbookTest, CleansExportLines) {
    const QString commas92(92, u',');
    struct Case {
        const char* name;
        QStringList lines;
        QStringList expected;
    };
    const Case cases[] = {
        {"leading blanks and empty rows",
         {"", "  ", "A,B", ",", "", "1,2", commas92, " , "},
         {"A,B", "1,2", " , "}},
        {"93 commas stay", {"A", commas92 + u','}, {"A", commas92 + u','}},
        {"semicolons stay", {"A", ";;;"}, {"A", ";;;"}},
        {"quoted break joined", {"A,\"x", "y\",B"}, {"A,\"x y\",B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = c.lines;
        CleanWorkbookLines(lines);
        EXPECT_EQ(lines, c.expected);
    }
}

// Every workbook of the statement corpus (a CSV saved as .xls among them) reads into lines that
// hold every amount of its truth as a plain number (a number shown as a date would be lost).
TEST_F(WorkbookTest, ReadsTheCorpusWorkbooks) {
    // shared/ lies beside the work tree (and at its usual place on a developer's machine).
    QDir files(QStringLiteral(TALLYRIX_TEST_DATA "/../../../shared/corpus/files"));
    if (!files.exists()) files.setPath(QStringLiteral("/work/shared/corpus/files"));
    const QStringList names = files.entryList({"*.xls", "*.xlsx"}, QDir::Files, QDir::Name);
    if (names.isEmpty()) GTEST_SKIP() << "statement corpus not present";
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QStringList lines;
        ASSERT_TRUE(ReadWorkbookLines(files.filePath(name), lines, nullptr));
        ASSERT_FALSE(lines.isEmpty());
        // Cents of every cell that reads as a number, sign dropped (files mark debits apart).
        QSet<qint64> cents;
        for (const QString& line : lines)
            for (QString cell : line.split(u',')) {
                cell.remove(u'"');
                bool ok = false;
                const double value = cell.toDouble(&ok);
                if (ok) cents.insert(qRound64(std::fabs(value) * 100));
            }
        QFile truthFile(files.filePath(QStringLiteral("../truth/") + name.section(u'.', 0, 0) + ".json"));
        if (!truthFile.open(QIODevice::ReadOnly)) continue;
        const QJsonArray truth = QJsonDocument::fromJson(truthFile.readAll()).array();
        EXPECT_GE(lines.size(), truth.size());
        for (const QJsonValue& t : truth) {
            const QString amount = t.toObject().value("amount").toString();
            EXPECT_TRUE(cents.contains(qRound64(std::fabs(amount.toDouble()) * 100))) << amount.toStdString();
        }
        std::cout << "[ corpus ] " << name.toStdString() << ": " << lines.size() << " lines, " << truth.size()
                  << " amounts found\n";
    }
}

} // namespace
} // namespace tallyrix
