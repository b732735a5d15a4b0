/*
 * Counts, for each candidate field separator, how many cells the splitter gives over the first 20
 * lines, and records one Separator finding per candidate with that sum. Lines holding the filler
 * run have it removed before splitting. SplitAsSplitter may turn dots off as date separators, as
 * the real splitter does.
 */
#include "detect/SeparatorEvidence.h"

#include "detect/LineCells.h"

#include <algorithm>

namespace tallyrix {

void TSeparatorEvidence::Add(const QStringList& lines, QChar defaultSeparator, TDetectionRecord& record) {
    auto add = [&record](QChar separator, qint64 cells) {
        TFinding f;
        f.Kind = EEvidence::Separator;
        f.Topic = ETopic::Separator;
        f.Separator = separator;
        f.Count = cells;
        record.Add(std::move(f));
    };
    if (lines.isEmpty()) {
        add(defaultSeparator, 0);
        return;
    }
    // defaultSeparator comes first and is never added twice, so no candidate gets two findings.
    QList<QChar> candidates{defaultSeparator};
    for (QChar c : {QChar(u','), QChar(u'\t'), QChar(u';'), QChar(u'|')})
        if (c != defaultSeparator) candidates.append(c);

    // A run of empty semicolon cells closed by a comma would make a comma file look like a
    // semicolon one.
    static const QString filler = QStringLiteral("; ; ; ; ,");
    const qsizetype count = std::min<qsizetype>(lines.size(), 20);
    QStringList sample;
    sample.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        sample.append(lines[i].contains(filler) ? QString(lines[i]).remove(filler) : lines[i]);

    // One buffer serves every line and candidate. For example, "a,b;c" gives 2 cells for comma, 2
    // for semicolon and 1 for tab.
    detail::TLineCells cells;
    for (QChar candidate : candidates) {
        qint64 sum = 0;
        for (const QString& line : sample) {
            detail::SplitAsSplitter(line, candidate, cells);
            sum += qint64(cells.Cells.size());
        }
        add(candidate, sum);
    }
}

} // namespace tallyrix
