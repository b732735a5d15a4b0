#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace tallyrix {

class TParsedTransaction;

// The account of a statement: the transactions read for one account label, the account fields
// read from the source and the output choices of the account mapping.
//
// Accounts live on the heap and are filed in AccountRegistry from creation on; they are destroyed
// only at program end (ReleaseModelRegistries) or explicitly with delete. An account refers to
// its transactions without having created them, but destroys those still attached when it goes.
class TParsedAccount {
public:
    // A new account with empty texts, type 0, no dates and no transactions, appended to
    // AccountRegistry.
    static TParsedAccount* Create(const QString& fileName);
    // Destroys the transactions still attached (last first) and leaves AccountRegistry.
    virtual ~TParsedAccount();

    TParsedAccount(const TParsedAccount&) = delete;
    TParsedAccount& operator=(const TParsedAccount&) = delete;

    // The attached transactions in the order they were added. Attaching and detaching are O(1);
    // reading the list first closes the gaps that detaching left.
    const std::vector<TParsedTransaction*>& Transactions() const;
    int TransactionCount() const { return static_cast<int>(FTransactions.size()) - FTombstones; }

    // Appends t unless it is already attached here, makes this its account and widens the date
    // range by its date. A transaction attached to another account is detached from it first.
    void AddTransaction(TParsedTransaction* t);
    // Detaches t (nothing when t is not attached here). While transactions remain, the date range
    // is recomputed from them; when the last one goes, the range keeps its last values.
    void RemoveTransaction(TParsedTransaction* t);
    // Recomputes the date range from the attached transactions, in list order.
    void RefreshMinMaxDate();
    // Widens the date range by t's date: MinDate takes it when MinDate is 0 or later (a zero date
    // only while MinDate is still 0), MaxDate when it is later than MaxDate.
    void UpdateMinMaxDateForTransaction(const TParsedTransaction* t);

    // GetAccountLabel of AccountName, AccountID and AccountRawType; kept until one of them changes.
    const QString& AccountLabel() const;
    // "Name:Id", else "Id", else "Name", else "RawType", else "Default".
    static QString GetAccountLabel(const QString& name, const QString& id, const QString& rawType);
    // The account number as shown.
    const QString& GetAccountID() const { return FAccountID; }
    // The type the output is grouped by: the mapped target type when one was chosen, else AccountType.
    std::uint8_t FinalAccountType() const;
    // Account type code of a free account-type text (0 when nothing in it is recognised).
    static std::uint8_t GetAccountType(const QString& s);
    // Raw-type word of an account type code; "UNKNOWN" for codes outside the table.
    static QString GetAccountRawType(std::uint8_t code);

    // Earliest and latest transaction date (0 = none).
    double MinDate() const;
    double MaxDate() const;
    // Whether a transaction of the account has no date (0), which the QBO writer dates "now".
    bool HasUndatedTransactions() const { return FDateCounts.count(0.0) > 0; }
    void SetMinDate(double v);
    void SetMaxDate(double v);

    const QString& AccountName() const { return FAccountName; }
    void SetAccountName(const QString& v);
    const QString& BankID() const { return FBankID; }
    void SetBankID(const QString& v) { FBankID = v; }
    const QString& AccountID() const { return FAccountID; }
    void SetAccountID(const QString& v);
    const QString& AccountRawType() const { return FAccountRawType; }
    void SetAccountRawType(const QString& v);
    std::uint8_t AccountType() const { return FAccountType; }
    void SetAccountType(std::uint8_t v) { FAccountType = v; }
    const QString& Currency() const { return FCurrency; }
    void SetCurrency(const QString& v) { FCurrency = v; }
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& v) { FFileName = v; }
    const QString& TargetAccountID() const { return FTargetAccountID; }
    void SetTargetAccountID(const QString& v) { FTargetAccountID = v; }
    const QString& TargetAccountRawType() const { return FTargetAccountRawType; }
    void SetTargetAccountRawType(const QString& v) { FTargetAccountRawType = v; }
    int OrderID() const { return FOrderID; }
    void SetOrderID(int v) { FOrderID = v; }

    // Carried for other formats; nothing in this program fills them.
    const QString& BranchID() const { return FBranchID; }
    void SetBranchID(const QString& v) { FBranchID = v; }
    const QString& SubAccountID() const { return FSubAccountID; }
    void SetSubAccountID(const QString& v) { FSubAccountID = v; }
    const QString& RawBalance() const { return FRawBalance; }
    void SetRawBalance(const QString& v) { FRawBalance = v; }
    double Balance() const { return FBalance; }
    void SetBalance(double v) { FBalance = v; }
    const QString& IntuBID() const { return FIntuBID; }
    void SetIntuBID(const QString& v) { FIntuBID = v; }
    const QString& FinancialOrganization() const { return FFinancialOrganization; }
    void SetFinancialOrganization(const QString& v) { FFinancialOrganization = v; }
    const QString& FinancialOrganizationID() const { return FFinancialOrganizationID; }
    void SetFinancialOrganizationID(const QString& v) { FFinancialOrganizationID = v; }
    const QString& TargetAccountName() const { return FTargetAccountName; }
    void SetTargetAccountName(const QString& v) { FTargetAccountName = v; }
    const QString& ListID() const { return FListID; }
    void SetListID(const QString& v) { FListID = v; }
    TParsedAccount* ParentAccount() const { return FParentAccount; }
    void SetParentAccount(TParsedAccount* v) { FParentAccount = v; }

