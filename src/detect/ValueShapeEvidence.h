#pragma once

#include "detect/DetectionRecord.h"

namespace tallyrix {

// What the values of each column look like: the first column of dates, one or two columns of
// amounts with two decimals, a debit/credit indicator column, a cleared column ("*") and, without
// memo or payee, the column with the longest text as the memo.
class TValueShapeEvidence {
public:
    // Reads the data rows of config's layout for the fields config leaves open and adds a Column
    // finding (ValueShapes) for each field it assigns, with the first row that showed it; a
    // ColumnWithdrawn finding when the indicator column config names holds no indicator words (bank
    // transaction code columns keep it); a DateOrder finding for the first date that reads in one
    // day/month order only; a SkippedRow finding for opening-balance lines. True, with an
    // AllAssigned finding, as soon as every column has a field (the amount and memo choices are
    // then not made). Reading dates confirms day/month orders in the date parser, as parsing does.
    static bool Add(const QStringList& lines, const TCSVConfig& config, TDetectionRecord& record);
};

} // namespace tallyrix
