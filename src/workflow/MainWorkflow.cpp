#include "workflow/MainWorkflow.h"

#include "detect/Detection.h"
#include "i18n/NorvexTranslator.h"
#include "model/ParsedTransaction.h"
#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "parsing/SharedText.h"
#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/Prefetch.h"
#include "platform/ProcessTuning.h"
#include "platform/SpecialFolders.h"
#include "qbo/OFXParser.h"
#include "rows/CSVParser.h"
#include "settings/Storage.h"
#include "sources/SourceText.h"
#include "sources/Workbook.h"
#include "workflow/CommandLineInputs.h"
#include "workflow/PayeeCleanupAhead.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

namespace tallyrix {

namespace {

// A message of the window: its key in the "TfmMain" section of the language files and its English
// text, which stands while no language is chosen. It is looked up each time it is shown: the
// language may have changed meanwhile.
struct TMainMessage {
    quint16 Key;
    const char* English;
    operator QString() const {
        return TNorvexTranslator::CurrentText(QStringLiteral("TfmMain"), Key, QString::fromUtf8(English));
    }
    // The text with count put in for its "%d".
    QString arg(qsizetype count) const { return Filled(QStringLiteral("%d"), QString::number(count)); }
    // The text with value put in for its "%s".
    QString arg(const QString& value) const { return Filled(QStringLiteral("%s"), value); }

private:
    QString Filled(const QString& placeholder, const QString& value) const {
        QString text = *this;
        const qsizetype at = text.indexOf(placeholder);
        return at < 0 ? text : text.replace(at, placeholder.size(), value);
    }
};
constexpr TMainMessage kNoTransactionsMessage = {
    10476, "I could not find any transactions in this file. Please check the source tab."};
constexpr TMainMessage kNothingFoundHelp = {
    10027, "The file is loaded, but no bank or credit card transactions are found."};
constexpr TMainMessage kFoundHelp = {10028,
                                     "The file is loaded and %d bank or credit card transactions are found."};
constexpr TMainMessage kCannotOpen = {
    10049, "Cannot open the file. If you have it opened in Excel, please close it first."};
constexpr TMainMessage kCannotSave = {10063, "Cannot save to this file"};
constexpr TMainMessage kClipboardLabel = {10203, "Clipboard"};
constexpr TMainMessage kClipboardEmpty = {
    10204, "Clipboard appears to be empty. Please your data to clipboard first"};
constexpr TMainMessage kAutoProfile = {10421, "auto"};
constexpr TMainMessage kProfileWithoutColumns = {
    10491, "The profile %s names neither a date nor an amount column, so the columns are detected instead."};

// Account-type groups of the document, in the order they are written.
constexpr std::initializer_list<std::uint8_t> kBankTypes = {1, 8, 7, 3, 5, 6};
constexpr std::initializer_list<std::uint8_t> kCreditCardTypes = {2};
constexpr std::initializer_list<std::uint8_t> kInvestmentTypes = {4};

// The file name of path with the extension replaced (or appended).
QString ChangeFileExt(const QString& path, const QString& extension) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot > slash && dot >= 0) return path.left(dot) + extension;
    return path + extension;
}

QString FileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace

TMainWorkflow::TMainWorkflow(IMainView& view) : FView(view) {
    ResetCSVConfig(conf);
}

TMainWorkflow::~TMainWorkflow() {
    // The transactions belong to the window; their accounts stay in the registry.
    FRows.clear();
    FTransactions.clear();
    FOwned.clear();
}

// --- Lists ----------------------------------------------------------------------------------------

const QStringList& TMainWorkflow::InputDateFormats() {
    static const QStringList list = {QStringLiteral("M/D/Y"), QStringLiteral("D/M/Y"),
                                     QStringLiteral("Y/M/D")};
    return list;
}

const QStringList& TMainWorkflow::InputEncodings() {
    static const QStringList list = {QStringLiteral("[auto]"),  QStringLiteral("Western (ANSI)"),
                                     QStringLiteral("UTF8"),    QStringLiteral("Unicode"),
                                     QStringLiteral("Polish"),  QStringLiteral("Hebrew"),
                                     QStringLiteral("Japanese")};
    return list;
}

