// The update check end to end against a real HTTP server on 127.0.0.1: version files and
// packages made here, signed with a key made for the run; the program start is captured.

#include "update/HttpClient.h"
#include "update/PackageSignature.h"
#include "update/VersionInfo.h"
#include "update/SelfUpdater.h"

#include "platform/Elevation.h"
#include "platform/SpecialFolders.h"

#include "UpdateTestSupport.h"

#include <QDir>
#include <QFileInfo>

using namespace tallyrix;
using namespace tallyrix::test;

namespace {

// Each case feeds raw bytes to TVersionInfo::Parse and checks both fields. Names match without
// regard to case, and the value is everything after the first equals sign, so "Description=a=b"
// yields "a=b". CRLF, LF and a lone CR each end a line, and values keep their spaces. A line
// without a name or without an equals sign is skipped. Bytes decode as Windows-1252, so 0xE9
// becomes é and 0x80 becomes the euro sign. A name that never appears leaves a null QString.
TEST(VersionInfoTest, ReadsNamesWithoutCaseUpToTheFirstEqualsSign) {
    struct {
        const char* Name;
        QByteArray Text;
        QString Version;
        QString Description;
    } const cases[] = {
        {"crlf", "version=3.4.3.0\r\ndescription=Fixes\r\n", QStringLiteral("3.4.3.0"),
         QStringLiteral("Fixes")},
        {"lf and cr", "Description=a=b\rVERSION=2\n", QStringLiteral("2"), QStringLiteral("a=b")},
        {"untrimmed value", "version= 3.0 \n", QStringLiteral(" 3.0 "), QString()},
        {"missing names", "other=1\nversion\n=x\n", QString(), QString()},
        {"windows-1252", "description=caf\xe9 \x80\n", QString(), QStringLiteral("caf\u00e9 \u20ac")},
        {"empty", "", QString(), QString()},
    };
    for (const auto& c : cases) {
        const TVersionInfo info = TVersionInfo::Parse(c.Text);
        EXPECT_EQ(info.Version, c.Version) << c.Name;
        EXPECT_EQ(info.Description, c.Description) << c.Name;
    }
}

TEST(VersionInfoTest, VersionsCompareAsText) {
    struct {
        const char* Offered;
        const char* Current;
        bool Newer;
    } const cases[] = {
        {"3.4.4.0", "3.4.3.0", true},
        {"3.4.3.0", "3.4.3.0", false},
        {"3.4.10.0", "3.4.9.0", false},
        {"3.9.0.0", "3.10.0.0", true},
        {"", "3.4.3.0", false},
        {"3.4.3.0-partner", "3.4.3.0", true},
        {"3.4.3.0", "3.4.3.0-partner", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TVersionInfo::IsNewer(QString::fromLatin1(c.Offered), QString::fromLatin1(c.Current)),
                  c.Newer)
            << c.Offered << " vs " << c.Current;
}

// Percent turns received out of total into a whole percentage, rounding halves to the even
// neighbour. 3/200 is 1.5 and gives 2, 5/200 is 2.5 and also gives 2, and 7/200 is 3.5 and gives
// 4. A zero total gives 100, and more than the total is capped at 100.
TEST(HttpClientTest, PercentRoundsHalvesToEvenAndFallsBackTo100) {
    struct {
        int64_t Received, Total;
        int Percent;
    } const cases[] = {{0, 100, 0}, {50, 100, 50}, {1, 200, 0},     {3, 200, 2},    {5, 200, 2},
                       {7, 200, 4}, {10, 0, 100},  {150, 100, 100}, {100, 100, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(THttpClient::Percent(c.Received, c.Total), c.Percent) << c.Received << "/" << c.Total;
}

// How the fake update window answers. Later closes it without downloading. UpdateNow downloads and
// never cancels. CancelDuringDownload answers yes to every cancel query during the download.
enum class TWindow { Later, UpdateNow, CancelDuringDownload };

class SelfUpdaterTest : public ::testing::Test {
protected:
    // Each test gets a served folder, the run's public key as the build key, a private temp
    // folder, pretended root rights (1), and a start hook that records the program and its
    // arguments instead of launching anything. FProgram, a short shell script padded with 20000
    // bytes, is the one file each published package holds.
    void SetUp() override {
        TestApp();
        // TTestServer reports a port only after serve.py has printed one; without it every URL
        // built below points nowhere.
        ASSERT_TRUE(FServer.Running());
        TPackageSignature::SetPublicKey(FKey.PublicKeyBase64());
        TSpecialFolders::SetTemp(FTemp.path());
        TElevation::SetElevatedForTests(1);
        // Returning true reports each start as successful to the updater.
        TElevation::SetStartHook([this](const QString& program, const QStringList& args) {
            FStarted.append(program);
            FStartArgs = args;
            return true;
        });
        FProgram = "#!/bin/sh\necho updated\n" + QByteArray(20000, 'p');
    }
    // These settings are process-wide, so each one is reset here. Otherwise the key, the temp
    // folder, the pretended rights or the capture hook would carry over into the next test.
    void TearDown() override {
        TPackageSignature::SetPublicKey(QString());
        TSpecialFolders::SetTemp(QString());
        TElevation::SetElevatedForTests(-1);
        TElevation::SetPkexecForTests(nullptr);
        TElevation::SetStartHook({});
    }

    // Publishes tallyrix.zip holding the program and a version file naming its checksum and
    // signature (signer: the key that signs; null leaves both lines out).
    void Publish(const QString& version, const TTestKey* signer = nullptr, bool tamper = false) {
        const QString package = FServer.Folder() + QStringLiteral("/tallyrix.zip");
        MakeZip(package, {{QStringLiteral("Tallyrix"), FProgram, true}});
        // The checksum is the SHA-256 of the package file exactly as served, and the signature
        // covers those 32 raw bytes, not their hex text.
        const QByteArray digest = Sha256(ReadFile(package));
        QByteArray info = "version=" + version.toLatin1() + "\r\ndescription=Faster loading\r\n";
        if (signer)
            info += "sha256=" + digest.toHex() + "\r\nsignature=" + signer->SignBase64(digest).toLatin1() +
                    "\r\n";
        FServer.Put(QStringLiteral("tallyrix.inf"), info);
        // Rewriting the package after the version file is published leaves the sha256 and
        // signature lines describing the first archive, so the download no longer matches them.
        if (tamper) MakeZip(package, {{QStringLiteral("Tallyrix"), "#!/bin/sh\nrm -rf ~\n", true}});
    }

    // Runs one update check with a fake window. The lambda records what was shown and whether
    // installing is offered. For Later it returns Cancel without calling proceed. Otherwise it
    // drives proceed with a progress sink, a cancel query and a failure callback, then maps
    // success to Ok, a reported failure to Abort and anything else to Cancel. A maxSize of 0 keeps
    // the updater's own size limit.
    uint16_t Check(TWindow action, const QString& current = QStringLiteral("3.4.9.0"), int64_t maxSize = 0) {
        TSelfUpdater updater([&](const QString& version, const QString& description,
                                 const TUpdateProceedProc& proceed, const QString&, const QString& url,
                                 bool canInstall) {
            FShown = version + u'|' + description + u'|' + url;
            FCanInstall = canInstall;
            if (action == TWindow::Later) return TUpdateModalResult::Cancel;
            bool failed = false;
            const bool ok =
                proceed([&](int percent) { FProgress.append(percent); },
                        [&] { return action == TWindow::CancelDuringDownload; }, [&] { failed = true; });
            if (ok) return TUpdateModalResult::Ok;
            return failed ? TUpdateModalResult::Abort : TUpdateModalResult::Cancel;
        });
        // Counts how often the updater asks the program to quit; a started setup is expected to
        // cause exactly one.
        updater.SetTerminateProc([this] { ++FTerminated; });
        if (maxSize) updater.SetMaxPackageSize(maxSize);
        // The setup command line is one string of quoted parts. The start test expects it split
        // into two arguments, with the space kept inside the second.
        return updater.DoUpdate(
            current, FServer.Url(QStringLiteral("tallyrix.inf")), FServer.Url(QStringLiteral("tallyrix.zip")),
            QStringLiteral("\"setup\" \"/opt/tallyrix dir/tallyrix\""), QStringLiteral("Tallyrix.zip"),
            QStringLiteral("https://tallyrix.example/download/tallyrix"));
    }

    QString Downloaded(const QString& name) const { return TSelfUpdater::DownloadFolder() + u'/' + name; }

    TTestServer FServer;
    TTestKey FKey;
    QTemporaryDir FTemp;
    QByteArray FProgram;
    // Programs handed to the start hook, in order; FStartArgs keeps only the arguments of the last
    // call.
    QStringList FStarted;
    QStringList FStartArgs;
    // Holds version|description|link as last shown by the window; it stays empty if the window
    // never appeared.
    QString FShown;
    bool FCanInstall = false;
    QList<int> FProgress;
    int FTerminated = 0;
};

TEST_F(SelfUpdaterTest, NoOfferWhenTheServerVersionIsNotNewerAsText) {
    for (const char* offered : {"3.4.9.0", "3.4.10.0", ""}) {
        Publish(QString::fromLatin1(offered), &FKey);
        EXPECT_EQ(Check(TWindow::UpdateNow), UpdateUpToDate) << offered;
    }
    FServer.Put(QStringLiteral("tallyrix.inf"), "description=no version line\n");
    EXPECT_EQ(Check(TWindow::UpdateNow), UpdateUpToDate);
    EXPECT_TRUE(FShown.isEmpty());
    EXPECT_TRUE(FStarted.isEmpty());
}

// A missing version file (404) yields UpdateNotDone rather than UpdateFailed. After publishing,
// choosing Later shows the offer but starts nothing and never asks the program to quit.
TEST_F(SelfUpdaterTest, UnreachableVersionFileAndLaterChangeNothing) {
    EXPECT_EQ(Check(TWindow::UpdateNow), UpdateNotDone); // nothing published: 404
    EXPECT_TRUE(FShown.isEmpty());
    Publish(QStringLiteral("3.5.0.0"), &FKey);
    EXPECT_EQ(Check(TWindow::Later), UpdateNotDone);
    EXPECT_EQ(FShown, QStringLiteral("3.5.0.0|Faster loading|https://tallyrix.example/download/tallyrix"));
    EXPECT_TRUE(FStarted.isEmpty());
    EXPECT_EQ(FTerminated, 0);
}

// With pretended root the whole path runs. The package is downloaded and verified, and the program
// is extracted beside the kept package and marked executable. It is then started with setup and
// the install path as two arguments. Progress must end at 100, and the program must be asked to
// quit once.
TEST_F(SelfUpdaterTest, SignedNewerPackageIsExtractedAndStartedAsSetup) {
    Publish(QStringLiteral("3.5.0.0"), &FKey);
    ASSERT_EQ(Check(TWindow::UpdateNow), UpdateStarted);
    ASSERT_EQ(FStarted.size(), 1);
    EXPECT_EQ(FStarted[0], Downloaded(QStringLiteral("Tallyrix")));
    EXPECT_EQ(FStartArgs,
              (QStringList{QStringLiteral("setup"), QStringLiteral("/opt/tallyrix dir/tallyrix")}));
    EXPECT_EQ(ReadFile(FStarted[0]), FProgram);
    EXPECT_TRUE(QFileInfo(FStarted[0]).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(Downloaded(QStringLiteral("Tallyrix.zip")))); // kept after success
    EXPECT_EQ(FTerminated, 1);
    ASSERT_FALSE(FProgress.isEmpty());
    EXPECT_EQ(FProgress.last(), 100);
    EXPECT_TRUE(FCanInstall);
    // The private download folder is this user's only.
    EXPECT_EQ(QFileInfo(TSelfUpdater::DownloadFolder()).permissions() &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFileDevice::Permissions());
}

// Without root, the start goes through pkexec. pkexec is the program, /usr/bin/env is its first
// argument, and the extracted program with its two setup arguments are the last three. With an
// empty pkexec path canInstall is false, so the window can only offer the link; Later is chosen
// and nothing starts.
TEST_F(SelfUpdaterTest, WithoutRootTheStartGoesThroughPkexecOrOnlyTheLinkIsOffered) {
    TElevation::SetElevatedForTests(0);
    const QString pkexec = QStringLiteral("/usr/bin/pkexec");
    TElevation::SetPkexecForTests(&pkexec);
    Publish(QStringLiteral("3.5.0.0"), &FKey);
    ASSERT_EQ(Check(TWindow::UpdateNow), UpdateStarted);
    ASSERT_EQ(FStarted, QStringList{pkexec});
    ASSERT_GE(FStartArgs.size(), 4);
    EXPECT_EQ(FStartArgs.first(), QStringLiteral("/usr/bin/env"));
    EXPECT_EQ(FStartArgs.mid(FStartArgs.size() - 3),
              (QStringList{Downloaded(QStringLiteral("Tallyrix")), QStringLiteral("setup"),
                           QStringLiteral("/opt/tallyrix dir/tallyrix")}));

    const QString none;
    TElevation::SetPkexecForTests(&none);
    FStarted.clear();
    EXPECT_EQ(Check(TWindow::Later), UpdateNotDone);
    EXPECT_FALSE(FCanInstall);
    EXPECT_TRUE(FStarted.isEmpty());
}

// Each case publishes a package that must be refused: contents changed after signing, no checksum
// or signature lines, a signature by a key the build does not hold, or a build key that does not
// match the signer. Every case must end in UpdateFailed, with neither the package nor the program
// left in the download folder and no quit request.
TEST_F(SelfUpdaterTest, PackagesThatDoNotVerifyAreRefusedBeforeExtraction) {
    TTestKey stranger;
    struct {
        const char* Name;
        const TTestKey* Signer;
        bool Tamper;
        QString BuildKey;
    } const cases[] = {
        {"tampered package", &FKey, true, FKey.PublicKeyBase64()},
        {"missing checksum and signature", nullptr, false, FKey.PublicKeyBase64()},
        {"signed by another key", &stranger, false, FKey.PublicKeyBase64()},
        {"no key in the build", &FKey, false, QString()},
    };
    for (const auto& c : cases) {
        Publish(QStringLiteral("3.5.0.0"), c.Signer, c.Tamper);
        // The build key is set again on every pass after Publish, so no case inherits the previous
        // case's key or SetUp's.
        TPackageSignature::SetPublicKey(c.BuildKey.isEmpty() ? QStringLiteral("AAAA") : c.BuildKey);
        EXPECT_EQ(Check(TWindow::UpdateNow), UpdateFailed) << c.Name;
        EXPECT_TRUE(FStarted.isEmpty()) << c.Name;
        EXPECT_FALSE(QFileInfo::exists(Downloaded(QStringLiteral("Tallyrix.zip")))) << c.Name;
        EXPECT_FALSE(QFileInfo::exists(Downloaded(QStringLiteral("Tallyrix")))) << c.Name;
        EXPECT_EQ(FTerminated, 0) << c.Name;
    }
}

// Cancelling during the download fails and removes the partial package, after at least one
// progress report. The size cap is inclusive: a limit one byte below the package size fails, while
// a limit equal to it lets the update start.
TEST_F(SelfUpdaterTest, CancelledOrOversizedDownloadsFailAndLeaveNothing) {
    FProgram += QByteArray(3 << 20, 'z'); // several progress events
    Publish(QStringLiteral("3.5.0.0"), &FKey);
    EXPECT_EQ(Check(TWindow::CancelDuringDownload), UpdateFailed);
    EXPECT_FALSE(FProgress.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Downloaded(QStringLiteral("Tallyrix.zip"))));

    // The package is measured in the served folder, so the two limits below sit exactly one byte
    // apart around its real size.
    const int64_t packageSize = QFileInfo(FServer.Folder() + QStringLiteral("/tallyrix.zip")).size();
    EXPECT_EQ(Check(TWindow::UpdateNow, QStringLiteral("3.4.9.0"), packageSize - 1), UpdateFailed);
    EXPECT_FALSE(QFileInfo::exists(Downloaded(QStringLiteral("Tallyrix.zip"))));
    EXPECT_TRUE(FStarted.isEmpty());
    EXPECT_EQ(Check(TWindow::UpdateNow, QStringLiteral("3.4.9.0"), packageSize), UpdateStarted);
}

TEST_F(SelfUpdaterTest, PackageWithoutTheProgramFails) {
    const QString package = FServer.Folder() + QStringLiteral("/tallyrix.zip");
    MakeZip(package, {{QStringLiteral("Other"), FProgram, true}});
    const QByteArray digest = Sha256(ReadFile(package));
    FServer.Put(QStringLiteral("tallyrix.inf"), "version=3.5\nsha256=" + digest.toHex() + "\nsignature=" +
                                                    FKey.SignBase64(digest).toLatin1() + "\n");
    EXPECT_EQ(Check(TWindow::UpdateNow), UpdateFailed);
    EXPECT_TRUE(FStarted.isEmpty());
}

class SelfReplacementTest : public ::testing::Test {
protected:
    // Zero pauses let CopyMe and StartMe run without waiting; TearDown puts back 1000 and 500. The
    // new program sits in download/ and the installed one in install/ with owner-only rights
    // including execute, which the copy must keep.
    void SetUp() override {
        TSelfUpdater::SetPausesForTests(0, 0);
        TElevation::SetStartHook([this](const QString& program, const QStringList&) {
            FStarted.append(program);
            return true;
        });
        FSource = FDir.path() + QStringLiteral("/download/Tallyrix");
        FDest = FDir.path() + QStringLiteral("/install/tallyrix");
        QDir().mkpath(FDir.path() + QStringLiteral("/download"));
        QDir().mkpath(FDir.path() + QStringLiteral("/install"));
        ASSERT_TRUE(WriteFile(FSource, "new program"));
        ASSERT_TRUE(WriteFile(FDest, "old program"));
        QFile::setPermissions(FDest, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override {
        TSelfUpdater::SetPausesForTests(1000, 500);
        TElevation::SetElevatedForTests(-1);
        TElevation::SetStartHook({});
    }
    QTemporaryDir FDir;
    QString FSource, FDest;
    QStringList FStarted;
};

// Without rights, CopyMe refuses and leaves the installed file alone. With rights, it refuses a
// destination that does not exist rather than creating one. Otherwise it keeps the old file as the
// _previous backup and writes the new program over it. BackupName puts the suffix before the
// extension, so /a/b/Tallyrix.exe becomes /a/b/Tallyrix_previous.exe; a name without an extension
// gets the suffix appended.
TEST_F(SelfReplacementTest, CopiesOverTheInstalledProgramWithABackupOnlyWithRights) {
    TElevation::SetElevatedForTests(0);
    EXPECT_FALSE(TSelfUpdater::CopyMe(FSource, FDest));
    EXPECT_EQ(ReadFile(FDest), "old program");

    TElevation::SetElevatedForTests(1);
    EXPECT_FALSE(TSelfUpdater::CopyMe(FSource, FDest + QStringLiteral("-missing")));
    EXPECT_FALSE(QFileInfo::exists(FDest + QStringLiteral("-missing")));
    ASSERT_TRUE(TSelfUpdater::CopyMe(FSource, FDest));
    EXPECT_EQ(ReadFile(FDest), "new program");
    EXPECT_EQ(ReadFile(FDest + QStringLiteral("_previous")), "old program");
    EXPECT_TRUE(QFileInfo(FDest).isExecutable());
    EXPECT_EQ(TSelfUpdater::BackupName(QStringLiteral("/a/b/Tallyrix.exe")),
              QStringLiteral("/a/b/Tallyrix_previous.exe"));

    // StartMe goes through the start hook and reports false for a file that does not exist.
    EXPECT_TRUE(TSelfUpdater::StartMe(FDest));
    EXPECT_EQ(FStarted, QStringList{FDest});
    EXPECT_FALSE(TSelfUpdater::StartMe(FDest + QStringLiteral("-missing")));
}

// RunSetupStart attempts a replacement only when the first argument is exactly "setup", case
// included, and exactly one path follows it. Without rights even the attempted case returns false,
// and nothing reaches the start hook.
TEST_F(SelfReplacementTest, SetupStartNeedsTheExactWordAndTwoArguments) {
    TElevation::SetElevatedForTests(0);
    struct {
        QStringList Args;
        bool Attempted;
    } const cases[] = {
        {{QStringLiteral("setup"), QStringLiteral("/x/tallyrix")}, true},
        {{QStringLiteral("Setup"), QStringLiteral("/x/tallyrix")}, false},
        {{QStringLiteral("setup"), QStringLiteral("x"), QStringLiteral("y.qbo")}, false},
        {{QStringLiteral("setup")}, false},
    };
    for (const auto& c : cases) {
        bool attempted = false;
        EXPECT_FALSE(RunSetupStart(c.Args, &attempted)) << c.Args.join(u' ').toStdString();
        EXPECT_EQ(attempted, c.Attempted) << c.Args.join(u' ').toStdString();
    }
    EXPECT_TRUE(FStarted.isEmpty());
}

} // namespace
