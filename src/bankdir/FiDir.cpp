/*
 * Finds the accounting software's bank directory file, reads it into lines and turns each line
 * into a lookup row. FindDirectoryFile builds folder patterns, and TMyFileSearcher walks them
 * depth first until the first "fidir.txt", else a copy beside the program is used. LoadLines picks
 * the text decoding from a byte-order mark, and Build then passes every line from the third on
 * through ParseLine and the filter, calling a pause callback now and then so a long file can be
 * stopped.
 */
#include "bankdir/FiDir.h"

#include "platform/CodePage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace tallyrix {

namespace {

// At most 10 digits, summed in 64 bits so the sum cannot overflow; "2147483648" is rejected, "007"
// is accepted.
bool IsWholeNumber(QStringView field) {
    // A 32-bit whole number of 0 or more.
    if (field.isEmpty() || field.size() > 10) return false;
    qint64 value = 0;
    for (QChar c : field) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value <= 2147483647;
}

// True when word occurs anywhere in field, in any letter case.
bool ContainsUpper(QStringView field, QLatin1StringView word) {
    return field.contains(word, Qt::CaseInsensitive);
}

} // namespace

// --- File search ----------------------------------------------------------------------------

QString TMyFileSearcher::SearchForFile(const QStringList& DirectoriesToStart, const QString& aFileName) {
    // E.g. "/data/Intuit/QuickBook*" splits into the parent "/data/Intuit" and the prefix
    // "QuickBook", matched case-insensitively against that parent's subfolders.
    for (const QString& pattern : DirectoriesToStart) {
        const QFileInfo info(pattern);
        const QDir parent = info.dir();
        const QString last = info.fileName();
        if (!parent.exists()) continue;
        QStringList names;
        if (last.endsWith(u'*')) {
            const QString prefix = last.chopped(1);
            for (const QString& name : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort))
                if (name.startsWith(prefix, Qt::CaseInsensitive)) names.append(name);
        } else if (QFileInfo(parent.filePath(last)).isDir()) {
            names.append(last);
        }
        for (const QString& name : names) {
            const QString found = SearchForFileInDirectory(parent.filePath(name), aFileName);
            if (!found.isEmpty()) return found;
        }
    }
    return QString();
}

QString TMyFileSearcher::SearchForFileInDirectory(const QString& aDirectory, const QString& aFileName) {
    // Set on every folder entered, so after a search it holds the last folder visited, which need
    // not be the one holding the file.
    FLastDirectory = aDirectory;
    const QDir dir(aDirectory);
    const QString direct = dir.filePath(aFileName);
    // The file directly in a folder wins over any copy deeper down.
    if (QFileInfo(direct).isFile()) return direct;
    // Linked folders are not followed: a link back up the tree would never end.
    for (const QFileInfo& sub :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort)) {
        const QString found = SearchForFileInDirectory(sub.filePath(), aFileName);
        if (!found.isEmpty()) return found;
    }
    return QString();
}

// --- The directory file --------------------------------------------------------------------------

QString TFiDirList::NotAllowed() {
    return QStringLiteral("NOT ALLOWED, MIGHT NOT IMPORT");
}

QString TFiDirList::NotFoundMessage() {
    return QStringLiteral("Cannot find Bank ID directory. Quickbooks must be installed to do this lookup.");
}

QString TFiDirList::FindDirectoryFile(const QStringList& commonFolders, const QString& programFolder) {
    QStringList starts;
    for (const QString& folder : commonFolders) {
        // The trailing delimiter lets the patterns be appended as they stand.
        const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
        starts << base + QStringLiteral("Intuit/QuickBook*") << base + QStringLiteral("Intuit/Quicken*")
               << base + QStringLiteral("Quicken*");
    }
    TMyFileSearcher searcher;
    const QString found = searcher.SearchForFile(starts, QStringLiteral("fidir.txt"));
    if (!found.isEmpty()) return found;
    // With no program folder there is no fallback copy to look for.
    if (programFolder.isEmpty()) return QString();
    const QString copy = QDir(programFolder).filePath(QStringLiteral("fidir-qbo.txt"));
    return QFileInfo(copy).isFile() ? copy : QString();
}

