// The interactive start, built as the window module (see WindowModule.h).

#include "app/AppStart.h"
#include "app/MyApp.h"
#include "app/WindowModule.h"
#include "i18n/NorvexTranslator.h"
#include "model/ParsedAccount.h"
#include "settings/Storage.h"
#include "update/UsageNotice.h"
#include "workflow/MainWorkflow.h"

#include "ui/MainWindow.h"

#include <QApplication>
#include <QFileInfo>

using namespace tallyrix;

// The version the program compares with its own before it calls the entry.
extern "C" __attribute__((visibility("default"))) const char tallyrix_window_version[] = TALLYRIX_VERSION;

// Resolved by name and called only after the exported version matched the program's; it builds the
// QApplication itself.
extern "C" __attribute__((visibility("default"))) int tallyrix_window_start(int* argcPointer, char** argv,
                                                                            int setupAttempted) {
    // The loader casts the symbol to TWindowStartFunction, so a signature that drifted from it
    // fails the build instead of the call.
    static_assert(std::is_same_v<decltype(tallyrix_window_start), TWindowStartFunction>);
    int& argc = *argcPointer;
    // Copied before QApplication may strip the options it knows from argv, so args keeps the whole
    // command line.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (setupAttempted) TMainWorkflow::SetSetupAttempted(true);

    // QApplication keeps a reference to argc, which is why it is the caller's variable and not a
    // copy.
    QApplication app(argc, argv);
    InitializeModules();
    QApplication::setApplicationDisplayName(QStringLiteral("Tallyrix Converter"));
    OpenSettingsStores(TMyApp::Instance().Name());
    TMyApp::Instance().SetStores(&AppStorage(), &MakerStorage());
    // The folder of the maker store's file, with a trailing delimiter.
    const QString makerFolder = QFileInfo(MakerStorage().FileName()).absolutePath() + u'/';
    TNorvexTranslator::SetAppName(TMyApp::Instance().Name());
    TAppIdentity identity;
    identity.Name = TMyApp::Instance().Name();
    identity.Version = TMyApp::Instance().Version();
    identity.HelpUrl = TMyApp::Instance().HelpUrl();
    identity.ProductUrl = TMyApp::Instance().ProductUrl();
    // Reads the application store, so it must follow SetStores; the update addresses are copied
    // only after it, so stored values replace the defaults.
    TMyApp::Instance().ApplyStoredAddresses();
    identity.VersionUrl = TMyApp::Instance().VersionURL();
    identity.DownloadUrl = TMyApp::Instance().DownloadURL();
    identity.DownloadWebUrl = TMyApp::Instance().DownloadWebURL();
    identity.SetupFileName = TMyApp::Instance().SetupFileName();
    identity.Settings = &AppStorage();
    {
        // In a block so the window is destroyed before ReleaseModelRegistries and before app.
        TfmMain window(identity);
        window.StartUp(AppStorage(), makerFolder, UserCountry(), args);
        // Only with the user's yes (About), once per installation.
        TUsageNotice::SendIfAllowed(AppStorage(), identity.Name, identity.Version,
                                    TMyApp::Instance().UsageNoticeURL());
        window.show();
        // exec's result is not passed on; this entry returns 0 whatever the window's outcome.
        app.exec();
    }
    ReleaseModelRegistries();
    return 0;
}
