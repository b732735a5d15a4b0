#pragma once

#include "model/ParsedAccount.h"
#include "model/Security.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tallyrix {

class TSlotPool;

// One statement row. Money in and money out are kept apart; texts are empty when absent; dates
// are OLE Automation dates (0 = none).
//
// A transaction belongs to at most one account (split parts to none) and owns its split parts.
// Destroying it destroys the parts and detaches it from its account.
//
// Every setter marks the transaction touched. The setters of Address, CheckNum, MappedPayee, Memo,
// Payee, RawCategory, RawMemo, RawName, RawTag, Reference and Reference2 store the value through
// NormalizeSymbols.
//
// The fields that most rows leave empty live in side records that the first non-empty assignment
// creates, so that a million transactions stay small (176 bytes each): a small one for the
// category, reference, check number, indicator, mapped category and split amount (many files fill
// some of these on every row), and a rare one for the split parts, the first date when a later
// date replaced it, and the large record of tags, second reference, class, address and status
// cells, the investment fields and those carried for other formats.
//
// Objects of exactly this class made with new take their memory from a pool of fixed-size slots
// (no allocator header, no trip through the general heap per row); a subclass of another size is
// served by the general heap as usual.
class TParsedTransaction {
public:
    TParsedTransaction();
    virtual ~TParsedTransaction();

    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
    // The pool the slots come from (for tests and measurements).
    static const TSlotPool& Slots();

    TParsedTransaction(const TParsedTransaction&) = delete;
    TParsedTransaction& operator=(const TParsedTransaction&) = delete;

    // Attaches the transaction to the first account (in creation order) labelled accountLabel,
    // creating one for fileName when there is none. Returns the account.
    TParsedAccount* AssignAccount(const QString& accountLabel, const QString& fileName);
    // Moves the transaction to a; null changes nothing and returns null.
    TParsedAccount* SwitchAccount(TParsedAccount* a);
    // Takes t as the next split part and returns its 0-based index; -1 for null, for this
    // transaction itself and for a part that already has a parent (it cannot be owned twice).
    int AddSplitTransaction(TParsedTransaction* t);
    // SplitAmount / RawCategory of the part at a 0-based index; 0 / empty when out of range.
    double GetSplitAmounts(int part) const;
    QString GetSplitCategory(int part) const;
    // Files the security in SecurityRegistry under the upper-cased, trimmed SecurityName and
    // shares the ticker with the record; copies back the record's ID and type.
    void RegisterSecurityByName();

    // Derived values.
    double Amount() const { return FAmountIn - FAmountOut; }
    void SetAmount(double v);
    // Category and tags as one text: RawJustCategory + " /" + trimmed RawTag.
    QString RawCategory() const;
    void SetRawCategory(const QString& v);
    // The stored price, or when it is 0 and Amount and Quantity are not:
    // (|Amount| - |Commission|) / |Quantity| rounded to four decimals, halves to even.
    double Price() const;
    void SetPrice(double v);
    // 0 for a split parent, the stored split amount for a split part, else Amount.
    double SplitAmount() const;
    void SetSplitAmount(double v);
    // The transaction's own currency when set, else the account's; empty without either.
    QString Currency() const;
    void SetCurrency(const QString& v);
    // The account's values; empty or 0 without an account.
    QString AccountID() const;
    QString BankID() const;
    QString AccountRawType() const;
    std::uint8_t AccountType() const;

    TParsedAccount* Account() const { return FAccount; }
    bool isTouched() const { return FTouched; }
    // The split parts in order of adding (an empty list when there are none).
    const std::vector<TParsedTransaction*>& Split() const;
    int SplitCount() const { return static_cast<int>(Split().size()); }

    int Row() const { return FRow; }
    void SetRow(int v);
    const QString& RawDate() const { return FRawDate; }
    void SetRawDate(const QString& v);
    double Date() const { return FDate; }
    void SetDate(double v);
    // 0 = not set, 1 = debit, 2 = credit (kept in a byte).
    int TransactionType() const { return FTransactionType; }
    void SetTransactionType(int v);
    double AmountIn() const { return FAmountIn; }
    void SetAmountIn(double v);
    double AmountOut() const { return FAmountOut; }
    void SetAmountOut(double v);
    int Category() const { return FCategory; }
    void SetCategory(int v);
    const QString& RawJustCategory() const;
    const QString& RawMemo() const { return FRawMemo; }
    void SetRawMemo(const QString& v);
    // The memo as set; while it equals RawMemo the two share one text.
    const QString& Memo() const;
    void SetMemo(const QString& v);
    // SetMemo(v) followed by SetRawMemo(v), as a row's memo cell sets both: the text is normalised
    // once and nothing is kept apart on the way.
    void SetMemoAndRawMemo(const QString& v);
    // Also sets MappedPayee.
    const QString& Payee() const { return FPayee; }
    void SetPayee(const QString& v);
    // SetPayee(v) for a v that NormalizeSymbols would return unchanged (a payee cleaned once for
    // many rows and normalised then): the text is not scanned again.
    void SetNormalizedPayee(const QString& v);
    const QString& RawName() const { return FRawName; }
    void SetRawName(const QString& v);
    const QString& Reference() const;
    void SetReference(const QString& v);
    const QString& CheckNum() const;
    void SetCheckNum(const QString& v);
    const QString& TransType() const;
    void SetTransType(const QString& v);
    double Balance() const { return FBalance; }
    // Also marks the balance as read (HasBalance).
    void SetBalance(double v);
    // Whether a balance was set: a row whose balance cell is empty or no amount has none.
    bool HasBalance() const { return FHasBalance; }
    bool SplitPart() const { return FSplitPart; }
    void SetSplitPart(bool v);
    bool SplitParent() const { return FSplitParent; }
    void SetSplitParent(bool v);
    // The mapped payee as set; while it equals Payee the two share one text.
    const QString& MappedPayee() const;
    void SetMappedPayee(const QString& v);
    const QString& MappedCategory() const;
    void SetMappedCategory(const QString& v);

