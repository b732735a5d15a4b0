#pragma once

// The conversion state of the main window and every operation on it, without a window: loading a
// source into the transaction list, parsing it again, the grid rows, the account boxes, the payee
// and category tables, the output settings and the saving of the QBO file. The Qt window drives
// this object and draws its state; the quiet command-line conversion drives it without a display.

#include "detect/DetectionRecord.h"
#include "rows/CSVConfig.h"
#include "rows/CSVParser.h"
#include "workflow/AccountMapping.h"
#include "workflow/ConversionCheck.h"
#include "workflow/CommandLineInputs.h"
#include "workflow/MainView.h"
#include "workflow/PayeeMapping.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tallyrix {

class TParsedTransaction;
class TAtomicFileWriter;
class TPayeeCleanupAhead;
class TStorage;

// One row of the transaction grid.
struct TGridRow {
    TParsedTransaction* Transaction = nullptr;
    bool Checked = true;
    bool Selected = false;
    // The date was not read from the file (no date column, or a date text that does not read): the
    // row starts unchecked, and the window marks it. Written anyway, it would carry today's date.
    bool DateNotRead = false;
};

// Whether T's date was not read from its file: the date column's text is empty or did not read
// (date 0), or there is no date column (the row parser then gives today's date and no text).
bool DateNotReadFromFile(const TParsedTransaction& T);

// The window's option values that the conversion reads; each has the persisted key noted.
struct TMainOptions {
    QString InputDateFormat = QStringLiteral("M/D/Y");  // "inputdateformat"
    QString InputEncoding = QStringLiteral("[auto]");   // "inputencoding"
    QString ShowDates = QStringLiteral("MM/DD/YYYY");   // "showdates"
    bool ParseAsIs = false;                             // "nobodydetection"
    int ChargesWithdrawals = 0;                         // "creditcardswitch": 0 "Negative", 1 "Positive"
    TRowFillOptions RowFill;                            // "memopayeeduplicate", "allowemptyname"
    bool OpenAfterSave = false;                         // "OpenAfterSave"
    bool DeterministicReference = false;                // "deterministicreference"
    QString Currency = QStringLiteral("USD");           // "DefaultCurrency"
    bool ForceCurrency = false;                         // "ForceCurrency"
    QString BankID;                                     // "DefaultBankID"
    QString BranchID;                                   // "BranchNumber"
    QString OutputEncoding;                             // "ofxoutputencoding"; empty: never chosen (*)
    QString INTUBID = QStringLiteral("3000");           // "INTUBID"
    QString INTUBIDSupports;                            // "INTUBIDSUPPORTS"
    QStringList INTUBIDList;                            // "INTUBIDList"
    QString Balance;                                    // "End balance:" text, empty = 0
    int Year = 0;                                       // "Set year if missing"
    QString LoadPath;                                   // "loadpath" (file-name box)
    QString SavePath;                                   // "savepath" (save dialog's file name)
    QString SaveFolder;                                 // the save dialog's start folder
    QString OpenFolder;                                 // the open dialog's start folder
    int PayeeMappingHeight = 0;                         // "PayeeMapping.height"
    int CategoryMappingHeight = 0;                      // "CategoryMapping.height"
    int FormTop = 0, FormLeft = 0, FormWidth = 0, FormHeight = 0; // window geometry
    bool Maximized = false;                                       // "Maximized"
    QString Language;                                             // "language"
    // (*) Never chosen, each save writes in the encoding that holds the letters of its rows.
};

class TMainWorkflow {
public:
    explicit TMainWorkflow(IMainView& view);
    ~TMainWorkflow();
    TMainWorkflow(const TMainWorkflow&) = delete;
    TMainWorkflow& operator=(const TMainWorkflow&) = delete;

    // --- Lists of the window's choice boxes ------------------------------------------------------
    static const QStringList& InputDateFormats(); // "M/D/Y", "D/M/Y", "Y/M/D"
    static const QStringList& InputEncodings();   // "[auto]", "Western (ANSI)", "UTF8", ...
    static const QStringList& ShowDatesFormats(); // "MM/DD/YYYY", "DD/MM/YYYY", ...
    static const QStringList& OutputEncodings();  // "Western", "Unicode", "Hebrew", "Japanese"
    // The entry of the output encoding list that leaves the choice to each save ("[auto]"), in the
    // current language; it stands before OutputEncodings().
    static QString AutoOutputEncodingEntry();
    static QString FileNamePlaceholder();         // "Type a file name here or browse and load..."
    static QString AutoProfileEntry();            // "[auto]", the word in the current language
    // Puts the automatic entry's word of the current language into the profile list.
    void RetranslateProfileList();