const QStringList& TMainWorkflow::ShowDatesFormats() {
    static const QStringList list = {QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"),
                                     QStringLiteral("YYYY-MM-DD"), QStringLiteral("DD.MM.YYYY")};
    return list;
}

const QStringList& TMainWorkflow::OutputEncodings() {
    static const QStringList list = {QStringLiteral("Western"), QStringLiteral("Unicode"),
                                     QStringLiteral("Hebrew"), QStringLiteral("Japanese")};
    return list;
}

QString TMainWorkflow::FileNamePlaceholder() {
    return QStringLiteral("Type a file name here or browse and load...");
}

QString TMainWorkflow::AutoProfileEntry() {
    return u'[' + QString(kAutoProfile) + u']';
}

void TMainWorkflow::RetranslateProfileList() {
    if (!FProfiles.isEmpty()) FProfiles[0] = AutoProfileEntry();
    FView.ProfileListChanged();
}

// --- Command line -----------------------------------------------------------------------------------

namespace {
bool gSetupAttempted = false;

bool HasQboExtension(const QString& arg) {
    const QString name = FileNameOf(arg);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && name.mid(dot).toLower() == u".qbo";
}
} // namespace

bool TMainWorkflow::SetupAttempted() {
    return gSetupAttempted;
}

void TMainWorkflow::SetSetupAttempted(bool value) {
    gSetupAttempted = value;
}

bool TMainWorkflow::isCommandLineQuiet(const QStringList& args) {
    return !gSetupAttempted && args.size() >= 2 && HasQboExtension(args.last());
}

bool TMainWorkflow::LoadFromCommandLine(const QStringList& args) {
    int first = 1;
    int last = 0;
    QString output;
    bool convert = false;
    const int n = static_cast<int>(args.size());
    if (!gSetupAttempted && n > 0) {
        if (!args[0].isEmpty() && ProfileExists(args[0])) {
            const int index = static_cast<int>(FProfiles.indexOf(args[0]));
            SelectProfile(index);
            first = 2;
        }
        last = n;
    }
    if (first < last && HasQboExtension(args[last - 1])) {
        output = args[last - 1];
        convert = true;
        --last;
    }
    FQuietOutcome = convert ? TQuietOutcome::NothingConverted : TQuietOutcome::NoOutput;
    if (convert && IndexOfSameFile(args.mid(first - 1, last - first + 1), output) >= 0) {
        // Converting onto an input would destroy it: refused before anything is read.
        FQuietOutcome = TQuietOutcome::OutputIsInput;
        FView.ShowMessage(OutputIsInputMessage(output), TMessageIcon::Error);
        return true;
    }
    QStringList loaded;
    // A conversion shows no source table: the lines that became transactions are let go as they
    // are parsed, so that a large file is not held twice.
    FKeepSourceLines = !convert;
    for (int i = first; i <= last; ++i) {
        const QString& path = args[i - 1];
        if (convert && !CheckQuietInput(path, loaded)) continue;
        if (QFileInfo(path).isFile()) {
            FFileName = path;
            LoadSourceFile(path);
        }
    }
    FKeepSourceLines = true;
    if (!convert) return false;
    if (FTransactions.empty()) {
        // Nothing read: an existing output keeps what it holds.
        FView.ShowMessage(NothingConvertedMessage(output), TMessageIcon::Error);
        return true;
    }
    const QString undated = RowsWithoutDateMessage();
    if (!undated.isEmpty()) FView.ShowMessage(undated, TMessageIcon::Information);
    // A file converted from the command line is the file "Convert" would write: the same output
    // settings, amounts with a decimal point.
    ApplyOutputSettings();
    FLastSaveOk = SaveOFXFile(output);
    FQuietOutcome = FLastSaveOk ? TQuietOutcome::Saved : TQuietOutcome::SaveFailed;
    TOFXParser::SetDecimalSeparator(QChar());
    return true;
}

