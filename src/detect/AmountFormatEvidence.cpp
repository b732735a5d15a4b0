// The format of the amounts, as evidence for reading them in whole units. A statement in yen, won,
// forint or rupiah writes '1,980' for 1980, where another writes '1,980' for 1.98 (or 1980): the
// text alone cannot tell. The file can: the amounts' shapes (every point or comma before exactly
// three digits), the currency it states (a caption, a currency column, the title lines, a symbol
// beside the amounts) and its running balance (TBalanceEvidence::AddUnits).
#include "detect/AmountFormatEvidence.h"

#include "detect/DetectionDecision.h"
#include "detect/LineCells.h"
#include "parsing/AmountHelper.h"
#include "rows/CSVParser.h"
#include "rows/CSVRow.h"

#include <cmath>
#include <utility>

namespace tallyrix {
namespace {

using detail::HasAsciiDigit;

// Amounts read per money column: a few thousand show how a statement writes them.
constexpr qsizetype kMaxCells = 4000;
// Title lines above the table read for a currency at most.
constexpr qsizetype kMaxTitleLines = 40;
// Currency findings at most (one per currency and place it is named in).
constexpr int kMaxCurrencyFindings = 12;

// Whether a money text has a point or a comma after its normalising (a mark the two readings can
// disagree on).
bool HasMark(const QString& normalized) {
    return normalized.contains(u'.') || normalized.contains(u',');
}

} // namespace

void TAmountFormatEvidence::Add(const QStringList& lines, const TCSVConfig& config,
                                TDetectionRecord& record) {
    QStringList names;
    if (lines.isEmpty() || !GetColumnNames(lines, names, config)) return;
    const int money[] = {detail::FindColumn(config.AmountField, names),
                         detail::FindColumn(config.AmountInField, names),
                         detail::FindColumn(config.AmountOutField, names)};
    const qsizetype firstData = detail::FirstDataLine(config);
    const qsizetype headerLine = config.CHasHeader ? firstData - 1 : -1;

    int currencyFindings = 0;
    auto stated = [&](const QStringList& codes, int column, qsizetype line, QStringList& seen) {
        for (const QString& code : codes) {
            if (seen.contains(code) || currencyFindings >= kMaxCurrencyFindings) continue;
            seen.append(code);
            ++currencyFindings;
            TFinding f;
            f.Kind = EEvidence::AmountFormat;
            f.Topic = ETopic::StatedCurrency;
            f.Strength = EStrength::Strong;
            f.Column = column;
            f.ColumnName = column >= 0 ? names[column] : QString();
            f.Line = static_cast<int>(line);
            f.Holds = IsWholeUnitCurrency(code);
            f.Text = code;
            record.Add(std::move(f));
        }
    };

    // The title lines above the table (and above its header).
    QStringList inTitles;
    const qsizetype titleEnd = headerLine >= 0 ? headerLine : firstData;
    for (qsizetype i = std::max<qsizetype>(0, titleEnd - kMaxTitleLines); i < titleEnd && i < lines.size();
         ++i)
        stated(CurrenciesNamedIn(lines[i]), -1, i, inTitles);

    // The captions of the money columns and of the balance, and the values of the currency column.
    if (headerLine >= 0) {
        for (int column : {money[0], money[1], money[2], detail::FindColumn(config.BalanceField, names)}) {
            QStringList inCaption;
            if (column >= 0) stated(CurrenciesNamedIn(names[column]), column, headerLine, inCaption);
        }
    }
    const int currencyColumn = detail::FindColumn(config.CurrencyField, names);
    if (currencyColumn >= 0) {
        QStringList inColumn;
        detail::VisitColumnCells(
            lines, config, currencyColumn, kMaxCells, [&](qsizetype line, QStringView text) {
                if (text.size() <= 8)
                    stated(CurrenciesNamedIn(text.toString()), currencyColumn, line, inColumn);
            });
    }

    // The amounts: their shapes and the currencies written beside them.
    QString cell;
    for (int column : money) {
        if (column < 0) continue;
        qint64 marked = 0;
        qint64 grouped = 0;
        qsizetype firstGrouped = -1;
        QString twoWays;
        QStringList beside;
        detail::VisitColumnCells(lines, config, column, kMaxCells, [&](qsizetype line, QStringView text) {
            cell = text.toString();
            if (!HasAsciiDigit(cell)) return;
            stated(CurrenciesNamedIn(cell), column, line, beside);
            if (!HasMark(NormalizeAmountText(cell))) return;
            ++marked;
            if (!IsThousandsGrouped(cell)) return;
            ++grouped;
            if (firstGrouped < 0) firstGrouped = line;
            if (!twoWays.isEmpty()) return;
            double usual = 0;
            double whole = 0;
            const bool read = TryParseAmount(cell, usual, false);
            TryParseWholeUnitAmount(cell, whole, false);
            if (!read || std::fabs(usual - whole) >= 0.005) twoWays = cell;
        });
        if (grouped == 0) continue;
        TFinding f;
        f.Kind = EEvidence::AmountFormat;
        f.Topic = ETopic::AmountGrouping;
        f.Strength = EStrength::Likely;
        f.Column = column;
        f.ColumnName = names[column];
        f.Line = static_cast<int>(firstGrouped);
        f.Count = grouped;
        f.Total = marked;
        f.Holds = grouped == marked;
        f.Text = twoWays;
        record.Add(std::move(f));
    }

    const TFinding* unsure = nullptr;
    if (TDetectionDecision::AmountUnits(record, &unsure) == EAmountUnits::Unsure && unsure) {
        TFinding f;
        f.Kind = EEvidence::AmountFormat;
        f.Topic = ETopic::AmountsUnsure;
        f.Strength = EStrength::Hint;
        f.Column = unsure->Column;
        f.ColumnName = unsure->ColumnName;
        f.Line = unsure->Line;
        f.Text = unsure->Text;
        record.Add(std::move(f));
    }
}

} // namespace tallyrix