    // --- Start-up and close ------------------------------------------------------------------------
    // The conversion-related steps of the window's start-up: the settings of the application
    // store (language, paths, tables, options, output settings, first start), the profiles
    // folder and list and the profile choice. country is the user's country code ("ca" gives
    // the Canadian defaults).
    void StartUp(TStorage& store, const QString& makerFolder, const QString& country);
    // Reads the remembered account choices and IDs and the window geometry (read after the
    // command line has been handled).
    void ReadRememberedAccounts(TStorage& store);
    // Writes every persisted setting in the order of the window's close.
    void SaveSettings(TStorage& store);
    // The "US" and "Canada" buttons.
    void SetUSDefaults();
    void SetCanadaDefaults();

    // --- Command line -----------------------------------------------------------------------------
    // Set when a setup start was tried and did not end the process: the command line is ignored.
    static bool SetupAttempted();
    static void SetSetupAttempted(bool value);
    // Two or more arguments, the last with the extension ".qbo" in any case (and no setup attempt).
    static bool isCommandLineQuiet(const QStringList& args);
    // Applies the command line (arguments without the program): the profile, the inputs and,
    // when the last argument is a .qbo file, the conversion. True when a conversion was made.
    bool LoadFromCommandLine(const QStringList& args);
    // Whether the last SaveOFXFile wrote its file.
    bool LastSaveSucceeded() const { return FLastSaveOk; }
    // One message naming the rows whose date was not read from the file (they are not written
    // unless checked); empty when every row has its date.
    QString RowsWithoutDateMessage() const;
    // How the conversion of the command line ended (see TQuietOutcome for the exit codes).
    TQuietOutcome QuietOutcome() const { return FQuietOutcome; }
    // Whether this start is the first one (the setting "installed" was missing).
    bool FirstRun() const { return FFirstRun; }

    // --- Loading and the transaction list ------------------------------------------------------
    void LoadSourceFile(const QString& path);
    int LoadTransactions(const QString& aLabel, QStringList* Lines, const QString& ProfileName,
                         bool RemapOnEmpty);
    // "Browse": lets the user choose files and loads them into an empty grid, one after another.
    void Browse();
    // Loads files into an empty grid, one after another, as "Browse" does with the files chosen
    // (also files dropped on the window).
    void LoadFiles(const QStringList& files);
    // Enter in the file-name box: reads the named file again, or browses when it names none.
    void FileNameEntered();
    // "Paste": text is the clipboard's text (null when it holds none).
    void LoadClipboardText(const QString& text, bool hasText);
    void ReloadCSVFile();
    // Re-reads the file named by the file-name box (empties the grid first).
    void RereadCurrentFile();
    int ReviewMapping();
    void ClearListView();
    void UpdateTransactionsView();
    void RepopulateItems();
    void UpdateProfileList();
    void UpdateAvailableControls();
    bool ReviewMappingEnabled() const { return FReviewMappingEnabled; }
    void LoadCSVHeader(const QStringList& Header);
    bool LoadCSVRow(int RowNumber, const QStringList& Header, const QStringList& Row,
                    const TCSVConfig& CSVConfig, const QString& aLabel);

    // --- Grid rows --------------------------------------------------------------------------------
    const std::vector<TGridRow>& GridRows() const { return FRows; }
    // What the check after the last load or re-parse found (balance proof and doubts), over every
    // transaction of the grid.
    const TConversionCheck& Check() const { return FCheck; }
    // Whether the amount of grid row `row` disagrees with the bank's balance (the window marks it).
    bool RowDiffersFromBalance(int row) const;
    void SetRowSelected(int row, bool selected);
    void SelectAllRows();
    void SetRowChecked(int row, bool checked);
    bool SelectionBarVisible() const;
    void CheckSelected();
    void UncheckSelected();
    void ChangeSignOfSelected();
    void RowDoubleClicked(int row);
    // Reorders the grid rows (the window's sort); order holds every row index once.
    void ReorderRows(const std::vector<int>& order);
    // A click on a grid column header: direction +1 ascending, -1 descending (see TGridSort).
    void SortGrid(int column, int direction);
    // A click on a source-table column header: all rows by the column's text.
    void SortSourceTable(int column, int direction);