void TMainWorkflow::ReportReadingNotes(const QString& label, const QStringList& notes) {
    if (notes.isEmpty()) return;
    QStringList named;
    for (const QString& note : notes) {
        named.append(label + QStringLiteral(": ") + note);
        FView.ShowReadingNote(named.constLast());
    }
    SetHelpText(named.join(u' '));
}

bool TMainWorkflow::CheckQuietInput(const QString& path, QStringList& loaded) {
    const QString problem = QuietInputProblem(path);
    if (!problem.isEmpty()) {
        FView.ShowMessage(problem, TMessageIcon::Error);
        return false;
    }
    if (IndexOfSameFile(loaded, path) >= 0) {
        FView.ShowMessage(InputGivenTwiceMessage(path), TMessageIcon::Information);
        return false;
    }
    loaded.append(path);
    return true;
}

// --- Loading --------------------------------------------------------------------------------------

void TMainWorkflow::SetHelpText(const QString& text) {
    FHelpText = text;
    FView.SetHelpText(text);
}

bool TMainWorkflow::ProfileExists(const QString& name) const {
    return !FProfilesFolder.isEmpty() &&
           QFileInfo(FProfilesFolder + name + QStringLiteral(".csvmap")).isFile();
}

void TMainWorkflow::LoadSourceFile(const QString& path) {
    QStringList notes; // what was repaired in damaged text
    const QFileInfo info(path);
    if (info.isFile()) {
        // A statement's rows, cells and transactions take about eight times its bytes in small
        // blocks; a large one gets its heap up front.
        TProcessTuning::PrepareHeap(static_cast<std::size_t>(info.size()) * 8);
        switch (SourceKindForFile(path)) {
        case TSourceKind::Text: {
            QStringList lines;
            QString label, error;
            bool read = false;
            FView.RunDetached([&] {
                read = LoadTextFileLines(path, FOptions.InputEncoding, lines, label, &error, &notes);
            });
            if (read) {
                FSourceLines = std::move(lines);
                FSourceLabel = label;
                LoadTransactions(label, &FSourceLines, CurrentProfileName(), true);
            } else {
                FView.ShowMessage(error == CannotOpenFileMessage() ? QString(kCannotOpen) : error,
                                  TMessageIcon::Error);
            }
            break;
        }
        case TSourceKind::Workbook: {
            QStringList lines;
            QString error;
            bool read = false;
            FView.RunDetached([&] { read = ReadWorkbookLines(path, lines, &error); });
            if (read) {
                FSourceLines = std::move(lines);
                FSourceLabel = FileNameOf(path);
                LoadTransactions(FSourceLabel, &FSourceLines, CurrentProfileName(), true);
            } else {
                FView.ShowMessage(error, TMessageIcon::Information);
            }
            break;
        }
        case TSourceKind::NotRead:
            break;
        }
    }
    SetHelpText(QString());
    ReportReadingNotes(FileNameOf(path), notes);
    // The tables gain a row without output for every new payee and category, for the user to fill
    // in; a quiet conversion shows no tables and stores none, and rows without output change no
    // transaction: it skips them, and with them a second making of the grid rows and the account
    // mapping that its load made already (80 ms at a million rows).
    if (!FKeepSourceLines) return;
    FillPayeeCategoryMapping(FTables, FTransactions);
    UpdateTransactionsView();
    FAccounts.UpdateAccountMapping(FTransactions);
    FView.AccountBoxesChanged();
}

void TMainWorkflow::Browse() {
    QString proposal;
    const QString box = FFileName.trimmed();
    if (!box.isEmpty() && box != FileNamePlaceholder()) {
        if (FOptions.OpenFolder.isEmpty()) {
            const QString folder = FolderOf(box);
            FOptions.OpenFolder = !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : DownloadFolder();
        }
        proposal = FileNameOf(box);
    } else {
        if (FOptions.OpenFolder.isEmpty()) FOptions.OpenFolder = DownloadFolder();
        if (!FOptions.LoadPath.isEmpty()) proposal = FileNameOf(FOptions.LoadPath); // the last file read
    }
    LoadFiles(FView.ChooseInputFiles(FOptions.OpenFolder, proposal));
}

