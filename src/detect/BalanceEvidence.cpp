// The running balance as evidence for the money columns of a detected layout. A statement that
// carries a balance column states, row after row, what each transaction did to the account: the
// balance of a row minus the balance of the row before is that row's signed amount (rows in date
// order), or the balance of a row minus the balance of the row after it is the row's amount (newest
// first). Where the values choose the columns (no header, or no caption naming them), that tells
// which of two unsigned columns is money out, and which numeric column is the amount at all.
#include "detect/BalanceEvidence.h"

#include "detect/LineCells.h"
#include "parsing/AmountHelper.h"
#include "rows/CSVParser.h"
#include "rows/CSVRow.h"

#include <QStringView>
#include <cmath>
#include <limits>
#include <vector>

namespace tallyrix {
namespace {

// Rows read for the proof: a few thousand consecutive rows show a layout as well as a million.
constexpr qsizetype kMaxRows = 4000;
// Numeric columns compared with each other at most (in column order).
constexpr std::size_t kMaxColumns = 16;
// Amounts and balances are written in cents: values closer than this are equal.
constexpr double kCent = 0.005;

const double kNone = std::numeric_limits<double>::quiet_NaN();

bool Present(double v) {
    return !std::isnan(v);
}

// The values of one column, row by row (kNone where the cell is empty).
struct TColumnValues {
    int Column = -1;
    std::vector<double> Values;
};

// How well a signed amount series fits a balance column, for the two orders a statement is written
// in: rows in date order (balance minus the previous balance is the row's amount) and newest first
// (balance minus the next balance is the row's amount).
struct TFit {
    int Checked = 0;
    int Agreed = 0;
    int AgreedMoving = 0;      // agreements where money moved (not 0 = 0)
    double FirstMoving = 0;    // the first such amount
    bool MovingVaried = false; // another amount moved by a different sum

    // The balance agrees on (nearly) every row where it can be checked, and money moved on a few
    // rows by different sums: a counter column and a column of ones agree too, by steps of 1.
    bool Proven() const {
        return Checked >= 2 && AgreedMoving >= 2 && MovingVaried && Agreed * 10 >= Checked * 9;
    }
};

void Compare(double balanceStep, double amount, TFit& fit) {
    if (!Present(amount)) return;
    ++fit.Checked;
    if (std::fabs(balanceStep - amount) >= kCent) return;
    ++fit.Agreed;
    if (std::fabs(amount) < kCent) return;
    if (fit.AgreedMoving == 0)
        fit.FirstMoving = amount;
    else if (std::fabs(amount - fit.FirstMoving) >= kCent)
        fit.MovingVaried = true;
    ++fit.AgreedMoving;
}

// Whether the balance proves the signed amounts, in either row order. With opening, a balance
// written before the row's transaction (the row's opening balance) counts too; that reading of a
// newest-first file cannot be told from a date-ordered one with the other sign, so it serves to
// find the amount column, never to decide a sign.
bool BalanceProves(const std::vector<double>& amounts, const std::vector<double>& balance, int* agreed,
                   bool opening) {
    TFit fits[4]; // closing balance: date order, newest first; opening balance: the same
    for (std::size_t i = 1; i < balance.size(); ++i) {
        if (!Present(balance[i]) || !Present(balance[i - 1])) continue;
        const double step = balance[i] - balance[i - 1];
        Compare(step, amounts[i], fits[0]);
        Compare(-step, amounts[i - 1], fits[1]);
        if (!opening) continue;
        Compare(step, amounts[i - 1], fits[2]);
        Compare(-step, amounts[i], fits[3]);
    }
    const TFit* best = &fits[0];
    for (const TFit& fit : fits)
        if (fit.Agreed > best->Agreed) best = &fit;
    if (agreed) *agreed = best->Agreed;
    return best->Proven();
}

// Money in minus money out, from two unsigned columns.
std::vector<double> InMinusOut(const std::vector<double>& in, const std::vector<double>& out) {
    std::vector<double> signedAmounts(in.size(), kNone);
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (!Present(in[i]) && !Present(out[i])) continue;
        signedAmounts[i] =
            (Present(in[i]) ? std::fabs(in[i]) : 0) - (Present(out[i]) ? std::fabs(out[i]) : 0);
    }
    return signedAmounts;
}

const TColumnValues* Find(const std::vector<TColumnValues>& columns, int column) {
    for (const TColumnValues& c : columns)
        if (c.Column == column) return &c;
    return nullptr;
}

// The numeric column (other than the ones named in skip) that a balance column proves to be the
// signed amount: the one with the most agreeing rows, the leftmost on a tie. -1 when none is
// proven. balanceColumn receives the proving balance column.
int ProvenAmountColumn(const std::vector<TColumnValues>& columns, int skip, int* balanceColumn,
                       int* agreedRows) {
    int best = -1;
    int bestAgreed = 0;
    for (const TColumnValues& amount : columns) {
        if (amount.Column == skip) continue;
        for (const TColumnValues& balance : columns) {
            if (balance.Column == amount.Column) continue;
            int agreed = 0;
            if (!BalanceProves(amount.Values, balance.Values, &agreed, true) || agreed <= bestAgreed)
                continue;
            best = amount.Column;
            bestAgreed = agreed;
            if (balanceColumn) *balanceColumn = balance.Column;
            if (agreedRows) *agreedRows = agreed;
        }
    }
    return best;
}

} // namespace

