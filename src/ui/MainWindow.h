#pragma once

// The main window: a shell around TMainWorkflow. Every control feeds a setting into the workflow
// or starts one of its operations; results come back through IMainView as grid rows, tables,
// account boxes and the help text. Each control's object name is its design name, so tests find
// it by name.

#include "ui/AppIdentity.h"
#include "ui/EventPump.h"
#include "i18n/NorvexTranslator.h"
#include "workflow/MainWorkflow.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace tallyrix {

class TStorage;
class TTransactionGridModel;
class TSourceTableModel;
class TMappingTableModel;

// A combo box that asks only for the room of a few characters (the side panels stay narrow).
void CompactComboBox(QComboBox* box);

class TfmMain : public QMainWindow, public IMainView, public ITranslatable {
    Q_OBJECT
public:
    explicit TfmMain(const TAppIdentity& identity, QWidget* parent = nullptr);
    ~TfmMain() override;

    // The interactive start-up: settings, profiles, the command line (arguments without the
    // program), remembered accounts, geometry; then, at the first idle moment, the first-run
    // notice and the open dialog. store is the application store.
    void StartUp(TStorage& store, const QString& makerFolder, const QString& country, const QStringList& args);

    TMainWorkflow& Workflow() { return *FWorkflow; }
    // Whether an operation (a load, a conversion) runs: further operations wait for it.
    bool Busy() const { return FBusy > 0; }

    // The help panel: as is (AsIs) or the explanation of the control named s.
    QString SetHint(const QString& s, bool AsIs);
    // Builds the grid's columns from the captions (the view's header unless translated).
    void PopulateColumnHeader();
    void SetColumnCaptions(const QStringList& captions);

    // IMainView
    void ShowMessage(const QString& text, TMessageIcon icon) override;
    void SetHelpText(const QString& text) override;
    void ProcessPendingEvents() override;
    void RunDetached(const std::function<void()>& work) override;
    bool DoCSVMapping(const QStringList& lines, TCSVConfig& config, QString& profileName) override;
    void ShowPage(TMainPage page) override;
    void GridChanged() override;
    void SourceTableChanged() override;
    void AccountBoxesChanged() override;
    void ProfileListChanged() override;
    QString ChooseOutputFile(const QString& folder, const QString& proposal) override;
    QStringList ChooseInputFiles(const QString& folder, const QString& fileName) override;
    void OpenDocument(const QString& path) override;

