#include "model/ParsedTransaction.h"

#include "model/SlotPool.h"
#include "parsing/ParserCommons.h"

#include <cmath>

namespace tallyrix {

struct TParsedTransaction::Detail {
    QString RawJustCategory;
    QString Reference;
    QString CheckNum;
    QString TransType;
    QString MappedCategory;
    double SplitAmount = 0;
    QString Memo;        // while FOwnMemo
    QString MappedPayee; // while FOwnMappedPayee

    bool isEmpty() const {
        return RawJustCategory.isEmpty() && Reference.isEmpty() && CheckNum.isEmpty() && TransType.isEmpty() &&
               MappedCategory.isEmpty() && SplitAmount == 0 && Memo.isEmpty() && MappedPayee.isEmpty();
    }
};

struct TParsedTransaction::Extra {
    QString RawTag;
    QString Reference2;
    QString RawClass;
    QString ParentClass;
    QString IIFType;
    QString Address;
    QString Cleared;
    QString Reimbursed;
    QString InvestmentAction;
    QString SecurityName;
    QString SecurityID;
    QString Ticker;
    QString SecurityType;
    QString InvItem;
    double Price = 0;
    double Quantity = 0;
    double Commission = 0;
    double AmountTransferred = 0;

    int Id = 0;
    double SettleDate = 0;
    double TradeDate = 0;
    double Rate = 0;
    QString NameType;
    int AlreadyAdded = 0;
    QString Address2;
    QString RawInvestmentAction;
    double Fees = 0;
    double Markup = 0;
    QString OptionSellType;
    QString OptionBuyType;
    bool IsAdjustment = false;
    QString Entry;
    bool Billable = false;
    QString Currency;
};

struct TParsedTransaction::Rare {
    std::vector<TParsedTransaction*> Split; // owned parts
    double InitiatedDate = 0;               // while FInitiatedApart
    std::unique_ptr<TParsedTransaction::Extra> Extra;
};

namespace {

const QString& EmptyText() {
    static const QString empty;
    return empty;
}

const std::vector<TParsedTransaction*>& NoParts() {
    static const std::vector<TParsedTransaction*> none;
    return none;
}

// Rounds to four decimals, an exact half going to the even neighbour.
double RoundPrice(double v) {
    const double scaled = v * 10000.0;
    double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return whole / 10000.0;
}

// "a , b" / "a, b" / "a ,b" -> "a /b": the tag list as the category column shows it.
QString FormatTags(const QString& normalized) {
    if (!normalized.contains(u',')) return normalized;
    QString s = normalized;
    s.replace(QStringLiteral(" , "), QStringLiteral(","));
    s.replace(QStringLiteral(", "), QStringLiteral(","));
    s.replace(QStringLiteral(" ,"), QStringLiteral(","));
    s.replace(u',', QStringLiteral(" /"));
    return s;
}

// The transactions' slots: a 64 KB block holds 348 of them. Blocks that size (with their alignment)
// stay below the size from which the C library maps each request on its own, so a block given back
// is reused by the next load instead of being unmapped and faulted in again page by page (with 1 MB
// blocks, loading a million rows a second time took six times as long). The pool is never
// destroyed, since a transaction may still go while the program's other statics are destroyed.
constexpr std::size_t kTransactionBlockBytes = std::size_t(64) << 10;

// A million of them are held at once: every eight bytes more cost 8 MB.
static_assert(sizeof(void*) != 8 || sizeof(TParsedTransaction) <= 176, "a transaction outgrew its budget");

TSlotPool& TransactionSlots() {
    static TSlotPool* const pool = new TSlotPool(sizeof(TParsedTransaction), kTransactionBlockBytes);
    return *pool;
}

} // namespace

void* TParsedTransaction::operator new(std::size_t size) {
    // A subclass with members of its own does not fit a slot.
    if (size != sizeof(TParsedTransaction)) return ::operator new(size);
    return TransactionSlots().Allocate();
}

void TParsedTransaction::operator delete(void* p, std::size_t size) {
    if (!p) return;
    if (size != sizeof(TParsedTransaction)) {
        // The unsized form: not every compiler declares the sized one by default.
        ::operator delete(p);
        return;
    }
    TransactionSlots().Release(p);
}

const TSlotPool& TParsedTransaction::Slots() {
    return TransactionSlots();
}

TParsedTransaction::TParsedTransaction() = default;

TParsedTransaction::~TParsedTransaction() {
    if (FRare) {
        for (TParsedTransaction* part : FRare->Split)
            delete part;
        FRare->Split.clear();
    }
    if (FAccount) FAccount->RemoveTransaction(this);
}

TParsedTransaction::Detail& TParsedTransaction::MutableDetail() {
    if (!FDetail) FDetail = std::make_unique<Detail>();
    return *FDetail;
}

template <typename V> void TParsedTransaction::SetDetailValue(V Detail::*member, const V& v) {
    Touch();
    if (!FDetail && v == V()) return;
    MutableDetail().*member = v;
    if (v == V()) ReleaseEmptyDetail();
}

bool TParsedTransaction::StoreApart(QString Detail::*member, const QString& value, const QString& shared) {
    // The texts are usually one shared text: equal without comparing their characters.
    const bool same = (value.constData() == shared.constData() && value.size() == shared.size()) || value == shared;
    if (!same) {
        MutableDetail().*member = value;
        return true;
    }
    if (FDetail) {
        (*FDetail).*member = QString();
        // The other text may be kept apart, even as an empty one.
        const bool otherKept = member == &Detail::Memo ? FOwnMappedPayee : FOwnMemo;
        if (!otherKept && FDetail->isEmpty()) FDetail.reset();
    }
    return false;
}

void TParsedTransaction::ReleaseEmptyDetail() {
    if (FDetail && !FOwnMemo && !FOwnMappedPayee && FDetail->isEmpty()) FDetail.reset();
}

TParsedTransaction::Rare& TParsedTransaction::MutableRare() {
    if (!FRare) FRare = std::make_unique<Rare>();
    return *FRare;
}

const TParsedTransaction::Extra* TParsedTransaction::ExtraRecord() const {
    return FRare ? FRare->Extra.get() : nullptr;
}

TParsedTransaction::Extra& TParsedTransaction::MutableExtra() {
    Rare& rare = MutableRare();
    if (!rare.Extra) rare.Extra = std::make_unique<Extra>();
    return *rare.Extra;
}

template <typename V> void TParsedTransaction::SetExtraValue(V Extra::*member, const V& v) {
    Touch();
    if (!ExtraRecord() && v == V()) return;
    MutableExtra().*member = v;
}

// ---- Account, splits and securities

TParsedAccount* TParsedTransaction::AssignAccount(const QString& accountLabel, const QString& fileName) {
    TParsedAccount* account = AccountRegistry::FindByLabel(accountLabel);
    if (!account) account = TParsedAccount::Create(fileName);
    if (account != FAccount) account->AddTransaction(this); // detaches from the current account first
    Touch();
    return account;
}

TParsedAccount* TParsedTransaction::SwitchAccount(TParsedAccount* a) {
    if (!a) return nullptr;
    if (a != FAccount) a->AddTransaction(this);
    Touch();
    return a;
}

int TParsedTransaction::AddSplitTransaction(TParsedTransaction* t) {
    if (!t || t == this || t->FOwnedByParent) return -1;
    std::vector<TParsedTransaction*>& parts = MutableRare().Split;
    parts.push_back(t);
    t->FOwnedByParent = true;
    t->FSplitPart = true;
    FSplitParent = true;
    return static_cast<int>(parts.size()) - 1;
}

const std::vector<TParsedTransaction*>& TParsedTransaction::Split() const {
    return FRare ? FRare->Split : NoParts();
}

double TParsedTransaction::GetSplitAmounts(int part) const {
    if (part < 0 || part >= SplitCount()) return 0;
    return FRare->Split[static_cast<size_t>(part)]->SplitAmount();
}

QString TParsedTransaction::GetSplitCategory(int part) const {
    if (part < 0 || part >= SplitCount()) return QString();
    return FRare->Split[static_cast<size_t>(part)]->RawCategory();
}

void TParsedTransaction::RegisterSecurityByName() {
    const QString key = SecurityName().toUpper().trimmed();
    if (key.isEmpty()) return;
    TSecurity* security = SecurityRegistry::Find(key);
    if (!security) {
        security = SecurityRegistry::Add(key);
        security->TypeID = QStringLiteral("INTERNAL");
        security->Name = SecurityName();
        if (!Ticker().isEmpty()) security->Ticker = Ticker();
    } else if (!Ticker().isEmpty()) {
        security->Ticker = Ticker();
    } else {
        SetTicker(security->Ticker);
    }
    SetSecurityID(security->ID);
    SetSecurityType(security->TypeID);
}

// ---- Derived values

void TParsedTransaction::SetAmount(double v) {
    FAmountIn = 0;
    FAmountOut = 0;
    if (v > 0)
        FAmountIn = v;
    else if (v != 0)
        FAmountOut = -v; // a zero stays +0 so that it never reads as "-0"
    FHasAmount = true;
    Touch();
}

QString TParsedTransaction::RawCategory() const {
    return RawJustCategory() + QStringLiteral(" /") + RawTag().trimmed();
}

void TParsedTransaction::SetRawCategory(const QString& v) {
    SetDetailValue(&Detail::RawJustCategory, NormalizeSymbols(v));
    FHasCategory = true;
}

double TParsedTransaction::Price() const {
    const Extra* extra = ExtraRecord();
    const double stored = extra ? extra->Price : 0;
    if (stored != 0) return stored;
    const double quantity = Quantity();
    const double amount = Amount();
    if (quantity == 0 || amount == 0) return 0;
    return RoundPrice((std::fabs(amount) - std::fabs(Commission())) / std::fabs(quantity));
}

void TParsedTransaction::SetPrice(double v) {
    SetExtraValue(&Extra::Price, v);
}

double TParsedTransaction::SplitAmount() const {
    if (FSplitParent) return 0;
    if (FSplitPart) return FDetail ? FDetail->SplitAmount : 0;
    return Amount();
}

void TParsedTransaction::SetSplitAmount(double v) {
    SetDetailValue(&Detail::SplitAmount, v);
}

QString TParsedTransaction::Currency() const {
    const Extra* extra = ExtraRecord();
    if (extra && !extra->Currency.isEmpty()) return extra->Currency;
    return FAccount ? FAccount->Currency() : QString();
}

void TParsedTransaction::SetCurrency(const QString& v) {
    SetExtraValue(&Extra::Currency, v);
}

QString TParsedTransaction::AccountID() const {
    return FAccount ? FAccount->GetAccountID() : QString();
}

QString TParsedTransaction::BankID() const {
    return FAccount ? FAccount->BankID() : QString();
}

QString TParsedTransaction::AccountRawType() const {
    return FAccount ? FAccount->AccountRawType() : QString();
}

std::uint8_t TParsedTransaction::AccountType() const {
    return FAccount ? FAccount->AccountType() : 0;
}

// ---- Stored members kept in the transaction

void TParsedTransaction::SetRow(int v) {
    FRow = v;
    Touch();
}

void TParsedTransaction::SetRawDate(const QString& v) {
    FRawDate = v;
    Touch();
}

void TParsedTransaction::SetDate(double v) {
    if (FAccount) {
        FAccount->CountDate(FDate, -1);
        FAccount->CountDate(v, +1);
    }
    // The first non-zero date is nearly always the date itself; it needs a place of its own only
    // once another date replaces it.
    if (!FInitiated) {
        FInitiated = v != 0;
    } else if (!FInitiatedApart && !(v == FDate)) {
        MutableRare().InitiatedDate = FDate;
        FInitiatedApart = true;
    }
    FDate = v;
    Touch();
    if (FAccount) FAccount->UpdateMinMaxDateForTransaction(this);
}

double TParsedTransaction::InitiatedDate() const {
    if (!FInitiated) return 0;
    return FInitiatedApart ? FRare->InitiatedDate : FDate;
}

void TParsedTransaction::SetTransactionType(int v) {
    FTransactionType = static_cast<std::int8_t>(v);
    Touch();
}

void TParsedTransaction::SetAmountIn(double v) {
    FAmountIn = v;
    FHasAmount = true;
    Touch();
}

void TParsedTransaction::SetAmountOut(double v) {
    FAmountOut = v;
    FHasAmount = true;
    Touch();
}

void TParsedTransaction::SetCategory(int v) {
    FCategory = v;
    Touch();
}

// Memo and RawMemo, MappedPayee and Payee are two fields each, but nearly always hold the same
// text: the second is kept apart only while it differs.

const QString& TParsedTransaction::Memo() const {
    return FOwnMemo ? FDetail->Memo : FRawMemo;
}

const QString& TParsedTransaction::MappedPayee() const {
    return FOwnMappedPayee ? FDetail->MappedPayee : FPayee;
}

void TParsedTransaction::SetRawMemo(const QString& v) {
    const QString raw = NormalizeSymbols(v);
    Touch();
    // The memo keeps what it was.
    if (!FOwnMemo) FOwnMemo = StoreApart(&Detail::Memo, FRawMemo, raw);
    FRawMemo = raw;
    if (FOwnMemo) {
        const QString kept = FDetail->Memo;
        FOwnMemo = StoreApart(&Detail::Memo, kept, FRawMemo);
    }
}

void TParsedTransaction::SetMemo(const QString& v) {
    // The raw memo was normalised when it was stored: the very same text needs no second pass.
    const bool raw = v.constData() == FRawMemo.constData() && v.size() == FRawMemo.size();
    const QString memo = raw ? v : NormalizeSymbols(v);
    FHasMemo = true;
    Touch();
    FOwnMemo = StoreApart(&Detail::Memo, memo, FRawMemo);
}

void TParsedTransaction::SetMemoAndRawMemo(const QString& v) {
    FRawMemo = NormalizeSymbols(v);
    FHasMemo = true;
    Touch();
    // The memo is the raw memo: whatever was kept apart for it goes.
    FOwnMemo = StoreApart(&Detail::Memo, FRawMemo, FRawMemo);
}

void TParsedTransaction::SetPayee(const QString& v) {
    SetNormalizedPayee(NormalizeSymbols(v));
}

void TParsedTransaction::SetNormalizedPayee(const QString& v) {
    FPayee = v;
    FOwnMappedPayee = StoreApart(&Detail::MappedPayee, FPayee, FPayee);
    Touch();
}

void TParsedTransaction::SetRawName(const QString& v) {
    FRawName = NormalizeSymbols(v);
    Touch();
}

void TParsedTransaction::SetReference(const QString& v) {
    SetDetailValue(&Detail::Reference, NormalizeSymbols(v));
}

void TParsedTransaction::SetCheckNum(const QString& v) {
    SetDetailValue(&Detail::CheckNum, NormalizeSymbols(v));
}

void TParsedTransaction::SetTransType(const QString& v) {
    SetDetailValue(&Detail::TransType, v);
}

void TParsedTransaction::SetBalance(double v) {
    FBalance = v;
    FHasBalance = true;
    Touch();
}

void TParsedTransaction::SetSplitPart(bool v) {
    FSplitPart = v;
    Touch();
}

void TParsedTransaction::SetSplitParent(bool v) {
    FSplitParent = v;
    Touch();
}

void TParsedTransaction::SetMappedPayee(const QString& v) {
    Touch();
    // The payee was normalised when it was stored: the very same text (a payee without a mapping)
    // needs no second pass.
    const bool payee = v.constData() == FPayee.constData() && v.size() == FPayee.size();
    FOwnMappedPayee = StoreApart(&Detail::MappedPayee, payee ? v : NormalizeSymbols(v), FPayee);
}

void TParsedTransaction::SetMappedCategory(const QString& v) {
    SetDetailValue(&Detail::MappedCategory, v);
}

const QString& TParsedTransaction::RawJustCategory() const {
    return FDetail ? FDetail->RawJustCategory : EmptyText();
}

const QString& TParsedTransaction::Reference() const {
    return FDetail ? FDetail->Reference : EmptyText();
}

const QString& TParsedTransaction::CheckNum() const {
    return FDetail ? FDetail->CheckNum : EmptyText();
}

const QString& TParsedTransaction::TransType() const {
    return FDetail ? FDetail->TransType : EmptyText();
}

const QString& TParsedTransaction::MappedCategory() const {
    return FDetail ? FDetail->MappedCategory : EmptyText();
}

// ---- Stored members kept in the side record

#define TALLYRIX_EXTRA_TEXT(Name)                                                                            \
    const QString& TParsedTransaction::Name() const {                                                        \
        const Extra* extra = ExtraRecord();                                                                  \
        return extra ? extra->Name : EmptyText();                                                            \
    }                                                                                                        \
    void TParsedTransaction::Set##Name(const QString& v) {                                                   \
        SetExtraValue(&Extra::Name, v);                                                                      \
    }

