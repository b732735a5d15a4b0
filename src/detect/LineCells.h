#pragma once

// The cell-level tests every evidence unit of detection shares: splitting a line into cells
// without copying them, reading a cell the way body detection compares it, and quick verdicts on
// what a cell cannot be (a date, an amount) that spare the parsers.

#include "rows/CSVConfig.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace tallyrix {
namespace detail {

// True when TDateHelper::ConvertDate, in the date parser's present state, cannot read cell as a
// date, shown from the characters of the text alone: no digit 1 to 9; or only digits, points,
// commas and minus signs with a point while dots are no date separator; or digits, one point or
// comma and digits, behind a minus or with 100 to 999999999 before the mark and one or two digits
// after it (when the year for dates without one has three digits or more, or is none). A text
// for which it holds leaves the parser's state as it was. False says nothing.
bool CannotReadAsDate(const QString& cell);
// The same with the dot flag given instead of read from the date parser.
bool CannotReadAsDate(QStringView cell, bool dots);

// True for an amount written plainly: an optional minus, 1 to 12 digits, a point and two digits,
// on a system whose decimal separator is a point or a comma. For such a text NormalizeAmountText
// gives the text itself and the strict TryParseAmount reads it, so body detection takes it for an
// amount with two decimals without running either.
bool IsPlainAmount(const QString& cell);

// The cells SplitCSVLine gives for a line, as views into the line, into Mapped (the line with its
// non-breaking spaces made blanks) or into Joined (fields whose quote characters inside were
// dropped); the buffers are reused from line to line. Unlike SplitCSVLine it never tests a cell
// for a date, which that one does only while dots count as date separators.
struct TLineCells {
    std::vector<QStringView> Cells;
    QString Joined;
    QString Mapped;
};
void SplitLineCells(const QString& line, QChar separator, TLineCells& cells);

// The cells SplitCSVLine gives for line, as views, with the one effect it has on the date parser
// (a date cell written with "/" or "-" stops dots from counting as date separators), without a
// copy of any cell: a line of hundreds of megabytes is split for every candidate separator.
void SplitAsSplitter(const QString& line, QChar separator, TLineCells& cells);

// Longer than any text the date and amount parsers read (after trimming): such a text is no date
// or amount, and they leave their state as it was.
constexpr qsizetype kMaxValueLength = 128;

// A cell that reads as a value (a date or an amount), also after a "Label:" prefix.
bool IsValueCell(const QString& cell);

// Whether the line holds the words OPENING BALANCE as the keyword matcher finds them in contains
// mode (case and the characters it drops ignored), without building the normalised line.
bool ContainsOpeningBalance(QStringView line);

// Keyword tests of TMatchHelper in contains and starts-with mode.
bool ContainsKeyword(const QString& value, const QString& keywords);
bool StartsWithKeyword(const QString& value, const QString& keywords);
// The keyword list "OPENING BALANCE" for those tests.
const QString& OpeningBalanceKeyword();

bool IsAsciiDigit(QChar c);
bool HasAsciiDigit(const QString& text);

// 1-based position of the first ch in text, 0 when there is none.
qsizetype Position(const QString& text, QChar ch);

// Whether a number (normalised; cellSize is the length of the cell it came from) has two digits
// after its first point or comma, or, on a system with another decimal separator, after that one.
// A mark must be there: "10" or "-5" has none.
bool HasTwoDecimals(const QString& normalized, qsizetype cellSize, QChar decimal);

// cell := raw.trimmed().toUpper(). A cell of plain ASCII with no blank or control character at
// either end (the splitter has trimmed it) is upper-cased into cell's own buffer, which is reused
// from row to row.
void ReadCell(QStringView raw, QString& cell);

// The 0-based index of the first data line of config's layout: after the header line, if any.
qsizetype FirstDataLine(const TCSVConfig& config);

// Calls visit(line, cell) with the 0-based line and the trimmed cell of column for the first
// maxCells data rows of config's layout whose cell there is not empty (rows too short for the
// column are passed over).
template <typename Visit>
void VisitColumnCells(const QStringList& lines, const TCSVConfig& config, int column, qsizetype maxCells,
                      Visit visit) {
    TLineCells row;
    qsizetype visited = 0;
    for (qsizetype i = FirstDataLine(config); i < lines.size() && visited < maxCells; ++i) {
        SplitLineCells(lines[i], config.CFieldSeparator, row);
        if (column < 0 || column >= static_cast<qsizetype>(row.Cells.size())) continue;
        const QStringView cell = row.Cells[static_cast<std::size_t>(column)].trimmed();
        if (cell.isEmpty()) continue;
        ++visited;
        visit(i, cell);
    }
}

} // namespace detail
} // namespace tallyrix