    // ITranslatable: the section "TfmMain"; after a pass the grid's columns are built anew.
    void Translate(quint16 iKey, const QString& value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmMain"); }
    void PostTranslate() override;

    // The Language menu: one item per language with a translation, then the fixed items.
    void RebuildLanguageMenu();
    // Switches to code (a language item's click) and stores it.
    void ChooseLanguage(const QString& code);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildWindow();
    QWidget* BuildTopBar();
    QWidget* BuildLeftPanel();
    QWidget* BuildCentre();
    QWidget* BuildOutputPanel();
    void BuildMenus();
    void ConnectControls();
    // Runs a user operation unless one runs already, with the busy cursor.
    void Run(const std::function<void()>& operation);
    // Shows the option values of the workflow in the controls (signals blocked).
    void ShowOptions();
    void ShowINTUBIDList();
    void SyncSelectionFromWorkflow();
    void UpdateSelectedPanel();
    void FillRawView();
    void FirstIdle();
    void FitPanels();
    void StoreGeometry();
    void SaveOnClose();
    void Convert();
    // Says in the help panel how many rows have no date from the file (after a load).
    void ReportUndatedRows();
    // Switches the translator's language; a language file that cannot be read is reported.
    bool SwitchLanguage(const QString& code);
    // The start-up language (stored choice), the settings folder in front, this window translated.
    void StartTranslation(TStorage& store, const QString& settingsFolder);
    void AddEditTranslation();
    void SubmitTranslation();

    TAppIdentity FIdentity;
    std::unique_ptr<TMainWorkflow> FWorkflow;
    TStorage* FStore = nullptr;
    int FBusy = 0;
    bool FCloseRequested = false;
    bool FClosedOnce = false;
    bool FSyncingSelection = false;
    bool FRawViewDirty = true;
    bool FGridReset = false; // the grid got new rows during the running operation
    int FGridRowCount = -1;
    TEventPump FPump;
    QStringList FCaptions;
    // Texts the window keeps for its dialogs (translated).
    QString FOpenTitle = QStringLiteral("Select a transaction file(s)");
    QString FSaveTitle = QStringLiteral("Save data to...");
    QString FAllFiles = QStringLiteral("All Files");
    QString FMapAccountsCaption = QStringLiteral("Map Accounts:");
    QString FAccountIDCaption = QStringLiteral("Account ID:");
    QString FAccountTypeCaption = QStringLiteral("Account Type:");
    // The mapping tables' column titles: "Input Payee", "Output Payee", "Input Category", "Output Category".
    QString FMappingTitles[4] = {QStringLiteral("Input Payee"), QStringLiteral("Output Payee"),
                                 QStringLiteral("Input Category"), QStringLiteral("Output Category")};
    QStringList FTranslatedCaptions;
    QMenu* FLanguageMenu = nullptr;

    // The watch on the application's focus (the mapping tables refresh the rows when left); cut
    // first when the window goes.
    QMetaObject::Connection FFocusWatch;

    // Models
    TTransactionGridModel* FGridModel = nullptr;
    TSourceTableModel* FSourceModel = nullptr;
    TMappingTableModel* FPayeeModel = nullptr;
    TMappingTableModel* FPayeeCategoryModel = nullptr;
    TMappingTableModel* FCategoryModel = nullptr;

    // Controls (object names as designed)
    QLineEdit* edFileName = nullptr;
    QPushButton* btReadFile = nullptr;
    QPushButton* btPasteFromClipboard = nullptr;
    QSplitter* FMainSplitter = nullptr;
    QComboBox* cbProfiles = nullptr;
    QPushButton* btReviewMapping = nullptr;
    QComboBox* cbInputDateFormat = nullptr;
    QSpinBox* edYear = nullptr;
    QComboBox* InputEncoding = nullptr;
    QGroupBox* rgCreditCardSwitch = nullptr;
    QRadioButton* FChargesNegative = nullptr;
    QRadioButton* FChargesPositive = nullptr;
    QCheckBox* ckNoBodyDetection = nullptr;
    QGroupBox* rgFieldSeparator = nullptr;
    QCheckBox* SwitchPayeeMemo = nullptr;
    QLabel* laHelpHint = nullptr;
    QPushButton* btHint = nullptr;
    QTabWidget* pcMain = nullptr;
    QTableView* lvImport = nullptr;
    QWidget* SelectedPanel = nullptr;
    QComboBox* ShowDates = nullptr;
    QPushButton* btSave = nullptr;
    QTabWidget* pcSource = nullptr;
    QTableView* CSVView = nullptr;
    QPlainTextEdit* meFileSource = nullptr;
    QSplitter* FMappingSplitter = nullptr;
    QTableView* PayeeMapping = nullptr;
    QTableView* PayeeCategoryMapping = nullptr;
    QTableView* CategoryMapping = nullptr;
    QWidget* paAccounts = nullptr;
    QVBoxLayout* FAccountsLayout = nullptr;
    QComboBox* edINTUBID = nullptr;
    QPushButton* btLookUpINTUBID = nullptr;
    QPushButton* btSetUSINTUBID = nullptr;
    QPushButton* btSetCanadaINTUBID = nullptr;
    QComboBox* edOFXCurrency = nullptr;
    QCheckBox* ForceCurrency = nullptr;
    QLineEdit* edOFXBalance = nullptr;
    QLineEdit* edOFXBankID = nullptr;
    QComboBox* cbBranchID = nullptr;
    QComboBox* cbOFXOutputEncoding = nullptr;
    QCheckBox* ckDeterministicReference = nullptr;
    QCheckBox* DuplicateMemoPayee = nullptr;
    QCheckBox* AllowEmptyName = nullptr;
    QCheckBox* ckOpenAfterSave = nullptr;
};

} // namespace tallyrix