void TMainWorkflow::LoadFiles(const QStringList& files) {
    if (files.isEmpty()) return;
    ClearListView();
    FSourceLines.clear();
    for (const QString& path : files) {
        FFileName = path;
        FOptions.OpenFolder = FolderOf(path);
        LoadSourceFile(path);
        FView.ProcessPendingEvents();
    }
}

void TMainWorkflow::FileNameEntered() {
    if (QFileInfo(FFileName).isFile())
        RereadCurrentFile();
    else
        Browse();
}

QString TMainWorkflow::DownloadFolder() {
    QString folder = TSpecialFolders::Downloads();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = TSpecialFolders::Documents();
    if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
    return folder;
}

void TMainWorkflow::LoadClipboardText(const QString& text, bool hasText) {
    if (!hasText) {
        FView.ShowMessage(kClipboardEmpty, TMessageIcon::Information);
        return;
    }
    ClearListView();
    // Spreadsheet cells reach the clipboard tab-separated: detection prefers tabs meanwhile.
    TTabListSeparatorScope tabs;
    FSourceLines = ClipboardTextToLines(text);
    FSourceLabel = kClipboardLabel;
    LoadTransactions(FSourceLabel, &FSourceLines, CurrentProfileName(), true);
}

int TMainWorkflow::LoadTransactions(const QString& aLabel, QStringList* Lines, const QString& ProfileName,
                                    bool RemapOnEmpty) {
    SetNoBodyDetection(FOptions.ParseAsIs);
    TDateHelper::SetPreferredDateFormat(FOptions.InputDateFormat);
    TDateHelper::ConsiderDotAsSeparator(true);
    if (!Lines) return 0;

    bool profileRefused = false;
    if (!ProfileName.isEmpty()) {
        if (ProfileExists(ProfileName)) {
            QStringList profile;
            ReadProfileFile(FProfilesFolder + ProfileName + QStringLiteral(".csvmap"), profile);
            ReadCSVConfig(profile, conf);
            conf.CDateFormat = TDateHelper::GetCurrentDateFormat();
            // An empty or foreign profile would turn every line into a transaction of nothing.
            profileRefused = !MapsDateOrAmount(conf);
            if (profileRefused)
                FView.ShowMessage(kProfileWithoutColumns.arg(ProfileName), TMessageIcon::Information);
        }
    } else {
        DetectCSVConfig(*Lines, TDateHelper::GetCurrentDateFormat(), conf);
    }

    const std::size_t before = FTransactions.size();
    // A quiet conversion cleans payees on a second thread from the parse on (when it pays): the
    // memos it reads must lie in the file's one block of lines. The window does not: it loads on a
    // thread of its own beside the one that paints, and a third would only take turns with them.
    FPayeesAhead.reset();
    if (!FKeepSourceLines && !Lines->isEmpty() && BlockOf(Lines->front()) == BlockOf(Lines->back()))
        FPayeesAhead =
            std::make_unique<TPayeeCleanupAhead>(Lines->back(), std::size_t(Lines->size()), FOptions.RowFill);
    const auto parse = [&]() {
        TTransactionList parsed;
        TKeptRowCallback kept;
        if (FPayeesAhead && FPayeesAhead->Running())
            kept = [ahead = FPayeesAhead.get()](const TParsedTransaction& t) { ahead->Add(t); };
        const int n = ParseCSVLines(
            *Lines, conf, nullptr, aLabel,
            [this](int row, const QStringList& header, const QStringList& cells, const TCSVConfig& config,
                   const QString& label) { return LoadCSVRow(row, header, cells, config, label); },
            [this](const QStringList& header) { LoadCSVHeader(header); }, &parsed, !FKeepSourceLines, kept);
        if (FPayeesAhead) FPayeesAhead->EndOfRows();
        FTransactions.reserve(FTransactions.size() + parsed.size());
        for (auto& t : parsed)
            FTransactions.push_back(t.get());
        if (FOwned.empty()) {
            FOwned = std::move(parsed);
        } else {
            FOwned.reserve(FOwned.size() + parsed.size());
            std::move(parsed.begin(), parsed.end(), std::back_inserter(FOwned));
        }
        return n;
    };
    int n = profileRefused ? 0 : parse();
    if (n == 0) {
        // A profile (or detection) that finds nothing: detection, and the choice shows "none".
        FPayeesAhead.reset(); // the rows of a second parse are not handed over
        FProfileReactionAttached = false;
        FProfileIndex = -1;
        FView.ProfileListChanged();
        DetectCSVConfig(*Lines, TDateHelper::GetCurrentDateFormat(), conf);
        FProfileReactionAttached = true;
        n = parse();
    }
    // A quiet conversion shows no source and never parses again: the list of lines (and the text
    // of every line that did not become a transaction) goes before the rows are filled.
    if (!FKeepSourceLines) *Lines = QStringList();
    FSourceSeparator = conf.CFieldSeparator;
    FView.SourceTableChanged();
    UpdateTransactionsView();
    if (RemapOnEmpty && n == 0) FView.ShowMessage(kNoTransactionsMessage, TMessageIcon::Plain);
    if (FOptions.ChargesWithdrawals == 1) {
        // Only the rows of this load change sign: rows of an earlier file of the same grid were
        // negated by their own load already.
        for (std::size_t i = 0; i < FRows.size(); ++i)
            FRows[i].Selected = i >= before;
        ChangeSignOfSelected();
    }
    FAccounts.UpdateAccountMapping(FTransactions);
    FView.AccountBoxesChanged();
    FLoadList.append(QString::number(FRows.size()));
    UpdateAvailableControls();
    if (n > 0) {
        FView.ShowPage(TMainPage::Transactions);
        SetHelpText(kFoundHelp.arg(n));
    } else {
        FView.ShowPage(TMainPage::Source);
        SetHelpText(kNothingFoundHelp);
    }
    return n;
}

