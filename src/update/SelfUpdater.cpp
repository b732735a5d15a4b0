/*
 * Runs the download half of an update. DoUpdate fetches and parses the version file, compares
 * versions and, for a newer one, shows the update window with a callback bound to Proceed. The
 * setup name, URL, parameters and parsed offer that DoUpdate stores are what Proceed reads later,
 * so DoUpdate must come first. Proceed downloads the package into a private per-user folder,
 * checks it with TPackageSignature, extracts the program, starts it elevated and then calls the
 * terminate hook.
 */
#include "update/SelfUpdater.h"

#include "platform/Elevation.h"
#include "platform/SpecialFolders.h"
#include "update/HttpClient.h"
#include "update/PackageSignature.h"
#include "update/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyrix {

TSelfUpdater::TSelfUpdater(TShowUpdateProc showUpdate) : FShowUpdate(std::move(showUpdate)) {
    // The quit is queued, so it runs only once control returns to the event loop, after Proceed
    // and the window's own handling have finished.
    FTerminate = [] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    };
}

uint16_t TSelfUpdater::DoUpdate(const QString& Version, const QString& VersionURL, const QString& SetupURL,
                                const QString& SpecialParams, const QString& SetupName,
                                const QString& ProductURL) {
    FSetupName = SetupName;
    FSetupURL = SetupURL;
    FParameters = SpecialParams;

    QByteArray body;
    if (THttpClient::Get(QUrl(VersionURL), VersionTimeoutMs, MaxVersionFileSize, &body) != THttpResult::Ok)
        return UpdateNotDone;
    FOffer = TVersionInfo::Parse(body);
    // Versions are compared as text, and an empty or unparsed offered version never counts as
    // newer, so an unreadable file reads as up to date.
    if (!TVersionInfo::IsNewer(FOffer.Version, Version)) return UpdateUpToDate;

    // The callback captures this, so the updater must outlive the window that may call it.
    const TUpdateProceedProc proceed =
        [this](const TUpdateProgressProc& progress, const TUpdateCancelProc& cancel,
               const TUpdateFailureProc& failure) { return Proceed(progress, cancel, failure); };
    const TUpdateModalResult answer = FShowUpdate(FOffer.Version, FOffer.Description, proceed, ProductURL,
                                                  ProductURL, TElevation::CanStartElevated());
    switch (answer) {
    case TUpdateModalResult::Ok:
        return UpdateStarted;
    case TUpdateModalResult::Abort:
        return UpdateFailed;
    default:
        return UpdateNotDone;
    }
}

QString TSelfUpdater::DownloadFolder() {
    // A folder of our own, not the shared temporary folder itself: nobody else may place a link
    // or a file where the package and the program are written.
    const QString folder =
        TSpecialFolders::Temp() + QStringLiteral("/tallyrix-update-") + QString::number(geteuid());
    const QByteArray native = QFile::encodeName(folder);
    // An already existing folder is accepted here and judged below by its real owner and mode.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return QString();
    struct stat info {};
    // lstat does not follow links, so a link in the folder's place fails S_ISDIR. A folder with
    // mode 0755 gives 0755 & 0077 = 055 and is refused.
    if (lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 0077) != 0)
        return QString();
    return folder;
}

bool TSelfUpdater::Proceed(const TUpdateProgressProc& aProgressProc, const TUpdateCancelProc& aCancelProc,
                           const TUpdateFailureProc& aFailureProc) {
    const auto report = [&] {
        if (aFailureProc) aFailureProc();
    };
    const QString folder = DownloadFolder();
    // A package the version file does not vouch for is not even fetched.
    if (folder.isEmpty() || FSetupName.isEmpty() || FOffer.Sha256.isEmpty() || FOffer.Signature.isEmpty()) {
        report();
        return false;
    }
    // Only the last path part of the setup name is used, so "dir/Tallyrix.zip" is written as
    // folder/Tallyrix.zip.
    const QString package = folder + u'/' + QFileInfo(FSetupName).fileName();
    if (QFileInfo::exists(package) && !QFile::remove(package)) report();

    QFile file(package);
    THttpResult fetched = THttpResult::Failed;
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fetched = THttpClient::Download(QUrl(FSetupURL), file, DownloadTimeoutMs, FMaxPackageSize,
                                        aProgressProc, aCancelProc);
    // The file is closed before verification, so every written byte is in the file that gets
    // hashed.
    file.close();
    if (fetched != THttpResult::Ok) {
        report();
        QFile::remove(package);
        return false;
    }

    // Nothing of the package is extracted or run before its checksum and signature hold.
    QString reason;
    if (!TPackageSignature::Verify(package, FOffer.Sha256, FOffer.Signature, &reason)) {
        report();
        QFile::remove(package);
        return false;
    }

    bool result = false;
    QString program;
    try {
        // The program is unpacked beside the package; an empty name means nothing usable was
        // extracted.
        program = ExtractExeFromZip(package);
    } catch (const EZipError&) {
        program.clear();
    }
    if (!program.isEmpty() && QFileInfo::exists(program)) {
        // The parameter text is split into separate arguments with shell-like quoting by
        // QProcess::splitCommand.
        if (TElevation::StartElevated(program, QProcess::splitCommand(FParameters))) {
            if (FTerminate) FTerminate();
            result = true;
        }
    }
    report();
    return result;
}

} // namespace tallyrix
