/*
 * The program's main window, handed to the workflow as its view (the workflow is built with *this)
 * and reached through the callbacks below. User actions go into the workflow through Run, which
 * refuses to start while another operation runs, shows a busy cursor, and afterwards brings the
 * controls back in line with the workflow's options. Controls that only hold a setting write
 * straight into the workflow's options, and ShowOptions writes those options back into the
 * controls with their signals blocked. StartUp must follow construction before the window is used:
 * it supplies the storage that SaveOnClose writes to on the first accepted close. An
 * application-wide event filter supplies tooltips from the hint table, keeps the wheel off the
 * year box and handles Delete in the mapping tables.
 */
#include "ui/MainWindow.h"

#include "model/ParsedTransactionView.h"
#include "parsing/AmountHelper.h"
#include "settings/Storage.h"
#include "ui/CSVMapperDialog.h"
#include "ui/Dialogs.h"
#include "ui/FiDirWindow.h"
#include "ui/GridModels.h"
#include "ui/SmallDialogs.h"
#include "workflow/HintHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QEventLoop>
#include <QToolTip>
#include <QVBoxLayout>

namespace tallyrix {

namespace {

// The %1 is filled with the "all files" caption in ChooseInputFiles.
const QString kOpenFilter = QStringLiteral(
    "(CSV,TXT,Excel Files) (*.CSV *.csv *.TXT *.txt *.XLS* *.xls* *.HTM* *.htm* *.TAB *.tab);;%1 (*)");
const QString kSaveFilter = QStringLiteral("(*.QBO) (*.QBO *.qbo)");

// Designed client size of the window.
constexpr int kDesignWidth = 756;
constexpr int kDesignHeight = 491;

// Text that is not in the list selects the first item.
void SelectText(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    box->setCurrentIndex(i >= 0 ? i : 0);
}

} // namespace

// The mapping models start with the current titles; PostTranslate gives them the translated ones.
TfmMain::TfmMain(const TAppIdentity& identity, QWidget* parent)
    : QMainWindow(parent), FIdentity(identity), FWorkflow(std::make_unique<TMainWorkflow>(*this)) {
    FGridModel = new TTransactionGridModel(*FWorkflow, this);
    FSourceModel = new TSourceTableModel(*FWorkflow, this);
    TPayeeCategoryTables& tables = FWorkflow->MappingTables();
    FPayeeModel = new TMappingTableModel(tables.Payee, FMappingTitles[0], FMappingTitles[1], this);
    FPayeeCategoryModel = new TMappingTableModel(tables.PayeeCategory, FMappingTitles[0], FMappingTitles[3], this);
    FCategoryModel = new TMappingTableModel(tables.Category, FMappingTitles[2], FMappingTitles[3], this);
    BuildWindow();
    setWindowTitle(FIdentity.Caption());
    ConnectControls();
    // Tooltip and key events go to the child widgets, not to this window, so the filter is
    // installed on the whole application.
    qApp->installEventFilter(this); // tooltips come from the help table
    resize(kDesignWidth, kDesignHeight);
    FitPanels();
    PopulateColumnHeader();
    ShowOptions();
    SetHint(QString(), false);
}

TfmMain::~TfmMain() {
    // Focus moves while the widgets below go; by then this is no longer a main window to tell.
    disconnect(FFocusWatch);
    TNorvexTranslator::Instance().RemoveForm(this);
    qApp->removeEventFilter(this);
    // The models refer to the workflow's rows: detach the views before the rows go.
    lvImport->setModel(nullptr);
    CSVView->setModel(nullptr);
}

// --- Start-up and close --------------------------------------------------------------------------

void TfmMain::StartUp(TStorage& store, const QString& makerFolder, const QString& country,
                      const QStringList& args) {
    FStore = &store;
    FWorkflow->StartUp(store, makerFolder, country);
    ProfileListChanged();
    const int year = QDate::currentDate().year();
    {
        // Blocked so that setting the range and value does not run SetYear as a user change would;
        // the option is set directly below.
        const QSignalBlocker block(edYear);
        edYear->setRange(1900, year + 100);
        edYear->setValue(year);
    }
    FWorkflow->Options().Year = year;
    FPayeeModel->Reset();
    FPayeeCategoryModel->Reset();
    FCategoryModel->Reset();
    ShowOptions();
    StartTranslation(store, makerFolder);

    // A lone output name only fills the file-name box; inputs are loaded before the remembered
    // accounts are read.
    if (args.size() == 1 && args[0].endsWith(QStringLiteral(".qbo"), Qt::CaseInsensitive))
        FWorkflow->SetFileName(args[0]);
    // The same path as user actions, so the busy state and the resync of the controls apply.
    Run([&] { FWorkflow->LoadFromCommandLine(args); });

    // Designed geometry first, so that a first start opens at its designed size, centred.
    TMainOptions& o = FWorkflow->Options();
    // Without a screen, a 1280x800 area is assumed.
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    o.FormWidth = kDesignWidth;
    o.FormHeight = kDesignHeight;
    o.FormLeft = screenArea.x() + (screenArea.width() - kDesignWidth) / 2;
    o.FormTop = screenArea.y() + (screenArea.height() - kDesignHeight) / 2;
    FWorkflow->ReadRememberedAccounts(store);
    // The remembered size is kept within 400 pixels and the screen's width, and within 300 pixels
    // and the screen's height. On a 1920-wide screen, a width of 3000 becomes 1920 and a width of
    // 100 becomes 400.
    const QSize size(std::clamp(o.FormWidth, 400, std::max(400, screenArea.width())),
                     std::clamp(o.FormHeight, 300, std::max(300, screenArea.height())));
    resize(size);
    QPoint topLeft(o.FormLeft, o.FormTop);
    // A window entirely off the available area, for example after a monitor is gone, is moved to
    // the area's top-left corner.
    if (!screenArea.intersects(QRect(topLeft, size))) topLeft = screenArea.topLeft();
    move(topLeft);
    // The layout of the main splitter is kept as Base64 under "splitters", as SaveOnClose writes
    // it.
    const QByteArray splitters = QByteArray::fromBase64(store.ReadString(QStringLiteral("splitters"), QString()).toLatin1());
    if (!splitters.isEmpty()) FMainSplitter->restoreState(splitters);
    // The outer panes get their remembered heights, and the middle pane gets the rest but at least
    // 30. With 100 and 120 and a 250-pixel splitter, the total becomes max(250, 280) = 280, and
    // the middle pane gets 60.
    if (o.PayeeMappingHeight > 0 && o.CategoryMappingHeight > 0) {
        const int total = std::max(FMappingSplitter->height(), o.PayeeMappingHeight + o.CategoryMappingHeight + 60);
        FMappingSplitter->setSizes(
            {o.PayeeMappingHeight, std::max(30, total - o.PayeeMappingHeight - o.CategoryMappingHeight),
             o.CategoryMappingHeight});
    }
    AccountBoxesChanged();
    SetHint(QString(), false);
    FPump.PumpNow();
    // Runs once the event loop is running, after the window has been shown.
    QTimer::singleShot(0, this, &TfmMain::FirstIdle);
}

void TfmMain::PostTranslate() {
    // Translated column captions, when any, replace the current ones before the header is rebuilt
    // below.
    if (!FTranslatedCaptions.isEmpty()) FCaptions = FTranslatedCaptions;
    // Rebuilds the account boxes so that they take the new captions.
    AccountBoxesChanged();
    // "[auto]" in the words of the new language.
    FWorkflow->RetranslateProfileList();
    cbOFXOutputEncoding->setItemText(0, TMainWorkflow::AutoOutputEncodingEntry());
    FPayeeModel->SetTitles(FMappingTitles[0], FMappingTitles[1]);
    FPayeeCategoryModel->SetTitles(FMappingTitles[0], FMappingTitles[3]);
    FCategoryModel->SetTitles(FMappingTitles[2], FMappingTitles[3]);
    FitPanels();
    SetHint(QString(), false);
    PopulateColumnHeader();
}

void TfmMain::FitPanels() {
    // The side panels as wide as their controls need (they do not scroll sideways); the centre
    // takes the rest.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    auto* input = FMainSplitter->widget(0)->findChild<QScrollArea*>(QStringLiteral("paInput"));
    auto* output = static_cast<QScrollArea*>(FMainSplitter->widget(2));
    // New captions (a translation) change what the controls need: the pending layout requests
    // first, so that the panels are measured with them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QScrollArea* area : {input, output})
        if (QLayout* l = area->widget()->layout()) l->activate();
    const int left = input->widget()->minimumSizeHint().width() + bar;
    const int right = output->widget()->minimumSizeHint().width() + bar;
    FMainSplitter->widget(0)->setMinimumWidth(left);
    output->setMinimumWidth(right);
    // The centre gets at least 200 pixels. At a width of 756 with panels of 250 and 230, the
    // centre gets 276.
    FMainSplitter->setSizes({left, std::max(200, width() - left - right), right});
}

void TfmMain::FirstIdle() {
    if (FWorkflow->FirstRun()) TConverterFirstNotice::Show(FIdentity, this);
    const QString box = FWorkflow->FileName().trimmed();
    // With no file chosen yet, the file dialog opens at start.
    if (box.isEmpty() || box == TMainWorkflow::FileNamePlaceholder()) Run([this] { FWorkflow->Browse(); });
}

void TfmMain::StoreGeometry() {
    TMainOptions& o = FWorkflow->Options();
    o.Maximized = isMaximized();
    // When maximized, the stored position and size are those of the normal window, so that a
    // restart restores it. When minimized, the size comes from the normal geometry but the
    // position from x() and y().
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    o.FormLeft = isMaximized() ? normal.x() : x();
    o.FormTop = isMaximized() ? normal.y() : y();
    o.FormWidth = normal.width();
    o.FormHeight = normal.height();
    const QList<int> heights = FMappingSplitter->sizes();
    // Only the two outer mapping panes are stored; StartUp gives the middle pane the rest.
    if (heights.size() == 3) {
        o.PayeeMappingHeight = heights[0];
        o.CategoryMappingHeight = heights[2];
    }
}

void TfmMain::SaveOnClose() {
    // Nothing is written when StartUp never supplied the storage.
    if (!FStore) return;
    StoreGeometry();
    FWorkflow->SaveSettings(*FStore);
    FStore->WriteString(QStringLiteral("splitters"), QString::fromLatin1(FMainSplitter->saveState().toBase64()));
}

void TfmMain::closeEvent(QCloseEvent* event) {
    if (Busy()) {
        // A load or a conversion owns the state: close once it is over.
        FCloseRequested = true;
        event->ignore();
        return;
    }
    // Settings are written only on the first close that gets this far, even if a close event comes
    // again.
    if (!FClosedOnce) {
        FClosedOnce = true;
        SaveOnClose();
    }
    event->accept();
}

// --- Operations ------------------------------------------------------------------------------------

void TfmMain::Run(const std::function<void()>& operation) {
    // Not re-entrant: an action while another runs is dropped.
    if (Busy()) return;
    ++FBusy;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // GridChanged sets this when the grid's row count changes during the operation.
    FGridReset = false;
    operation();
    QApplication::restoreOverrideCursor();
    --FBusy;
    if (FGridReset) ReportUndatedRows();
    // The file-name box shows the file the workflow loaded last.
    if (edFileName->text() != FWorkflow->FileName() && !edFileName->hasFocus()) {
        const QSignalBlocker block(edFileName);
        edFileName->setText(FWorkflow->FileName() == TMainWorkflow::FileNamePlaceholder() ? QString()
                                                                                           : FWorkflow->FileName());
    }
    btReviewMapping->setEnabled(FWorkflow->ReviewMappingEnabled());
    // A control clicked while the operation ran did nothing: show the state that is in force.
    ShowOptions();
    if (FCloseRequested) {
        FCloseRequested = false;
        // The deferred close happens after Run has returned to the event loop.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TfmMain::ReportUndatedRows() {
    int undated = 0;
    for (const TGridRow& row : FWorkflow->GridRows())
        undated += row.DateNotRead ? 1 : 0;
    if (undated == 0) return;
    // For example, 3 undated rows give "No date could be read for 3 row(s)…".
    QString hint = QStringLiteral("No date could be read for %1 row(s). They are marked and left unchecked; checked, "
                                  "they would be written with today's date.")
                       .arg(undated);
    // What the check of the rows found stays in view beside it.
    const QString check = FWorkflow->Check().Summary();
    if (!check.isEmpty()) hint += u' ' + check;
    SetHint(hint, true);
}

void TfmMain::Convert() {
    Run([this] { FWorkflow->Convert(); });
}

void TfmMain::ConnectControls() {
    // textEdited fires only for the user's typing, not for setText, so the programmatic updates
    // elsewhere do not come back here.
    connect(edFileName, &QLineEdit::textEdited, this, [this](const QString& text) { FWorkflow->SetFileName(text); });
    connect(edFileName, &QLineEdit::returnPressed, this, [this] {
        FWorkflow->SetFileName(edFileName->text());
        Run([this] { FWorkflow->FileNameEntered(); });
    });
    connect(btReadFile, &QPushButton::clicked, this, [this] { Run([this] { FWorkflow->Browse(); }); });
    connect(btPasteFromClipboard, &QPushButton::clicked, this, [this] {
        Run([this] {
            const QClipboard* clipboard = QGuiApplication::clipboard();
            const QMimeData* data = clipboard->mimeData();
            // Both the MIME text and the clipboard text must be present; the flag tells the
            // workflow whether any text was found.
            const bool hasText = data && data->hasText() && !clipboard->text().isEmpty();
            FWorkflow->LoadClipboardText(hasText ? clipboard->text() : QString(), hasText);
        });
    });
    connect(cbProfiles, &QComboBox::activated, this, [this](int index) { Run([this, index] { FWorkflow->SelectProfile(index); }); });
    connect(btReviewMapping, &QPushButton::clicked, this, [this] { Run([this] { FWorkflow->ReviewMapping(); }); });
    connect(cbInputDateFormat, &QComboBox::activated, this, [this](int) {
        Run([this] { FWorkflow->SetInputDateFormat(cbInputDateFormat->currentText()); });
    });
    // Each step of the spin box runs SetYear once.
    connect(edYear, &QSpinBox::valueChanged, this, [this](int year) { Run([this, year] { FWorkflow->SetYear(year); }); });
    connect(InputEncoding, &QComboBox::activated, this, [this](int) {
        Run([this] { FWorkflow->SetInputEncoding(InputEncoding->currentText()); });
    });
    connect(FChargesNegative, &QRadioButton::clicked, this, [this] { Run([this] { FWorkflow->SetChargesWithdrawals(0); }); });
    connect(FChargesPositive, &QRadioButton::clicked, this, [this] { Run([this] { FWorkflow->SetChargesWithdrawals(1); }); });
    connect(ckNoBodyDetection, &QCheckBox::clicked, this,
            [this](bool on) { Run([this, on] { FWorkflow->SetParseAsIs(on); }); });
    // Any field-separator button reloads the file; the buttons' state is not passed here.
    for (QAbstractButton* b : rgFieldSeparator->findChildren<QRadioButton*>())
        connect(b, &QAbstractButton::clicked, this, [this] { Run([this] { FWorkflow->ReloadCSVFile(); }); });
    // Each click sends all three check boxes together.
    const auto rowFill = [this] {
        TRowFillOptions options;
        options.SwitchPayeeMemo = SwitchPayeeMemo->isChecked();
        options.MemoFromName = DuplicateMemoPayee->isChecked();
        options.AllowEmptyName = AllowEmptyName->isChecked();
        Run([this, options] { FWorkflow->SetRowFillOptions(options); });
    };
    for (QCheckBox* box : {SwitchPayeeMemo, DuplicateMemoPayee, AllowEmptyName})
        connect(box, &QCheckBox::clicked, this, rowFill);

    // The grid
    connect(lvImport, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { Run([this, index] { FWorkflow->RowDoubleClicked(index.row()); }); });
    connect(lvImport->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // The selection set by SyncSelectionFromWorkflow must not be written back to the
                // workflow.
                if (FSyncingSelection) return;
                for (const QItemSelectionRange& range : deselected)
                    for (int r = range.top(); r <= range.bottom(); ++r)
                        FWorkflow->SetRowSelected(r, false);
                for (const QItemSelectionRange& range : selected)
                    for (int r = range.top(); r <= range.bottom(); ++r)
                        FWorkflow->SetRowSelected(r, true);
                UpdateSelectedPanel();
            });
    connect(ShowDates, &QComboBox::activated, this, [this](int) {
        // Not run through Run, so it also works while the window is busy.
        FWorkflow->SetShowDates(ShowDates->currentText());
        lvImport->resizeColumnsToContents();
    });
    connect(btSave, &QPushButton::clicked, this, [this] { Convert(); });
    connect(pcSource, &QTabWidget::currentChanged, this, [this](int) { FillRawView(); });
    connect(pcMain, &QTabWidget::currentChanged, this, [this](int) { FillRawView(); });

    // Mapping tables: leaving one refreshes every grid row.
    FFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        for (QTableView* table : {PayeeMapping, PayeeCategoryMapping, CategoryMapping}) {
            // isAncestorOf also counts a cell editor inside the table, so focus moving into the
            // editor does not count as leaving the table.
            const bool wasIn = old && (old == table || table->isAncestorOf(old));
            const bool isIn = now && (now == table || table->isAncestorOf(now));
            if (wasIn && !isIn) Run([this] { FWorkflow->MappingTablesEdited(); });
        }
    });
    for (TMappingTableModel* model : {FPayeeModel, FPayeeCategoryModel, FCategoryModel})
        connect(model, &TMappingTableModel::InputRefused, this, [this](const QString& input) {
            SetHint(QStringLiteral("\"%1\" is already in this table.").arg(input), true);
        });

    // Output settings
    connect(edINTUBID, &QComboBox::editTextChanged, this,
            [this](const QString& text) { FWorkflow->Options().INTUBID = text; });
    connect(edINTUBID->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        FWorkflow->INTUBIDEdited(edINTUBID->currentText());
        ShowINTUBIDList();
    });
    connect(btLookUpINTUBID, &QPushButton::clicked, this, [this] {
        if (Busy()) return;
        const TINTUBID bank = TfmFiDir::LookupINTUBID(this, FIdentity.Name);
        // An empty ID means the lookup was cancelled or found no file.
        if (bank.id.isEmpty()) return;
        FWorkflow->Options().INTUBID = bank.id;
        FWorkflow->Options().INTUBIDSupports = bank.supports;
        ShowOptions();
    });
    connect(btSetUSINTUBID, &QPushButton::clicked, this, [this] {
        FWorkflow->SetUSDefaults();
        ShowOptions();
    });
    connect(btSetCanadaINTUBID, &QPushButton::clicked, this, [this] {
        FWorkflow->SetCanadaDefaults();
        ShowOptions();
    });
    connect(edOFXCurrency, &QComboBox::currentTextChanged, this,
            [this](const QString& code) { FWorkflow->Options().Currency = code; });
    connect(ForceCurrency, &QCheckBox::toggled, this, [this](bool on) { FWorkflow->Options().ForceCurrency = on; });
    connect(edOFXBalance, &QLineEdit::editingFinished, this, [this] {
        double value = 0;
        const QString text = edOFXBalance->text().trimmed();
        // A parsed amount is stored with two decimals and a dot (QString::number), and shown with
        // two decimals in the system locale's format. So a value of 1234.5 is stored as "1234.50".
        // Empty or unparsable text clears both the option and the box.
        const bool ok = !text.isEmpty() && TryParseAmount(text, value, false);
        FWorkflow->Options().Balance = ok ? QString::number(value, 'f', 2) : QString();
        const QSignalBlocker block(edOFXBalance);
        edOFXBalance->setText(ok ? QLocale::system().toString(value, 'f', 2) : QString());
    });
    connect(edOFXBankID, &QLineEdit::textChanged, this, [this](const QString& t) { FWorkflow->Options().BankID = t; });
    connect(cbBranchID, &QComboBox::editTextChanged, this,
            [this](const QString& t) { FWorkflow->Options().BranchID = t; });
    // Index 0 is the automatic entry: no encoding chosen.
    connect(cbOFXOutputEncoding, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 0 is stored as an empty encoding.
        FWorkflow->Options().OutputEncoding = index > 0 ? cbOFXOutputEncoding->itemText(index) : QString();
    });
    connect(ckDeterministicReference, &QCheckBox::toggled, this,
            [this](bool on) { FWorkflow->Options().DeterministicReference = on; });
    connect(ckOpenAfterSave, &QCheckBox::toggled, this, [this](bool on) { FWorkflow->Options().OpenAfterSave = on; });
}

