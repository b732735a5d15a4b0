// Loading sources into the transaction list: files, dropped files and the clipboard, the parse
// with a profile or detected columns (and the fall-back to detection when a profile finds nothing),
// parsing again when an option changes, and the profile list with the mapping review.

#include "workflow/MainWorkflow.h"

#include "detect/Detection.h"
#include "model/ParsedTransaction.h"
#include "parsing/DateHelper.h"
#include "parsing/SharedText.h"
#include "platform/Clock.h"
#include "platform/ProcessTuning.h"
#include "platform/SpecialFolders.h"
#include "rows/CSVParser.h"
#include "settings/Storage.h"
#include "sources/SourceText.h"
#include "sources/Workbook.h"
#include "workflow/MainMessage.h"
#include "workflow/PayeeCleanupAhead.h"

#include <QDir>
#include <QFileInfo>
#include <iterator>

namespace tallyrix {

// --- Reading sources ------------------------------------------------------------------------------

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
                AddDetectionDoubts(notes);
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
                AddDetectionDoubts(notes);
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
    // What the check of the rows found stays in view after the load's own message goes.
    if (FKeepSourceLines && FCheckValid) {
        const QString check = FCheck.Summary();
        if (!check.isEmpty()) SetHelpText(FHelpText.isEmpty() ? check : FHelpText + u' ' + check);
    }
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

void TMainWorkflow::ReportReadingNotes(const QString& label, const QStringList& notes) {
    if (notes.isEmpty()) return;
    QStringList named;
    for (const QString& note : notes) {
        named.append(label + QStringLiteral(": ") + note);
        FView.ShowReadingNote(named.constLast());
    }
    SetHelpText(named.join(u' '));
}

void TMainWorkflow::AddDetectionDoubts(QStringList& notes) const {
    for (const TFinding& f : FDetection.Findings()) {
        if (f.Topic != ETopic::AmountsUnsure) continue;
        QString text = kAmountsReadTwoWays.arg(u'"' + f.ColumnName + u'"');
        const qsizetype at = text.indexOf(QStringLiteral("%s"));
        if (at >= 0) text.replace(at, 2, u'"' + f.Text + u'"');
        notes.append(text);
    }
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

// --- Parsing -------------------------------------------------------------------------------------

int TMainWorkflow::LoadTransactions(const QString& aLabel, QStringList* Lines, const QString& ProfileName,
                                    bool RemapOnEmpty) {
    SetNoBodyDetection(FOptions.ParseAsIs);
    TDateHelper::SetPreferredDateFormat(FOptions.InputDateFormat);
    TDateHelper::ConsiderDotAsSeparator(true);
    if (!Lines) return 0;
    FDetection.Clear(); // a profile maps without detection
    FCheckValid = false; // until the rows of this load are checked too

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
        DetectCSVConfig(*Lines, TDateHelper::GetCurrentDateFormat(), conf, &FDetection);
    }

    const std::size_t before = FTransactions.size();
    // A quiet conversion cleans payees on a second thread from the parse on (when it pays): the
    // memos it reads must lie in the file's one block of lines. The window does not: it loads on a
    // thread of its own beside the one that paints, and a third would only take turns with them.
    FPayeesAhead.reset();
    if (!FKeepSourceLines && !Lines->isEmpty() && BlockOf(Lines->front()) == BlockOf(Lines->back()))
        FPayeesAhead =
            std::make_unique<TPayeeCleanupAhead>(Lines->back(), std::size_t(Lines->size()), FOptions.RowFill);
    TParseTally tally;
    const auto parse = [&]() {
        TTransactionList parsed;
        TKeptRowCallback kept;
        if (FPayeesAhead && FPayeesAhead->Running())
            kept = [ahead = FPayeesAhead.get()](const TParsedTransaction& t) { ahead->Add(t); };
        const int n = ParseCSVLines(
            *Lines, conf, nullptr, aLabel,
            [this](int row, const QStringList& header, const QStringList& cells, const TCSVConfig& config,
                   const QString& label) { return LoadCSVRow(row, header, cells, config, label); },
            [this](const QStringList& header) { LoadCSVHeader(header); }, &parsed, !FKeepSourceLines, kept,
            &tally);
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
        DetectCSVConfig(*Lines, TDateHelper::GetCurrentDateFormat(), conf, &FDetection);
        FProfileReactionAttached = true;
        n = parse();
    }
    // A quiet conversion shows no source and never parses again: the list of lines (and the text
    // of every line that did not become a transaction) goes before the rows are filled.
    if (!FKeepSourceLines) *Lines = QStringList();
    FSourceSeparator = conf.CFieldSeparator;
    FLoadStarts.push_back(before);
    FParseTally.Add(tally);
    FBalanceMapped = FBalanceMapped || !conf.BalanceField.isEmpty();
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
    FView.ShowPage(n > 0 ? TMainPage::Transactions : TMainPage::Source);
    const QString result = n > 0 ? kFoundHelp.arg(n) : QString(kNothingFoundHelp);
    // A quiet conversion checks once, after its last input (LoadFromCommandLine).
    if (FKeepSourceLines)
        RunConversionCheck(result);
    else
        SetHelpText(result);
    return n;
}

void TMainWorkflow::RunConversionCheck(const QString& prefix) {
    FCheck = TConversionCheck::Run(FTransactions, FLoadStarts, FBalanceMapped, &FParseTally);
    FCheckValid = true;
    const QString summary = FCheck.Summary();
    if (!prefix.isEmpty() || !summary.isEmpty())
        SetHelpText(prefix.isEmpty() ? summary : summary.isEmpty() ? prefix : prefix + u' ' + summary);
    FView.GridChanged();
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

void TMainWorkflow::ReloadCSVFile() {
    if (FSourceLines.isEmpty()) return;
    ClearListView();
    LoadTransactions(QString(), &FSourceLines, CurrentProfileName(), false);
}

void TMainWorkflow::RereadCurrentFile() {
    ClearListView();
    LoadSourceFile(FFileName);
}

// --- Options that parse or read again ---------------------------------------------------------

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

bool TMainWorkflow::ProfileExists(const QString& name) const {
    return !FProfilesFolder.isEmpty() &&
           QFileInfo(FProfilesFolder + name + QStringLiteral(".csvmap")).isFile();
}

QString TMainWorkflow::AutoProfileEntry() {
    return u'[' + QString(kAutoProfile) + u']';
}

void TMainWorkflow::RetranslateProfileList() {
    if (!FProfiles.isEmpty()) FProfiles[0] = AutoProfileEntry();
    FView.ProfileListChanged();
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

} // namespace tallyrix
