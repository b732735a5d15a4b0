/*
 * Runs the translation editor window on top of a TSelfTranslate logic object and a
 * TDialogsTranslateView, which sends the logic's messages, questions and file choice to Dialogs()
 * with the application name as caption. The constructor fills the two language lists, passes their
 * codes to the logic and loads the texts. After that, each widget signal forwards a change to the
 * logic and redraws the grid from Rows(). FFilling is raised while the window writes the grid
 * itself, so that itemChanged does not send those writes back as user edits. ShowSelfTranslate
 * runs the window modally and returns the logic's target language only when "Save" closed it.
 */
#include "ui/SelfTranslateDialog.h"

#include "ui/Dialogs.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tallyrix {

void TDialogsTranslateView::ShowError(const QString& text) {
    Dialogs().Message(FParent, FCaption, text, TMessageIcon::Error);
}

void TDialogsTranslateView::ShowInformation(const QString& text) {
    Dialogs().Message(FParent, FCaption, text, TMessageIcon::Information);
}

bool TDialogsTranslateView::AskYesNo(const QString& text) {
    return Dialogs().Question(FParent, FCaption, text);
}

QString TDialogsTranslateView::ChooseSaveFile(const QString& title, const QString& proposal) {
    return Dialogs().SaveFile(FParent, title, QFileInfo(proposal).absolutePath(), proposal,
                              QStringLiteral("(*.lng) (*.lng)"));
}

namespace {

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Each item shows the caption and carries the language code as data. The item whose code equals
// selected becomes current; if there is none, the first item does; an empty list has no selection
// (-1). Example: selected "de" missing from three items gives index 0.
void FillList(QComboBox* box, const std::vector<TLanguageItem>& items, const QString& selected) {
    box->clear();
    for (const TLanguageItem& item : items)
        box->addItem(item.Caption, item.Language);
    const int index = box->findData(selected);
    box->setCurrentIndex(index >= 0 ? index : (box->count() > 0 ? 0 : -1));
}

// An empty string stands for "nothing selected", so an empty list gives the logic an empty code.
QString Code(const QComboBox* box) {
    return box->currentIndex() >= 0 ? box->currentData().toString() : QString();
}

} // namespace

TfmSelfTranslate::TfmSelfTranslate(const QString& language, const QString& appName, const QString& appVer,
                                   const QString& urlHome, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TfmSelfTranslate"));
    TNorvexTranslator& translator = TNorvexTranslator::Instance();
    FView = std::make_unique<TDialogsTranslateView>(this, appName);
    FLogic = std::make_unique<TSelfTranslate>(translator, *FView, appName, appVer, urlHome);
    // The logic is built before any widget because every caption below is read from its texts.
    const TSelfTranslateTexts& t = FLogic->Texts();
    setWindowTitle(t.Caption);

    rbCreateNew = Named(new QRadioButton(t.CreateNew), "rbCreateNew");
    rbEditExisting = Named(new QRadioButton(t.EditExisting), "rbEditExisting");
    rbCreateNew->setChecked(true);
    cbNewLanguage = Named(new QComboBox, "cbNewLanguage");
    laBasedOn = Named(new QLabel(t.BasedOn), "laBasedOn");
    cbExistingLanguage = Named(new QComboBox, "cbExistingLanguage");
    btLoad = Named(new QPushButton(t.Load), "btLoad");
    laTranslation = Named(new QLabel(t.TranslationLabel), "laTranslation");
    vleTranslation = Named(new QTableWidget(0, 2), "vleTranslation");
    vleTranslation->setHorizontalHeaderLabels({t.Original, t.Translation});
    vleTranslation->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    vleTranslation->verticalHeader()->setVisible(false);
    vleTranslation->setWordWrap(false);
    btSaveTranslation = Named(new QPushButton(t.Save), "btSaveTranslation");

    auto* layout = new QVBoxLayout(this);
    auto* modes = new QHBoxLayout;
    modes->addWidget(rbCreateNew);
    modes->addWidget(rbEditExisting);
    modes->addStretch(1);
    layout->addLayout(modes);
    auto* lists = new QHBoxLayout;
    lists->addWidget(cbNewLanguage, 1);
    lists->addWidget(laBasedOn);
    lists->addWidget(cbExistingLanguage, 1);
    lists->addWidget(btLoad);
    layout->addLayout(lists);
    layout->addWidget(laTranslation);
    layout->addWidget(vleTranslation, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btSaveTranslation);
    layout->addLayout(bottom);
    resize(591, 421);

    // The lists: languages with a file (reference, or the one edited) and every language.
    FillList(cbExistingLanguage, TSelfTranslate::ExistingLanguages(translator), language);
    FillList(cbNewLanguage, TSelfTranslate::AllLanguages(translator), translator.GetDefaultLanguage());
    FFilling = true;
    FLogic->SetExistingLanguage(Code(cbExistingLanguage));
    FLogic->SetNewLanguage(Code(cbNewLanguage));
    FFilling = false;
    // The grid is filled once here from the texts just loaded.
    FLogic->LoadTexts();
    ShowRows();
    // Texts that the translator delivers through Translate go into FLogic->Texts(), and
    // PostTranslate copies them onto the widgets.
    translator.Translate(this);
    // When the window opens on the default language, it starts in "edit existing" mode instead of
    // "create new".
    if (language == translator.GetDefaultLanguage()) rbEditExisting->setChecked(true);
    // ShowMode brings the logic's create-new flag in line with the radio buttons, whatever the
    // checks above left.
    ShowMode();

    // The handlers are connected only after the initial filling, so the setup writes do not reach
    // them. Only rbCreateNew is connected; switching to rbEditExisting unchecks it, and that fires
    // this handler with on == false.
    connect(rbCreateNew, &QRadioButton::toggled, this, [this](bool on) {
        FLogic->SetCreateNew(on);
        ShowMode();
        ShowRows();
    });
    connect(cbNewLanguage, &QComboBox::currentIndexChanged, this, [this](int) {
        FLogic->SetNewLanguage(Code(cbNewLanguage));
        ShowRows();
    });
    connect(cbExistingLanguage, &QComboBox::currentIndexChanged, this, [this](int) {
        FLogic->SetExistingLanguage(Code(cbExistingLanguage));
        ShowRows();
    });
    connect(btLoad, &QPushButton::clicked, this, [this] {
        FLogic->LoadTexts();
        ShowRows();
    });
    // Only column 1 holds user edits. The row index matches the logic's Rows() index because
    // ShowRows writes the rows in that order.
    connect(vleTranslation, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (FFilling || item->column() != 1) return;
        FLogic->SetTranslation(item->row(), item->text());
    });
    connect(btSaveTranslation, &QPushButton::clicked, this, [this] {
        // The dialog closes with Accepted only when Save reports that a file was written;
        // otherwise it stays open.
        if (SaveClicked()) accept();
    });
}

