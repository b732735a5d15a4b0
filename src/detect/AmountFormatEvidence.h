#pragma once

#include "detect/DetectionRecord.h"

namespace tallyrix {

// How the money columns of a decided mapping write their amounts: whether a point or comma before
// three digits groups thousands ('1,980' in a yen statement is 1980) or marks decimals, from the
// shape of the amounts and the currency the file states.
class TAmountFormatEvidence {
public:
    // Reads at most a few thousand amounts of config's money columns. Adds an AmountGrouping
    // finding when amounts with a point or comma group thousands by threes; StatedCurrency findings
    // for the currencies named by the money columns' captions, the currency column's values, the
    // title lines above the table and the symbols and codes beside the amounts. Last, when amounts
    // read two ways and the record (with the balance's BalanceUnits finding, if any) decides
    // nothing, an AmountsUnsure finding that says so.
    static void Add(const QStringList& lines, const TCSVConfig& config, TDetectionRecord& record);
};

} // namespace tallyrix
