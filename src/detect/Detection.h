#pragma once

#include "detect/DetectionRecord.h"
#include "detect/LineCells.h"
#include "rows/CSVConfig.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace tallyrix {

// Builds the column mapping of a source by itself: the field separator, the line where the table
// starts and whether it is a header, and which column feeds which field, first by the words of the
// header (multilingual keyword lists) and then by the look of the values in the rows.
//
// Detection is a pipeline of evidence units (src/detect/*Evidence), each adding what it saw to a
// TDetectionRecord, and one decision (TDetectionDecision) that turns the record into the mapping.
// The functions below run the pipeline or one unit of it with the decision.
//
// Lines are the source lines without line breaks. Positions in comments are 0-based unless said.
// Detection keeps nothing between calls except the "Parse as is" switch.

// Fills config by detection: resets it, sets CDateFormat to dateFormat, detects the separator
// (starting from the system list separator), the start line, the header and the columns.
// ReadyWithoutReview is true with a header, else when the values gave every column a field.
// record (when given) receives every finding, and after them how the amounts carry their sign.
void DetectCSVConfig(const QStringList& lines, const QString& dateFormat, TCSVConfig& config,
                     TDetectionRecord* record = nullptr);

// The process-wide "Parse as is" switch: when on, every line is a data row (start line 0, no
// header) and columns are assigned from the values only.
void SetNoBodyDetection(bool flag);
bool NoBodyDetection();

// The separator giving the most cells over the first 20 lines: defaultSeparator, then comma, tab,
// semicolon and vertical bar; a tie keeps the earlier one. defaultSeparator when lines is empty.
QChar DetectFieldSeparator(const QStringList& lines, QChar defaultSeparator);

// The 0-based index of the line where the table begins: the line with the most header keywords
// (at least 3) among lines holding no date or amount, or the first dated row after a skipped
// opening-balance line. 0 when nothing better is found and always with "Parse as is".
int FindHeaderLine(const QStringList& lines, QChar separator);

// Whether the line with 1-based number startLine (0 reads as 1) is a header: it exists, holds more
// than separators and blanks, and no cell looks like a number (begins with "(", "-" or a digit and
// ends with "(", ")", "-" or a digit).
bool LooksLikeHeader(const QStringList& lines, QChar separator, int startLine);

// Assigns columns to fields by their names (three passes: exact, starts-with, contains) on the
// layout of config (start line, header, separator); every other column field is cleared. False
// when the source is empty or no field found a column.
bool DetectColumnsFromHeader(const QStringList& lines, TCSVConfig& config);

// Assigns the columns still open by the values of the data rows: the first date column, one or two
// amount columns with two decimals, a debit/credit indicator column, a cleared column ("*") and,
// without memo or payee, the column with the longest text as the memo. True only when every
// column has ended up assigned (then the final amount and memo choices are not made).
bool DetectColumnsFromBody(const QStringList& lines, TCSVConfig& config);

// Appends the non-empty column fields of config (not the output fields), in declaration order.
void CollectMappedColumns(const TCSVConfig& config, QStringList& list);

// One letter per cell: emptyLetter for a blank cell, "D" for a date in the current date format,
// "F" for an amount with a fraction or a decimal mark, "N" for another amount, "S" for the rest.
void GetRowSignature(const QStringList& cells, const QString& emptyLetter, QString& signature);

namespace detail {


// DetectColumnsFromBody written step by step, every test made on every cell of every row, with no
// shortcut. It defines the behaviour: the public function gives the same verdict, leaves the same
// config and the same date-parser state (confirmed day/month order, dot flag) on every input, and
// is tested against this one.
bool DetectColumnsFromBodyReference(const QStringList& lines, TCSVConfig& config);

// Checks the money columns that the values chose (amountsNamed: a caption named them, and then
// nothing changes) against a running balance column: swaps money in and money out when the balance
// says the other way round, takes as the amount the column a balance proves when the chosen one is
// not (a balance written before the amount), and finds whole-number amounts. Acts only when the
// balance agrees on nearly every row it can check. Reads at most a few thousand rows, once.
void ProveAmountsByBalance(const QStringList& lines, TCSVConfig& config, bool amountsNamed);

} // namespace detail

} // namespace tallyrix
