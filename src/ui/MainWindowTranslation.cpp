// The main window's texts from the language file (section "TfmMain") and its Language menu.

#include "ui/MainWindow.h"

#include "i18n/SelfTranslate.h"
#include "model/ParsedTransactionView.h"
#include "settings/Storage.h"
#include "ui/Dialogs.h"
#include "ui/QtTranslations.h"
#include "ui/SelfTranslateDialog.h"
#include "workflow/HintHelper.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

namespace tallyrix {

namespace {

// Controls whose caption is one text of the section, by design name.
struct TCaptionKey {
    quint16 Key;
    const char* Control;
};

// The lookup in Translate scans every entry without stopping, so a key listed twice, as 10038 for
// mnHelp and btHint, captions both controls, and a name with no matching child is skipped.
constexpr TCaptionKey kCaptionKeys[] = {
    {10003, "btReadFile"},          {10208, "btPasteFromClipboard"},
    {10207, "btReviewMapping"},     {10419, "ckNoBodyDetection"},
    {10436, "btSave"},              {10205, "btChangeSign"},
    {10413, "btLookUpINTUBID"},     {10084, "ckOpenAfterSaveCaption"},
    {10402, "rgCreditCardSwitch"},  {10403, "rbCreditCardSwitchNegative"},
    {10404, "rbCreditCardSwitchPositive"}, {10405, "rgFieldSeparator"},
    {10406, "rbFieldSeparatorAuto"}, {10407, "rbFieldSeparatorComma"},
    {10408, "rbFieldSeparatorSemicolon"}, {10409, "rbFieldSeparatorTab"},
    {10420, "laBranchID"},          {10422, "laInputDateFormat"},
    {10423, "laYear"},              {10432, "laOFXBalance"},
    {10433, "laOFXCurrency"},       {10435, "ckDeterministicReferenceCaption"},
    {10438, "laOFXOutputEncoding"}, {10462, "laShowDates"},
    {10463, "btCheck"},             {10464, "btUncheck"},
    {10465, "laInputEncoding"},     {10466, "SwitchPayeeMemoCaption"},
    {10467, "DuplicateMemoPayeeCaption"},  {10468, "AllowEmptyNameCaption"},
    {10469, "ForceCurrency"},       {10470, "laSupportedForms"},
    {10472, "laIssues"},            {10029, "mnFile"},
    {10033, "mnEdit"},              {10036, "mnLanguage"},
    {10038, "mnHelp"},              {10038, "btHint"},
    {10030, "mnLoad"},              {10031, "mnSave"},
    {10032, "mnExit"},              {10037, "mnAddEditTranslation"},
    {10039, "mnAbout"},             {10040, "mnOnlineHelp"},
    {10046, "mnCheckForUpdates"},   {10048, "mnSubmitTranslation"},
    {10437, "mnOpenMappingFolder"},  {10412, "laTarget"},
    {10414, "laOtherAccountName"},  {10415, "laOtherDateFormat"},
    {10416, "laOtherDecimalSeparator"}, {10417, "laOtherMarkCleared"},
    {10418, "laOtherMemoLimit"},
};

// Tabs: the key, the tab widget and the page.
struct TTabKey {
    quint16 Key;
    const char* Tabs;
    const char* Page;
};

// pcSource is both a page of pcMain and a tab widget of its own, so 10016 names its tab in pcMain
// while 10100 and 10101 name the pages inside it.
constexpr TTabKey kTabKeys[] = {
    {10015, "pcMain", "tsTransactions"}, {10016, "pcMain", "pcSource"}, {10410, "pcMain", "tsIssues"},
    {10411, "pcMain", "tsMapping"},      {10471, "pcMain", "tsLog"},    {10100, "pcSource", "CSVView"},
    {10101, "pcSource", "meFileSource"},
};

// The grid's columns in the order of the view's header.
constexpr quint16 kColumnKeys[] = {10017, 10018, 10019, 10020, 10021, 10022, 10023, 10052, 10053, 10062, 10064,
                                   10071, 10067, 10068, 10069, 10070, 10073, 10074, 10075, 10076, 10077, 10078,
                                   10079, 10080, 10081, 10082, 10424, 10425, 10426, 10427, 10428};

// Picks the setter by the object's type in this order; a button also gets the text as its
// accessible name, and any other type, or a null control, is left unchanged.
void SetCaption(QObject* control, const QString& text) {
    if (auto* action = qobject_cast<QAction*>(control)) {
        action->setText(text);
    } else if (auto* menu = qobject_cast<QMenu*>(control)) {
        menu->setTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
        button->setAccessibleName(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    }
}

} // namespace

// Zero is ignored, hint texts and stored strings end early, and any other key is then matched
// against the caption, tab and column tables in turn, so one key can reach all three.
void TfmMain::Translate(quint16 iKey, const QString& value) {
    if (iKey == 0) return;
    // Keys 10439 to 10461 belong to the hint helper and never reach the tables below.
    if (iKey >= 10439 && iKey <= 10461) {
        THintHelper::SetTranslatedText(iKey, value);
        return;
    }
    switch (iKey) {
    // These cases only keep the text in fields read elsewhere and return, so no control caption is
    // changed.
    case 10043: FOpenTitle = value; return;
    case 10044: FSaveTitle = value; return;
    case 10066: FAllFiles = value; return;
    case 10473: FMapAccountsCaption = value; return;
    case 10474: FAccountIDCaption = value; return;
    case 10475: FAccountTypeCaption = value; return;
    case 10477: FMappingTitles[0] = value; return;
    case 10478: FMappingTitles[1] = value; return;
    case 10479: FMappingTitles[2] = value; return;
    case 10480: FMappingTitles[3] = value; return;
    case 10211: edFileName->setPlaceholderText(value); return;
    // This case breaks instead of returning: the label gets the text with a colon, "Bank ID"
    // becoming "Bank ID:", and the same key then reaches the column table, where it is entry 11,
    // the twelfth grid caption.
    case 10071: SetCaption(findChild<QLabel*>(QStringLiteral("laOFXBankID")), value + u':'); break;
    default: break;
    }
    for (const TCaptionKey& entry : kCaptionKeys)
        if (entry.Key == iKey)
            if (QObject* control = findChild<QObject*>(QString::fromLatin1(entry.Control))) SetCaption(control, value);
    for (const TTabKey& entry : kTabKeys) {
        if (entry.Key != iKey) continue;
        auto* tabs = findChild<QTabWidget*>(QString::fromLatin1(entry.Tabs));
        auto* page = findChild<QWidget*>(QString::fromLatin1(entry.Page));
        // If either object is missing or the page is not in that tab widget, the tab text stays as
        // it is.
        if (tabs && page && tabs->indexOf(page) >= 0) tabs->setTabText(tabs->indexOf(page), value);
    }
    const auto column = std::find(std::begin(kColumnKeys), std::end(kColumnKeys), iKey);
    if (column != std::end(kColumnKeys)) {
        // The list is filled from the view's header on first use, so columns whose key never
        // arrives keep the header's text.
        if (FTranslatedCaptions.isEmpty()) FTranslatedCaptions = TParsedTransactionView::Header();
        const auto index = static_cast<qsizetype>(column - std::begin(kColumnKeys));
        // If the header has fewer columns than the key list, keys past its end are dropped.
        if (index < FTranslatedCaptions.size()) FTranslatedCaptions[index] = value;
    }
}

void TfmMain::StartTranslation(TStorage& store, const QString& settingsFolder) {
    TNorvexTranslator& translator = TNorvexTranslator::Instance();
    // A language file in the settings folder is preferred to one beside the program.
    translator.StartWith(settingsFolder, store.ReadString(QStringLiteral("language"), translator.Language()));
    // An error while translating with the stored language leads to a second pass with default; an
    // error in that pass is not caught here.
    try {
        translator.Translate(this);
    } catch (const TLanguageFileError&) {
        // An unreadable language file leaves the designed texts; the window still opens.
        translator.SetLanguage(QStringLiteral("default"));
        translator.Translate(this);
    }
    // Qt's own texts follow the language the translator ended with, which is default after the
    // fallback.
    ApplyQtTranslations(translator.Language());
    // An empty string is passed when the setting is missing.
    TTranslationUpload::SetEndpoint(store.ReadString(QStringLiteral("TranslationUploadURL"), QString()));
}

// Returns false after showing the file's error message, so callers store the language only when
// this succeeds.
bool TfmMain::SwitchLanguage(const QString& code) {
    TNorvexTranslator& translator = TNorvexTranslator::Instance();
    try {
        translator.SetLanguage(code);
    } catch (const TLanguageFileError& e) {
        Dialogs().Message(this, FIdentity.Name, QString::fromStdString(e.what()), TMessageIcon::Error);
        return false;
    }
    // The designed texts come back only for windows created anew: the captions replaced so far stay.
    FTranslatedCaptions.clear();
    ApplyQtTranslations(translator.Language());
    return true;
}

void TfmMain::ChooseLanguage(const QString& code) {
    TNorvexTranslator& translator = TNorvexTranslator::Instance();
    // Choosing the current language again does nothing; the value stored afterwards is read back
    // from the translator rather than taken from the argument.
    if (code == translator.Language()) return;
    if (!SwitchLanguage(code)) return;
    // Without a store the switch applies to this session only.
    if (FStore) FStore->WriteString(QStringLiteral("language"), translator.Language());
}

void TfmMain::RebuildLanguageMenu() {
    TNorvexTranslator& translator = TNorvexTranslator::Instance();
    // Only actions carrying a languageCode property are removed, so the menu's other actions stay;
    // deleteLater defers destroying each removed action.
    for (QAction* action : FLanguageMenu->actions())
        if (action->property("languageCode").isValid()) {
            FLanguageMenu->removeAction(action);
            action->deleteLater();
        }
    struct TItem {
        QString Caption;
        QString Code;
    };
    std::vector<TItem> items;
    QStringList captions;
    for (const QLocale& locale : TNorvexTranslator::KnownLocales()) {
        // The lookup with true is tried first; if no translation exists for its code, the lookup
        // with false is tried, and the locale is skipped when neither has one.
        TMyLocaleInfo info = TNorvexTranslator::GetMyLocaleInfo(locale, true);
        if (!translator.IsTranslationAvailable(info.CountryLanguage)) {
            info = TNorvexTranslator::GetMyLocaleInfo(locale, false);
            if (!translator.IsTranslationAvailable(info.CountryLanguage)) continue;
        }
        // Several locales can yield the same caption; the first one in KnownLocales order keeps
        // it.
        if (captions.contains(info.Caption)) continue;
        captions.append(info.Caption);
        items.push_back({info.Caption, info.CountryLanguage});
    }
    // Items are ordered by caption for the user's locale, not by code.
    std::stable_sort(items.begin(), items.end(),
                     [](const TItem& a, const TItem& b) { return QString::localeAwareCompare(a.Caption, b.Caption) < 0; });
    // New items go before this action; if it is not found, insertAction appends them at the end of
    // the menu.
    QAction* before = findChild<QAction*>(QStringLiteral("mnLanguageSeparator"));
    for (const TItem& item : items) {
        auto* action = new QAction(item.Caption, FLanguageMenu);
        action->setProperty("languageCode", item.Code);
        action->setCheckable(true);
        // Case is ignored, so a code differing only in case from the translator's still shows the
        // check.
        action->setChecked(item.Code.compare(translator.Language(), Qt::CaseInsensitive) == 0);
        const QString code = item.Code;
        // The code is copied into the lambda because items is a local vector gone when this method
        // returns.
        connect(action, &QAction::triggered, this, [this, code] { ChooseLanguage(code); });
        FLanguageMenu->insertAction(before, action);
    }
    // The same condition SubmitTranslation checks before sending decides whether the menu entry is
    // enabled.
    findChild<QAction*>(QStringLiteral("mnSubmitTranslation"))
        ->setEnabled(translator.GetTranslationType() == TTranlationLanguageFileType::tlftFile);
}

void TfmMain::AddEditTranslation() {
    TNorvexTranslator& translator = TNorvexTranslator::Instance();
    const QString code = TfmSelfTranslate::ShowSelfTranslate(translator.Language(), FIdentity.Name, FIdentity.Version,
                                                             FIdentity.ProductUrl, this);
    // An empty code leaves the language and the stored setting unchanged.
    if (code.isEmpty()) return;
    // The saved file may be new or changed: translate again even for the same code.
    if (SwitchLanguage(code) && FStore) FStore->WriteString(QStringLiteral("language"), translator.Language());
}

void TfmMain::SubmitTranslation() {
    TNorvexTranslator& translator = TNorvexTranslator::Instance();
    // Languages not loaded from a file have no file to send, so nothing happens for them.
    if (translator.GetTranslationType() != TTranlationLanguageFileType::tlftFile) return;
    TDialogsTranslateView view(this, FIdentity.Name);
    // The upload gets its dialog texts from the current translator and shows them through a view
    // built on this window and the application name.
    const TSelfTranslateTexts texts = TSelfTranslateTexts::FromTranslator(translator);
    TTranslationUpload::SendLanguageFile(translator.Language(), translator.GetFileName(), FIdentity.Name,
                                         FIdentity.Version, FIdentity.ProductUrl, view, texts);
}

} // namespace tallyrix
