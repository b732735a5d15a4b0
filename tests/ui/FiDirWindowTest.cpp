// The bank ID lookup: the window filtered while typing, and "Look up" in the main window.

#include "UiTestSupport.h"

#include "platform/SpecialFolders.h"
#include "ui/FiDirWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace tallyrix {
namespace {

// Three bank lines with different numbers of tab-separated fields. The tests expect the ID to come
// from the first field and the types from the last field: BANKING becomes
// CHECKING,SAVINGS,CREDITLINE, and CREDIT CARD becomes CREDITCARD.
const QByteArray kDirectory = "FIDIR\r\nVERSION 1\r\n"
                              "12345\t0\t7\tFirst Bank\tx\ty\tACTIVE\tz\tBANKING&WEB-CONNECT\r\n"
                              "5123\t0\tSecond Bank\tx\tACTIVE\tCREDIT CARD&WEB-CONNECT\r\n"
                              "777\t0\tThird Bank\tx\tACTIVE\tBANKING&DIRECT-CONNECT\r\n";

// Each test gets a "share" folder below its temporary folder as the only common data folder, so
// the lookup searches there alone; TearDown empties the list again so no later test sees a folder
// that is gone.
class FiDirWindowTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        FCommon = FDir.path() + QStringLiteral("/share");
        QDir().mkpath(FCommon);
        TSpecialFolders::SetCommonDataFolders({FCommon});
    }
    void TearDown() override {
        TSpecialFolders::SetCommonDataFolders({});
        MainWindowFixture::TearDown();
    }
    QString FCommon;
};

// Typing filters the list only after a pause, and Select returns the chosen bank's ID with its
// service types.
TEST_F(FiDirWindowTest, TypingFiltersTheListAndSelectReturnsTheBankAndItsTypes) {
    const QString path = WriteFile(QStringLiteral("fidir.txt"), kDirectory);
    QWidget owner;
    QStringList seen;
    // OnExec stands in for running the dialog modally, and its return value is the dialog's result
    // code.
    FDialogs->OnExec = [&](QDialog& dialog) {
        auto* list = dialog.findChild<QTableView*>(QStringLiteral("lvBanks"));
        auto* search = dialog.findChild<QLineEdit*>(QStringLiteral("edSearch"));
        EXPECT_TRUE(list && search);
        // Returning early keeps the lines below from using a null pointer when a control is not
        // found.
        if (!list || !search) return int(QDialog::Rejected);
        // Before any typing, all three banks are listed.
        seen << QString::number(list->model()->rowCount());
        QTest::keyClicks(search, QStringLiteral("sec"));
        EXPECT_EQ(list->model()->rowCount(), 3); // the list follows 500 ms after the last key
        // The wait is longer than the filter delay, so the list now holds only the one bank whose
        // name matches "sec".
        QTest::qWait(700);
        seen << QString::number(list->model()->rowCount());
        // Row 0 of the filtered list is Second Bank, so the choice is 5123.
        list->selectRow(0);
        return int(QDialog::Accepted);
    };
    const TINTUBID bank = TfmFiDir::SelectBankID(path, &owner);
    EXPECT_EQ(seen, QStringList({"3", "1"}));
    EXPECT_EQ(bank.id, QStringLiteral("5123"));
    EXPECT_EQ(bank.supports, QStringLiteral("CREDITCARD"));

    // The window is kept with its search text; Close returns no choice.
    FDialogs->OnExec = [](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("edSearch"))->text(), QStringLiteral("sec"));
        return int(QDialog::Rejected);
    };
    // A rejected dialog gives a TINTUBID with an empty id.
    EXPECT_TRUE(TfmFiDir::SelectBankID(path, &owner).id.isEmpty());
}

// Without any directory file, and with one that lists no bank, the main window shows the same
// message. With a valid file, the bank chosen fills the box and the options, and the file's path
// is remembered.
TEST_F(FiDirWindowTest, LookUpFillsTheINTUBIDBoxOrSaysThereIsNoDirectory) {
    Start();
    QTest::mouseClick(Find<QPushButton>("btLookUpINTUBID"), Qt::LeftButton);
    ASSERT_FALSE(FDialogs->Events.empty());
    EXPECT_EQ(FDialogs->Events.back(),
              QStringLiteral("message: Cannot find Bank ID directory. Quickbooks must be installed to do this lookup."));

    // A directory file that holds no bank is no better than none.
    WriteFile(QStringLiteral("share/Quicken/fidir.txt"), "garbage\r\nmore\r\n\t\t\r\n");
    // The garbage file is found but yields no bank, so the message is the same as with no file.
    QTest::mouseClick(Find<QPushButton>("btLookUpINTUBID"), Qt::LeftButton);
    EXPECT_TRUE(FDialogs->Events.back().startsWith(QStringLiteral("message: Cannot find Bank ID directory")));

    // This file lies in another subfolder of the same common folder. Row 0 of the unfiltered list
    // is First Bank.
    WriteFile(QStringLiteral("share/Intuit/QuickBooks 2024/fidir.txt"), kDirectory);
    FDialogs->OnExec = [](QDialog& dialog) {
        dialog.findChild<QTableView*>(QStringLiteral("lvBanks"))->selectRow(0);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(Find<QPushButton>("btLookUpINTUBID"), Qt::LeftButton);
    EXPECT_EQ(Find<QComboBox>("edINTUBID")->currentText(), QStringLiteral("12345"));
    EXPECT_EQ(FWindow->Workflow().Options().INTUBIDSupports, QStringLiteral("CHECKING,SAVINGS,CREDITLINE"));
    // The remembered path is the folder that held a usable file, not the one with garbage.
    EXPECT_EQ(TfmFiDir::DirectoryPath(), FCommon + QStringLiteral("/Intuit/QuickBooks 2024/fidir.txt"));
}

} // namespace
} // namespace tallyrix