void TfmMain::ShowOptions() {
    const TMainOptions& o = FWorkflow->Options();
    const QList<QObject*> controls = {cbInputDateFormat, InputEncoding, FChargesNegative, FChargesPositive,
                                      ckNoBodyDetection, SwitchPayeeMemo, ShowDates, edINTUBID, edOFXCurrency,
                                      ForceCurrency, edOFXBalance, edOFXBankID, cbBranchID, cbOFXOutputEncoding,
                                      ckDeterministicReference, DuplicateMemoPayee, AllowEmptyName, ckOpenAfterSave};
    // Every listed control stays silent until the blockers go at the end of the method, so filling
    // them calls nothing in the workflow. edFileName is not listed because setText does not emit
    // textEdited.
    std::vector<std::unique_ptr<QSignalBlocker>> blocks;
    for (QObject* c : controls)
        blocks.push_back(std::make_unique<QSignalBlocker>(c));
    SelectText(cbInputDateFormat, o.InputDateFormat);
    SelectText(InputEncoding, o.InputEncoding);
    (o.ChargesWithdrawals == 1 ? FChargesPositive : FChargesNegative)->setChecked(true);
    ckNoBodyDetection->setChecked(o.ParseAsIs);
    SwitchPayeeMemo->setChecked(o.RowFill.SwitchPayeeMemo);
    DuplicateMemoPayee->setChecked(o.RowFill.MemoFromName);
    AllowEmptyName->setChecked(o.RowFill.AllowEmptyName);
    SelectText(ShowDates, o.ShowDates);
    ShowINTUBIDList();
    SelectText(edOFXCurrency, o.Currency);
    ForceCurrency->setChecked(o.ForceCurrency);
    double balance = 0;
    edOFXBalance->setText(!o.Balance.isEmpty() && TryParseAmount(o.Balance, balance, false)
                              ? QLocale::system().toString(balance, 'f', 2)
                              : QString());
    edOFXBankID->setText(o.BankID);
    cbBranchID->setEditText(o.BranchID);
    SelectText(cbOFXOutputEncoding, o.OutputEncoding);
    ckDeterministicReference->setChecked(o.DeterministicReference);
    ckOpenAfterSave->setChecked(o.OpenAfterSave);
    const QString box = FWorkflow->FileName();
    edFileName->setText(box == TMainWorkflow::FileNamePlaceholder() ? QString() : box);
}

