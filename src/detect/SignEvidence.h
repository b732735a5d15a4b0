#pragma once

#include "detect/DetectionRecord.h"

namespace tallyrix {

// How the amounts of the decided mapping carry their direction: money in and money out in
// columns of their own, an indicator column beside the amount, or signed amounts, with how many of
// them are negative.
class TSignEvidence {
public:
    // Adds one Sign finding for the money columns of config; for signed amounts it reads at most a
    // few thousand data rows and counts the negative ones (Count) among those read (Total).
    static void Add(const QStringList& lines, const TCSVConfig& config, TDetectionRecord& record);
};

} // namespace tallyrix
