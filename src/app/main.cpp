// The program's entry: a setup start, a quiet conversion or the window, decided from the command
// line before anything else.

#include "app/CommandLineVerbs.h"
#include "app/MyApp.h"
#include "i18n/translator.h"
#include "ingest/CSVConfig.h"
#include "model/ParsedAccount.h"
#include "parsing/DateHelper.h"
#include "platform/ProcessTuning.h"
#include "qbo/OFXParser.h"
#include "settings/settings_helper.h"
#include "update/UsageNotice.h"
#include "update/self_updater.h"
#include "workflow/form_main_tallyrix.h"

#include "ui/MainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>
#include <cstdio>

using namespace tallyrix;

namespace {

void printUsage(QTextStream& out) {
    out << "Tallyrix " << TMyApp::Instance().Version() << " - bank statement to QBO converter\n"
        << "\n"
        << "Usage:\n"
        << "  tallyrix [PROFILE] INPUT... OUTPUT.qbo   convert quietly and exit\n"
        << "  tallyrix [PROFILE] [INPUT...]            open the window\n"
        << "  tallyrix setup TARGET                    finish an update\n";
}

// The quiet conversion has nobody to close a message box and maybe no display: every message
// becomes one line on standard error.
class TQuietView : public IMainView {
public:
    void ShowMessage(const QString& text, TMessageIcon) override {
        QString line = text;
        line.replace(u'\n', u' ').replace(u'\r', u' ');
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
    }
    void ShowOutputNotice(const QString& text) override { ShowMessage(text, TMessageIcon::Information); }
    void ShowReadingNote(const QString& text) override { ShowMessage(text, TMessageIcon::Information); }
};

// "ca" for a Canadian user, else the user's two-letter country code in lower case.
QString UserCountry() {
    const QLocale locale = QLocale::system();
    if (locale.territory() == QLocale::AnyTerritory) return QString();
    return QLocale::territoryToCode(locale.territory()).toLower();
}

int QuietConversion(const QStringList& args) {
    TQuietView view;
    TMainWorkflow workflow(view);
    OpenSettingsStores(TMyApp::Instance().Name());
    TMyApp::Instance().SetStores(&AppStorage(), &MakerStorage());
    const QString makerFolder = QFileInfo(MakerStorage().FileName()).absolutePath() + u'/';
    workflow.StartUp(AppStorage(), makerFolder, UserCountry());
    // The messages in the user's language, as in the window: the one chosen there, else the
    // locale's. Chosen, and its file read, when the first message needs it.
    TNorvexTranslator::SetAppName(TMyApp::Instance().Name());
    TNorvexTranslator::StartOnFirstText(makerFolder, AppStorage().ReadString(QStringLiteral("language"), QString()));
    // The window would have shown its messages; a script needs to know the outcome too.
    workflow.LoadFromCommandLine(args);
    return QuietExitCode(workflow.QuietOutcome());
}

// Whether a window can be shown: a display server, or a Qt platform chosen explicitly.
bool HasDisplay() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

void InitializeModules() {
    TMyApp::Instance().Initialize(QCoreApplication::applicationDirPath(), QStringLiteral(TALLYRIX_VERSION));
    TOFXParser::SetLimitMemo(true, 155);
    TDateHelper::Initialize();
}

int InteractiveStart(int& argc, char** argv, const QStringList& args) {
    QApplication app(argc, argv);
    InitializeModules();
    QApplication::setApplicationDisplayName(QStringLiteral("Tallyrix Converter"));
    OpenSettingsStores(TMyApp::Instance().Name());
    TMyApp::Instance().SetStores(&AppStorage(), &MakerStorage());
    const QString makerFolder = QFileInfo(MakerStorage().FileName()).absolutePath() + u'/';
    TNorvexTranslator::SetAppName(TMyApp::Instance().Name());
    TAppIdentity identity;
    identity.Name = TMyApp::Instance().Name();
    identity.Version = TMyApp::Instance().Version();
    identity.HelpUrl = TMyApp::Instance().HelpUrl();
    identity.ProductUrl = TMyApp::Instance().ProductUrl();
    TMyApp::Instance().ApplyStoredAddresses();
    identity.VersionUrl = TMyApp::Instance().VersionURL();
    identity.DownloadUrl = TMyApp::Instance().DownloadURL();
    identity.DownloadWebUrl = TMyApp::Instance().DownloadWebURL();
    identity.SetupFileName = TMyApp::Instance().SetupFileName();
    identity.Settings = &AppStorage();
    {
        TfmMain window(identity);
        window.StartUp(AppStorage(), makerFolder, UserCountry(), args);
        // Only with the user's yes (About), once per installation.
        TUsageNotice::SendIfAllowed(AppStorage(), identity.Name, identity.Version,
                                    TMyApp::Instance().UsageNoticeURL());
        window.show();
        app.exec();
    }
    ReleaseModelRegistries();
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (const int code = RunCommandLineVerb(argc, argv); code >= 0) return code;
    TProcessTuning::TuneAllocator();

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // A setup start replaces the installed program and starts it; when that fails the start goes
    // on as an interactive one with the command line ignored.
    bool setupAttempted = false;
    if (RunSetupStart(args, &setupAttempted)) return 0;
    if (setupAttempted) TMainWorkflow::SetSetupAttempted(true);
    if (TMainWorkflow::isCommandLineQuiet(args)) {
        QCoreApplication app(argc, argv);
        InitializeModules();
        const int code = QuietConversion(args);
        // The accounts and securities of the run live until the program ends: release them here,
        // after the window state that refers to them.
        ReleaseModelRegistries();
        return code;
    }
    if (!HasDisplay()) {
        QCoreApplication app(argc, argv);
        InitializeModules();
        QTextStream err(stderr);
        err << "No display to open the window on.\n\n";
        printUsage(err);
        return 1;
    }
    return InteractiveStart(argc, argv, args);
}
