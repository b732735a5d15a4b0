#pragma once

#include "detect/DetectionRecord.h"

namespace tallyrix {

// The day/month order of the decided date column: in which of the orders month-first, day-first
// and year-first its dates read.
class TDateOrderEvidence {
public:
    // Reads at most a few thousand cells of config's date column in each order and adds a DateOrder
    // finding per order that reads any of them (Count of Total dated cells, Line the first cell
    // that reads in this order alone). Leaves the date parser's confirmed order as it was.
    static void Add(const QStringList& lines, const TCSVConfig& config, TDetectionRecord& record);
};

} // namespace tallyrix
