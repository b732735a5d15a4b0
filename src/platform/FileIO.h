#pragma once

#include <QByteArray>
#include <QString>

namespace tallyrix {

// Writes bytes as the whole new content of fileName through a temporary file in the same folder
// that is synced and renamed over the old file, so that a failed or interrupted write leaves the
// previous file whole. False when the file could not be written.
bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes);

} // namespace tallyrix
