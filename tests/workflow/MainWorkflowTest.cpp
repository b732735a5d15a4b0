// The main window's conversion logic driven without a window: loads, re-parses, grid rows, sign
// changes, profiles, the output name, the document assembly and the persisted settings.

#include "ConversionTestSupport.h"
#include "MappingTestSupport.h"

#include "i18n/NorvexTranslator.h"
#include "model/ParsedTransaction.h"
#include "platform/SpecialFolders.h"
#include "qbo/OFXParser.h"
#include "rows/CSVConfig.h"
#include "settings/IniFile.h"
#include "settings/Storage.h"
#include "workflow/DetectionExplanation.h"
#include "workflow/MainWorkflow.h"
#include "workflow/PayeeCleanupAhead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tallyrix {

namespace {

// Answers the questions a window would ask and records what it was told.
class TRecordingView : public IMainView {
public:
    // The icon is ignored; only the text is kept, in the order the messages came.
    void ShowMessage(const QString& text, TMessageIcon) override { Messages.append(text); }
    void SetHelpText(const QString& text) override { HelpTexts.append(text); }
    // With no MappingAnswer the review counts as cancelled; otherwise the answer's configuration
    // is handed back under MappingName, or under the proposed name when MappingName is empty.
    bool DoCSVMapping(const QStringList&, TCSVConfig& config, QString& profileName) override {
        ProposedProfile = profileName;
        if (!MappingAnswer) return false;
        config = *MappingAnswer;
        profileName = MappingName.isEmpty() ? profileName : MappingName;
        return true;
    }
    // Records where the save dialog would open and what it would propose, and hands back
    // OutputAnswer as the chosen path.
    QString ChooseOutputFile(const QString& folder, const QString& proposal) override {
        DialogFolder = folder;
        DialogProposal = proposal;
        return OutputAnswer;
    }
    void OpenDocument(const QString& path) override { Opened.append(path); }
    void ShowReadingNote(const QString& text) override { Notes.append(text); }
    // An empty InputAnswer stands for a cancelled open dialog.
    QStringList ChooseInputFiles(const QString& folder, const QString& fileName) override {
        OpenDialogFolder = folder;
        OpenDialogName = fileName;
        return InputAnswer;
    }

    QStringList Messages, HelpTexts, Opened, Notes;
    QString ProposedProfile, MappingName, DialogFolder, DialogProposal, OutputAnswer, OpenDialogFolder,
        OpenDialogName;
    QStringList InputAnswer;
    // Not owned: the pointed-to configuration must outlive every ReviewMapping call that reads it.
    const TCSVConfig* MappingAnswer = nullptr;
};

// What an INI file on disk holds (a fresh read, as the next start would see it).
QString IniValue(const QString& file, const QString& section, const QString& key) {
    QString value;
    // A fresh TIniFile reads what is on disk, not what the store still holds in memory;
    // "<missing>" tells an absent key from a key with an empty value.
    return TIniFile(file).ReadValue(section, key, &value) ? value : QStringLiteral("<missing>");
}

// Keys come back in their order in the file, which the close-order check relies on.
QStringList IniKeys(const QString& file, const QString& section) {
    QStringList keys;
    for (const auto& entry : TIniFile(file).ReadSection(section))
        keys.append(entry.first);
    return keys;
}

// Three rows with a header; the amounts are -4.50, 1500.00 and -82.13, so one deposit sits between
// two charges.
const char* const kChecking = "Date,Description,Amount\n"
                              "01/05/2024,COFFEE SHOP,-4.50\n"
                              "01/06/2024,PAYROLL DEPOSIT,1500.00\n"
                              "01/07/2024,GROCERY STORE,-82.13\n";

// A profile of a table with a header on line 1 that maps the date and the amount.
TCSVConfig HeaderProfile(char16_t separator, const char* date, const char* amount) {
    TCSVConfig c;
    // Reset first so that every field the helper does not set has its default rather than leftover
    // values.
    ResetCSVConfig(c);
    c.CFieldSeparator = separator;
    c.CHasHeader = true;
    c.StartLine = 1;
    c.DateField = QString::fromLatin1(date);
    c.AmountField = QString::fromLatin1(amount);
    return c;
}

// FWork, FView, FDir, FMaker and FStore come from WorkflowFixture; FWork is already started up
// when a test body runs.
class MainWorkflowTest : public WorkflowFixture<TRecordingView> {
protected:

