// "Check For Updates..." and the "Auto Update" window against a real HTTP server on 127.0.0.1,
// with the window's buttons pressed through the dialog seam and the program start captured.

#include "../update/UpdateTestSupport.h"
#include "UiTestSupport.h"

#include "i18n/NorvexTranslator.h"
#include "platform/Elevation.h"
#include "platform/SpecialFolders.h"
#include "ui/SelfUpdateWindow.h"
#include "ui/SmallDialogs.h"
#include "update/PackageSignature.h"
#include "update/UsageNotice.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace tallyrix {
namespace {

using namespace tallyrix::test;

// Each test gets a running local server, a signing key, its own temporary folder and a fresh
// dialog seam. Program starts are recorded instead of being carried out.
class UpdateWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running when the server did not start.
        ASSERT_TRUE(FServer.Running());
        auto dialogs = std::make_unique<TAnsweringDialogs>();
        FDialogs = dialogs.get();
        SetDialogs(std::move(dialogs));
        // Downloaded packages are checked against this test key, which Publish also uses to sign.
        TPackageSignature::SetPublicKey(FKey.PublicKeyBase64());
        TSpecialFolders::SetTemp(FTemp.path());
        TElevation::SetElevatedForTests(1);
        // Records each program the update would start and reports success, so FStarted counts the
        // starts.
        TElevation::SetStartHook([this](const QString& program, const QStringList&) {
            FStarted.append(program);
            return true;
        });
        // The running version; Publish sets the version the server offers.
        FIdentity.Version = QStringLiteral("3.4.9.0");
        // Both URLs name the files that Publish writes on the server.
        FIdentity.VersionUrl = FServer.Url(QStringLiteral("tallyrix.inf"));
        FIdentity.DownloadUrl = FServer.Url(QStringLiteral("tallyrix.zip"));
        FIdentity.DownloadWebUrl = QStringLiteral("https://tallyrix.example/download/tallyrix");
    }
    // Every hook and override set in SetUp is set back, because they are shared by the whole
    // process.
    void TearDown() override {
        SetDialogs(nullptr);
        TPackageSignature::SetPublicKey(QString());
        TSpecialFolders::SetTemp(QString());
        TElevation::SetElevatedForTests(-1);
        TElevation::SetStartHook({});
    }
    // The info file carries the SHA-256 of the package and a signature over that digest. With
    // tamper, the package is rewritten after the digest was taken, so the download no longer
    // matches. A programSize of 4 << 20 gives 4194304 bytes.
    void Publish(const QString& version, bool tamper = false, int programSize = 1000) {
        const QString package = FServer.Folder() + QStringLiteral("/tallyrix.zip");
        MakeZip(package, {{QStringLiteral("Tallyrix"), QByteArray(programSize, 'p'), false}});
        const QByteArray digest = Sha256(ReadFile(package));
        FServer.Put(QStringLiteral("tallyrix.inf"),
                    "version=" + version.toLatin1() + "\ndescription=Faster loading\nsha256=" +
                        digest.toHex() + "\nsignature=" + FKey.SignBase64(digest).toLatin1() + "\n");
        if (tamper) MakeZip(package, {{QStringLiteral("Tallyrix"), "tampered", false}});
    }
    // Answers the update window by pressing a button (and, for "Later during download", both).
    void Answer(const char* button, bool laterDuringDownload = false) {
        // The texts are read before any button is pressed. The Later click is put on a zero timer,
        // so it runs only when events are processed after btUpdateNow has been clicked, that is
        // during the download.
        FDialogs->OnExec = [this, button, laterDuringDownload](QDialog& dialog) {
            FHeadline = dialog.findChild<QLabel*>(QStringLiteral("laNewVersion"))->text();
            FDetails = dialog.findChild<QPlainTextEdit*>(QStringLiteral("meDetails"))->toPlainText();
            FLink = dialog.findChild<QLabel*>(QStringLiteral("laProductURL"))->text();
            FUpdateNowShown = !dialog.findChild<QPushButton*>(QStringLiteral("btUpdateNow"))->isHidden();
            if (laterDuringDownload) {
                auto* later = dialog.findChild<QPushButton*>(QStringLiteral("btLater"));
                QTimer::singleShot(0, later, &QPushButton::click);
            }
            dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
            // Read after the click returns, so a visible bar shows that the download ran in the
            // window.
            FProgressShown = !dialog.findChild<QProgressBar*>(QStringLiteral("pbProgress"))->isHidden();
            return dialog.result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
    }
    // Drops the nine-character "message: " prefix and keeps only messages, in the order they were
    // asked.
    std::vector<QString> Messages() const {
        std::vector<QString> messages;
        for (const QString& event : FDialogs->Events)
            if (event.startsWith(QStringLiteral("message: "))) messages.push_back(event.mid(9));
        return messages;
    }

    TTestServer FServer;
    TTestKey FKey;
    QTemporaryDir FTemp;
    TAnsweringDialogs* FDialogs = nullptr;
    TAppIdentity FIdentity;
    // A plain widget passed as the main window, so a test can see whether the update hides it.
    QWidget FMainWindow;
    QStringList FStarted;
    QString FHeadline, FDetails, FLink;
    bool FUpdateNowShown = false;
    bool FProgressShown = false;
};

