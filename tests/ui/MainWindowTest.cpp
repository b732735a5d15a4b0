// The main window driven through its controls' names, with every dialog answered by the test.

#include "UiTestSupport.h"

#include "model/ParsedTransaction.h"
#include "model/ParsedTransactionView.h"
#include "settings/IniFile.h"
#include "ui/GridModels.h"
#include "workflow/ConversionCheck.h"
#include "workflow/HintHelper.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace tallyrix {
namespace {

// Three rows whose amounts and payees sort in different orders. By amount the order is grocery,
// coffee, payroll; by payee it is coffee, grocery, payroll.
const QByteArray kMarch = "Date,Description,Amount\n"
                          "03/01/2024,COFFEE SHOP,-4.50\n"
                          "03/02/2024,PAYROLL DEPOSIT,1500.00\n"
                          "03/03/2024,GROCERY STORE,-82.13\n";
const QByteArray kApril = "Date,Description,Amount\n"
                          "04/01/2024,RENT,-900.00\n"
                          "04/02/2024,BOOKS,-12.00\n";

// Helpers that read the grid by column caption and drive the window as a user would.
class MainWindowTest : public MainWindowFixture {
protected:
    QTableView* Grid() { return Find<QTableView>("lvImport"); }
    int Rows() { return Grid()->model()->rowCount(); }
    // The column is looked up by caption in the view's header. An unknown caption gives column -1,
    // whose invalid index reads as an empty string.
    QString Cell(int row, const QString& caption) {
        const int column = static_cast<int>(TParsedTransactionView::Header().indexOf(caption));
        return Grid()->model()->index(row, column).data().toString();
    }
    QStringList Column(const QString& caption) {
        QStringList out;
        for (int r = 0; r < Rows(); ++r)
            out.append(Cell(r, caption));
        return out;
    }
    // The file list is queued as the answer of the next open dialog, so it must be pushed before
    // the click that opens it.
    void Load(const QStringList& files) {
        FDialogs->OpenAnswers.push_back(files);
        QTest::mouseClick(Find<QPushButton>("btReadFile"), Qt::LeftButton);
    }
    // The selection spans every column of the rows, and ClearAndSelect replaces any earlier
    // selection.
    void SelectRows(int first, int last) {
        QItemSelection selection(Grid()->model()->index(first, 0),
                                 Grid()->model()->index(last, Grid()->model()->columnCount() - 1));
        Grid()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    // Matches a prefix against every recorded event, not just the last one.
    bool EventsContain(const QString& prefix) {
        for (const QString& e : FDialogs->Events)
            if (e.startsWith(prefix)) return true;
        return false;
    }
};

TEST_F(MainWindowTest, BrowseWithTwoFilesNumbersTheRowsOfBothAndShowsTheLastFile) {
    Start();
    // The tester checks the model's signals and indexes throughout the load, reporting problems as
    // warnings rather than failing the test.
    QAbstractItemModelTester tester(Grid()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    const QString march = WriteFile(QStringLiteral("march.csv"), kMarch);
    const QString april = WriteFile(QStringLiteral("april.csv"), kApril);
    Load({march, april});
    ASSERT_EQ(Rows(), 5);
    // Row numbers run on across files: the two April rows are 4 and 5 rather than 1 and 2.
    EXPECT_EQ(Column(QStringLiteral("Row #")), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Cell(3, QStringLiteral("Name (Payee/r)")), QStringLiteral("RENT"));
    EXPECT_EQ(Find<QLineEdit>("edFileName")->text(), april);
    EXPECT_TRUE(Find<QPushButton>("btReviewMapping")->isEnabled());
    // Loaded rows start checked.
    EXPECT_EQ(Grid()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // The source table shows the last file's rows, split into its columns.
    QTableView* source = Find<QTableView>("CSVView");
    // Two rows: April's data lines without the header line, with the description in column 1.
    ASSERT_EQ(source->model()->rowCount(), 2);
    EXPECT_EQ(source->model()->index(0, 1).data().toString(), QStringLiteral("RENT"));
}

TEST_F(MainWindowTest, PasteLoadsTheClipboardAndAnEmptyClipboardIsReported) {
    Start();
    // An empty clipboard is reported and loads nothing.
    QGuiApplication::clipboard()->setText(QString());
    QTest::mouseClick(Find<QPushButton>("btPasteFromClipboard"), Qt::LeftButton);
    EXPECT_TRUE(EventsContain(QStringLiteral("message: Clipboard appears to be empty")));
    EXPECT_EQ(Rows(), 0);

    QGuiApplication::clipboard()->setText(
        QStringLiteral("Date\tDescription\tAmount\n03/01/2024\tCOFFEE\t-4.50\n03/02/2024\tSALARY\t1500.00\n"));
    QTest::mouseClick(Find<QPushButton>("btPasteFromClipboard"), Qt::LeftButton);
    ASSERT_EQ(Rows(), 2);
    // Tab-separated text is read like a file, and amounts are shown with digit grouping: 1500.00
    // appears as 1,500.00.
    EXPECT_EQ(Column(QStringLiteral("Amount")), QStringList({"-4.50", "1,500.00"}));
}

TEST_F(MainWindowTest, PositiveChargesReparseAndSelectionBarActions) {
    Start();
    Load({WriteFile(QStringLiteral("march.csv"), kMarch)});
    // Positive charges flip every sign on a reparse: -4.50 becomes 4.50 and 1500.00 becomes
    // -1,500.00. Negative restores the file's signs.
    Find<QRadioButton>("rbCreditCardSwitchPositive")->click();
    EXPECT_EQ(Column(QStringLiteral("Amount")), QStringList({"4.50", "-1,500.00", "82.13"}));
    Find<QRadioButton>("rbCreditCardSwitchNegative")->click();
    EXPECT_EQ(Column(QStringLiteral("Amount")), QStringList({"-4.50", "1,500.00", "-82.13"}));

    QWidget* bar = Find<QWidget>("SelectedPanel");
    // The selection bar stays hidden until rows are selected.
    EXPECT_TRUE(bar->isHidden());
    SelectRows(0, 1);
    EXPECT_FALSE(bar->isHidden());
    // Uncheck acts on the selected rows 0 and 1 only, so row 2 stays checked.
    QTest::mouseClick(Find<QPushButton>("btUncheck"), Qt::LeftButton);
    EXPECT_EQ(Grid()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(Grid()->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Only rows 0 and 1 change sign; row 2 keeps -82.13.
    QTest::mouseClick(Find<QPushButton>("btChangeSign"), Qt::LeftButton);
    EXPECT_EQ(Column(QStringLiteral("Amount")), QStringList({"4.50", "-1,500.00", "-82.13"}));
    // The selection survives the refresh, so a second click undoes the first.
    QTest::mouseClick(Find<QPushButton>("btChangeSign"), Qt::LeftButton);
    EXPECT_EQ(Column(QStringLiteral("Amount")), QStringList({"-4.50", "1,500.00", "-82.13"}));
    QTest::mouseClick(Find<QPushButton>("btCheck"), Qt::LeftButton);
    EXPECT_EQ(Grid()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // A double click changes the sign of that row only.
    Q_EMIT Grid()->doubleClicked(Grid()->model()->index(2, 3));
    EXPECT_EQ(Column(QStringLiteral("Amount")), QStringList({"-4.50", "1,500.00", "82.13"}));
}

TEST_F(MainWindowTest, SortingByAmountAndPayeeAndConvertWritesInTheSortedOrder) {
    Start();
    Load({WriteFile(QStringLiteral("march.csv"), kMarch)});
    const int amount = static_cast<int>(TParsedTransactionView::Header().indexOf(QStringLiteral("Amount")));
    const int payee = static_cast<int>(TParsedTransactionView::Header().indexOf(QStringLiteral("Name (Payee/r)")));
    // Amounts sort by value, not by their text: -82.13, then -4.50, then 1,500.00.
    Grid()->sortByColumn(amount, Qt::AscendingOrder);
    EXPECT_EQ(Column(QStringLiteral("Amount")), QStringList({"-82.13", "-4.50", "1,500.00"}));
    Grid()->sortByColumn(amount, Qt::DescendingOrder);
    EXPECT_EQ(Column(QStringLiteral("Amount")), QStringList({"1,500.00", "-4.50", "-82.13"}));
    Grid()->sortByColumn(payee, Qt::AscendingOrder);
    EXPECT_EQ(Column(QStringLiteral("Name (Payee/r)")),
              QStringList({"COFFEE SHOP", "GROCERY STORE", "PAYROLL DEPOSIT"}));

    const QString out = FDir.path() + QStringLiteral("/sorted.qbo");
    // The queued path is the answer the save dialog gives.
    FDialogs->SaveAnswers.push_back(out);
    QTest::mouseClick(Find<QPushButton>("btSave"), Qt::LeftButton);
    // The name proposed in the save dialog comes from the loaded file, march.csv becoming
    // march.qbo.
    EXPECT_TRUE(EventsContain(QStringLiteral("save: march.qbo")));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Amounts are written without grouping. Their positions in the file show the rows were written
    // in the grid's payee order: coffee, grocery, payroll.
    const qsizetype coffee = text.indexOf("<TRNAMT>-4.50"), grocery = text.indexOf("<TRNAMT>-82.13"),
                    payroll = text.indexOf("<TRNAMT>1500.00");
    // Checked first, so a missing coffee row fails here instead of passing the order checks with
    // -1.
    ASSERT_GE(coffee, 0);
    EXPECT_LT(coffee, grocery);
    EXPECT_LT(grocery, payroll);
}

TEST_F(MainWindowTest, ConvertProposesANameFromTheFileNameBox) {
    Start();
    // Nothing loaded: nothing to convert, no dialog.
    QTest::mouseClick(Find<QPushButton>("btSave"), Qt::LeftButton);
    EXPECT_FALSE(EventsContain(QStringLiteral("save:")));

    QGuiApplication::clipboard()->setText(QStringLiteral("Date\tDescription\tAmount\n03/01/2024\tCOFFEE\t-4.50\n"));
    QTest::mouseClick(Find<QPushButton>("btPasteFromClipboard"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>("btSave"), Qt::LeftButton);
    // Pasted rows have no file name, so file1.qbo is proposed.
    EXPECT_TRUE(EventsContain(QStringLiteral("save: file1.qbo")));

    QLineEdit* box = Find<QLineEdit>("edFileName");
    box->clear();
    // When the box already names a .qbo file, the proposal is that name with "-new" added before
    // the extension.
    QTest::keyClicks(box, QStringLiteral("march.qbo"));
    QTest::mouseClick(Find<QPushButton>("btSave"), Qt::LeftButton);
    EXPECT_TRUE(EventsContain(QStringLiteral("save: march-new.qbo")));
}

TEST_F(MainWindowTest, AccountBoxChoicesAreRememberedByBoxNumber) {
    Start();
    const QString march = WriteFile(QStringLiteral("march.csv"), kMarch);
    Load({march});
    // One group box, titled Default, for the single account of the file. It holds two combos: the
    // account number, proposed as 10000001, and the type, proposed as CHECKING.
    auto boxes = Find<QWidget>("paAccounts")->findChildren<QGroupBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->title(), QStringLiteral("Default"));
    auto combos = boxes[0]->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 2);
    EXPECT_EQ(combos[0]->currentText(), QStringLiteral("10000001"));
    EXPECT_EQ(combos[1]->currentText(), QStringLiteral("CHECKING"));
    combos[0]->setEditText(QStringLiteral("12345678"));
    // setCurrentIndex does not emit activated, so the test emits it as a user's pick would. Index
    // 2 is CREDITCARD.
    combos[1]->setCurrentIndex(2);
    Q_EMIT combos[1]->activated(2);

    // The old boxes are deleted later, so posted deletions are run first. Otherwise findChildren
    // would count them with the new box.
    Load({march});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    boxes = Find<QWidget>("paAccounts")->findChildren<QGroupBox*>();
    ASSERT_EQ(boxes.size(), 1);
    combos = boxes[0]->findChildren<QComboBox*>();
    // After the reload, the new box shows what was chosen in box one.
    EXPECT_EQ(combos[0]->currentText(), QStringLiteral("12345678"));
    EXPECT_EQ(combos[1]->currentText(), QStringLiteral("CREDITCARD"));
}

TEST_F(MainWindowTest, INTUBIDDropDownAndRegionalButtons) {
    Start();
    QComboBox* intu = Find<QComboBox>("edINTUBID");
    // Edits the text and signals the end of editing, as leaving the box would.
    const auto enter = [&](const QString& text) {
        intu->setEditText(text);
        Q_EMIT intu->lineEdit()->editingFinished();
    };
    // Surrounding spaces are trimmed, so both entries are the same ID and the list holds it once.
    enter(QStringLiteral(" 1234 "));
    enter(QStringLiteral("1234"));
    EXPECT_EQ(intu->count(), 1);
    // Ten more IDs: the list keeps at most ten, newest first, so 5009 is at the top and 1234 is
    // gone.
    for (int i = 0; i < 10; ++i)
        enter(QString::number(5000 + i));
    ASSERT_EQ(intu->count(), 10);
    EXPECT_EQ(intu->itemText(0), QStringLiteral("5009"));
    EXPECT_EQ(intu->findText(QStringLiteral("1234")), -1); // the oldest went

    QCheckBox* force = Find<QCheckBox>("ForceCurrency");
    force->setChecked(false);
    // Canada sets ID 2 and CAD but leaves ForceCurrency unchecked. US sets 3000 and USD and checks
    // it.
    QTest::mouseClick(Find<QPushButton>("btSetCanadaINTUBID"), Qt::LeftButton);
    EXPECT_EQ(intu->currentText(), QStringLiteral("2"));
    EXPECT_EQ(Find<QComboBox>("edOFXCurrency")->currentText(), QStringLiteral("CAD"));
    EXPECT_FALSE(force->isChecked());
    QTest::mouseClick(Find<QPushButton>("btSetUSINTUBID"), Qt::LeftButton);
    EXPECT_EQ(intu->currentText(), QStringLiteral("3000"));
    EXPECT_EQ(Find<QComboBox>("edOFXCurrency")->currentText(), QStringLiteral("USD"));
    EXPECT_TRUE(force->isChecked());
    EXPECT_EQ(FWindow->Workflow().Options().INTUBID, QStringLiteral("3000"));
}

TEST_F(MainWindowTest, TooltipsAndHelpPanelFollowTheControlUnderTheMouse) {
    Start();
    QLabel* help = Find<QLabel>("laHelpHint");
    struct Case {
        const char* control;
        const char* hintStart; // empty: no tooltip, the default text in the panel
    } cases[] = {
        {"AllowEmptyName", "QBO/QFX/OFX files require name"},
        {"btSetUSINTUBID", "INTU.BID defines bank label"},
        {"edOFXBalance", "Balance is not important"},
        {"laOFXBankID", "Bank ID can be any number"},
        {"cbInputDateFormat", "Check with your accounting software"},
        {"ForceCurrency", "Currency should USD"},
        {"DuplicateMemoPayee", "When payee or memo is missing"},
        {"InputEncoding", "For non-lating characters"},
        {"rgCreditCardSwitch", "Expenses must be negative"},
        {"ckNoBodyDetection", "Some CSV files have additional info"},
        {"ckOpenAfterSave", "Set \"Open After Save\""},
        {"lvImport", ""},
    };
    for (const Case& c : cases) {
        QWidget* w = Find<QWidget>(c.control);
        ASSERT_NE(w, nullptr);
        // A tooltip event at a point inside the control, sent straight to it, as hovering would
        // send.
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &event);
        // An empty hintStart means the panel falls back to the default hint.
        if (*c.hintStart) {
            EXPECT_TRUE(help->text().startsWith(QString::fromUtf8(c.hintStart))) << c.control << ": "
                                                                                  << help->text().toStdString();
        } else {
            EXPECT_EQ(help->text(), THintHelper::DefaultHint()) << c.control;
        }
    }
}

// The first start shows the notice before the open dialog. A later start in the same fixture shows
// only the dialog. A file named on the command line is loaded without any dialog.
TEST_F(MainWindowTest, FirstStartShowsTheNoticeBeforeTheOpenDialogLaterStartsOnlyTheDialog) {
    Start();
    // Only dialog and open events are kept, so their order can be checked.
    std::vector<QString> first;
    for (const QString& e : FDialogs->Events)
        if (e.startsWith(u"dialog:") || e.startsWith(u"open:")) first.push_back(e);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], QStringLiteral("dialog: TConverterFirstNotice"));
    EXPECT_TRUE(first[1].startsWith(QStringLiteral("open: ")));
    CloseWindow();

    FDialogs->Events.clear();
    Start();
    EXPECT_FALSE(EventsContain(QStringLiteral("dialog: TConverterFirstNotice")));
    EXPECT_TRUE(EventsContain(QStringLiteral("open: ")));
    CloseWindow();

    // A file named on the command line is loaded and no dialog opens.
    FDialogs->Events.clear();
    Start({WriteFile(QStringLiteral("march.csv"), kMarch)});
    EXPECT_FALSE(EventsContain(QStringLiteral("open: ")));
    EXPECT_EQ(Rows(), 3);
}

TEST_F(MainWindowTest, DroppedFilesLoadLikeBrowseAndAboutLinksTheProductPage) {
    Start();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(WriteFile(QStringLiteral("march.csv"), kMarch)),
                  QUrl::fromLocalFile(WriteFile(QStringLiteral("april.csv"), kApril))});
    // The system's order: the drag enters the window, then the files are dropped.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drag must be accepted on enter for the drop to be delivered as a load.
    QApplication::sendEvent(FWindow.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(FWindow.get(), &drop);
    // Both dropped files load, 3 + 2 rows, as Browse with two files does.
    EXPECT_EQ(Rows(), 5);

    QString link;
    // OnExec reads the About window's link label before accepting.
    FDialogs->OnExec = [&](QDialog& dialog) {
        if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("laProductPage"))) link = label->text();
        return int(QDialog::Accepted);
    };
    FWindow->findChild<QAction*>(QStringLiteral("mnAbout"))->trigger();
    EXPECT_TRUE(EventsContain(QStringLiteral("dialog: TfmAbout")));
    // The label text is HTML, so the ampersands in the link appear as &amp;.
    EXPECT_TRUE(link.contains(QStringLiteral(
        "https://product.test/?utm_source=app-win&amp;utm_campaign=about&amp;utm_medium=Tallyrix-1.2.3")))
        << link.toStdString();
}