void TfmMain::ShowINTUBIDList() {
    // clear() also empties the edit text, so the text is saved first and put back after the list
    // is refilled.
    const QSignalBlocker block(edINTUBID);
    const QString text = FWorkflow->Options().INTUBID;
    edINTUBID->clear();
    edINTUBID->addItems(FWorkflow->Options().INTUBIDList);
    edINTUBID->setEditText(text);
}

// --- Help ------------------------------------------------------------------------------------------

QString TfmMain::SetHint(const QString& s, bool AsIs) {
    if (AsIs) {
        // An emptied help text shows the invitation rather than a blank panel.
        laHelpHint->setText(s.isEmpty() ? THintHelper::DefaultHint() : s);
        btHint->hide();
        return QString();
    }
    const THintPackage package = THintHelper::GetHint(s, FIdentity.Name);
    laHelpHint->setText(package.Hint.isEmpty() ? THintHelper::DefaultHint() : package.Hint);
    btHint->setVisible(!package.ButtonURL.isEmpty());
    return package.Hint;
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
    // Scrolling over the year box would change the year and re-run SetYear, so the wheel event is
    // swallowed.
    if (event->type() == QEvent::Wheel && watched == edYear) return true;
    if (event->type() == QEvent::KeyPress && !Busy()) {
        auto* table = qobject_cast<QTableView*>(watched);
        // Only when the table itself has focus: while a cell editor is open, the key goes to the
        // editor and Delete edits the text. Only fully selected rows (selectedRows) are deleted.
        if (table && (table == PayeeMapping || table == PayeeCategoryMapping || table == CategoryMapping) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            std::vector<int> rows;
            for (const QModelIndex& index : table->selectionModel()->selectedRows())
                rows.push_back(index.row());
            static_cast<TMappingTableModel*>(table->model())->DeleteRows(rows);
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only widgets of this window get help hints; other windows keep their own tooltips.
        if (!widget || widget->window() != this) return false;
        // The control is the nearest widget with a design name (a table's viewport has none).
        QWidget* control = widget;
        // Qt's internal child widgets carry names starting with "qt_", so the search goes past
        // them to the named control.
        while (control && (control->objectName().isEmpty() || control->objectName().startsWith(u"qt_")))
            control = control->parentWidget();
        const QString hint = SetHint(control ? control->objectName() : QString(), false);
        QString text = !hint.isEmpty() ? hint : (control ? control->toolTip() : QString());
        auto* help = static_cast<QHelpEvent*>(event);
        // A grid row's own tooltip (undated or differing from the balance) is used only when the
        // control has no hint.
        if (text.isEmpty() && widget == lvImport->viewport())
            text = lvImport->indexAt(help->pos()).data(Qt::ToolTipRole).toString(); // a marked row
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            // The fixed-width table wraps long hints, the text is HTML-escaped, and the tip stays
            // for 10000 ms.
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("<table width=\"200\"><tr><td>%1</td></tr></table>")
                                   .arg(text.toHtmlEscaped()),
                               widget, QRect(), 10000);
        }
        // Handled here in every case, so Qt's default tooltip never appears as well.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- Grid ------------------------------------------------------------------------------------------

void TfmMain::SetColumnCaptions(const QStringList& captions) {
    FCaptions = captions;
    PopulateColumnHeader();
}

void TfmMain::PopulateColumnHeader() {
    FGridModel->SetCaptions(FCaptions.isEmpty() ? TParsedTransactionView::Header() : FCaptions);
    const QFontMetrics metrics(lvImport->horizontalHeader()->font());
    for (int c = 0; c < FGridModel->columnCount(); ++c)
        lvImport->setColumnWidth(c, metrics.horizontalAdvance(FGridModel->Captions()[c]) + 20);
    {
        // The first column's direction is ascending; setting it must not sort the rows.
        const QSignalBlocker block(lvImport->horizontalHeader());
        lvImport->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    }
    // The rows are redrawn with the new captions, and the columns are widened to their contents.
    if (FGridModel->rowCount() > 0) {
        FWorkflow->RepopulateItems();
        lvImport->resizeColumnsToContents();
    }
}

void TfmMain::SyncSelectionFromWorkflow() {
    FSyncingSelection = true;
    QItemSelection selection;
    const auto& rows = FWorkflow->GridRows();
    const int columns = FGridModel->columnCount() - 1;
    // Consecutive selected rows are joined into one range across all columns. Rows 1, 2, 3 and 7
    // give the ranges 1–3 and 7–7.
    for (std::size_t i = 0; i < rows.size();) {
        if (!rows[i].Selected) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1].Selected) ++j;
        selection.select(FGridModel->index(static_cast<int>(i), 0), FGridModel->index(static_cast<int>(j), columns));
        i = j + 1;
    }
    // ClearAndSelect replaces the view's whole selection with the workflow's.
    lvImport->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    FSyncingSelection = false;
    UpdateSelectedPanel();
}

