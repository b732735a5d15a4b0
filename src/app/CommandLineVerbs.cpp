/*
 * Copies the arguments into a string list and decides in a fixed order: a command line without a
 * verb goes back to main untouched; --help and --version win wherever they stand; a misplaced or
 * unknown option prints the usage to standard error; otherwise --check runs CheckOne on each file
 * and keeps the highest verdict. A core application and the version in TMyApp are set up before
 * any output, since the usage and --version print that version.
 */
#include "app/CommandLineVerbs.h"

#include "app/MyApp.h"
#include "qbo/QboCheck.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace tallyrix {
namespace {

// Takes the stream as a parameter, so the same text goes to standard output for --help and to
// standard error after a usage error.
void PrintUsage(QTextStream& out) {
    out << "Tallyrix " << TMyApp::Instance().Version() << " - bank statement to QBO converter\n"
        << "\n"
        << "Usage:\n"
        << "  tallyrix [PROFILE] INPUT... OUTPUT.qbo   convert quietly and exit\n"
        << "  tallyrix --verbose [PROFILE] INPUT... OUTPUT.qbo\n"
        << "                                           convert quietly, and also report that the\n"
        << "                                           amounts agree with the bank's balance\n"
        << "  tallyrix [PROFILE] [INPUT...]            open the window\n"
        << "  tallyrix --check FILE.qbo...             tell what an import would reject or misread\n"
        << "  tallyrix --explain INPUT...              tell which columns were found and why\n"
        << "  tallyrix --help                          show this text\n"
        << "  tallyrix --version                       show the version\n"
        << "  tallyrix setup TARGET                    finish an update\n"
        << "\n"
        << "INPUT: .csv, .txt, .tab, .xls, .xlsx or .htm statements; PROFILE: the name of a saved\n"
        << "column mapping. Name a file beginning with \"--\" as ./--name.\n"
        << "The conversion exits with 0 when the output was written, 1 when it could not be written,\n"
        << "2 when no input could be read or no transaction was found, 3 when the output is one of\n"
        << "the inputs, 4 when every amount read is 0.00 (nothing is written). Doubts about the\n"
        << "result (amounts or dates missing, a column that changes its meaning, amounts that\n"
        << "disagree with the bank's balance) are written to standard error.\n"
        << "--check exits with 0 when every file is clean, 1 when an import would reject or misread\n"
        << "something, 2 when a file cannot be read.\n";
}

// One line per finding: "FILE:LINE: text", or "FILE: text" for the file as a whole.
TQboVerdict CheckOne(const QString& path, QTextStream& out) {
    std::vector<TQboFinding> findings;
    const TQboVerdict verdict = TQboCheck::CheckFile(path, findings);
    for (const TQboFinding& f : findings) {
        out << path << u':';
        if (f.Line > 0) out << f.Line << u':';
        out << u' ' << f.Text << u'\n';
    }
    // A clean file still gets one line, so a run over several files says something about each of
    // them.
    if (verdict == TQboVerdict::Clean) out << path << ": no findings; an import should read it as written.\n";
    return verdict;
}

} // namespace

int RunCommandLineVerb(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const auto isOption = [](const QString& a) { return a.startsWith(QLatin1String("--")); };
    // --verbose belongs to the quiet conversion (see main), which goes on without a verb.
    const auto isVerb = [&](const QString& a) { return isOption(a) && a != QLatin1String(kVerboseOption); };
    // none_of over an empty list is true, so a bare "tallyrix" also returns -1 here, before any
    // application object is made.
    if (std::none_of(args.begin(), args.end(), isVerb)) return -1;

    // The verbs need no display and no settings: a core application gives the program folder.
    QCoreApplication app(argc, argv);
    // Needed before the loop below, because --version and PrintUsage read the version from TMyApp.
    TMyApp::Instance().Initialize(QCoreApplication::applicationDirPath(), QStringLiteral(TALLYRIX_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Only the first argument can select --check or --explain; the loop further down refuses them
    // anywhere else.
    const bool checking = args.first() == QLatin1String("--check");
    const bool explaining = args.first() == QLatin1String("--explain");
    // --help and --version are honoured in any position and before any other argument is checked:
    // "tallyrix --check --version" prints the version and exits 0.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help")) {
            PrintUsage(out);
            return 0;
        }
        if (a == QLatin1String("--version")) {
            out << "Tallyrix " << TMyApp::Instance().Version() << '\n';
            return 0;
        }
    }
    // Without --check or --explain first, a verb other than --verbose is known to exist, so this
    // loop always finds one and returns 2: "tallyrix in.csv --check" says --check must come first,
    // "tallyrix in.csv --foo" names an unknown option. After --check or --explain, every later
    // "--" argument is refused, --verbose included.
    for (qsizetype i = checking || explaining ? 1 : 0; i < args.size(); ++i)
        if (checking || explaining ? isOption(args[i]) : isVerb(args[i])) {
            if (args[i] == QLatin1String("--check") || args[i] == QLatin1String("--explain"))
                err << "tallyrix: " << args[i] << " must come first\n\n";
            else
                err << "tallyrix: unknown option " << args[i] << "\n\n";
            PrintUsage(err);
            return 2;
        }
    // Reached only with --check or --explain first; given alone, the list holds one argument and
    // no file.
    if (args.size() < 2) {
        err << "tallyrix: " << args.first() << " needs at least one file\n\n";
        PrintUsage(err);
        return 2;
    }
    // The explanation reads the settings and the files as a conversion does: the program's entry
    // goes on with it.
    if (explaining) return -1;
    int code = 0;
    // The exit code is the largest verdict value over all the files, so the order in which the
    // files are named does not change it.
    for (qsizetype i = 1; i < args.size(); ++i)
        code = std::max(code, static_cast<int>(CheckOne(args[i], out)));
    return code;
}

} // namespace tallyrix
