#pragma once

#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace tallyrix {

class TParsedTransaction;
struct TRowFillOptions;

// A payee cleaned ahead of the fill, with the memo text it was cleaned from.
struct TCleanedPayee {
    QStringView From;
    const QString* Payee = nullptr;
};

// Cleans the payees of the later rows of a fill on a second thread while the fill works through
// the earlier ones: on a statement without a payee column the cleanup is most of a row's fill.
//
// The thread starts at the last row and works towards the first; it stops where it meets the
// fill, so the two share the rows between them whatever else the machine is doing. It only reads
// the rows' raw texts (the fill changes other fields, and only of the row it is at) and asks
// nobody's state: a row whose cleanup would need the date parser (see
// CleanPayeeWithoutDateParser), and every row it did not reach, is cleaned by the fill itself as
// before. The fill uses a result only for exactly the memo text it was made from, so the payees
// are the same with or without this.
class TPayeeCleanupAhead {
public:
    // Fewer rows than this are filled sooner than a thread starts.
    static constexpr std::size_t kMinimumRows = 4096;

    // Starts the thread for rows (which must stay as they are until this is destroyed) when the
    // fill would clean payees, there are at least minimumRows of them and a second processor.
    TPayeeCleanupAhead(const std::vector<TParsedTransaction*>& rows, const TRowFillOptions& options,
                       std::size_t minimumRows = kMinimumRows);
    ~TPayeeCleanupAhead();

    TPayeeCleanupAhead(const TPayeeCleanupAhead&) = delete;
    TPayeeCleanupAhead& operator=(const TPayeeCleanupAhead&) = delete;

    // What the thread cleaned for row i, null when nothing. Call for every row, i rising: it
    // tells the thread where the fill is.
    const TCleanedPayee* Reached(std::size_t i);

    // Stops the thread and waits for it; Reached gives nothing more.
    void Stop();

    // Whether a thread was started (and not yet stopped).
    bool Running() const { return FThread.joinable(); }
    // Rows the thread cleaned; read once it has stopped (for tests and measurements).
    std::size_t CleanedCount() const { return FCleaned; }
    // The row from which on the thread has finished every row (the row count before it finished
    // any); for tests that let it go all the way before the fill starts.
    std::size_t FirstFinished() const { return FDoneFrom.load(std::memory_order_acquire); }

private:
    static constexpr std::size_t kPayeeBlock = 1024;

    // The text the fill cleans for t when its name is empty, and that name.
    const QString& MemoOf(const TParsedTransaction& t) const;
    const QString& NameOf(const TParsedTransaction& t) const;
    void Run();

    const std::vector<TParsedTransaction*>& FRows;
    const bool FSwitch; // "Switch Payee and Memo"
    // A row's payee by number, 0 for none (the text it was cleaned from is the row's memo, which
    // stays as it is). Made before the thread starts; the thread writes a row's number before it
    // moves FDoneFrom past the row.
    std::unique_ptr<std::uint32_t[]> FNumbers;
    // The distinct payees by number, in blocks the thread adds as it needs them (the table of
    // blocks never moves).
    std::vector<std::unique_ptr<QString[]>> FPayees;
    TCleanedPayee FReached; // what Reached returned last
    // The fill looks at the thread's mark and tells it where it is every kTellEvery rows only, and
    // the two marks are on cache lines of their own: otherwise each row would move both lines
    // between the processors.
    static constexpr std::size_t kTellEvery = 64;
    std::size_t FKnownDoneFrom = 0;                  // FDoneFrom as the fill last read it
    alignas(64) std::atomic<std::size_t> FDoneFrom;  // rows from here on are finished by the thread
    alignas(64) std::atomic<std::size_t> FFillAt{0}; // the row the fill has reached
    std::atomic<bool> FStop{false};
    std::size_t FCleaned = 0;
    std::thread FThread;
};

} // namespace tallyrix
