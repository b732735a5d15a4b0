#pragma once

#include "detect/DetectionRecord.h"

namespace tallyrix {

// A running balance column as proof of the money columns that the values chose.
class TBalanceEvidence {
public:
    // Checks the money columns of config against every numeric column read as a balance, over at
    // most a few thousand rows, and adds BalanceProof findings where a balance agrees on nearly
    // every row it can check: Column findings that confirm the chosen columns, SwapInOut when money
    // in and money out are the other way round, SingleAmount when another column is the amount (a
    // balance written before the amount, whole-number amounts). Nothing when amountsNamed (a caption
    // named the money columns, and that stands).
    static void Add(const QStringList& lines, const TCSVConfig& config, bool amountsNamed,
                    TDetectionRecord& record);

    // Where the money columns of config hold amounts that read one way in whole units and another
    // by the usual rules ('1,980': 1980 or 1.98), reads them both ways against the balance column
    // (or, with none mapped, every other numeric column) over at most a few thousand rows, and adds
    // a BalanceUnits finding when a balance proves one reading and not the other.
    static void AddUnits(const QStringList& lines, const TCSVConfig& config, TDetectionRecord& record);
};

} // namespace tallyrix
