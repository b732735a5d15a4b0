#include "workflow/ConversionCheck.h"

#include "model/ParsedTransaction.h"
#include "rows/CSVParser.h"
#include "workflow/MainMessage.h"
#include "workflow/MainWorkflow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tallyrix {
namespace {

// Amounts and balances are written in cents: values closer than this are equal.
constexpr double kCent = 0.005;
// "A few" rows without a date are what a statement may hold (pending rows); more than this, on at
// least one row in twenty, make the date column doubtful.
constexpr int kFewRows = 3;
constexpr int kFewRowsShare = 20;
// A column changed its meaning when at least this many consecutive rows lack its value while at
// least nine in ten of the other rows (and at least this many of them) have it.
constexpr int kChangedRun = 5;
// Accounts of one load whose balance is followed; rows of further accounts are not compared (a
// column of unique account labels must not make the check quadratic).
constexpr std::size_t kMaxAccounts = 16;

constexpr TMainMessage kAllZeroMessage = {
    10600, "Every amount is 0.00: the amount column may be the wrong one. Please check the mapping."};
constexpr TMainMessage kMostlyEmptyMessage = {
    10601, "The amount column is empty on %d of %d rows: the amounts may be in another column."};
constexpr TMainMessage kDatesMissingMessage = {
    10602, "No date could be read on %d of %d rows: the date column may be the wrong one."};
constexpr TMainMessage kAmountChangedMessage = {
    10603, "From row %d to row %d the amount column holds no amounts, unlike the other rows: the column "
           "may change its meaning there."};
constexpr TMainMessage kAmountEmptiedMessage = {
    10612, "Lines %d to %d of the file have an empty amount column, unlike the other rows, and were left "
           "out: the amount column may change its meaning there."};
constexpr TMainMessage kDateChangedMessage = {
    10604, "From row %d to row %d the date column holds no dates, unlike the other rows: the column may "
           "change its meaning there."};
constexpr TMainMessage kBalanceDisagreesMessage = {
    10605, "The amounts agree with the bank's balance on only %d of %d rows: the amount or the balance "
           "column may be the wrong one."};
constexpr TMainMessage kBalanceAgreesMessage = {10606,
                                                "The amounts agree with the bank's balance on all %d rows."};
constexpr TMainMessage kBalanceRowDiffersMessage = {
    10607, "The amounts agree with the bank's balance on %d of %d rows (row %s differs)."};
constexpr TMainMessage kBalanceRowsDifferMessage = {
    10608, "The amounts agree with the bank's balance on %d of %d rows (rows %s differ)."};
constexpr TMainMessage kNoBalanceMessage = {
    10609, "The file has no balance column: the amounts cannot be checked against the bank's balance."};
constexpr TMainMessage kDiffersHint = {
    10610, "The amount of this row does not agree with the change of the bank's balance: please check "
           "its amount and its sign."};

// The message of each doubt, in the order of TDoubt.
constexpr std::array<const TMainMessage*, 7> kDoubtMessages = {
    &kAllZeroMessage,       &kMostlyEmptyMessage, &kDatesMissingMessage,    &kAmountChangedMessage,
    &kAmountEmptiedMessage, &kDateChangedMessage, &kBalanceDisagreesMessage};

constexpr std::uint8_t Bit(TBalanceReading r) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(r));
}
// The readings a load's dates allow: rows whose dates rise are oldest first, falling dates newest
// first; without a direction (one day, no dates) every reading is tried.
constexpr std::uint8_t kOldestFirst =
    Bit(TBalanceReading::OldestFirstClosing) | Bit(TBalanceReading::OldestFirstOpening);
constexpr std::uint8_t kNewestFirst =
    Bit(TBalanceReading::NewestFirstClosing) | Bit(TBalanceReading::NewestFirstOpening);

// How one reading fits a load's balance.
struct TFit {
    int Checked = 0;
    int Agreed = 0;
    std::vector<int> Listed; // the first differing rows
};

// The longest run of consecutive rows without a value, and how many rows have it.
struct TRuns {
    int With = 0;
    int Current = 0, CurrentStart = 0;
    int Longest = 0, LongestStart = 0;

    void Add(bool has, int row) {
        if (has) {
            ++With;
            Current = 0;
            return;
        }
        if (Current++ == 0) CurrentStart = row;
        if (Current > Longest) {
            Longest = Current;
            LongestStart = CurrentStart;
        }
    }
    void Break() { Current = 0; }
    // The run when the other rows hold the value nearly everywhere: the column changed meaning.
    bool Changed(int rows) const { return Changed(Longest, rows, With); }
    // A run of run rows out of rows, with rows holding the value.
    static bool Changed(int run, int rows, int with) {
        const int others = rows - run;
        return run >= kChangedRun && others >= kChangedRun && with * 10 >= others * 9;
    }
};