    // --- Output -------------------------------------------------------------------------------
    std::vector<TParsedTransaction*> PrepareTransactionList() const;
    // The name "Convert" proposes for the output, from the file-name box.
    QString ProposeOutputFileName() const;
    // Hands the output settings to the writer, as "Convert" does before saving.
    void ApplyOutputSettings();
    // "Convert": proposal, dialog, settings, save, open, remembered account IDs.
    void Convert();
    bool SaveOFXFile(const QString& aFileName);
    // The output encoding of a save and the rows it writes that lose letters in it.
    struct TEncodingFit {
        QString Encoding;
        bool Automatic = false;      // not chosen by the user: the one that holds every letter
        std::vector<int> LosingRows; // grid row numbers (from 1), the first kNamedRows of them
        qsizetype LosingCount = 0;   // all of them
    };
    static constexpr int kNamedRows = 20;
    // The encoding the next save writes in: the user's choice, or, never chosen, the one that
    // holds the letters of the checked rows; one pass over their texts (none for "Unicode").
    TEncodingFit FitOutputEncoding() const;
    // One sentence naming the rows of fit that lose letters; empty when none does.
    static QString LostLettersMessage(const TEncodingFit& fit);
    // The encoding the last SaveOFXFile wrote in.
    const QString& SavedEncoding() const { return FSavedEncoding; }
    // otherTypes (when given) is set when a row of another group was passed over.
    void PrepareOFXAccountType(QStringList& OFXLines, std::initializer_list<std::uint8_t> ATypes,
                               bool* otherTypes = nullptr) const;

    // --- Profiles -------------------------------------------------------------------------------
    const QStringList& Profiles() const { return FProfiles; }
    int ProfileIndex() const { return FProfileIndex; }
    // Selects entry index (-1: none) and, unless the reaction is detached, re-parses.
    void SelectProfile(int index);
    QString CurrentProfileName() const;
    const QString& ProfilesFolderPath() const { return FProfilesFolder; }
    void SetProfilesFolder(const QString& folder) { FProfilesFolder = folder; }

    // --- Option changes that re-parse or re-read ------------------------------------------------
    void SetInputDateFormat(const QString& format);         // re-parses
    void SetChargesWithdrawals(int index);                  // re-parses
    void SetParseAsIs(bool on);                             // re-reads the file
    void SetYear(int year);                                 // re-reads the file
    void SetRowFillOptions(const TRowFillOptions& options); // rebuilds the grid
    void SetShowDates(const QString& format);               // refills the rows
    void SetInputEncoding(const QString& choice);           // re-parses; applies when a file is next read

