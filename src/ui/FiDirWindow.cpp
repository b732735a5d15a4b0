/*
 * A single kept window lists the banks from a directory file in three columns, filtered by the
 * search text. LookupINTUBID finds the file, checks that it holds at least one parsable entry, and
 * passes the lines it read to SelectBankID. SelectBankID populates the window and shows it modally
 * through the Dialogs seam. Typing restarts a 500 ms single-shot timer, and when it fires,
 * TimerFired calls PopulateList until no further edit has asked for a rebuild. The window keeps
 * FFileName, FList, FFilter and FSearchString between lookups.
 */
#include "ui/FiDirWindow.h"

#include "platform/SpecialFolders.h"
#include "ui/Dialogs.h"
#include "ui/EventPump.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace tallyrix {

namespace {
// Holds the last directory path that passed the check; each lookup clears it first, so a failed
// lookup leaves it empty.
QString& LastDirectoryPath() {
    static QString path;
    return path;
}
// The QPointer turns null if the window is deleted, and Instance then builds a new one.
QPointer<TfmFiDir>& Kept() {
    static QPointer<TfmFiDir> window;
    return window;
}
} // namespace

class TFiDirModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    std::vector<TFiDirRow> Rows;
    void Set(std::vector<TFiDirRow>&& rows) {
        beginResetModel();
        Rows = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(Rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const TFiDirRow& row = Rows[index.row()];
        // Column 0 is BankID, column 1 Description, and any other column Supports.
        return index.column() == 0 ? row.BankID : index.column() == 1 ? row.Description : row.Supports;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
        static const char* const captions[] = {"Bank ID", "Description", "Supports"};
        return section >= 0 && section < 3 ? QString::fromLatin1(captions[section]) : QString();
    }
};

TfmFiDir::TfmFiDir(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfmFiDir"));
    setWindowTitle(QStringLiteral("Bank ID Lookup"));
    FModel = new TFiDirModel(this);
    FView = new QTableView;
    FView->setObjectName(QStringLiteral("lvBanks"));
    FView->setModel(FModel);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->verticalHeader()->setVisible(false);
    FView->verticalHeader()->setDefaultSectionSize(FView->fontMetrics().height() + 6);
    FView->horizontalHeader()->setStretchLastSection(true);

    FSearch = new QLineEdit;
    FSearch->setObjectName(QStringLiteral("edSearch"));
    FSearch->setPlaceholderText(QStringLiteral("Type here to search..."));
    auto* select = new QPushButton(QStringLiteral("Select"));
    select->setObjectName(QStringLiteral("btSelect"));
    select->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("btClose"));
    auto* note = new QLabel(
        QStringLiteral("Please make sure a bank you choose supports the account type you are converting for"));
    note->setObjectName(QStringLiteral("laNote"));
    note->setWordWrap(true);

    auto* line = new QHBoxLayout;
    line->addWidget(FSearch, 1);
    line->addWidget(select);
    line->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FView, 1);
    layout->addLayout(line);
    layout->addWidget(note);
    resize(537, 312);

    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    // The rebuild starts 500 ms after the last edit, because each edit restarts the timer.
    FTimer->setInterval(500);
    connect(FTimer, &QTimer::timeout, this, &TfmFiDir::TimerFired);
    // textEdited fires only for user edits, not setText, and an unchanged text asks for nothing.
    connect(FSearch, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text == FSearchString) return;
        FSearchString = text;
        ActivateRepopulation();
    });
    connect(select, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(FView, &QTableView::doubleClicked, this, &QDialog::accept);
}

TfmFiDir& TfmFiDir::Instance(QWidget* parent) {
    // parent is used only when the window is created; later calls return the kept window whatever
    // parent is passed.
    if (!Kept()) Kept() = new TfmFiDir(parent);
    return *Kept();
}

QString TfmFiDir::DirectoryPath() {
    return LastDirectoryPath();
}

const std::vector<TFiDirRow>& TfmFiDir::Rows() const {
    return FModel->Rows;
}

const QStringList& TfmFiDir::GetFiDirList() {
    // Loads lazily from FFileName. A load that leaves the list empty is tried again on the next
    // call.
    if (FList.isEmpty() && !FFileName.isEmpty()) TFiDirList::LoadLines(FFileName, FList);
    return FList;
}

void TfmFiDir::ActivateRepopulation() {
    // While a build runs, FTimerEnabled is false, so an edit only raises FNeedRepopulate; the
    // build's callback sees the flag and stops, and TimerFired's loop builds again.
    if (FTimerEnabled) FTimer->start();
    FNeedRepopulate = true;
}

