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

// True when both paths name one existing file, also through links or another spelling of the
// path (same device and inode).
bool IsSameFile(const QString& a, const QString& b);

namespace detail {
// For tests: the next writes of new content stop after failAfterBytes bytes with "no space left",
// as on a full disk. A negative value (the default) lets every write through.
void SetWriteFailureForTests(qint64 failAfterBytes);
// For tests: no temporary file can be created beside the target (as in a folder the user may not
// write to), also for root.
void SetTemporaryFilesRefusedForTests(bool refused);
} // namespace detail

} // namespace tallyrix
