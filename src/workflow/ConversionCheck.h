#pragma once

// What a load can prove about its own result, and where it has reason to doubt it. Run once over
// the transactions after a load or a re-parse, in one pass:
// - the balance proof: where the rows carry the bank's running balance, every amount is compared
//   with the balance's step between the row and its neighbour; the rows that disagree are marked;
// - doubts: every amount 0.00, an amount column that is mostly empty, many rows without a date,
//   and a column that stops holding its values from some row on (its meaning changed).
// The window shows the result in its help text and marks the rows; the quiet conversion prints
// the doubts (and with --verbose the proof) and refuses to write a file of nothing but zeros.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallyrix {

class TParsedTransaction;
struct TParseTally;

// The four ways a running balance can relate to the amounts: rows oldest first or newest first,
// and the balance written after the row's transaction (closing) or before it (opening).
enum class TBalanceReading : std::uint8_t {
    OldestFirstClosing, // balance - previous balance = this row's amount
    NewestFirstClosing, // previous balance - balance = the previous row's amount
    OldestFirstOpening, // balance - previous balance = the previous row's amount
    NewestFirstOpening, // previous balance - balance = this row's amount
};

// A reason to doubt a conversion. Each has its message (see TConversionCheck::Messages).
enum class TDoubt : std::uint8_t {
    AllAmountsZero,      // Count rows, every amount 0.00: nothing worth writing
    AmountsMostlyEmpty,  // Count of Total rows gave no amount (rows left out for it included)
    DatesMissing,        // Count of Total rows gave no date
    AmountColumnChanged, // rows FirstRow..LastRow hold no amount, the rows around them do
    AmountColumnEmptied, // lines FirstRow..LastRow of the file had empty amount cells and were left out
    DateColumnChanged,   // rows FirstRow..LastRow hold no date, the rows around them do
    BalanceDisagrees,    // the balance agrees with the amounts on Count of Total rows only
};

struct TDoubtNote {
    TDoubt Kind = TDoubt::AllAmountsZero;
    int Count = 0;
    int Total = 0;
    int FirstRow = 0; // 1-based row numbers, as the grid numbers the rows in load order
    int LastRow = 0;
};

class TConversionCheck {
public:
    // Checks transactions (in load order; loadStarts holds the index at which each load's rows
    // begin, so that a balance is never compared across two files). balanceMapped: the mapping
    // names a balance column. tally (when given): the rows the parses left out for empty amount
    // cells. Linear in the rows.
    static TConversionCheck Run(const std::vector<TParsedTransaction*>& transactions,
                                const std::vector<std::size_t>& loadStarts, bool balanceMapped,
                                const TParseTally* tally = nullptr);

    int Rows() const { return FRows; }
    const std::vector<TDoubtNote>& Doubts() const { return FDoubts; }
    bool Has(TDoubt kind) const;
    // Nothing sensible is left to write: every amount is 0.00.
    bool NothingSensible() const { return Has(TDoubt::AllAmountsZero); }

    // The balance proof: rows whose amount could be compared with the balance, and of these the
    // ones that agree under the reading that fits best.
    bool BalanceMapped() const { return FBalanceMapped; }
    int BalanceChecked() const { return FBalanceChecked; }
    int BalanceAgreed() const { return FBalanceAgreed; }
    // Rows of a proven balance disagree with it (they are marked).
    bool BalanceDiffers() const { return FDiffering > 0; }
    // The rows (1-based) that disagree, in order; at most the first kListedRows.
    const std::vector<int>& DifferingRows() const { return FDifferingRows; }
    static constexpr int kListedRows = 5;
    // Whether the transaction at index (of the checked list) disagrees with a proven balance.
    bool Differs(std::size_t index) const;

    // One line per doubt, in the current language.
    QStringList DoubtMessages() const;
    // The balance proof's result in one line (in the current language): the count of agreeing
    // rows and the rows that differ; that no balance column was mapped; empty without rows.
    QString BalanceMessage() const;
    // The doubts and the balance proof as one text for the window's help text.
    QString Summary() const;
    // The tooltip of a row that disagrees with the balance, in the current language.
    static QString DiffersHint();

private:
    // A load's rows and the reading its balance was read with (bit of TBalanceReading, 0: no
    // proven reading, nothing is marked).
    struct TSegment {
        std::size_t Start = 0;
        std::uint8_t Reading = 0;
    };

    int FRows = 0;
    bool FBalanceMapped = false;
    int FBalanceChecked = 0;
    int FBalanceAgreed = 0;
    int FDiffering = 0;
    std::vector<int> FDifferingRows;
    // Per transaction: the readings (bits of TBalanceReading) under which its amount disagrees.
    std::vector<std::uint8_t> FDisagrees;
    std::vector<TSegment> FSegments;
    std::vector<TDoubtNote> FDoubts;
};

} // namespace tallyrix
