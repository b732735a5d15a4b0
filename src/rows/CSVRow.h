#pragma once

// Row parsing with the mapped columns looked up once per parse. ParseCSVLines resolves every
// mapped field to a cell position before the first row and reads each row by position; the public
// ParseCSVRow resolves on every call and then takes the same path.

#include "rows/CSVConfig.h"
#include "parsing/DateHelper.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace tallyrix {

class TParsedTransaction;

namespace detail {

// The cell position of one mapped field: kUnmapped when the field is empty in the config (its step
// is skipped), kNoColumn when it names a column the source does not have (its value reads as
// empty), else the first position whose name equals the field ignoring case.
struct TColumnRef {
    static constexpr int kUnmapped = -2;
    static constexpr int kNoColumn = -1;
    int index = kUnmapped;

    bool mapped() const { return index != kUnmapped; }
};

// Every field the row parser reads, resolved against one list of column names.
struct TResolvedFields {
    TColumnRef Date, ColumnType, Check, Reference, Reference2;
    TColumnRef Amount, AmountIn, AmountOut;
    TColumnRef Name, Memo;
    TColumnRef Category, Tag, ParentClass, Class, IIFType, InvItem, Address, Cleared, Reimbursed;
    TColumnRef InvestmentAction, SecurityName, Ticker;
    TColumnRef Price, Quantity, Commission, AmountTransferred, Balance;
    TColumnRef BankID, Account, AccountID, Currency, AccountType;
    std::array<TColumnRef, 8> Split;
    // Columns joined to the memo (base name + 2, 3, ... while such a column exists), in order.
    std::vector<int> MemoContinuation;
    // No amount column, and the money-in and money-out fields name different columns.
    bool SeparateInOut = false;
    // Money cells read in whole units (TCSVConfig::WholeUnitAmounts).
    bool WholeUnits = false;
    // The date a row gets when no date column is mapped: today at 13:00, like parsed dates.
    double Today = 0;
};

// Resolves every field of config against names; Today is taken from the platform clock.
TResolvedFields ResolveFields(const TCSVConfig& config, const QStringList& names);

enum class TRowDate;

// Reads date cells as ReadRowDate does and remembers the reading of the last text: the rows of one
// day share their date text, and the date parser reads a text the same way while its settings
// (detail::DateReadingState) stay, so a repeat costs a comparison. An order that the reading
// confirmed is confirmed again on a repeat, as the parser would. For one parse: the clock's year
// is taken to stay.
class TRowDateReader {
public:
    TRowDate Read(const QString& text, const QString& format, double& date);

private:
    bool FKnown = false;
    QString FText;
    QString FFormat;
    TDateReadingState FState;
    TRowDate FResult{};
    double FDate = 0;
    bool FConfirms = false;
    QString FConfirmed;
};

// Switches the remembering of TRowDateReader off (every text is read by ReadRowDate), so that
// tests compare both ways.
void SetRowDateMemo(bool enabled);

// Fills T from row as ParseCSVRow does, reading cells by the resolved positions; a row shorter
// than a position reads that cell as empty. dropBalanceRows: a row without date and amount whose
// memo begins like a balance or total line is not a transaction either. T joins its account only
// when the result is true. dates (when given) reads the date cell; rows parsed one after another
// pass the same reader.
bool ParseResolvedRow(const QStringList& row, TParsedTransaction& T, const QString& label,
                      const TCSVConfig& config, const TResolvedFields& fields, bool dropBalanceRows,
                      TRowDateReader* dates = nullptr);

// Whether a memo begins with one of the balance and total keywords ("Opening balance", "Total
// deposits", ...).
bool IsBalanceRow(const QString& rawMemo);

// Whether a text cell is the caption of a balance or turnover line ("Opening balance", "Saldo",
// "Kontostand", "Ending balance as of 12/31/2020"): the caption, then only blanks, digits, marks,
// linking words or month names.
bool IsBalanceCaption(const QString& text);

// The date part of a date-time text (ISO 2020-03-07T10:15:00Z or with a blank, OFX
// 20091224120000[0:GMT]) or of a date closed by a point (2019.04.19.); empty for any other text.
QString DateWithoutTime(const QString& text);

// TDateHelper::ConvertDate (year for texts without one: DefaultYearToUse), and where that fails,
// the same on DateWithoutTime of the text.
bool ReadDateText(const QString& text, double& date, const QString& format);

enum class TRowDate {
    NotADate, // the text is not a date: the row keeps the date 0
    Date,     // date holds the day at 13:00
    Unplaced, // read as 29 February of a year without one, and no 28 February could be derived
};

// Reads a date cell with the date parser (an empty format is the preferred order, the year for
// texts without one is DefaultYearToUse). The parser accepts 29 February of a year without that
// day but reports it as the date 0, which the writer would replace by today; such a cell reads as
// 28 February of the same year, the last day of the month the file names.
TRowDate ReadRowDate(const QString& text, const QString& format, double& date);

// The first position whose name equals name ignoring case; -1 when none (and for an empty name).
int FindColumn(const QString& name, const QStringList& names);

// Whether s may hold one of the check words (CheckWords), compared ignoring case. A text without
// any gives no check number, so ExtractCheckNumber and its upper-cased copy can be spared.
bool MayHoldCheckWord(const QString& s);

} // namespace detail
} // namespace tallyrix