void TBalanceEvidence::Add(const QStringList& lines, const TCSVConfig& config, bool amountsNamed,
                           TDetectionRecord& record) {
    if (amountsNamed) return; // a caption naming the money columns stands
    QStringList names;
    if (lines.isEmpty() || !GetColumnNames(lines, names, config)) return;
    const qsizetype firstData = detail::FirstDataLine(config);
    const int dateColumn = detail::FindColumn(config.DateField, names);
    using detail::SplitLineCells;
    using detail::TLineCells;

    // One pass: every cell of the rows read, as a number where it is one. A column is numeric when
    // at least one cell reads as an amount and nearly all its other non-empty cells do too (a stray
    // note in the column does not rule it out; it counts as empty).
    const qsizetype columns = names.size();
    std::vector<std::vector<double>> values(static_cast<std::size_t>(columns));
    std::vector<int> counts(static_cast<std::size_t>(columns), 0);
    std::vector<int> texts(static_cast<std::size_t>(columns), 0);
    TLineCells row;
    QString cell;
    qsizetype rows = 0;
    for (qsizetype i = firstData; i < lines.size() && rows < kMaxRows; ++i) {
        if (!lines[i].contains(config.CFieldSeparator)) continue;
        SplitLineCells(lines[i], config.CFieldSeparator, row);
        bool any = false;
        for (const QStringView v : row.Cells)
            any = any || !v.trimmed().isEmpty();
        if (!any) continue;
        ++rows;
        for (qsizetype c = 0; c < columns; ++c) {
            const std::size_t k = static_cast<std::size_t>(c);
            double value = kNone;
            if (c != dateColumn && c < static_cast<qsizetype>(row.Cells.size())) {
                const QStringView text = row.Cells[k].trimmed();
                if (!text.isEmpty()) {
                    cell = text.toString();
                    double x = 0;
                    if (TryParseAmount(cell, x, false)) {
                        value = x;
                        ++counts[k];
                    } else {
                        ++texts[k];
                    }
                }
            }
            values[k].push_back(value);
        }
    }

    std::vector<TColumnValues> candidates;
    for (qsizetype c = 0; c < columns && candidates.size() < kMaxColumns; ++c) {
        const std::size_t k = static_cast<std::size_t>(c);
        if (c == dateColumn || counts[k] < 1 || texts[k] * 20 > counts[k]) continue;
        candidates.push_back({static_cast<int>(c), std::move(values[k])});
    }
    if (candidates.size() < 2) return;

    const int amountColumn = detail::FindColumn(config.AmountField, names);
    const int inColumn = detail::FindColumn(config.AmountInField, names);
    const int outColumn = detail::FindColumn(config.AmountOutField, names);
    // The balance column that proves amounts, and on how many rows it agrees.
    int balanceColumn = -1;
    int agreedRows = 0;
    auto provesAny = [&](const std::vector<double>& amounts, int exceptA, int exceptB, bool opening) {
        for (const TColumnValues& balance : candidates)
            if (balance.Column != exceptA && balance.Column != exceptB &&
                BalanceProves(amounts, balance.Values, &agreedRows, opening)) {
                balanceColumn = balance.Column;
                return true;
            }
        return false;
    };
    auto finding = [&](ETopic topic, QString TCSVConfig::*field, int column) {
        TFinding f;
        f.Kind = EEvidence::BalanceProof;
        f.Topic = topic;
        f.Strength = EStrength::Proven;
        f.Field = field;
        f.Column = column;
        f.ColumnName = column >= 0 ? names[column] : QString();
        f.Line = static_cast<int>(firstData);
        f.Count = agreedRows;
        f.Total = static_cast<int>(rows);
        f.Text = balanceColumn >= 0 ? names[balanceColumn] : QString();
        record.Add(std::move(f));
    };
    // The balance column itself stays unmapped, as body detection leaves it: it may be the
    // balance before the row's transaction.
    auto useSingle = [&](int amount) { finding(ETopic::SingleAmount, &TCSVConfig::AmountField, amount); };

    if (inColumn >= 0 && outColumn >= 0 && inColumn != outColumn) {
        // Two unsigned columns chosen by their values: the balance says which one is money out.
        const TColumnValues* in = Find(candidates, inColumn);
        const TColumnValues* out = Find(candidates, outColumn);
        if (!in || !out) return;
        if (provesAny(InMinusOut(in->Values, out->Values), inColumn, outColumn, false)) {
            finding(ETopic::Column, &TCSVConfig::AmountInField, inColumn);
            finding(ETopic::Column, &TCSVConfig::AmountOutField, outColumn);
            return;
        }
        if (provesAny(InMinusOut(out->Values, in->Values), inColumn, outColumn, false)) {
            finding(ETopic::SwapInOut, nullptr, -1);
            return;
        }
        // One of them is the amount and the other its balance.
        const int amount = ProvenAmountColumn(candidates, -1, &balanceColumn, &agreedRows);
        if ((amount == inColumn || amount == outColumn) &&
            (balanceColumn == inColumn || balanceColumn == outColumn))
            useSingle(amount);
        return;
    }

    if (amountColumn >= 0) {
        // The first column with two decimals may be a balance (written before the amount, or the
        // opening balance of the row): another column that the balance proves is the amount.
        const TColumnValues* amount = Find(candidates, amountColumn);
        if (amount && provesAny(amount->Values, amountColumn, -1, true)) {
            finding(ETopic::Column, &TCSVConfig::AmountField, amountColumn);
            return;
        }
        const int proven = ProvenAmountColumn(candidates, amountColumn, &balanceColumn, &agreedRows);
        if (proven >= 0) useSingle(proven);
        return;
    }

    if (config.AmountInField.isEmpty() && config.AmountOutField.isEmpty()) {
        // No column with two decimals: whole amounts (currencies without cents, banks that drop
        // ".00") are the amount when the balance proves them.
        const int proven = ProvenAmountColumn(candidates, -1, &balanceColumn, &agreedRows);
        if (proven >= 0) useSingle(proven);
    }
}

