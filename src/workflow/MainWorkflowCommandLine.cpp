// The command line: whether it asks for a quiet conversion, and the conversion itself (profile,
// checked inputs, loading, the output file and the outcome that becomes the exit code).

#include "workflow/MainWorkflow.h"

#include "qbo/OFXParser.h"
#include "workflow/CommandLineInputs.h"

#include <QFileInfo>

namespace tallyrix {

namespace {
// Set when a setup start was tried and did not end the process.
bool gSetupAttempted = false;
} // namespace

bool TMainWorkflow::HasQboExtension(const QString& arg) {
    const QString name = FileNameOf(arg);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && name.mid(dot).toLower() == u".qbo";
}

bool TMainWorkflow::SetupAttempted() {
    return gSetupAttempted;
}

void TMainWorkflow::SetSetupAttempted(bool value) {
    gSetupAttempted = value;
}

bool TMainWorkflow::isCommandLineQuiet(const QStringList& args) {
    return !gSetupAttempted && args.size() >= 2 && HasQboExtension(args.last());
}

bool TMainWorkflow::LoadFromCommandLine(const QStringList& args) {
    int first = 1;
    int last = 0;
    QString output;
    bool convert = false;
    const int n = static_cast<int>(args.size());
    if (!gSetupAttempted && n > 0) {
        if (!args[0].isEmpty() && ProfileExists(args[0])) {
            const int index = static_cast<int>(FProfiles.indexOf(args[0]));
            SelectProfile(index);
            first = 2;
        }
        last = n;
    }
    if (first < last && HasQboExtension(args[last - 1])) {
        output = args[last - 1];
        convert = true;
        --last;
    }
    FQuietOutcome = convert ? TQuietOutcome::NothingConverted : TQuietOutcome::NoOutput;
    if (convert && IndexOfSameFile(args.mid(first - 1, last - first + 1), output) >= 0) {
        // Converting onto an input would destroy it: refused before anything is read.
        FQuietOutcome = TQuietOutcome::OutputIsInput;
        FView.ShowMessage(OutputIsInputMessage(output), TMessageIcon::Error);
        return true;
    }
    QStringList loaded;
    // A conversion shows no source table: the lines that became transactions are let go as they
    // are parsed, so that a large file is not held twice.
    FKeepSourceLines = !convert;
    for (int i = first; i <= last; ++i) {
        const QString& path = args[i - 1];
        if (convert && !CheckQuietInput(path, loaded)) continue;
        if (QFileInfo(path).isFile()) {
            FFileName = path;
            LoadSourceFile(path);
        }
    }
    FKeepSourceLines = true;
    if (!convert) return false;
    if (FTransactions.empty()) {
        // Nothing read: an existing output keeps what it holds.
        FView.ShowMessage(NothingConvertedMessage(output), TMessageIcon::Error);
        return true;
    }
    const QString undated = RowsWithoutDateMessage();
    if (!undated.isEmpty()) FView.ShowMessage(undated, TMessageIcon::Information);
    // The check of every row read, once: what is in doubt is said on every run, what was proved
    // only when asked for; a file of nothing but zero amounts is not written.
    FCheck = TConversionCheck::Run(FTransactions, FLoadStarts, FBalanceMapped, &FParseTally);
    FCheckValid = true;
    for (const QString& doubt : FCheck.DoubtMessages())
        FView.ShowMessage(doubt, TMessageIcon::Information);
    const QString balance = FCheck.BalanceMessage();
    if (FCheck.BalanceDiffers())
        FView.ShowMessage(balance, TMessageIcon::Information);
    else if (!balance.isEmpty())
        FView.ShowConversionDetail(balance);
    if (FCheck.NothingSensible()) {
        FQuietOutcome = TQuietOutcome::NothingSensible;
        FView.ShowMessage(NothingSensibleMessage(output), TMessageIcon::Error);
        return true;
    }
    // A file converted from the command line is the file "Convert" would write: the same output
    // settings, amounts with a decimal point.
    ApplyOutputSettings();
    FLastSaveOk = SaveOFXFile(output);
    FQuietOutcome = FLastSaveOk ? TQuietOutcome::Saved : TQuietOutcome::SaveFailed;
    TOFXParser::SetDecimalSeparator(QChar());
    return true;
}

bool TMainWorkflow::CheckQuietInput(const QString& path, QStringList& loaded) {
    const QString problem = QuietInputProblem(path);
    if (!problem.isEmpty()) {
        FView.ShowMessage(problem, TMessageIcon::Error);
        return false;
    }
    if (IndexOfSameFile(loaded, path) >= 0) {
        FView.ShowMessage(InputGivenTwiceMessage(path), TMessageIcon::Information);
        return false;
    }
    loaded.append(path);
    return true;
}

} // namespace tallyrix
