// The grid rows over the transaction list: filling them (payee and memo through the mapping
// tables), selection, checks, sign changes and sorting; and the rows of the source table.

#include "workflow/MainWorkflow.h"

#include "model/ParsedTransaction.h"
#include "parsing/DateHelper.h"
#include "rows/CSVParser.h"
#include "workflow/GridSort.h"
#include "workflow/PayeeCleanupAhead.h"

namespace tallyrix {

// --- Filling the rows -----------------------------------------------------------------------------

void TMainWorkflow::ClearListView() {
    FRows.clear();
    FTransactions.clear();
    FOwned.clear(); // destroys the transactions; their accounts stay in the registry
    FLoadList.clear();
    FLoadStarts.clear();
    FCheck = TConversionCheck();
    FCheckValid = false;
    FBalanceMapped = false;
    FParseTally = TParseTally();
    FFillValid = false;
    FAccounts.Clear();
    FView.GridChanged();
    FView.AccountBoxesChanged();
}

TMainWorkflow::TFillKey TMainWorkflow::CurrentFillKey() const {
    return {FOptions.RowFill.SwitchPayeeMemo,    FOptions.RowFill.MemoFromName,
            FOptions.RowFill.AllowEmptyName,     FTables.Payee.LookupLines(),
            FTables.PayeeCategory.LookupLines(), FTables.Category.LookupLines()};
}

bool DateNotReadFromFile(const TParsedTransaction& T) {
    return T.Date() == 0 || T.RawDate().isEmpty();
}

void TMainWorkflow::UpdateTransactionsView() {
    // A row's payee and memo depend only on the transaction's raw texts, the options and the
    // rows in force of the tables; when none of these changed since the last fill of the same
    // transactions, filling again would give the same texts.
    TFillKey key = CurrentFillKey();
    const bool refill = !(FFillValid && FFilledCount == FTransactions.size() && key == FFillKey);
    FRows.clear();
    FRows.reserve(FTransactions.size());
    // Payees a quiet conversion's second thread cleaned since the parse (see LoadTransactions); a
    // source whose lines are no block hands its rows over now.
    if (refill && !FKeepSourceLines && !FPayeesAhead)
        FPayeesAhead = std::make_unique<TPayeeCleanupAhead>(FTransactions, FOptions.RowFill);
    TPayeeCleanupAhead* ahead = refill ? FPayeesAhead.get() : nullptr;
    int row = 0;
    for (TParsedTransaction* t : FTransactions) {
        t->SetRow(++row);
        if (refill) {
            const TCleanedPayee* cleaned = ahead ? ahead->Reached(*t) : nullptr;
            FillTransactionPayeeMemo(*t, FOptions.RowFill, FTables, &FPayeePool, cleaned);
            if ((row & 1023) == 0) FView.ProcessPendingEvents();
        }
        const bool undated = DateNotReadFromFile(*t);
        FRows.push_back(TGridRow{t, !undated, false, undated});
    }
    FPayeesAhead.reset(); // serves one fill only
    FPayeePool.Clear();   // the rows keep their shared copies
    FFillKey = std::move(key);
    FFilledCount = FTransactions.size();
    FFillValid = true;
    FView.GridChanged();
}

void TMainWorkflow::RepopulateItems() {
    std::size_t n = 0;
    for (TGridRow& r : FRows) {
        if (r.Transaction) FillRow(*r.Transaction);
        if ((++n & 1023) == 0) FView.ProcessPendingEvents();
    }
    FPayeePool.Clear();
    FFillKey = CurrentFillKey();
    FFilledCount = FTransactions.size();
    FFillValid = FRows.size() == FTransactions.size();
    FView.GridChanged();
}

void TMainWorkflow::FillRow(TParsedTransaction& T) {
    FillTransactionPayeeMemo(T, FOptions.RowFill, FTables, &FPayeePool);
}

void TMainWorkflow::SetRowFillOptions(const TRowFillOptions& options) {
    FOptions.RowFill = options;
    if (!FTransactions.empty()) UpdateTransactionsView();
}

QString TMainWorkflow::RowsWithoutDateMessage() const {
    constexpr int kNamed = 20; // rows named one by one; the rest are counted
    QStringList named;
    int count = 0;
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        const TGridRow& r = FRows[i];
        if (!r.DateNotRead || !r.Transaction) continue;
        if (++count > kNamed) continue;
        const QString& text = r.Transaction->RawDate();
        named.append(text.isEmpty() ? QStringLiteral("row %1 (no date)").arg(i + 1)
                                    : QStringLiteral("row %1 (\"%2\")").arg(i + 1).arg(text.left(40)));
    }
    if (count == 0) return QString();
    QString message = QStringLiteral("No date could be read for %1 row(s), which are not written: %2")
                          .arg(count)
                          .arg(named.join(QStringLiteral(", ")));
    if (count > kNamed) message += QStringLiteral(" and %1 more").arg(count - kNamed);
    return message;
}

