#pragma once

// The bank directory that the accounting software keeps on the machine (fidir.txt): finding it,
// reading it, and turning its lines into the rows of the bank ID lookup.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tallyrix {

// The bank chosen in the lookup: its ID and the account types it supports (empty id: none).
struct TINTUBID {
    QString id;
    QString supports;
};

// One row of the lookup list.
struct TFiDirRow {
    QString BankID;
    QString Description;
    QString Supports; // "NOT ALLOWED, MIGHT NOT IMPORT" when the bank takes no downloads
    bool operator==(const TFiDirRow&) const = default;
};

// A recursive file search, depth first in the order the file system lists the entries.
class TMyFileSearcher {
public:
    // For each start pattern in order (a folder path whose last part may end in "*"), searches
    // every matching folder; the first path found ends the search. Empty when nothing is found.
    QString SearchForFile(const QStringList& DirectoriesToStart, const QString& aFileName);
    // aFileName directly in aDirectory, else in its subfolders, depth first.
    QString SearchForFileInDirectory(const QString& aDirectory, const QString& aFileName);
    // The last folder entered.
    const QString& LastDirectory() const { return FLastDirectory; }

private:
    QString FLastDirectory;
};

class TFiDirList {
public:
    // "NOT ALLOWED, MIGHT NOT IMPORT".
    static QString NotAllowed();
    // "Cannot find Bank ID directory. Quickbooks must be installed to do this lookup."
    static QString NotFoundMessage();

    // The directory file: "fidir.txt" under the common data folders (patterns "Intuit/QuickBook*",
    // "Intuit/Quicken*", "Quicken*" in each), else "fidir-qbo.txt" in programFolder; empty when
    // neither exists.
    static QString FindDirectoryFile(const QStringList& commonFolders, const QString& programFolder);
    // The file's lines: UTF-8 or UTF-16 after a byte-order mark, else Windows-1252. False when it
    // cannot be read.
    static bool LoadLines(const QString& fileName, QStringList& lines);
    // The row of one directory line (fields split at tabs); false when the line is not shown
    // (no bank ID, and no description or no supported types).
    static bool ParseLine(const QString& line, TFiDirRow& row);
    // The rows of lines from the third line on whose upper-cased bank ID or description holds
    // upperFilter (every row when it is empty). pause is called about every pauseMs of building;
    // when it returns true the building stops and false is returned (the rows built so far stay).
    static bool Build(const QStringList& lines, const QString& upperFilter, std::vector<TFiDirRow>& rows,
                      const std::function<bool()>& pause = {}, int pauseMs = 50);
    // Upper case of the letters a to z only, as the filter and the field tests compare.
    static QString UpperAscii(const QString& text);
};

} // namespace tallyrix
