#include "workflow/GridSort.h"

#include "model/ParsedTransaction.h"
#include "model/ParsedTransactionView.h"
#include "workflow/MainWorkflow.h"

#include "model/TextHash.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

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
        {u"Row #", TSortValue::Row},
        {u"Date", TSortValue::Date},
        {u"Amount", TSortValue::Amount},
        {u"Deposit", TSortValue::AmountIn},
        {u"Withdrawal", TSortValue::AmountOut},
        {u"Price", TSortValue::Price},
        {u"Quantity of Shares", TSortValue::Quantity},
        {u"Commission", TSortValue::Commission},
    };
    for (const auto& entry : kNumeric)
        if (caption == QStringView(entry.Caption)) return entry.Value;
    return TSortValue::None;
}

double ValueOf(const TParsedTransaction& T, TSortValue v) {
    switch (v) {
    case TSortValue::Row:
        return T.Row();
    case TSortValue::Date:
        return T.Date();
    case TSortValue::Amount:
        return T.Amount();
    case TSortValue::AmountIn:
        return T.AmountIn();
    case TSortValue::AmountOut:
        return T.AmountOut();
    case TSortValue::Price:
        return T.Price();
    case TSortValue::Quantity:
        return T.Quantity();
    case TSortValue::Commission:
        return T.Commission();
    case TSortValue::None:
        break;
    }
    return 0;
}

// The rank of every text in texts' order of case-folded text: equal ranks for texts that differ
// only in letter case. Each distinct text is ranked once; statements repeat their payees and
// memos, so few texts are sorted.
std::vector<int> TextRanks(const std::vector<QString>& keys) {
    std::unordered_map<QString, int, TTextHash> ids;
    std::vector<QString> folded;
    std::vector<int> idOf(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto [it, added] = ids.try_emplace(keys[i], static_cast<int>(folded.size()));
        if (added) folded.push_back(keys[i].toCaseFolded());
        idOf[i] = it->second;
    }
    std::vector<int> byText(folded.size());
    std::iota(byText.begin(), byText.end(), 0);
    std::sort(byText.begin(), byText.end(), [&](int a, int b) { return folded[a] < folded[b]; });
    std::vector<int> rank(folded.size(), 0);
    for (std::size_t k = 1; k < byText.size(); ++k)
        rank[byText[k]] = rank[byText[k - 1]] + (folded[byText[k]] == folded[byText[k - 1]] ? 0 : 1);
    for (int& id : idOf)
        id = rank[id];
    return idOf;
}

} // namespace

bool TGridSort::IsNumericColumn(int column) {
    return SortValueOf(column) != TSortValue::None;
}

std::vector<int> TGridSort::Order(const std::vector<TGridRow>& rows, int column, int direction) {
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    if (direction == 0 || column < 0 || column >= TParsedTransactionView::Header().size()) return order;
    const bool ascending = direction > 0;

    // Rows without a transaction compare equal to everything, which no total order can express;
    // they keep their places and the rows between them are sorted among themselves. Each run is
    // sorted as (key, original position) pairs: equal keys keep their order without a stable sort.
    const auto sortRuns = [&](auto keyOf) {
        using Key = decltype(keyOf(0));
        std::vector<std::pair<Key, int>> run;
        std::size_t begin = 0;
        while (begin < order.size()) {
            std::size_t end = begin;
            while (end < order.size() && rows[end].Transaction)
                ++end;
            run.clear();
            for (std::size_t i = begin; i < end; ++i)
                run.emplace_back(keyOf(static_cast<int>(i)), static_cast<int>(i));
            std::sort(run.begin(), run.end(), [ascending](const auto& a, const auto& b) {
                if (a.first != b.first) return ascending ? a.first < b.first : b.first < a.first;
                return a.second < b.second;
            });
            for (std::size_t i = begin; i < end; ++i)
                order[i] = run[i - begin].second;
            begin = end + 1;
        }
    };

    const TSortValue value = SortValueOf(column);
    if (value != TSortValue::None) {
        sortRuns([&](int i) { return ValueOf(*rows[i].Transaction, value); });
        return order;
    }

    // Text columns: by the rank of each row's cell text.
    std::vector<QString> texts(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Transaction) texts[i] = TParsedTransactionView::ColumnValue(*rows[i].Transaction, column);
    const std::vector<int> rank = TextRanks(texts);
    texts.clear();
    sortRuns([&](int i) { return rank[i]; });
    return order;
}

std::vector<int> TGridSort::TextOrder(const std::vector<QString>& keys, int direction) {
    // Sorted as (rank, position) pairs: equal texts keep their order.
    const std::vector<int> rank = TextRanks(keys);
    std::vector<std::pair<int, int>> pairs(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        pairs[i] = {direction > 0 ? rank[i] : -rank[i], static_cast<int>(i)};
    std::sort(pairs.begin(), pairs.end());
    std::vector<int> order(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
        order[i] = pairs[i].second;
    return order;
}

} // namespace tallyrix