void TfmMain::UpdateSelectedPanel() {
    SelectedPanel->setVisible(lvImport->selectionModel()->hasSelection());
}

void TfmMain::GridChanged() {
    // The workflow can report changes while BuildWindow is still creating the panel.
    if (!SelectedPanel) return; // still building the window
    const int rows = static_cast<int>(FWorkflow->GridRows().size());
    // A different row count needs a full model reset. The flag makes Run report undated rows
    // afterwards. Columns are fitted to the contents only when rows first appear. The same count
    // only redraws the cells and takes the selection from the workflow.
    if (rows != FGridRowCount) {
        FGridModel->Reset();
        FGridReset = true;
        const bool first = FGridRowCount <= 0 && rows > 0;
        FGridRowCount = rows;
        if (first) lvImport->resizeColumnsToContents();
        UpdateSelectedPanel();
    } else {
        FGridModel->RefreshAll();
        SyncSelectionFromWorkflow();
    }
}

void TfmMain::SourceTableChanged() {
    if (!meFileSource) return; // still building the window
    FSourceModel->Reset();
    FRawViewDirty = true;
    // resizeColumnsToContents measures the rows' cells, so tables of 5000 rows or more keep their
    // widths.
    if (FSourceModel->rowCount() > 0 && FSourceModel->rowCount() < 5000) CSVView->resizeColumnsToContents();
    FillRawView();
}

