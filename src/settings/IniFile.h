#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <utility>

namespace tallyrix {

// An INI file held in memory and written back whole.
//
// Reading follows the classic profile functions: lines end at CR, LF or CR LF; "[name]" starts a
// section; "key=value" is split at the first "=", key and value lose surrounding blanks, and a
// value enclosed in a matching pair of double or single quotes loses them. Section names and keys
// are compared without regard to letter case; the first section of a name and its first line of a
// key are the ones read. Comments (";"), blank lines, lines before the first section and lines of
// any other form are kept as they are and written back in place; a rewritten key keeps its line.
//
// The file is decoded by its byte-order mark (UTF-8, UTF-16 LE/BE); without one as UTF-8 when the
// bytes are valid UTF-8, else in the system ANSI code page. It is written as UTF-8 without mark,
// lines ending in CR LF, through a temporary file in the same folder renamed over the old one, so
// a failed or interrupted write leaves the previous file whole.
//
// Damaged files lose nothing: a file that does not decode cleanly as text (NUL characters, invalid
// Unicode) is read as far as it goes, NUL characters dropped, and its original bytes are copied to
// a side file (FileName + ".invalid", or ".invalid2", ... when that exists) before the first
// write-out replaces it. A file that exists but cannot be read is never written: changes stay in
// memory and every write-out reports failure.
class TIniFile {
public:
    // Reads the file; a missing file is an empty one.
    explicit TIniFile(const QString& fileName);

    QString FileName() const { return FFileName; }

    // False when the file exists but could not be read; it is then never written.
    bool IsReadable() const { return FReadable; }
    // True when the file's bytes were not clean text and have not yet been saved to a side file.
    bool NeedsSideCopy() const { return !FOriginalBytes.isEmpty(); }
    // The side file the damaged original was saved to, empty when none was made.
    QString SideCopyFileName() const { return FSideCopyFileName; }
    // True when there are changes not yet on disk.
    bool IsDirty() const { return FDirty; }

    // The value of key in section; false when either is missing.
    bool ReadValue(QStringView section, QStringView key, QString* value) const;
    // All values of the first section of that name as (key, value), in file order.
    QList<std::pair<QString, QString>> ReadSection(QStringView section) const;

    // Sets key in section (both created when missing). CR, LF and NUL in the value become blanks,
    // since a value is one line; a value with surrounding blanks or enclosed in quotes is written
    // in double quotes so that it reads back as it was.
    void WriteValue(QStringView section, QStringView key, QStringView value);
    // Removes every line of key in the first section of that name.
    void DeleteKey(QStringView section, QStringView key);
    // Removes every section of that name with all its lines.
    void EraseSection(QStringView section);
    // Erases the section and, when items is not empty, appends it anew at the end of the file
    // with these (key, value) lines.
    void ReplaceSection(QStringView section, const QList<std::pair<QString, QString>>& items);

    // Writes the whole file (also when nothing changed); false when it could not be written.
    bool UpdateFile();

    // The file text as written (UTF-8, CR LF).
    QByteArray ToBytes() const;

    // The text form of a value in a "key=value" line.
    static QString EncodeValue(QStringView value);
    // The value of a "key=value" line's text after the "=".
    static QString DecodeValue(QStringView raw);
    // Decodes file bytes as described above; clean is false when they were not clean text.
    static QString DecodeText(const QByteArray& bytes, bool* clean);

private:
    enum class TLineKind { Other, Section, Entry };
    struct TLine {
        TLineKind kind = TLineKind::Other;
        QString text; // the line as in the file
        QString name; // section name or key, trimmed
    };

    void Parse(const QString& text);
    qsizetype FindSection(QStringView section) const;
    qsizetype SectionEnd(qsizetype headerIndex) const;
    qsizetype FindKey(qsizetype headerIndex, QStringView key) const;
    bool SaveSideCopy();

    QString FFileName;
    QList<TLine> FLines;
    QByteArray FOriginalBytes; // kept only while a damaged original still needs its side copy
    QString FSideCopyFileName;
    bool FReadable = true;
    bool FDirty = false;
};

} // namespace tallyrix