void TfmFiDir::TimerFired() {
    FTimer->stop();
    // Repeats as long as edits arrived during the last build, so the list ends up matching the
    // latest text.
    while (FNeedRepopulate)
        PopulateList(FFileName, FSearchString, false);
}

void TfmFiDir::PopulateList(const QString& filename, const QString& filter, bool force) {
    FTimerEnabled = false;
    // Both flags are cleared first, so only edits made during this call ask for another build.
    FNeedRepopulate = false;
    const QString upper = TFiDirList::UpperAscii(filter);
    // A different file replaces the cached lines and forces a rebuild even when the filter is
    // unchanged.
    if (filename != FFileName) {
        FFileName = filename;
        FList.clear();
        GetFiDirList();
        force = true;
    }
    // The same file with an unchanged filter (in its UpperAscii form) skips the rebuild.
    if (force || upper != FFilter) {
        FFilter = upper;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::vector<TFiDirRow> rows;
        // Typing goes on while the list is built: input is handled every few dozen
        // milliseconds, and a keystroke that asks for another list ends this building.
        TFiDirList::Build(GetFiDirList(), upper, rows, [this] {
            // This call processes input too, unlike TEventPump, so keystrokes reach textEdited;
            // returning true ends the build.
            QCoreApplication::processEvents();
            return FNeedRepopulate;
        });
        FModel->Set(std::move(rows));
        // Columns are sized to their contents only for 1 to 5000 rows.
        if (FModel->rowCount() > 0 && FModel->rowCount() <= 5000) FView->resizeColumnsToContents();
        QApplication::restoreOverrideCursor();
    }
    // The timer is allowed again only after the list is set.
    FTimerEnabled = true;
}

TINTUBID TfmFiDir::Choice() const {
    TINTUBID choice;
    const QModelIndexList selected = FView->selectionModel()->selectedRows();
    // With no selected row, the choice is an empty TINTUBID.
    if (selected.isEmpty()) return choice;
    const TFiDirRow& row = FModel->Rows[selected.first().row()];
    choice.id = row.BankID;
    choice.supports = row.Supports;
    return choice;
}

TINTUBID TfmFiDir::SelectBankID(const QString& filename, QWidget* parent, QStringList* lines) {
    TfmFiDir& window = Instance(parent);
    bool force = false;
    // Takes the caller's lines only for a new file, moving them out of the caller's list. For the
    // same file, the cached FList is used and the lines are ignored.
    if (lines && filename != window.FFileName) {
        window.FFileName = filename;
        window.FList = std::move(*lines);
        force = true;
    }
    // Rebuilds with the search text left from the previous lookup.
    window.PopulateList(filename, window.FSearchString, force);
    // Wide enough for the columns as sized to their contents, within the screen.
    int needed = window.FView->verticalScrollBar()->sizeHint().width() + 2 * window.FView->frameWidth() + 48;
    for (int c = 0; c < 3; ++c)
        needed += window.FView->columnWidth(c);
    const int screenWidth = window.screen() ? window.screen()->availableGeometry().width() * 9 / 10 : 1000;
    // Never narrower than the current width, and never wider than 90% of the work area unless the
    // window already is. For example, needed 1200, width 537 and a 1920-wide area (cap 1728) give
    // 1200.
    window.resize(std::clamp(needed, window.width(), std::max(window.width(), screenWidth)), window.height());
    window.FView->setFocus();
    if (Dialogs().Exec(window) != QDialog::Accepted) return {};
    return window.Choice();
}

TINTUBID TfmFiDir::LookupINTUBID(QWidget* parent, const QString& appName) {
    LastDirectoryPath().clear();
    const QString path =
        TFiDirList::FindDirectoryFile(TSpecialFolders::CommonDataFolders(), QCoreApplication::applicationDirPath());
    QStringList probe;
    // A directory that cannot be read or holds no bank at all is as good as none: say so rather
    // than open an empty window.
    bool usable = !path.isEmpty() && TFiDirList::LoadLines(path, probe);
    if (usable) {
        TFiDirRow row;
        usable = false;
        // The scan starts at the third line and stops at the first line ParseLine accepts.
        for (qsizetype i = 2; i < probe.size() && !usable; ++i)
            usable = TFiDirList::ParseLine(probe[i], row);
    }
    if (!usable) {
        Dialogs().Message(parent, appName, TFiDirList::NotFoundMessage(), TMessageIcon::Information);
        return {};
    }
    LastDirectoryPath() = path;
    const TINTUBID choice = SelectBankID(path, parent, &probe);
    // A chosen row with an empty id counts as no choice.
    return choice.id.isEmpty() ? TINTUBID() : choice;
}

} // namespace tallyrix