bool TFiDirList::LoadLines(const QString& fileName, QStringList& lines) {
    lines.clear();
    QFile file(fileName);
    // Lines are cleared first, so every false return leaves them empty.
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    QString text;
    // The byte-order mark is skipped, three bytes for UTF-8 and two for either UTF-16 order.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decoder.decode(QByteArrayView(bytes).sliced(2));
    } else {
        text = TCodePage::Decode(bytes, TCodePage::Windows1252);
    }
    // Any mix of line ends splits; "a\nb\n" gives {"a", "b"}, since only the one empty last piece
    // is dropped.
    lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return true;
}

QString TFiDirList::UpperAscii(const QString& text) {
    QString upper = text;
    // Only a to z change; "é" stays as it is.
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return upper;
}

bool TFiDirList::ParseLine(const QString& line, TFiDirRow& row) {
    // split always yields at least one field, so fields[0] exists even for an empty line.
    const QList<QStringView> fields = QStringView(line).split(u'\t');
    // Reset on every call, since Build passes the same row for every line and nothing from the
    // previous line may remain.
    row = TFiDirRow();
    row.BankID = fields[0].toString();
    // Description: the first field after the ID that is no whole number; the last number when
    // every remaining field is one.
    qsizetype d = 1;
    while (d < fields.size() && IsWholeNumber(fields[d]))
        ++d;
    // E.g. "123\t45\t67": every field after the ID is a number, d reaches 3 and falls back to 2,
    // giving "67". A line holding only the ID gets no description.
    if (d >= fields.size() && fields.size() > 1) d = fields.size() - 1;
    if (d < fields.size()) row.Description = fields[d].toString();
    // The field after the description is skipped; then the first ACTIVE field, and from there the
    // first field naming the web download.
    qsizetype a = d + 2;
    while (a < fields.size() && !ContainsUpper(fields[a], QLatin1StringView("ACTIVE")))
        ++a;
    if (a < fields.size()) {
        // The search starts at the ACTIVE field itself, so one field holding both words counts;
        // "ACTIVE &WEB-CONNECT BANKING CREDIT" gives "CHECKING,SAVINGS,CREDITLINE,CREDITCARD".
        // Only the first such field is used.
        for (qsizetype w = a; w < fields.size(); ++w) {
            if (!ContainsUpper(fields[w], QLatin1StringView("&WEB-CONNECT"))) continue;
            const QString upper = UpperAscii(fields[w].toString());
            QStringList parts;
            if (upper.contains(QLatin1StringView("BANKING"))) parts << QStringLiteral("CHECKING,SAVINGS,CREDITLINE");
            if (upper.contains(QLatin1StringView("CREDIT"))) parts << QStringLiteral("CREDITCARD");
            if (upper.contains(QLatin1StringView("INVEST"))) parts << QStringLiteral("INVESTMENT");
            row.Supports = parts.join(u',');
            break;
        }
    }
    // A row with a bank ID is always kept; without one, it needs both a description and supported
    // types.
    if (row.BankID.isEmpty() && (row.Description.isEmpty() || row.Supports.isEmpty())) return false;
    if (row.Supports.isEmpty()) row.Supports = NotAllowed();
    return true;
}

bool TFiDirList::Build(const QStringList& lines, const QString& upperFilter, std::vector<TFiDirRow>& rows,
                       const std::function<bool()>& pause, int pauseMs) {
    rows.clear();
    QElapsedTimer clock;
    clock.start();
    TFiDirRow row;
    // The first two lines never become rows.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // The clock restarts after each pause, so the next interval counts from when building
        // resumes.
        if (pause && clock.elapsed() >= pauseMs) {
            if (pause()) return false;
            clock.restart();
        }
        if (!ParseLine(lines[i], row)) continue;
        // Both sides are compared by case-sensitive containment, so upperFilter must already be
        // upper-cased the way UpperAscii does it.
        if (!upperFilter.isEmpty() && !UpperAscii(row.BankID).contains(upperFilter) &&
            !UpperAscii(row.Description).contains(upperFilter))
            continue;
        // The moved-from row is fine, since ParseLine resets it before the next line fills it.
        rows.push_back(std::move(row));
    }
    return true;
}

} // namespace tallyrix