#define TALLYRIX_EXTRA_VALUE(Type, Name)                                                                     \
    Type TParsedTransaction::Name() const {                                                                  \
        const Extra* extra = ExtraRecord();                                                                  \
        return extra ? extra->Name : Type();                                                                 \
    }                                                                                                        \
    void TParsedTransaction::Set##Name(Type v) {                                                             \
        SetExtraValue(&Extra::Name, v);                                                                      \
    }

TALLYRIX_EXTRA_TEXT(RawClass)
TALLYRIX_EXTRA_TEXT(ParentClass)
TALLYRIX_EXTRA_TEXT(IIFType)
TALLYRIX_EXTRA_TEXT(Cleared)
TALLYRIX_EXTRA_TEXT(Reimbursed)
TALLYRIX_EXTRA_TEXT(InvestmentAction)
TALLYRIX_EXTRA_TEXT(SecurityName)
TALLYRIX_EXTRA_TEXT(SecurityID)
TALLYRIX_EXTRA_TEXT(Ticker)
TALLYRIX_EXTRA_TEXT(SecurityType)
TALLYRIX_EXTRA_TEXT(InvItem)
TALLYRIX_EXTRA_VALUE(double, Quantity)
TALLYRIX_EXTRA_VALUE(double, Commission)
TALLYRIX_EXTRA_VALUE(double, AmountTransferred)

