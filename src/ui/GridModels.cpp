/*
 * Qt table models that read straight from the workflow's vectors and from a payee or category
 * table, keeping no rows of their own. The transaction grid takes its rows from the workflow's
 * grid rows, formats each cell through the parsed-transaction view, writes the check box of column
 * 0 back to the workflow and leaves sorting to the workflow. The source table keeps the split
 * cells of the last row asked for, because a view asks for a row's cells column by column. A
 * mapping model shows its table's rows plus one empty row: typing into that row adds a table row,
 * and an input already in the table is refused through the InputRefused signal.
 */
#include "ui/GridModels.h"

#include "model/ParsedTransaction.h"
#include "model/ParsedTransactionView.h"
#include "workflow/PayeeMapping.h"
#include "workflow/MainWorkflow.h"

#include <QColor>
#include <algorithm>

namespace tallyrix {

// --- Transaction grid -------------------------------------------------------------------------

QString TTransactionGridModel::UndatedRowHint() {
    return QStringLiteral("No date could be read from the file for this row. It is left unchecked: "
                          "checked, it would be written with today's date.");
}

TTransactionGridModel::TTransactionGridModel(TMainWorkflow& workflow, QObject* parent)
    : QAbstractTableModel(parent), FWorkflow(workflow) {
    SetCaptions(TParsedTransactionView::Header());
}

// The column count always equals the view header's size. Missing captions are filled from the
// header and extra ones are cut: with an 8-column header, 6 captions get the header's last 2 names
// and 10 captions keep only the first 8. Right alignment is looked up by header name, so
// translated captions do not change it. The model is reset because the column count may change.
void TTransactionGridModel::SetCaptions(const QStringList& captions) {
    beginResetModel();
    const QStringList& header = TParsedTransactionView::Header();
    const QStringList& right = TParsedTransactionView::RightColumns();
    FCaptions = captions;
    while (FCaptions.size() < header.size())
        FCaptions.append(header[FCaptions.size()]);
    FCaptions = FCaptions.mid(0, header.size());
    FRight.assign(header.size(), false);
    for (qsizetype i = 0; i < header.size(); ++i)
        FRight[i] = right.contains(header[i]);
    endResetModel();
}

// Nothing is cached here, so a reset only tells the views to ask for everything again.
void TTransactionGridModel::Reset() {
    beginResetModel();
    endResetModel();
}

// The row count is unchanged, so only the cell contents are announced as changed. The early return
// avoids building index(-1, …) when there are no rows.
void TTransactionGridModel::RefreshAll() {
    if (rowCount() == 0) return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TTransactionGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FWorkflow.GridRows().size());
}

int TTransactionGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FCaptions.size());
}

QVariant TTransactionGridModel::data(const QModelIndex& index, int role) const {
    // A view may ask for a row the workflow no longer has before it learns of a reset; such a
    // request gets an empty value.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TGridRow& row = FWorkflow.GridRows()[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        // A row without a transaction shows blank cells.
        return row.Transaction ? TParsedTransactionView::ColumnValue(*row.Transaction, index.column()) : QString();
    case Qt::CheckStateRole:
        if (index.column() == 0) return row.Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        // FRight is sized to the header in SetCaptions, and the column count is the caption count,
        // which SetCaptions makes the same, so any valid column indexes it.
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (FRight[index.column()] ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::BackgroundRole:
        // A row whose date was not read from the file is marked (and starts unchecked); so is a
        // row whose amount disagrees with the bank's balance.
        if (row.DateNotRead) return QColor(255, 226, 222);
        // The undated colour comes first when both marks apply; the tooltip below lists both
        // hints.
        if (FWorkflow.RowDiffersFromBalance(index.row())) return QColor(255, 236, 160);
        return {};
    case Qt::ToolTipRole: {
        QStringList hints;
        if (row.DateNotRead) hints.append(UndatedRowHint());
        if (FWorkflow.RowDiffersFromBalance(index.row())) hints.append(TConversionCheck::DiffersHint());
        if (hints.isEmpty()) return {};
        return hints.join(u'\n');
    }
    default:
        return {};
    }
}