void TBalanceEvidence::AddUnits(const QStringList& lines, const TCSVConfig& config, TDetectionRecord& record) {
    QStringList names;
    if (lines.isEmpty() || !GetColumnNames(lines, names, config)) return;
    const int amountColumn = detail::FindColumn(config.AmountField, names);
    const int inColumn = detail::FindColumn(config.AmountInField, names);
    const int outColumn = detail::FindColumn(config.AmountOutField, names);
    const bool separate = amountColumn < 0 && inColumn >= 0 && outColumn >= 0 && inColumn != outColumn;
    const int single = amountColumn >= 0 ? amountColumn : inColumn >= 0 ? inColumn : outColumn;
    if (single < 0) return;
    const int dateColumn = detail::FindColumn(config.DateField, names);
    const qsizetype firstData = detail::FirstDataLine(config);
    auto isMoney = [&](qsizetype c) {
        return c == amountColumn || c == inColumn || c == outColumn;
    };

    // Nothing to tell apart unless some money cell reads one way in whole units and another way
    // by the usual rules.
    QString cell;
    auto readsTwoWays = [&cell](QStringView text) {
        cell = text.toString();
        double u = 0;
        double w = 0;
        const bool usualRead = TryParseAmount(cell, u, false);
        const bool wholeRead = TryParseWholeUnitAmount(cell, w, false);
        return usualRead != wholeRead || (usualRead && std::fabs(u - w) >= kCent);
    };
    bool differ = false;
    for (int column : {amountColumn, inColumn, outColumn})
        if (column >= 0 && !differ)
            detail::VisitColumnCells(lines, config, column, kMaxRows, [&](qsizetype, QStringView text) {
                differ = differ || readsTwoWays(text);
            });
    if (!differ) return;

    // Every cell of the rows read, both ways.
    const qsizetype columns = names.size();
    const std::size_t width = static_cast<std::size_t>(columns);
    std::vector<std::vector<double>> usual(width);
    std::vector<std::vector<double>> whole(width);
    std::vector<int> counts(width, 0);
    std::vector<int> texts(width, 0);
    detail::TLineCells row;
    qsizetype rows = 0;
    for (qsizetype i = firstData; i < lines.size() && rows < kMaxRows; ++i) {
        if (!lines[i].contains(config.CFieldSeparator)) continue;
        detail::SplitLineCells(lines[i], config.CFieldSeparator, row);
        ++rows;
        for (qsizetype c = 0; c < columns; ++c) {
            const std::size_t k = static_cast<std::size_t>(c);
            double u = kNone;
            double w = kNone;
            if (c != dateColumn && c < static_cast<qsizetype>(row.Cells.size())) {
                const QStringView text = row.Cells[k].trimmed();
                if (!text.isEmpty()) {
                    cell = text.toString();
                    double x = 0;
                    if (TryParseAmount(cell, x, false)) u = x;
                    if (TryParseWholeUnitAmount(cell, x, false)) w = x;
                    if (Present(u) || Present(w))
                        ++counts[k];
                    else
                        ++texts[k];
                }
            }
            usual[k].push_back(u);
            whole[k].push_back(w);
        }
    }

    auto amounts = [&](const std::vector<std::vector<double>>& values) {
        if (separate)
            return InMinusOut(values[static_cast<std::size_t>(inColumn)], values[static_cast<std::size_t>(outColumn)]);
        return values[static_cast<std::size_t>(single)];
    };
    const std::vector<double> usualAmounts = amounts(usual);
    const std::vector<double> wholeAmounts = amounts(whole);
    const int balanceColumn = detail::FindColumn(config.BalanceField, names);
    for (qsizetype c = 0; c < columns; ++c) {
        const std::size_t k = static_cast<std::size_t>(c);
        if (balanceColumn >= 0 ? c != balanceColumn
                               : c == dateColumn || isMoney(c) || counts[k] < 1 || texts[k] * 20 > counts[k])
            continue;
        int agreedUsual = 0;
        int agreedWhole = 0;
        const bool usualProven = BalanceProves(usualAmounts, usual[k], &agreedUsual, true);
        const bool wholeProven = BalanceProves(wholeAmounts, whole[k], &agreedWhole, true);
        if (usualProven == wholeProven) continue;
        TFinding f;
        f.Kind = EEvidence::BalanceProof;
        f.Topic = ETopic::BalanceUnits;
        f.Strength = EStrength::Proven;
        f.Column = single;
        f.ColumnName = names[single];
        f.Line = static_cast<int>(firstData);
        f.Holds = wholeProven;
        f.Count = wholeProven ? agreedWhole : agreedUsual;
        f.Total = rows;
        f.Text = names[c];
        record.Add(std::move(f));
        return;
    }
}

} // namespace tallyrix