// --- Grid rows --------------------------------------------------------------------------------------

void TMainWorkflow::SetRowSelected(int row, bool selected) {
    if (row >= 0 && row < static_cast<int>(FRows.size())) FRows[row].Selected = selected;
}

void TMainWorkflow::SelectAllRows() {
    for (TGridRow& r : FRows)
        r.Selected = true;
}

void TMainWorkflow::SetRowChecked(int row, bool checked) {
    if (row >= 0 && row < static_cast<int>(FRows.size())) FRows[row].Checked = checked;
}

bool TMainWorkflow::SelectionBarVisible() const {
    for (const TGridRow& r : FRows)
        if (r.Selected) return true;
    return false;
}

void TMainWorkflow::CheckSelected() {
    for (TGridRow& r : FRows)
        if (r.Selected) r.Checked = true;
    FView.GridChanged();
}

void TMainWorkflow::UncheckSelected() {
    for (TGridRow& r : FRows)
        if (r.Selected) r.Checked = false;
    FView.GridChanged();
}

void TMainWorkflow::ChangeSign(TParsedTransaction& T, bool withSplits) {
    T.SetAmount(-T.Amount());
    if (!withSplits) return;
    for (TParsedTransaction* part : T.Split())
        part->SetSplitAmount(-part->SplitAmount());
}

void TMainWorkflow::ChangeSignOfSelected() {
    for (TGridRow& r : FRows)
        if (r.Selected && r.Transaction) ChangeSign(*r.Transaction, true);
    // A corrected sign may now agree with the balance (a load checks after its own sign change).
    if (FCheckValid)
        RunConversionCheck(QString());
    else
        FView.GridChanged();
}

void TMainWorkflow::RowDoubleClicked(int row) {
    if (row < 0 || row >= static_cast<int>(FRows.size()) || !FRows[row].Transaction) return;
    ChangeSign(*FRows[row].Transaction, false);
    if (FCheckValid)
        RunConversionCheck(QString());
    else
        FView.GridChanged();
}

bool TMainWorkflow::RowDiffersFromBalance(int row) const {
    if (row < 0 || row >= static_cast<int>(FRows.size()) || !FRows[row].Transaction) return false;
    // Row() numbers the transactions in load order, as the check indexes them.
    return FCheck.Differs(static_cast<std::size_t>(FRows[row].Transaction->Row() - 1));
}

void TMainWorkflow::ReorderRows(const std::vector<int>& order) {
    if (order.size() != FRows.size()) return;
    std::vector<TGridRow> rows;
    rows.reserve(order.size());
    std::vector<bool> seen(order.size(), false);
    for (int i : order) {
        if (i < 0 || i >= static_cast<int>(FRows.size()) || seen[i]) return;
        seen[i] = true;
        rows.push_back(FRows[i]);
    }
    FRows = std::move(rows);
    FView.GridChanged();
}

void TMainWorkflow::SortGrid(int column, int direction) {
    ReorderRows(TGridSort::Order(FRows, column, direction));
}

// --- Source table -------------------------------------------------------------------------------

QStringList TMainWorkflow::SourceTableCells(int i) const {
    QStringList cells;
    if (i < 0 || i >= static_cast<int>(FSourceTableRows.size())) return cells;
    const int line = FSourceTableRows[i];
    if (line < 0 || line >= FSourceLines.size()) return cells;
    // Splitting may switch the date parser's dot rule; showing a row must not change parsing.
    const bool dots = TDateHelper::IsDotConsideredAsSeparator();
    SplitCSVLine(FSourceLines[line], cells, FSourceSeparator);
    TDateHelper::ConsiderDotAsSeparator(dots);
    return cells;
}

void TMainWorkflow::SortSourceTable(int column, int direction) {
    if (direction == 0 || FSourceTableRows.size() < 2) return;
    // Each row is split once for its key, not once per comparison.
    std::vector<QString> keys(FSourceTableRows.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QStringList cells = SourceTableCells(static_cast<int>(i));
        if (column >= 0 && column < cells.size()) keys[i] = cells[column];
    }
    const std::vector<int> order = TGridSort::TextOrder(keys, direction);
    std::vector<int> rows(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        rows[i] = FSourceTableRows[order[i]];
    FSourceTableRows = std::move(rows);
    FView.SourceTableChanged();
}

} // namespace tallyrix
