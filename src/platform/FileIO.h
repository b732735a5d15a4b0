#pragma once

#include <QByteArray>
#include <QString>

namespace tallyrix {

// Writes bytes as the whole new content of fileName. Afterwards the file holds either the complete
// new content or, when false is returned, exactly what it held before (or does not exist, when it
// did not).
//
// The new content goes to a temporary file in the same folder that is synced and renamed over the
// old file. When no file can be created in that folder (a folder the user may not write to) but
// the old file itself is writable, the file is rewritten in place: the space for the new content
// is reserved first, and when a write fails the old content is put back before false is returned.
bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes);

// The same promise for content produced a block at a time, so that a large file is never held in
// memory whole: Write appends (gathered into blocks of about a megabyte on their way to the
// temporary file), Commit makes the content the file's. Any failure, and a writer destroyed
// without Commit, leaves the old file as it was and removes the temporary file; after a failure
// every later call returns false. (Only the in-place rewrite of a folder that takes no new file
// has to gather the whole content before it writes.)
class TAtomicFileWriter {
public:
    explicit TAtomicFileWriter(const QString& fileName);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    bool Commit();
    // False once a write failed, or after Commit.
    bool isWritable() const { return !FFailed; }

private:
    bool Flush();
    void Discard();
    // Asks the system to start writing what was handed over so far, every few megabytes.
    void StartWriteback();

    QByteArray FTarget;    // the file named, links resolved
    QByteArray FTemporary; // the new file beside it, while it exists
    QByteArray FPending;   // written but not yet on its way to the disk
    qint64 FWritten = 0;   // bytes already handed to the temporary file
    qint64 FWriteback = 0; // bytes up to which writing to the disk was started
    int FFd = -1;
    bool FExisted = false;
    bool FInPlace = false;
    bool FFailed = false;
};

// True when both paths name one existing file, also through links or another spelling of the
// path (same device and inode).
bool IsSameFile(const QString& a, const QString& b);

// Reads up to size bytes at offset of the open file handle into data without moving the file's
// position, so that two threads may read two parts of one file at once; retries interrupted and
// short reads. Returns the bytes read (fewer at the end of the file), or -1 on an error or where
// the system has no such read.
qint64 ReadFileAt(int handle, char* data, qint64 size, qint64 offset);

namespace detail {
// For tests: the next writes of new content stop after failAfterBytes bytes with "no space left",
// as on a full disk. A negative value (the default) lets every write through.
void SetWriteFailureForTests(qint64 failAfterBytes);
// For tests: no temporary file can be created beside the target (as in a folder the user may not
// write to), also for root.
void SetTemporaryFilesRefusedForTests(bool refused);
} // namespace detail

} // namespace tallyrix
