// Feeds arbitrary bytes as the contents of a text file to the source-text reader: automatic
// decoding (or an explicit encoding, picked by the first byte), the quoted-line-break join, the
// removal of leading blank lines and the fixed-width conversion of .TXT files, with the notes on
// repaired damage. Checks that the lines hold no break and no NUL, that the join adds no line, and
// that the fixed-width conversion keeps every line's length.
#include "rows/CSVParser.h"
#include "sources/SourceText.h"
#include "platform/CodePage.h"
#include "platform/Regional.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tallyrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    static const char* const kChoices[] = {"[auto]", "UTF8",     "Western (ANSI)", "Unicode",
                                           "Hebrew", "Japanese", "Polish",         "none"};
    static const int kAnsiCodePages[] = {TCodePage::Windows1252, TCodePage::Windows1250,
                                         TCodePage::Windows1255, TCodePage::Japanese932};
    // The automatic decoding is the main subject: it gets half of the inputs.
    const char* choice = (mode & 1) ? kChoices[(mode >> 1) & 7] : kChoices[0];
    TRegional::SetAnsiCodePage(kAnsiCodePages[(mode >> 4) & 3]);

    QStringList notes;
    QStringList lines = DecodeSourceText(bytes, QString::fromLatin1(choice), &notes);
    const qsizetype split = lines.size();
    JoinQuotedLineBreaks(lines, &notes);
    // Joining never adds lines; each repair is reported once (NULs, unclosed quotes).
    if (lines.size() > split || notes.size() > 2) std::abort();
    DeleteLeadingBlankLines(lines);
    for (QString& line : lines) {
        if (line.contains(u'\n') || line.contains(QChar(0))) std::abort();
        const qsizetype length = line.size();
        const bool hadTab = line.contains(u'\t');
        const bool changed = ConvertFixedWidthLine(line);
        if (line.size() != length || (hadTab && changed)) std::abort();
    }
    // Clipboard text never holds a NUL past its split.
    for (const QString& line : ClipboardTextToLines(QString::fromUtf8(bytes)))
        if (line.contains(QChar(0)) || line.contains(u'\r') || line.contains(u'\n')) std::abort();
    return 0;
}