// Only the check box of column 0 can be edited. The workflow stores the state, and only the check
// role is announced as changed.
bool TTransactionGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
    FWorkflow.SetRowChecked(index.row(), value.toInt() == Qt::Checked);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant TTransactionGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= FCaptions.size()) return {};
    if (role == Qt::DisplayRole) return FCaptions[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (FRight[section] ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

Qt::ItemFlags TTransactionGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

void TTransactionGridModel::sort(int column, Qt::SortOrder order) {
    // The workflow reorders its rows and reports the change through its view (the window), which
    // refreshes this model and the selection.
    FWorkflow.SortGrid(column, order == Qt::AscendingOrder ? 1 : -1);
}

// --- Source table -----------------------------------------------------------------------------

TSourceTableModel::TSourceTableModel(TMainWorkflow& workflow, QObject* parent)
    : QAbstractTableModel(parent), FWorkflow(workflow) {}

// The cached row is dropped because the rows may differ now. The column count is the larger of the
// header length and the cell counts of at most the first 50 rows. For example, a 5-name header
// with a 7-cell row among those 50 gives 7 columns.
void TSourceTableModel::Reset() {
    beginResetModel();
    FCachedRow = -1;
    FCachedCells.clear();
    FColumns = static_cast<int>(FWorkflow.SourceTableHeader().size());
    // A row may hold more cells than the header names: widen by the first rows.
    const int rows = std::min<int>(static_cast<int>(FWorkflow.SourceTableRows().size()), 50);
    for (int i = 0; i < rows; ++i)
        FColumns = std::max<int>(FColumns, static_cast<int>(FWorkflow.SourceTableCells(i).size()));
    endResetModel();
}

int TSourceTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FWorkflow.SourceTableRows().size());
}

int TSourceTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FColumns;
}

QVariant TSourceTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    // The cache lives in mutable fields because data() is const.
    if (index.row() != FCachedRow) {
        FCachedCells = FWorkflow.SourceTableCells(index.row());
        FCachedRow = index.row();
    }
    // Short rows show empty text in their missing columns.
    return index.column() < FCachedCells.size() ? FCachedCells[index.column()] : QString();
}

QVariant TSourceTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    const QStringList& header = FWorkflow.SourceTableHeader();
    // Columns past the header are named from their 1-based number, so section 5 shows "Field6".
    return section < header.size() ? header[section] : QStringLiteral("Field%1").arg(section + 1);
}

void TSourceTableModel::sort(int column, Qt::SortOrder order) {
    // After a sort the cached cells would belong to another row, so the cache is dropped first.
    FCachedRow = -1;
    FWorkflow.SortSourceTable(column, order == Qt::AscendingOrder ? 1 : -1); // the window resets this model
}

// --- Mapping tables -----------------------------------------------------------------------------

TMappingTableModel::TMappingTableModel(TMappingTable& table, const QString& inputTitle, const QString& outputTitle,
                                       QObject* parent)
    : QAbstractTableModel(parent), FTable(table), FTitles{inputTitle, outputTitle} {}

void TMappingTableModel::Reset() {
    beginResetModel();
    endResetModel();
}

void TMappingTableModel::SetTitles(const QString& inputTitle, const QString& outputTitle) {
    // Unchanged titles emit nothing.
    if (FTitles[0] == inputTitle && FTitles[1] == outputTitle) return;
    FTitles[0] = inputTitle;
    FTitles[1] = outputTitle;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 1);
}

// Deleting from the highest index down keeps the lower indices still to be deleted valid, and
// duplicates are removed so that a row is not deleted twice. For example, {2, 5, 2} becomes {5,
// 2}. The empty last row (index RowCount()) and out-of-range indices are skipped.
void TMappingTableModel::DeleteRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    beginResetModel();
    for (int r : rows)
        if (r >= 0 && r < FTable.RowCount()) FTable.DeleteRow(r);
    endResetModel();
}

int TMappingTableModel::rowCount(const QModelIndex& parent) const {
    // The extra row is the empty row used for adding.
    return parent.isValid() ? 0 : FTable.RowCount() + 1;
}

int TMappingTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant TMappingTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // The empty last row shows empty text in both columns.
    if (index.row() >= FTable.RowCount()) return QString();
    const TMappingRow& row = FTable.Rows()[index.row()];
    return index.column() == 0 ? row.Input : row.Output;
}

// The edited column replaces its half of the row's pair, and the other half is kept. Typing
// nothing into the empty row adds nothing. A new row is checked for a duplicate input only when
// its input is not empty.
bool TMappingTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const QString text = value.toString();
    const bool isNew = index.row() >= FTable.RowCount();
    if (isNew && text.isEmpty()) return false;
    QString input = isNew ? QString() : FTable.Rows()[index.row()].Input;
    QString output = isNew ? QString() : FTable.Rows()[index.row()].Output;
    (index.column() == 0 ? input : output) = text;
    if (isNew) {
        if (!input.isEmpty() && FTable.HasInput(input)) {
            Q_EMIT InputRefused(input);
            return false;
        }
        // The edited empty row becomes a table row; a new empty row follows it.
        const int placeholder = FTable.RowCount() + 1;
        beginInsertRows(QModelIndex(), placeholder, placeholder);
        FTable.AddRow(input, output);
        endInsertRows();
    } else if (!FTable.SetRow(index.row(), input, output)) {
        Q_EMIT InputRefused(input);
        return false;
    }
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), 1));
    return true;
}

QVariant TMappingTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    return section >= 0 && section < 2 ? FTitles[section] : QString();
}

Qt::ItemFlags TMappingTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every cell is editable, including the empty last row.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

} // namespace tallyrix
