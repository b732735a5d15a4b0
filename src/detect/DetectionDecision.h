#pragma once

#include "detect/DetectionRecord.h"

namespace tallyrix {

// How the money columns' amounts are read: by the usual rules, in whole units (a point or comma
// before three digits groups thousands), or by the usual rules with the record saying that the
// file does not decide.
enum class EAmountUnits { Usual, Whole, Unsure };

// Turns the findings of a detection record into the column mapping: the one place where evidence
// is weighed.
class TDetectionDecision {
public:
    // Applies the findings of record to config, whose fields hold what detection starts from:
    // the separator, the start line and the header when the record holds their evidence, then the
    // fields named by captions, those the values chose, and the money columns the balance proved,
    // in that order. ReadyWithoutReview is decided only with the header's finding (a whole layout).
    static void Apply(const TDetectionRecord& record, TCSVConfig& config);

    // The steps of Apply, each from its own findings.
    // The candidate giving the most cells, the earlier one on a tie; fallback without candidates.
    static QChar Separator(const TDetectionRecord& record, QChar fallback);
    // The 1-based line where the table begins (0: every line is data, "Parse as is"); -1 when the
    // record holds no evidence of it.
    static int StartLine(const TDetectionRecord& record);
    // Whole when every amount with a mark groups thousands by threes and the evidence agrees on a
    // currency written in whole units: a stated currency (and no other currency stated) or a
    // balance that proves that reading, and no balance that proves the usual one. Unsure when some
    // amount reads two ways and nothing decides, or the evidence disagrees; unsure then receives
    // the AmountGrouping finding of such an amount. Usual otherwise.
    static EAmountUnits AmountUnits(const TDetectionRecord& record, const TFinding** unsure = nullptr);
};

} // namespace tallyrix
