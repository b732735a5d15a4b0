#pragma once

// The checks the quiet conversion makes on its command line before and after loading: which inputs
// cannot be read and why, an output that is one of the inputs, the same input given twice, and the
// exit code of the run.

#include <QString>
#include <QStringList>

namespace tallyrix {

// How a quiet conversion ended; each has its own exit code.
enum class TQuietOutcome {
    Saved,            // 0: the output holds the converted transactions
    SaveFailed,       // 1: the output could not be written ("Cannot save to this file")
    NothingConverted, // 2: no input could be read or no transaction was found; nothing written
    OutputIsInput,    // 3: the output names one of the inputs; nothing read, nothing written
    NoOutput,         // 0: no output was named (a profile and a .qbo name only): nothing to do
    NothingSensible,  // 4: transactions were read, but every amount is 0.00; nothing written
};

int QuietExitCode(TQuietOutcome outcome);

// Why the input at path cannot be read, as one line naming it; empty when it is a readable file of
// a type the conversion reads. Nothing is read from the file (a pipe is not opened).
QString QuietInputProblem(const QString& path);

// The message for an output that is one of the inputs.
QString OutputIsInputMessage(const QString& output);
// The message for an input named a second time (it is converted once).
QString InputGivenTwiceMessage(const QString& path);
// The message for a run that found nothing to write.
QString NothingConvertedMessage(const QString& output);
// The message for a run whose every amount is 0.00 (nothing is written).
QString NothingSensibleMessage(const QString& output);

// The index in inputs of a path naming the same file as path (see IsSameFile), -1 when none.
int IndexOfSameFile(const QStringList& inputs, const QString& path);

} // namespace tallyrix
