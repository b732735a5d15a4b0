/*
 * Keeps one record for the whole process: Initialize stores the program folder with a trailing
 * slash and the version, extended by a tag from origin.txt, and ApplyStoredAddresses replaces the
 * update and notice addresses with stored values once a store is set.
 */
#include "app/MyApp.h"

#include "settings/Storage.h"

#include <QFile>

namespace tallyrix {

TMyApp& TMyApp::Instance() {
    static TMyApp app;
    return app;
}

void TMyApp::Initialize(const QString& programFolder, const QString& fileVersion) {
    FAppPath = programFolder.endsWith(u'/') ? programFolder : programFolder + u'/';
    FVersion = fileVersion;
    QFile origin(FAppPath + QStringLiteral("origin.txt"));
    if (origin.open(QIODevice::ReadOnly)) {
        // Only the first line counts, read up to 4096 bytes; with its line ends removed it is cut
        // to 50 characters, so a tag "beta" turns version X into "X-beta".
        const QString first = QString::fromUtf8(origin.readLine(4096)).remove(u'\n').remove(u'\r');
        const QString tag = first.left(50).trimmed();
        if (!tag.isEmpty()) FVersion += u'-' + tag;
    }
}

void TMyApp::ApplyStoredAddresses() {
    if (!FAppStore) return;
    const struct {
        const char* Key;
        QString* Value;
    } addresses[] = {{"VersionURL", &FVersionURL},
                     {"DownloadURL", &FDownloadURL},
                     {"DownloadWebURL", &FDownloadWebURL},
                     {"UsageNoticeURL", &FUsageNoticeURL}};
    for (const auto& address : addresses)
        *address.Value = FAppStore->ReadString(QString::fromLatin1(address.Key), *address.Value);
}

} // namespace tallyrix
