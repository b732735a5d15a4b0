#include "sources/SourceText.h"
#include "rows/CSVParser.h"
#include "platform/CodePage.h"
#include "platform/Regional.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <vector>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <stdexcept>

// Readable failure output for lists of lines.
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *os << ']';
}

namespace tallyrix {
namespace {

QString dataPath(const QString& name) {
    return QStringLiteral(TALLYRIX_TEST_DATA "/sources/text/") + name;
}

// Every test reads ANSI text as Western (1252) and restores the process's code page afterwards.
class SourceTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSavedCodePage = TRegional::AnsiCodePage();
        TRegional::SetAnsiCodePage(TCodePage::Windows1252);
    }
    void TearDown() override { TRegional::SetAnsiCodePage(FSavedCodePage); }

private:
    int FSavedCodePage = 0;
};

TEST_F(SourceTextTest, EncodingChoiceIsMatchedByWordInOrder) {
    struct Case {
        const char* name;
        QString choice;
        TInputEncoding encoding;
    };
    const Case cases[] = {
        {"auto item", "[auto]", TInputEncoding::Auto},
        {"western item", "Western (ANSI)", TInputEncoding::Western},
        {"utf8 item", "UTF8", TInputEncoding::Utf8},
        {"unicode item", "Unicode", TInputEncoding::Unicode},
        {"polish item", "Polish", TInputEncoding::Polish},
        {"hebrew item", "Hebrew", TInputEncoding::Hebrew},
        {"japanese item", "Japanese", TInputEncoding::Japanese},
        {"lower case", "utf8", TInputEncoding::Utf8},
        {"auto wins over later words", "[auto] UTF8 Polish", TInputEncoding::Auto},
        {"utf8 wins over unicode", "Unicode UTF8", TInputEncoding::Utf8},
        {"auto without brackets is nothing", "auto", TInputEncoding::None},
        {"UTF-8 with a dash is nothing", "UTF-8", TInputEncoding::None},
        {"empty", "", TInputEncoding::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InputEncodingFromChoice(c.choice), c.encoding);
    }
}

TEST_F(SourceTextTest, FilesAreRoutedByExtension) {
    struct Case {
        const char* name;
        QString path;
        TSourceKind kind;
    };
    const Case cases[] = {
        {"csv", "/x/statement.csv", TSourceKind::Text},
        {"txt upper", "C:/x/STATEMENT.TXT", TSourceKind::Text},
        {"tab", "a.tab", TSourceKind::Text},
        {"xls", "a.xls", TSourceKind::Workbook},
        {"xlsx", "a.XLSX", TSourceKind::Workbook},
        {"xlsm", "a.xlsm", TSourceKind::Workbook},
        {"htm", "a.htm", TSourceKind::Workbook},
        {"html", "a.HTML", TSourceKind::Workbook},
        {"folder dot is not the extension", "/x.csv/statement", TSourceKind::NotRead},
        {"qbo", "a.qbo", TSourceKind::NotRead},
        {"csv inside a longer extension", "a.csvx", TSourceKind::NotRead},
        {"no extension", "statement", TSourceKind::NotRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SourceKindForFile(c.path), c.kind);
    }
}

