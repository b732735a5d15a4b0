/*
 * Tests TStorage, a settings store over one INI-style file with its values in a [main] section and
 * each list's items in a section named after its key. Each test writes chosen bytes, assigns the
 * file, then reads values or compares the bytes the store wrote back. Every write reaches the disk
 * at once as UTF-8 with CR LF line ends, keeping unknown lines in place and going through a
 * temporary file renamed over the old one. Binary files and UTF-16 without a mark are first copied
 * aside to .invalid, or to .invalid2 if that name is taken. Child processes cover a changed user
 * and a file-size limit.
 */
#include "platform/Regional.h"
#include "settings/Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Readable failure output for Qt's text types.
static void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tallyrix {
namespace {

// Gives empty bytes for a file that cannot be opened, so a missing file compares equal to an empty
// one.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// An ASSERT here returns only from this helper; the calling test keeps running but is marked
// failed.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Runs in a child process: gives up root (which reads every file), opens the store and writes.
// Exits with 0 when the file could not be read, the write stayed in memory and was reported
// as not written.
void writeAsOtherUser(const QString& path, uid_t user) {
    // Only root can switch users; a run without root keeps its own id and relies on mode 0200 to
    // block reading. Exit codes 2 to 5 tell which step failed.
    if (geteuid() == 0 && setuid(user) != 0) _exit(2);
    TStorage s;
    s.AssignFile(path);
    // The file cannot be read, so the store must see none of its keys and fall back to the
    // default.
    if (s.ReadString("keep", "def") != "def") _exit(3);
    s.WriteString("other", "1");
    // Flush must report false, because the unread file may not be replaced.
    if (s.Flush()) _exit(4);
    // The value is still readable from memory although it was not saved.
    if (s.ReadString("other", "") != "1") _exit(5);
    // _exit ends the child at once without running destructors, so the store's own teardown never
    // runs.
    _exit(0);
}

// Runs in a child process, which the file-size limit kills in the middle of writing.
void writeBeyondFileSizeLimit(const QString& path) {
    TStorage s;
    s.AssignFile(path);
    // Soft and hard limits of 4096 bytes. The 100000-character value cannot fit, so writing raises
    // SIGXFSZ, whose default action kills the process.
    const rlimit limit{4096, 4096};
    // Set after AssignFile so only the write below meets the limit.
    setrlimit(RLIMIT_FSIZE, &limit);
    s.WriteString("big", QString(100000, u'x'));
    _exit(0);
}

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name = QStringLiteral("Tallyrix.ini")) const { return dir.filePath(name); }

    // A store over a file with these bytes.
    void open(TStorage& s, const QByteArray& bytes) {
        // The bytes are on disk before AssignFile, so the store opens over them.
        writeBytes(path(), bytes);
        s.AssignFile(path());
    }

    QTemporaryDir dir;
};

// With no file assigned, writes are dropped, reads return the defaults, ReadStringList leaves the
// list as it was, and Flush reports success; nothing appears in the folder.
TEST_F(StorageTest, WithoutFileReadsGiveDefaultsAndWritesDoNothing) {
    TStorage s;
    EXPECT_EQ(s.FileName(), QString());
    s.WriteString("k", "v");
    s.WriteInteger("n", 5);
    s.WriteStringList("l", {"a"});
    s.DeleteValue("k");
    EXPECT_EQ(s.ReadString("k", "def"), "def");
    EXPECT_EQ(s.ReadInteger("n", 7), 7);
    EXPECT_TRUE(s.ReadBoolean("b", true));
    QStringList list = {"unchanged"};
    s.ReadStringList("l", list);
    EXPECT_EQ(list, QStringList({"unchanged"}));
    EXPECT_TRUE(s.Flush());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(StorageTest, AssigningCreatesTheFileAndEveryWriteReachesTheDisk) {
    TStorage s;
    s.AssignFile(path());
    EXPECT_EQ(s.FileName(), path());
    EXPECT_TRUE(QFileInfo::exists(path()));
    s.WriteString("loadpath", "C:\\statements\\june.csv");
    s.WriteInteger("creditcardswitch", -1);
    s.WriteBoolean("OpenAfterSave", true);
    EXPECT_EQ(readBytes(path()), "[main]\r\nloadpath=C:\\statements\\june.csv\r\ncreditcardswitch=-1\r\n"
                                 "OpenAfterSave=1\r\n");
    // Keys match ignoring case, so this removes creditcardswitch. Booleans are stored as 1 and 0.
    s.DeleteValue("CREDITCARDSWITCH");
    EXPECT_EQ(readBytes(path()), "[main]\r\nloadpath=C:\\statements\\june.csv\r\nOpenAfterSave=1\r\n");
}

// Saving what the file holds already leaves the file alone (the same file, not a new copy of it);
// a changed value is written.
TEST_F(StorageTest, UnchangedSettingsAreNotWrittenAgain) {
    TStorage s;
    s.AssignFile(path());
    s.WriteString("loadpath", "june.csv");
    // The inode number tells a file that was left untouched apart from a new file renamed into
    // place.
    struct stat before {}, after{};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
    s.WriteString("loadpath", "june.csv");
    EXPECT_TRUE(s.Flush());
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);
    // Writing the value already stored replaces nothing.
    EXPECT_EQ(after.st_ino, before.st_ino);
    s.WriteString("loadpath", "july.csv");
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);
    // A changed value goes through a new file renamed over the old one, so the inode changes.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(readBytes(path()), "[main]\r\nloadpath=july.csv\r\n");
}

