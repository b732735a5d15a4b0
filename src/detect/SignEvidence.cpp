/*
 * Records one Sign finding for the money columns of config. It is Strong "in and out" when two
 * distinct in and out fields are mapped, and Strong "indicator" when a type column goes with a
 * single amount field. Otherwise it is Likely "signed", with counts read from the amount column.
 * Nothing is added when no amount field is mapped or its column cannot be found among the header
 * names.
 */
#include "detect/SignEvidence.h"

#include "detect/LineCells.h"
#include "parsing/AmountHelper.h"
#include "rows/CSVParser.h"
#include "rows/CSVRow.h"

namespace tallyrix {
namespace {

// Rows read for the count: a few thousand show how a statement writes its amounts.
constexpr qsizetype kMaxRows = 4000;

} // namespace

void TSignEvidence::Add(const QStringList& lines, const TCSVConfig& config, TDetectionRecord& record) {
    TFinding f;
    f.Kind = EEvidence::SignConvention;
    f.Topic = ETopic::Sign;
    // In and out fields naming the same column, case ignored, count as one amount column and fall
    // through to the single-amount path.
    const bool inOut = !config.AmountInField.isEmpty() && !config.AmountOutField.isEmpty() &&
                       config.AmountInField.compare(config.AmountOutField, Qt::CaseInsensitive) != 0;
    if (inOut) {
        f.Strength = EStrength::Strong;
        f.Text = QStringLiteral("in and out");
        record.Add(std::move(f));
        return;
    }
    // The single amount field is AmountField, else AmountInField, else AmountOutField.
    const QString& amountField = !config.AmountField.isEmpty()     ? config.AmountField
                                 : !config.AmountInField.isEmpty() ? config.AmountInField
                                                                   : config.AmountOutField;
    if (amountField.isEmpty()) return;
    if (!config.ColumnTypeField.isEmpty()) {
        f.Strength = EStrength::Strong;
        f.Field = &TCSVConfig::ColumnTypeField;
        f.ColumnName = config.ColumnTypeField;
        f.Text = QStringLiteral("indicator");
        record.Add(std::move(f));
        return;
    }

    QStringList names;
    if (!GetColumnNames(lines, names, config)) return;
    const int column = detail::FindColumn(amountField, names);
    if (column < 0) return;
    qint64 read = 0;
    QString cell;
    detail::VisitColumnCells(lines, config, column, kMaxRows, [&](qsizetype line, QStringView text) {
        cell = text.toString();
        double value = 0;
        // Cells the strict parser rejects count neither in Total nor in Count.
        if (!TryParseAmount(cell, value, false)) return;
        ++read;
        // Zero counts as non-negative.
        if (value >= 0) return;
        // While Count is still zero, this marks the line of the first negative amount.
        if (f.Count == 0) f.Line = static_cast<int>(line);
        ++f.Count;
    });
    f.Strength = EStrength::Likely;
    f.Field = &TCSVConfig::AmountField;
    f.Column = column;
    f.ColumnName = names[column];
    f.Total = read;
    f.Text = QStringLiteral("signed");
    record.Add(std::move(f));
}

} // namespace tallyrix
