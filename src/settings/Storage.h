#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace tallyrix {

class TIniFile;

// A key-value settings store over one INI file (see TIniFile for the file format, its encoding
// and how damaged files are kept). Scalar values live in the section "main", keys compared
// without regard to letter case:
//   text      the text; a value with surrounding blanks or enclosed in quotes is stored in double
//             quotes, and CR, LF and NUL, which cannot be stored in a line, become blanks;
//   integer   decimal digits with "-" for negative numbers; on reading, surrounding blanks, a
//             sign and the hexadecimal forms "$1F" and "0x1F" are accepted, and anything else,
//             or a number that does not fit in 32 bits, gives the default;
//   Boolean   "1" or "0"; on reading any integer other than 0 is true, anything else gives the
//             default;
//   list      the number of items in "main" under the key, the items in the section
//             "main_" + key under the keys "0", "1", ...
// Values are read whole, however long. Every write goes to disk at once, through a temporary file
// renamed over the old one. Without an assigned file reads give their defaults and writes do
// nothing.
class TStorage {
public:
    TStorage();
    ~TStorage();
    TStorage(const TStorage&) = delete;
    TStorage& operator=(const TStorage&) = delete;

    // Writes out and closes the current file, then reads aFileName and writes it out, which
    // creates it when it is missing. An empty name leaves the store without a file.
    void AssignFile(const QString& aFileName);
    // Writes out and closes the current file; the store then has no file.
    void Close();
    // The assigned file's path, empty when none.
    QString FileName() const;

    QString ReadString(const QString& key, const QString& def) const;
    void WriteString(const QString& key, const QString& value);
    int ReadInteger(const QString& key, int def) const;
    void WriteInteger(const QString& key, int value);
    bool ReadBoolean(const QString& key, bool def) const;
    void WriteBoolean(const QString& key, bool value);
    // Clears list and adds the stored items in order, skipping missing and empty ones. Without a
    // file the list is left as it is.
    void ReadStringList(const QString& key, QStringList& list) const;
    // Replaces the stored list: the item section is erased and the non-empty items are written
    // anew with their count; a list without non-empty items removes the key and its section.
    void WriteStringList(const QString& key, const QStringList& list);
    void DeleteValue(const QString& key);
    // Writes out pending changes. False when they could not be written (they stay in memory and
    // go out with the next write); true when there was nothing to write.
    bool Flush();

    // Reads an integer as the store does; false for anything else.
    static bool TryParseInteger(QStringView text, int* value);

private:
    bool WriteOut();

    QString FIniFileName;
    std::unique_ptr<TIniFile> FIni;
};

// The two process-wide stores, created on first use and written out at program end.
TStorage& AppStorage();   // the application store (e.g. Tallyrix.ini)
TStorage& MakerStorage(); // the store shared by the maker's programs (korvane.ini)

// Assigns both stores. base := the roaming application-data folder. The application store is
// base/<appName>.ini when that file exists (an older installation), else base/Korvane/<appName>.ini;
// the maker store likewise base/korvane.ini or base/Korvane/korvane.ini. The Korvane folder is
// created, with all missing parents, when a store is placed in it.
void OpenSettingsStores(const QString& appName);

} // namespace tallyrix
