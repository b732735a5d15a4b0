/*
 * Tests TAccountMapping, which gathers parsed transactions into one box per account label. Each
 * box gets a target ID and type from the account itself, from memorized values, or from a
 * generated ID, and each user change is remembered under a key built from the box number. The
 * fixture releases the model registries around every test. Account and Row build the parser's
 * output, and LoadAgain stands in for the next file: it clears the boxes but keeps the memorized
 * mapping, then maps one fresh account. Most tests chain several loads so that what one load
 * remembers is read back by the next.
 */
#include "workflow/AccountMapping.h"
#include "MappingTestSupport.h"

#include "model/ParsedTransaction.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using namespace tallyrix;

namespace {

using mappingtest::L;
using mappingtest::Q;

class AccountMappingTest : public ::testing::Test {
protected:
    // Called at both ends so each test starts from, and leaves behind, released registries
    // whatever the previous test created.
    void SetUp() override { ReleaseModelRegistries(); }
    void TearDown() override { ReleaseModelRegistries(); }

    // An account of the registry as the row parser leaves it.
    static TParsedAccount* Account(const char* name = "", const char* id = "", const char* rawType = "") {
        TParsedAccount* a = TParsedAccount::Create(QStringLiteral("statement.csv"));
        a->SetAccountName(Q(name));
        a->SetAccountID(Q(id));
        a->SetAccountRawType(Q(rawType));
        // The type is derived from the raw text as the parser does it; the memorized ID key is
        // built from this type, so "Chequing" and "Checking account" share a key.
        a->SetAccountType(TParsedAccount::GetAccountType(Q(rawType)));
        return a;
    }

    // A transaction attached to a (owned by it), listed in FTransactions.
    TParsedTransaction* Row(TParsedAccount* a) {
        auto* t = new TParsedTransaction;
        // The account takes the transaction, while FTransactions only lists the pointer in
        // creation order; that order decides which account a label's merge keeps.
        a->AddTransaction(t);
        FTransactions.push_back(t);
        return t;
    }

    // The next file: the boxes go, a new account with one transaction is mapped.
    TParsedAccount* LoadAgain(const char* name = "", const char* id = "", const char* rawType = "") {
        // Clear drops boxes and mapped accounts but not the memorized mapping. Clearing
        // FTransactions as well keeps the previous file's rows out of the new mapping.
        FMapping.Clear();
        FTransactions.clear();
        TParsedAccount* a = Account(name, id, rawType);
        Row(a);
        FMapping.UpdateAccountMapping(FTransactions);
        return a;
    }

