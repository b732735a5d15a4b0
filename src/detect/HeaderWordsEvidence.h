#pragma once

#include "detect/DetectionRecord.h"

namespace tallyrix {

// Captions as evidence: which column's header names which field, by the multilingual keyword lists
// (src/detect/DetectionKeywords.cpp), in three passes: the caption equal to a keyword, starting
// with one, containing one. Columns that look like a field but are none (a card number, a due
// date) are claimed first, and a column named once is not named again.
class THeaderWordsEvidence {
public:
    // Adds a Column finding for every field whose caption was found on the layout of config
    // (separator, start line, header); money in (AmountInField), money out (AmountOutField), the
    // amount, and the gross and fee columns (Split1Field, Split2Field) are found as they are
    // captioned: which of them the mapping uses is TDetectionDecision's rule.
    static void Add(const QStringList& lines, const TCSVConfig& config, TDetectionRecord& record);

private:
    // A DateColumn finding for every column whose caption names a date (not one of the reserved
    // captions such as a due date, nor a money or balance caption) and that holds a date in its first rows,
    // with which date its caption names: "booking", "value", "transaction", or empty for a plain date.
    static void AddDateColumns(const QStringList& lines, const TCSVConfig& config, const QStringList& names,
                               TDetectionRecord& record);
};

} // namespace tallyrix