private:
    friend class AccountRegistry;
    friend class TParsedTransaction;

    explicit TParsedAccount(const QString& fileName);

    // Applies one date to the range as UpdateMinMaxDateForTransaction describes.
    void WidenDates(double date);
    // Sets the range to what a recomputation over the list gives: the earliest date that is not
    // 0 (0 when there is none) and the latest date (at least 0). Neither depends on the order of
    // the list, so both come from the count of dates.
    void SettleDates();
    // The count of dates follows every transaction that joins or leaves the list and every date
    // assigned to a transaction of the list.
    void CountDate(double date, int delta);
    // Closes the gaps in FTransactions and renumbers the positions kept by the transactions.
    void Compact() const;
    // Grows the full list for the transaction being added: to hold the expected rows still to
    // come when TExpectedTransactions allows it, else as the vector grows by itself.
    void MakeRoom();
    void LabelInputsChanged();

    // The date range, and how many transactions of the list hold each date, so that a removal
    // recomputes the range without scanning the list.
    double FMinDate = 0;
    double FMaxDate = 0;
    std::map<double, int> FDateCounts;
    std::map<double, int>::iterator FLastDate; // the entry CountDate changed last, while it exists
    bool FLastDateKnown = false;

    QString FAccountName;
    QString FBankID;
    QString FAccountID;
    QString FAccountRawType;
    std::uint8_t FAccountType = 0;
    QString FCurrency;
    QString FFileName;
    QString FTargetAccountID;
    QString FTargetAccountRawType;
    int FOrderID = 0;

    // Attached transactions in order of adding; a detached one leaves a null until the next
    // compaction. Each transaction keeps its position here, so detaching needs no search.
    mutable std::vector<TParsedTransaction*> FTransactions;
    mutable int FTombstones = 0;

    // Label cache and the registry's bookkeeping for the lookup by label.
    mutable QString FLabel;
    mutable bool FLabelValid = false;
    std::uint64_t FSequence = 0; // creation order
    QString FIndexedLabel;       // the label under which the registry files this account
    bool FIndexed = false;       // filed in the label index
    bool FLabelDirty = false;    // waiting in the registry's list of changed labels

    QString FBranchID;
    QString FSubAccountID;
    QString FRawBalance;
    double FBalance = 0;
    QString FIntuBID;
    QString FFinancialOrganization;
    QString FFinancialOrganizationID;
    QString FTargetAccountName;
    QString FListID;
    TParsedAccount* FParentAccount = nullptr;
};

// Every account created in this run, in creation order. The lookup by label gives the first
// account in that order whose label equals the text (case-sensitive); it uses an index kept up
// to date from the accounts' label changes, so a lookup per row costs one hash look-up.
class AccountRegistry {
public:
    static const std::vector<TParsedAccount*>& Accounts();
    static int Count();
    // The first account, in creation order, whose AccountLabel equals label; null when none.
    static TParsedAccount* FindByLabel(const QString& label);
    // Destroys every account, last first (each takes its remaining transactions with it).
    static void DestroyAll();

private:
    friend class TParsedAccount;
    static void Register(TParsedAccount* a);
    static void Unregister(TParsedAccount* a);
    static void LabelChanged(TParsedAccount* a);
};

// Tells the accounts how many transactions the work now starting on this thread is about to add
// (the rows of a statement), for as long as the object lives. The first account whose list then
// outgrows a thousand entries makes room at once for all the rows still to come, rather than
// doubling its way there: at a million rows that saves copying the list twenty times and holding
// it one and a half times over while it moves. Lists that stay small grow as usual, and a file
// spread over several accounts costs at most one list sized for the whole file.
class TExpectedTransactions {
public:
    explicit TExpectedTransactions(long long rows);
    ~TExpectedTransactions();

    TExpectedTransactions(const TExpectedTransactions&) = delete;
    TExpectedTransactions& operator=(const TExpectedTransactions&) = delete;

private:
    long long FOuterRows;
    long long FOuterAdded;
    bool FOuterTaken;
};

// Program end: releases the security registry with its records, then destroys every account,
// last first. Tests call it to start from empty registries.
void ReleaseModelRegistries();

} // namespace tallyrix
