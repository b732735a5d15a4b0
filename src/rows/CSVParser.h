#pragma once

#include "rows/CSVConfig.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tallyrix {

class TParsedTransaction;

// Transactions produced by a parse; the list owns them (destroying one detaches it from its
// account).
using TTransactionList = std::vector<std::unique_ptr<TParsedTransaction>>;

// Receives the column names once, before any row.
using THeaderCallback = std::function<void(const QStringList& names)>;
// Receives every row that is read (0-based line index within the source lines), before it is
// parsed. The result is not used.
using TRowCallback = std::function<bool(int lineIndex, const QStringList& names, const QStringList& cells,
                                        const TCSVConfig& config, const QString& label)>;
// Receives every transaction the parse keeps, in the order of the rows, as soon as it is made
// (before the whole file is seen: it may still be dropped, see ParseCSVLines).
using TKeptRowCallback = std::function<void(const TParsedTransaction& transaction)>;

// Splits one line into trimmed, unquoted cells (see the implementation for the exact rules).
// May switch off dots as date separators when a cell is a date written with "/" or "-".
void SplitCSVLine(const QString& line, QStringList& cells, QChar separator);

// While lines is not empty and its first line is blank after trimming, deletes the first line.
void DeleteLeadingBlankLines(QStringList& lines);

// The trimmed cell of row at the first column whose name equals name ignoring case; empty when
// there is none. TryGetColumnValue also tells whether the column exists.
QString GetColumnValue(const QString& name, const QStringList& names, const QStringList& row);
bool TryGetColumnValue(const QString& name, const QStringList& names, const QStringList& row, QString& value);

// Fills T from one row; true when the row is a transaction (touched, and a date, amount or
// quantity that is not 0).
bool ParseCSVRow(int lineIndex, const QStringList& names, const QStringList& row, TParsedTransaction& T,
                 const QString& label, const TCSVConfig& config);

// The rows a parse left out because their amount cells were empty while other rows of the file
// have amounts (taken for notice lines): how many, and the longest run of them with no kept row in
// between (its first and last line, 1-based lines of the source). The check after a load reads it:
// many such rows mean an amount column that is mostly empty or stops being one.
struct TParseTally {
    int Kept = 0;
    int DroppedWithoutAmount = 0;
    int Run = 0, RunFirstLine = 0, RunLastLine = 0;
    // Adds the tally of another parse (a later file of the same grid).
    void Add(const TParseTally& other);
};

// Parses every data row of lines (leading blank lines are removed from lines itself) and returns
// the number of transactions added to transactions (when given). names (when given) receives the
// column names. Corrects the sign of unmarked rows in credit-only indicator files and re-reads all
// dates when the data proved another day/month order. releaseParsedLines: every line that became a
// transaction is emptied in lines once it is parsed (for a caller that shows no source), so that a
// large file is not held as lines and transactions at once. keptCallback (when given) receives each
// transaction as it is added. tally (when given) receives what the parse left out (see TParseTally).
int ParseCSVLines(QStringList& lines, const TCSVConfig& config, QStringList* names, const QString& label,
                  const TRowCallback& rowCallback, const THeaderCallback& headerCallback,
                  TTransactionList* transactions, bool releaseParsedLines = false,
                  const TKeptRowCallback& keptCallback = {}, TParseTally* tally = nullptr);

} // namespace tallyrix
