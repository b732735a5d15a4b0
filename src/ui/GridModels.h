#pragma once

// Qt models over the workflow's vectors: the transaction grid, the source table and the three
// payee and category tables. They hold no copies of the rows: every cell is formatted when the
// view asks for it, so a million rows cost the view nothing beyond the workflow's own state.

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace tallyrix {

class TMainWorkflow;
class TMappingTable;

class TTransactionGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTransactionGridModel(TMainWorkflow& workflow, QObject* parent = nullptr);

    // The column captions (the view's header, possibly translated); the order and meaning of the
    // columns stay those of the view's header.
    void SetCaptions(const QStringList& captions);
    const QStringList& Captions() const { return FCaptions; }
    // The rows changed as a whole (a load, a re-parse) or only their texts and order.
    void Reset();
    void RefreshAll();
    // The tooltip of a row whose date was not read from the file.
    static QString UndatedRowHint();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts through the workflow, which reorders its rows ("Convert" follows that order).
    void sort(int column, Qt::SortOrder order) override;

private:
    TMainWorkflow& FWorkflow;
    QStringList FCaptions;
    std::vector<bool> FRight; // right-aligned columns
};

class TSourceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSourceTableModel(TMainWorkflow& workflow, QObject* parent = nullptr);
    void Reset();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    TMainWorkflow& FWorkflow;
    int FColumns = 0;
    // The view asks for the cells of one row column by column: the last split row is kept.
    mutable int FCachedRow = -1;
    mutable QStringList FCachedCells;
};

// One of the payee and category tables; an empty last row lets the user add a row.
class TMappingTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TMappingTableModel(TMappingTable& table, const QString& inputTitle, const QString& outputTitle,
                       QObject* parent = nullptr);
    void Reset();
    // New column titles (a translation).
    void SetTitles(const QString& inputTitle, const QString& outputTitle);
    // Deletes the table rows of rows (indices of this model); the empty last row is ignored.
    void DeleteRows(std::vector<int> rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // An edit was refused because another row has the same input.
    void InputRefused(const QString& input);

private:
    TMappingTable& FTable;
    QString FTitles[2];
};

} // namespace tallyrix
