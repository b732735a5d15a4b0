#pragma once

// The order of the transaction grid after a click on a column header: the numeric columns by
// value, every other column by its cell text. Linear-logarithmic: each row's key is taken once.

#include <QString>
#include <vector>

namespace tallyrix {

struct TGridRow;

class TGridSort {
public:
    // The row indices of rows in their new order for column (an index of the grid's header) and
    // direction (+1 ascending, -1 descending, 0 none: the order stays). Rows without a
    // transaction compare equal to every row; equal rows keep their order (stable).
    static std::vector<int> Order(const std::vector<TGridRow>& rows, int column, int direction);
    // Whether column is compared by value (date, amounts, row number, price, quantity, commission).
    static bool IsNumericColumn(int column);
    // The indices of keys in the order of their case-folded texts (direction +1 ascending, -1
    // descending); equal texts keep their order. Each distinct text is compared, not each key.
    static std::vector<int> TextOrder(const std::vector<QString>& keys, int direction);
};

} // namespace tallyrix
