// Whole-file writes that never leave a half-written file behind: every byte is checked on its way
// to the disk (a full disk is reported by write, fsync or close, and any of them fails the save).
#include "platform/FileIO.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyrix {

namespace {

qint64 gFailAfterBytes = -1;
bool gTemporaryRefused = false;

// Writes all of data at the file's current position, retrying short writes and interruptions.
// The test seam limits how much new content gets through: alreadyWritten is what this content
// has put on the disk before, so a content written in several blocks stops at the same byte.
bool WriteAll(int fd, const char* data, qint64 size, bool newContent, qint64 alreadyWritten = 0) {
    qint64 limit = size;
    if (newContent && gFailAfterBytes >= 0 && gFailAfterBytes - alreadyWritten < size)
        limit = std::max<qint64>(0, gFailAfterBytes - alreadyWritten);
    qint64 done = 0;
    while (done < limit) {
        const ssize_t n = ::write(fd, data + done, std::size_t(limit - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        done += n;
    }
    if (limit < size) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

// Closing reports delayed write errors on some file systems (NFS): it counts like a failed write.
bool CloseChecked(int fd) {
    return ::close(fd) == 0 || errno == EINTR;
}

// Makes a rename reach the disk with the folder's entry.
void SyncFolderOf(const QByteArray& target) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Rewrites an existing file in place, for a folder that takes no new file. The space for the new
// content is reserved before the first byte changes; should a write fail anyway, the old content
// (which fits in the blocks the file already has) is written back.
bool WriteInPlace(const QByteArray& target, const QByteArray& bytes) {
    QFile old(QFile::decodeName(target));
    if (!old.open(QIODevice::ReadOnly)) return false;
    const QByteArray previous = old.readAll();
    if (old.error() != QFileDevice::NoError) return false;
    old.close();

    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    if (bytes.size() > previous.size()) {
        const int reserved = ::posix_fallocate(fd, 0, bytes.size());
        // File systems without preallocation (EOPNOTSUPP) get the plain write and its checks.
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
            // A failed reservation may have grown the file: back to the old size.
            (void)::ftruncate(fd, previous.size());
            CloseChecked(fd);
            return false;
        }
    }
    bool ok = ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes.constData(), bytes.size(), true) &&
              ::ftruncate(fd, bytes.size()) == 0 && ::fsync(fd) == 0;
    if (!ok) {
        // Put the old content back: it fits in the blocks the file held before.
        if (::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, previous.constData(), previous.size(), false))
            (void)(::ftruncate(fd, previous.size()) == 0 && ::fsync(fd) == 0);
    }
    ok = CloseChecked(fd) && ok;
    return ok;
}

} // namespace

// Blocks smaller than this are gathered before they go to the disk. A quarter of a megabyte per
// write costs the system no more than larger ones, and the gathering buffer is fresh memory that a
// small document would fault in only to write it once.
constexpr qsizetype kWriteBlock = 1 << 18;