TEST_F(StorageTest, TextValuesRoundTripExactly) {
    struct Case {
        const char* name;
        QString value;
        QString readBack;
        QByteArray line; // as it stands in the file
    };
    // The value is 5001 characters long and holds an equals sign, so reading must split the line
    // only at the first =.
    const QString longValue = QString(3000, u'x') + "=" + QString(2000, u'y');
    // Values with leading or trailing blanks, or enclosed in matching quotes, are wrapped in
    // double quotes so that reading strips exactly that pair; a lone quote or mismatched quotes
    // are written as they are. CR, LF and NUL each become a blank, so a value never spans lines:
    // "a\r\nb" turns into "a  b".
    const Case cases[] = {
        {"plain", "Amazon", "Amazon", "k=Amazon"},
        {"empty", "", "", "k="},
        {"leading blanks", "  padded", "  padded", "k=\"  padded\""},
        {"trailing blank and tab", "tail \t", "tail \t", "k=\"tail \t\""},
        {"enclosed in double quotes", "\"quoted\"", "\"quoted\"", "k=\"\"quoted\"\""},
        {"enclosed in single quotes", "'single'", "'single'", "k=\"'single'\""},
        {"one quote only", "\"open", "\"open", "k=\"open"},
        {"mixed quotes", "'mixed\"", "'mixed\"", "k='mixed\""},
        {"equals signs", "AMAZON*=Amazon", "AMAZON*=Amazon", "k=AMAZON*=Amazon"},
        {"looks like a comment", ";x", ";x", "k=;x"},
        {"looks like a section", "[main2]", "[main2]", "k=[main2]"},
        {"non-ASCII", "Z\u00fcrich \u20ac \u0141\u00f3d\u017a \u65e5\u4ed8",
         "Z\u00fcrich \u20ac \u0141\u00f3d\u017a \u65e5\u4ed8",
         "k=Z\xc3\xbcrich \xe2\x82\xac \xc5\x81\xc3\xb3"
         "d\xc5\xba \xe6\x97\xa5\xe4\xbb\x98"},
        {"CR LF become blanks", "a\r\nb", "a  b", "k=a  b"},
        {"line break cannot inject a key", "x\nk2=evil\n[other]", "x k2=evil [other]", "k=x k2=evil [other]"},
        {"line break at the end", "tail\n", "tail ", "k=\"tail \""},
        {"NUL becomes a blank", QString("a") + QChar(0) + "b", "a b", "k=a b"},
        {"longer than 2047 characters", longValue, longValue, "k=" + longValue.toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        {
            TStorage writer;
            writer.AssignFile(path());
            writer.WriteString("k", c.value);
        }
        EXPECT_EQ(readBytes(path()), "[main]\r\n" + c.line + "\r\n");
        TStorage reader;
        reader.AssignFile(path());
        EXPECT_EQ(reader.ReadString("k", "def"), c.readBack);
        // k2 must stay absent; it would appear if a line break survived in the written value.
        EXPECT_EQ(reader.ReadString("k2", "def"), "def");
        EXPECT_EQ(reader.ReadString("missing", "def"), "def");
    }
}

// Keys before any section or in other sections are ignored. Section names and keys match ignoring
// case and surrounding blanks, and text after ] is ignored. A line starting with ; is a comment,
// and a lone CR ends a line. Blanks around key and value are trimmed, then one pair of matching
// quotes is removed. The first of repeated keys wins, and lines without = or without a key give
// nothing. Only the first [main] is read, so "later" is not found.
TEST_F(StorageTest, ReadingFollowsTheProfileRules) {
    TStorage s;
    open(s, "top=level\r\n"
            "[Other]\r\nk=other\r\n"
            "  [ MAIN ]  trailing text\n"
            "; k=comment\r"
            "  Spaced Key  =  spaced value  \r\n"
            "dq = \"  kept  \"\n"
            "sq='x'\n"
            "half=\"x\n"
            "k=first\n"
            "K=second\n"
            "novalue\n"
            "=nokey\n"
            "empty=\n"
            "[main]\nlater=other main\n");
    struct Case {
        const char* key;
        QString expected;
    };
    const Case cases[] = {
        {"top", "def"},     {"k", "first"}, {"spaced key", "spaced value"},
        {"dq", "  kept  "}, {"sq", "x"},    {"half", "\"x"},
        {"novalue", "def"}, {"empty", ""},  {"later", "def"},
        {"", "def"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.ReadString(c.key, "def"), c.expected);
    }
}

// A written key replaces its line where it stands, keeping the file's spelling (alpha, Beta) and
// dropping blanks around =. New keys follow the last key line of [main], ahead of its trailing
// unknown lines. Lines outside [main] and unreadable lines are kept, and every line end becomes CR
// LF.
TEST_F(StorageTest, WriteOutKeepsUnknownLinesAndKeyPlaces) {
    TStorage s;
    open(s, "; written by hand\nstray line\n[main]\nalpha = 1\n\n; about beta\nBeta=2\nnot ini at all\n\n"
            "[other]\nx=y\n");
    s.WriteString("beta", "20");
    s.WriteString("gamma", "3");
    s.WriteString("ALPHA", "10");
    s.WriteString("delta", "4");
    EXPECT_EQ(readBytes(path()),
              "; written by hand\r\nstray line\r\n[main]\r\nalpha=10\r\n\r\n; about beta\r\n"
              "Beta=20\r\ngamma=3\r\ndelta=4\r\nnot ini at all\r\n\r\n[other]\r\nx=y\r\n");
    EXPECT_EQ(s.ReadString("Alpha", ""), "10");
}

// An integer is decimal with an optional sign, or hex after $ or 0x, with blanks and one pair of
// quotes allowed around it. Anything outside 32 bits or not wholly a number gives the default. Hex
// is read as 32 bits unsigned, so $FFFFFFFF gives -1. A boolean is false for 0, true for any other
// integer, and the default otherwise.
TEST_F(StorageTest, IntegersAndBooleansFollowTheReadingRules) {
    struct Case {
        const char* stored;
        int integer; // read with default 99
        int boolean; // 1 true, 0 false, -1 the default
    };
    const Case cases[] = {
        {"42", 42, 1},
        {"  42  ", 42, 1},
        {"\"5\"", 5, 1},
        {"0", 0, 0},
        {"-7", -7, 1},
        {"+7", 7, 1},
        {"2147483647", 2147483647, 1},
        {"-2147483648", INT32_MIN, 1},
        {"2147483648", 99, -1},
        {"-2147483649", 99, -1},
        {"99999999999999999999", 99, -1},
        {"$1F", 31, 1},
        {"0x1f", 31, 1},
        {"0X1F", 31, 1},
        {"$0", 0, 0},
        {"$FFFFFFFF", -1, 1},
        {"$100000000", 99, -1},
        {"$", 99, -1},
        {"0x", 99, -1},
        {"$1G", 99, -1},
        {"12abc", 99, -1},
        {"1 2", 99, -1},
        {"1.5", 99, -1},
        {"-", 99, -1},
        {"", 99, -1},
        {"true", 99, -1},
        {"yes", 99, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TStorage s;
        open(s, QByteArray("[main]\r\nv=") + c.stored + "\r\n");
        EXPECT_EQ(s.ReadInteger("v", 99), c.integer);
        // For a value that is no integer, both defaults are tried to show the default comes back
        // whichever it is.
        if (c.boolean < 0) {
            EXPECT_TRUE(s.ReadBoolean("v", true));
            EXPECT_FALSE(s.ReadBoolean("v", false));
        } else {
            // The default passed is the opposite of the expected result, so a pass shows the value
            // decided it.
            EXPECT_EQ(s.ReadBoolean("v", c.boolean == 0), c.boolean == 1);
        }
    }
    TStorage s;
    open(s, "");
    EXPECT_EQ(s.ReadInteger("missing", -3), -3);
    EXPECT_TRUE(s.ReadBoolean("missing", true));
    s.WriteInteger("min", INT32_MIN);
    s.WriteBoolean("on", true);
    s.WriteBoolean("off", false);
    EXPECT_EQ(readBytes(path()), "[main]\r\nmin=-2147483648\r\non=1\r\noff=0\r\n");
    EXPECT_EQ(s.ReadInteger("min", 0), INT32_MIN);
}

// A list keeps its count under the key in [main] and its items as 0, 1, ... in section main_<key>.
// Empty items are dropped, so two items give count 1. A shorter list removes the old items, and an
// empty list removes both the count and the section.
TEST_F(StorageTest, StringListLayout) {
    TStorage s;
    open(s, "");
    s.WriteStringList("payeemapping", {"AMAZON*=Amazon", ""});
    EXPECT_EQ(readBytes(path()), "[main]\r\npayeemapping=1\r\n[main_payeemapping]\r\n0=AMAZON*=Amazon\r\n");
    QStringList list = {"old"};
    s.ReadStringList("PayeeMapping", list);
    EXPECT_EQ(list, QStringList({"AMAZON*=Amazon"}));

    s.WriteStringList("payeemapping", {"a", " b ", "c"});
    s.WriteStringList("payeemapping", {"x"});
    EXPECT_EQ(readBytes(path()), "[main]\r\npayeemapping=1\r\n[main_payeemapping]\r\n0=x\r\n");

    s.WriteStringList("payeemapping", {});
    EXPECT_EQ(readBytes(path()), "[main]\r\n");

    // A repeated item section goes too, so no stale item can surface later.
    TStorage repeated;
    // Every section named main_l, in any case, is dropped, and the list is written into one fresh
    // section at the end of the file.
    open(repeated, "[main]\r\nl=1\r\n[main_l]\r\n0=a\r\n[other]\r\nx=1\r\n[MAIN_L]\r\n0=stale\r\n");
    repeated.WriteStringList("l", {"b", "c"});
    EXPECT_EQ(readBytes(path()), "[main]\r\nl=2\r\n[other]\r\nx=1\r\n[main_l]\r\n0=b\r\n1=c\r\n");
    list = {"old"};
    s.ReadStringList("payeemapping", list);
    // With no count stored, the list is emptied rather than left as it was.
    EXPECT_EQ(list, QStringList());
}

// Items 0 to count-1 are read, and missing or empty items are skipped, so item 5 under a count of
// 5 is ignored. An index must be plain decimal with no leading zero or sign, though blanks around
// it are trimmed. A missing, non-numeric or negative count gives an empty list.
TEST_F(StorageTest, StringListReadingSkipsMissingAndEmptyItems) {
    struct Case {
        const char* name;
        QByteArray file;
        QStringList expected;
    };
    const Case cases[] = {
        {"gaps and empties skipped",
         "[main]\nl=5\n[main_l]\n0=a\n2=\n3=\" \"\n4=d\n5=beyond\n",
         {"a", " ", "d"}},
        {"file order does not matter", "[main]\nl=3\n[Main_L]\n2=c\n0=a\n1=b\n", {"a", "b", "c"}},
        {"only the plain index form", "[main]\nl=2\n[main_l]\n00=x\n+1=y\n 1 =b\n", {"b"}},
        {"first of a repeated item", "[main]\nl=1\n[main_l]\n0=first\n0=second\n", {"first"}},
        {"count missing", "[main_l]\n0=a\n", {}},
        {"count not a number", "[main]\nl=many\n[main_l]\n0=a\n", {}},
        {"count negative", "[main]\nl=-1\n[main_l]\n0=a\n", {}},
        {"huge count", "[main]\nl=2147483647\n[main_l]\n0=a\n1=b\n", {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStorage s;
        open(s, c.file);
        // Starts non-empty so each case shows the list is replaced, even when the result is empty.
        QStringList list = {"stale"};
        s.ReadStringList("l", list);
        EXPECT_EQ(list, c.expected);
    }
}

// The code page is set to 1252, so the markless case whose bytes are not valid UTF-8 decodes as
// Windows-1252. Markless valid UTF-8, UTF-8 with a mark and UTF-16 with a mark decode as such.
TEST_F(StorageTest, FileEncodings) {
    const int savedCodePage = TRegional::AnsiCodePage();
    TRegional::SetAnsiCodePage(1252);
    const QString city = QStringLiteral("Z\u00fcrich \u20ac");
    const QString polish = QStringLiteral("\u0141\u00f3d\u017a \u263a");
    QByteArray utf16le("\xff\xfe", 2);
    // Each UTF-16 unit is appended low byte first after the FF FE mark; the big-endian file below
    // puts the high byte first.
    for (QChar c : QStringLiteral("[main]\r\ncity=") + polish + "\r\n") {
        utf16le.append(char(c.unicode() & 0xff));
        utf16le.append(char(c.unicode() >> 8));
    }
    QByteArray utf16be("\xfe\xff", 2);
    for (QChar c : QStringLiteral("[main]\ncity=") + polish + "\n") {
        utf16be.append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() & 0xff));
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    const Case cases[] = {
        {"Windows-1252 without mark", "[main]\r\ncity=Z\xfcrich \x80\r\n", city},
        {"UTF-8 without mark", "[main]\r\ncity=Z\xc3\xbcrich \xe2\x82\xac\r\n", city},
        {"UTF-8 with mark", "\xef\xbb\xbf[main]\r\ncity=Z\xc3\xbcrich \xe2\x82\xac\r\n", city},
        {"UTF-16 LE with mark", utf16le, polish},
        {"UTF-16 BE with mark", utf16be, polish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStorage s;
        open(s, c.bytes);
        EXPECT_EQ(s.ReadString("city", ""), c.expected);
        // Written back as UTF-8 without mark, lines ending in CR LF; nothing needed saving aside.
        EXPECT_EQ(readBytes(path()), "[main]\r\ncity=" + c.expected.toUtf8() + "\r\n");
        EXPECT_FALSE(QFileInfo::exists(path() + ".invalid"));
    }
    // Restores the process-wide code page for later tests.
    TRegional::SetAnsiCodePage(savedCodePage);
}

// JSON text and other lines that are neither sections nor key=value pairs are kept as they are and
// do not count as invalid, so no side copy is made.
TEST_F(StorageTest, TextThatIsNotIniKeepsItsReadableKeys) {
    const QByteArray text = "This is not an INI file.\r\n{ \"json\": true }\r\n[main]\r\nkeep=yes\r\n"
                            "garbage without equals\r\n";
    TStorage s;
    open(s, text);
    EXPECT_EQ(s.ReadString("keep", "def"), "yes");
    EXPECT_EQ(s.ReadString("json", "def"), "def");
    s.WriteString("added", "1");
    EXPECT_EQ(readBytes(path()),
              "This is not an INI file.\r\n{ \"json\": true }\r\n[main]\r\nkeep=yes\r\nadded=1\r\n"
              "garbage without equals\r\n");
    EXPECT_FALSE(QFileInfo::exists(path() + ".invalid"));
}

TEST_F(StorageTest, BinaryFileKeepsReadableKeysAndItsOriginalBytes) {
    // sizeof minus 1 drops the literal's final NUL but keeps the NULs inside.
    static const char bytes[] = "[main]\r\nkeep=yes\r\n\x00\x01\x02\xff\xfe\x00junk\r\nmore=2\r\n";
    const QByteArray original(bytes, sizeof(bytes) - 1);
    // A side copy already exists, so the original bytes must go to the next free name, .invalid2,
    // and leave this one alone.
    writeBytes(path() + ".invalid", "an earlier side copy");
    TStorage s;
    open(s, original);
    EXPECT_EQ(s.ReadString("keep", ""), "yes");
    EXPECT_EQ(s.ReadInteger("more", 0), 2);
    s.WriteString("added", "1");
    EXPECT_EQ(readBytes(path() + ".invalid"), "an earlier side copy");
    EXPECT_EQ(readBytes(path() + ".invalid2"), original);

    // The file written is clean text: reopening it needs no further side copy and loses nothing.
    const QByteArray written = readBytes(path());
    EXPECT_FALSE(written.contains('\0'));
    TStorage again;
    again.AssignFile(path());
    EXPECT_EQ(again.ReadString("keep", ""), "yes");
    EXPECT_EQ(again.ReadString("added", ""), "1");
    EXPECT_EQ(readBytes(path()), written);
    EXPECT_FALSE(QFileInfo::exists(path() + ".invalid3"));
}

// Each ASCII byte is followed by a zero byte, which makes UTF-16 LE without a mark. The store
// decodes it, copies the original bytes to .invalid and rewrites the file as UTF-8.
TEST_F(StorageTest, Utf16WithoutMarkIsReadOnceSavedAside) {
    QByteArray bytes;
    for (char c : QByteArray("[main]\r\nkeep=yes\r\n")) {
        bytes.append(c);
        bytes.append('\0');
    }
    TStorage s;
    open(s, bytes);
    EXPECT_EQ(s.ReadString("keep", ""), "yes");
    EXPECT_EQ(readBytes(path() + ".invalid"), bytes);
    EXPECT_EQ(readBytes(path()), "[main]\r\nkeep=yes\r\n");
}

// A file the process may not read is never replaced, so nothing in it is lost. Run in a child
// process that gives up root, since root reads every file.
TEST_F(StorageTest, UnreadableFileIsNeverOverwritten) {
    const QByteArray original = "[main]\r\nkeep=yes\r\n";
    writeBytes(path(), original);
    const QByteArray file = QFile::encodeName(path());
    const QByteArray folder = QFile::encodeName(dir.path());
    const uid_t nobody = 65534;
    if (geteuid() == 0) {
        ASSERT_EQ(chown(file.constData(), nobody, nobody), 0);
        ASSERT_EQ(chown(folder.constData(), nobody, nobody), 0);
    }
    // Mode 0200 lets the owner write but not read; without root the chown step is skipped and this
    // alone blocks reading.
    ASSERT_EQ(chmod(file.constData(), 0200), 0);
    // EXPECT_EXIT runs the helper in a child process, so giving up root there leaves the test
    // process unchanged.
    EXPECT_EXIT(writeAsOtherUser(path(), nobody), ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(chmod(file.constData(), 0600), 0);
    EXPECT_EQ(readBytes(path()), original);
    // No temporary or side file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"Tallyrix.ini"}));
}

// Writing goes through a temporary file renamed over the settings file: a process killed in the
// middle of a write (here by the file-size limit) leaves the old file whole.
TEST_F(StorageTest, CrashDuringWriteLeavesTheOldFile) {
    const QByteArray original = "[main]\r\nkeep=yes\r\n";
    writeBytes(path(), original);
    // The child dies mid-write before any rename, so the settings file keeps its old bytes.
    EXPECT_EXIT(writeBeyondFileSizeLimit(path()), ::testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(readBytes(path()), original);
}

// With SIGXFSZ ignored, the oversized write fails with an error instead of a signal. Flush reports
// false, the old file and the folder stay as they were, and the unsaved value stays in memory for
// a later Flush once the limit is lifted.
TEST_F(StorageTest, FailedWriteKeepsTheOldFileAndIsRetried) {
    const QByteArray original = "[main]\r\nkeep=yes\r\n";
    TStorage s;
    open(s, original);
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered and the hard limit is left as it was, so the saved limits can
    // be set back afterwards.
    const rlimit limit{4096, saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
    s.WriteString("big", QString(100000, u'x'));
    const bool flushed = s.Flush();
    // Set back before the checks so the retried Flush and later tests write without the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(flushed);
    EXPECT_EQ(readBytes(path()), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"Tallyrix.ini"}));
    EXPECT_TRUE(s.Flush());
    TStorage reader;
    reader.AssignFile(path());
    EXPECT_EQ(reader.ReadString("big", "").size(), 100000);
    EXPECT_EQ(reader.ReadString("keep", ""), "yes");
}

} // namespace
} // namespace tallyrix