TEST_F(SourceTextTest, SplitsAtEveryKindOfBreakAndDropsNuls) {
    struct Case {
        const char* name;
        QString text;
        bool lfOnly;
        QStringList lines;
    };
    const Case cases[] = {
        {"empty", "", false, {}},
        {"one line without break", "a", false, {"a"}},
        {"trailing break adds no line", "a\r\n", false, {"a"}},
        {"mixed breaks", "a\rb\nc\r\nd", false, {"a", "b", "c", "d"}},
        {"LF CR is two breaks", "a\n\rb", false, {"a", "", "b"}},
        {"blank lines kept", "a\n\n\nb\n", false, {"a", "", "", "b"}},
        {"only a break", "\n", false, {""}},
        {"NUL inside a line is dropped",
         QStringLiteral("a\nb") + QChar(0) + QStringLiteral("c\nd"),
         false,
         {"a", "bc", "d"}},
        {"NUL at the start", QString(QChar(0)) + QStringLiteral("abc"), false, {"abc"}},
        {"NULs padding the end", QStringLiteral("a\n") + QString(5, QChar(0)), false, {"a"}},
        {"LF only keeps CR", "a\rb\r\nc", true, {"a\rb\r", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitSourceText(c.text, c.lfOnly), c.lines);
    }
}

TEST_F(SourceTextTest, DecodesEveryEncodingFromRealBytes) {
    const QString cafe = QStringLiteral("01/02/2024,Café Brûlé,-4.50");
    struct Case {
        const char* name;
        const char* file;
        const char* choice;
        QString second;
    };
    const Case cases[] = {
        {"western auto", "western-1252.csv", "[auto]", cafe},
        {"western chosen", "western-1252.csv", "Western (ANSI)", cafe},
        {"utf8 with mark auto", "utf8-bom.csv", "[auto]", cafe},
        {"utf8 with mark chosen", "utf8-bom.csv", "UTF8", cafe},
        {"utf8 without mark auto (re-read as UTF-8)", "utf8-nobom.csv", "[auto]", cafe},
        {"utf8 without mark chosen", "utf8-nobom.csv", "UTF8", cafe},
        {"utf8 without mark and without é auto", "utf8-nobom-umlaut.csv", "[auto]",
         QStringLiteral("01/02/2024,Müller Straße,-4.50")},
        {"utf16 LE with mark auto", "utf16le-bom.csv", "[auto]", cafe},
        {"utf16 LE with mark chosen", "utf16le-bom.csv", "Unicode", cafe},
        {"utf16 LE without mark chosen", "utf16le-nobom.csv", "Unicode", cafe},
        {"utf16 LE without mark auto", "utf16le-nobom.csv", "[auto]", cafe},
        {"utf16 BE with mark auto", "utf16be-bom.csv", "[auto]", cafe},
        {"polish", "polish-1250.csv", "Polish", QStringLiteral("01/02/2024,Łódź Żółć,-4.50")},
        {"hebrew", "hebrew-1255.csv", "Hebrew", QStringLiteral("01/02/2024,שלום,-4.50")},
        {"japanese", "japanese-932.csv", "Japanese", QStringLiteral("01/02/2024,東京スーパー,-4.50")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        QString error;
        ASSERT_TRUE(ReadTextFileLines(dataPath(c.file), c.choice, lines, &error));
        EXPECT_TRUE(error.isEmpty());
        // The first line also shows that no byte-order mark is left in front of the text.
        EXPECT_EQ(lines, (QStringList{"Date,Payee,Amount", c.second}));
    }
}

TEST_F(SourceTextTest, UnmatchedChoiceReadsNothing) {
    QStringList lines{"old"};
    QString error;
    EXPECT_TRUE(ReadTextFileLines(dataPath("western-1252.csv"), "Cyrillic", lines, &error));
    EXPECT_EQ(lines, QStringList{});
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(SourceTextTest, AutomaticDecodingReReadsUtf8AndLongSingleLines) {
    const QByteArray eAcuteUtf8 = "\xC3\xA9";
    const QString e = QStringLiteral("é");
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"© after the first character: UTF-8", "Caf" + eAcuteUtf8 + "\nx", {"Caf" + e, "x"}},
        {"© only as first character: stays ANSI", "\xA9 Bank\n\xE9t\xE9", {"© Bank", "été"}},
        {"ANSI without ©", "\xE9t\xE9\r\nb", {"été", "b"}},
        {"well-formed UTF-8 without ©", "M\xC3\xBCller \xE2\x82\xAC", {"Müller €"}},
        {"ANSI that is almost UTF-8", "M\xC3\xBCller \xE4", {"MÃ¼ller ä"}},
        {"overlong UTF-8 form is ANSI", "a\xC0\xAF", {"aÀ¯"}},
        {"UTF-8 cut short at the end is ANSI", "a\xE2\x82", {"aâ‚"}},
        // The same behind runs of ASCII of sixteen bytes and more.
        {"well-formed UTF-8 after ASCII", QByteArray(20, 'a') + "M\xC3\xBCller \xE2\x82\xAC",
         {QString(20, u'a') + "Müller €"}},
        {"almost UTF-8 after ASCII is ANSI", QByteArray(33, 'a') + "M\xC3\xBCller \xE4",
         {QString(33, u'a') + "MÃ¼ller ä"}},
        {"UTF-8 cut short after ASCII is ANSI", QByteArray(16, 'a') + "\xE2\x82",
         {QString(16, u'a') + "â‚"}},
        {"ANSI letter, ASCII, then UTF-8 is ANSI", "\xE4" + QByteArray(20, 'a') + "M\xC3\xBCller",
         {"ä" + QString(20, u'a') + "MÃ¼ller"}},
        {"© rule reads broken UTF-8 too", "\xC3\xA9\xFF", {QStringLiteral("é") + QChar(0xFFFD)}},
        {"UTF-8 mark with ©", "\xEF\xBB\xBF\xC2\xA9 \xC2\xA9", {"© ©"}},
        // A UTF-16 file holding © is not read again as UTF-8.
        {"UTF-16 mark with ©",
         QByteArray("\xFF\xFE"
                    "a\0\xA9\0",
                    6),
         {"a©"}},
        {"398 characters stay", QByteArray(398, 'a'), {QString(398, u'a')}},
        {"399 ANSI characters keep their decoding", QByteArray(399, 'a'), {QString(399, u'a')}},
        {"399 characters with © are UTF-8 split at LF",
         eAcuteUtf8 + QByteArray(398, 'a') + "\r",
         {e + QString(398, u'a') + u'\r'}},
        {"long UTF-16 LE line without mark",
         TCodePage::Encode(QString(400, u'b') + u'\r', TCodePage::Utf16LE),
         {QString(400, u'b') + u'\r'}},
        {"UTF-16 LE without mark, short", TCodePage::Encode(u"a\r\nb", TCodePage::Utf16LE), {"a", "b"}},
        {"few NULs are not UTF-16", QByteArray("ab\0d", 4), {"abd"}},
        {"long UTF-16 LE line with mark",
         "\xFF\xFE" + TCodePage::Encode(QString(400, u'b'), TCodePage::Utf16LE),
         {QString(400, u'b')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeSourceText(c.bytes, QStringLiteral("[auto]")), c.lines);
    }
}

// Plain ASCII and UTF-8 bytes are cut into lines before decoding; every encoding must give the
// lines (and notes) of decoding the whole text first, also on bytes that only nearly qualify.
// Lines of 0, 1, 2, ... 40 letters (after prefix), each ended by the next of ends in turn.
QByteArray linesOfEveryLength(const QByteArray& prefix, const std::vector<QByteArray>& ends) {
    QByteArray bytes;
    for (int n = 0; n <= 40; ++n)
        bytes += prefix + QByteArray(n, char('a' + n % 26)) + ends[std::size_t(n) % ends.size()];
    return bytes;
}

// Bytes of every kind the line-by-line decoding sees: each kind of line end, marks, broken and
// well-formed UTF-8, ANSI letters, NULs, UTF-16, long single lines, and lines of every length.
std::vector<QByteArray> DecodingInputs() {
    const QByteArray utf8Mark = "\xEF\xBB\xBF";
    const QByteArray longLine(450, 'a');
    return {
        "",
        "\n",
        "\r",
        "\r\n\r\n",
        "a",
        "a,b\r\nc,d\r\n",
        "a\rb\nc\r\nd\n\re",
        "a\n\n\nb\n",
        "\n\nleading breaks",
        utf8Mark,
        utf8Mark + "a,b\r\n",
        utf8Mark + "Caf\xC3\xA9\r\n",
        utf8Mark + utf8Mark + "twice",
        utf8Mark + "broken \xC3",
        "mid-file mark\n" + utf8Mark + "x",
        "M\xC3\xBCller \xE2\x82\xAC\r\nline2",
        "\xC3\xA9\n\xC3\xA9",
        "noncharacters \xEF\xBF\xBE \xEF\xBF\xBF \xEF\xB7\x90 \xF4\x8F\xBF\xBF",
        "U+2028 \xE2\x80\xA8 and NEL \xC2\x85 are no breaks",
        "overlong \xC0\xAF",
        "surrogate \xED\xA0\x80",
        "past the last code point \xF4\x90\x80\x80",
        "cut short \xE2\x82",
        "ANSI \xE9t\xE9\r\n",
        "\xA9 first, then \xC3\xA9",
        QByteArray("NUL\0inside\r\n", 13),
        QByteArray("padded\r\n\0\0\0", 11),
        QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0", 10),
        QByteArray("\xFE\xFF" "\0a\0\n", 6),
        QByteArray("a\0\r\0\n\0b\0", 8),
        longLine,
        longLine + "\r",
        longLine + "\r\n",
        longLine + "\n",
        longLine + "\n\r",
        "\xC3\xA9" + longLine + "\r",
        utf8Mark + longLine + "\r",
        QByteArray(398, 'b') + "\r",
        // Many lines, so that two threads each get some: every kind of line end around the middle,
        // empty lines, and letters beyond ASCII in both halves.
        "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8",
        "a\n\n\nb\n\n\nc\n\n\nd\n\n\n",
        "x\ry\rz\r\nw\n\rv\r\r\nu\n",
        "Caf\xC3\xA9\nM\xC3\xBCller\r\n\xE2\x82\xAC 5\n\xC3\xA9\xC3\xA9\n\xC3\xA9\n",
        utf8Mark + "head\r\n" + QByteArray(40, 'x') + "\r\nmid\r\n\r\n" + QByteArray(40, 'y') + "\r\ntail",
        // Lines of every length up to past two words of sixteen bytes, with each kind of end, so
        // that ends (and CR LF pairs split between words) fall on every position of a word.
        linesOfEveryLength("", {"\n", "\r", "\r\n"}),
        linesOfEveryLength("\xC3\xA9", {"\r\n", "\n", "\r", "\n\r"}),
        // A NUL, and a letter beyond ASCII, found only past the first sixteen bytes.
        QByteArray(20, 'x') + QByteArray("\0tail\r\nnext", 11),
        QByteArray(33, 'y') + "\xC3\xA9z\r\n" + QByteArray(16, 'w'),
        QByteArray(40, 'v') + "\xE9",
    };
}

TEST_F(SourceTextTest, LineByLineDecodingEqualsWholeTextDecoding) {
    const std::vector<QByteArray> inputs = DecodingInputs();
    const TInputEncoding encodings[] = {TInputEncoding::Auto,    TInputEncoding::Utf8,     TInputEncoding::Western,
                                        TInputEncoding::Unicode, TInputEncoding::Hebrew,   TInputEncoding::Japanese,
                                        TInputEncoding::Polish,  TInputEncoding::None};
    // Each input also cut by two threads, as large files are.
    for (const qsizetype twoThreadBytes : {qsizetype(-1), qsizetype(0)}) {
        const qsizetype before = twoThreadBytes < 0 ? -1 : detail::SetTwoThreadLineBytes(twoThreadBytes);
        for (const QByteArray& bytes : inputs) {
            for (const TInputEncoding encoding : encodings) {
                SCOPED_TRACE(bytes.toHex(' ').left(60).toStdString() + " in encoding " +
                             std::to_string(static_cast<int>(encoding)) + (twoThreadBytes == 0 ? ", two threads" : ""));
                QStringList notes, expectedNotes;
                const QStringList expected = detail::DecodeSourceTextStepByStep(bytes, encoding, &expectedNotes);
                EXPECT_EQ(DecodeSourceText(bytes, encoding, &notes), expected);
                EXPECT_EQ(notes, expectedNotes);
            }
        }
        if (before >= 0) detail::SetTwoThreadLineBytes(before);
    }
}

// A large file is read in two halves at once, each scanned and counted by the thread that read it:
// the lines must be those of the bytes decoded in one piece, whichever half holds the NUL, the
// 8-bit byte or the multi-byte letter, and wherever the middle falls.
TEST_F(SourceTextTest, AFileReadInTwoHalvesGivesTheLinesOfItsBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QByteArray> inputs = DecodingInputs();
    const QByteArray rows = "01/02/2024,Coffee,-3.50\r\n01/03/2024,Shop,-12.00\r\n";
    const QByteArray middles[] = {"\n", "\r\n", "\xC3\xA9", "\xE9", QByteArray("\0", 1), "\xEF\xBB\xBF"};
    for (const QByteArray& middle : middles) {
        inputs.push_back(rows + middle + rows);            // at the middle
        inputs.push_back(rows + rows + rows + middle);     // in the second half only
        inputs.push_back(middle + rows + rows + rows);     // in the first half only
        inputs.push_back(QByteArray(40, 'x') + middle);    // no line end after the middle
    }
    const std::pair<const char*, TInputEncoding> encodings[] = {{"[auto]", TInputEncoding::Auto},
                                                                {"UTF8", TInputEncoding::Utf8},
                                                                {"Western (ANSI)", TInputEncoding::Western},
                                                                {"Unicode", TInputEncoding::Unicode},
                                                                {"Japanese", TInputEncoding::Japanese}};
    const qsizetype before = detail::SetTwoThreadLineBytes(0);
    const QString path = dir.filePath("halves.csv");
    for (const QByteArray& bytes : inputs) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(bytes), bytes.size());
        out.close();
        for (const auto& [choice, encoding] : encodings) {
            SCOPED_TRACE(bytes.toHex(' ').left(60).toStdString() + " in " + choice);
            QStringList notes, expectedNotes, lines;
            const QStringList expected = detail::DecodeSourceTextStepByStep(bytes, encoding, &expectedNotes);
            ASSERT_TRUE(ReadTextFileLines(path, choice, lines, nullptr, &notes));
            EXPECT_EQ(lines, expected);
            EXPECT_EQ(notes, expectedNotes);
        }
    }
    detail::SetTwoThreadLineBytes(before);
}

