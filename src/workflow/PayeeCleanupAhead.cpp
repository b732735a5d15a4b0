#include "workflow/PayeeCleanupAhead.h"

#include "model/ParsedTransaction.h"
#include "parsing/ParserCommons.h"
#include "workflow/PayeeMapping.h"

#include <QHash>

#include <limits>
#include <system_error>

namespace tallyrix {

TPayeeCleanupAhead::TPayeeCleanupAhead(const std::vector<TParsedTransaction*>& rows,
                                       const TRowFillOptions& options, std::size_t minimumRows)
    : FRows(rows), FSwitch(options.SwitchPayeeMemo), FKnownDoneFrom(rows.size()), FDoneFrom(rows.size()) {
    // With empty names allowed the fill never cleans a payee.
    if (options.AllowEmptyName || rows.empty() || rows.size() < minimumRows) return;
    if (std::thread::hardware_concurrency() < 2) return;
    // Payee numbers fit 32 bits (rows are counted in an int anyway).
    if (rows.size() >= std::numeric_limits<std::uint32_t>::max()) return;
    FNumbers = std::make_unique<std::uint32_t[]>(rows.size());
    FPayees.resize(rows.size() / kPayeeBlock + 1);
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
    if (FThread.joinable()) FThread.join();
}

const TCleanedPayee* TPayeeCleanupAhead::Reached(std::size_t i) {
    if (!FThread.joinable()) return nullptr;
    if (i < FKnownDoneFrom) {
        if (i % kTellEvery != 0) return nullptr;
        FFillAt.store(i, std::memory_order_relaxed);
        // Acquire: the numbers and payees written before the thread moved its mark are visible.
        FKnownDoneFrom = FDoneFrom.load(std::memory_order_acquire);
        if (i < FKnownDoneFrom) return nullptr;
    }
    if (i >= FRows.size()) return nullptr;
    const std::uint32_t number = FNumbers[i];
    if (number == 0) return nullptr;
    const std::size_t n = number - 1;
    FReached.From = MemoOf(*FRows[i]);
    FReached.Payee = &FPayees[n / kPayeeBlock][n % kPayeeBlock];
    return &FReached;
}

const QString& TPayeeCleanupAhead::MemoOf(const TParsedTransaction& t) const {
    return FSwitch ? t.RawName() : t.RawMemo();
}

const QString& TPayeeCleanupAhead::NameOf(const TParsedTransaction& t) const {
    return FSwitch ? t.RawMemo() : t.RawName();
}

void TPayeeCleanupAhead::Run() {
    std::size_t cleaned = 0;
    // Statements name few payees many times: each distinct payee is kept once, by number.
    QHash<QString, std::uint32_t> numbers;
    std::uint32_t count = 0;
    QString payee;
    try {
        for (std::size_t i = FRows.size(); i-- > 0;) {
            // Stops where the fill is (it cleans its own row) or when told to.
            if (FStop.load(std::memory_order_relaxed) || i <= FFillAt.load(std::memory_order_relaxed)) break;
            if (const TParsedTransaction* t = FRows[i]) {
                const QString& memo = MemoOf(*t);
                if (NameOf(*t).isEmpty() && !memo.isEmpty() && CleanPayeeWithoutDateParser(memo, payee)) {
                    std::uint32_t& number = numbers[payee];
                    if (number == 0) {
                        std::unique_ptr<QString[]>& block = FPayees[count / kPayeeBlock];
                        if (!block) block = std::make_unique<QString[]>(kPayeeBlock);
                        block[count % kPayeeBlock] = payee;
                        number = ++count;
                    }
                    FNumbers[i] = number;
                    ++cleaned;
                }
            }
            FDoneFrom.store(i, std::memory_order_release);
        }
    } catch (...) {
        // Out of memory: the rows not finished are left to the fill.
    }
    FCleaned = cleaned;
}

} // namespace tallyrix