void TfmMain::FillRawView() {
    // The raw text is built only when its page is on screen.
    if (!FRawViewDirty || pcMain->currentWidget() != pcSource || pcSource->currentWidget() != meFileSource) return;
    FRawViewDirty = false;
    // The tab changes call this again, so a stale raw view is built when its page comes into view.
    meFileSource->setPlainText(FWorkflow->SourceLines().join(u'\n'));
}

void TfmMain::ShowPage(TMainPage page) {
    if (page == TMainPage::Transactions) {
        pcMain->setCurrentIndex(0);
        pcSource->setCurrentIndex(0);
    } else {
        pcMain->setCurrentWidget(pcSource);
        pcSource->setCurrentWidget(meFileSource);
    }
}

// --- Account boxes ---------------------------------------------------------------------------------

void TfmMain::AccountBoxesChanged() {
    // Clears the previous boxes; items that hold no widget are only deleted.
    while (QLayoutItem* item = FAccountsLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the window at once; destroyed once the event that may come from it is over.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    TAccountMapping& mapping = FWorkflow->AccountMapping();
    if (mapping.HasCaption()) FAccountsLayout->addWidget(new QLabel(FMapAccountsCaption));
    const auto& boxes = mapping.Boxes();
    for (int n = 0; n < static_cast<int>(boxes.size()); ++n) {
        const TAccountBox& box = boxes[n];
        auto* group = new QGroupBox(box.Caption);
        auto* form = new QFormLayout(group);
        auto* id = new QComboBox;
        id->setEditable(true);
        // NoInsert: typing an ID does not add it to the drop-down list.
        id->setInsertPolicy(QComboBox::NoInsert);
        id->addItems(box.IDDropDown);
        id->setEditText(box.AccountIDText);
        auto* type = new QComboBox;
        CompactComboBox(id);
        CompactComboBox(type);
        type->addItems(TAccountMapping::AccountTypeItems());
        type->setMaxVisibleItems(10);
        type->setCurrentIndex(box.TypeIndex);
        form->addRow(FAccountIDCaption, id);
        form->addRow(FAccountTypeCaption, type);
        // n is the box's position in the mapping, captured for the callbacks. These changes go
        // straight to the mapping, not through Run.
        connect(id, &QComboBox::editTextChanged, this,
                [this, n](const QString& text) { FWorkflow->AccountMapping().MappingAccountChange(n, text); });
        connect(type, &QComboBox::activated, this,
                [this, n](int index) { FWorkflow->AccountMapping().MappingAccountTypeChange(n, index); });
        FAccountsLayout->addWidget(group);
    }
}

void TfmMain::ProfileListChanged() {
    const QSignalBlocker block(cbProfiles);
    cbProfiles->clear();
    if (FWorkflow->Profiles().isEmpty()) {
        // No profile saved yet: the automatic choice is the only one, and it is in force.
        cbProfiles->addItem(TMainWorkflow::AutoProfileEntry());
        cbProfiles->setCurrentIndex(0);
        return;
    }
    cbProfiles->addItems(FWorkflow->Profiles());
    // The workflow's index selects the profile that is in force.
    cbProfiles->setCurrentIndex(FWorkflow->ProfileIndex());
}

// --- IMainView ---------------------------------------------------------------------------------------

void TfmMain::ShowMessage(const QString& text, TMessageIcon icon) {
    Dialogs().Message(this, FIdentity.Name, text, icon);
}

void TfmMain::SetHelpText(const QString& text) {
    SetHint(text, true);
}

void TfmMain::ProcessPendingEvents() {
    // Lets the window process events while an operation runs inside Run.
    FPump.Pump();
}

void TfmMain::RunDetached(const std::function<void()>& work) {
    // The work runs on its own thread while this one paints and runs its timers; input waits.
    std::exception_ptr failure;
    // The lambda refers to work and failure by reference; the wait() below ensures that the thread
    // is over before they go out of scope.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // The signal crosses threads, so quit() is delivered to this thread's loop.
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // Painting and timers run here, but clicks and keys are held back, so no second action can
    // start.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    // An exception thrown by the work reaches the caller on this thread, as if the work had run
    // here.
    if (failure) std::rethrow_exception(failure);
}

bool TfmMain::DoCSVMapping(const QStringList& lines, TCSVConfig& config, QString& profileName) {
    return TfmCSVMapper::DoCSVMapping(lines, config, profileName, this);
}

QString TfmMain::ChooseOutputFile(const QString& folder, const QString& proposal) {
    return Dialogs().SaveFile(this, FSaveTitle, folder, proposal, kSaveFilter);
}

QStringList TfmMain::ChooseInputFiles(const QString& folder, const QString& fileName) {
    return Dialogs().OpenFiles(this, FOpenTitle, folder, fileName, kOpenFilter.arg(FAllFiles));
}

void TfmMain::OpenDocument(const QString& path) {
    Dialogs().OpenUrl(QUrl::fromLocalFile(path));
}

// --- Dropped files ---------------------------------------------------------------------------------

void TfmMain::dragEnterEvent(QDragEnterEvent* event) {
    // Drops are offered only when the window is not busy and the drag carries URLs.
    if (!Busy() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfmMain::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.append(url.toLocalFile());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    Run([this, files] { FWorkflow->LoadFiles(files); });
}

} // namespace tallyrix
