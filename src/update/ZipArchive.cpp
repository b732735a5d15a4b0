/*
 * Reads a ZIP archive's directory, streams single entries from it, and uses both to take the
 * program out of the downloaded package. OpenArchive opens the file, then ReadDirectory finds the
 * end record in the file's tail, reads every central header into TZipEntries indexed by a
 * case-folded normalized name, and visits each entry's local header to find where its data starts.
 * OpenFile returns a TZipSubStream window over those bytes, wrapped in an inflater for deflated
 * entries. All streams seek and read the archive's one QFile, so it must stay open while they are
 * used; malformed input throws EZipError.
 */
#include "update/ZipArchive.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace tallyrix {

namespace {

constexpr uint32_t EndSignature = 0x06054b50;
constexpr uint32_t CentralSignature = 0x02014b50;
constexpr uint32_t LocalSignature = 0x04034b50;
// These are the fixed byte sizes of the end record, the central header and the local header;
// names, extras and comments follow them.
constexpr int EndRecordSize = 22;
constexpr int CentralHeaderSize = 46;
constexpr int LocalHeaderSize = 30;
// The comment length is a 16-bit field, so the end record lies within its own size plus this many
// bytes of the file's end.
constexpr int MaxCommentLength = 65535;

[[noreturn]] void CannotOpen() {
    throw EZipError("Can't open zip archive");
}

uint16_t Le16(const char* p) {
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
}
uint32_t Le32(const char* p) {
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}

// Reads exactly count bytes at the file's position, or rejects the archive.
QByteArray ReadExact(QFile& file, int64_t count) {
    QByteArray bytes = file.read(count);
    // A short read means a truncated archive, which is rejected like a malformed one.
    if (bytes.size() != count) CannotOpen();
    return bytes;
}

// Entry names are single-byte text in Windows-1252.
QString DecodeName(const QByteArray& bytes) {
    QStringDecoder decoder("windows-1252");
    return decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
}

struct TNameLengths {
    uint16_t Name = 0;
    uint16_t Extra = 0;
};

// The fields both headers of an entry share, from fields (the "version needed to extract" of the
// header's fixed bytes), and then the name, which follows the fixed bytes at the file's position.
// Returns the lengths of the name and the extra field.
TNameLengths ReadFileHeader(QFile& file, const char* fields, TZipFileHeader& header) {
    // Both headers lay these fields out the same way from the version-needed field on, so one
    // routine serves both.
    header.VersionNeeded = Le16(fields);
    header.Flags = Le16(fields + 2);
    header.CompressionMethod = Le16(fields + 4);
    header.LastModified = Le32(fields + 6);
    header.Crc32 = Le32(fields + 10);
    header.CompressedSize = Le32(fields + 14);
    header.UncompressedSize = Le32(fields + 18);
    const TNameLengths lengths{Le16(fields + 22), Le16(fields + 24)};
    // The name is read right after the fixed bytes, which must be where the file's position
    // stands.
    header.FileName = DecodeName(ReadExact(file, lengths.Name));
    return lengths;
}

// A deflated entry: raw DEFLATE (no zlib header, 32 KB window) read through the entry's window.
class TZipInflateStream : public TZipStream {
public:
    explicit TZipInflateStream(std::unique_ptr<TZipSubStream> source) : FSource(std::move(source)) {
        std::memset(&FZ, 0, sizeof FZ);
        // Negative window bits select raw DEFLATE with a 32 KB window, the form ZIP stores.
        if (inflateInit2(&FZ, -15) != Z_OK) throw EZipError("Decompression error: cannot start");
    }
    ~TZipInflateStream() override { inflateEnd(&FZ); }

    int64_t Read(char* buffer, int64_t count) override {
        int64_t done = 0;
        while (done < count && !FFinished) {
            // Input is refilled only when zlib has used all of it; a read of zero marks the end of
            // the entry's bytes.
            if (FZ.avail_in == 0) {
                const int64_t got = FSource->Read(FInput, sizeof FInput);
                FZ.next_in = reinterpret_cast<Bytef*>(FInput);
                FZ.avail_in = uInt(got);
                if (got == 0) {
                    FInputEnded = true;
                }
            }
            // The request is capped at 1 GiB so the amount fits zlib's unsigned int counters.
            const int64_t want = std::min<int64_t>(count - done, 1 << 30);
            FZ.next_out = reinterpret_cast<Bytef*>(buffer + done);
            FZ.avail_out = uInt(want);
            const int rc = inflate(&FZ, Z_NO_FLUSH);
            done += want - FZ.avail_out;
            if (rc == Z_STREAM_END) {
                FFinished = true;
            } else if (rc == Z_BUF_ERROR && FInputEnded) {
                throw EZipError("Decompression error: unexpected end of data");
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                throw EZipError(std::string("Decompression error: ") + (FZ.msg ? FZ.msg : "damaged data"));
            }
        }
        // Less than count is returned only once the stream has ended.
        return done;
    }

private:
    std::unique_ptr<TZipSubStream> FSource;
    z_stream FZ;
    char FInput[16384];
    bool FFinished = false;
    bool FInputEnded = false;
};

} // namespace

