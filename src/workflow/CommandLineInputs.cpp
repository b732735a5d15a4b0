#include "workflow/CommandLineInputs.h"

#include "ingest/SourceText.h"
#include "platform/FileIO.h"

#include <QFile>
#include <QFileInfo>

namespace tallyrix {

int QuietExitCode(TQuietOutcome outcome) {
    switch (outcome) {
    case TQuietOutcome::Saved:
    case TQuietOutcome::NoOutput:
        return 0;
    case TQuietOutcome::SaveFailed:
        return 1;
    case TQuietOutcome::NothingConverted:
        return 2;
    case TQuietOutcome::OutputIsInput:
        return 3;
    }
    return 1;
}

QString QuietInputProblem(const QString& path) {
    const QFileInfo info(path);
    QString why;
    if (!info.exists()) {
        // A link that leads nowhere (or round in a loop) does not "exist" either.
        why = info.isSymLink() ? QStringLiteral("the link leads to no file")
                               : QStringLiteral("there is no such file");
    } else if (info.isDir()) {
        why = QStringLiteral("it is a folder");
    } else if (!info.isFile()) {
        why = QStringLiteral("it is not a regular file");
    } else if (SourceKindForFile(path) == TSourceKind::NotRead) {
        why = QStringLiteral("only .csv, .txt, .tab, .xls, .xlsx and .htm files are read");
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) why = QStringLiteral("it cannot be opened");
    }
    if (why.isEmpty()) return QString();
    return QStringLiteral("Cannot read the input file %1: %2.").arg(path, why);
}

QString OutputIsInputMessage(const QString& output) {
    return QStringLiteral("The output file %1 is also one of the input files: nothing was converted. Please "
                          "choose another output file name.")
        .arg(output);
}

QString InputGivenTwiceMessage(const QString& path) {
    return QStringLiteral("The input file %1 is given more than once: it is converted once.").arg(path);
}

QString NothingConvertedMessage(const QString& output) {
    return QStringLiteral("No transactions were read, so %1 was not written.").arg(output);
}

int IndexOfSameFile(const QStringList& inputs, const QString& path) {
    for (qsizetype i = 0; i < inputs.size(); ++i)
        if (IsSameFile(inputs.at(i), path)) return int(i);
    return -1;
}

} // namespace tallyrix
