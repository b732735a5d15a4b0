// Whole-file writes that never leave a half-written file behind: every byte is checked on its way
// to the disk (a full disk is reported by write, fsync or close, and any of them fails the save).
#include "platform/FileIO.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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
// The test seam limits how much new content gets through.
bool WriteAll(int fd, const char* data, qint64 size, bool newContent) {
    qint64 limit = size;
    if (newContent && gFailAfterBytes >= 0 && gFailAfterBytes < size) limit = gFailAfterBytes;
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

// Through a new file beside the target, renamed over it once every byte is on the disk. Sets
// folderWritable to false when no file could be created in the folder at all.
bool WriteThroughTemporary(const QByteArray& target, const QByteArray& bytes, mode_t mode,
                           bool& folderWritable) {
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = target + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (gTemporaryRefused) {
            errno = EACCES;
            break;
        }
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST && errno != EINTR) break;
    }
    if (fd < 0) {
        folderWritable = errno != EACCES && errno != EPERM && errno != EROFS;
        // A read-only file system takes no in-place write either.
        if (errno == EROFS) folderWritable = true;
        return false;
    }
    folderWritable = true;
    bool ok =
        ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes.constData(), bytes.size(), true) && ::fsync(fd) == 0;
    ok = CloseChecked(fd) && ok;
    if (ok) ok = ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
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

bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
    if (fileName.isEmpty()) return false;
    // A link is followed: the file it points to gets the new content, the link stays.
    const QFileInfo named(fileName);
    const QString resolved = named.isSymLink() && named.exists() ? named.canonicalFilePath() : fileName;
    const QByteArray target = QFile::encodeName(resolved);
    struct stat info {};
    const bool exists = ::stat(target.constData(), &info) == 0;
    // Only regular files are replaced: a folder, a device or a pipe under that name is not ours.
    if (exists && !S_ISREG(info.st_mode)) return false;
    // A new file gets the usual permissions (the umask applies); a replaced one keeps its own.
    mode_t mode = info.st_mode & 07777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool folderWritable = true;
    if (WriteThroughTemporary(target, bytes, mode, folderWritable)) return true;
    if (!folderWritable && exists && ::access(target.constData(), W_OK) == 0)
        return WriteInPlace(target, bytes);
    return false;
}

bool IsSameFile(const QString& a, const QString& b) {
    struct stat first {
    }, second{};
    if (::stat(QFile::encodeName(a).constData(), &first) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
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
