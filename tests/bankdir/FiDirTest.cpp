// The bank directory: finding the file, reading its lines, and the rows of the lookup list.

#include "bankdir/FiDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Lets gtest print a QString in a failed expectation as quoted UTF-8 text. It sits beside
// QString's own namespace so that gtest's lookup finds it for every QString comparison below.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tallyrix {
namespace {

// Joins the fields with a tab, the separator ParseLine splits on. For example, Line({"12345",
// "0"}) is "12345\t0", and an empty field stays as an empty slot between two tabs.
QString Line(std::initializer_list<const char*> fields) {
    QStringList parts;
    for (const char* f : fields)
        parts.append(QString::fromUtf8(f));
    return parts.join(u'\t');
}

TEST(FiDirList, LinesBecomeRowsOfIdDescriptionAndSupportedTypes) {
    // shown is the expected return of ParseLine, and row is compared only when shown is true. The
    // cases show the rule for the description: it is the first field after the id that is not a
    // number, so {"777","1","2","3"} takes "3". A field too large for 32 bits, such as
    // 99999999999, counts as a description. The types come only from a WEB-CONNECT field that
    // follows an ACTIVE field other than the one right after the description. Otherwise the row
    // supports "NOT ALLOWED, MIGHT NOT IMPORT".
    struct Case {
        const char* name;
        QString line;
        bool shown;
        TFiDirRow row;
    } cases[] = {
        {"banking", Line({"12345", "0", "7", "First Bank", "x", "y", "ACTIVE", "z", "BANKING&WEB-CONNECT"}), true,
         {"12345", "First Bank", "CHECKING,SAVINGS,CREDITLINE"}},
        {"credit card", Line({"12345", "0", "7", "First Bank", "x", "y", "ACTIVE", "z", "CREDIT CARD&WEB-CONNECT"}),
         true, {"12345", "First Bank", "CREDITCARD"}},
        {"all kinds",
         Line({"12345", "0", "7", "First Bank", "x", "y", "active", "z", "Banking,CreditCard,Investment&Web-Connect"}),
         true, {"12345", "First Bank", "CHECKING,SAVINGS,CREDITLINE,CREDITCARD,INVESTMENT"}},
        {"no web download", Line({"12345", "0", "First Bank", "x", "ACTIVE", "BANKING&DIRECT-CONNECT"}), true,
         {"12345", "First Bank", "NOT ALLOWED, MIGHT NOT IMPORT"}},
        {"web download before ACTIVE", Line({"12345", "First Bank", "x", "BANKING&WEB-CONNECT", "ACTIVE"}), true,
         {"12345", "First Bank", "NOT ALLOWED, MIGHT NOT IMPORT"}},
        // The field right after the description is never tested for ACTIVE.
        {"ACTIVE right after the description", Line({"12345", "First Bank", "ACTIVE", "BANKING&WEB-CONNECT"}), true,
         {"12345", "First Bank", "NOT ALLOWED, MIGHT NOT IMPORT"}},
        {"every field a number", Line({"777", "1", "2", "3"}), true, {"777", "3", "NOT ALLOWED, MIGHT NOT IMPORT"}},
        {"empty field is the description", Line({"888", "5", "", "x", "ACTIVE", "BANKING&WEB-CONNECT"}), true,
         {"888", "", "CHECKING,SAVINGS,CREDITLINE"}},
        {"no id but description and types", Line({"", "Other Bank", "x", "ACTIVE", "INVEST&WEB-CONNECT"}), true,
         {"", "Other Bank", "INVESTMENT"}},
        {"no id and no types", Line({"", "Other Bank", "x", "ACTIVE"}), false, {}},
        {"number too large for 32 bits", Line({"9", "99999999999", "Bank"}), true,
         {"9", "99999999999", "NOT ALLOWED, MIGHT NOT IMPORT"}},
    };
    for (const Case& c : cases) {
        TFiDirRow row;
        // Every message carries the case name, so a failure points to its line in the table.
        EXPECT_EQ(TFiDirList::ParseLine(c.line, row), c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(row.BankID, c.row.BankID) << c.name;
            EXPECT_EQ(row.Description, c.row.Description) << c.name;
            EXPECT_EQ(row.Supports, c.row.Supports) << c.name;
        }
    }
}

TEST(FiDirList, BuildSkipsTwoLinesFiltersByIdOrDescriptionAndCanBeInterrupted) {
    QStringList lines = {Line({"1000", "Header Bank", "x", "ACTIVE", "BANKING&WEB-CONNECT"}), QStringLiteral("VERSION")};
    std::vector<TFiDirRow> rows;
    // Build skips the first two lines, so a file of only those lines yields true and no rows. A
    // line such as "999, Bank 123 Savings, x" has no ACTIVE field but is still listed.
    ASSERT_TRUE(TFiDirList::Build(lines, QString(), rows));
    EXPECT_TRUE(rows.empty()); // a file of two lines gives an empty list

    lines << Line({"12345", "First Bank", "x", "ACTIVE", "BANKING&WEB-CONNECT"})
          << Line({"5123", "Second Bank", "x", "ACTIVE", "BANKING&WEB-CONNECT"})
          << Line({"999", "Bank 123 Savings", "x"}) << Line({"42", "Zeta", "x"});
    // The filter is upper-cased by UpperAscii before Build sees it, and Build compares it against
    // the id and the description. For example, "first" matches the description "First Bank".
    const auto ids = [&](const QString& filter) {
        std::vector<TFiDirRow> out;
        TFiDirList::Build(lines, TFiDirList::UpperAscii(filter), out);
        QStringList got;
        for (const TFiDirRow& r : out)
            got << r.BankID;
        return got;
    };
    EXPECT_EQ(ids(QString()), QStringList({"12345", "5123", "999", "42"}));
    EXPECT_EQ(ids(QStringLiteral("first")), QStringList({"12345"}));
    // "123" matches inside the ids 12345 and 5123 and inside the description "Bank 123 Savings",
    // but not "42 Zeta". The rows keep their file order.
    EXPECT_EQ(ids(QStringLiteral("123")), QStringList({"12345", "5123", "999"}));
    EXPECT_EQ(ids(QStringLiteral("nothing")), QStringList());

    // A pause that asks to stop ends the building with the rows built so far.
    QStringList many = lines.mid(0, 2);
    for (int i = 0; i < 20000; ++i)
        many << Line({"1", "Bank", "x"});
    int pauses = 0;
    // The callback counts its calls and answers true on the first one. Build then returns false
    // after a single pause, leaving fewer rows than the 20000 lines it was given.
    EXPECT_FALSE(TFiDirList::Build(many, QString(), rows, [&] { return ++pauses == 1; }, 0));
    EXPECT_EQ(pauses, 1);
    EXPECT_LT(rows.size(), 20000u);
}

class FiDirFilesTest : public ::testing::Test {
protected:
    // The parent folders are made first, so nested paths such as "share/Intuit/…/fidir.txt" can be
    // written. The QFile closes when it leaves scope, so the bytes are on disk before the path is
    // returned.
    QString Write(const QString& relative, const QByteArray& bytes) {
        const QString path = FDir.path() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // QTemporaryDir removes its folder and contents when the fixture ends, so each test starts
    // from an empty tree.
    QTemporaryDir FDir;
};

TEST_F(FiDirFilesTest, LinesAreDecodedByTheirByteOrderMarkElseAsWindows1252) {
    QStringList lines;
    EXPECT_FALSE(TFiDirList::LoadLines(FDir.path() + QStringLiteral("/missing.txt"), lines));
    EXPECT_FALSE(TFiDirList::LoadLines(FDir.path(), lines)); // a folder

    // Without a byte order mark the bytes are read as Windows-1252, where 0xE9 is é. Both CRLF and
    // LF end a line, and no empty last line is returned.
    ASSERT_TRUE(TFiDirList::LoadLines(Write(QStringLiteral("ansi.txt"), "a\r\nCaf\xE9\tBanque\r\n"), lines));
    EXPECT_EQ(lines, QStringList({"a", QString::fromUtf8("Café\tBanque")}));
    ASSERT_TRUE(TFiDirList::LoadLines(Write(QStringLiteral("utf8.txt"), "\xEF\xBB\xBF" "a\nCaf\xC3\xA9\n"), lines));
    EXPECT_EQ(lines, QStringList({"a", QString::fromUtf8("Café")}));
    // The length is given because the literal holds zero bytes, which would otherwise end the
    // QByteArray at the first one. FF FE marks the rest as UTF-16 little-endian.
    const QByteArray utf16("\xFF\xFE" "a\0\r\0\n\0\xE9\0", 10);
    ASSERT_TRUE(TFiDirList::LoadLines(Write(QStringLiteral("utf16.txt"), utf16), lines));
    EXPECT_EQ(lines, QStringList({"a", QString::fromUtf8("é")}));
}

TEST_F(FiDirFilesTest, TheDirectoryIsFoundUnderTheDataFoldersElseBesideTheProgram) {
    const QString common = FDir.path() + QStringLiteral("/share");
    const QString program = FDir.path() + QStringLiteral("/bin");
    QDir().mkpath(common);
    QDir().mkpath(program);
    // With neither data folder holding the file and nothing beside the program, the result is an
    // empty string.
    EXPECT_EQ(TFiDirList::FindDirectoryFile({common}, program), QString());

    const QString copy = Write(QStringLiteral("bin/fidir-qbo.txt"), "x\n");
    // The copy beside the program, under its own name fidir-qbo.txt, is the last resort.
    EXPECT_EQ(TFiDirList::FindDirectoryFile({common}, program), copy);

    const QString quicken = Write(QStringLiteral("share/Quicken 2019/data/fidir.txt"), "x\n");
    // A Quicken copy under the common folder beats the copy beside the program.
    EXPECT_EQ(TFiDirList::FindDirectoryFile({common}, program), quicken);
    // The accounting software's own folder comes first, found at any depth.
    const QString books = Write(QStringLiteral("share/Intuit/QuickBooks 2024/Components/a/b/fidir.txt"), "x\n");
    EXPECT_EQ(TFiDirList::FindDirectoryFile({common}, program), books);
    // Folders that only begin like the pattern's fixed part in another letter case match too.
    QDir(common + QStringLiteral("/Intuit")).rename(QStringLiteral("QuickBooks 2024"), QStringLiteral("QUICKBOOKS"));
    // The path returned keeps the folder's own letter case.
    EXPECT_EQ(TFiDirList::FindDirectoryFile({common}, program),
              common + QStringLiteral("/Intuit/QUICKBOOKS/Components/a/b/fidir.txt"));

    TMyFileSearcher searcher;
    EXPECT_EQ(searcher.SearchForFileInDirectory(common + QStringLiteral("/Quicken 2019"), QStringLiteral("fidir.txt")),
              quicken);
    // The searcher looks below the given folder, one level down here, and LastDirectory reports
    // the folder where the file was found.
    EXPECT_EQ(searcher.LastDirectory(), common + QStringLiteral("/Quicken 2019/data"));
}

} // namespace
} // namespace tallyrix
