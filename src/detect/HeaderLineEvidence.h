#pragma once

#include "detect/DetectionRecord.h"

namespace tallyrix {

// Where the table begins: the line with the most header words among lines holding no value, or
// the first dated row after an opening-balance line; and whether the start line is a header.
class THeaderLineEvidence {
public:
    // With "Parse as is" only a ParseAsIs finding. Else it searches the first thousand lines and
    // adds a TableSearched finding, a
    // HeaderScore finding for every line holding at least three header words and no date or
    // amount, a TableAfterOpening finding for the first dated row after an opening-balance line,
    // and a SkippedRow finding (NonTransactionRows) for opening-balance and total lines passed over.
    static void AddTableStart(const QStringList& lines, QChar separator, TDetectionRecord& record);

    // A HeaderRow finding for the line with 1-based number startLine (0: every line is data, no
    // header): it holds when the line
    // exists, holds more than separators and blanks, and no cell looks like a number (begins with
    // "(", "-" or a digit and ends with "(", ")", "-" or a digit).
    static void AddHeaderRow(const QStringList& lines, QChar separator, int startLine,
                             TDetectionRecord& record);
};

} // namespace tallyrix