TEST_F(UpdateWindowTest, UpToDateAndUnreachableServer) {
    // Nothing is published yet, so the check fails without a dialog or a message.
    EXPECT_EQ(RunUpdateCheck(FIdentity, &FMainWindow), UpdateNotDone);
    EXPECT_TRUE(FDialogs->Events.empty());
    Publish(QStringLiteral("3.4.10.0"));
    EXPECT_EQ(RunUpdateCheck(FIdentity, &FMainWindow), UpdateUpToDate);
    EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("The application is up to date")});
}

TEST_F(UpdateWindowTest, LaterShowsNoMessageAndTheLinkOpensTheDownloadPage) {
    Publish(QStringLiteral("3.5.0.0"));
    FDialogs->OnExec = [this](QDialog& dialog) {
        auto* link = dialog.findChild<QLabel*>(QStringLiteral("laProductURL"));
        // A release over the link label opens the download page through the dialog seam, which
        // records it as a "url:" event.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(link, &release);
        dialog.findChild<QPushButton*>(QStringLiteral("btLater"))->click();
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(RunUpdateCheck(FIdentity, &FMainWindow), UpdateNotDone);
    // Exactly these two events: pressing Later shows no message.
    EXPECT_EQ(FDialogs->Events,
              (std::vector<QString>{QStringLiteral("dialog: TfmSelfUpdate"),
                                    QStringLiteral("url: https://tallyrix.example/download/tallyrix")}));
    EXPECT_TRUE(FStarted.isEmpty());
}

TEST_F(UpdateWindowTest, UpdateNowStartsTheVerifiedProgramAndClosesTheMainWindow) {
    Publish(QStringLiteral("3.5.0.0"));
    // Shown first, so the check that it is no longer visible means the update closed it.
    FMainWindow.show();
    Answer("btUpdateNow");
    EXPECT_EQ(RunUpdateCheck(FIdentity, &FMainWindow), UpdateStarted);
    EXPECT_EQ(FHeadline, QStringLiteral("New version 3.5.0.0 is available!"));
    EXPECT_EQ(FDetails, QStringLiteral("Faster loading"));
    EXPECT_EQ(FLink, QStringLiteral("https://tallyrix.example/download/tallyrix"));
    EXPECT_TRUE(FUpdateNowShown);
    EXPECT_TRUE(FProgressShown);
    EXPECT_EQ(FStarted.size(), 1);
    EXPECT_FALSE(FMainWindow.isVisible());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(UpdateWindowTest, RefusedOrCancelledDownloadsSayUpdatesAreNotAvailable) {
    Publish(QStringLiteral("3.5.0.0"), true);
    Answer("btUpdateNow");
    EXPECT_EQ(RunUpdateCheck(FIdentity, &FMainWindow), UpdateFailed);
    // A 4 MiB program keeps the download running long enough for Later to cancel it.
    Publish(QStringLiteral("3.5.0.0"), false, 4 << 20);
    Answer("btUpdateNow", true);
    EXPECT_EQ(RunUpdateCheck(FIdentity, &FMainWindow), UpdateFailed);
    EXPECT_EQ(Messages(), (std::vector<QString>{QStringLiteral("Updates are not available at this moment"),
                                                QStringLiteral("Updates are not available at this moment")}));
    EXPECT_TRUE(FStarted.isEmpty());
}

TEST_F(UpdateWindowTest, WithoutAWayToRightsOnlyTheDownloadPageIsOffered) {
    // Without rights and without the elevation helper, btUpdateNow must stay hidden. Both
    // overrides are set back at the end of the test.
    TElevation::SetElevatedForTests(0);
    const QString none;
    TElevation::SetPkexecForTests(&none);
    Publish(QStringLiteral("3.5.0.0"));
    Answer("btLater");
    EXPECT_EQ(RunUpdateCheck(FIdentity, &FMainWindow), UpdateNotDone);
    EXPECT_FALSE(FUpdateNowShown);
    TElevation::SetPkexecForTests(nullptr);
}

// The window and the check's messages are in the language in force; a switch while the window is
// open translates it again (the version in the headline kept), and the closed window is forgotten.
TEST_F(UpdateWindowTest, TextsFollowTheLanguage) {
    // The destructor sets the default language again even when an assertion leaves the test early.
    struct TBackToDefault {
        ~TBackToDefault() { TNorvexTranslator::Instance().SetLanguage(QStringLiteral("default")); }
    } restore;
    TNorvexTranslator::Instance().SetLanguage(QStringLiteral("de"));
    Publish(QStringLiteral("3.5.0.0"));
    QStringList shown;
    // Records the window's texts before and after the language changes while the window is open.
    FDialogs->OnExec = [&shown](QDialog& dialog) {
        const auto texts = [&dialog] {
            return dialog.windowTitle() + " | " + dialog.findChild<QLabel*>(QStringLiteral("laNewVersion"))->text() +
                   " | " + dialog.findChild<QPushButton*>(QStringLiteral("btLater"))->text();
        };
        shown.append(texts());
        TNorvexTranslator::Instance().SetLanguage(QStringLiteral("ru"));
        shown.append(texts());
        dialog.findChild<QPushButton*>(QStringLiteral("btLater"))->click();
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(RunUpdateCheck(FIdentity, &FMainWindow), UpdateNotDone);
    EXPECT_EQ(shown, QStringList({"Automatische Aktualisierung | Neue Version 3.5.0.0 ist verfügbar! | Später",
                                  "Автообновление | Доступна новая версия 3.5.0.0! | Позже"}));
    TNorvexTranslator::Instance().SetLanguage(QStringLiteral("de")); // nothing left to translate

    // The same version as the running one counts as up to date, and the message comes in German.
    Publish(QStringLiteral("3.4.9.0"));
    EXPECT_EQ(RunUpdateCheck(FIdentity, &FMainWindow), UpdateUpToDate);
    EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Das Programm ist auf dem neuesten Stand")});
}

TEST_F(UpdateWindowTest, AboutChangesTheConsentToTheInstallationNotice) {
    TStorage store;
    store.AssignFile(FTemp.path() + QStringLiteral("/Tallyrix.ini"));
    FIdentity.Settings = &store;
    // The About window reads and writes the consent through the Settings store of the identity.
    TfmAbout about(FIdentity, nullptr);
    auto* box = about.findChild<QCheckBox*>(QStringLiteral("ckUsageNotice"));
    ASSERT_NE(box, nullptr);
    // A new settings file starts without consent.
    EXPECT_FALSE(box->isChecked());
    // Each click toggles the consent and writes it to the store at once, as the checks that follow
    // read it back.
    box->click();
    EXPECT_TRUE(TUsageNotice::Allowed(store));
    box->click();
    EXPECT_FALSE(TUsageNotice::Allowed(store));
}

} // namespace
} // namespace tallyrix