TEST_F(SourceTextTest, UnreadableFileGivesTheMessage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& path : {dir.filePath("missing.csv"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        QStringList lines{"old"};
        QString label = "before";
        QString error;
        EXPECT_FALSE(LoadTextFileLines(path, "[auto]", lines, label, &error));
        EXPECT_EQ(error, "Cannot open the file. If you have it opened in Excel, please close it first.");
        EXPECT_EQ(lines, QStringList{});
        EXPECT_EQ(label, "before");
    }
}

TEST_F(SourceTextTest, QuoteHelpers) {
    struct Case {
        const char* name;
        QString line;
        QString unwrapped;
        bool odd;
    };
    const Case cases[] = {
        {"wrapped header", R"("""Date"",""Amount""")", R"("Date","Amount")", false},
        {"plain line", R"("Date","Amount")", R"("Date","Amount")", false},
        {"four quotes", R"("""")", R"(")", false},
        {"three quotes is too short", R"(""")", R"(""")", true},
        {"two trailing quotes only", R"("a"",b"")", R"("a"",b"")", true},
        {"not starting with a quote", R"(a,"b""")", R"(a,"b""")", false},
        {"run of quotes reduced pairwise", R"("a""""b""")", R"(a""b")", false},
        {"empty", "", "", false},
        {"no quote", "a,b,c", "a,b,c", false},
        {"one quote after the first field", R"(a,b"c)", R"(a,b"c)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnwrapQuotedLine(c.line), c.unwrapped);
        EXPECT_EQ(HasOddQuoteCount(c.line), c.odd);
    }
}

TEST_F(SourceTextTest, JoinsQuotedLineBreaks) {
    struct Case {
        const char* name;
        QStringList lines;
        QStringList joined;
    };
    const Case cases[] = {
        {"cell with a break", {"a,\"first", "second\",1", "b,2"}, {"a,\"first second\",1", "b,2"}},
        {"cell over three lines", {"\"x", "y", "z\",1", "c"}, {"\"x y z\",1", "c"}},
        {"odd last line stays", {"a,b", "c,\"d"}, {"a,b", "c,\"d"}},
        {"every line unwrapped",
         {R"("""Date"",""Amount""")", R"("""1/2/24"",""5""")"},
         {R"("Date","Amount")", R"("1/2/24","5")"}},
        {"blank lines kept", {"a", "", "b"}, {"a", "", "b"}},
        {"plain lines above the first wrapped one", {"a,b", "c", R"("""x"",""y""")", "d"}, {"a,b", "c", R"("x","y")", "d"}},
        {"odd line joined to a blank one", {"\"a", "", "b\""}, {"\"a  b\""}},
        {"empty list", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = c.lines;
        JoinQuotedLineBreaks(lines);
        EXPECT_EQ(lines, c.joined);
    }
}

TEST_F(SourceTextTest, UnterminatedQuoteOverManyLinesJoinsInLinearTime) {
    constexpr int kLines = 200000;
    QStringList lines;
    lines.reserve(kLines);
    lines.append(QStringLiteral("\"never closed,1.00"));
    for (int i = 1; i < kLines; ++i)
        lines.append(QStringLiteral("Payee %1 -1.00").arg(i));
    QElapsedTimer timer;
    timer.start();
    JoinQuotedLineBreaks(lines);
    EXPECT_LT(timer.elapsed(), 2000);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Payee 199999 -1.00")));
}

// A quote that is never closed, or an opening quote that was lost, ends with its line when the
// next line starts like a record of its own; real quoted line breaks are still joined. The note
// names the first such line.
TEST_F(SourceTextTest, UnclosedQuoteDoesNotSwallowTheRecordsBelow) {
    struct Case {
        const char* name;
        QStringList lines;
        QStringList joined;
        QString note; // empty: no note
    };
    const Case cases[] = {
        {"quote opened on line 2 never closed",
         {"Date,Payee,Amount", "01/02/2024,\"Shop,-1.00", "01/03/2024,Cafe,-2.00", "01/04/2024,Bar,-3.00"},
         {"Date,Payee,Amount", "01/02/2024,Shop,-1.00", "01/03/2024,Cafe,-2.00", "01/04/2024,Bar,-3.00"},
         "Line 2 opens a quote that is not closed"},
        {"lost opening quote",
         {"2024-01-02;Shop\";-1,00;5", "2024-01-03;Cafe;-2,00;3"},
         {"2024-01-02;Shop;-1,00;5", "2024-01-03;Cafe;-2,00;3"},
         "Line 1 opens a quote that is not closed"},
        {"the open quote goes, closed ones stay",
         {"01/02/2024,\"A, B\",\"Shop,-1.00", "01/03/2024,x,-2.00"},
         {"01/02/2024,\"A, B\",Shop,-1.00", "01/03/2024,x,-2.00"},
         "Line 1 opens"},
        {"next record without a date, same separators",
         {"A,\"b,c,d", "e,f,g,h"},
         {"A,b,c,d", "e,f,g,h"},
         "Line 1 opens"},
        {"quoted break still joined",
         {"01/02/2024,\"first", "second\",-1.00", "01/03/2024,x,-2.00"},
         {"01/02/2024,\"first second\",-1.00", "01/03/2024,x,-2.00"},
         ""},
        {"continuation without quotes or separators joined",
         {"01/02/2024,a,\"one", "two", "three\",-1.00"},
         {"01/02/2024,a,\"one two three\",-1.00"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = c.lines;
        QStringList notes;
        JoinQuotedLineBreaks(lines, &notes);
        EXPECT_EQ(lines, c.joined);
        if (c.note.isEmpty()) {
            EXPECT_EQ(notes, QStringList());
        } else {
            ASSERT_EQ(notes.size(), 1);
            EXPECT_TRUE(notes[0].startsWith(c.note)) << notes[0].toStdString();
        }
    }
}

// A NUL inside a cell no longer cuts off the rest of the file: the character goes, the rows
// below stay, and the note names the line.
TEST_F(SourceTextTest, NulInsideACellIsRemovedAndReported) {
    static const char kText[] = "Date,Payee,Amount\r\n01/02/2024,Sh\0op,-1.00\r\n01/03/2024,Cafe,-2.00\r\n";
    const QByteArray bytes(kText, sizeof kText - 1);
    QStringList notes;
    const QStringList lines = DecodeSourceText(bytes, TInputEncoding::Auto, &notes);
    EXPECT_EQ(lines, (QStringList{"Date,Payee,Amount", "01/02/2024,Shop,-1.00", "01/03/2024,Cafe,-2.00"}));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].startsWith("Line 2 holds 1 NUL character")) << notes[0].toStdString();
}

TEST_F(SourceTextTest, FixedWidthLinesBecomeTabSeparated) {
    struct Case {
        const char* name;
        QString line;
        QString converted;
        bool changed;
    };
    const Case cases[] = {
        {"two letters two blanks", "a  b", "a\t b", true},
        {"description four blanks amount", "GROCERY STORE    $12.50", "GROCERY STORE\t   $12.50", true},
        {"word blank dollar", "Coffee $3.00", "Coffee\t$3.00", true},
        {"leading blanks kept", "   a  b", "   a\t b", true},
        {"line with a tab unchanged", "a\tb  c $1", "a\tb  c $1", false},
        {"single blanks unchanged", "a b c", "a b c", false},
        {"dollar at the start", " $5", " $5", false},
        {"several columns", "01/02  Shop  $4", "01/02\t Shop\t $4", true},
        {"trailing blanks", "abc  ", "abc\t ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString line = c.line;
        EXPECT_EQ(ConvertFixedWidthLine(line), c.changed);
        EXPECT_EQ(line, c.converted);
    }
}

TEST_F(SourceTextTest, LoadsTextFilesWithAllRepairs) {
    QStringList lines;
    QString label;
    QString error;
    ASSERT_TRUE(LoadTextFileLines(dataPath("fixed-width.txt"), "[auto]", lines, label, &error));
    EXPECT_EQ(label, "fixed-width.txt");
    EXPECT_EQ(lines, (QStringList{"  Statement for May", "", "GROCERY STORE\t   $12.50", "Coffee\t$3.00",
                                  "Already\ttabbed  $1"}));

    // The same bytes under another extension are not converted.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString asCsv = dir.filePath("fixed-width.csv");
    ASSERT_TRUE(QFile::copy(dataPath("fixed-width.txt"), asCsv));
    ASSERT_TRUE(LoadTextFileLines(asCsv, "[auto]", lines, label, &error));
    EXPECT_EQ(label, "fixed-width.csv");
    EXPECT_EQ(lines, (QStringList{"  Statement for May", "", "GROCERY STORE    $12.50", "Coffee $3.00",
                                  "Already\ttabbed  $1"}));

    // Leading blank lines go, the quoted break is joined, the wrapped line unwrapped.
    ASSERT_TRUE(LoadTextFileLines(dataPath("quoted-break.csv"), "[auto]", lines, label, &error));
    const QStringList joined = {"Date,Memo,Amount", "01/02/2024,\"first part second part\",-1.00",
                                R"("Date","Amount")"};
    EXPECT_EQ(lines, joined);

    // Files without a quote byte skip the joining; in UTF-16 the quote is such a byte beside a zero,
    // so the same file in either byte order is joined as well.
    QFile source(dataPath("quoted-break.csv"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(source.readAll());
    for (const bool bigEndian : {false, true}) {
        QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
        }
        const QString path = dir.filePath(bigEndian ? "be.csv" : "le.csv");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        ASSERT_TRUE(LoadTextFileLines(path, "[auto]", lines, label, &error));
        EXPECT_EQ(lines, joined) << (bigEndian ? "UTF-16 BE" : "UTF-16 LE");
    }
}

// The count of a byte (line ends, for the room of a large file's lines) against a plain count: runs
// of the byte that fill whole words, the lengths around the 255 words summed at a time, bytes with
// the high bit set, and random bytes.
TEST_F(SourceTextTest, ByteCountEqualsAPlainCount) {
    std::mt19937 random(11);
    QByteArray noise(100000, Qt::Uninitialized);
    for (char& c : noise)
        c = char(random() % 4 == 0 ? '\n' : random() & 0xFF);
    struct Case {
        const char* name;
        QByteArray bytes;
        char byte;
    };
    const Case cases[] = {
        {"empty", QByteArray(), '\n'},
        {"shorter than a word", "a\nb\n", '\n'},
        {"only line ends, 255 words", QByteArray(2040, '\n'), '\n'},
        {"only line ends, one more", QByteArray(2041, '\n'), '\n'},
        {"only line ends, many words", QByteArray(10007, '\n'), '\n'},
        {"high bytes", QByteArray(5000, '\xFF') + QByteArray(3, '\x7F'), '\xFF'},
        {"next to the byte", QByteArray(3000, '\x0B') + QByteArray(3000, '\x09'), '\n'},
        {"random", noise, '\n'},
        {"random, another byte", noise, '\xE9'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const qsizetype start : {qsizetype(0), qsizetype(1), qsizetype(7)}) {
            const QByteArrayView view = QByteArrayView(c.bytes).sliced(std::min(start, c.bytes.size()));
            EXPECT_EQ(detail::CountByte(view, c.byte), std::count(view.begin(), view.end(), c.byte));
        }
    }
}

// The lines that need joining are spotted on the bytes while they are cut into lines; loading a
// file must give what joining every decoded line gives, wherever the first such line lies (in the
// first or second half of a file cut by two threads, right at the second half's start, on the
// last line), however the lines end, and beside letters beyond ASCII.
TEST_F(SourceTextTest, LoadingJoinsAsAFullPassOverTheLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray plain = "01/02/2024,Coffee,-3.50\n01/03/2024,\"Shop, Main St\",-12.00\n";
    QByteArray many;
    for (int i = 0; i < 40; ++i)
        many += plain;
    const QByteArray inputs[] = {
        many,
        "a,\"open\n" + many,
        many + "x,\"open\ny\",1\n" + many,
        many + many + "\"\"\"Date\"\",\"\"Amount\"\"\"\n" + many,
        many + "last,\"never closed",
        many + "\"\"\"\"\n" + many,
        "Caf\xC3\xA9,\"M\xC3\xBC\nller\",1\r\n" + many + "\xE2\x82\xAC,\"x\r\ny\",2\r\n",
        "a,\"b\rc\",1\rd,\"e\r\n" + many + "f\",2\r",
        "\n\n\"lead\nblank\"\n" + many,
        "no quotes at all\nsecond line\n",
    };
    for (const qsizetype twoThreadBytes : {qsizetype(-1), qsizetype(0)}) {
        const qsizetype before = twoThreadBytes < 0 ? -1 : detail::SetTwoThreadLineBytes(twoThreadBytes);
        for (const QByteArray& bytes : inputs) {
            SCOPED_TRACE(bytes.left(40).toStdString() + (twoThreadBytes == 0 ? " (two threads)" : ""));
            // Two threads start the second half after the first LF from the middle on: each file
            // is also read with blank lines after it, which moves its middle further down.
            for (const QByteArray& file : {bytes, bytes + QByteArray(bytes.size() / 2, '\n')}) {
                const QString path = dir.filePath("q.csv");
                QFile out(path);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                out.write(file);
                out.close();
                QStringList expected = DecodeSourceText(file, TInputEncoding::Auto), expectedNotes, notes;
                JoinQuotedLineBreaks(expected, &expectedNotes);
                DeleteLeadingBlankLines(expected);
                QStringList lines;
                QString label, error;
                ASSERT_TRUE(LoadTextFileLines(path, "[auto]", lines, label, &error, &notes));
                EXPECT_EQ(lines, expected);
                EXPECT_EQ(notes, expectedNotes);
            }
        }
        if (before >= 0) detail::SetTwoThreadLineBytes(before);
    }
}

TEST_F(SourceTextTest, BadInputIsReadQuickly) {
    std::mt19937 random(7);
    QByteArray garbage(256 * 1024, '\0');
    for (char& b : garbage)
        b = static_cast<char>(random() & 0xFF);
    garbage[0] = 'x'; // a NUL at the start would end the text at once
    for (const char* choice : {"[auto]", "UTF8", "Unicode", "Japanese", "Hebrew", "Polish"}) {
        SCOPED_TRACE(choice);
        QStringList lines = DecodeSourceText(garbage, QString::fromLatin1(choice));
        JoinQuotedLineBreaks(lines);
        ConvertFixedWidthLines(lines);
        for (const QString& line : lines) {
            EXPECT_FALSE(line.contains(u'\n'));
            EXPECT_FALSE(line.contains(QChar(0)));
        }
    }

    // Ten megabytes on one line, with a quote that is never closed and blanks to convert.
    QByteArray big(10 * 1024 * 1024, 'a');
    for (qsizetype i = 0; i + 1 < big.size(); i += 10)
        big[i] = big[i + 1] = ' ';
    big[1] = '"';
    QElapsedTimer timer;
    timer.start();
    QStringList lines = DecodeSourceText(big, QStringLiteral("[auto]"));
    JoinQuotedLineBreaks(lines);
    ConvertFixedWidthLines(lines);
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].size(), big.size());
}

TEST_F(SourceTextTest, ClipboardTextIsSplitOnly) {
    EXPECT_EQ(ClipboardTextToLines(QStringLiteral("\r\n\"a\tb\nc\"\td\r\n")),
              (QStringList{"", "\"a\tb", "c\"\td"}));
}

TEST_F(SourceTextTest, TabListSeparatorIsRestoredInEveryOutcome) {
    const QChar before = TRegional::ListSeparator();
    TRegional::SetListSeparator(u';');
    QChar during;
    EXPECT_EQ(WithTabListSeparator([&during] {
                  during = TRegional::ListSeparator();
                  return 42;
              }),
              42);
    EXPECT_EQ(during, u'\t');
    EXPECT_EQ(TRegional::ListSeparator(), u';');

    EXPECT_THROW(WithTabListSeparator([]() -> int { throw std::runtime_error("parse failed"); }),
                 std::runtime_error);
    EXPECT_EQ(TRegional::ListSeparator(), u';');
    TRegional::SetListSeparator(before);
}

// The code page the corpus manifest names, 0 when the file's encoding is not given.
int corpusCodePage(const QString& encoding) {
    if (encoding == "utf-8" || encoding == "utf-8-sig") return TCodePage::Utf8;
    if (encoding == "cp1252" || encoding == "latin-1") return TCodePage::Windows1252;
    if (encoding == "cp1250") return TCodePage::Windows1250;
    return 0;
}

// Every text file of the statement corpus reads into lines. Where the manifest names the file's
// encoding, the automatic rules must read it as that encoding when the system code page is the one
// the file was written in (Western for the files without a mark); the files the rules read
// differently under a Western system code page are listed.
TEST_F(SourceTextTest, CorpusTextFilesDecode) {
    const QString root = QStringLiteral("/work/shared/corpus");
    QFile manifestFile(root + "/manifest.json");
    if (!manifestFile.open(QIODevice::ReadOnly)) GTEST_SKIP() << "statement corpus not present";
    const QJsonArray manifest = QJsonDocument::fromJson(manifestFile.readAll()).array();
    ASSERT_FALSE(manifest.isEmpty());

    int read = 0;
    int compared = 0;
    QStringList different;
    for (const QJsonValue& value : manifest) {
        const QJsonObject entry = value.toObject();
        const QString file = entry.value("file").toString();
        if (SourceKindForFile(file) != TSourceKind::Text) continue;
        SCOPED_TRACE(file.toStdString());
        const QString path = root + "/files/" + file;
        QStringList lines;
        QString label;
        QString error;
        ASSERT_TRUE(LoadTextFileLines(path, "[auto]", lines, label, &error));
        ++read;
        EXPECT_FALSE(lines.isEmpty());
        EXPECT_EQ(label, file);

        const QString encoding = entry.value("format_notes").toObject().value("encoding").toString();
        const int codePage = corpusCodePage(encoding);
        if (codePage == 0) continue;
        ++compared;
        QFile raw(path);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        const QStringList expected = SplitSourceText(TCodePage::Decode(bytes, codePage));
        const QStringList western = DecodeSourceText(bytes, TInputEncoding::Auto);
        EXPECT_EQ(western, detail::DecodeSourceTextStepByStep(bytes, TInputEncoding::Auto));
        const qsizetype before = detail::SetTwoThreadLineBytes(0);
        EXPECT_EQ(DecodeSourceText(bytes, TInputEncoding::Auto), western) << "cut by two threads";
        detail::SetTwoThreadLineBytes(before);
        if (western != expected) different.append(file + " (" + encoding + ")");

        if (codePage != TCodePage::Utf8) TRegional::SetAnsiCodePage(codePage);
        const QStringList automatic = DecodeSourceText(bytes, TInputEncoding::Auto);
        TRegional::SetAnsiCodePage(TCodePage::Windows1252);
        EXPECT_FALSE(automatic.join(u'\n').contains(QChar(0xFFFD)));
        EXPECT_EQ(automatic, expected);
    }
    EXPECT_GE(read, 30);
    EXPECT_GE(compared, 30);
    std::cout << "[ corpus ] " << read << " text files read, " << compared << " compared, "
              << different.size() << " read differently under a Western system code page:\n";
    for (const QString& name : different)
        std::cout << "[ corpus ]   " << name.toStdString() << '\n';
}

} // namespace
} // namespace tallyrix