QString RowList(const std::vector<int>& rows, int total) {
    QStringList numbers;
    for (int row : rows)
        numbers.append(QString::number(row));
    QString text = numbers.join(QStringLiteral(", "));
    if (total > static_cast<int>(rows.size())) text += QStringLiteral(", …");
    return text;
}

} // namespace

TConversionCheck TConversionCheck::Run(const std::vector<TParsedTransaction*>& transactions,
                                       const std::vector<std::size_t>& loadStarts, bool balanceMapped,
                                       const TParseTally* tally) {
    TConversionCheck check;
    const std::size_t n = transactions.size();
    check.FRows = static_cast<int>(n);
    check.FBalanceMapped = balanceMapped;
    if (n == 0) return check;
    if (balanceMapped) check.FDisagrees.assign(n, 0);

    int zero = 0, noAmount = 0, undated = 0;
    TRuns amounts, dates;
    bool unproven = false;
    int unprovenChecked = 0, unprovenAgreed = 0;

    // The state of the load being read.
    std::array<TFit, 4> fits;
    double firstDate = 0, lastDate = 0;
    // The last row of each account in this load (a file rarely holds more than a few accounts).
    std::vector<std::pair<const TParsedAccount*, std::size_t>> last;

    const auto endLoad = [&](std::size_t start) {
        TSegment segment{start, 0};
        const std::uint8_t allowed = lastDate > firstDate   ? kOldestFirst
                                     : lastDate < firstDate ? kNewestFirst
                                                            : std::uint8_t(0x0F);
        int best = -1;
        for (int r = 0; r < 4; ++r)
            if ((allowed & (1u << r)) && (best < 0 || fits[r].Agreed > fits[best].Agreed)) best = r;
        const TFit& fit = fits[best];
        if (fit.Checked > 0) {
            check.FBalanceChecked += fit.Checked;
            check.FBalanceAgreed += fit.Agreed;
            if (fit.Agreed * 2 > fit.Checked) {
                segment.Reading = static_cast<std::uint8_t>(1u << best);
                check.FDiffering += fit.Checked - fit.Agreed;
                for (int row : fit.Listed)
                    if (check.FDifferingRows.size() < kListedRows) check.FDifferingRows.push_back(row);
            } else {
                // No reading agrees on most rows: the balance proves nothing, no row is marked.
                unproven = true;
                unprovenChecked += fit.Checked;
                unprovenAgreed += fit.Agreed;
            }
        }
        check.FSegments.push_back(segment);
        fits = {};
        firstDate = lastDate = 0;
        last.clear();
        amounts.Break();
        dates.Break();
    };
    const auto compare = [&](TBalanceReading reading, double step, std::size_t index) {
        TFit& fit = fits[static_cast<std::size_t>(reading)];
        ++fit.Checked;
        if (std::fabs(step - transactions[index]->Amount()) < kCent) {
            ++fit.Agreed;
            return;
        }
        check.FDisagrees[index] |= Bit(reading);
        if (fit.Listed.size() < kListedRows) fit.Listed.push_back(static_cast<int>(index) + 1);
    };

    std::size_t nextLoad = 0; // the next entry of loadStarts
    std::size_t loadStart = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && nextLoad < loadStarts.size() && loadStarts[nextLoad] <= i) {
            endLoad(loadStart);
            loadStart = i;
        }
        while (nextLoad < loadStarts.size() && loadStarts[nextLoad] <= i)
            ++nextLoad;
        const TParsedTransaction& t = *transactions[i];
        const int row = static_cast<int>(i) + 1;
        if (std::fabs(t.Amount()) < kCent) ++zero;
        if (!t.HasAmount()) ++noAmount;
        const bool dated = !DateNotReadFromFile(t);
        if (!dated) ++undated;
        amounts.Add(t.HasAmount(), row);
        dates.Add(dated, row);
        if (dated) {
            if (firstDate == 0) firstDate = t.Date();
            lastDate = t.Date();
        }
        if (!balanceMapped) continue;
        // The row before this one in the same account: the balance steps between the two.
        auto previous = std::find_if(last.begin(), last.end(),
                                     [&](const auto& entry) { return entry.first == t.Account(); });
        if (previous == last.end()) {
            if (last.size() < kMaxAccounts) last.emplace_back(t.Account(), i);
            continue;
        }
        const std::size_t p = std::exchange(previous->second, i);
        const TParsedTransaction& before = *transactions[p];
        if (!t.HasBalance() || !before.HasBalance()) continue;
        const double step = t.Balance() - before.Balance();
        compare(TBalanceReading::OldestFirstClosing, step, i);
        compare(TBalanceReading::NewestFirstClosing, -step, p);
        compare(TBalanceReading::OldestFirstOpening, step, p);
        compare(TBalanceReading::NewestFirstOpening, -step, i);
    }
    endLoad(loadStart);

    const int rows = check.FRows;
    std::vector<TDoubtNote>& doubts = check.FDoubts;
    if (zero == rows) doubts.push_back({TDoubt::AllAmountsZero, zero, rows});
    // Rows left out for empty amount cells count as rows without an amount.
    const TParseTally none;
    const TParseTally& left = tally ? *tally : none;
    const int amountRows = rows + left.DroppedWithoutAmount;
    const int withoutAmount = noAmount + left.DroppedWithoutAmount;
    // A column that changed meaning explains its empty cells; they are not counted again.
    const bool amountChanged = amounts.Changed(amountRows);
    const bool amountEmptied = TRuns::Changed(left.Run, amountRows, amounts.With);
    const bool dateChanged = dates.Changed(rows);
    const bool explained =
        (amountChanged && amounts.Longest == withoutAmount) || (amountEmptied && left.Run == withoutAmount);
    if (withoutAmount * 2 > amountRows && !explained)
        doubts.push_back({TDoubt::AmountsMostlyEmpty, withoutAmount, amountRows});
    if (undated > 0 && (undated == rows || (undated > kFewRows && undated * kFewRowsShare >= rows)) &&
        !(dateChanged && dates.Longest == undated))
        doubts.push_back({TDoubt::DatesMissing, undated, rows});
    if (amountChanged)
        doubts.push_back({TDoubt::AmountColumnChanged, amounts.Longest, rows, amounts.LongestStart,
                          amounts.LongestStart + amounts.Longest - 1});
    if (amountEmptied)
        doubts.push_back(
            {TDoubt::AmountColumnEmptied, left.Run, amountRows, left.RunFirstLine, left.RunLastLine});
    if (dateChanged)
        doubts.push_back({TDoubt::DateColumnChanged, dates.Longest, rows, dates.LongestStart,
                          dates.LongestStart + dates.Longest - 1});
    if (unproven) doubts.push_back({TDoubt::BalanceDisagrees, unprovenAgreed, unprovenChecked});
    return check;
}

