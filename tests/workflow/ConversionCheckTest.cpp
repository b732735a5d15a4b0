// The check after a load: the balance proof (every amount against the bank's running balance, in
// both row orders and with the balance written before or after the row's transaction; the rows
// that disagree marked and named) and the doubts (every amount 0.00, an amount column mostly empty
// or changing its meaning, many rows without a date), each with the boundary where it stays silent.
// The fixtures are in tests/data/checks.

#include "ConversionTestSupport.h"
#include "MappingTestSupport.h"

#include "model/ParsedTransaction.h"
#include "settings/Storage.h"
#include "workflow/ConversionCheck.h"
#include "workflow/MainWorkflow.h"

#include <QDir>
#include <gtest/gtest.h>

namespace tallyrix {
namespace {

class THelpTextView : public IMainView {
public:
    void ShowMessage(const QString& text, TMessageIcon) override { Messages.append(text); }
    void SetHelpText(const QString& text) override { HelpText = text; }
    QStringList Messages;
    QString HelpText;
};

QString CheckFixture(const char* name) {
    return QDir(QStringLiteral(TALLYRIX_TEST_DATA "/checks")).absoluteFilePath(QString::fromLatin1(name));
}

class ConversionCheckTest : public WorkflowFixture<THelpTextView> {
protected:
    // The 1-based grid rows the window marks as disagreeing with the balance.
    std::vector<int> MarkedRows() const {
        std::vector<int> rows;
        for (int r = 0; r < static_cast<int>(FWork->GridRows().size()); ++r)
            if (FWork->RowDiffersFromBalance(r)) rows.push_back(r + 1);
        return rows;
    }
    std::vector<TDoubt> Doubts() const {
        std::vector<TDoubt> kinds;
        for (const TDoubtNote& d : FWork->Check().Doubts())
            kinds.push_back(d.Kind);
        return kinds;
    }

};

TEST_F(ConversionCheckTest, BalanceProofInBothOrdersNamesAndMarksTheRowThatDiffers) {
    struct Case {
        const char* file;
        int checked, agreed;
        std::vector<int> marked;
        const char* help; // the help text after the load
    };
    const Case cases[] = {
        {"balance_oldest_first.csv", 7, 7, {}, "The amounts agree with the bank's balance on all 7 rows."},
        {"balance_newest_first.csv", 7, 7, {}, "The amounts agree with the bank's balance on all 7 rows."},
        {"balance_opening_oldest_first.csv",
         7,
         7,
         {},
         "The amounts agree with the bank's balance on all 7 rows."},
        {"balance_oldest_first_row5_wrong.csv",
         7,
         6,
         {5},
         "The amounts agree with the bank's balance on 6 of 7 rows (row 5 differs)."},
        {"balance_newest_first_row2_wrong.csv",
         7,
         6,
         {2},
         "The amounts agree with the bank's balance on 6 of 7 rows (row 2 differs)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FWork->ClearListView();
        FWork->LoadSourceFile(CheckFixture(c.file));
        ASSERT_EQ(FWork->GridRows().size(), 8u);
        const TConversionCheck& check = FWork->Check();
        EXPECT_TRUE(check.BalanceMapped());
        EXPECT_EQ(check.BalanceChecked(), c.checked);
        EXPECT_EQ(check.BalanceAgreed(), c.agreed);
        EXPECT_EQ(MarkedRows(), c.marked);
        EXPECT_TRUE(check.Doubts().empty());
        EXPECT_EQ(FView.HelpText, QString::fromUtf8(c.help));
    }
}

// A re-parse keeps the load's own message before the proof, and the mark follows a sorted grid.
TEST_F(ConversionCheckTest, ReparseAndSortingKeepTheProofAndTheMark) {
    FWork->LoadSourceFile(CheckFixture("balance_oldest_first_row5_wrong.csv"));
    FWork->ReloadCSVFile();
    EXPECT_EQ(FView.HelpText,
              QStringLiteral("The file is loaded and 8 bank or credit card transactions are found. "
                             "The amounts agree with the bank's balance on 6 of 7 rows (row 5 differs)."));
    FWork->SortGrid(1, -1); // newest first on screen
    // The fifth row of the file is now the fourth from the top.
    EXPECT_EQ(MarkedRows(), std::vector<int>({4}));
    EXPECT_EQ(FWork->GridRows()[3].Transaction->Row(), 5);
}

// Two files in one grid: each load's balance is read in its own order, and the last row of the
// first file is never compared with the first row of the second.
TEST_F(ConversionCheckTest, TheBalanceIsNotComparedAcrossTwoFiles) {
    FWork->LoadFiles({CheckFixture("balance_oldest_first.csv"), CheckFixture("balance_newest_first.csv")});
    ASSERT_EQ(FWork->GridRows().size(), 16u);
    EXPECT_EQ(FWork->Check().BalanceChecked(), 14);
    EXPECT_EQ(FWork->Check().BalanceAgreed(), 14);
    EXPECT_TRUE(MarkedRows().empty());
}

// Amounts whose every sign is wrong fit the balance only when read as newest first with the
// balance before each row; the rising dates rule that reading out: the balance proves nothing,
// no row is marked, and the doubt is said.
TEST_F(ConversionCheckTest, RisingDatesRuleOutTheReadingThatWouldHideWrongSigns) {
    const QString file = WriteFile("flipped.csv", "Date,Description,Amount,Balance\n"
                                                  "03/01/2024,COFFEE SHOP,4.50,995.50\n"
                                                  "03/02/2024,PAYROLL DEPOSIT,-1500.00,2495.50\n"
                                                  "03/03/2024,GROCERY STORE,82.13,2413.37\n"
                                                  "03/04/2024,ELECTRIC COMPANY,120.33,2293.04\n"
                                                  "03/05/2024,BOOK STORE,12.00,2281.04\n");
    FWork->LoadSourceFile(file);
    ASSERT_EQ(FWork->GridRows().size(), 5u);
    EXPECT_EQ(Doubts(), std::vector<TDoubt>({TDoubt::BalanceDisagrees}));
    EXPECT_TRUE(MarkedRows().empty());
    EXPECT_EQ(FView.HelpText,
              QStringLiteral("The amounts agree with the bank's balance on only 0 of 4 rows: the "
                             "amount or the balance column may be the wrong one."));
}

// A sign corrected in the grid is checked again: the mark goes and the proof says so.
TEST_F(ConversionCheckTest, ACorrectedSignClearsTheMark) {
    const QString file = WriteFile("one_flipped.csv", "Date,Description,Amount,Balance\n"
                                                      "03/01/2024,COFFEE SHOP,-4.50,995.50\n"
                                                      "03/02/2024,PAYROLL DEPOSIT,1500.00,2495.50\n"
                                                      "03/03/2024,GROCERY STORE,82.13,2413.37\n"
                                                      "03/04/2024,ELECTRIC COMPANY,-120.33,2293.04\n"
                                                      "03/05/2024,BOOK STORE,-12.00,2281.04\n");
    FWork->LoadSourceFile(file);
    EXPECT_EQ(MarkedRows(), std::vector<int>({3}));
    FWork->RowDoubleClicked(2);
    EXPECT_TRUE(MarkedRows().empty());
    EXPECT_EQ(FView.HelpText, QStringLiteral("The amounts agree with the bank's balance on all 4 rows."));
}

TEST_F(ConversionCheckTest, EachDoubtAndTheBoundaryWhereItStaysSilent) {
    struct Case {
        const char* file;
        std::vector<TDoubt> doubts;
        const char* message; // the doubt's line, when there is one
    };
    const Case cases[] = {
        {"amounts_all_zero.csv",
         {TDoubt::AllAmountsZero},
         "Every amount is 0.00: the amount column may be the wrong one. Please check the mapping."},
        {"amounts_few_zero.csv", {}, nullptr},
        {"amounts_mostly_empty.csv",
         {TDoubt::AmountsMostlyEmpty},
         "The amount column is empty on 6 of 10 rows: the amounts may be in another column."},
        {"amounts_half_empty.csv", {}, nullptr},
        {"dates_missing.csv",
         {TDoubt::DatesMissing},
         "No date could be read on 4 of 12 rows: the date column may be the wrong one."},
        {"dates_few_missing.csv", {}, nullptr},
        {"amount_column_turns_to_text.csv",
         {TDoubt::AmountColumnChanged},
         "From row 13 to row 18 the amount column holds no amounts, unlike the other rows: the column may "
         "change its meaning there."},
        {"amount_column_turns_empty.csv",
         {TDoubt::AmountColumnEmptied},
         "Lines 14 to 19 of the file have an empty amount column, unlike the other rows, and were left out: "
         "the amount column may change its meaning there."},
        {"amount_column_four_empty.csv", {}, nullptr},
        {"date_column_turns_to_text.csv",
         {TDoubt::DateColumnChanged},
         "From row 13 to row 18 the date column holds no dates, unlike the other rows: the column may change "
         "its meaning there."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FWork->ClearListView();
        FWork->LoadSourceFile(CheckFixture(c.file));
        ASSERT_FALSE(FWork->GridRows().empty());
        EXPECT_EQ(Doubts(), c.doubts);
        EXPECT_FALSE(FWork->Check().BalanceMapped());
        EXPECT_EQ(FWork->Check().NothingSensible(),
                  c.doubts == std::vector<TDoubt>({TDoubt::AllAmountsZero}));
        // Without a balance column and without a doubt the window says nothing more.
        EXPECT_EQ(FView.HelpText, c.message ? QString::fromUtf8(c.message) : QString());
    }
}

} // namespace
} // namespace tallyrix
