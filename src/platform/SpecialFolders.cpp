/*
 * Resolves the folders the program uses from a test override, from XDG environment variables or
 * from Qt's standard paths, and passes each path through clean. Each override lives in a
 * function-local static, and an empty one falls through to the real folder. The environment is
 * read again on every call, so a change to it shows on the next call.
 */
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace tallyrix {

namespace {

// FolderCount only sizes the override array and is never a folder itself.
enum Folder { Roaming, Common, Downloads, Documents, Temp, FolderCount };

QString& overrideFor(Folder f) {
    static QString overrides[FolderCount];
    return overrides[f];
}

// The loop trims trailing slashes but keeps a lone "/", since it stops at size 1. For example
// "/tmp/" becomes "/tmp" and "/" stays "/".
QString clean(const QString& path) {
    QString p = QDir::cleanPath(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString resolve(Folder f) {
    const QString& o = overrideFor(f);
    if (!o.isEmpty()) return clean(o);
    switch (f) {
    case Roaming: {
        const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
        return clean(xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : xdg);
    }
    case Common: {
        const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
        // Only the first entry before a colon counts: "/a:/b" gives "/a". A leading colon leaves
        // it empty, which falls back to /etc/xdg.
        const QString first = dirs.section(QLatin1Char(':'), 0, 0);
        return clean(first.isEmpty() ? QStringLiteral("/etc/xdg") : first);
    }
    case Downloads:
        return clean(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    case Documents:
        return clean(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    case Temp:
        return clean(QDir::tempPath());
    case FolderCount:
        break;
    }
    // Reached only for FolderCount.
    return {};
}

} // namespace

QString TSpecialFolders::RoamingAppData() {
    return resolve(Roaming);
}
QString TSpecialFolders::CommonAppData() {
    return resolve(Common);
}
namespace {
QStringList& CommonDataOverride() {
    static QStringList folders;
    return folders;
}
} // namespace

// Empty entries from the environment are skipped, so "/opt/share::/usr/share" yields two folders.
// An override list is used as given and cleaned just like the environment's entries.
QStringList TSpecialFolders::CommonDataFolders() {
    QStringList folders;
    if (!CommonDataOverride().isEmpty()) {
        folders = CommonDataOverride();
    } else {
        const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
        folders = dirs.isEmpty() ? QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}
                                 : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    }
    for (QString& f : folders)
        f = clean(f);
    return folders;
}

// Stored uncleaned; CommonDataFolders cleans the entries each time it reads them.
void TSpecialFolders::SetCommonDataFolders(const QStringList& folders) {
    CommonDataOverride() = folders;
}

QString TSpecialFolders::Downloads() {
    return resolve(Folder::Downloads);
}
QString TSpecialFolders::Documents() {
    return resolve(Folder::Documents);
}
QString TSpecialFolders::Temp() {
    return resolve(Folder::Temp);
}

void TSpecialFolders::SetRoamingAppData(const QString& path) {
    overrideFor(Roaming) = path;
}
void TSpecialFolders::SetCommonAppData(const QString& path) {
    overrideFor(Common) = path;
}
void TSpecialFolders::SetDownloads(const QString& path) {
    overrideFor(Folder::Downloads) = path;
}
void TSpecialFolders::SetDocuments(const QString& path) {
    overrideFor(Folder::Documents) = path;
}
void TSpecialFolders::SetTemp(const QString& path) {
    overrideFor(Folder::Temp) = path;
}

} // namespace tallyrix