    void WriteProfile(const QString& name, const TCSVConfig& config) {
        QStringList lines;
        WriteCSVConfig(config, lines);
        // The profile lands under FMaker's "CSV Mappings" folder with the .csvmap extension; a
        // failed write ends only this helper, not the calling test.
        ASSERT_TRUE(WriteProfileFile(
            FMaker + QStringLiteral("CSV Mappings/") + name + QStringLiteral(".csvmap"), lines));
    }
    // Saves the profile and chooses it, as the profile list would after a mapping review.
    void UseProfile(const QString& name, const TCSVConfig& config) {
        WriteProfile(name, config);
        // The profile list is read again first so that the new file is in it; a name not in the
        // list would select index -1.
        FWork->UpdateProfileList();
        FWork->SelectProfile(static_cast<int>(FWork->Profiles().indexOf(name)));
    }
    std::vector<double> Amounts() const {
        std::vector<double> out;
        // Dereferences every row's transaction, so this helper suits only grids in which every row
        // has one.
        for (const TGridRow& r : FWork->GridRows())
            out.push_back(r.Transaction->Amount());
        return out;
    }

};

TEST_F(MainWorkflowTest, TwoLoadsAddUpAndAreNumberedInLoadOrder) {
    const QString a = WriteFile("a.csv", kChecking);
    const QString b =
        WriteFile("b.csv", "Date,Description,Amount\n02/01/2024,RENT,-900.00\n02/02/2024,GAS,-40.00\n");
    FWork->LoadSourceFile(a);
    FWork->LoadSourceFile(b);
    ASSERT_EQ(FWork->GridRows().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Row numbers run on across loads: the second file's rows are 4 and 5, not 1 and 2.
        EXPECT_EQ(FWork->GridRows()[i].Transaction->Row(), i + 1);
        EXPECT_TRUE(FWork->GridRows()[i].Checked);
    }
    EXPECT_EQ(FWork->GridRows()[3].Transaction->Payee(), "RENT");
    // The load list holds running totals: 3 after the first file and 3 + 2 = 5 after the second.
    EXPECT_EQ(FWork->LoadList(), QStringList({"3", "5"}));
    EXPECT_TRUE(FWork->ReviewMappingEnabled());
    // A file load ends with an empty help text; the result message came before it.
    EXPECT_TRUE(
        FView.HelpTexts.contains("The file is loaded and 2 bank or credit card transactions are found."));
    EXPECT_EQ(FWork->HelpText(), QString());
    EXPECT_TRUE(FView.Messages.isEmpty());

    // Clearing empties the grid, the transactions, the load list and the account boxes in one
    // call.
    FWork->ClearListView();
    EXPECT_TRUE(FWork->GridRows().empty());
    EXPECT_TRUE(FWork->Transactions().empty());
    EXPECT_TRUE(FWork->LoadList().isEmpty());
    EXPECT_TRUE(FWork->AccountMapping().Boxes().empty());
    EXPECT_FALSE(FWork->SourceLines().isEmpty()); // the source stays for a re-parse
}

TEST_F(MainWorkflowTest, TwoFilesWithoutAccountColumnsAreOneStatement) {
    FWork->LoadSourceFile(WriteFile("a.csv", kChecking));
    FWork->LoadSourceFile(WriteFile("b.csv", "Date,Description,Amount\n02/01/2024,RENT,-900.00\n"));
    ASSERT_EQ(FWork->GridRows().size(), 4u);
    // Neither file names an account, so both share one box; the rows of both point to the same
    // account object.
    ASSERT_EQ(FWork->AccountMapping().Boxes().size(), 1u);
    const TParsedAccount* account = FWork->GridRows()[0].Transaction->Account();
    EXPECT_EQ(FWork->GridRows()[3].Transaction->Account(), account);
    EXPECT_EQ(account->AccountLabel(), QStringLiteral("Default"));
    EXPECT_EQ(account->TargetAccountID(), QStringLiteral("10000001"));
}

// After a load the payee tables offer every payee of the grid once, sorted and without an output
// for the user to fill in; a row filled in before keeps its output and maps its payee.
TEST_F(MainWorkflowTest, ALoadOffersItsPayeesInTheTables) {
    // A row with an output, added before the load, must survive the load's refill of the table.
    FWork->MappingTables().Payee.AddRow(QStringLiteral("GROCERY STORE"), QStringLiteral("Groceries"));
    // The extra lower-case "coffee shop" row must not add a second entry to either payee table.
    FWork->LoadSourceFile(WriteFile("a.csv", QByteArray(kChecking) + "01/08/2024,coffee shop,-3.00\n"));
    ASSERT_EQ(FWork->GridRows().size(), 4u);
    QStringList payees, categoriesOfPayees;
    for (const TMappingRow& row : FWork->MappingTables().Payee.Rows())
        payees.append(row.Input + u'=' + row.Output);
    for (const TMappingRow& row : FWork->MappingTables().PayeeCategory.Rows())
        categoriesOfPayees.append(row.Input + u'=' + row.Output);
    // The filled-in row stays first; the new payees follow it sorted, each with an empty output.
    EXPECT_EQ(payees, QStringList({QStringLiteral("GROCERY STORE=Groceries"), QStringLiteral("COFFEE SHOP="),
                                   QStringLiteral("PAYROLL DEPOSIT=")}));
    // The category-by-payee table had no rows before, so all three payees appear sorted.
    EXPECT_EQ(categoriesOfPayees,
              QStringList({QStringLiteral("COFFEE SHOP="), QStringLiteral("GROCERY STORE="),
                           QStringLiteral("PAYROLL DEPOSIT=")}));
    // Row index 2 is GROCERY STORE, whose payee the filled-in row maps to Groceries.
    EXPECT_EQ(FWork->GridRows()[2].Transaction->MappedPayee(), QStringLiteral("Groceries"));
}

TEST_F(MainWorkflowTest, RowsWithoutADateFromTheFileStartUncheckedAndAreNamed) {
    FWork->LoadSourceFile(WriteFile(
        "a.csv", "Date,Description,Amount\n01/05/2024,COFFEE,-4.50\nsoon,PENDING,-9.00\n,RENT,-900.00\n"));
    // An unreadable date ("soon") and an empty one both keep their rows in the grid; only the
    // checkmark and the flag tell them apart from row 1.
    ASSERT_EQ(FWork->GridRows().size(), 3u);
    EXPECT_TRUE(FWork->GridRows()[0].Checked);
    EXPECT_FALSE(FWork->GridRows()[0].DateNotRead);
    for (int i : {1, 2}) {
        EXPECT_FALSE(FWork->GridRows()[i].Checked) << i;
        EXPECT_TRUE(FWork->GridRows()[i].DateNotRead) << i;
    }
    // Row numbers in the message count from 1; the text that failed is quoted, and an empty field
    // is named "no date".
    EXPECT_EQ(FWork->RowsWithoutDateMessage(),
              QStringLiteral(
                  "No date could be read for 2 row(s), which are not written: row 2 (\"soon\"), row 3 (no "
                  "date)"));

    // Without a date column every row lacks a date of its own.
    FWork->ClearListView();
    // This file has no date column at all, so even its first row is flagged and left unchecked.
    FWork->LoadSourceFile(WriteFile("b.csv", "Description,Amount\nCOFFEE,-4.50\nTEA,-2.00\n"));
    ASSERT_EQ(FWork->GridRows().size(), 2u);
    EXPECT_TRUE(FWork->GridRows()[0].DateNotRead);
    EXPECT_FALSE(FWork->GridRows()[1].Checked);
}

TEST_F(MainWorkflowTest, BrowseLoadsTheChosenFilesIntoAnEmptyGrid) {
    // The downloads folder is pointed into the test directory and put back at the end, since the
    // override outlives this test.
    TSpecialFolders::SetDownloads(FDir.path() + QStringLiteral("/Downloads"));
    QDir().mkpath(FDir.path() + QStringLiteral("/Downloads"));
    FView.InputAnswer = {WriteFile("a.csv", kChecking), WriteFile("b.csv", kChecking)};
    FWork->Browse();
    // The first Browse opens in the downloads folder, with a trailing slash.
    EXPECT_EQ(FView.OpenDialogFolder, FDir.path() + QStringLiteral("/Downloads/"));
    EXPECT_EQ(FWork->GridRows().size(), 6u);
    // Both chosen files load one after the other: 3 rows, then 3 + 3 = 6.
    EXPECT_EQ(FWork->LoadList(), QStringList({"3", "6"}));
    // The file-name box ends up naming the last file chosen.
    EXPECT_EQ(FWork->FileName(), FView.InputAnswer[1]);

    // The next "Browse" starts where the last file was and replaces the grid; a cancelled one
    // changes nothing.
    FView.InputAnswer = {FView.InputAnswer[0]};
    FWork->Browse();
    // The dialog opens in the last file's folder and proposes its name, and loading one file gives
    // 3 rows, not 6 + 3 = 9.
    EXPECT_EQ(FView.OpenDialogFolder, FDir.path() + u'/');
    EXPECT_EQ(FView.OpenDialogName, "b.csv");
    EXPECT_EQ(FWork->GridRows().size(), 3u);
    // An empty answer is a cancel: the grid keeps its 3 rows.
    FView.InputAnswer.clear();
    FWork->Browse();
    EXPECT_EQ(FWork->GridRows().size(), 3u);
    TSpecialFolders::SetDownloads(QString());
}

TEST_F(MainWorkflowTest, NothingFoundIsReportedOnLoadButNotOnReparse) {
    const QString path = WriteFile("notes.csv", "just some words\nand more words\n");
    FWork->LoadSourceFile(path);
    EXPECT_EQ(FView.Messages,
              QStringList({"I could not find any transactions in this file. Please check the source tab."}));
    EXPECT_TRUE(
        FView.HelpTexts.contains("The file is loaded, but no bank or credit card transactions are found."));
    FView.Messages.clear();
    // A re-parse of the same source sets the help text again but shows no message.
    FWork->ReloadCSVFile();
    EXPECT_TRUE(FView.Messages.isEmpty());
    EXPECT_EQ(FWork->HelpText(), "The file is loaded, but no bank or credit card transactions are found.");

    // Unreadable and unknown files.
    FWork->LoadSourceFile(FDir.path() + QStringLiteral("/missing.csv"));
    FWork->LoadSourceFile(WriteFile("statement.pdf", "%PDF"));
    EXPECT_TRUE(FView.Messages.isEmpty());
    // The bytes "PK\x03\x04" open a zip package, so a file that begins with them but is not a zip
    // is read as a damaged workbook.
    const QString broken = WriteFile("broken.xlsx", QByteArray("PK\x03\x04") + " not really a zip");
    FWork->LoadSourceFile(broken);
    // A damaged package is named as such, not as a file that Excel holds open.
    ASSERT_EQ(FView.Messages.size(), 1);
    EXPECT_TRUE(FView.Messages[0].startsWith("This Excel file is damaged"))
        << FView.Messages[0].toStdString();
}

// Damaged text is read on, and what was repaired reaches the view as a note and stays in the help
// text, where the window shows it; no message box interrupts the load.
TEST_F(MainWorkflowTest, RepairedDamageIsNotedInTheHelpText) {
    static const char kText[] = "Date,Description,Amount\n01/02/2024,SH\0OP,-4.50\n01/03/2024,\"CAFE,-2.00\n"
                                "01/04/2024,RENT,-900.00\n";
    // The explicit length keeps the embedded NUL, which a plain char* would end at, and drops the
    // terminator.
    const QString path = WriteFile("damaged.csv", QByteArray(kText, sizeof kText - 1));
    FWork->LoadSourceFile(path);
    EXPECT_EQ(Amounts(), (std::vector<double>{-4.5, -2, -900}));
    EXPECT_TRUE(FView.Messages.isEmpty()) << FView.Messages.join(u'|').toStdString();
    ASSERT_EQ(FView.Notes.size(), 2) << FView.Notes.join(u'|').toStdString();
    EXPECT_TRUE(FView.Notes[0].startsWith("damaged.csv: Line 2 holds 1 NUL character"));
    EXPECT_TRUE(FView.Notes[1].startsWith("damaged.csv: Line 3 opens a quote that is not closed"));
    // The help text is the notes joined by one space, so nothing else may be appended to it after
    // the load.
    EXPECT_EQ(FWork->HelpText(), FView.Notes.join(u' '));
}

TEST_F(MainWorkflowTest, PositiveChargesNegateAfterEveryParse) {
    const QString path = WriteFile("card.csv", kChecking);
    FWork->LoadSourceFile(path);
    EXPECT_EQ(Amounts(), (std::vector<double>{-4.5, 1500, -82.13}));

    // Switching to "Positive" flips every row already in the grid: -4.5 becomes 4.5 and 1500
    // becomes -1500.
    FWork->SetChargesWithdrawals(1);
    EXPECT_EQ(Amounts(), (std::vector<double>{4.5, -1500, 82.13}));
    EXPECT_TRUE(FWork->SelectionBarVisible()); // the negated rows stay selected

    // A second file with "Positive": its rows change sign, the first file's stay as they are.
    const QString more = WriteFile("more.csv", "Date,Description,Amount\n01/09/2024,BOOKS,20.00\n");
    FWork->LoadSourceFile(more);
    // Only the new file's row is negated on load (20 becomes -20); the first file's rows are not
    // flipped a second time.
    EXPECT_EQ(Amounts(), (std::vector<double>{4.5, -1500, 82.13, -20}));

    // Back to "Negative": a re-parse of the last source, without negation.
    FWork->SetChargesWithdrawals(0);
    // Switching back re-parses only the last source, so the first file's three rows leave the grid
    // and BOOKS keeps its 20.
    EXPECT_EQ(Amounts(), (std::vector<double>{20}));
}

TEST_F(MainWorkflowTest, SignChangesOnRowsAndSplits) {
    FWork->LoadSourceFile(WriteFile("a.csv", kChecking));
    TParsedTransaction* t = FWork->GridRows()[0].Transaction;
    // Two splits summing to -4.5 are added to the first row.
    auto* fuel = new TParsedTransaction;
    fuel->SetSplitAmount(-3);
    auto* food = new TParsedTransaction;
    food->SetSplitAmount(-1.5);
    t->AddSplitTransaction(fuel);
    t->AddSplitTransaction(food);

    // A double click flips the row's amount only; its splits keep their sign.
    FWork->RowDoubleClicked(0);
    EXPECT_EQ(t->Amount(), 4.5);
    EXPECT_EQ(fuel->SplitAmount(), -3);

    FWork->SetRowSelected(0, true);
    FWork->SetRowSelected(2, true);
    // Changing the sign of the selection flips each selected row and each of its splits: 4.5
    // becomes -4.5, -3 becomes 3, -1.5 becomes 1.5, and row 2's -82.13 becomes 82.13.
    FWork->ChangeSignOfSelected();
    EXPECT_EQ(t->Amount(), -4.5);
    EXPECT_EQ(fuel->SplitAmount(), 3);
    EXPECT_EQ(food->SplitAmount(), 1.5);
    EXPECT_EQ(FWork->GridRows()[2].Transaction->Amount(), 82.13);

    // Unchecking the selection leaves only the unselected row 1 in the list that would be written.
    FWork->UncheckSelected();
    EXPECT_EQ(FWork->PrepareTransactionList(),
              (std::vector<TParsedTransaction*>{FWork->GridRows()[1].Transaction}));
    FWork->CheckSelected();
    EXPECT_EQ(FWork->PrepareTransactionList().size(), 3u);
}

TEST_F(MainWorkflowTest, ProfileThatFindsNothingFallsBackToDetection) {
    WriteProfile("Other bank", HeaderProfile(u';', "Booking day", "Sum"));
    FWork->UpdateProfileList();
    // Index 0 is always the automatic entry, so the first saved profile is at 1.
    ASSERT_EQ(FWork->Profiles(), QStringList({"[auto]", "Other bank"}));
    FWork->SelectProfile(1);
    EXPECT_EQ(FWork->CurrentProfileName(), "Other bank");

    // The profile's semicolon and column names match nothing in this comma file, so detection
    // takes over and the profile is deselected.
    FWork->LoadSourceFile(WriteFile("a.csv", kChecking));
    EXPECT_EQ(FWork->GridRows().size(), 3u);
    EXPECT_EQ(FWork->ProfileIndex(), -1);
    EXPECT_EQ(FWork->CurrentProfileName(), QString());
    // With the profile gone, a re-parse also goes through detection and finds the same three rows
    // without a message.
    FWork->ReloadCSVFile();
    EXPECT_EQ(FWork->GridRows().size(), 3u);
    EXPECT_TRUE(FView.Messages.isEmpty());
}

// The load keeps what detection saw, so that the columns can be explained after it; a profile that
// maps the file leaves nothing to explain, and its fallback to detection does.
TEST_F(MainWorkflowTest, TheLoadKeepsTheDetectionRecord) {
    const QString file = WriteFile("a.csv", kChecking);
    FWork->LoadSourceFile(file);
    const TFinding* date = FWork->Detection().ColumnFinding(&TCSVConfig::DateField);
    ASSERT_NE(date, nullptr);
    // The date column was found by its header words, in the column whose header reads "Date".
    EXPECT_EQ(date->Kind, EEvidence::HeaderWords);
    EXPECT_EQ(date->ColumnName, "Date");
    EXPECT_FALSE(FWork->Detection().Of(EEvidence::SignConvention).empty());

    WriteProfile("This bank", HeaderProfile(u',', "Date", "Amount"));
    FWork->UpdateProfileList();
    FWork->SelectProfile(1);
    FWork->ClearListView();
    FWork->LoadSourceFile(file);
    EXPECT_EQ(FWork->ProfileIndex(), 1);
    // The profile mapped the file itself, so it stays chosen and the detection record holds
    // nothing.
    EXPECT_TRUE(FWork->Detection().Empty());
}

// The window's messages, the clipboard's label and the automatic profile entry are taken from the
// language in force when they are shown; "default" brings the English texts back.
TEST_F(MainWorkflowTest, MessagesAndTheAutomaticEntryFollowTheLanguage) {
    // The guard restores the default language even when an assertion ends the test early, so later
    // tests see English texts.
    struct TBackToDefault {
        ~TBackToDefault() { TNorvexTranslator::Instance().SetLanguage(QStringLiteral("default")); }
    } restore;
    TCSVConfig config;
    ResetCSVConfig(config);
    WriteProfile("Other bank", config);
    FWork->UpdateProfileList();
    FWork->SelectProfile(0);
    ASSERT_EQ(FWork->Profiles(), QStringList({"[auto]", "Other bank"}));

    TNorvexTranslator::Instance().SetLanguage(QStringLiteral("ru"));
    // Retranslating renames the automatic entry only; saved profile names and the selection stay.
    FWork->RetranslateProfileList();
    EXPECT_EQ(FWork->Profiles(), QStringList({"[авто]", "Other bank"}));
    EXPECT_EQ(FWork->ProfileIndex(), 0);
    // Reading the list again keeps the automatic entry chosen, by index, in the new language.
    FWork->UpdateProfileList(); // a profile saved meanwhile: the automatic entry stays chosen
    EXPECT_EQ(FWork->ProfileIndex(), 0);

    FWork->LoadSourceFile(WriteFile("notes.csv", "just some words\nand more words\n"));
    EXPECT_EQ(FView.Messages,
              QStringList({"В этом файле не найдено ни одной операции. Проверьте вкладку «Источник»."}));
    EXPECT_TRUE(FView.HelpTexts.contains(
        "Файл загружен, но банковские операции и операции по кредитной карте не найдены."));
    FWork->LoadClipboardText("Date\tDescription\tAmount\n01/05/2024\tSHOP\t-1.00\n", true);
    // The source label is the translated clipboard name, and the help text counts the one pasted
    // row.
    EXPECT_EQ(FWork->SourceLabel(), "Буфер обмена");
    EXPECT_EQ(FWork->HelpText(),
              "Файл загружен, найдено банковских операций и операций по кредитной карте: 1.");
    // An empty paste with false as its second argument gives the empty-clipboard message.
    FWork->LoadClipboardText(QString(), false);
    EXPECT_EQ(FView.Messages.last(), "Буфер обмена, похоже, пуст. Сначала скопируйте данные в буфер обмена");

    // The account of detection is told in the language too.
    const QStringList explained =
        TDetectionExplanation::Lines("a.csv", FWork->Detection(), FWork->Conf(), 1, QString());
    EXPECT_EQ(explained.first(), "a.csv: что увидело распознавание");
    EXPECT_TRUE(explained.contains("  заголовки столбцов: DATE = \"Date\": заголовок — одно из его слов (строка 1)"))
        << explained.join(u'\n').toStdString();
    EXPECT_TRUE(explained.contains("Решено: разделитель табуляция, таблица со строки 1, с заголовком")) << explained.join(u'\n').toStdString();

    // Back on the default language, the automatic entry and the messages return to their English
    // texts.
    TNorvexTranslator::Instance().SetLanguage(QStringLiteral("default"));
    FWork->RetranslateProfileList();
    EXPECT_EQ(FWork->Profiles().first(), "[auto]");
    FWork->LoadClipboardText(QString(), false);
    EXPECT_EQ(FView.Messages.last(), "Clipboard appears to be empty. Please your data to clipboard first");
    FWork->LoadSourceFile(WriteFile("a.csv", kChecking));
    EXPECT_TRUE(
        FView.HelpTexts.contains("The file is loaded and 3 bank or credit card transactions are found."));
}

TEST_F(MainWorkflowTest, ProfileWinsAndTheWindowsDateOrderOverridesItsOwn) {
    // Day-first dates in a headerless semicolon file that detection would read month-first.
    TCSVConfig config;
    ResetCSVConfig(config);
    config.CFieldSeparator = u';';
    config.CHasHeader = false;
    config.StartLine = 0;
    config.CDateFormat = QStringLiteral("m/d/y");
    config.DateField = QStringLiteral("Field1");
    config.MemoField = QStringLiteral("Field2");
    config.AmountField = QStringLiteral("Field3");
    UseProfile("Semicolons", config);
    // The window's date order overrides the profile's, so 03/02/2024 is read as 3 February 2024.
    FWork->Options().InputDateFormat = QStringLiteral("D/M/Y");
    FWork->LoadSourceFile(WriteFile("a.csv", "03/02/2024;TRAIN;-7.20\n04/02/2024;BUS;-2.00\n"));
    ASSERT_EQ(FWork->GridRows().size(), 2u);
    // The configuration in force shows the overridden order, compared without letter case.
    EXPECT_EQ(FWork->Conf().CDateFormat.toLower(), "d/m/y");
    EXPECT_EQ(QDateTime(TClock::FromOle(FWork->GridRows()[0].Transaction->Date())).date(), QDate(2024, 2, 3));
    EXPECT_EQ(FWork->CurrentProfileName(), "Semicolons");
}

TEST_F(MainWorkflowTest, ReviewMappingProposesTheNextFreeNameAndReparses) {
    TCSVConfig any;
    ResetCSVConfig(any);
    // Mapping1 and Mapping2 exist, so the next free name proposed is Mapping3.
    WriteProfile("Mapping1", any);
    WriteProfile("Mapping2", any);
    FWork->UpdateProfileList();
    FWork->SelectProfile(0); // "[auto]"
    FWork->LoadSourceFile(WriteFile("a.csv", kChecking));

    // Cancelled: nothing written.
    FWork->ReviewMapping();
    EXPECT_EQ(FView.ProposedProfile, "Mapping3");
    EXPECT_FALSE(QFileInfo::exists(FMaker + QStringLiteral("CSV Mappings/Mapping3.csvmap")));

    // Accepted with the detected mapping minus the payee text column: saved, chosen, re-parsed.
    TCSVConfig answer = FWork->Conf();
    answer.MemoField.clear();
    FView.MappingAnswer = &answer;
    // An accepted review saves the profile, chooses it, remembers it in the store and parses again
    // with it.
    FWork->ReviewMapping();
    EXPECT_TRUE(QFileInfo::exists(FMaker + QStringLiteral("CSV Mappings/Mapping3.csvmap")));
    EXPECT_EQ(FWork->CurrentProfileName(), "Mapping3");
    EXPECT_EQ(FStore.ReadString("CurrentProfile", QString()), "Mapping3");
    ASSERT_EQ(FWork->GridRows().size(), 3u);
    // The memo column is no longer mapped, so the raw memo of each row is empty.
    EXPECT_EQ(FWork->GridRows()[0].Transaction->RawMemo(), QString());
}

TEST_F(MainWorkflowTest, ProgressTextAtOnceThenAtMostOncePerSecond) {
    // The tick never advances, so after the first row no second has ever passed.
    std::uint32_t tick = 5000;
    TClock::SetTickSource([&tick] { return tick; });
    QByteArray text = "Date,Description,Amount\n";
    for (int i = 0; i < 5; ++i)
        text += "01/05/2024,SHOP,-1.00\n";
    FWork->LoadSourceFile(WriteFile("a.csv", text));
    // The first row is shown at once; with the clock stopped no later row is.
    EXPECT_EQ(FView.HelpTexts.filter("Loaded row: "), QStringList({"Loaded row: 1"}));
    // The real clock is put back so that later tests are not held at a fixed tick.
    TClock::Reset();
}

TEST_F(MainWorkflowTest, ProgressLooksAtTheClockEvery64RowsFromTheFirstOfEachLoad) {
    // Every look at the clock finds two seconds gone, so every look shows the row count.
    std::uint32_t tick = 5000;
    int looks = 0;
    // Every look advances the clock by 2000 ms, so each look finds more than a second gone and
    // shows the count.
    TClock::SetTickSource([&] {
        ++looks;
        return tick += 2000;
    });
    QByteArray text = "Date,Description,Amount\n";
    for (int i = 0; i < 130; ++i)
        text += "01/05/2024,SHOP,-1.00\n";
    const QString path = WriteFile("a.csv", text);
    for (int load = 0; load < 2; ++load) {
        FView.HelpTexts.clear();
        looks = 0;
        FWork->LoadSourceFile(path);
        // With 130 rows the clock is read at row 1 and then every 64 rows, at 65 and 129; the
        // second load starts counting again from its own first row.
        EXPECT_EQ(FView.HelpTexts.filter("Loaded row: "),
                  QStringList({"Loaded row: 1", "Loaded row: 65", "Loaded row: 129"}))
            << "load " << load;
        // At least three looks, since other code on the way may read the clock too.
        EXPECT_GE(looks, 3);
    }
    TClock::Reset();
}

TEST_F(MainWorkflowTest, ReloadWithoutSourceDoesNothingAndYearChangeRereads) {
    // With no source loaded yet, a re-parse leaves grid and load list empty.
    FWork->ReloadCSVFile();
    EXPECT_TRUE(FWork->GridRows().empty());
    EXPECT_TRUE(FWork->LoadList().isEmpty());

    // The date "01/05" has no year, so the year setting supplies it.
    const QString path = WriteFile("a.csv", "Date,Description,Amount\n01/05,SHOP,-1.00\n");
    FWork->SetFileName(path);
    FWork->LoadSourceFile(path);
    // Setting the year re-reads the source, and the row's date takes 2019.
    FWork->SetYear(2019);
    ASSERT_EQ(FWork->GridRows().size(), 1u);
    EXPECT_EQ(QDateTime(TClock::FromOle(FWork->GridRows()[0].Transaction->Date())).date().year(), 2019);

    // After a paste the file-name box names no file: the grid empties and nothing is read.
    FWork->SetFileName(QString());
    FWork->LoadClipboardText("Date\tDescription\tAmount\n01/05/2024\tSHOP\t-1.00\n", true);
    ASSERT_EQ(FWork->GridRows().size(), 1u);
    EXPECT_EQ(FWork->SourceLabel(), "Clipboard");
    // The re-read follows the file-name box, which names no file after the paste, so the grid
    // empties.
    FWork->SetYear(2020);
    EXPECT_TRUE(FWork->GridRows().empty());

    FWork->LoadClipboardText(QString(), false);
    EXPECT_EQ(FView.Messages.last(), "Clipboard appears to be empty. Please your data to clipboard first");
}

TEST_F(MainWorkflowTest, OutputNameProposal) {
    struct Case {
        const char* box;
        const char* proposal;
    };
    // The extension becomes .qbo; a .qbo source keeps its base name with "-new" added and a
    // lower-case extension; an empty box or the placeholder text gives file1.qbo.
    const Case cases[] = {
        {"/data/march.csv", "march.qbo"},
        {"/data/march.qbo", "march-new.qbo"},
        {"/data/MARCH.QBO", "MARCH-new.qbo"},
        {"/data/statement", "statement.qbo"},
        {"", "file1.qbo"},
        {"Type a file name here or browse and load...", "file1.qbo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        FWork->SetFileName(QString::fromUtf8(c.box));
        EXPECT_EQ(FWork->ProposeOutputFileName(), QString::fromUtf8(c.proposal));
    }
}

TEST_F(MainWorkflowTest, ConvertWritesTheChosenNameAsQboWithDotAmounts) {
    // Comma decimals and a semicolon list separator, so "-1234,50" is read as -1234.5 and the file
    // is semicolon-separated.
    TRegional::SetDecimalSeparator(QChar(u','));
    TRegional::SetListSeparator(QChar(u';'));
    const QString source = WriteFile("march.csv", "Date;Description;Amount\n01/05/2024;SHOP;-1234,50\n");
    FWork->SetFileName(source);
    FWork->LoadSourceFile(source);
    ASSERT_EQ(FWork->GridRows().size(), 1u);

    // The answer ends in .txt, but the file is written as .qbo next to it and out.txt is never
    // created.
    FView.OutputAnswer = FDir.path() + QStringLiteral("/out.txt");
    FWork->Options().OpenAfterSave = true;
    FWork->Convert();
    // The save dialog opens in the source's folder and proposes the source's name with .qbo.
    EXPECT_EQ(FView.DialogFolder, FDir.path() + u'/');
    EXPECT_EQ(FView.DialogProposal, "march.qbo");
    const QString written = FDir.path() + QStringLiteral("/out.qbo");
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray doc = f.readAll();
    // The amount is written with a dot whatever the regional separator is.
    EXPECT_TRUE(doc.contains("<TRNAMT>-1234.50")) << doc.constData();
    EXPECT_FALSE(QFileInfo::exists(FView.OutputAnswer));
    EXPECT_EQ(FView.Opened, QStringList({written}));
    // The writer's separator is reset after the save, so OFX parsing uses the system's separator
    // again.
    EXPECT_EQ(TOFXParser::DecimalSeparator(), QChar()); // the system's separator again

    // The account ID typed in the box is remembered after "Convert".
    FWork->AccountMapping().MappingAccountChange(0, QStringLiteral("12345678"));
    FWork->Convert();
    EXPECT_EQ(FWork->AccountMapping().MemorizedAccounts(), QStringList({"12345678"}));

    // A file that cannot be written: the message, nothing opened.
    FView.Opened.clear();
    // The folder does not exist, so the save fails and nothing is opened.
    FView.OutputAnswer = FDir.path() + QStringLiteral("/no/such/folder/out.qbo");
    FWork->Convert();
    EXPECT_EQ(FView.Messages.last(), "Cannot save to this file");
    EXPECT_TRUE(FView.Opened.isEmpty());
    // The regional settings are put back so later tests read dot decimals.
    TRegional::LoadFromLocale(QStringLiteral("en_US"));
}

// What the writer shortened to stay within OFX limits reaches the window once, in its help text
// (the view's default for the notice); a save that changes nothing says nothing.
TEST_F(MainWorkflowTest, ConvertTellsInTheHelpTextWhatTheWriterChanged) {
    const QString source = WriteFile("april.csv", "Date,Description,Amount\n04/02/2024,SHOP,-12.50\n"
                                                  "04/03/2024,SHOP,-7.00\n");
    FWork->SetFileName(source);
    FWork->LoadSourceFile(source);
    ASSERT_EQ(FWork->GridRows().size(), 2u);
    FView.OutputAnswer = FDir.path() + QStringLiteral("/april.qbo");
    // Ten digits, one more than OFX allows, so the writer keeps the first nine.
    FWork->Options().BankID = QStringLiteral("1234567890");
    FView.HelpTexts.clear();
    FWork->Convert();
    const QString notice = QStringLiteral("Changed to fit OFX: Bank ID 1234567890 has more than the 9 "
                                          "characters OFX allows: written as 123456789.");
    // The notice reaches the help text once and no message box opens.
    EXPECT_EQ(FView.HelpTexts, QStringList{notice});
    EXPECT_EQ(FWork->HelpText(), notice);
    EXPECT_TRUE(FView.Messages.isEmpty()) << FView.Messages.join('\n').toStdString();

    // A one-digit ID fits, so the save leaves the help text untouched.
    FWork->Options().BankID = QStringLiteral("5");
    FView.HelpTexts.clear();
    FWork->Convert();
    EXPECT_EQ(FView.HelpTexts, QStringList());
}

TEST_F(MainWorkflowTest, DocumentGroupsBankBeforeCreditCardInGridOrder) {
    // Two accounts in one file; the second box is made a credit card.
    const QString path = WriteFile("two.csv", "Date,Description,Amount,Account\n"
                                              "01/05/2024,CARD BUY,-10.00,CARD-1\n"
                                              "01/06/2024,SALARY,100.00,BANK-1\n"
                                              "01/07/2024,CARD BUY 2,-20.00,CARD-1\n");
    TCSVConfig config;
    ResetCSVConfig(config);
    config.CFieldSeparator = u',';
    config.CHasHeader = true;
    config.StartLine = 1;
    config.DateField = QStringLiteral("Date");
    config.MemoField = QStringLiteral("Description");
    config.AmountField = QStringLiteral("Amount");
    config.AccountIDField = QStringLiteral("Account");
    UseProfile("Two accounts", config);
    FWork->LoadSourceFile(path);
    ASSERT_EQ(FWork->AccountMapping().Boxes().size(), 2u);
    // The CARD-1 rows come first in the file, so the first box is taken to be theirs; type 2 makes
    // it a credit card.
    FWork->AccountMapping().MappingAccountTypeChange(0, 2); // CREDITCARD

    const QString out = FDir.path() + QStringLiteral("/out.qbo");
    ASSERT_TRUE(FWork->SaveOFXFile(out));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString doc = QString::fromLatin1(f.readAll());
    const qsizetype bank = doc.indexOf("<BANKMSGSRSV1>");
    const qsizetype card = doc.indexOf("<CREDITCARDMSGSRSV1>");
    ASSERT_GE(bank, 0);
    // The bank section comes first even though card rows come first in the grid.
    ASSERT_GT(card, bank);
    EXPECT_LT(doc.indexOf("SALARY"), card);
    // "CARD BUY<" matches only the memo that ends at its closing tag, not "CARD BUY 2", so the
    // card rows keep their grid order.
    EXPECT_LT(doc.indexOf("CARD BUY<"), doc.indexOf("CARD BUY 2"));
    EXPECT_EQ(doc.count("<STMTTRN>"), 3);
    EXPECT_EQ(doc.count("<SECLIST>"), 0);
}

// --- Command line --------------------------------------------------------------------------------

TEST_F(MainWorkflowTest, QuietCommandLineForms) {
    struct Case {
        QStringList args;
        bool quiet;
    };
    // Quiet forms end in a .qbo output (any letter case) after at least one other argument; an
    // output alone, an input alone or an output named ".qbo.txt" is not quiet.
    const Case cases[] = {
        {{"a.csv", "out.qbo"}, true},
        {{"a.csv", "out.QBO"}, true},
        {{"out.qbo"}, false},
        {{"a.csv"}, false},
        {{"Setup", "x", "y.qbo"}, true},
        {{"a.csv", "out.qbo.txt"}, false},
        {{"p", "a.csv", "b.xlsx", "o.qbo"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(TMainWorkflow::isCommandLineQuiet(c.args), c.quiet);
    }
    // Once setup has been attempted, even a quiet form is not quiet; the flag is cleared after so
    // other tests see the default.
    TMainWorkflow::SetSetupAttempted(true);
    EXPECT_FALSE(TMainWorkflow::isCommandLineQuiet({"a.csv", "out.qbo"}));
    TMainWorkflow::SetSetupAttempted(false);
}

TEST_F(MainWorkflowTest, CommandLineProfileInputsAndOutput) {
    TCSVConfig config;
    ResetCSVConfig(config);
    config.CFieldSeparator = u',';
    config.CHasHeader = false;
    config.StartLine = 0;
    config.DateField = QStringLiteral("Field1");
    config.AmountField = QStringLiteral("Field2");
    config.MemoField = QStringLiteral("Field3");
    WriteProfile("MyProfile", config);
    FWork->UpdateProfileList();
    const QString a = WriteFile("a.csv", "01/05/2024,-1.00,ONE\n");
    const QString b = WriteFile("b.csv", "01/06/2024,-2.00,TWO\n");
    const QString out = FDir.path() + QStringLiteral("/out.qbo");

    // Profile + output only: the output is not an output, nothing is written.
    EXPECT_FALSE(FWork->LoadFromCommandLine({"MyProfile", out}));
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(FWork->CurrentProfileName(), "MyProfile");

    // The missing file in the middle is skipped; the other two load under the profile and the
    // output is written.
    EXPECT_TRUE(FWork->LoadFromCommandLine({"MyProfile", a, FDir.path() + "/missing.csv", b, out}));
    EXPECT_TRUE(FWork->LastSaveSucceeded());
    EXPECT_EQ(FWork->CurrentProfileName(), "MyProfile"); // the profile parsed both files
    ASSERT_EQ(FWork->GridRows().size(), 2u);
    EXPECT_EQ(FWork->GridRows()[1].Transaction->Payee(), "TWO");
    // The file-name box names the last input read.
    EXPECT_EQ(FWork->FileName(), b);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(f.readAll()).count("<STMTTRN>"), 2);
    // The conversion discards the source lines and table once it is done.
    EXPECT_TRUE(FWork->SourceLines().isEmpty()) << "a conversion keeps no source lines";
    EXPECT_TRUE(FWork->SourceTableRows().empty()) << "nor a source table";

    // The call itself succeeds; the failed save shows in LastSaveSucceeded and the message.
    EXPECT_TRUE(FWork->LoadFromCommandLine({a, FDir.path() + "/none/out.qbo"}));
    EXPECT_FALSE(FWork->LastSaveSucceeded());
    EXPECT_EQ(FView.Messages.last(), "Cannot save to this file");
}

// A quiet conversion of a large statement cleans payees on a second thread from the parse on: the
// rows get the payees the window's load gives them, dates in descriptions (which only the parsing
// thread may ask about), symbols and rows the parse drops again (no amount) included.
TEST_F(MainWorkflowTest, QuietConversionOfALargeFileFillsThePayeesTheWindowDoes) {
    const QStringList memos = {"POS PURCHASE 5956 STARBUCKS STORE #6326 SEATTLE WA",
                               "ACH CREDIT VENMO CASHOUT 4901163934",
                               "COFFEE SHOP 25/05/2018",
                               QStringLiteral("ACME\u2022STORE 123"),
                               "RECURRING TRANSFER TO SAVINGS",
                               "CHECK 1234"};
    QString text = QStringLiteral("Date,Description,Amount\n");
    // Enough rows to pass the threshold at which payee cleanup runs ahead on its own thread.
    const int rows = int(TPayeeCleanupAhead::kMinimumRows) + 2000;
    for (int i = 0; i < rows; ++i) {
        text +=
            QStringLiteral("01/%1/2024,%2 %3,-1.00\n").arg(i % 28 + 1).arg(memos.at(i % memos.size())).arg(i);
        // Every 500 rows, starting at row 7, a row without an amount is added that the parse
        // drops, so the grid still holds exactly rows entries.
        if (i % 500 == 7) text += QStringLiteral("01/01/2024,NOTICE TO ACME STORE %1,\n").arg(i);
    }
    const QString path = WriteFile("large.csv", text.toUtf8());
    const QString out = FDir.path() + QStringLiteral("/large.qbo");
    const auto payees = [](const TMainWorkflow& work) {
        QStringList list;
        for (const TGridRow& r : work.GridRows())
            list.append(r.Transaction->Payee());
        return list;
    };

    ASSERT_TRUE(FWork->LoadFromCommandLine({path, out}));
    ASSERT_TRUE(FWork->LastSaveSucceeded());
    const QStringList quiet = payees(*FWork);
    ASSERT_EQ(quiet.size(), rows);

    // A second workflow on the same view and store loads the same file the window's way, after
    // StartUp as every workflow needs.
    TMainWorkflow shown(FView);
    shown.StartUp(FStore, FMaker, QString());
    shown.LoadSourceFile(path);
    const QStringList window = payees(shown);
    ASSERT_EQ(window.size(), rows);
    for (int i = 0; i < rows; ++i)
        ASSERT_EQ(quiet[i].toStdString(), window[i].toStdString()) << "row " << i;
    EXPECT_EQ(quiet[0], "STARBUCKS STORE SEATTLE WA");
}

// --- Settings ------------------------------------------------------------------------------------

TEST_F(MainWorkflowTest, FirstStartWritesInstalledOnce) {
    const QString ini = FMaker + QStringLiteral("Tallyrix.ini");
    // The installed date is today's OLE date without its fraction, written as a whole number by
    // the fixture's start.
    const double today = std::floor(TClock::NowOle());
    EXPECT_EQ(IniValue(ini, "main", "installed"), QString::number(static_cast<qint64>(today)));
    EXPECT_TRUE(FWork->FirstRun());
    // A second start on the same store finds the installed key and is not a first run.
    TMainWorkflow second(FView);
    second.StartUp(FStore, FMaker, QString());
    EXPECT_FALSE(second.FirstRun());
    EXPECT_FALSE(second.Options().OpenAfterSave);
    EXPECT_EQ(second.Options().INTUBID, "3000");
    EXPECT_TRUE(second.Options().ForceCurrency);
    TMainWorkflow canadian(FView);
    // With "ca" as the third argument, the defaults become INTUBID 2 and CAD without forced
    // currency.
    canadian.StartUp(FStore, FMaker, QStringLiteral("ca"));
    EXPECT_EQ(canadian.Options().INTUBID, "2");
    EXPECT_EQ(canadian.Options().Currency, "CAD");
    EXPECT_FALSE(canadian.Options().ForceCurrency);
}

TEST_F(MainWorkflowTest, SettingsRoundTripInCloseOrder) {
    TMainOptions& o = FWork->Options();
    o.InputDateFormat = QStringLiteral("D/M/Y");
    o.OutputEncoding = QStringLiteral("Unicode");
    o.Currency = QStringLiteral("EUR");
    o.ForceCurrency = false;
    o.BankID = QStringLiteral("021000021");
    o.INTUBID = QStringLiteral("10898");
    o.ChargesWithdrawals = 1;
    o.ShowDates = QStringLiteral("DD.MM.YYYY");
    // The same ID with and without spaces counts once in the remembered list.
    FWork->INTUBIDEdited(QStringLiteral(" 10898 "));
    FWork->INTUBIDEdited(QStringLiteral("10898"));
    FWork->MappingTables().Payee.AddRow(QStringLiteral("AMAZON*"), QStringLiteral("Amazon"));
    // An empty payee row and a category row without an output are not saved: the payee count is 1
    // and the category keys are absent.
    FWork->MappingTables().Payee.AddRow(QString(), QString());
    FWork->MappingTables().Category.AddRow(QStringLiteral("Dining"), QString());
    FWork->AccountMapping().SetMemorizedAccounts({"111", "222"});
    FWork->SaveSettings(FStore);

    const QString ini = FMaker + QStringLiteral("Tallyrix.ini");
    EXPECT_EQ(IniValue(ini, "main", "payeemapping"), "1");
    EXPECT_EQ(IniValue(ini, "main_payeemapping", "0"), "AMAZON*=Amazon");
    EXPECT_EQ(IniValue(ini, "main", "categorymapping"), "<missing>");
    EXPECT_TRUE(IniKeys(ini, "main_categorymapping").isEmpty());
    // Neither an unlisted bank ID list nor the automatic profile choice leaves a key.
    EXPECT_EQ(IniValue(ini, "main", "BankIDList"), "<missing>");
    EXPECT_EQ(IniValue(ini, "main", "CurrentProfile"), "<missing>");
    EXPECT_EQ(IniValue(ini, "main", "INTUBIDList"), "1");
    // Remembered accounts are numbered from 0, so key "1" holds the second one.
    EXPECT_EQ(IniValue(ini, "main_memorizedaccountids", "1"), "222");

    // The keys of "main" appear in the order of the close.
    const QStringList keys = IniKeys(ini, "main");
    const QStringList order = {
        "inputdateformat", "OpenAfterSave",       "DefaultCurrency",     "INTUBID",
        "formtop",         "Maximized",           "creditcardswitch",    "inputencoding",
        "payeemapping",    "PayeeMapping.height", "memorizedaccountids", "showdates"};
    qsizetype previous = -1;
    // Every key must exist and each must come after the previous; a missing key's -1 fails against
    // the -1 start.
    for (const QString& key : order) {
        SCOPED_TRACE(key.toStdString());
        const qsizetype at = keys.indexOf(key);
        EXPECT_GT(at, previous);
        previous = at;
    }

    TMainWorkflow next(FView);
    next.StartUp(FStore, FMaker, QString());
    // Remembered accounts are read by their own call, not by StartUp.
    next.ReadRememberedAccounts(FStore);
    EXPECT_EQ(next.Options().InputDateFormat, "D/M/Y");
    EXPECT_EQ(next.Options().OutputEncoding, "Unicode");
    EXPECT_EQ(next.Options().Currency, "EUR");
    EXPECT_FALSE(next.Options().ForceCurrency);
    EXPECT_EQ(next.Options().BankID, "021000021");
    EXPECT_EQ(next.Options().INTUBID, "10898");
    EXPECT_EQ(next.Options().ChargesWithdrawals, 1);
    EXPECT_EQ(next.Options().ShowDates, "DD.MM.YYYY");
    EXPECT_EQ(next.MappingTables().Payee.Lines(), QStringList({"AMAZON*=Amazon"}));
    EXPECT_EQ(next.AccountMapping().MemorizedAccounts(), QStringList({"111", "222"}));

    // Stored choices that are not list items select the first item.
    FStore.WriteString("inputdateformat", "Q/R/S");
    FStore.WriteString("DefaultCurrency", "XYZ");
    TMainWorkflow odd(FView);
    odd.StartUp(FStore, FMaker, QString());
    EXPECT_EQ(odd.Options().InputDateFormat, "M/D/Y");
    QStringList currencies;
    TOFXParser::FillCurrencies(currencies);
    EXPECT_EQ(odd.Options().Currency, currencies.first());
}

// --- Output encoding ------------------------------------------------------------------------------

// Thirteen rows; the payees of rows 3, 7 and 12 are Russian.
QByteArray StatementWithRussianRows() {
    QByteArray text = "Date,Description,Amount\n";
    for (int row = 1; row <= 13; ++row) {
        const bool russian = row == 3 || row == 7 || row == 12;
        // Each row is day row of January 2024 with amount -row, and rows 3, 7 and 12 get a
        // Cyrillic payee.
        text += "01/" + QByteArray::number(row).rightJustified(2, '0') + "/2024," +
                (russian ? QByteArray("Магазин ") : QByteArray("SHOP ")) + QByteArray::number(row) + ",-" +
                QByteArray::number(row) + ".00\n";
    }
    return text;
}

// The header's CHARSET of a written file.
QString Charset(const QString& file) {
    // Sentinels tell an unreadable file from one whose header has no CHARSET line.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<unreadable>");
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("CHARSET:")) return QString::fromLatin1(line.mid(8).trimmed());
    return QStringLiteral("<none>");
}

// Never chosen, the encoding is the one that holds the rows and nothing is said of it on the way;
// a chosen one stands, and the rows that lose letters in it are named once, in the order shown.
TEST_F(MainWorkflowTest, OutputEncodingIsPickedUntilChosenAndAChoiceNamesTheRowsThatLoseLetters) {
    struct Case {
        const char* chosen;
        std::vector<int> unchecked; // grid rows (from 1)
        const char* written;
        const char* charset;
        const char* notice;
    };
    // Without a choice, Western would lose the Cyrillic rows, so Unicode is picked silently; once
    // those rows are all unchecked, Western holds everything and is picked.
    const Case cases[] = {
        {"", {}, "Unicode", "CSUNICODE", ""},
        {"Unicode", {}, "Unicode", "CSUNICODE", ""},
        {"Western",
         {},
         "Western",
         "1252",
         "Rows 3, 7 and 12 lose letters the output encoding Western cannot hold; choose Unicode to keep "
         "them."},
        {"Western", {7}, "Western", "1252",
         "Rows 3 and 12 lose letters the output encoding Western cannot hold; choose Unicode to keep them."},
        {"Hebrew", {3, 7}, "Hebrew", "1255",
         "Row 12 loses letters the output encoding Hebrew cannot hold; choose Unicode to keep them."},
        // Windows-932 has the Cyrillic letters.
        {"Japanese", {}, "Japanese", "932", ""},
        // Unchecked rows are not written: nothing of theirs is lost.
        {"Western", {3, 7, 12}, "Western", "1252", ""},
        {"", {3, 7, 12}, "Western", "1252", ""},
    };
    const QString source = WriteFile("russian.csv", StatementWithRussianRows());
    FWork->LoadSourceFile(source);
    ASSERT_EQ(FWork->GridRows().size(), 13u);
    const QString out = FDir.path() + QStringLiteral("/out.qbo");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " without " + std::to_string(c.unchecked.size()) + " rows");
        // Rows in the case count from 1 and SetRowChecked takes 0-based indices; each row is
        // checked unless listed.
        for (int row = 1; row <= 13; ++row)
            FWork->SetRowChecked(row - 1, std::find(c.unchecked.begin(), c.unchecked.end(), row) ==
                                              c.unchecked.end());
        FWork->Options().OutputEncoding = QString::fromLatin1(c.chosen);
        FView.HelpTexts.clear();
        // The chosen encoding takes effect through ApplyOutputSettings before the save.
        FWork->ApplyOutputSettings();
        ASSERT_TRUE(FWork->SaveOFXFile(out));
        EXPECT_EQ(FWork->SavedEncoding(), c.written);
        EXPECT_EQ(Charset(out), c.charset);
        const QStringList notices = *c.notice ? QStringList{QString::fromUtf8(c.notice)} : QStringList();
        EXPECT_EQ(FView.HelpTexts, notices);
        EXPECT_EQ(FWork->Options().OutputEncoding, c.chosen) << "a save never makes a choice";
    }
}

