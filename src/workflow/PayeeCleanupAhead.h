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

// A payee cleaned ahead of the fill, with the memo text it was cleaned from. The payee is as
// NormalizeSymbols gives it.
struct TCleanedPayee {
    QStringView From;
    const QString* Payee = nullptr;
};

// Cleans payees on a second thread while a quiet conversion parses and fills its rows: on a
// statement without a payee column the cleanup is most of a row's fill, and while the rows are
// parsed the second processor has nothing else to do.
//
// The parse hands over every row it makes (Add) and the thread cleans their memos in that order,
// behind the parse. Once the parse has made its last row (EndOfRows) the thread turns to the rows
// it has not reached and works on them from the last one towards the first until it meets the
// fill, which goes through the rows from the first (Reached): the two share the rows between them
// whatever else the machine is doing.
//
// The thread never touches a row. It reads memo texts that lie in the source's block of lines
// (see TTextBlock) and holds the block, so a text it reads neither goes nor changes, even when the
// parse drops its row; and it asks nobody's state: a memo whose cleanup needs the date parser (see
// CleanPayeeWithoutDateParser), a memo outside the block and every memo the thread did not reach
// are cleaned by the fill itself as before. The fill uses a result only for exactly the memo text
// it was made from, so the payees are the same with or without this.
//
// A source whose lines are strings of their own (a workbook, a pasted table) hands its rows over
// once the parse is done instead, all at once (the second constructor): the rows then stay as they
// are until the fill ends, so the thread reads their raw texts, which the fill does not change.
class TPayeeCleanupAhead {
public:
    // Fewer rows than this are filled sooner than a thread starts.
    static constexpr std::size_t kMinimumRows = 4096;

    // For a parse of at most capacity rows of a source whose lines share one block, of which
    // block is any line. Starts the thread when the fill would clean payees, block is a piece of
    // such a block, capacity reaches minimumRows and there is a second processor.
    TPayeeCleanupAhead(const QString& block, std::size_t capacity, const TRowFillOptions& options,
                       std::size_t minimumRows = kMinimumRows);
    // For the fill of rows that stay as they are (and keep their raw texts) until this is
    // destroyed, handed over at once: Add and EndOfRows are not called.
    TPayeeCleanupAhead(const std::vector<TParsedTransaction*>& rows, const TRowFillOptions& options,
                       std::size_t minimumRows = kMinimumRows);
    ~TPayeeCleanupAhead();

    TPayeeCleanupAhead(const TPayeeCleanupAhead&) = delete;
    TPayeeCleanupAhead& operator=(const TPayeeCleanupAhead&) = delete;

    // A row the parse made, in the order of the rows.
    void Add(const TParsedTransaction& t);
    // The parse made its last row: the thread turns to the rows it has not reached.
    void EndOfRows();

    // What the thread cleaned for t's memo, null when nothing. Call for every row of the fill in
    // the order of the rows (the parse's rows, less those it dropped): it tells the thread where
    // the fill is.
    const TCleanedPayee* Reached(const TParsedTransaction& t);

    // Stops the thread and waits for it; Reached gives nothing more.
    void Stop();

    // Whether a thread was started (and not yet stopped).
    bool Running() const { return FThread.joinable(); }
    // Rows the thread cleaned; read once it has stopped (for tests and measurements).
    std::size_t CleanedCount() const { return FCleaned; }
    // Whether the thread has dealt with every row handed over, after EndOfRows; for tests that let
    // it go all the way before the fill starts.
    bool AllDealtWith() const;

private:
    static constexpr std::size_t kPayeeBlock = 1024;
    // The parse hands rows over, and the fill tells where it is, every kTellEvery rows only, and
    // the marks the two threads write are on cache lines of their own: otherwise each row would
    // move the lines between the processors.
    static constexpr std::size_t kTellEvery = 64;
    // The parse wakes a thread that waits for rows every kWakeEvery rows only.
    static constexpr std::size_t kWakeEvery = 1024;
    // In FHandedOver: no more rows come (the parse ended, or Stop).
    static constexpr std::uint32_t kClosed = std::uint32_t(1) << 31;
    // FDoneFrom until the thread turns: no memo from the end is finished.
    static constexpr std::size_t kNone = ~std::size_t(0);

    // A memo in the block: where it starts (in units from FBase), its length, and once the thread
    // finished it the number of its payee (0: none), kept with the length in one word: a million
    // rows are 8 MB. Longer memos are left to the fill, and payees past the most are not numbered.
    struct TMemoRef {
        std::uint32_t Offset;
        std::uint32_t LengthAndPayee;
    };
    static constexpr unsigned kLengthBits = 12;
    static constexpr std::uint32_t kLongestMemo = (std::uint32_t(1) << kLengthBits) - 1;
    static constexpr std::uint32_t kMostPayees = (std::uint32_t(1) << (32 - kLengthBits)) - 1;

    // The text the fill cleans for t when its name is empty, and that name.
    const QString& MemoOf(const TParsedTransaction& t) const;
    const QString& NameOf(const TParsedTransaction& t) const;
    // Where t's memo lies in the block, when it does and needs cleaning.
    bool Locate(const TParsedTransaction& t, TMemoRef& ref) const;
    // What Reached returns for the memo text from whose payee has number (0: none).
    const TCleanedPayee* Result(QStringView from, std::uint32_t number);
    void Start(std::size_t capacity);
    void Run();

    // Set up before the thread starts and only read after that.
    const bool FSwitch; // "Switch Payee and Memo"
    QString FBlock;     // holds the block: its texts stay, and a change to one copies it first
    const char16_t* FBase = nullptr;
    std::size_t FCapacity = 0;
    // The rows handed over at once, or null; their memos are read from the rows themselves.
    const std::vector<TParsedTransaction*>* FRows = nullptr;
    // The memos handed over, in the parse's order (handed over at once: only the payee numbers).
    std::unique_ptr<TMemoRef[]> FMemos;
    // The distinct payees by number, in blocks the thread adds as it needs them (the table of
    // blocks never moves).
    std::vector<std::unique_ptr<QString[]>> FPayees;

    // The parse's and the fill's side, on a cache line of its own (a line the thread reads for
    // every row would otherwise move between the processors with each row): the memos written
    // (FHandedOver tells the thread how many), the fill's place among them, what Reached returned
    // last, and the thread's marks as the fill last read them.
    alignas(64) std::size_t FCount = 0;
    std::size_t FCursor = 0;
    std::size_t FAsked = 0;
    std::size_t FKnownDoneTo = 0;
    std::size_t FKnownDoneFrom = kNone;
    TCleanedPayee FReached;

    alignas(64) std::atomic<std::uint32_t> FHandedOver{0}; // memos handed over, with kClosed
    alignas(64) std::atomic<std::size_t> FDoneTo{0};       // memos before this one are finished
    std::atomic<std::size_t> FDoneFrom{kNone};             // memos from this one on are finished
    alignas(64) std::atomic<std::size_t> FFillAt{0};       // the memo the fill has reached
    std::atomic<bool> FStop{false};
    std::size_t FCleaned = 0;
    std::thread FThread;
};

} // namespace tallyrix