void TMainWorkflow::ReloadCSVFile() {
    if (FSourceLines.isEmpty()) return;
    ClearListView();
    LoadTransactions(QString(), &FSourceLines, CurrentProfileName(), false);
}

void TMainWorkflow::RereadCurrentFile() {
    ClearListView();
    LoadSourceFile(FFileName);
}

int TMainWorkflow::ReviewMapping() {
    QString name = CurrentProfileName();
    if (name.isEmpty()) name = ProposeProfileName(FProfilesFolder);
    if (!FView.DoCSVMapping(FSourceLines, conf, name) || name.isEmpty()) return 0;
    QStringList lines;
    WriteCSVConfig(conf, lines);
    if (!QDir().mkpath(FProfilesFolder) ||
        !WriteProfileFile(FProfilesFolder + name + QStringLiteral(".csvmap"), lines)) {
        // Nothing was saved: say so rather than parse with a profile that is not there.
        FView.ShowMessage(kCannotSave, TMessageIcon::Error);
        return 0;
    }
    if (FStore) FStore->WriteString(QStringLiteral("CurrentProfile"), name);
    UpdateProfileList();
    if (CurrentProfileName() == name) {
        ReloadCSVFile();
        return 0;
    }
    const int index = static_cast<int>(FProfiles.indexOf(name));
    if (index >= 1) {
        FProfileReactionAttached = false;
        SelectProfile(index);
        FProfileReactionAttached = true;
        ReloadCSVFile();
    }
    return 0;
}

