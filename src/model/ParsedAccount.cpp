#include "model/ParsedAccount.h"

#include "model/ParsedTransaction.h"
#include "model/Security.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>

namespace tallyrix {

namespace {

// Account-type words, tested in this order against the upper-cased text; the first word found
// decides. The order matters: "BANK OF X VISA" is a bank account, "CASH REWARDS VISA" a cash
// account, and "LINE OF CREDIT" nothing at all.
struct TypeWord {
    const char16_t* word;
    std::uint8_t code;
};

// clang-format off
constexpr TypeWord kTypeWords[] = {
    {u"DEBIT", 1}, {u"BANK", 1}, {u"CREDITUNION", 1},
    {u"CHECKING", 1}, {u"CHEQUING", 1},
    {u"CASH", 3},
    {u"CREDITLINE", 7},
    {u"SAVING", 8},
    {u"INVESTMENT", 4}, {u"INVST", 4},
    {u"VISA", 2}, {u"MASTER", 2}, {u"AMERICAN EXPRESS", 2}, {u"CREDITCARD", 2}, {u"CREDIT CARD", 2},
    {u"CCARD", 2},
};
// clang-format on

// Raw-type words by account type code.
constexpr std::array<const char16_t*, 9> kRawTypes = {
    u"UNKNOWN", u"CHEQUING",  u"CREDITCARD", u"CASH",   u"INVESTMENT",
    u"ASSET",   u"LIABILITY", u"CREDITLINE", u"SAVING",
};

// The registry's state. Accounts are kept in creation order; the label index files each account
// under its current label, each bucket sorted by creation order, so that the first account with
// a label is the front of its bucket. Accounts whose label inputs changed wait in `dirty` and are
// filed again at the next lookup, so a run of setter calls costs one re-filing.
struct RegistryState {
    std::vector<TParsedAccount*> accounts;
    QHash<QString, std::vector<TParsedAccount*>> byLabel;
    std::vector<TParsedAccount*> dirty;
    std::uint64_t nextSequence = 1;
    // The last lookup's label and answer: the rows of a file mostly name one account, and its
    // label is then looked up once rather than hashed for every row. Valid while no account came,
    // went or was filed again.
    QString lastLabel;
    TParsedAccount* lastFound = nullptr;
    bool lastValid = false;
};

RegistryState& State() {
    static RegistryState state;
    return state;
}

// What TExpectedTransactions announced on this thread: the rows expected, the transactions added
// to any account since, and whether an account has made room for them already.
struct Expectation {
    long long rows = 0;
    long long added = 0;
    bool taken = false;
};
thread_local Expectation tExpected;

// A list reaching this size belongs to an account that is more than a heading's worth.
constexpr std::size_t kRoomForExpectedFrom = 1024;

} // namespace

// ---- TParsedAccount

TParsedAccount::TParsedAccount(const QString& fileName) : FFileName(fileName) {}

TParsedAccount* TParsedAccount::Create(const QString& fileName) {
    auto* account = new TParsedAccount(fileName);
    AccountRegistry::Register(account);
    return account;
}

TParsedAccount::~TParsedAccount() {
    // Take the list first: the transactions must not come back to detach themselves from an
    // account that is going away.
    std::vector<TParsedTransaction*> attached;
    attached.swap(FTransactions);
    FTombstones = 0;
    attached.erase(std::remove(attached.begin(), attached.end(), nullptr), attached.end());
    for (TParsedTransaction* t : attached) {
        t->FAccount = nullptr;
        t->FAccountIndex = -1;
    }
    for (auto it = attached.rbegin(); it != attached.rend(); ++it)
        delete *it;
    AccountRegistry::Unregister(this);
}

const std::vector<TParsedTransaction*>& TParsedAccount::Transactions() const {
    if (FTombstones > 0) Compact();
    return FTransactions;
}

void TParsedAccount::Compact() const {
    size_t kept = 0;
    for (TParsedTransaction* t : FTransactions) {
        if (!t) continue;
        t->FAccountIndex = static_cast<int>(kept);
        FTransactions[kept++] = t;
    }
    FTransactions.resize(kept);
    FTombstones = 0;
}

void TParsedAccount::AddTransaction(TParsedTransaction* t) {
    if (!t || t->FAccount == this) return;
    // A transaction is in one account's list at a time; leaving it in the old list as well would
    // leave that account a dangling entry once the transaction is destroyed.
    if (t->FAccount) t->FAccount->RemoveTransaction(t);
    if (FTransactions.size() == FTransactions.capacity()) MakeRoom();
    ++tExpected.added;
    t->FAccountIndex = static_cast<int>(FTransactions.size());
    FTransactions.push_back(t);
    t->FAccount = this;
    CountDate(t->Date(), +1);
    UpdateMinMaxDateForTransaction(t);
}

void TParsedAccount::MakeRoom() {
    Expectation& e = tExpected;
    const std::size_t size = FTransactions.size();
    if (e.taken || size < kRoomForExpectedFrom) return;
    const long long toCome = e.rows - e.added;
    // Only worth it where doubling would not already hold them all.
    if (toCome <= static_cast<long long>(size)) return;
    FTransactions.reserve(size + static_cast<std::size_t>(toCome));
    e.taken = true;
}

void TParsedAccount::RemoveTransaction(TParsedTransaction* t) {
    if (!t || t->FAccount != this) return;
    const size_t index = static_cast<size_t>(t->FAccountIndex);
    FTransactions[index] = nullptr;
    t->FAccount = nullptr;
    t->FAccountIndex = -1;
    if (index + 1 == FTransactions.size()) {
        FTransactions.pop_back();
        while (!FTransactions.empty() && !FTransactions.back()) {
            FTransactions.pop_back();
            --FTombstones;
        }
    } else {
        ++FTombstones;
        if (FTombstones * 2 > static_cast<int>(FTransactions.size())) Compact();
    }

    CountDate(t->Date(), -1);
    // The range is recomputed while transactions remain; the last one leaves it as it was.
    if (TransactionCount() > 0) SettleDates();
}

void TParsedAccount::WidenDates(double date) {
    if (std::isnan(date)) return;
    if (FMinDate == 0 || (date != 0 && FMinDate > date)) FMinDate = date;
    if (date > FMaxDate) FMaxDate = date;
}

void TParsedAccount::CountDate(double date, int delta) {
    if (std::isnan(date)) return; // never a date of the range, and no key of an ordered map
    // Rows of one day come one after another: the count of the last date is found without a search.
    const auto it = FLastDateKnown && FLastDate->first == date ? FLastDate : FDateCounts.try_emplace(date, 0).first;
    it->second += delta;
    FLastDateKnown = it->second > 0;
    if (FLastDateKnown)
        FLastDate = it;
    else
        FDateCounts.erase(it);
}

void TParsedAccount::SettleDates() {
    FMinDate = 0;
    FMaxDate = 0;
    if (FDateCounts.empty()) return;
    auto first = FDateCounts.begin();
    if (first->first == 0) ++first;
    if (first != FDateCounts.end()) FMinDate = first->first;
    FMaxDate = std::max(0.0, FDateCounts.rbegin()->first);
}

void TParsedAccount::RefreshMinMaxDate() {
    SettleDates();
}

void TParsedAccount::UpdateMinMaxDateForTransaction(const TParsedTransaction* t) {
    if (!t) return;
    WidenDates(t->Date());
}

double TParsedAccount::MinDate() const {
    return FMinDate;
}

double TParsedAccount::MaxDate() const {
    return FMaxDate;
}

void TParsedAccount::SetMinDate(double v) {
    FMinDate = v;
}

void TParsedAccount::SetMaxDate(double v) {
    FMaxDate = v;
}

void TParsedAccount::SetAccountName(const QString& v) {
    if (v == FAccountName) return;
    FAccountName = v;
    LabelInputsChanged();
}

void TParsedAccount::SetAccountID(const QString& v) {
    if (v == FAccountID) return;
    FAccountID = v;
    LabelInputsChanged();
}

void TParsedAccount::SetAccountRawType(const QString& v) {
    if (v == FAccountRawType) return;
    FAccountRawType = v;
    LabelInputsChanged();
}

void TParsedAccount::LabelInputsChanged() {
    FLabelValid = false;
    AccountRegistry::LabelChanged(this);
}

const QString& TParsedAccount::AccountLabel() const {
    if (!FLabelValid) {
        FLabel = GetAccountLabel(FAccountName, FAccountID, FAccountRawType);
        FLabelValid = true;
    }
    return FLabel;
}

QString TParsedAccount::GetAccountLabel(const QString& name, const QString& id, const QString& rawType) {
    if (!name.isEmpty() && !id.isEmpty()) return name + u':' + id;
    if (!id.isEmpty()) return id;
    if (!name.isEmpty()) return name;
    if (!rawType.isEmpty()) return rawType;
    return QStringLiteral("Default");
}

std::uint8_t TParsedAccount::FinalAccountType() const {
    return FTargetAccountRawType.isEmpty() ? FAccountType : GetAccountType(FTargetAccountRawType);
}

std::uint8_t TParsedAccount::GetAccountType(const QString& s) {
    const QString upper = s.toUpper();
    for (const TypeWord& entry : kTypeWords) {
        if (upper.contains(QStringView(entry.word))) return entry.code;
    }
    return 0;
}

QString TParsedAccount::GetAccountRawType(std::uint8_t code) {
    const char16_t* word = code < kRawTypes.size() ? kRawTypes[code] : kRawTypes[0];
    return QString::fromUtf16(word);
}

// ---- AccountRegistry

namespace {

void Unfile(RegistryState& s, TParsedAccount* a, const QString& label) {
    const auto it = s.byLabel.find(label);
    if (it == s.byLabel.end()) return;
    std::vector<TParsedAccount*>& bucket = *it;
    bucket.erase(std::remove(bucket.begin(), bucket.end(), a), bucket.end());
    if (bucket.empty()) s.byLabel.erase(it);
}

} // namespace

const std::vector<TParsedAccount*>& AccountRegistry::Accounts() {
    return State().accounts;
}

int AccountRegistry::Count() {
    return static_cast<int>(State().accounts.size());
}

void AccountRegistry::Register(TParsedAccount* a) {
    RegistryState& s = State();
    a->FSequence = s.nextSequence++;
    s.accounts.push_back(a);
    s.lastValid = false;
    LabelChanged(a);
}

void AccountRegistry::Unregister(TParsedAccount* a) {
    RegistryState& s = State();
    s.lastValid = false;
    // Accounts mostly go last first, so search from the end.
    const auto it = std::find(s.accounts.rbegin(), s.accounts.rend(), a);
    if (it != s.accounts.rend()) s.accounts.erase(std::next(it).base());
    if (a->FIndexed) Unfile(s, a, a->FIndexedLabel);
    if (a->FLabelDirty) s.dirty.erase(std::remove(s.dirty.begin(), s.dirty.end(), a), s.dirty.end());
}

void AccountRegistry::LabelChanged(TParsedAccount* a) {
    if (a->FLabelDirty) return;
    a->FLabelDirty = true;
    State().dirty.push_back(a);
}

TParsedAccount* AccountRegistry::FindByLabel(const QString& label) {
    RegistryState& s = State();
    if (s.lastValid && s.dirty.empty() && label == s.lastLabel) return s.lastFound;
    for (TParsedAccount* a : s.dirty) {
        a->FLabelDirty = false;
        const QString& current = a->AccountLabel();
        if (a->FIndexed && a->FIndexedLabel == current) continue;
        if (a->FIndexed) Unfile(s, a, a->FIndexedLabel);
        std::vector<TParsedAccount*>& bucket = s.byLabel[current];
        const auto earlier = [](const TParsedAccount* x, const TParsedAccount* y) {
            return x->FSequence < y->FSequence;
        };
        bucket.insert(std::upper_bound(bucket.begin(), bucket.end(), a, earlier), a);
        a->FIndexedLabel = current;
        a->FIndexed = true;
    }
    s.dirty.clear();

    const auto it = s.byLabel.constFind(label);
    s.lastLabel = label;
    s.lastFound = it == s.byLabel.cend() ? nullptr : it->front();
    s.lastValid = true;
    return s.lastFound;
}

void AccountRegistry::DestroyAll() {
    RegistryState& s = State();
    while (!s.accounts.empty())
        delete s.accounts.back();
}

// ---- TExpectedTransactions

TExpectedTransactions::TExpectedTransactions(long long rows)
    : FOuterRows(tExpected.rows), FOuterAdded(tExpected.added), FOuterTaken(tExpected.taken) {
    tExpected = Expectation{rows > 0 ? rows : 0, 0, false};
}

TExpectedTransactions::~TExpectedTransactions() {
    // An enclosing announcement goes on, counting what was added meanwhile.
    tExpected = Expectation{FOuterRows, FOuterAdded + tExpected.added, FOuterTaken};
}

void ReleaseModelRegistries() {
    SecurityRegistry::Release();
    AccountRegistry::DestroyAll();
}

} // namespace tallyrix