TAtomicFileWriter::TAtomicFileWriter(const QString& fileName) {
    if (fileName.isEmpty()) {
        FFailed = true;
        return;
    }
    // A link is followed: the file it points to gets the new content, the link stays.
    const QFileInfo named(fileName);
    const QString resolved = named.isSymLink() && named.exists() ? named.canonicalFilePath() : fileName;
    FTarget = QFile::encodeName(resolved);
    struct stat info {};
    FExisted = ::stat(FTarget.constData(), &info) == 0;
    // Only regular files are replaced: a folder, a device or a pipe under that name is not ours.
    if (FExisted && !S_ISREG(info.st_mode)) {
        FFailed = true;
        return;
    }
    // A new file gets the usual permissions (the umask applies); a replaced one keeps its own.
    mode_t mode = info.st_mode & 07777;
    if (!FExisted) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    for (int attempt = 0; attempt < 16 && FFd < 0; ++attempt) {
        FTemporary = FTarget + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (gTemporaryRefused) {
            errno = EACCES;
            break;
        }
        FFd = ::open(FTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (FFd < 0 && errno != EEXIST && errno != EINTR) break;
    }
    if (FFd >= 0) {
        if (::fchmod(FFd, mode) != 0) FFailed = true;
        return;
    }
    FTemporary.clear();
    // A folder that takes no new file: an existing file the user may write is rewritten in place
    // at the end, so its content is gathered here. A read-only file system takes neither.
    const bool folderRefused = errno == EACCES || errno == EPERM;
    FInPlace = folderRefused && FExisted && ::access(FTarget.constData(), W_OK) == 0;
    if (!FInPlace) FFailed = true;
}

TAtomicFileWriter::~TAtomicFileWriter() {
    Discard();
}

void TAtomicFileWriter::Discard() {
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    if (!FTemporary.isEmpty()) {
        ::unlink(FTemporary.constData());
        FTemporary.clear();
    }
    FPending.clear();
    FFailed = true;
}

bool TAtomicFileWriter::Flush() {
    if (FFailed) return false;
    if (FFd < 0 || FPending.isEmpty()) return true;
    if (!WriteAll(FFd, FPending.constData(), FPending.size(), true, FWritten)) {
        Discard();
        return false;
    }
    FWritten += FPending.size();
    FPending.resize(0); // keeps the capacity for the next block
    StartWriteback();
    return true;
}

void TAtomicFileWriter::StartWriteback() {
#if defined(__linux__)
    // A large file would otherwise sit in memory until Commit and then go to the disk in one
    // piece while the program waits; started as it comes, the disk works while the rest is made
    // and Commit's fsync (which still waits for every byte) finds little left. Only a hint: a
    // system that refuses it changes nothing, and write errors still surface at the fsync.
    constexpr qint64 kStep = qint64(8) << 20;
    if (FFd < 0 || FWritten - FWriteback < kStep) return;
    ::sync_file_range(FFd, FWriteback, FWritten - FWriteback, SYNC_FILE_RANGE_WRITE);
    FWriteback = FWritten;
#endif
}

bool TAtomicFileWriter::Write(const char* data, qint64 size) {
    if (FFailed) return false;
    if (size <= 0) return true;
    if (!FInPlace && size >= kWriteBlock) {
        // A large block goes to the disk as it is, without a copy.
        if (!Flush()) return false;
        if (!WriteAll(FFd, data, size, true, FWritten)) {
            Discard();
            return false;
        }
        FWritten += size;
        StartWriteback();
        return true;
    }
    if (!FInPlace && FPending.capacity() < kWriteBlock) FPending.reserve(kWriteBlock + kWriteBlock / 4);
    FPending.append(data, size);
    return FInPlace || FPending.size() < kWriteBlock || Flush();
}

bool TAtomicFileWriter::Commit() {
    if (FFailed) return false;
    if (FInPlace) {
        const bool ok = WriteInPlace(FTarget, FPending);
        FPending.clear();
        FFailed = true; // done either way
        return ok;
    }
    bool ok = Flush() && ::fsync(FFd) == 0;
    if (FFd >= 0) {
        ok = CloseChecked(FFd) && ok;
        FFd = -1;
    }
    if (ok) ok = ::rename(FTemporary.constData(), FTarget.constData()) == 0;
    if (!ok) {
        Discard();
        return false;
    }
    FTemporary.clear();
    FFailed = true; // committed: nothing more goes to this file
    SyncFolderOf(FTarget);
    return true;
}

bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
    TAtomicFileWriter writer(fileName);
    return writer.Write(bytes) && writer.Commit();
}

bool IsSameFile(const QString& a, const QString& b) {
    struct stat first {
    }, second{};
    if (::stat(QFile::encodeName(a).constData(), &first) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

qint64 ReadFileAt(int handle, char* data, qint64 size, qint64 offset) {
    if (handle < 0 || size < 0 || offset < 0) return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(handle, data + done, std::size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break; // the end of the file
        done += n;
    }
    return done;
}

namespace detail {
void SetWriteFailureForTests(qint64 failAfterBytes) {
    gFailAfterBytes = failAfterBytes;
}

void SetTemporaryFilesRefusedForTests(bool refused) {
    gTemporaryRefused = refused;
}
} // namespace detail

} // namespace tallyrix
