#pragma once

#include "detect/DetectionRecord.h"

namespace tallyrix {

// The field separator as evidence: how many cells each candidate gives over the first lines.
class TSeparatorEvidence {
public:
    // Adds one Separator finding per candidate (defaultSeparator first, then comma, tab, semicolon
    // and vertical bar) with the cells it gives over the first 20 lines; only defaultSeparator,
    // with no cells, when lines is empty. May switch dots off as date separators, as the splitter
    // does.
    static void Add(const QStringList& lines, QChar defaultSeparator, TDetectionRecord& record);
};

} // namespace tallyrix