void TMainWorkflow::ClearListView() {
    FRows.clear();
    FTransactions.clear();
    FOwned.clear(); // destroys the transactions; their accounts stay in the registry
    FLoadList.clear();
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

void TMainWorkflow::UpdateProfileList() {
    const QStringList names = ListProfileNames(FProfilesFolder);
    if (names.isEmpty()) return;
    const QString current =
        FProfileIndex >= 0 && FProfileIndex < FProfiles.size() ? FProfiles[FProfileIndex] : QString();
    // The automatic entry stays chosen even when its word changed with the language.
    const bool automatic = FProfileIndex == 0 && !current.isEmpty();
    FProfiles.clear();
    FProfiles.append(AutoProfileEntry());
    FProfiles.append(names);
    FProfileIndex = automatic ? 0 : current.isEmpty() ? -1 : static_cast<int>(FProfiles.indexOf(current));
    FView.ProfileListChanged();
}

void TMainWorkflow::UpdateAvailableControls() {
    FReviewMappingEnabled = !FLoadList.isEmpty();
}

void TMainWorkflow::LoadCSVHeader(const QStringList& Header) {
    FSourceHeader = Header;
    FSourceTableRows.clear();
    FRowsSinceProgress = 0;
}

bool TMainWorkflow::LoadCSVRow(int RowNumber, const QStringList& Header, const QStringList& Row,
                               const TCSVConfig& CSVConfig, const QString& aLabel) {
    (void)Header, (void)Row, (void)CSVConfig, (void)aLabel;
    // The table keeps the line index; its cells are split again when shown. A quiet conversion
    // shows no table (and keeps no lines to show).
    if (FKeepSourceLines) FSourceTableRows.push_back(RowNumber);
    // Reading the clock for every row cost more than the row's own bookkeeping: the first row of a
    // load and then every 64th one look at it (64 rows take well under a millisecond).
    if ((FRowsSinceProgress++ & 63) != 0) return false;
    const std::uint32_t now = TClock::TickCount();
    if (now - FTickStamp > 1000) {
        FTickStamp = now;
        SetHelpText(QStringLiteral("Loaded row: ") + QString::number(RowNumber));
    }
    FView.ProcessPendingEvents();
    return false;
}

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
    FView.GridChanged();
}

