#pragma once

#include <QString>
#include <QStringList>

namespace tallyrix {

class TParsedTransaction;

// The transaction grid of the main window: its column captions, which of them are right-aligned,
// and the text of every cell of a transaction in the current date and amount patterns.
//
// Class functions over process-wide state: the two caption lists (built on first use and kept to
// program end) and four display patterns (view and output, date and amount), of which one date
// and one amount pattern are current. Every pattern is compiled when it is set, so formatting a
// cell reads no pattern text and builds no locale. Not thread-safe: the user-interface thread only.
//
// Date patterns: "DD" two-digit day, "D" day, "MM" two-digit month, "M" month, "YYYY" four-digit
// year, "YY" two-digit year (letters in either case; a longer run of D or M counts as two letters,
// a run of Y as four letters when it has three or more, else two). Text in double or single quotes
// prints as written, an unquoted "/" prints the system date separator, anything else prints as it
// stands.
//
// Amount patterns: "positive;negative". A section prints literal text around one number; "0" is a
// digit always printed, "#" one printed when needed, the first "." the decimal point and a ","
// anywhere groups thousands. The value is rounded, half away from zero, to the decimals the section
// allows, as read from the shortest text that gives back the same double (0.005 gives 0.01). The
// negative section prints the absolute value; without one, the first section prints it after "-".
// A value that rounds to zero, whatever its sign, prints in the first section as zero, so a pattern
// never shows "-0.00". The system's decimal and thousands separators are read at each call.
class TParsedTransactionView {
public:
    // Column captions in grid order, 31 of them: "Row #" to "Account #", then "Split 1",
    // "Split Category 1" to "Split 8", "Split Category 8".
    static const QStringList& Header();
    // Captions the grid right-aligns (some are not grid columns).
    static const QStringList& RightColumns();

    // Clears existingRow, makes the view (output false) or output patterns current, then appends
    // the cell text of every column of Header. Returns existingRow.
    static QStringList& Row(const TParsedTransaction& T, bool output, QStringList& existingRow);
    // Cell text of column N in the current patterns; empty for an index outside Header. A date of 0
    // (no date) gives an empty cell, as does a date outside the years 100 to 9999.
    static QString ColumnValue(const TParsedTransaction& T, int N);

    // Makes the output (true) or view (false) patterns the current ones. A view or output pattern
    // set afterwards becomes current only with the next call.
    static void SetFormats(bool output);
    static void SetViewDateFormat(const QString& s);
    static void SetViewAmountFormat(const QString& s);
    static void SetOutputDateFormat(const QString& s);
    static void SetOutputAmountFormat(const QString& s);
    // Back to the start-up patterns, the view patterns current: for tests.
    static void ResetFormats();

    // An OLE Automation date (its day; the time is ignored) in a date pattern; empty for 0, for
    // values that are not finite and for dates outside the years 100 to 9999.
    static QString FormatDate(double oleDate, const QString& pattern);
    // A value in an amount pattern. An empty pattern gives the shortest text of the value with the
    // system decimal separator; values that are not finite print as 0.
    static QString FormatAmount(double value, const QString& pattern);
};

} // namespace tallyrix