    // Fields kept in the side record.
    const QString& RawTag() const;
    void SetRawTag(const QString& v);
    const QString& Reference2() const;
    void SetReference2(const QString& v);
    const QString& RawClass() const;
    void SetRawClass(const QString& v);
    const QString& ParentClass() const;
    void SetParentClass(const QString& v);
    const QString& IIFType() const;
    void SetIIFType(const QString& v);
    const QString& Address() const;
    void SetAddress(const QString& v);
    const QString& Cleared() const;
    void SetCleared(const QString& v);
    const QString& Reimbursed() const;
    void SetReimbursed(const QString& v);
    const QString& InvestmentAction() const;
    void SetInvestmentAction(const QString& v);
    const QString& SecurityName() const;
    void SetSecurityName(const QString& v);
    const QString& SecurityID() const;
    void SetSecurityID(const QString& v);
    const QString& Ticker() const;
    void SetTicker(const QString& v);
    const QString& SecurityType() const;
    void SetSecurityType(const QString& v);
    double Quantity() const;
    void SetQuantity(double v);
    double Commission() const;
    void SetCommission(double v);
    double AmountTransferred() const;
    void SetAmountTransferred(double v);
    const QString& InvItem() const;
    void SetInvItem(const QString& v);

    // Carried for other formats; nothing in this program fills them.
    int Id() const;
    void SetId(int v);
    double SettleDate() const;
    void SetSettleDate(double v);
    double TradeDate() const;
    void SetTradeDate(double v);
    double Rate() const;
    void SetRate(double v);
    const QString& NameType() const;
    void SetNameType(const QString& v);
    int AlreadyAdded() const;
    void SetAlreadyAdded(int v);
    const QString& Address2() const;
    void SetAddress2(const QString& v);
    const QString& RawInvestmentAction() const;
    void SetRawInvestmentAction(const QString& v);
    double Fees() const;
    void SetFees(double v);
    double Markup() const;
    void SetMarkup(double v);
    const QString& OptionSellType() const;
    void SetOptionSellType(const QString& v);
    const QString& OptionBuyType() const;
    void SetOptionBuyType(const QString& v);
    bool IsAdjustment() const;
    void SetIsAdjustment(bool v);
    const QString& Entry() const;
    void SetEntry(const QString& v);
    bool Billable() const;
    void SetBillable(bool v);

    // Bookkeeping: the first non-zero date assigned, and whether an amount, a memo or a category
    // was ever assigned (the check after a load counts the rows whose amount cell gave none).
    double InitiatedDate() const;
    bool HasAmount() const { return FHasAmount; }
    bool HasMemo() const { return FHasMemo; }
    bool HasCategory() const { return FHasCategory; }

private:
    friend class TParsedAccount;
    struct Detail;
    struct Extra;
    struct Rare;

    // The side records, created on first use.
    Detail& MutableDetail();
    template <typename V> void SetDetailValue(V Detail::*member, const V& v);
    // Drops the small record once every value in it is empty again.
    void ReleaseEmptyDetail();
    // Memo or MappedPayee (member) kept apart: value goes into the small record when it differs
    // from the text it otherwise shares; else the kept one is dropped. Returns whether it is kept.
    bool StoreApart(QString Detail::*member, const QString& value, const QString& shared);
    Rare& MutableRare();
    const Extra* ExtraRecord() const;
    Extra& MutableExtra();
    // Assigns a side-record member; a default value with no side record yet needs none.
    template <typename V> void SetExtraValue(V Extra::*member, const V& v);

    void Touch() { FTouched = true; }

    // Ordered for size: the eight-byte members first, then the small ones in what is left.
    TParsedAccount* FAccount = nullptr;
    std::unique_ptr<Detail> FDetail;
    std::unique_ptr<Rare> FRare;

    double FDate = 0;
    double FAmountIn = 0;
    double FAmountOut = 0;
    double FBalance = 0;

    QString FRawDate;
    QString FRawMemo;
    QString FPayee;
    QString FRawName;

    int FAccountIndex = -1; // position in FAccount's transaction list
    int FRow = 0;
    int FCategory = 0;
    std::int8_t FTransactionType = 0;

    bool FTouched : 1 = false;
    bool FSplitPart : 1 = false;
    bool FSplitParent : 1 = false;
    bool FOwnedByParent : 1 = false; // handed to AddSplitTransaction of another transaction
    bool FHasAmount : 1 = false;
    bool FHasMemo : 1 = false;
    bool FHasCategory : 1 = false;
    bool FOwnMemo : 1 = false;        // Memo differs from RawMemo and is kept in the small record
    bool FOwnMappedPayee : 1 = false; // MappedPayee differs from Payee and is kept there
    bool FInitiated : 1 = false;      // a non-zero date was assigned: the first one is the initiated date
    bool FInitiatedApart : 1 = false; // a later date replaced it, so it is kept in the rare record
    bool FHasBalance : 1 = false;     // SetBalance was called
};

} // namespace tallyrix
