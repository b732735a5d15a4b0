#pragma once

// What detection saw in a source, told in the user's language: the findings of its record and the
// layout and columns decided from them. The command line's --explain prints it.

#include "detect/DetectionRecord.h"
#include "rows/CSVConfig.h"

#include <QString>
#include <QStringList>

namespace tallyrix {

class TDetectionExplanation {
public:
    // The sentences of the record in the language in force.
    static TFindingTexts Texts();

    // For one source named label: a title line, one line per finding (indented), the decided
    // layout, one line per mapped column ("DATE = "Booking date"") and the number of transactions
    // read. With profile not empty the columns came from that profile and no finding is shown.
    static QStringList Lines(const QString& label, const TDetectionRecord& record, const TCSVConfig& config,
                             qsizetype transactions, const QString& profile);

    // The line for a source that could not be read.
    static QString NotRead(const QString& label);
};

} // namespace tallyrix
