// The main window in other languages: captions, grid columns, help texts, the Language menu, the
// translation editor and sending a translation.

#include "UiTestSupport.h"

#include "i18n/NorvexTranslator.h"
#include "model/ParsedTransactionView.h"
#include "ui/SelfTranslateDialog.h"
#include "workflow/HintHelper.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace tallyrix {
namespace {

// Every caption a person reads in the window, by a name that finds it again.
QMap<QString, QString> Captions(QMainWindow& window) {
    // Keys join the widget kind and its object name, so captions of two windows compare by key
    // even when every text differs. Buttons without text and labels without an object name are
    // left out, while group boxes are kept even with an empty title. QMap::insert replaces an
    // existing key, so two widgets with the same kind and name count as one entry. laHelpHint is
    // left out here and checked on its own by the first test.
    QMap<QString, QString> captions;
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (!b->text().isEmpty()) captions.insert("button " + b->objectName(), b->text());
    for (QLabel* l : window.findChildren<QLabel*>())
        if (!l->objectName().isEmpty() && l->objectName() != u"laHelpHint") captions.insert("label " + l->objectName(), l->text());
    for (QGroupBox* g : window.findChildren<QGroupBox*>())
        captions.insert("group " + g->objectName(), g->title());
    for (QMenu* m : window.findChildren<QMenu*>()) {
        if (m->objectName().isEmpty()) continue; // the toolkit's own (the menu bar's overflow)
        captions.insert("menu " + m->objectName(), m->title());
        for (QAction* a : m->actions())
            if (!a->text().isEmpty()) captions.insert("item " + a->objectName(), a->text());
    }
    // A tab is keyed by the object name of its page widget, because the tab itself has no name.
    for (QTabWidget* t : window.findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i)
            captions.insert("tab " + t->widget(i)->objectName(), t->tabText(i));
    return captions;
}

class TranslationTest : public MainWindowFixture {
protected:
    // The translator instance and the translated hint texts are shared by the whole process, so
    // the language and the hints are set back here, or the next test would start in this test's
    // language. The window is released first; the base TearDown resets it again, which does
    // nothing on an empty pointer.
    void TearDown() override {
        FWindow.reset();
        TNorvexTranslator::Instance().SetLanguage(QStringLiteral("default"));
        THintHelper::ResetTranslatedTexts();
        MainWindowFixture::TearDown();
    }
    // Reads one caption per column of the import grid's horizontal header, in column order, as the
    // model reports it at the moment of the call.
    QStringList HeaderCaptions() {
        QStringList out;
        QAbstractItemModel* model = Find<QTableView>("lvImport")->model();
        for (int c = 0; c < model->columnCount(); ++c)
            out.append(model->headerData(c, Qt::Horizontal).toString());
        return out;
    }
    // The object names of the three mapping grids, each of which has its own header to translate.
    static QStringList MappingTables() { return {"PayeeMapping", "PayeeCategoryMapping", "CategoryMapping"}; }
    QStringList MappingHeader(const QString& table) {
        QStringList out;
        QAbstractItemModel* model = FWindow->findChild<QTableView*>(table)->model();
        for (int c = 0; c < model->columnCount(); ++c)
            out.append(model->headerData(c, Qt::Horizontal).toString());
        return out;
    }
    // Only actions that carry a "languageCode" property count, so the fixed entries such as
    // mnSubmitTranslation stay out. A checked item gets a trailing star, for example "pl -
    // polski*".
    QStringList LanguageItems(QMenu* menu) {
        QStringList items;
        for (QAction* a : menu->actions())
            if (a->property("languageCode").isValid()) items.append(a->text() + (a->isChecked() ? "*" : ""));
        return items;
    }
};

TEST_F(TranslationTest, StartsInTheStoredLanguageAndNoCaptionLacksAKey) {
    TfmMain& english = Start();
    // The designed captions are recorded first, so that the translated window can be compared
    // against them key by key.
    const QMap<QString, QString> designed = Captions(english);
    EXPECT_EQ(TNorvexTranslator::Instance().Language(), "default");
    EXPECT_EQ(Find<QPushButton>("btReadFile")->text(), "Browse");
    CloseWindow();

    // The English file with every text marked: a caption without the mark has no key.
    QStringList lines;
    TNorvexTranslator::Instance().GetLanguageFile("en", lines);
    ASSERT_FALSE(lines.isEmpty());
    // Inserts a section sign right after the first '=' of each key=value line, so a line
    // "key=Browse" becomes "key=§Browse". Section lines such as "[TfmMain]" have no '=' and stay
    // as they are. Every text the window takes from a key therefore starts with the mark.
    for (QString& line : lines)
        if (line.contains(u'=')) line.replace(line.indexOf(u'='), 1, QStringLiteral("=\u00a7"));
    WriteFile("Korvane/zz.lng", lines.join(u'\n').toUtf8());
    // The stored language is written to Tallyrix.ini and the file is closed before Start, which
    // assigns the same file again and reads it.
    FStore.AssignFile(FMaker + "Tallyrix.ini");
    FStore.WriteString("language", "zz");
    FStore.Close();

    TfmMain& window = Start();
    EXPECT_EQ(TNorvexTranslator::Instance().Language(), "zz");
    // Captions that are names or codes in every language.
    const QStringList same = {"button btSetUSINTUBID", "button btSetCanadaINTUBID", "group gbINTUBID", "group gbOFX",
                              "label laINTUBID"};
    const QMap<QString, QString> translated = Captions(window);
    // Equal key lists show that the marked file adds or hides no named widget. Only then do the
    // value checks below cover the same captions.
    EXPECT_EQ(translated.keys(), designed.keys());
    for (auto it = translated.begin(); it != translated.end(); ++it) {
        // These captions are names or codes and carry no mark.
        if (same.contains(it.key())) continue;
        EXPECT_TRUE(it.value().startsWith(u'\u00a7')) << it.key().toStdString() << " \"" << it.value().toStdString()
                                                       << "\" has no key";
    }
    for (const QString& caption : HeaderCaptions())
        EXPECT_TRUE(caption.startsWith(u'\u00a7')) << caption.toStdString();
    for (const QString& table : MappingTables())
        for (const QString& caption : MappingHeader(table))
            EXPECT_TRUE(caption.startsWith(u'\u00a7')) << table.toStdString() << ": " << caption.toStdString();
    // The automatic profile entry keeps its brackets around the translated text, so the mark
    // follows the "[".
    EXPECT_EQ(Find<QComboBox>("cbProfiles")->itemText(0), QStringLiteral("[\u00a7auto]"));
    EXPECT_TRUE(Find<QLabel>("laHelpHint")->text().startsWith(u'\u00a7'));
    EXPECT_TRUE(Find<QLineEdit>("edFileName")->placeholderText().startsWith(u'\u00a7'));
}

TEST_F(TranslationTest, GermanAndRussianFromTheBuiltInFiles) {
    // Each start reads the stored language and each close writes the settings. After the loop the
    // last stored code is "ru", so the start below shows Russian only if the choice survives a
    // close.
    for (const char* code : {"de", "ru"}) {
        FStore.AssignFile(FMaker + "Tallyrix.ini");
        FStore.WriteString("language", code);
        FStore.Close();
        Start();
        EXPECT_EQ(TNorvexTranslator::Instance().Language(), code);
        CloseWindow();
    }
    Start();
    EXPECT_EQ(Find<QPushButton>("btSave")->text(), "Конвертировать");
    EXPECT_EQ(Find<QMenu>("mnFile")->title(), "Файл");
    EXPECT_EQ(Find<QLabel>("ckOpenAfterSaveCaption")->text(), "Открыть после конвертации");
}

TEST_F(TranslationTest, SwitchingKeepsTheRowsAndShowsNewColumnCaptionsAndHints) {
    Start();
    // Queues the answer for the next open dialog. A header line and two data rows give two grid
    // rows.
    FDialogs->OpenAnswers.push_back({WriteFile("march.csv", "Date,Description,Amount\n03/01/2024,COFFEE,-4.50\n"
                                                            "03/02/2024,SALARY,1500.00\n")});
    QTest::mouseClick(Find<QPushButton>("btReadFile"), Qt::LeftButton);
    ASSERT_EQ(Find<QTableView>("lvImport")->model()->rowCount(), 2);
    EXPECT_EQ(HeaderCaptions(), TParsedTransactionView::Header());

    // Switches the language while the window is open. The imported rows must stay in the grid, and
    // the column count must not change.
    FWindow->ChooseLanguage("de");
    EXPECT_EQ(Find<QTableView>("lvImport")->model()->rowCount(), 2);
    EXPECT_EQ(HeaderCaptions().mid(0, 3), (QStringList{"Zeile", "Datum", "Betrag"}));
    EXPECT_EQ(HeaderCaptions().size(), TParsedTransactionView::Header().size());
    EXPECT_EQ(HeaderCaptions().last(), "Aufteilungskategorie 8");
    EXPECT_EQ(Find<QLabel>("laOFXBankID")->text(), "Bankleitzahl:");
    QStringList labels;
    for (QLabel* label : FWindow->findChildren<QLabel*>())
        labels.append(label->text());
    EXPECT_TRUE(labels.contains("Konto-ID:")) << labels.join(" | ").toStdString(); // the account boxes
    // Hints come from THintHelper, whose translated texts TearDown resets.
    EXPECT_TRUE(THintHelper::GetHint("edINTUBID", "Tallyrix").Hint.startsWith("INTU.BID legt"));
    // The choice is written to the settings at once, without the window being closed.
    EXPECT_EQ(FStore.ReadString("language", QString()), "de");

    // The open dialog's title and filter follow the language.
    FDialogs->Events.clear();
    QTest::mouseClick(Find<QPushButton>("btReadFile"), Qt::LeftButton);
    ASSERT_FALSE(FDialogs->Events.empty());
    // The event reads "open: " + title + " | " + file name, so checking the start of the event
    // checks the title only.
    EXPECT_TRUE(FDialogs->Events.front().startsWith("open: Umsatzdatei(en) auswählen"));

    EXPECT_EQ(MappingHeader("PayeeCategoryMapping"), QStringList({"Empfänger (Eingabe)", "Kategorie (Ausgabe)"}));

    FWindow->ChooseLanguage("ru");
    EXPECT_EQ(HeaderCaptions()[1], "Дата");
    // The automatic profile entry and the mapping tables at once.
    EXPECT_EQ(Find<QComboBox>("cbProfiles")->itemText(0), "[авто]");
    // Translating the combo again leaves the automatic entry selected.
    EXPECT_EQ(Find<QComboBox>("cbProfiles")->currentIndex(), 0);
    EXPECT_EQ(MappingHeader("PayeeMapping"), QStringList({"Получатель (вход)", "Получатель (выход)"}));
    EXPECT_EQ(MappingHeader("CategoryMapping"), QStringList({"Категория (вход)", "Категория (выход)"}));
    EXPECT_EQ(Find<QPushButton>("btSave")->text(), "Конвертировать");
    // "default" keeps the texts in force until the window is created anew.
    FWindow->ChooseLanguage("default");
    EXPECT_EQ(Find<QPushButton>("btSave")->text(), "Конвертировать");
}

TEST_F(TranslationTest, LanguageMenuListsEachTranslationOnceAndSubmitNeedsAFileOnDisk) {
    Start();
    auto* menu = Find<QMenu>("mnLanguage");
    // Rebuilt explicitly because the menu is filled when it opens, and no opening happens in the
    // test.
    FWindow->RebuildLanguageMenu();
    const QStringList items = LanguageItems(menu);
    // A set of the items as large as the list proves that no caption appears twice.
    EXPECT_EQ(QSet<QString>(items.begin(), items.end()).size(), items.size());
    for (const char* caption : {"de - Deutsch", "en - English", "en - English ( Canada )", "ru - русский",
                                "uk - українська", "fr - français", "pl - polski"})
        EXPECT_TRUE(items.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_FALSE(items.contains("ja - 日本語"));
    EXPECT_EQ(items.size(), 10);
    QStringList sorted = items;
    // Sorting a copy with localeAwareCompare and comparing it with the menu shows the menu is
    // already in locale order.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });
    EXPECT_EQ(items, sorted);
    // The language items come before the fixed ones.
    EXPECT_EQ(menu->actions().last()->objectName(), "mnSubmitTranslation");
    // Disabled while no language file lies in the settings folder.
    EXPECT_FALSE(Find<QAction>("mnSubmitTranslation")->isEnabled());

    // A click switches; the menu shows the check on its next opening and is not duplicated.
    for (QAction* a : menu->actions())
        if (a->text() == "pl - polski") a->trigger();
    EXPECT_EQ(TNorvexTranslator::Instance().Language(), "pl");
    FWindow->RebuildLanguageMenu();
    // Still ten items after another rebuild, so rebuilding replaces the entries instead of
    // appending them again.
    EXPECT_EQ(LanguageItems(menu).size(), 10);
    EXPECT_TRUE(LanguageItems(menu).contains("pl - polski*"));
    EXPECT_FALSE(Find<QAction>("mnSubmitTranslation")->isEnabled()); // built in

    // A language file in the settings folder: submitting is possible and sends it.
    WriteFile("Korvane/pl.lng", "[TfmMain]\n10003=Wybierz\n");
    FWindow->RebuildLanguageMenu();
    EXPECT_TRUE(Find<QAction>("mnSubmitTranslation")->isEnabled());
    TTranslationUpload::SetEndpoint("http://127.0.0.1:9/lib/translate.php"); // nobody listens there
    Find<QAction>("mnSubmitTranslation")->trigger();
    // The endpoint is reset before any ASSERT can return, so no later test sends to this address.
    TTranslationUpload::SetEndpoint(QString());
    ASSERT_FALSE(FDialogs->Events.empty());
    EXPECT_TRUE(FDialogs->Events.back().startsWith("message: Unable to send the file.")) << FDialogs->Events.back().toStdString();
}

TEST_F(TranslationTest, EditorSavesANewLanguageIntoTheSettingsFolderAndTheWindowSwitchesToIt) {
    Start();
    // Exec on the dialog seam calls this lambda when the editor opens. The lambda fills in one
    // translation, saves it, and returns the dialog's own result to the window.
    FDialogs->OnExec = [&](QDialog& dialog) {
        auto& editor = static_cast<TfmSelfTranslate&>(dialog);
        EXPECT_EQ(dialog.objectName(), "TfmSelfTranslate");
        EXPECT_EQ(dialog.windowTitle(), "Translate yourself! (Thank you in advance!)");
        auto* existing = dialog.findChild<QComboBox*>("cbExistingLanguage");
        auto* created = dialog.findChild<QComboBox*>("cbNewLanguage");
        // Ten existing languages, the same count as in the Language menu.
        EXPECT_EQ(existing->count(), 10);
        EXPECT_GT(created->count(), 100);
        existing->setCurrentIndex(existing->findData("en"));
        created->setCurrentIndex(created->findData("nl"));
        // Column 0 holds the source text and column 1 the translation. Row 0 is the read-only
        // section line.
        auto* grid = dialog.findChild<QTableWidget*>("vleTranslation");
        EXPECT_EQ(grid->item(0, 1)->text(), "[TfmMain]");
        EXPECT_FALSE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
        EXPECT_EQ(grid->item(1, 0)->text(), "Browse");
        grid->item(1, 1)->setText("Bladeren");
        EXPECT_TRUE(editor.Logic().Dirty());
        // Saving writes nl.lng into the settings folder and switches the window to it, as the
        // checks after the trigger show.
        dialog.findChild<QPushButton*>("btSaveTranslation")->click();
        return dialog.result();
    };
    FWindow->findChild<QAction*>("mnAddEditTranslation")->trigger();
    EXPECT_TRUE(QFile::exists(FMaker + "nl.lng"));
    EXPECT_EQ(TNorvexTranslator::Instance().Language(), "nl");
    EXPECT_EQ(Find<QPushButton>("btReadFile")->text(), "Bladeren");
    // QuestionAnswer is false by default, so the offer to send the file is declined.
    EXPECT_EQ(FDialogs->Events.back(), "question: Would you like to send the language file to us to be included on "
                                       "the official release?");
}

} // namespace
} // namespace tallyrix
