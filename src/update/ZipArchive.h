#pragma once

// Reading of the update package: a zip archive holding the new program file. Only what the
// package needs is read (stored and deflated entries, no ZIP64, no data descriptors, no
// encryption); archives are never written. Errors are raised as EZipError with short English
// texts, which the updater turns into one message.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace tallyrix {

class EZipError : public std::runtime_error {
public:
    explicit EZipError(const std::string& message) : std::runtime_error(message) {}
};

// A readable stream over part of the archive or over a decompressed entry.
class TZipStream {
public:
    virtual ~TZipStream() = default;
    // Reads up to count bytes; returns how many were read (0 at the end). Raises on damaged data.
    virtual int64_t Read(char* buffer, int64_t count) = 0;
    virtual void Write(const char*, int64_t) { throw EZipError("Unsupported feature"); }
};

// A read-only window of Size bytes at Offset of the archive file.
class TZipSubStream : public TZipStream {
public:
    enum class TOrigin { Begin, Current, End };
    TZipSubStream(QFile& base, int64_t offset, int64_t size);
    int64_t Read(char* buffer, int64_t count) override;
    // Moves to a position from 0 to Size(); raises "invalid position" beyond, "negative position"
    // before. Returns the new position.
    int64_t Seek(int64_t offset, TOrigin origin);
    int64_t Size() const { return FSize; }
    int64_t Position() const { return FPosition; }

private:
    QFile& FBase;
    int64_t FOffset;
    int64_t FSize;
    int64_t FPosition = 0;
};

struct TEndOfCentralDir {
    uint16_t DiskNumber = 0;
    uint16_t CentralDirDisk = 0;
    uint16_t EntriesThisDisk = 0;
    uint16_t TotalEntries = 0;
    uint32_t CentralDirSize = 0;
    uint32_t CentralDirOffset = 0;
    uint16_t CommentLength = 0;
};

// The fields the central directory header and the local header of an entry both hold, in the same
// order and widths (from "version needed to extract" on).
struct TZipFileHeader {
    uint16_t VersionNeeded = 0;
    uint16_t Flags = 0;
    uint16_t CompressionMethod = 0;
    uint32_t LastModified = 0;
    uint32_t Crc32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    QString FileName;
};

struct TCentralDirectoryFile : TZipFileHeader {
    uint16_t VersionMadeBy = 0;
    uint32_t ExternalAttributes = 0;
    uint32_t LocalHeaderOffset = 0;
};

struct TLocalFile : TZipFileHeader {
    int64_t DataOffset = 0; // local header offset + 30 + name length + extra length
};

struct TZipEntry {
    TCentralDirectoryFile Central;
    TLocalFile Local;
    // A folder: bit 0x10 of the external attributes.
    bool IsFolder() const { return (Central.ExternalAttributes & 0x10) != 0; }
    // A symbolic link made on a Unix system (file type bits of the upper attribute half).
    bool IsLink() const;
};

// The entries in central-directory order with an index by name key.
class TZipEntries {
public:
    void Add(const TZipEntry& entry);
    int Count() const { return int(FEntries.size()); }
    TZipEntry& operator[](int index) { return FEntries[index]; }
    const TZipEntry& operator[](int index) const { return FEntries[index]; }
    // The entry of that name (case and slash direction ignored), the later one of two; null when none.
    const TZipEntry* Find(const QString& name) const;
    // The uncompressed size from the central directory, 0 when no entry has that name.
    uint32_t GetUncompressedSize(const QString& fileName) const;
    void Clear();

private:
    QVector<TZipEntry> FEntries;
    QHash<QString, int> FIndex;
};

struct TCentralDirectory {
    TEndOfCentralDir End;
    TZipEntries Entries;
};

class TZipArchive {
public:
    TZipArchive() = default;
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    // Opens the file and reads its directory; raises "Can't open zip archive" when it cannot.
    void OpenArchive(const QString& fileName);
    const TZipEntries& ZipEntries() const { return FDirectory.Entries; }
    // The contents of the named entry, or null when no entry has that name. Raises "Can't get the
    // stream for folder" and "Unsupported compression method".
    std::unique_ptr<TZipStream> OpenFile(const QString& fileName);
    bool IsOpen() const { return FOpen; }

    // The name as stored: backslashes as "/", no drive prefix, no leading "/".
    static QString NormalizeName(const QString& name);
    // The lookup key: the normalised name with A to Z lowered.
    static QString NameKey(const QString& name);
    // Whether the entry name stays inside the folder it is extracted to: relative, no "..".
    static bool IsSafeEntryName(const QString& name);

private:
    void ReadDirectory();
    QFile FFile;
    TCentralDirectory FDirectory;
    bool FOpen = false;
};

// The largest program file the updater extracts (a damaged or hostile package can announce more).
constexpr int64_t MaxExtractedSize = 256LL * 1024 * 1024;

// Pulls the program file out of a package: on Linux, X.zip holds the program "X" at its top level
// (letter case ignored), written beside the package as "X". Returns the program's path, or empty
// when the entry is missing, unreadable, a folder or link, larger than maxSize, or shorter than
// recorded (the file then keeps what was written). A failure to create the file raises.
QString ExtractExeFromZip(const QString& zipFileName, int64_t maxSize = MaxExtractedSize);

} // namespace tallyrix