TZipSubStream::TZipSubStream(QFile& base, int64_t offset, int64_t size)
    : FBase(base), FOffset(offset), FSize(size) {}

int64_t TZipSubStream::Read(char* buffer, int64_t count) {
    // Reads are bounded by the window: with FSize 100 and FPosition 90, a request for 64 bytes
    // reads 10.
    const int64_t n = std::min(count, FSize - FPosition);
    if (n <= 0) return 0;
    // Seeks before every read because other streams and the archive itself move the same file
    // position.
    if (!FBase.seek(FOffset + FPosition)) return 0;
    const int64_t got = FBase.read(buffer, n);
    if (got <= 0) return 0;
    FPosition += got;
    return got;
}

int64_t TZipSubStream::Seek(int64_t offset, TOrigin origin) {
    int64_t target = offset;
    if (origin == TOrigin::Current) target = FPosition + offset;
    if (origin == TOrigin::End) target = FSize + offset;
    // Positions from 0 up to and including FSize are allowed.
    if (target < 0) throw EZipError("negative position");
    if (target > FSize) throw EZipError("invalid position");
    FPosition = target;
    return FPosition;
}

bool TZipEntry::IsLink() const {
    // Made on Unix (upper byte 3): the upper half of the attributes holds st_mode.
    const bool unixMade = (Central.VersionMadeBy >> 8) == 3;
    // The mask and value are the POSIX file-type bits and the symbolic-link type.
    return unixMade && ((Central.ExternalAttributes >> 16) & 0170000) == 0120000;
}

void TZipEntries::Add(const TZipEntry& entry) {
    // The index stores the entry's position, taken before the append makes that position valid.
    FIndex.insert(TZipArchive::NameKey(entry.Central.FileName), int(FEntries.size()));
    FEntries.append(entry);
}

const TZipEntry* TZipEntries::Find(const QString& name) const {
    const auto it = FIndex.constFind(TZipArchive::NameKey(name));
    return it == FIndex.cend() ? nullptr : &FEntries[*it];
}

uint32_t TZipEntries::GetUncompressedSize(const QString& fileName) const {
    const TZipEntry* entry = Find(fileName);
    // An unknown name reads as size 0.
    return entry ? entry->Central.UncompressedSize : 0;
}

void TZipEntries::Clear() {
    FEntries.clear();
    FIndex.clear();
}

QString TZipArchive::NormalizeName(const QString& name) {
    QString result = name;
    result.replace(u'\\', u'/');
    const qsizetype drive = result.indexOf(QStringLiteral(":/"));
    // Drops a drive prefix: "C:\dir\a" becomes "C:/dir/a" and then "dir/a".
    if (drive >= 1) result.remove(0, drive + 2);
    if (result.startsWith(u'/')) result.remove(0, 1);
    return result;
}

QString TZipArchive::NameKey(const QString& name) {
    QString key = NormalizeName(name);
    for (QChar& c : key)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return key;
}

bool TZipArchive::IsSafeEntryName(const QString& name) {
    QString n = name;
    n.replace(u'\\', u'/');
    // Rejects empty names, absolute names, names with a colon and names with an embedded NUL.
    if (n.isEmpty() || n.startsWith(u'/') || n.contains(u':') || n.contains(QChar(0))) return false;
    const QStringList parts = n.split(u'/');
    for (const QString& part : parts)
        if (part == QStringLiteral("..")) return false;
    return true;
}

void TZipArchive::OpenArchive(const QString& fileName) {
    FOpen = false;
    // State is reset first, so a failed open leaves no directory from an earlier archive.
    FDirectory = TCentralDirectory();
    FFile.close();
    FFile.setFileName(fileName);
    if (!FFile.open(QIODevice::ReadOnly)) CannotOpen();
    try {
        ReadDirectory();
    } catch (const EZipError&) {
        FFile.close();
        FDirectory = TCentralDirectory();
        // The file is closed and the partly read directory dropped before the error is passed on.
        throw;
    }
    FOpen = true;
}

