#pragma once

// The update check and the self-replacement: fetch the version file, offer a newer version in
// the update window, download and check the package, start the new program with administrator
// rights; and, started as "setup TARGET", copy this program over the installed one.

#include "update/VersionInfo.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace tallyrix {

using TUpdateProgressProc = std::function<void(int position)>;
using TUpdateCancelProc = std::function<bool()>;
using TUpdateFailureProc = std::function<void()>;
using TUpdateProceedProc =
    std::function<bool(const TUpdateProgressProc&, const TUpdateCancelProc&, const TUpdateFailureProc&)>;

// The update window's answers.
enum class TUpdateModalResult { Ok, Cancel, Abort };

// Shows the update window for one offer and returns its modal result. canInstall false: the
// update cannot be started from here (no way to administrator rights), only the download page is
// offered.
using TShowUpdateProc = std::function<TUpdateModalResult(
    const QString& version, const QString& description, const TUpdateProceedProc& proceed,
    const QString& productURLLabel, const QString& productURL, bool canInstall)>;

// Results of DoUpdate.
enum : uint16_t {
    UpdateUpToDate = 0,
    UpdateStarted = 1, // the new program was started and this one is closing
    UpdateFailed = 2,  // failed, refused or cancelled during the download
    UpdateNotDone = 3, // version file not fetched, or "Later"
};

class TSelfUpdater {
public:
    explicit TSelfUpdater(TShowUpdateProc showUpdate);

    uint16_t DoUpdate(const QString& Version, const QString& VersionURL, const QString& SetupURL,
                      const QString& SpecialParams, const QString& SetupName, const QString& ProductURL);
    // The download-and-start step behind "Update Now".
    bool Proceed(const TUpdateProgressProc& aProgressProc, const TUpdateCancelProc& aCancelProc,
                 const TUpdateFailureProc& aFailureProc);

    // The largest package downloaded (default MaxPackageSize).
    void SetMaxPackageSize(int64_t bytes) { FMaxPackageSize = bytes; }
    // Asked once the new program runs; the window closes the application. Default: quit the event loop.
    void SetTerminateProc(std::function<void()> terminate) { FTerminate = std::move(terminate); }
    // The folder the package is downloaded to: a private folder of this user in the temporary folder.
    static QString DownloadFolder();

    // The self-replacement of a setup start: back up dest, copy source over it. Only with
    // administrator rights, and only over an existing program file.
    static bool CopyMe(const QString& source, const QString& dest);
    // Starts the program at location (as the user who authorised the update); false when missing.
    static bool StartMe(const QString& location);
    // The backup name of the installed program: "_previous" before the extension.
    static QString BackupName(const QString& dest);

    // Size caps: the version file and the package.
    static constexpr int64_t MaxVersionFileSize = 64 * 1024;
    static constexpr int64_t MaxPackageSize = 200LL * 1024 * 1024;
    static constexpr int VersionTimeoutMs = 15000;
    static constexpr int DownloadTimeoutMs = 60000;
    // Tests: shorter pauses of the self-replacement (default 1000 ms between copies, 500 ms before a start).
    static void SetPausesForTests(int copyPauseMs, int startPauseMs);

private:
    TShowUpdateProc FShowUpdate;
    std::function<void()> FTerminate;
    QString FSetupName;
    QString FSetupURL;
    QString FParameters;
    TVersionInfo FOffer;
    int64_t FMaxPackageSize = MaxPackageSize;
};

// The setup start of the entry: with exactly the arguments "setup" TARGET, copy the running
// program over TARGET and start it. True when the process should end now; false when it goes on
// as an interactive start with the command line ignored (also when the arguments are no setup start).
bool RunSetupStart(const QStringList& args, bool* attempted);

} // namespace tallyrix
