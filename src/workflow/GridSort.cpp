#include "workflow/GridSort.h"

#include "model/ParsedTransaction.h"
#include "model/ParsedTransactionView.h"
#include "workflow/form_main_tallyrix.h"

#include <algorithm>
#include <numeric>

namespace tallyrix {

namespace {

enum class TSortValue { None, Row, Date, Amount, AmountIn, AmountOut, Price, Quantity, Commission };

TSortValue SortValueOf(int column) {
    const QStringList& header = TParsedTransactionView::Header();
    if (column < 0 || column >= header.size()) return TSortValue::None;
    const QString& caption = header[column];
    static const struct {
        const char16_t* Caption;
        TSortValue Value;
    } kNumeric[] = {
        {u"Row #", TSortValue::Row},           {u"Date", TSortValue::Date},
        {u"Amount", TSortValue::Amount},       {u"Deposit", TSortValue::AmountIn},
        {u"Withdrawal", TSortValue::AmountOut}, {u"Price", TSortValue::Price},
        {u"Quantity of Shares", TSortValue::Quantity}, {u"Commission", TSortValue::Commission},
    };
    for (const auto& entry : kNumeric)
        if (caption == QStringView(entry.Caption)) return entry.Value;
    return TSortValue::None;
}

double ValueOf(const TParsedTransaction& T, TSortValue v) {
    switch (v) {
    case TSortValue::Row: return T.Row();
    case TSortValue::Date: return T.Date();
    case TSortValue::Amount: return T.Amount();
    case TSortValue::AmountIn: return T.AmountIn();
    case TSortValue::AmountOut: return T.AmountOut();
    case TSortValue::Price: return T.Price();
    case TSortValue::Quantity: return T.Quantity();
    case TSortValue::Commission: return T.Commission();
    case TSortValue::None: break;
    }
    return 0;
}

} // namespace

bool TGridSort::IsNumericColumn(int column) {
    return SortValueOf(column) != TSortValue::None;
}

std::vector<int> TGridSort::Order(const std::vector<TGridRow>& rows, int column, int direction) {
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    if (direction == 0 || column < 0 || column >= TParsedTransactionView::Header().size()) return order;
    const int sign = direction > 0 ? 1 : -1;

    // Rows without a transaction compare equal to everything, which no total order can express;
    // they keep their places and the rows between them are sorted among themselves.
    const auto sortRuns = [&](auto less) {
        std::size_t begin = 0;
        while (begin < order.size()) {
            std::size_t end = begin;
            while (end < order.size() && rows[order[end]].Transaction) ++end;
            std::stable_sort(order.begin() + begin, order.begin() + end, less);
            begin = end + 1;
        }
    };

    const TSortValue value = SortValueOf(column);
    if (value != TSortValue::None) {
        std::vector<double> keys(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            keys[i] = rows[i].Transaction ? ValueOf(*rows[i].Transaction, value) : 0;
        sortRuns([&](int a, int b) { return sign > 0 ? keys[a] < keys[b] : keys[b] < keys[a]; });
    } else {
        std::vector<QString> keys(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Transaction) keys[i] = TParsedTransactionView::ColumnValue(*rows[i].Transaction, column);
        sortRuns([&](int a, int b) {
            const int c = QString::compare(keys[a], keys[b], Qt::CaseInsensitive);
            return sign > 0 ? c < 0 : c > 0;
        });
    }
    return order;
}

} // namespace tallyrix

// --- The window's sort operations --------------------------------------------------------------

namespace tallyrix {

void TMainWorkflow::SortGrid(int column, int direction) {
    ReorderRows(TGridSort::Order(FRows, column, direction));
}

void TMainWorkflow::SortSourceTable(int column, int direction) {
    if (direction == 0 || FSourceTableRows.size() < 2) return;
    // Each row is split once for its key, not once per comparison.
    std::vector<QString> keys(FSourceTableRows.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QStringList cells = SourceTableCells(static_cast<int>(i));
        if (column >= 0 && column < cells.size()) keys[i] = cells[column];
    }
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = QString::compare(keys[a], keys[b], Qt::CaseInsensitive);
        return direction > 0 ? c < 0 : c > 0;
    });
    std::vector<int> rows(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        rows[i] = FSourceTableRows[order[i]];
    FSourceTableRows = std::move(rows);
    FView.SourceTableChanged();
}

} // namespace tallyrix