TEST_F(MainWindowTest, RowsWithoutADateFromTheFileAreMarkedUncheckedAndCounted) {
    Start();
    // The middle row's date field reads "pending", which gives no date.
    Load({WriteFile(QStringLiteral("pending.csv"), "Date,Description,Amount\n"
                                                   "03/01/2024,COFFEE,-4.50\n"
                                                   "pending,BOOKS,-12.00\n"
                                                   "03/03/2024,RENT,-900.00\n")});
    ASSERT_EQ(Rows(), 3);
    const auto index = [&](int row) { return Grid()->model()->index(row, 1); };
    // The dateless row is unchecked, coloured and given a tooltip; a dated row gets none of these.
    EXPECT_EQ(Grid()->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(Grid()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(index(1).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(index(0).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(index(1).data(Qt::ToolTipRole).toString().isEmpty());
    // The help panel counts the dateless rows: 1 here.
    EXPECT_TRUE(Find<QLabel>("laHelpHint")->text().startsWith(QStringLiteral("No date could be read for 1 row(s)")));
}

// A statement with a running balance: the help text names the row whose amount disagrees with the
// bank's balance, and the grid marks that row (colour and tooltip) and no other.
TEST_F(MainWindowTest, TheBalanceProofIsInTheHelpTextAndTheDifferingRowIsMarked) {
    Start();
    QAbstractItemModelTester tester(Grid()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    Load({QStringLiteral(TALLYRIX_TEST_DATA "/checks/balance_oldest_first_row5_wrong.csv")});
    // Eight rows, of which the message counts seven.
    ASSERT_EQ(Rows(), 8);
    EXPECT_EQ(Find<QLabel>("laHelpHint")->text(),
              QStringLiteral("The amounts agree with the bank's balance on 6 of 7 rows (row 5 differs)."));
    for (int row = 0; row < Rows(); ++row) {
        SCOPED_TRACE(row);
        const QModelIndex cell = Grid()->model()->index(row, 2);
        // Grid row 4 is Row # 5. Only its cell in column 2 is coloured and carries the hint.
        EXPECT_EQ(cell.data(Qt::BackgroundRole).isValid(), row == 4);
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), row == 4 ? TConversionCheck::DiffersHint() : QString());
    }
    // Sorted newest first, the mark stays with its transaction.
    Grid()->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(Cell(3, QStringLiteral("Row #")), QStringLiteral("5"));
    EXPECT_TRUE(Grid()->model()->index(3, 2).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(Grid()->model()->index(4, 2).data(Qt::BackgroundRole).isValid());
}

TEST_F(MainWindowTest, LoneOutputNameOnlyFillsTheFileNameBox) {
    // A lone .qbo name on the command line only fills the file name box: no rows, and no open
    // dialog.
    Start({QStringLiteral("out.qbo")});
    EXPECT_EQ(Find<QLineEdit>("edFileName")->text(), QStringLiteral("out.qbo"));
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(EventsContain(QStringLiteral("open: ")));
}

TEST_F(MainWindowTest, MappingDialogRoundTripWritesAProfileAndReparsesWithIt) {
    Start();
    // Two amount-like columns: the user maps the second one.
    Load({WriteFile(QStringLiteral("two.csv"), "Date,Description,Amount,Fee\n"
                                               "03/01/2024,COFFEE,-4.50,-1.00\n"
                                               "03/02/2024,BOOKS,-12.00,-2.00\n")});
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(0, QStringLiteral("Amount")), QStringLiteral("-4.50"));
    // The dialog proposes the Amount column and the name Mapping1. The test maps Fee instead, and
    // checks that a blank name disables Save.
    FDialogs->OnExec = [](QDialog& dialog) {
        auto* amount = dialog.findChild<QComboBox*>(QStringLiteral("AmountField"));
        auto* memo = dialog.findChild<QComboBox*>(QStringLiteral("MemoField"));
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("edProfileName"));
        auto* save = dialog.findChild<QPushButton*>(QStringLiteral("btSave"));
        EXPECT_TRUE(amount && memo && name && save);
        if (!amount || !memo || !name || !save) return int(QDialog::Rejected);
        EXPECT_EQ(amount->currentText(), QStringLiteral("Amount"));
        EXPECT_EQ(name->text(), QStringLiteral("Mapping1")); // the proposed name
        amount->setCurrentIndex(amount->findText(QStringLiteral("Fee")));
        memo->setCurrentIndex(0); // "Do not use"
        name->setText(QStringLiteral("   "));
        EXPECT_FALSE(save->isEnabled());
        name->setText(QStringLiteral("  Card fees "));
        EXPECT_TRUE(save->isEnabled());
        // Save closes the dialog with its own result, which is returned as the exec result.
        save->click();
        return dialog.result();
    };
    QTest::mouseClick(Find<QPushButton>("btReviewMapping"), Qt::LeftButton);
    // The name is trimmed, so both the profile file and the profile list use "Card fees".
    EXPECT_TRUE(QFileInfo::exists(FMaker + QStringLiteral("CSV Mappings/Card fees.csvmap")));
    EXPECT_EQ(Find<QComboBox>("cbProfiles")->currentText(), QStringLiteral("Card fees"));
    ASSERT_EQ(Rows(), 2);
    // The file is read again with the new profile, so Amount now shows the Fee column.
    EXPECT_EQ(Column(QStringLiteral("Amount")), QStringList({"-1.00", "-2.00"}));

    // Cancel changes nothing.
    FDialogs->OnExec = [](QDialog&) { return int(QDialog::Rejected); };
    QTest::mouseClick(Find<QPushButton>("btReviewMapping"), Qt::LeftButton);
    EXPECT_EQ(Column(QStringLiteral("Amount")), QStringList({"-1.00", "-2.00"}));
}

TEST_F(MainWindowTest, SettingsAreWrittenAtCloseAndReadAtTheNextStart) {
    TfmMain& first = Start();
    // The window opens at its default size when no settings are stored.
    EXPECT_EQ(first.size(), QSize(756, 491));
    Load({WriteFile(QStringLiteral("march.csv"), kMarch)});
    QComboBox* dates = Find<QComboBox>("ShowDates");
    // Index 2 is YYYY-MM-DD. activated is emitted by hand because setCurrentIndex does not emit
    // it.
    dates->setCurrentIndex(2);
    Q_EMIT dates->activated(2);
    EXPECT_EQ(Cell(0, QStringLiteral("Date")), QStringLiteral("2024-03-01"));
    QComboBox* encoding = Find<QComboBox>("cbOFXOutputEncoding");
    encoding->setCurrentIndex(encoding->findText(QStringLiteral("Unicode")));
    Find<QCheckBox>("ckDeterministicReference")->setChecked(true);
    Find<QLineEdit>("edOFXBankID")->setText(QStringLiteral("123456789"));
    // The size is changed before closing so the stored width and height can be checked at the next
    // start.
    first.resize(790, 560);
    CloseWindow();

    const QString ini = FMaker + QStringLiteral("Tallyrix.ini");
    QString value;
    ASSERT_TRUE(TIniFile(ini).ReadValue(QStringLiteral("main"), QStringLiteral("showdates"), &value));
    EXPECT_EQ(value, QStringLiteral("YYYY-MM-DD"));
    ASSERT_TRUE(TIniFile(ini).ReadValue(QStringLiteral("main"), QStringLiteral("formwidth"), &value));
    EXPECT_EQ(value, QStringLiteral("790"));

    // The second start reads what the first close wrote: the size, the date display, the encoding,
    // the reference checkbox and the bank ID.
    TfmMain& second = Start();
    EXPECT_EQ(second.size(), QSize(790, 560));
    EXPECT_EQ(Find<QComboBox>("ShowDates")->currentText(), QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(Find<QComboBox>("cbOFXOutputEncoding")->currentText(), QStringLiteral("Unicode"));
    EXPECT_TRUE(Find<QCheckBox>("ckDeterministicReference")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("edOFXBankID")->text(), QStringLiteral("123456789"));
    // The open dialog of the first idle moment proposes the file read last.
    EXPECT_TRUE(EventsContain(QStringLiteral("open: Select a transaction file(s) | march.csv")));
}

// The output encoding list begins with "[auto]", in force until the user picks an encoding; with
// "Western" picked, "Convert" names the rows that lose letters in the help text. "[auto]" picked
// again leaves the setting out of the file at close.
TEST_F(MainWindowTest, OutputEncodingIsAutomaticUntilPickedAndAPickNamesTheRowsThatLoseLetters) {
    Start();
    QComboBox* encoding = Find<QComboBox>("cbOFXOutputEncoding");
    // Five encodings, "[auto]" first and selected.
    ASSERT_EQ(encoding->count(), 5);
    EXPECT_EQ(encoding->itemText(0), QStringLiteral("[auto]"));
    EXPECT_EQ(encoding->currentIndex(), 0);
    // The second payee's letters do not fit the Western code page set by the fixture.
    Load({WriteFile(QStringLiteral("kyiv.csv"), "Date,Description,Amount\n03/01/2024,COFFEE,-4.50\n"
                                                "03/02/2024,Київстар,-20.00\n")});

    const QString out = FDir.path() + QStringLiteral("/kyiv.qbo");
    FDialogs->SaveAnswers.push_back(out);
    QTest::mouseClick(Find<QPushButton>("btSave"), Qt::LeftButton);
    // With "[auto]", the converter writes Unicode and says why in the help panel.
    EXPECT_EQ(Find<QLabel>("laHelpHint")->text(),
              QStringLiteral("Written in Unicode: Western cannot hold every letter of the payees and memos."));

    // With Western picked, the file is written in code page 1252. The help panel names row 2 as
    // the one losing letters.
    encoding->setCurrentIndex(encoding->findText(QStringLiteral("Western")));
    FDialogs->SaveAnswers.push_back(out);
    QTest::mouseClick(Find<QPushButton>("btSave"), Qt::LeftButton);
    EXPECT_EQ(Find<QLabel>("laHelpHint")->text(),
              QStringLiteral("Row 2 loses letters the output encoding Western cannot hold; choose Unicode to keep "
                             "them."));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("CHARSET:1252"));

    // Back on "[auto]", no output encoding key is written at close.
    encoding->setCurrentIndex(0);
    CloseWindow();
    QString value;
    EXPECT_FALSE(TIniFile(FMaker + QStringLiteral("Tallyrix.ini"))
                     .ReadValue(QStringLiteral("main"), QStringLiteral("ofxoutputencoding"), &value))
        << value.toStdString();
}

TEST_F(MainWindowTest, ClicksDuringALongLoadWaitAndNeverStartASecondOperation) {
    Start();
    QByteArray big = "Date,Description,Amount\n";
    // Enough rows that the load spans several timer ticks. Amounts are i % 500, so row 1 is -1.25.
    for (int i = 0; i < 60000; ++i)
        big += "03/01/2024,SHOP " + QByteArray::number(i) + ",-" + QByteArray::number(i % 500) + ".25\n";
    const QString path = WriteFile(QStringLiteral("big.csv"), big);
    QGuiApplication::clipboard()->setText(QStringLiteral("Date\tDescription\tAmount\n03/01/2024\tX\t-1.00\n"));

    int ticks = 0;
    bool sawBusy = false;
    QTimer timer;
    // The timer fires only if the load lets the event loop run, so sawBusy shows clicks arrived
    // while the window was busy.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // Clicks are sent only while a load is running.
        if (!FWindow->Busy()) return;
        sawBusy = true;
        // Sent straight to the controls, as a click that reaches them during the load would be.
        QTest::mouseClick(Find<QPushButton>("btPasteFromClipboard"), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>("btReadFile"), Qt::LeftButton);
        Find<QRadioButton>("rbCreditCardSwitchPositive")->click();
    });
    timer.start(5);
    Load({path});
    timer.stop();
    EXPECT_TRUE(sawBusy);
    EXPECT_GT(ticks, 0);
    // All 60000 rows of the file are shown, so neither the one-row paste nor a second open
    // replaced the load.
    EXPECT_EQ(Rows(), 60000);
    // Still -1.25: the positive-charges click during the load did not flip the signs.
    EXPECT_EQ(Cell(1, QStringLiteral("Amount")), QStringLiteral("-1.25"));
    // The radio button clicked meanwhile shows the choice in force again.
    EXPECT_TRUE(Find<QRadioButton>("rbCreditCardSwitchNegative")->isChecked());
}

} // namespace
} // namespace tallyrix
