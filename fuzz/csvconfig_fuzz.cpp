// Feeds arbitrary bytes as a profile file and as source lines. The bytes are decoded like a
// profile file and read into a mapping record; writing that record and reading it back must give
// the same record, and a record whose values hold line breaks must come back with blanks in their
// place. The same lines are then named as columns, and every line is split; both results must
// equal the plain position-by-position statements of the rules.
//
// The first byte picks the ANSI code page, the dot-as-date-separator setting, the layout used for
// the column names (the record's own or a start line of 1 to 4, with or without a header) and
// whether the line-break record is tried.
#include "../tests/rows/CSVReference.h"
#include "rows/CSVConfig.h"
#include "rows/CSVParser.h"
#include "parsing/DateHelper.h"
#include "platform/CodePage.h"
#include "platform/Regional.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tallyrix;

namespace {

// The reference naming compares every pair of columns: keep it to inputs where that stays fast.
constexpr qsizetype kMaxPairwiseColumns = 300;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "csvconfig_fuzz: %s\n", what);
    std::abort();
}

QString withoutLineBreaks(QString s) {
    for (QChar& c : s)
        if (c == u'\r' || c == u'\n') c = u' ';
    return s;
}

void checkRoundTrip(const TCSVConfig& record, const TCSVConfig& expected) {
    QStringList lines;
    WriteCSVConfig(record, lines);
    for (const QString& line : lines)
        if (line.contains(u'\r') || line.contains(u'\n')) fail("a written line holds a line break");
    TCSVConfig back;
    ReadCSVConfig(lines, back);
    if (!(back == expected)) fail("write then read changed the record");
    QStringList again;
    WriteCSVConfig(back, again);
    if (again != lines) fail("writing the read record gave other lines");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    static const int kCodePages[] = {TCodePage::Windows1252, TCodePage::Windows1251, TCodePage::Japanese932,
                                     TCodePage::Windows1255};
    TRegional::SetAnsiCodePage(kCodePages[mode & 3]);
    TRegional::SetListSeparator((mode & 4) ? QChar(u';') : QChar(u','));
    TDateHelper::ConsiderDotAsSeparator(mode & 8);

    QStringList lines;
    DecodeProfileLines(
        QByteArrayView(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)), lines);

    // Profile lines: decoded lines hold no line break, so the record survives a round trip whole.
    TCSVConfig record;
    ReadCSVConfig(lines, record);
    if (record.StartLine < 1) fail("start line below 1");
    checkRoundTrip(record, record);

    if (mode & 16) {
        // Values with line breaks, which only a record built in memory can hold.
        TCSVConfig broken = record;
        const QString joined = lines.join(QStringLiteral("\r\n")).left(200);
        broken.MemoField = joined;
        broken.OutputAccountID = QStringLiteral("\n") + joined;
        broken.CFieldSeparator = joined.isEmpty() ? QChar(u'\r') : joined.front();
        TCSVConfig expected = broken;
        expected.MemoField = withoutLineBreaks(broken.MemoField);
        expected.OutputAccountID = withoutLineBreaks(broken.OutputAccountID);
        expected.CFieldSeparator = withoutLineBreaks(QString(broken.CFieldSeparator)).front();
        checkRoundTrip(broken, expected);
    }

    // Source lines.
    TCSVConfig layout = record;
    if (!(mode & 32)) {
        layout.StartLine = 1 + ((mode >> 6) & 3);
        layout.CHasHeader = mode & 64;
    }
    QStringList names;
    const bool ok = GetColumnNames(lines, names, layout);
    if (ok != (lines.size() >= layout.StartLine)) fail("column names failed on a long enough source");
    if (!ok && !names.isEmpty()) fail("names left after a failure");
    if (names.size() <= kMaxPairwiseColumns) {
        QStringList plain;
        reference::ColumnNames(lines, plain, layout.StartLine, layout.CHasHeader, layout.CFieldSeparator);
        if (names != plain) fail("column names differ from the pairwise statement");
    }
    QStringList cells;
    for (const QString& line : lines) {
        SplitCSVLine(line, cells, layout.CFieldSeparator);
        if (cells != reference::SplitLine(line, layout.CFieldSeparator))
            fail("cells differ from the position-by-position statement");
    }
    return 0;
}