// Past twenty rows the rest are counted; the sentence is in the language in force.
TEST_F(MainWorkflowTest, LostLettersMessageNamesTwentyRowsAndCountsTheRest) {
    struct TBackToDefault {
        ~TBackToDefault() { TNorvexTranslator::Instance().SetLanguage(QStringLiteral("default")); }
    } restore;
    TMainWorkflow::TEncodingFit fit;
    fit.Encoding = QStringLiteral("Western");
    // No losing rows gives no message.
    EXPECT_EQ(TMainWorkflow::LostLettersMessage(fit), QString());
    for (int row = 1; row <= TMainWorkflow::kNamedRows; ++row)
        fit.LosingRows.push_back(row * 2);
    // Twenty rows are named and 4980 + 20 are counted, so the text ends "and 4980 more".
    fit.LosingCount = 4980 + TMainWorkflow::kNamedRows;
    EXPECT_EQ(TMainWorkflow::LostLettersMessage(fit),
              "Rows 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40 and 4980 more "
              "lose letters the output encoding Western cannot hold; choose Unicode to keep them.");
    // The German text has its own forms for one row and for several.
    TNorvexTranslator::Instance().SetLanguage(QStringLiteral("de"));
    fit.LosingRows = {5};
    fit.LosingCount = 1;
    EXPECT_EQ(TMainWorkflow::LostLettersMessage(fit),
              "In Zeile 5 gehen Buchstaben verloren, die die Ausgabekodierung Western nicht darstellen kann; "
              "wählen Sie Unicode, um sie zu erhalten.");
    fit.LosingRows = {5, 9};
    // Two named rows of three losing ones leave one counted as "1 weiteren".
    fit.LosingCount = 3;
    EXPECT_EQ(TMainWorkflow::LostLettersMessage(fit),
              "In den Zeilen 5, 9 und 1 weiteren gehen Buchstaben verloren, die die Ausgabekodierung Western "
              "nicht darstellen kann; wählen Sie Unicode, um sie zu erhalten.");
}