    // --- State ----------------------------------------------------------------------------------
    TMainOptions& Options() { return FOptions; }
    const TMainOptions& Options() const { return FOptions; }
    const QStringList& SourceLines() const { return FSourceLines; }
    const QStringList& SourceTableHeader() const { return FSourceHeader; }
    // What detection saw and decided for the last source it mapped (empty when a profile mapped
    // it): the help text, the command line and the tests read why the columns are what they are.
    const TDetectionRecord& Detection() const { return FDetection; }
    // Source lines shown as rows of the source table, by line index.
    const std::vector<int>& SourceTableRows() const { return FSourceTableRows; }
    // The cells of source-table row i (the line split as the last parse split it).
    QStringList SourceTableCells(int i) const;
    const std::vector<TParsedTransaction*>& Transactions() const { return FTransactions; }
    const TCSVConfig& Conf() const { return conf; }
    const QStringList& LoadList() const { return FLoadList; }
    const QString& HelpText() const { return FHelpText; }
    const QString& FileName() const { return FFileName; } // the file-name box
    void SetFileName(const QString& path) { FFileName = path; }
    QString SourceLabel() const { return FSourceLabel; }
    TAccountMapping& AccountMapping() { return FAccounts; }
    TPayeeCategoryTables& MappingTables() { return FTables; }
    const TPayeeCategoryTables& MappingTables() const { return FTables; }
    // Leaving one of the mapping tables: refreshes every row.
    void MappingTablesEdited() { RepopulateItems(); }
    // The INTU.BID box was left: its trimmed text goes to the top of its drop-down (at most 10).
    void INTUBIDEdited(const QString& text);

private:
    // What a row fill depends on besides the transaction's own texts.
    struct TFillKey {
        bool SwitchPayeeMemo = false, MemoFromName = false, AllowEmptyName = false;
        QStringList Payee, PayeeCategory, Category;
        bool operator==(const TFillKey&) const = default;
    };
    TFillKey CurrentFillKey() const;
    void SetHelpText(const QString& text);
    // Checks every transaction (see TConversionCheck); the window's help text gets the result
    // after prefix (the load's own message, when there is one).
    void RunConversionCheck(const QString& prefix);
    void FillRow(TParsedTransaction& T);
    void ChangeSign(TParsedTransaction& T, bool withSplits);
    bool ProfileExists(const QString& name) const;
    // A quiet conversion's input: false (with its message shown) when it cannot be read or names
    // a file of loaded again; else it is added to loaded.
    bool CheckQuietInput(const QString& path, QStringList& loaded);
    // Hands each note of a damaged source to the view and shows them in the help text.
    void ReportReadingNotes(const QString& label, const QStringList& notes);
    // Appends to notes what the detection of the last load left unsure (amounts that read two ways).
    void AddDetectionDoubts(QStringList& notes) const;
    // The user's download folder, or the documents folder when there is none.
    static QString DownloadFolder();
    // The file name of path (what follows its last "/"), and its folder (up to and with that "/",
    // empty when it has none).
    static QString FileNameOf(const QString& path);
    static QString FolderOf(const QString& path);
    // Whether the file name of arg ends in ".qbo", in any letter case.
    static bool HasQboExtension(const QString& arg);

    IMainView& FView;
    TMainOptions FOptions;
    QStringList FSourceLines;
    QString FSourceLabel;
    QStringList FSourceHeader;
    std::vector<int> FSourceTableRows;
    QChar FSourceSeparator = QChar(u',');
    TDetectionRecord FDetection;
    std::vector<TParsedTransaction*> FTransactions; // in parse order
    std::vector<std::size_t> FLoadStarts;           // where each load's transactions begin
    TConversionCheck FCheck;                        // of FTransactions, after the last load
    bool FCheckValid = false;                       // FCheck describes FTransactions
    bool FBalanceMapped = false;                    // a load of the grid mapped a balance column
    TParseTally FParseTally;                        // what the loads of the grid left out
    TTransactionList FOwned;                        // the same transactions, owned
    TFillKey FFillKey;
    std::size_t FFilledCount = 0;
    bool FFillValid = false;
    TStorage* FStore = nullptr;
    TAtomicFileWriter* FOutput = nullptr; // the file being saved, while it is written
    QString FSavedEncoding;               // of the file being saved, or saved last
    QStringList FOutputNotices;           // what the last save told of its file
    bool FKeepSourceLines = true;         // false while a quiet conversion reads its inputs
    TTextPool FPayeePool;                 // shares equal payees during one fill of the rows
    // Payees a quiet conversion cleans on a second thread from the parse of a file to its fill.
    std::unique_ptr<TPayeeCleanupAhead> FPayeesAhead;
    bool FFirstRun = false;
    std::vector<TGridRow> FRows;
    TCSVConfig conf;
    QStringList FLoadList;
    QStringList FProfiles;
    int FProfileIndex = -1;
    bool FProfileReactionAttached = true;
    QString FProfilesFolder;
    QString FHelpText;
    QString FFileName;
    std::uint32_t FTickStamp = 0;
    std::uint32_t FRowsSinceProgress = 0; // rows loaded; every 64th looks at the clock
    bool FReviewMappingEnabled = false;
    bool FLastSaveOk = false;
    TQuietOutcome FQuietOutcome = TQuietOutcome::NothingConverted;
    TAccountMapping FAccounts;
    TPayeeCategoryTables FTables;
};

} // namespace tallyrix