    TAccountMapping FMapping;
    // Non-owning list handed to UpdateAccountMapping.
    std::vector<TParsedTransaction*> FTransactions;
};

TEST_F(AccountMappingTest, DefaultAccountGetsGeneratedIDAndCheckingAndIsRememberedByBoxNumber) {
    TParsedAccount* a = Account();
    ASSERT_EQ(a->AccountLabel(), Q("Default"));
    Row(a);
    Row(a);
    EXPECT_FALSE(FMapping.HasCaption());
    FMapping.UpdateAccountMapping(FTransactions);

    ASSERT_EQ(FMapping.Boxes().size(), 1u);
    EXPECT_TRUE(FMapping.HasCaption());
    const TAccountBox& box = FMapping.Boxes()[0];
    EXPECT_EQ(box.Account, a);
    EXPECT_EQ(box.Caption, Q("Default"));
    // Generated IDs count from 10000001 by box number: box 1 gets 10000002 in a later test.
    EXPECT_EQ(box.AccountIDText, Q("10000001"));
    EXPECT_EQ(box.TypeIndex, 0);
    EXPECT_TRUE(box.IDDropDown.isEmpty());
    EXPECT_EQ(a->OrderID(), 0);
    // The generated ID is written, but the account keeps its own (empty) ID and so its label.
    EXPECT_EQ(a->AccountID(), QString());
    EXPECT_EQ(a->AccountLabel(), Q("Default"));
    EXPECT_EQ(box.GeneratedID, Q("10000001"));
    EXPECT_EQ(a->TargetAccountID(), Q("10000001"));
    EXPECT_EQ(a->TargetAccountRawType(), Q("CHECKING"));
    // The generated ID is nothing the user typed.
    FMapping.MemorizeAccountMapping();
    // Only IDs the user entered reach the remembered ID list, so a generated one leaves it empty.
    EXPECT_TRUE(FMapping.MemorizedAccounts().isEmpty());

    // The user's choices take effect at once and are remembered for box 0.
    FMapping.MappingAccountChange(0, Q(" 12345678 "));
    // Index 2 of AccountTypeItems is CREDITCARD, as the next lines show.
    FMapping.MappingAccountTypeChange(0, 2);
    EXPECT_EQ(a->TargetAccountID(), Q("12345678"));
    EXPECT_EQ(a->TargetAccountRawType(), Q("CREDITCARD"));
    EXPECT_EQ(FMapping.Boxes()[0].TypeIndex, 2);
    // Keys are "A" plus the account's type name plus the box number, and "T" plus the box number.
    EXPECT_EQ(FMapping.MemorizedAccountMapping(), L({"AUNKNOWN0=12345678", "T0=CREDITCARD"}));
    FMapping.MemorizeAccountMapping();
    EXPECT_EQ(FMapping.MemorizedAccounts(), L({"12345678"}));

    // The next file of the same kind.
    TParsedAccount* next = LoadAgain();
    ASSERT_EQ(FMapping.Boxes().size(), 1u);
    EXPECT_EQ(FMapping.Boxes()[0].AccountIDText, Q("12345678"));
    EXPECT_EQ(FMapping.Boxes()[0].TypeIndex, 2);
    // The drop-down offers the IDs remembered by MemorizeAccountMapping.
    EXPECT_EQ(FMapping.Boxes()[0].IDDropDown, L({"12345678"}));
    EXPECT_EQ(next->AccountID(), QString());
    EXPECT_EQ(next->TargetAccountID(), Q("12345678"));
    EXPECT_EQ(next->TargetAccountRawType(), Q("CREDITCARD"));
}

TEST_F(AccountMappingTest, TypeIsPreselectedFromTheAccountsRawType) {
    struct Case {
        const char* rawType;
        const char* memorizedType; // "T0" value
        int index;
    };
    // A memorized T0 wins only when it is exactly one of the items. "BROKERAGE" and " CHECKING"
    // with its leading space do not match, so the raw type's index (Savings gives 1) stands. Raw
    // types with no item of their own fall back to 0.
    const Case cases[] = {
        {"Savings", "", 1},
        {"Visa", "", 2},
        {"Credit Card", "", 2},
        {"CreditLine", "", 3},
        {"Investment", "", 0},
        {"Checking", "", 0},
        {"Cash", "", 0},
        {"Loan", "", 0},
        {"", "", 0},
        {"Savings", "CREDITLINE", 3},
        {"Savings", "BROKERAGE", 1}, // not an item: the file's type stands
        {"Savings", " CHECKING", 1},
    };
    for (const Case& c : cases) {
        // An empty case sets an empty list, so the previous case's T0 does not carry over.
        FMapping.SetMemorizedAccountMapping(*c.memorizedType ? QStringList{Q("T0=") + Q(c.memorizedType)}
                                                             : QStringList());
        TParsedAccount* a = LoadAgain("", "", c.rawType);
        ASSERT_EQ(FMapping.Boxes().size(), 1u);
        const int index = FMapping.Boxes()[0].TypeIndex;
        EXPECT_EQ(index, c.index) << c.rawType << " / " << c.memorizedType;
        // The target raw type is the item text at the chosen index.
        EXPECT_EQ(a->TargetAccountRawType(), TAccountMapping::AccountTypeItems().at(index)) << c.rawType;
    }
}

TEST_F(AccountMappingTest, RememberedValuesBelongToTheirBoxNumber) {
    // Memorized values apply to box 0 only. Box 1 falls back to a generated ID, and box 2 keeps
    // the ID its account brings.
    FMapping.SetMemorizedAccountMapping(L({"T0=SAVINGS", "AUNKNOWN0=555"}));
    TParsedAccount* first = Account("Main");
    TParsedAccount* second = Account("Other");
    TParsedAccount* third = Account("", "98765");
    Row(first);
    Row(second);
    Row(third);
    FMapping.UpdateAccountMapping(FTransactions);

    ASSERT_EQ(FMapping.Boxes().size(), 3u);
    EXPECT_EQ(FMapping.MappedAccounts(), (std::vector<TParsedAccount*>{first, second, third}));
    EXPECT_EQ(FMapping.Boxes()[0].AccountIDText, Q("555"));
    EXPECT_EQ(FMapping.Boxes()[0].TypeIndex, 1);
    EXPECT_EQ(FMapping.Boxes()[1].AccountIDText, Q("10000002"));
    EXPECT_EQ(FMapping.Boxes()[1].TypeIndex, 0);
    EXPECT_EQ(FMapping.Boxes()[1].Caption, Q("Other"));
    EXPECT_EQ(second->AccountID(), QString());
    EXPECT_EQ(second->TargetAccountID(), Q("10000002"));
    EXPECT_EQ(FMapping.Boxes()[2].AccountIDText, Q("98765"));
    EXPECT_EQ(third->TargetAccountID(), Q("98765"));
    // OrderID equals the box number.
    EXPECT_EQ(third->OrderID(), 2);

    // A change in box 1 is remembered for box 1 only.
    FMapping.MappingAccountChange(1, Q("42"));
    EXPECT_EQ(second->TargetAccountID(), Q("42"));
    EXPECT_EQ(first->TargetAccountID(), Q("555"));
    // Only the key for box 1 changes; box 0's value stays 555.
    EXPECT_EQ(FMapping.MemorizedValue(Q("AUNKNOWN1")), Q("42"));
    EXPECT_EQ(FMapping.MemorizedValue(Q("AUNKNOWN0")), Q("555"));
}

TEST_F(AccountMappingTest, RememberedIDIsKeyedByTheAccountsOwnType) {
    // "Chequing" maps to type 1, so the typed ID is stored under ACHEQUING0.
    TParsedAccount* chequing = LoadAgain("", "", "Chequing");
    ASSERT_EQ(chequing->AccountType(), 1);
    FMapping.MappingAccountChange(0, Q("777"));
    EXPECT_EQ(FMapping.MemorizedAccountMapping(), L({"ACHEQUING0=777"}));

    // A default account has the unknown type, and since AUNKNOWN0 is absent the ID is generated.
    TParsedAccount* unknown = LoadAgain();
    EXPECT_EQ(unknown->TargetAccountID(), Q("10000001"));
    EXPECT_EQ(FMapping.Boxes()[0].AccountIDText, Q("10000001"));

    TParsedAccount* again = LoadAgain("", "", "Checking account");
    // "Checking account" maps to the same type 1, so it finds ACHEQUING0.
    EXPECT_EQ(again->TargetAccountID(), Q("777"));

    // Keys compare ignoring letter case, as stored by hand or by an older run.
    FMapping.SetMemorizedAccountMapping(L({"achequing0=888", "t0=creditline"}));
    TParsedAccount* stored = LoadAgain("", "", "Chequing");
    EXPECT_EQ(stored->TargetAccountID(), Q("888"));
    EXPECT_EQ(stored->TargetAccountRawType(), Q("CREDITLINE"));
}

TEST_F(AccountMappingTest, EmptiedIDBoxRemovesTheRememberedValue) {
    TParsedAccount* a = LoadAgain("", "5550001");
    FMapping.MappingAccountChange(0, Q("123"));
    FMapping.MappingAccountTypeChange(0, 1);
    EXPECT_EQ(FMapping.MemorizedValue(Q("AUNKNOWN0")), Q("123"));

    // Blank input trims to empty. The target is cleared, the box keeps the text as typed, and the
    // A key is removed while T0 remains.
    FMapping.MappingAccountChange(0, Q("   "));
    EXPECT_EQ(a->TargetAccountID(), QString());
    EXPECT_EQ(FMapping.Boxes()[0].AccountIDText, Q("   "));
    EXPECT_EQ(FMapping.MemorizedAccountMapping(), L({"T0=SAVINGS"}));

    // An empty target is not remembered as an ID either.
    FMapping.MemorizeAccountMapping();
    // An empty target is not added to the remembered ID list.
    EXPECT_TRUE(FMapping.MemorizedAccounts().isEmpty());

    TParsedAccount* next = LoadAgain("", "5550001");
    // With no remembered ID, the account's own ID 5550001 is used again.
    EXPECT_EQ(next->TargetAccountID(), Q("5550001"));
}

TEST_F(AccountMappingTest, MemorizedIDsKeepTheTenMostRecent) {
    // Eleven files, each with a new ID typed into box 0.
    for (int i = 0; i < 11; ++i) {
        LoadAgain();
        // Each pass offers the IDs of the passes before it, capped at ten: pass 10 still shows
        // ten.
        EXPECT_EQ(FMapping.Boxes()[0].IDDropDown.size(), std::min(i, 10)) << i;
        FMapping.MappingAccountChange(0, QStringLiteral("ID%1").arg(i));
        FMapping.MemorizeAccountMapping();
    }
    // Newest first, and with eleven typed the oldest, ID0, has dropped out.
    EXPECT_EQ(FMapping.MemorizedAccounts(),
              L({"ID10", "ID9", "ID8", "ID7", "ID6", "ID5", "ID4", "ID3", "ID2", "ID1"}));

    // Known IDs (ignoring letter case) keep their place; an account's own ID is not added.
    TParsedAccount* first = Account("A");
    TParsedAccount* second = Account("B", "OWN1");
    TParsedAccount* third = Account("C");
    FMapping.Clear();
    FTransactions.clear();
    Row(first);
    Row(second);
    Row(third);
    FMapping.UpdateAccountMapping(FTransactions);
    // "id5" matches ID5 ignoring case, so ID5 keeps its place. "NEW" goes to the front and pushes
    // ID1 out.
    FMapping.MappingAccountChange(0, Q("id5"));
    FMapping.MappingAccountChange(2, Q("NEW"));
    FMapping.MemorizeAccountMapping();
    EXPECT_EQ(second->TargetAccountID(), Q("OWN1"));
    EXPECT_EQ(FMapping.MemorizedAccounts(),
              L({"NEW", "ID10", "ID9", "ID8", "ID7", "ID6", "ID5", "ID4", "ID3", "ID2"}));
    // Boxes already shown keep their drop-down.
    EXPECT_EQ(FMapping.Boxes()[0].IDDropDown.first(), Q("ID10"));
}

TEST_F(AccountMappingTest, LabelsDifferingOnlyInCaseAreMergedIntoTheFirstAccount) {
    TParsedAccount* mixed = Account("Main");
    TParsedAccount* upper = Account("MAIN");
    TParsedAccount* twin = Account("Main"); // another object with the very same label
    TParsedAccount* other = Account("Other");
    TParsedTransaction* t1 = Row(upper);
    TParsedTransaction* t2 = Row(other);
    TParsedTransaction* t3 = Row(mixed);
    TParsedTransaction* t4 = Row(twin);
    TParsedTransaction* t5 = Row(upper);
    // Rows come in the order upper, other, mixed, twin, upper, so upper is the first account met
    // for the label "main".
    FMapping.UpdateAccountMapping(FTransactions);

    // The first account met in the transaction list takes the others of its label.
    EXPECT_EQ(FMapping.MappedAccounts(), (std::vector<TParsedAccount*>{upper, other}));
    // Upper's own rows come first, then the moved rows in list order: t3 from mixed, then t4 from
    // twin.
    EXPECT_EQ(upper->Transactions(), (std::vector<TParsedTransaction*>{t1, t5, t3, t4}));
    EXPECT_EQ(t3->Account(), upper);
    EXPECT_EQ(t4->Account(), upper);
    EXPECT_EQ(t2->Account(), other);
    EXPECT_EQ(mixed->TransactionCount(), 0);
    EXPECT_EQ(twin->TransactionCount(), 0);
    // The caption is taken from the surviving account.
    EXPECT_EQ(FMapping.Boxes()[0].Caption, Q("MAIN"));
    EXPECT_EQ(other->OrderID(), 1);
}

TEST_F(AccountMappingTest, BoxesAreCreatedOnceAndChangesOutsideTheBoxesAreIgnored) {
    TParsedAccount* a = LoadAgain("Main", "1");
    // Adding an account that already has a box, or updating again, creates no second box.
    FMapping.AddAccountMapping(a);
    FMapping.UpdateAccountMapping(FTransactions);
    EXPECT_EQ(FMapping.Boxes().size(), 1u);

    // A second load adds the new account's box after the existing one.
    TParsedAccount* b = Account("Card", "2", "Visa");
    Row(b);
    FMapping.UpdateAccountMapping(FTransactions);
    ASSERT_EQ(FMapping.Boxes().size(), 2u);
    EXPECT_EQ(FMapping.Boxes()[1].Account, b);
    EXPECT_EQ(FMapping.Boxes()[1].TypeIndex, 2);

    // Only boxes 0 and 1 exist and type indexes run 0 to 3, so all five calls are ignored: nothing
    // is memorized or applied.
    FMapping.MappingAccountChange(2, Q("9"));
    FMapping.MappingAccountChange(-1, Q("9"));
    FMapping.MappingAccountTypeChange(2, 1);
    FMapping.MappingAccountTypeChange(0, -1);
    FMapping.MappingAccountTypeChange(0, 4);
    EXPECT_TRUE(FMapping.MemorizedAccountMapping().isEmpty());
    EXPECT_EQ(a->TargetAccountRawType(), Q("CHECKING"));

    FMapping.Clear();
    EXPECT_TRUE(FMapping.Boxes().empty());
    EXPECT_TRUE(FMapping.MappedAccounts().empty());
    EXPECT_FALSE(FMapping.HasCaption());
    // Clear only forgets the accounts; they still hold their transactions.
    EXPECT_EQ(a->TransactionCount(), 1); // the accounts stay alive
}

TEST_F(AccountMappingTest, MemorizedValuesByKeyIgnoringCase) {
    struct Step {
        const char* key;
        const char* value;
        QStringList after;
    };
    // Setting a key that differs only in case replaces the entry in its place with the new
    // spelling, as "t0=CHECKING" does. An empty value removes the entry, and removing an absent
    // key such as T1 changes nothing.
    const Step steps[] = {
        {"T0", "SAVINGS", L({"T0=SAVINGS"})},
        {"AUNKNOWN0", "12", L({"T0=SAVINGS", "AUNKNOWN0=12"})},
        {"t0", "CHECKING", L({"t0=CHECKING", "AUNKNOWN0=12"})},
        {"T1", "", L({"t0=CHECKING", "AUNKNOWN0=12"})},
        {"aunknown0", "", L({"t0=CHECKING"})},
        {"T0", "", {}},
    };
    for (const Step& s : steps) {
        FMapping.SetMemorizedValue(Q(s.key), Q(s.value));
        EXPECT_EQ(FMapping.MemorizedAccountMapping(), s.after) << s.key << "=" << s.value;
        // The lookup by the upper-case key finds entries stored in lower case.
        EXPECT_EQ(FMapping.MemorizedValue(Q(s.key).toUpper()), Q(s.value)) << s.key;
    }
}

} // namespace
