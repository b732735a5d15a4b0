// The program's entry: a setup start, a quiet conversion or the window, decided from the command
// line before anything else.

#include "app/AppStart.h"
#include "app/CommandLineVerbs.h"
#include "app/MyApp.h"
#include "app/WindowModule.h"
#include "i18n/NorvexTranslator.h"
#include "platform/ProcessTuning.h"
#include "rows/CSVConfig.h"
#include "settings/Storage.h"
#include "update/SelfUpdater.h"
#include "workflow/CommandLineInputs.h"
#include "workflow/DetectionExplanation.h"
#include "workflow/MainWorkflow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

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
    // verbose: also print what the check after the load proved (--verbose).
    explicit TQuietView(bool verbose) : FVerbose(verbose) {}
    void ShowMessage(const QString& text, TMessageIcon) override {
        QString line = text;
        line.replace(u'\n', u' ').replace(u'\r', u' ');
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
    }
    void ShowOutputNotices(const QStringList& lines) override {
        for (const QString& line : lines)
            ShowMessage(line, TMessageIcon::Information);
    }
    void ShowReadingNote(const QString& text) override { ShowMessage(text, TMessageIcon::Information); }
    void ShowConversionDetail(const QString& text) override {
        if (FVerbose) ShowMessage(text, TMessageIcon::Information);
    }

private:
    bool FVerbose = false;
};

// The settings a quiet start reads: the stores, the workflow's start-up and the messages in the
// user's language, as in the window: the one chosen there, else the locale's.
void StartQuietly(TMainWorkflow& workflow) {
    OpenSettingsStores(TMyApp::Instance().Name());
    TMyApp::Instance().SetStores(&AppStorage(), &MakerStorage());
    const QString makerFolder = QFileInfo(MakerStorage().FileName()).absolutePath() + u'/';
    workflow.StartUp(AppStorage(), makerFolder, UserCountry());
    TNorvexTranslator::SetAppName(TMyApp::Instance().Name());
    TNorvexTranslator::StartOnFirstText(makerFolder,
                                        AppStorage().ReadString(QStringLiteral("language"), QString()));
}

// Converts as the command line says and ends the process with the outcome's exit code.
[[noreturn]] void QuietConversion(const QStringList& args, bool verbose) {
    TQuietView view(verbose);
    TMainWorkflow workflow(view);
    // The messages in the user's language; the language file is read when the first message
    // needs it.
    StartQuietly(workflow);
    // The window would have shown its messages; a script needs to know the outcome too.
    workflow.LoadFromCommandLine(args);
    const int code = QuietExitCode(workflow.QuietOutcome());
    // The run is done and its output written. Ending the process here spares taking a million
    // transactions down one by one (the system takes the memory back at once); what is still
    // pending goes out first: the settings and the standard streams.
    AppStorage().Flush();
    MakerStorage().Flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

// --explain FILE...: each file read as a conversion reads it (the settings of the window, its
// profile), and on standard output what detection saw and decided. Exit code 0 when every file
// was read, 2 when one could not be.
int Explain(const QStringList& files) {
    TQuietView view(false);
    TMainWorkflow workflow(view);
    StartQuietly(workflow);
    QTextStream out(stdout);
    int code = 0;
    for (const QString& path : files) {
        if (!QuietInputProblem(path).isEmpty()) {
            view.ShowMessage(TDetectionExplanation::NotRead(path), TMessageIcon::Error);
            code = 2;
            continue;
        }
        workflow.ClearListView();
        workflow.LoadSourceFile(path);
        const QString profile = workflow.Detection().Empty() ? workflow.CurrentProfileName() : QString();
        for (const QString& line : TDetectionExplanation::Lines(path, workflow.Detection(), workflow.Conf(),
                                                                qsizetype(workflow.GridRows().size()), profile))
            out << line << u'\n';
        out.flush();
    }
    std::fflush(nullptr);
    return code;
}

// Whether a window can be shown: a display server, or a Qt platform chosen explicitly.
bool HasDisplay() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

int StartWindow(int& argc, char** argv, bool setupAttempted) {
    // The module is looked for beside the program file itself, wherever it was started from.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QString error;
    TWindowStartFunction* start = LoadWindowModule(QFileInfo(program).absolutePath(), &error);
    if (!start) {
        std::fprintf(stderr, "The window could not be started: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return start(&argc, argv, setupAttempted ? 1 : 0);
}

} // namespace

int main(int argc, char* argv[]) {
    if (const int code = RunCommandLineVerb(argc, argv); code >= 0) return code;
    TProcessTuning::TuneAllocator();

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // --verbose (anywhere among the arguments) asks the quiet conversion for detail; the rest of
    // the command line keeps its positional form.
    const bool verbose = args.removeAll(QString::fromLatin1(kVerboseOption)) > 0;
    // A setup start replaces the installed program and starts it; when that fails the start goes
    // on as an interactive one with the command line ignored.
    bool setupAttempted = false;
    if (RunSetupStart(args, &setupAttempted)) return 0;
    if (setupAttempted) TMainWorkflow::SetSetupAttempted(true);
    if (!args.isEmpty() && args.first() == QLatin1String("--explain")) {
        QCoreApplication app(argc, argv);
        InitializeModules();
        return Explain(args.mid(1));
    }
    if (verbose && !TMainWorkflow::isCommandLineQuiet(args)) {
        std::fputs("tallyrix: --verbose applies to the quiet conversion ([PROFILE] INPUT... OUTPUT.qbo) only\n",
                   stderr);
        return 2;
    }
    if (TMainWorkflow::isCommandLineQuiet(args)) {
        QCoreApplication app(argc, argv);
        InitializeModules();
        QuietConversion(args, verbose);
    }
    if (!HasDisplay()) {
        QCoreApplication app(argc, argv);
        InitializeModules();
        QTextStream err(stderr);
        err << "No display to open the window on.\n\n";
        printUsage(err);
        return 1;
    }
    return StartWindow(argc, argv, setupAttempted);
}
