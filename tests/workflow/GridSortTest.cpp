// The grid's order after a click on a column header.

#include "model/ParsedTransaction.h"
#include "model/ParsedTransactionView.h"
#include "workflow/GridSort.h"
#include "workflow/MainWorkflow.h"

#include <gtest/gtest.h>
#include <memory>

namespace tallyrix {
namespace {

// Each grid row holds a raw pointer to a transaction that FOwned keeps alive; the unique_ptr is
// moved into FOwned only after the pointer is taken, so the pointer stays valid for the whole
// test.
class GridSortTest : public ::testing::Test {
protected:
    void Add(double amount, const QString& payee) {
        auto t = std::make_unique<TParsedTransaction>();
        t->SetAmount(amount);
        t->SetMappedPayee(payee);
        // Row numbers start at 1 and follow the order of the Add calls, which is what the
        // descending "Row #" case reverses.
        t->SetRow(static_cast<int>(FOwned.size()) + 1);
        FRows.push_back(TGridRow{t.get(), true, false});
        FOwned.push_back(std::move(t));
    }
    // The column index is the caption's position in the view's header, so the tests follow any
    // reordering of the header; an unknown caption yields -1.
    static int ColumnOf(const char* caption) {
        return static_cast<int>(TParsedTransactionView::Header().indexOf(QString::fromLatin1(caption)));
    }
    // Returns indices into FRows in their new order, not row numbers.
    std::vector<int> Order(const char* caption, int direction) {
        return TGridSort::Order(FRows, ColumnOf(caption), direction);
    }
    std::vector<TGridRow> FRows;
    std::vector<std::unique_ptr<TParsedTransaction>> FOwned;
};

TEST_F(GridSortTest, AmountsByValuePayeesByTextIgnoringCaseTiesKeepTheirOrder) {
    Add(3.00, QStringLiteral("beta"));
    Add(-5.00, QStringLiteral("Alpha"));
    Add(10.00, QStringLiteral("BETA"));
    Add(-5.00, QStringLiteral("alpha"));
    Add(-20.00, QStringLiteral("Gamma"));

    struct Case {
        const char* caption;
        int direction;
        std::vector<int> expected;
    } cases[] = {
        // By value: -20 < -5 < 3 < 10, so text order ("10" before "3") does not apply.
        {"Amount", 1, {4, 1, 3, 0, 2}},
        {"Amount", -1, {2, 0, 1, 3, 4}},
        // By text, letter case ignored; equal texts stay in grid order in both directions.
        {"Name (Payee/r)", 1, {1, 3, 0, 2, 4}},
        {"Name (Payee/r)", -1, {4, 0, 2, 1, 3}},
        {"Row #", -1, {4, 3, 2, 1, 0}},
        // No direction: the order stays.
        {"Amount", 0, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Order(c.caption, c.direction), c.expected) << c.caption << " " << c.direction;
    EXPECT_TRUE(TGridSort::IsNumericColumn(ColumnOf("Withdrawal")));
    EXPECT_FALSE(TGridSort::IsNumericColumn(ColumnOf("Memo")));
}

TEST_F(GridSortTest, RowsWithoutTransactionKeepTheirPlaces) {
    Add(3.00, QStringLiteral("c"));
    Add(1.00, QStringLiteral("a"));
    // A row without a transaction splits the grid into blocks that sort separately: [3, 1] becomes
    // indices 1, 0, the empty row stays at 2, and [9, 2] becomes 4, 3.
    FRows.push_back(TGridRow{});
    Add(9.00, QStringLiteral("z"));
    Add(2.00, QStringLiteral("b"));
    EXPECT_EQ(Order("Amount", 1), (std::vector<int>{1, 0, 2, 4, 3}));
}

} // namespace
} // namespace tallyrix