void TMainWorkflow::RowDoubleClicked(int row) {
    if (row < 0 || row >= static_cast<int>(FRows.size()) || !FRows[row].Transaction) return;
    ChangeSign(*FRows[row].Transaction, false);
    FView.GridChanged();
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

// --- Output -----------------------------------------------------------------------------------------

std::vector<TParsedTransaction*> TMainWorkflow::PrepareTransactionList() const {
    std::vector<TParsedTransaction*> list;
    for (const TGridRow& r : FRows)
        if (r.Checked && r.Transaction) list.push_back(r.Transaction);
    return list;
}

QString TMainWorkflow::ProposeOutputFileName() const {
    const QString text = FFileName;
    QString base;
    if (!text.isEmpty() && text != FileNamePlaceholder()) {
        const QString name = FileNameOf(text);
        const qsizetype dot = name.lastIndexOf(u'.');
        base = dot >= 0 ? name.left(dot) : name;
    }
    if (base.isEmpty()) base = QStringLiteral("file1.qbo");
    QString proposal = ChangeFileExt(base, QStringLiteral(".qbo"));
    if (FileNameOf(text).toUpper() == proposal.toUpper())
        proposal = ChangeFileExt(proposal, QString()) + QStringLiteral("-new.qbo");
    return proposal;
}

void TMainWorkflow::ApplyOutputSettings() {
    TOFXParser::SetLimitMemo(true, 155);
    TOFXParser::SetEncoding(FOptions.OutputEncoding);
    double balance = 0;
    if (!FOptions.Balance.trimmed().isEmpty() && !TryParseAmount(FOptions.Balance, balance, false))
        balance = 0;
    TOFXParser::SetBalance(balance);
    TOFXParser::SetDecimalSeparator(QChar(u'.'));
    TOFXParser::SetDefaultCurrency(FOptions.Currency);
    TOFXParser::SetForceCurrency(FOptions.ForceCurrency, FOptions.Currency);
    TOFXParser::SetDefaultBankID(FOptions.BankID);
    TOFXParser::SetNonNumericChecks(true);
    TOFXParser::SetBranchID(FOptions.BranchID);
    TOFXParser::SetDeterministicReference(FOptions.DeterministicReference);
    TOFXParser::MakeSplitTransactionsSeparate(true);
}

void TMainWorkflow::Convert() {
    if (PrepareTransactionList().empty()) return;
    if (FOptions.SaveFolder.isEmpty()) FOptions.SaveFolder = FolderOf(FFileName);
    QString chosen = FView.ChooseOutputFile(FOptions.SaveFolder, ProposeOutputFileName());
    if (chosen.isEmpty()) return;
    chosen = ChangeFileExt(chosen, QStringLiteral(".qbo"));
    FOptions.SavePath = chosen;
    FOptions.SaveFolder = FolderOf(chosen);
    ApplyOutputSettings();
    const bool ok = SaveOFXFile(chosen);
    if (ok && FOptions.OpenAfterSave) FView.OpenDocument(chosen);
    TOFXParser::SetDecimalSeparator(QChar()); // the system's separator again
    FAccounts.MemorizeAccountMapping();
}

bool TMainWorkflow::SaveOFXFile(const QString& aFileName) {
    // The document is encoded and handed to the file while it is assembled (see
    // PrepareOFXAccountType), so that a large statement never holds all its lines, nor all its
    // bytes, at once; the old file stays as it was until the last byte is on the disk.
    TAtomicFileWriter writer(aFileName);
    writer.Write(TOFXParser::EncodeDocument(QStringList(), FOptions.OutputEncoding));
    FOutput = &writer;
    QStringList lines;
    TOFXParser::AddOFXHeader(lines, FOptions.INTUBID);
    // The rows are gone through once more for each other group only when there is a row of it.
    bool otherTypes = false;
    PrepareOFXAccountType(lines, kBankTypes, &otherTypes);
    if (otherTypes) {
        PrepareOFXAccountType(lines, kCreditCardTypes);
        PrepareOFXAccountType(lines, kInvestmentTypes);
    }
    TOFXParser::AddOFXFooter(lines);
    writer.Write(TOFXParser::EncodeLines(lines, FOptions.OutputEncoding));
    FOutput = nullptr;
    lines.clear();
    if (!writer.Commit()) {
        FView.ShowMessage(kCannotSave, TMessageIcon::Plain);
        return false;
    }
    const QStringList notes = TOFXParser::WriterNotes();
    if (!notes.isEmpty()) {
        FHelpText = QStringLiteral("Changed to fit OFX: ") + notes.join(u' ');
        FView.ShowOutputNotice(FHelpText);
    }
    return true;
}

void TMainWorkflow::PrepareOFXAccountType(QStringList& OFXLines, std::initializer_list<std::uint8_t> ATypes,
                                          bool* otherTypes) const {
    bool typeOpen = false;
    const TParsedAccount* current = nullptr;
    const auto inGroup = [&](std::uint8_t t) {
        return std::find(ATypes.begin(), ATypes.end(), t) != ATypes.end();
    };
    // While a file is saved, the records go to it as bytes (AddTransactionsBytes) behind the lines
    // written before them; the lines of statement openings and closings stay in OFXLines until
    // the next record, and the caller writes what is left in it after the last one. The records
    // of one statement are gathered and written together, so that a long statement can be
    // formatted on two threads.
    QByteArray bytes;
    constexpr qsizetype kFlushSize = 1 << 18;
    if (FOutput) bytes.reserve(kFlushSize + 4096);
    std::vector<TParsedTransaction*> records;
    if (FOutput) records.reserve(FRows.size());
    const auto writeRecords = [&] {
        if (records.empty()) return;
        TOFXParser::AddTransactionsBytes(bytes, records, FOptions.OutputEncoding, kFlushSize,
                                         [this](const QByteArray& block) { FOutput->Write(block); });
        records.clear();
    };
    // The final type of an account is worked out from its text: once per run of its rows.
    const TParsedAccount* typed = nullptr;
    std::uint8_t typedType = 0;
    constexpr std::size_t kAhead = 16; // rows whose transaction is asked for ahead
    for (std::size_t i = 0, count = FRows.size(); i < count; ++i) {
        if (i + kAhead < count) PrefetchForRead(FRows[i + kAhead].Transaction);
        const TGridRow& r = FRows[i];
        if (!r.Checked || !r.Transaction) continue;
        const TParsedAccount* A = r.Transaction->Account();
        if (!A) continue;
        if (A != typed) {
            typed = A;
            typedType = A->FinalAccountType();
        }
        if (!inGroup(typedType)) {
            if (otherTypes) *otherTypes = true;
            continue;
        }
        if (!typeOpen) {
            TOFXParser::AddAccountTypeHeader(OFXLines, A);
            typeOpen = true;
        }
        if (A != current) {
            writeRecords();
            if (current) TOFXParser::AddAccountFooter(OFXLines, current);
            current = A;
            TOFXParser::AddAccountHeader(OFXLines, A);
        }
        if (!FOutput) {
            TOFXParser::AddTransaction(OFXLines, r.Transaction);
            continue;
        }
        if (!OFXLines.isEmpty()) {
            bytes += TOFXParser::EncodeLines(OFXLines, FOptions.OutputEncoding);
            OFXLines.clear();
        }
        records.push_back(r.Transaction);
    }
    writeRecords();
    if (!bytes.isEmpty()) FOutput->Write(bytes);
    if (current) TOFXParser::AddAccountFooter(OFXLines, current);
    if (typeOpen) {
        TOFXParser::AddAccountTypeFooter(OFXLines, current);
        // The security list belongs after the investment message set only.
        if (inGroup(4)) TOFXParser::OFXSecurities(OFXLines, QStringList());
    }
}

// --- Profiles -----------------------------------------------------------------------------------

void TMainWorkflow::SelectProfile(int index) {
    if (index < -1 || index >= FProfiles.size()) index = -1;
    FProfileIndex = index;
    FView.ProfileListChanged();
    if (FProfileReactionAttached) ReloadCSVFile();
}

QString TMainWorkflow::CurrentProfileName() const {
    if (FProfileIndex < 1 || FProfileIndex >= FProfiles.size()) return QString();
    return FProfiles[FProfileIndex];
}

// --- Options ----------------------------------------------------------------------------------------

void TMainWorkflow::SetInputDateFormat(const QString& format) {
    FOptions.InputDateFormat = InputDateFormats().contains(format) ? format : InputDateFormats().first();
    ReloadCSVFile();
}

void TMainWorkflow::SetChargesWithdrawals(int index) {
    FOptions.ChargesWithdrawals = index == 1 ? 1 : 0;
    ReloadCSVFile();
}

void TMainWorkflow::SetInputEncoding(const QString& choice) {
    FOptions.InputEncoding = InputEncodings().contains(choice) ? choice : InputEncodings().first();
    ReloadCSVFile();
}

void TMainWorkflow::SetParseAsIs(bool on) {
    FOptions.ParseAsIs = on;
    if (QFileInfo(FFileName).isFile()) RereadCurrentFile();
}

void TMainWorkflow::SetYear(int year) {
    FOptions.Year = year;
    TDateHelper::SetDefaultYearToUse(year);
    // The file named by the file-name box is read again; after a paste there is none, and the
    // grid is left empty.
    RereadCurrentFile();
}

void TMainWorkflow::SetRowFillOptions(const TRowFillOptions& options) {
    FOptions.RowFill = options;
    if (!FTransactions.empty()) UpdateTransactionsView();
}

void TMainWorkflow::INTUBIDEdited(const QString& text) {
    const QString value = text.trimmed();
    if (value.isEmpty() || FOptions.INTUBIDList.contains(value)) return;
    FOptions.INTUBIDList.prepend(value);
    while (FOptions.INTUBIDList.size() > 10)
        FOptions.INTUBIDList.removeLast();
}

} // namespace tallyrix
