#include "detect/DateOrderEvidence.h"

#include "detect/LineCells.h"
#include "parsing/DateHelper.h"
#include "rows/CSVParser.h"
#include "rows/CSVRow.h"
#include "rows/DayMonthOrder.h"

#include <vector>

namespace tallyrix {
namespace {

constexpr qsizetype kMaxRows = 4000;

} // namespace

void TDateOrderEvidence::Add(const QStringList& lines, const TCSVConfig& config, TDetectionRecord& record) {
    if (config.DateField.isEmpty()) return;
    QStringList names;
    if (!GetColumnNames(lines, names, config)) return;
    const int column = detail::FindColumn(config.DateField, names);
    if (column < 0) return;

    // A date that reads in one order only confirms that order in the date parser; the confirmed
    // order is set aside before each cell and put back afterwards, so that what the parse finds
    // stays its own.
    const QString confirmed = TDateHelper::ConfirmedDateFormat();
    QStringList orders;         // the orders some date confirmed, in the order first seen
    std::vector<qint64> counts; // how many dates confirmed each
    std::vector<int> first;     // the line of the first of them
    qint64 dated = 0;
    qint64 ambiguous = 0;
    int firstAmbiguous = -1;
    QString cell;
    TDayMonthOrder sequence;
    detail::VisitColumnCells(lines, config, column, kMaxRows, [&](qsizetype line, QStringView text) {
        if (text.size() > detail::kMaxValueLength) return;
        cell = text.toString();
        sequence.Add(cell);
        TDateHelper::SetConfirmedDateFormat(QString());
        double date = 0;
        if (!detail::ReadDateText(cell, date, config.CDateFormat)) return;
        ++dated;
        const QString order = TDateHelper::ConfirmedDateFormat();
        if (order.isEmpty()) {
            if (ambiguous++ == 0) firstAmbiguous = static_cast<int>(line);
            return;
        }
        const qsizetype k = orders.indexOf(order);
        if (k >= 0) {
            ++counts[static_cast<std::size_t>(k)];
            return;
        }
        orders.append(order);
        counts.push_back(1);
        first.push_back(static_cast<int>(line));
    });
    TDateHelper::SetConfirmedDateFormat(confirmed);
    if (dated == 0) return;

    auto add = [&](const QString& order, qint64 count, int line, EStrength strength) {
        TFinding f;
        f.Kind = EEvidence::DateOrder;
        f.Topic = ETopic::DateOrder;
        f.Strength = strength;
        f.Field = &TCSVConfig::DateField;
        f.Column = column;
        f.ColumnName = names[column];
        f.Line = line;
        f.Count = count;
        f.Total = dated;
        f.Text = order;
        record.Add(std::move(f));
    };
    // One order confirmed by the dates proves it; dates that confirm different orders contradict
    // each other, and each order is only a hint.
    for (qsizetype k = 0; k < orders.size(); ++k) {
        const std::size_t u = static_cast<std::size_t>(k);
        add(orders[k], counts[u], first[u], orders.size() == 1 ? EStrength::Proven : EStrength::Hint);
    }
    // An empty order: the dates that read in more than one order.
    if (ambiguous > 0) add(QString(), ambiguous, firstAmbiguous, EStrength::Hint);

    // Where no date decides, the sequence may (as row parsing reads it).
    const int byOrder =
        sequence.Deciding(0) == 0 && sequence.Deciding(1) == 0 ? sequence.SequenceOrder() : -1;
    if (byOrder >= 0) {
        TFinding f;
        f.Kind = EEvidence::DateOrder;
        f.Topic = ETopic::DateSequence;
        f.Strength = EStrength::Likely;
        f.Field = &TCSVConfig::DateField;
        f.Column = column;
        f.ColumnName = names[column];
        f.Text = TDateHelper::GetDateFormatByIndex(byOrder);
        f.Count = sequence.Span(byOrder);
        f.Total = sequence.InOrder(1 - byOrder) ? sequence.Span(1 - byOrder) : -1;
        record.Add(std::move(f));
    }
}

} // namespace tallyrix
