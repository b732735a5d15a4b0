#include "rows/CSVParser.h"

#include "rows/CSVRow.h"
#include "rows/DayMonthOrder.h"
#include "model/ParsedTransaction.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "parsing/SharedText.h"
#include "parsing/TextScan.h"

#include <cmath>
#include <unordered_set>
#include <vector>

namespace tallyrix {

namespace {

bool AllCellsEmpty(const QStringList& cells) {
    for (const QString& cell : cells) {
        if (!textscan::trimLow(cell).isEmpty()) return false;
    }
    return true;
}

// The grand-total line some banks end their export with ("Total:", a sum in the amount column).
bool IsTotalLine(const QStringList& cells) {
    return cells.join(u'\n').toUpper().contains(QStringLiteral("TOTAL:"));
}

// Whether every amount cell of the row is empty (the row carries no amount at all).
bool AmountCellsEmpty(const QStringList& cells, const detail::TResolvedFields& f) {
    bool any = false;
    for (const detail::TColumnRef ref : {f.Amount, f.AmountIn, f.AmountOut}) {
        if (!ref.mapped()) continue;
        any = true;
        if (ref.index >= 0 && ref.index < cells.size() && !textscan::trimLow(cells.at(ref.index)).isEmpty())
            return false;
    }
    return any;
}

enum class TAmountMark : char { None, Credit, Debit };

// The credit or debit mark written with a single amount column's number ("50.00 CR", "CR 50.00",
// "20.00 DR", "20.00DB").
TAmountMark AmountMark(const QStringList& cells, const detail::TResolvedFields& f) {
    const detail::TColumnRef ref = f.Amount.mapped() ? f.Amount
                                   : f.SeparateInOut ? detail::TColumnRef{}
                                                     : f.AmountIn;
    if (ref.index < 0 || ref.index >= cells.size()) return TAmountMark::None;
    const QStringView text = textscan::trimLow(cells.at(ref.index));
    if (text.size() < 3) return TAmountMark::None;
    const auto is = [](QStringView part, const char16_t* mark) {
        return part.compare(QStringView(mark), Qt::CaseInsensitive) == 0;
    };
    const QStringView head = text.first(2);
    const QStringView tail = text.last(2);
    // Nearly every amount begins and ends with digits or signs: ASCII that is no letter equals no
    // letter of a mark in any case, known without the comparisons.
    const auto noLetter = [](QStringView part) {
        for (const QChar c : part) {
            const char16_t u = c.unicode();
            if (u >= 0x80 || ((u | 0x20) >= u'a' && (u | 0x20) <= u'z')) return false;
        }
        return true;
    };
    if (noLetter(head) && noLetter(tail)) return TAmountMark::None;
    if (is(tail, u"CR") || is(head, u"CR")) return TAmountMark::Credit;
    if (is(tail, u"DR") || is(tail, u"DB") || is(head, u"DR")) return TAmountMark::Debit;
    return TAmountMark::None;
}

// 0-based index of the first data row: the header line is skipped, and StartLine counts from 1.
qsizetype FirstDataLine(const TCSVConfig& config) {
    const qsizetype header = config.CHasHeader ? 1 : 0;
    return config.StartLine > 1 ? header + config.StartLine - 1 : header;
}

} // namespace

QString GetColumnValue(const QString& name, const QStringList& names, const QStringList& row) {
    QString value;
    TryGetColumnValue(name, names, row, value);
    return value;
}

bool TryGetColumnValue(const QString& name, const QStringList& names, const QStringList& row,
                       QString& value) {
    const int column = detail::FindColumn(name, names);
    value.clear();
    if (column < 0) return false;
    if (column < row.size()) {
        const QStringView v = textscan::trimLow(row.at(column));
        value = v.size() == row.at(column).size() ? row.at(column) : v.toString();
    }
    return true;
}

bool ParseCSVRow(int lineIndex, const QStringList& names, const QStringList& row, TParsedTransaction& T,
                 const QString& label, const TCSVConfig& config) {
    Q_UNUSED(lineIndex); // where the row came from does not change what it holds
    return detail::ParseResolvedRow(row, T, label, config, detail::ResolveFields(config, names), false);
}

void TParseTally::Add(const TParseTally& other) {
    Kept += other.Kept;
    DroppedWithoutAmount += other.DroppedWithoutAmount;
    if (other.Run > Run) {
        Run = other.Run;
        RunFirstLine = other.RunFirstLine;
        RunLastLine = other.RunLastLine;
    }
}

int ParseCSVLines(QStringList& lines, const TCSVConfig& config, QStringList* names, const QString& label,
                  const TRowCallback& rowCallback, const THeaderCallback& headerCallback,
                  TTransactionList* transactions, bool releaseParsedLines,
                  const TKeptRowCallback& keptCallback, TParseTally* tally) {
    TDateHelper::ConsiderDotAsSeparator(true);
    DeleteLeadingBlankLines(lines);
    if (tally) *tally = TParseTally();

    QStringList ownNames;
    QStringList& columnNames = names ? *names : ownNames;
    columnNames.clear();
    GetColumnNames(lines, columnNames, config);
    if (headerCallback) headerCallback(columnNames);

    const detail::TResolvedFields fields = detail::ResolveFields(config, columnNames);
    const QChar separator = config.CFieldSeparator;
    const qsizetype lineCount = lines.size();
    const qsizetype firstDataLine = FirstDataLine(config);
    // Only this parse's transactions are corrected afterwards: the list may hold earlier files.
    const std::size_t firstAdded = transactions ? transactions->size() : 0;
    int added = 0;
    bool debitMarked = false;
    bool creditMarked = false;
    TDayMonthOrder dateOrder;
    // Whether dots may still separate the fields of the dates: until the date column shows a date
    // written with "/" or "-".
    bool dotDates = true;
    // Per kept transaction of this parse: whether its amount cells were all empty.
    std::vector<char> withoutAmount;
    bool amountsSeen = false;
    // The source line of each of them that was without amount (few in a sound file).
    std::vector<int> withoutAmountLines;
    // Per kept transaction: the CR/DR mark of its amount cell, and how many of each were seen.
    std::vector<TAmountMark> marks;
    int creditMarks = 0;
    int debitMarks = 0;

    QStringList cells;
    QString previousDate;
    detail::TRowDateReader dates;
    const TExpectedTransactions expectedRows(transactions ? lineCount - firstDataLine : 0);
    for (qsizetype i = firstDataLine; i < lineCount; ++i) {
        const QString& line = lines.at(i);
        if (!line.contains(separator)) continue; // titles and notes between the rows
        SplitCSVLine(line, cells, separator);
        if (dotDates && !TDateHelper::IsDotConsideredAsSeparator() && fields.Date.index >= 0 &&
            fields.Date.index < cells.size()) {
            // The splitter (here or while the names were counted) turns dots off when a cell reads
            // as a date written with "/" or "-"; a memo or reference that looks like one
            // ("2018-03-30T17:47:21 Card") says nothing about the date column, which alone decides.
            const QString& dateCell = cells.at(fields.Date.index);
            if (dateCell.contains(u'/') || dateCell.contains(u'-'))
                dotDates = false;
            else
                TDateHelper::ConsiderDotAsSeparator(true);
        }
        if (cells.size() < columnNames.size()) cells.resize(columnNames.size());
        if (AllCellsEmpty(cells)) continue;
        // A closing "Total:" line below a table that starts further down is the bank's summary.
        if (i == lineCount - 1 && firstDataLine > 1 && IsTotalLine(cells)) break;

        if (rowCallback) rowCallback(static_cast<int>(i), columnNames, cells, config, label);
        if (!transactions) continue;

        auto T = std::make_unique<TParsedTransaction>();
        if (!detail::ParseResolvedRow(cells, *T, label, config, fields, true, &dates)) continue; // destroyed here

        transactions->push_back(std::move(T));
        if (releaseParsedLines) lines[i] = QString(); // the cells hold what the row needs
        TParsedTransaction& kept = *transactions->back();
        ++added;
        const bool noAmount = AmountCellsEmpty(cells, fields);
        withoutAmount.push_back(noAmount ? 1 : 0);
        amountsSeen = amountsSeen || !noAmount;
        if (noAmount && tally) withoutAmountLines.push_back(static_cast<int>(i) + 1);
        const TAmountMark mark = AmountMark(cells, fields);
        marks.push_back(mark);
        creditMarks += mark == TAmountMark::Credit ? 1 : 0;
        debitMarks += mark == TAmountMark::Debit ? 1 : 0;
        // Rows of one day share one copy of its date text. Pieces of one block of lines share
        // their memory already: they are not compared.
        if (BlockOf(kept.RawDate()) != BlockOf(previousDate)) {
            if (kept.RawDate() == previousDate)
                kept.SetRawDate(previousDate);
            else
                previousDate = kept.RawDate();
        }
        if (fields.Date.mapped()) dateOrder.Add(kept.RawDate());
        kept.SetRow(static_cast<int>(transactions->size()));
        if (kept.Date() == 0 && !kept.RawDate().isEmpty()) {
            // Read in the preferred order only to let the date parser notice an order that fits.
            double ignored = 0;
            TDateHelper::ConvertDate(kept.RawDate(), ignored, 0);
        }
        if (!kept.TransType().isEmpty()) {
            if (kept.TransactionType() == 1) debitMarked = true;
            if (kept.TransactionType() == 2) creditMarked = true;
        }
        if (keptCallback) keptCallback(kept);
    }

    if (!transactions) return added;

    // An amount column that marks credits with CR: those amounts are money in, whatever the
    // reading of a lone cell made of them, and where it marks no debits (with DR or DB) the
    // unmarked amounts are the money out, as with an indicator column that names only credits.
    if (creditMarks > 0) {
        for (std::size_t k = firstAdded; k < transactions->size(); ++k) {
            TParsedTransaction& t = *(*transactions)[k];
            if (t.TransactionType() != 0) continue; // an indicator column decided
            const TAmountMark mark = marks[k - firstAdded];
            if (mark == TAmountMark::Credit)
                t.SetAmount(std::fabs(t.Amount()));
            else if (mark == TAmountMark::Debit || debitMarks == 0)
                t.SetAmount(-std::fabs(t.Amount()));
        }
    }

    // Rows without any amount in a file whose other rows have amounts are balance, notice or
    // heading lines, not transactions.
    if (amountsSeen) {
        std::size_t to = firstAdded;
        std::size_t without = 0; // the next entry of withoutAmountLines
        int run = 0, runFirst = 0;
        for (std::size_t k = firstAdded; k < transactions->size(); ++k) {
            TParsedTransaction& t = *(*transactions)[k];
            const bool empty = withoutAmount[k - firstAdded];
            const bool drop = empty && t.Amount() == 0 && t.Quantity() == 0;
            const int line = empty && tally ? withoutAmountLines[without++] : 0;
            if (tally) {
                run = drop ? run + 1 : 0;
                if (run == 1) runFirst = line;
                if (drop) ++tally->DroppedWithoutAmount;
                if (run > tally->Run) {
                    tally->Run = run;
                    tally->RunFirstLine = runFirst;
                    tally->RunLastLine = line;
                }
            }
            if (drop) {
                --added;
                continue; // destroyed with the list's tail below
            }
            // Until a row is dropped every row keeps its place and the number the loop above gave
            // it: a million rows are not touched again for nothing.
            if (to != k) {
                std::swap((*transactions)[to], (*transactions)[k]);
                (*transactions)[to]->SetRow(static_cast<int>(to + 1));
            }
            ++to;
        }
        transactions->resize(to);
    }

    // An indicator column that marks only credits leaves the debits unmarked.
    if (creditMarked && !debitMarked) {
        for (std::size_t k = firstAdded; k < transactions->size(); ++k) {
            TParsedTransaction& t = *(*transactions)[k];
            if (t.TransType().isEmpty()) t.SetAmount(-t.Amount());
        }
    }

    // Every date of this parse read again in format (an empty one is the preferred order); a
    // new date only widens an account's range, so the dates read before must leave it too.
    const auto readDatesAgain = [&](const QString& format) {
        std::unordered_set<TParsedAccount*> accounts;
        for (std::size_t k = firstAdded; k < transactions->size(); ++k) {
            TParsedTransaction& t = *(*transactions)[k];
            double date = 0;
            if (detail::ReadRowDate(t.RawDate(), format, date) == detail::TRowDate::Date) t.SetDate(date);
            accounts.insert(t.Account());
        }
        for (TParsedAccount* account : accounts) {
            if (account) account->RefreshMinMaxDate();
        }
    };

    // A date that could be read only in another day/month order proved the file's order, unless
    // the date column shows dates of its own that prove no such thing: then the proof came from
    // another cell (a memo "2018-03-30T17:47:21 Card" read while the line was split) and is
    // forgotten.
    const int order = dateOrder.Order();
    bool rescanned = false;
    if (TDateHelper::RescanNeeded()) {
        const int confirmed = TDateHelper::GetDateFormatIndex(TDateHelper::ConfirmedDateFormat());
        if (!dateOrder.SawDates() || order == confirmed)
            rescanned = true;
        else
            TDateHelper::SetConfirmedDateFormat(TDateHelper::GetCurrentDateFormat());
    }
    if (rescanned) {
        TDateHelper::SetConfirmedAsPreferredDateFormat();
        readDatesAgain(QString());
    }

    // The whole date column decides the day/month order: when it shows another order than the
    // one the dates were read in (or dates written with points and nothing deciding), read again.
    const QString used =
        config.CDateFormat.isEmpty() || rescanned ? TDateHelper::GetCurrentDateFormat() : config.CDateFormat;
    if (order >= 0 && TDateHelper::GetDateFormatIndex(used) != order)
        readDatesAgain(TDateHelper::GetDateFormatByIndex(order));
    if (tally) tally->Kept = added;
    return added;
}

} // namespace tallyrix
