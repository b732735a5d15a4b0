#include "workflow/PayeeCleanupAhead.h"

#include "model/ParsedTransaction.h"
#include "parsing/ParserCommons.h"
#include "parsing/SharedText.h"
#include "workflow/PayeeMapping.h"

#include "model/TextHash.h"

#include <unordered_map>

#include <limits>
#include <system_error>

namespace tallyrix {

namespace {

// The payee numbers of the memos met last, one slot per hash value's low bits. Statements repeat
// many memos word for word (a bill each month, the salary, a standing transfer), and the cleanup
// of a text depends on that text alone: a memo met again is looked up instead of cleaned again.
// A slot holds the latest memo that fell into it, so a memo that repeats often stays while the
// one-off memos of card purchases pass through the other slots.
class TRecentMemos {
public:
    TRecentMemos() : FSlots(new Slot[kSlots]) {}

    // The payee number of memo (hash h) as remembered; false when memo is not in its slot.
    bool Find(QStringView memo, std::uint64_t h, std::uint32_t& number) const {
        const Slot& slot = FSlots[h & (kSlots - 1)];
        if (slot.Hash != h || slot.Size != std::uint64_t(memo.size()) || !slot.Text) return false;
        if (!std::equal(memo.utf16(), memo.utf16() + memo.size(), slot.Text)) return false;
        number = slot.Number;
        return true;
    }
    // Remembers memo's number; the memo's units must stay where they are while the table lives.
    void Remember(QStringView memo, std::uint64_t h, std::uint32_t number) {
        FSlots[h & (kSlots - 1)] = Slot{h, memo.utf16(), std::uint64_t(memo.size()), number};
    }

private:
    static constexpr std::size_t kSlots = 2048;
    struct Slot {
        std::uint64_t Hash = 0;
        const char16_t* Text = nullptr;
        std::uint64_t Size = 0;
        std::uint32_t Number = 0;
    };
    std::unique_ptr<Slot[]> FSlots;
};

} // namespace

TPayeeCleanupAhead::TPayeeCleanupAhead(const QString& block, std::size_t capacity,
                                       const TRowFillOptions& options, std::size_t minimumRows)
    : FSwitch(options.SwitchPayeeMemo) {
    // With empty names allowed the fill never cleans a payee.
    if (options.AllowEmptyName || capacity == 0 || capacity < minimumRows) return;
    if (std::thread::hardware_concurrency() < 2) return;
    // Row counts and payee numbers fit 31 bits (rows are counted in an int anyway).
    if (capacity >= kClosed) return;
    // Offsets count from the block's start, which every piece of it lies after.
    FBase = static_cast<const char16_t*>(BlockOf(block));
    if (!FBase) return;
    FBlock = block;
    Start(capacity);
}

TPayeeCleanupAhead::TPayeeCleanupAhead(const std::vector<TParsedTransaction*>& rows,
                                       const TRowFillOptions& options, std::size_t minimumRows)
    : FSwitch(options.SwitchPayeeMemo) {
    if (options.AllowEmptyName || rows.empty() || rows.size() < minimumRows) return;
    if (std::thread::hardware_concurrency() < 2 || rows.size() >= kClosed) return;
    FRows = &rows;
    // Every row is there: the thread starts with the last one.
    FCount = rows.size();
    FHandedOver.store(std::uint32_t(FCount) | kClosed, std::memory_order_relaxed);
    Start(FCount);
}

void TPayeeCleanupAhead::Start(std::size_t capacity) {
    FCapacity = capacity;
    // Not cleared: an entry is read only after it was written.
    FMemos.reset(new TMemoRef[capacity]);
    FPayees.resize(capacity / kPayeeBlock + 1);
    try {
        FThread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread: the fill cleans every row itself.
    }
}

TPayeeCleanupAhead::~TPayeeCleanupAhead() {
    Stop();
}

void TPayeeCleanupAhead::Stop() {
    FStop.store(true, std::memory_order_relaxed);
    FHandedOver.fetch_or(kClosed, std::memory_order_release);
    FHandedOver.notify_all();
    if (FThread.joinable()) FThread.join();
}

const QString& TPayeeCleanupAhead::MemoOf(const TParsedTransaction& t) const {
    return FSwitch ? t.RawName() : t.RawMemo();
}

const QString& TPayeeCleanupAhead::NameOf(const TParsedTransaction& t) const {
    return FSwitch ? t.RawMemo() : t.RawName();
}

bool TPayeeCleanupAhead::Locate(const TParsedTransaction& t, TMemoRef& ref) const {
    const QString& memo = MemoOf(t);
    if (memo.isEmpty() || BlockOf(memo) != FBase || !NameOf(t).isEmpty()) return false;
    const std::ptrdiff_t offset = reinterpret_cast<const char16_t*>(memo.constData()) - FBase;
    if (offset < 0 || offset > std::ptrdiff_t(std::numeric_limits<std::uint32_t>::max()) ||
        memo.size() > qsizetype(kLongestMemo))
        return false;
    ref = TMemoRef{std::uint32_t(offset), std::uint32_t(memo.size())};
    return true;
}

void TPayeeCleanupAhead::Add(const TParsedTransaction& t) {
    if (!FThread.joinable() || FRows || FCount >= FCapacity) return;
    if (!Locate(t, FMemos[FCount])) return;
    ++FCount;
    if (FCount % kTellEvery == 0) {
        // Release: the memos written before are visible to the thread that sees the count.
        FHandedOver.store(std::uint32_t(FCount), std::memory_order_release);
        // A thread that caught up waits for a larger share: waking it costs a system call.
        if (FCount % kWakeEvery == 0) FHandedOver.notify_one();
    }
}

void TPayeeCleanupAhead::EndOfRows() {
    if (!FThread.joinable() || FRows) return;
    FHandedOver.store(std::uint32_t(FCount) | kClosed, std::memory_order_release);
    FHandedOver.notify_one();
}

bool TPayeeCleanupAhead::AllDealtWith() const {
    return FDoneTo.load(std::memory_order_acquire) >= FDoneFrom.load(std::memory_order_acquire);
}

const TCleanedPayee* TPayeeCleanupAhead::Reached(const TParsedTransaction& t) {
    if (!FThread.joinable()) return nullptr;
    if (FAsked++ % kTellEvery == 0) {
        FFillAt.store(FCursor, std::memory_order_relaxed);
        // Acquire: the numbers and payees written before the thread moved its marks are visible.
        FKnownDoneTo = FDoneTo.load(std::memory_order_acquire);
        FKnownDoneFrom = FDoneFrom.load(std::memory_order_acquire);
    }
    if (FRows) {
        // The fill goes through the very rows handed over, in their order.
        const std::size_t k = FCursor++;
        if (k >= FCount || (*FRows)[k] != &t || k < FKnownDoneFrom) return nullptr;
        return Result(MemoOf(t), FMemos[k].LengthAndPayee >> kLengthBits);
    }
    TMemoRef ref; // its length alone
    if (!Locate(t, ref)) return nullptr;
    // The memos lie in the block in the order of their lines, and the fill's rows are the parse's
    // in the same order: the fill's place only moves forward (past the memos of rows the parse
    // dropped). A row out of that order is only not found.
    while (FCursor < FCount && FMemos[FCursor].Offset < ref.Offset)
        ++FCursor;
    if (FCursor >= FCount || FMemos[FCursor].Offset != ref.Offset) return nullptr;
    const std::size_t k = FCursor++;
    if (k >= FKnownDoneTo && k < FKnownDoneFrom) return nullptr; // not finished yet
    const std::uint32_t word = FMemos[k].LengthAndPayee;
    if ((word & kLongestMemo) != ref.LengthAndPayee) return nullptr;
    return Result(QStringView(FBase + ref.Offset, qsizetype(ref.LengthAndPayee)), word >> kLengthBits);
}

const TCleanedPayee* TPayeeCleanupAhead::Result(QStringView from, std::uint32_t number) {
    if (number == 0) return nullptr;
    const std::size_t n = number - 1;
    FReached.From = from;
    FReached.Payee = &FPayees[n / kPayeeBlock][n % kPayeeBlock];
    return &FReached;
}

void TPayeeCleanupAhead::Run() {
    std::size_t cleaned = 0;
    // Statements name few payees many times: each distinct payee is kept once, by number.
    // Looked up by the cleanup's answer as a view: a text is made only of a payee not seen before.
    std::unordered_map<QString, std::uint32_t, TTextHash, std::equal_to<>> numbers;
    std::uint32_t count = 0;
    TPayeeRoom room;
    QStringView payee;
    TRecentMemos recent;
    const TTextHash hash;
    const auto clean = [&](std::size_t k) {
        TMemoRef& ref = FMemos[k];
        std::uint32_t number = 0;
        QStringView memo;
        if (!FRows) {
            memo = QStringView(FBase + ref.Offset, qsizetype(ref.LengthAndPayee)); // no number yet
        } else {
            ref.LengthAndPayee = 0;
            const TParsedTransaction* t = (*FRows)[k];
            if (t && NameOf(*t).isEmpty()) memo = MemoOf(*t);
        }
        const std::uint64_t memoHash = memo.isEmpty() ? 0 : hash(memo);
        if (memo.isEmpty() || recent.Find(memo, memoHash, number)) {
            // Nothing to clean, or cleaned before (number 0 again where the cleanup declined).
        } else if (CleanPayeeWithoutDateParser(memo, room, payee)) {
            const auto known = numbers.find(payee);
            if (known != numbers.end()) {
                number = known->second;
            } else if (count < kMostPayees) {
                std::unique_ptr<QString[]>& block = FPayees[count / kPayeeBlock];
                if (!block) block = std::make_unique<QString[]>(kPayeeBlock);
                QString& text = block[count % kPayeeBlock];
                // Normalised once here, so that the fill can take it for every row as it is.
                text = NormalizeSymbols(payee.toString());
                number = ++count;
                numbers.emplace(text, number);
            }
            recent.Remember(memo, memoHash, number);
        } else {
            recent.Remember(memo, memoHash, 0);
        }
        if (number != 0) ++cleaned;
        ref.LengthAndPayee |= number << kLengthBits;
    };
    std::size_t k = 0;
    try {
        // Behind the parse, as far as it has handed rows over.
        for (;;) {
            const std::uint32_t handed = FHandedOver.load(std::memory_order_acquire);
            if (handed & kClosed) break;
            if (k == handed) {
                FHandedOver.wait(handed, std::memory_order_acquire);
                continue;
            }
            for (; k < handed; ++k) {
                if (FHandedOver.load(std::memory_order_relaxed) & kClosed) break;
                clean(k);
                FDoneTo.store(k + 1, std::memory_order_release);
            }
        }
        // The parse ended: from its last row back to where the fill is.
        const std::size_t last = FHandedOver.load(std::memory_order_acquire) & ~kClosed;
        FDoneFrom.store(last, std::memory_order_release);
        for (std::size_t j = last; j-- > k;) {
            // Stops below where the fill is (it has passed those rows) or when told to.
            if (FStop.load(std::memory_order_relaxed) || j < FFillAt.load(std::memory_order_relaxed)) break;
            clean(j);
            FDoneFrom.store(j, std::memory_order_release);
        }
    } catch (...) {
        // Out of memory: the rows not finished are left to the fill.
    }
    FCleaned = cleaned;
}

} // namespace tallyrix