bool TConversionCheck::Has(TDoubt kind) const {
    return std::any_of(FDoubts.begin(), FDoubts.end(),
                       [kind](const TDoubtNote& d) { return d.Kind == kind; });
}

bool TConversionCheck::Differs(std::size_t index) const {
    if (index >= FDisagrees.size() || FDisagrees[index] == 0) return false;
    const auto after = std::upper_bound(FSegments.begin(), FSegments.end(), index,
                                        [](std::size_t i, const TSegment& s) { return i < s.Start; });
    return after != FSegments.begin() && (FDisagrees[index] & std::prev(after)->Reading) != 0;
}

QStringList TConversionCheck::DoubtMessages() const {
    QStringList lines;
    for (const TDoubtNote& d : FDoubts) {
        const TMainMessage& message = *kDoubtMessages[static_cast<std::size_t>(d.Kind)];
        switch (d.Kind) {
        case TDoubt::AllAmountsZero:
            lines.append(message);
            break;
        case TDoubt::AmountColumnChanged:
        case TDoubt::AmountColumnEmptied:
        case TDoubt::DateColumnChanged:
            lines.append(message.arg(d.FirstRow).replace(QStringLiteral("%d"), QString::number(d.LastRow)));
            break;
        default:
            lines.append(message.arg(d.Count).replace(QStringLiteral("%d"), QString::number(d.Total)));
            break;
        }
    }
    return lines;
}

QString TConversionCheck::BalanceMessage() const {
    if (FRows == 0) return QString();
    if (!FBalanceMapped) return kNoBalanceMessage;
    if (FBalanceChecked == 0 || Has(TDoubt::BalanceDisagrees)) return QString();
    if (FDiffering == 0) return kBalanceAgreesMessage.arg(FBalanceChecked);
    const TMainMessage& message = FDiffering == 1 ? kBalanceRowDiffersMessage : kBalanceRowsDifferMessage;
    return message.arg(FBalanceChecked - FDiffering)
        .replace(QStringLiteral("%d"), QString::number(FBalanceChecked))
        .replace(QStringLiteral("%s"), RowList(FDifferingRows, FDiffering));
}

QString TConversionCheck::Summary() const {
    QStringList parts = DoubtMessages();
    if (FBalanceMapped) {
        const QString balance = BalanceMessage();
        if (!balance.isEmpty()) parts.append(balance);
    }
    return parts.join(u' ');
}

QString TConversionCheck::DiffersHint() {
    return kDiffersHint;
}

} // namespace tallyrix