// Unregisters from the translator, so a later language change no longer reaches this window.
TfmSelfTranslate::~TfmSelfTranslate() {
    TNorvexTranslator::Instance().RemoveForm(this);
}

// In "edit existing" mode, the new-language list and the "based on" label are hidden. The logic's
// flag is set only when it differs from the radio state.
void TfmSelfTranslate::ShowMode() {
    const bool createNew = rbCreateNew->isChecked();
    if (FLogic->CreateNew() != createNew) FLogic->SetCreateNew(createNew);
    cbNewLanguage->setVisible(createNew);
    laBasedOn->setVisible(createNew);
    ShowRows();
}

// Rebuilds every cell from Rows(). Editable rows show Original as read-only and Translation as
// editable. Other rows show Line in both columns, enabled but neither selectable nor editable.
void TfmSelfTranslate::ShowRows() {
    FFilling = true;
    const std::vector<TTranslateRow>& rows = FLogic->Rows();
    vleTranslation->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TTranslateRow& row = rows[r];
        auto* original = new QTableWidgetItem(row.Editable ? row.Original : row.Line);
        original->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto* translation = new QTableWidgetItem(row.Editable ? row.Translation : row.Line);
        translation->setFlags(row.Editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                           : Qt::ItemIsEnabled);
        vleTranslation->setItem(r, 0, original);
        vleTranslation->setItem(r, 1, translation);
    }
    FFilling = false;
}

bool TfmSelfTranslate::SaveClicked() {
    return FLogic->Save();
}

// Only stores the value under its key in the logic's texts; the widgets change later, in
// PostTranslate.
void TfmSelfTranslate::Translate(quint16 iKey, const QString& value) {
    FLogic->Texts().Set(iKey, value);
}

void TfmSelfTranslate::PostTranslate() {
    const TSelfTranslateTexts& t = FLogic->Texts();
    setWindowTitle(t.Caption);
    rbCreateNew->setText(t.CreateNew);
    rbEditExisting->setText(t.EditExisting);
    laBasedOn->setText(t.BasedOn);
    btLoad->setText(t.Load);
    laTranslation->setText(t.TranslationLabel);
    vleTranslation->setHorizontalHeaderLabels({t.Original, t.Translation});
    btSaveTranslation->setText(t.Save);
}

// Returns the logic's target language when the window closed Accepted, and the language passed in
// otherwise.
QString TfmSelfTranslate::ShowSelfTranslate(const QString& language, const QString& appName, const QString& appVer,
                                            const QString& urlHome, QWidget* parent) {
    TfmSelfTranslate window(language, appName, appVer, urlHome, parent);
    if (Dialogs().Exec(window) == QDialog::Accepted) return window.Logic().TargetLanguage();
    return language;
}

} // namespace tallyrix
