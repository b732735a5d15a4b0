// The persisted settings of the main window: read during start-up, written when it closes.

#include "model/ParsedTransactionView.h"
#include "parsing/DateHelper.h"
#include "platform/Clock.h"
#include "qbo/OFXParser.h"
#include "rows/CSVConfig.h"
#include "settings/Storage.h"
#include "workflow/MainWorkflow.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace tallyrix {

namespace {

const QString kDefaultSupports = QStringLiteral("CHECKING,SAVINGS,CREDITLINE,CREDITCARD,INVESTMENT");

// A stored choice that is not among the list's items selects the first item.
QString Choice(const TStorage& store, const QString& key, const QStringList& items, const QString& current) {
    // The key's absence reads back as current, so a current value outside items also ends at the
    // first item; with items "A","B", a stored "C" yields "A". Items must not be empty, since
    // first() is taken whenever the value is not found.
    const QString value = store.ReadString(key, current);
    return items.contains(value) ? value : items.first();
}

// A stored path whose file no longer exists comes back empty, so StartUp derives no open or save
// folder from it.
QString ExistingFile(const TStorage& store, const QString& key) {
    const QString path = store.ReadString(key, QString());
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

// The rows in force of a table in their stored form; rows without input or output are not kept.
QStringList StoredRows(const TMappingTable& table) {
    QStringList lines;
    // Each kept row becomes one "input=output" line, the form StartUp later hands to SetLines; a
    // row "ACME=" with no output is dropped.
    for (const TMappingRow& row : table.Rows())
        if (!row.Input.isEmpty() && !row.Output.isEmpty()) lines.append(row.Input + u'=' + row.Output);
    return lines;
}

} // namespace

// These run in StartUp before DefaultCurrency, ForceCurrency and INTUBID are read, so they only
// fill in for keys the store lacks.
void TMainWorkflow::SetUSDefaults() {
    FOptions.Currency = QStringLiteral("USD");
    FOptions.INTUBID = QStringLiteral("3000");
    FOptions.ForceCurrency = true;
}

// Unlike the US defaults this leaves ForceCurrency as it was and sets INTUBIDSupports.
void TMainWorkflow::SetCanadaDefaults() {
    FOptions.Currency = QStringLiteral("CAD");
    FOptions.INTUBID = QStringLiteral("2");
    FOptions.INTUBIDSupports = kDefaultSupports;
}

// A format not in the list falls back to the first one; the view takes the normalised form, and
// the grid is redrawn to show it.
void TMainWorkflow::SetShowDates(const QString& format) {
    FOptions.ShowDates = ShowDatesFormats().contains(format) ? format : ShowDatesFormats().first();
    TParsedTransactionView::SetViewDateFormat(TDateHelper::NormalizeDateFormat(FOptions.ShowDates));
    TParsedTransactionView::SetFormats(false);
    FView.GridChanged();
}

void TMainWorkflow::StartUp(TStorage& store, const QString& makerFolder, const QString& country) {
    // The store is kept by pointer: ReviewMapping later writes CurrentProfile through it, so the
    // store must stay valid while the workflow uses it.
    FStore = &store;
    FOptions.Language = store.ReadString(QStringLiteral("language"), FOptions.Language);

    // OpenFolder is derived only from a file that still exists, always with a trailing '/'.
    FOptions.LoadPath = ExistingFile(store, QStringLiteral("loadpath"));
    if (!FOptions.LoadPath.isEmpty())
        FOptions.OpenFolder = QFileInfo(FOptions.LoadPath).absolutePath() + u'/';
    FOptions.SavePath = ExistingFile(store, QStringLiteral("savepath"));
    if (!FOptions.SavePath.isEmpty())
        FOptions.SaveFolder = QFileInfo(FOptions.SavePath).absolutePath() + u'/';

    // The three tables are filled from the "input=output" lines that SaveSettings writes through
    // StoredRows.
    QStringList lines;
    store.ReadStringList(QStringLiteral("payeemapping"), lines);
    FTables.Payee.SetLines(lines);
    store.ReadStringList(QStringLiteral("payeecategorymapping"), lines);
    FTables.PayeeCategory.SetLines(lines);
    store.ReadStringList(QStringLiteral("categorymapping"), lines);
    FTables.Category.SetLines(lines);
    FOptions.PayeeMappingHeight =
        store.ReadInteger(QStringLiteral("PayeeMapping.height"), FOptions.PayeeMappingHeight);
    FOptions.CategoryMappingHeight =
        store.ReadInteger(QStringLiteral("CategoryMapping.height"), FOptions.CategoryMappingHeight);

    FOptions.ParseAsIs = store.ReadBoolean(QStringLiteral("nobodydetection"), FOptions.ParseAsIs);
    // Any stored value other than 1 turns the switch off.
    FOptions.ChargesWithdrawals = store.ReadInteger(QStringLiteral("creditcardswitch"), 0) == 1 ? 1 : 0;
    FOptions.InputDateFormat =
        Choice(store, QStringLiteral("inputdateformat"), InputDateFormats(), InputDateFormats().first());

    // Any country other than "ca" gets the US defaults; the stored keys read below override either
    // set.
    if (country == u"ca")
        SetCanadaDefaults();
    else
        SetUSDefaults();

    // A stored encoding is the user's choice (also one written by a version that stored the
    // list's first item without asking); without one, each save picks the encoding.
    const QString kNotChosen = QStringLiteral("\x01missing");
    // The sentinel comes back only when the key is absent, giving an empty encoding (each save
    // chooses); a present but unknown value falls to the list's first item through Choice.
    // SaveSettings deletes the key when the encoding is empty, so the absence survives a restart.
    FOptions.OutputEncoding =
        store.ReadString(QStringLiteral("ofxoutputencoding"), kNotChosen) == kNotChosen
            ? QString()
            : Choice(store, QStringLiteral("ofxoutputencoding"), OutputEncodings(), OutputEncodings().first());
    FOptions.BankID = store.ReadString(QStringLiteral("DefaultBankID"), FOptions.BankID);
    FOptions.BranchID = store.ReadString(QStringLiteral("BranchNumber"), FOptions.BranchID);
    QStringList currencies;
    TOFXParser::FillCurrencies(currencies);
    // Choice is called only with a non-empty list; without currencies the country default stays.
    if (!currencies.isEmpty())
        FOptions.Currency = Choice(store, QStringLiteral("DefaultCurrency"), currencies, FOptions.Currency);
    FOptions.ForceCurrency = store.ReadBoolean(QStringLiteral("ForceCurrency"), FOptions.ForceCurrency);
    FOptions.DeterministicReference =
        store.ReadBoolean(QStringLiteral("deterministicreference"), FOptions.DeterministicReference);
    FOptions.RowFill.MemoFromName =
        store.ReadBoolean(QStringLiteral("memopayeeduplicate"), FOptions.RowFill.MemoFromName);
    FOptions.RowFill.AllowEmptyName =
        store.ReadBoolean(QStringLiteral("allowemptyname"), FOptions.RowFill.AllowEmptyName);
    FOptions.INTUBID = store.ReadString(QStringLiteral("INTUBID"), FOptions.INTUBID);
    // The default here is kDefaultSupports for every country, so the US defaults, which leave
    // INTUBIDSupports alone, still end with it.
    FOptions.INTUBIDSupports = store.ReadString(QStringLiteral("INTUBIDSUPPORTS"), kDefaultSupports);

    FOptions.InputDateFormat =
        Choice(store, QStringLiteral("inputdateformat"), InputDateFormats(), InputDateFormats().first());
    FOptions.InputEncoding =
        Choice(store, QStringLiteral("inputencoding"), InputEncodings(), InputEncodings().first());
    FOptions.ShowDates =
        Choice(store, QStringLiteral("showdates"), ShowDatesFormats(), ShowDatesFormats().first());
    // Same view set-up as SetShowDates, without redrawing the grid.
    TParsedTransactionView::SetViewDateFormat(TDateHelper::NormalizeDateFormat(FOptions.ShowDates));
    TParsedTransactionView::SetFormats(false);

    // The year is not stored (SaveSettings writes none): each start uses the current year as the
    // default for dates without one.
    TDateHelper::InitCurrentYear();
    FOptions.Year = TDateHelper::CurrentYear();
    TDateHelper::SetDefaultYearToUse(FOptions.Year);

    // First start: remember the day, so that the first-run notice shows once.
    const QString kMissing = QStringLiteral("\x01missing");
    // Only the first start finds no "installed" key; the whole day number of the OLE date is
    // written and flushed at once instead of waiting for SaveSettings.
    if (store.ReadString(QStringLiteral("installed"), kMissing) == kMissing) {
        store.WriteString(QStringLiteral("installed"),
                          QString::number(static_cast<qint64>(std::floor(TClock::NowOle()))));
        FFirstRun = true;
        store.Flush();
    }

    FOptions.OpenAfterSave = store.ReadBoolean(QStringLiteral("OpenAfterSave"), false);

    // An empty makerFolder leaves the relative folder "CSV Mappings/".
    FProfilesFolder = makerFolder;
    if (!FProfilesFolder.isEmpty() && !FProfilesFolder.endsWith(u'/')) FProfilesFolder += u'/';
    FProfilesFolder += QStringLiteral("CSV Mappings/");
    QDir().mkpath(FProfilesFolder);
    // When no profile files are listed, UpdateProfileList leaves FProfiles empty and the index
    // below stays -1.
    UpdateProfileList();
    const QString current = store.ReadString(QStringLiteral("CurrentProfile"), QString());
    // Index 0 is the automatic entry; a stored profile replaces it only if its file exists and it
    // sits at 1 or later in the list.
    int index = FProfiles.isEmpty() ? -1 : 0;
    if (!current.isEmpty() && ProfileExists(current)) {
        const int at = static_cast<int>(FProfiles.indexOf(current));
        if (at >= 1) index = at;
    }
    // SelectProfile reloads only when the profile reaction is attached, and ReloadCSVFile does
    // nothing while no source lines are loaded.
    SelectProfile(index);
}

// One list is reused for both reads; the window's position and size come back alongside the
// accounts.
void TMainWorkflow::ReadRememberedAccounts(TStorage& store) {
    QStringList list;
    store.ReadStringList(QStringLiteral("memorizedaccountids"), list);
    FAccounts.SetMemorizedAccounts(list);
    store.ReadStringList(QStringLiteral("AccountMapping"), list);
    FAccounts.SetMemorizedAccountMapping(list);
    FOptions.FormTop = store.ReadInteger(QStringLiteral("formtop"), FOptions.FormTop);
    FOptions.FormLeft = store.ReadInteger(QStringLiteral("formleft"), FOptions.FormLeft);
    FOptions.FormWidth = store.ReadInteger(QStringLiteral("formwidth"), FOptions.FormWidth);
    FOptions.FormHeight = store.ReadInteger(QStringLiteral("formheight"), FOptions.FormHeight);
}

void TMainWorkflow::SaveSettings(TStorage& store) {
    store.WriteString(QStringLiteral("inputdateformat"), FOptions.InputDateFormat);
    // loadpath is taken from the file-name box, so an empty box keeps the path stored before.
    if (!FFileName.isEmpty()) store.WriteString(QStringLiteral("loadpath"), FFileName);
    if (!FOptions.SavePath.isEmpty()) store.WriteString(QStringLiteral("savepath"), FOptions.SavePath);
    store.WriteBoolean(QStringLiteral("OpenAfterSave"), FOptions.OpenAfterSave);
    store.WriteBoolean(QStringLiteral("deterministicreference"), FOptions.DeterministicReference);
    store.WriteString(QStringLiteral("DefaultCurrency"), FOptions.Currency);
    store.WriteBoolean(QStringLiteral("ForceCurrency"), FOptions.ForceCurrency);
    store.WriteString(QStringLiteral("DefaultBankID"), FOptions.BankID);
    store.WriteStringList(QStringLiteral("BankIDList"), QStringList()); // the drop-down is always empty
    store.WriteString(QStringLiteral("BranchNumber"), FOptions.BranchID);
    // An encoding never chosen is deleted rather than written, so the next StartUp again finds it
    // absent.
    if (FOptions.OutputEncoding.isEmpty())
        store.DeleteValue(QStringLiteral("ofxoutputencoding"));
    else
        store.WriteString(QStringLiteral("ofxoutputencoding"), FOptions.OutputEncoding);
    store.WriteBoolean(QStringLiteral("memopayeeduplicate"), FOptions.RowFill.MemoFromName);
    store.WriteBoolean(QStringLiteral("allowemptyname"), FOptions.RowFill.AllowEmptyName);
    store.WriteString(QStringLiteral("INTUBID"), FOptions.INTUBID);
    store.WriteString(QStringLiteral("INTUBIDSUPPORTS"), FOptions.INTUBIDSupports);
    store.WriteStringList(QStringLiteral("INTUBIDList"), FOptions.INTUBIDList);
    store.WriteString(QStringLiteral("inputdateformat"), FOptions.InputDateFormat);
    store.WriteInteger(QStringLiteral("formtop"), FOptions.FormTop);
    store.WriteInteger(QStringLiteral("formleft"), FOptions.FormLeft);
    store.WriteInteger(QStringLiteral("formwidth"), FOptions.FormWidth);
    store.WriteInteger(QStringLiteral("formheight"), FOptions.FormHeight);
    store.WriteBoolean(QStringLiteral("Maximized"), FOptions.Maximized);
    // The automatic entry and no choice both give an empty name, and the key is deleted; the next
    // StartUp then selects the automatic entry if any profile exists.
    const QString profile = CurrentProfileName();
    if (profile.isEmpty())
        store.DeleteValue(QStringLiteral("CurrentProfile"));
    else
        store.WriteString(QStringLiteral("CurrentProfile"), profile);
    store.WriteBoolean(QStringLiteral("nobodydetection"), FOptions.ParseAsIs);
    store.WriteInteger(QStringLiteral("creditcardswitch"), FOptions.ChargesWithdrawals);
    store.WriteString(QStringLiteral("inputencoding"), FOptions.InputEncoding);

    MappingCleanup(FTables.Payee);
    MappingCleanup(FTables.PayeeCategory);
    MappingCleanup(FTables.Category);
    // StoredRows keeps only rows with both sides, so rows a load added without output for the user
    // to fill are not stored.
    store.WriteStringList(QStringLiteral("payeemapping"), StoredRows(FTables.Payee));
    store.WriteStringList(QStringLiteral("payeecategorymapping"), StoredRows(FTables.PayeeCategory));
    store.WriteStringList(QStringLiteral("categorymapping"), StoredRows(FTables.Category));

    store.WriteInteger(QStringLiteral("PayeeMapping.height"), FOptions.PayeeMappingHeight);
    store.WriteInteger(QStringLiteral("CategoryMapping.height"), FOptions.CategoryMappingHeight);
    // Account lists go back under the keys ReadRememberedAccounts reads.
    store.WriteStringList(QStringLiteral("memorizedaccountids"), FAccounts.MemorizedAccounts());
    store.WriteStringList(QStringLiteral("AccountMapping"), FAccounts.MemorizedAccountMapping());
    // showdates is stored as chosen; StartUp checks it against the list through Choice.
    store.WriteString(QStringLiteral("showdates"), FOptions.ShowDates);
}

} // namespace tallyrix
