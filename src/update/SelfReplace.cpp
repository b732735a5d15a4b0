// The self-replacement half of the update: a setup start copies the running program over the
// installed one and starts it. Kept apart from the download half so that a start of the program
// links none of the network and signature code.
#include "update/SelfUpdater.h"

#include "platform/Elevation.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace tallyrix {

namespace {

int gCopyPauseMs = 1000;
int gStartPauseMs = 500;

} // namespace

void TSelfUpdater::SetPausesForTests(int copyPauseMs, int startPauseMs) {
    gCopyPauseMs = copyPauseMs;
    gStartPauseMs = startPauseMs;
}

QString TSelfUpdater::BackupName(const QString& dest) {
    const QFileInfo info(dest);
    const QString suffix = info.suffix();
    const QString base = info.path() + u'/' + info.completeBaseName();
    return suffix.isEmpty() ? base + QStringLiteral("_previous")
                            : base + QStringLiteral("_previous.") + suffix;
}

bool TSelfUpdater::CopyMe(const QString& source, const QString& dest) {
    if (!TElevation::IsElevated()) return false;
    // Only an installed program is replaced: the target must already be a regular file.
    const QFileInfo target(dest);
    if (!target.exists() || !target.isFile() || !QFileInfo(source).isFile()) return false;
    const QString installed = target.canonicalFilePath();
    const QString backup = BackupName(installed);
    const QString fresh = installed + QStringLiteral(".new");
    for (int attempt = 0; attempt < 4; ++attempt) {
        QThread::msleep(gCopyPauseMs);
        QFile::remove(backup);
        QFile::copy(installed, backup);
        // The new program is written beside the old one and renamed over it, so the installed
        // program is never half-written, even while it runs.
        QFile::remove(fresh);
        if (!QFile::copy(source, fresh)) continue;
        QFile::setPermissions(fresh, QFileInfo(installed).permissions() | QFile::ExeOwner | QFile::ReadOwner);
        if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(installed).constData()) == 0)
            return true;
        QFile::remove(fresh);
    }
    return false;
}

bool TSelfUpdater::StartMe(const QString& location) {
    QThread::msleep(gStartPauseMs);
    if (!QFileInfo::exists(location)) return false;
    return TElevation::StartAsUser(location);
}

bool RunSetupStart(const QStringList& args, bool* attempted) {
    if (args.size() != 2 || args[0] != u"setup") return false;
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (TSelfUpdater::CopyMe(self, args[1]) && TSelfUpdater::StartMe(args[1])) return true;
    if (attempted) *attempted = true;
    return false;
}

} // namespace tallyrix