// "Convert" tells in the help text which encoding it picked when that is not Western.
TEST_F(MainWorkflowTest, ConvertTellsWhichEncodingItPicked) {
    const QString source = WriteFile("russian.csv", StatementWithRussianRows());
    FWork->SetFileName(source);
    FWork->LoadSourceFile(source);
    FView.OutputAnswer = FDir.path() + QStringLiteral("/russian.qbo");
    FView.HelpTexts.clear();
    FWork->Convert();
    // No encoding was chosen and Western cannot hold the Cyrillic payees, so Unicode is picked and
    // named.
    EXPECT_EQ(FView.HelpTexts,
              QStringList{"Written in Unicode: Western cannot hold every letter of the payees and memos."});
    // The second load adds three rows after the thirteen; unchecking indices 0 to 12 leaves only
    // the three Latin rows to write.
    FWork->LoadSourceFile(WriteFile("a.csv", kChecking));
    for (int row = 0; row < 13; ++row)
        FWork->SetRowChecked(row, false);
    FView.HelpTexts.clear();
    FWork->Convert();
    // Western holds those rows, and it is not worth a note.
    EXPECT_EQ(FWork->SavedEncoding(), "Western");
    EXPECT_EQ(FView.HelpTexts, QStringList());
}

// The setting is written once the user chose an encoding, and removed when the choice is left to
// each save again; a stored value, from any version, is a choice.
TEST_F(MainWorkflowTest, OutputEncodingIsStoredOnlyWhenChosen) {
    const QString ini = FMaker + QStringLiteral("Tallyrix.ini");
    EXPECT_EQ(FWork->Options().OutputEncoding, QString());
    // Never chosen, the encoding leaves no key in the file.
    FWork->SaveSettings(FStore);
    EXPECT_EQ(IniValue(ini, "main", "ofxoutputencoding"), "<missing>");

    struct Case {
        const char* stored; // nullptr: removed
        const char* chosen;
    };
    const Case cases[] = {
        {"Western", "Western"}, {"Japanese", "Japanese"}, {"Klingon", "Western"}, {"", "Western"}, {nullptr, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(removed)");
        if (c.stored)
            FStore.WriteString("ofxoutputencoding", QString::fromUtf8(c.stored));
        else
            FStore.DeleteValue("ofxoutputencoding");
        TMainWorkflow next(FView);
        next.StartUp(FStore, FMaker, QString());
        EXPECT_EQ(next.Options().OutputEncoding, c.chosen);
        next.SaveSettings(FStore);
        EXPECT_EQ(IniValue(ini, "main", "ofxoutputencoding"), *c.chosen ? c.chosen : "<missing>");
    }
}

} // namespace
} // namespace tallyrix