TALLYRIX_EXTRA_VALUE(int, Id)
TALLYRIX_EXTRA_VALUE(double, SettleDate)
TALLYRIX_EXTRA_VALUE(double, TradeDate)
TALLYRIX_EXTRA_VALUE(double, Rate)
TALLYRIX_EXTRA_TEXT(NameType)
TALLYRIX_EXTRA_VALUE(int, AlreadyAdded)
TALLYRIX_EXTRA_TEXT(Address2)
TALLYRIX_EXTRA_TEXT(RawInvestmentAction)
TALLYRIX_EXTRA_VALUE(double, Fees)
TALLYRIX_EXTRA_VALUE(double, Markup)
TALLYRIX_EXTRA_TEXT(OptionSellType)
TALLYRIX_EXTRA_TEXT(OptionBuyType)
TALLYRIX_EXTRA_VALUE(bool, IsAdjustment)
TALLYRIX_EXTRA_TEXT(Entry)
TALLYRIX_EXTRA_VALUE(bool, Billable)

#undef TALLYRIX_EXTRA_TEXT
#undef TALLYRIX_EXTRA_VALUE

// The side-record texts that are normalised on assignment.
const QString& TParsedTransaction::Address() const {
    const Extra* extra = ExtraRecord();
    return extra ? extra->Address : EmptyText();
}

void TParsedTransaction::SetAddress(const QString& v) {
    SetExtraValue(&Extra::Address, NormalizeSymbols(v));
}

const QString& TParsedTransaction::Reference2() const {
    const Extra* extra = ExtraRecord();
    return extra ? extra->Reference2 : EmptyText();
}

void TParsedTransaction::SetReference2(const QString& v) {
    SetExtraValue(&Extra::Reference2, NormalizeSymbols(v));
}

const QString& TParsedTransaction::RawTag() const {
    const Extra* extra = ExtraRecord();
    return extra ? extra->RawTag : EmptyText();
}

void TParsedTransaction::SetRawTag(const QString& v) {
    SetExtraValue(&Extra::RawTag, FormatTags(NormalizeSymbols(v)));
}

} // namespace tallyrix
