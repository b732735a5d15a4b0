#include "workflow/CommandLineInputs.h"

#include "i18n/NorvexTranslator.h"
#include "sources/SourceText.h"
#include "platform/FileIO.h"

#include <QFile>
#include <QFileInfo>

namespace tallyrix {

namespace {

// A message in the current language (the main window's section of the language file), the
// English text without one; each "%s" gets the next value. A value is never searched again, so a
// path holding "%s" stays as it is.
QString Message(quint16 key, const char* english, const QStringList& values = {}) {
    QString text = TNorvexTranslator::CurrentText(QStringLiteral("TfmMain"), key, QString::fromUtf8(english));
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(QStringLiteral("%s"), from);
        if (at < 0) break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

} // namespace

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
    case TQuietOutcome::NothingSensible:
        return 4;
    }
    return 1;
}

QString QuietInputProblem(const QString& path) {
    const QFileInfo info(path);
    QString why;
    if (!info.exists()) {
        // A link that leads nowhere (or round in a loop) does not "exist" either.
        why = info.isSymLink() ? Message(10483, "the link leads to no file") : Message(10482, "there is no such file");
    } else if (info.isDir()) {
        why = Message(10484, "it is a folder");
    } else if (!info.isFile()) {
        why = Message(10485, "it is not a regular file");
    } else if (SourceKindForFile(path) == TSourceKind::NotRead) {
        why = Message(10486, "only .csv, .txt, .tab, .xls, .xlsx and .htm files are read");
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) why = Message(10487, "it cannot be opened");
    }
    if (why.isEmpty()) return QString();
    return Message(10481, "Cannot read the input file %s: %s.", {path, why});
}

QString OutputIsInputMessage(const QString& output) {
    return Message(10488,
                   "The output file %s is also one of the input files: nothing was converted. Please choose another "
                   "output file name.",
                   {output});
}

QString InputGivenTwiceMessage(const QString& path) {
    return Message(10489, "The input file %s is given more than once: it is converted once.", {path});
}

QString NothingConvertedMessage(const QString& output) {
    return Message(10490, "No transactions were read, so %s was not written.", {output});
}

QString NothingSensibleMessage(const QString& output) {
    return Message(10611, "Every amount is 0.00, so %s was not written.", {output});
}

int IndexOfSameFile(const QStringList& inputs, const QString& path) {
    for (qsizetype i = 0; i < inputs.size(); ++i)
        if (IsSameFile(inputs.at(i), path)) return int(i);
    return -1;
}

} // namespace tallyrix