void TZipArchive::ReadDirectory() {
    const int64_t fileSize = FFile.size();
    // A file no longer than an empty end record cannot be an archive.
    if (fileSize <= EndRecordSize) CannotOpen();

    // The end record is the last "PK\5\6" within the record's size plus the longest comment.
    const int64_t tail = std::min<int64_t>(fileSize, EndRecordSize + MaxCommentLength);
    if (!FFile.seek(fileSize - tail)) CannotOpen();
    const QByteArray last = ReadExact(FFile, tail);
    int64_t found = -1;
    // The search runs backwards from the end, so the last occurrence wins.
    for (int64_t i = tail - 4; i >= 0; --i) {
        if (Le32(last.constData() + i) == EndSignature) {
            found = i;
            break;
        }
    }
    // The record that was found must fit wholly within the bytes read.
    if (found < 0 || found + EndRecordSize > tail) CannotOpen();
    const char* e = last.constData() + found;
    TEndOfCentralDir& end = FDirectory.End;
    end.DiskNumber = Le16(e + 4);
    end.CentralDirDisk = Le16(e + 6);
    end.EntriesThisDisk = Le16(e + 8);
    end.TotalEntries = Le16(e + 10);
    end.CentralDirSize = Le32(e + 12);
    end.CentralDirOffset = Le32(e + 16);
    end.CommentLength = Le16(e + 20);

    if (!FFile.seek(end.CentralDirOffset)) CannotOpen();
    // Headers are read one after another from the directory offset, TotalEntries times.
    for (int i = 0; i < end.TotalEntries; ++i) {
        const QByteArray h = ReadExact(FFile, CentralHeaderSize);
        const char* p = h.constData();
        if (Le32(p) != CentralSignature) CannotOpen();
        TZipEntry entry;
        TCentralDirectoryFile& c = entry.Central;
        c.VersionMadeBy = Le16(p + 4);
        const TNameLengths lengths = ReadFileHeader(FFile, p + 6, c);
        const uint16_t commentLength = Le16(p + 32);
        c.ExternalAttributes = Le32(p + 38);
        c.LocalHeaderOffset = Le32(p + 42);
        // Skips the extra field and the comment to reach the next header.
        if (!FFile.seek(FFile.pos() + lengths.Extra + commentLength)) CannotOpen();
        FDirectory.Entries.Add(entry);
    }

    for (int i = 0; i < FDirectory.Entries.Count(); ++i) {
        TZipEntry& entry = FDirectory.Entries[i];
        if (!FFile.seek(entry.Central.LocalHeaderOffset)) CannotOpen();
        const QByteArray h = ReadExact(FFile, LocalHeaderSize);
        const char* p = h.constData();
        if (Le32(p) != LocalSignature) CannotOpen();
        TLocalFile& l = entry.Local;
        const TNameLengths lengths = ReadFileHeader(FFile, p + 4, l);
        // The local name and extra lengths may differ from the central ones, so the data offset is
        // computed from the local header's own lengths.
        l.DataOffset =
            int64_t(entry.Central.LocalHeaderOffset) + LocalHeaderSize + lengths.Name + lengths.Extra;
    }
}

std::unique_ptr<TZipStream> TZipArchive::OpenFile(const QString& fileName) {
    // Returns null for a closed archive or an unknown name; a folder or an unsupported method
    // throws instead.
    if (!FOpen) return nullptr;
    const TZipEntry* entry = FDirectory.Entries.Find(fileName);
    if (!entry) return nullptr;
    if (entry->IsFolder()) throw EZipError("Can't get the stream for folder");
    auto window =
        std::make_unique<TZipSubStream>(FFile, entry->Local.DataOffset, entry->Local.CompressedSize);
    switch (entry->Central.CompressionMethod) {
    case 0:
        // Method 0 is stored data, read as it stands.
        return window;
    case 8:
        return std::make_unique<TZipInflateStream>(std::move(window));
    default:
        throw EZipError("Unsupported compression method");
    }
}

QString ExtractExeFromZip(const QString& zipFileName, int64_t maxSize) {
    // On Linux the program carries no extension: X.zip holds "X".
    const QFileInfo zipInfo(zipFileName);
    // Example: "/tmp/u/Tallyrix.zip" gives the target "/tmp/u/Tallyrix" and the entry name
    // "Tallyrix".
    const QString target = zipInfo.path() + u'/' + zipInfo.completeBaseName();
    const QString entryName = zipInfo.completeBaseName();

    QFile out(target);
    // Never write through a link someone left at the target's place.
    if (QFileInfo(target).isSymLink()) QFile::remove(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EZipError("Cannot create " + target.toStdString());

    bool complete = false;
    try {
        TZipArchive archive;
        archive.OpenArchive(zipFileName);
        const TZipEntry* entry = archive.ZipEntries().Find(entryName);
        // Link entries and entries larger than maxSize are not extracted, which leaves complete
        // false.
        if (entry && !entry->IsLink() && int64_t(entry->Central.UncompressedSize) <= maxSize) {
            std::unique_ptr<TZipStream> stream = archive.OpenFile(entryName);
            int64_t left = entry->Central.UncompressedSize;
            QByteArray buffer(64 * 1024, Qt::Uninitialized);
            while (stream && left > 0) {
                // Never asks for more than the declared size remaining, so reading stops exactly
                // there.
                const int64_t got = stream->Read(buffer.data(), std::min<int64_t>(left, buffer.size()));
                if (got <= 0) break;
                if (out.write(buffer.constData(), got) != got) break;
                left -= got;
            }
            // Counts as complete only when exactly the declared number of bytes was written.
            complete = stream && left == 0;
        }
    } catch (const EZipError&) {
        complete = false;
    }
    out.close();
    // Any failure yields an empty name.
    if (!complete || !QFileInfo::exists(target)) return QString();
    // Mode 0755: the owner may write, and everyone may read and run.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return target;
}

} // namespace tallyrix
