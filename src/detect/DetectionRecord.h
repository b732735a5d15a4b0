#pragma once

#include "rows/CSVConfig.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

namespace tallyrix {

// What detection saw in a source and what it decided from it. Every evidence unit reads the
// sample and adds findings here; TDetectionDecision turns the findings into the column mapping; the
// record stays with the mapping afterwards so that the window, the command line and the tests can
// tell why a file got its columns.

// The kinds of evidence, one unit each.
enum class EEvidence {
    Separator,          // how many cells each candidate separator gives (TSeparatorEvidence)
    HeaderLine,         // where the table begins and whether it has a header (THeaderLineEvidence)
    HeaderWords,        // captions that name a field, in many languages (THeaderWordsEvidence)
    ValueShapes,        // what the values of each column look like (TValueShapeEvidence)
    BalanceProof,       // a running balance that proves the money columns (TBalanceEvidence)
    DateOrder,          // the day/month order the dates show (TValueShapeEvidence, TDateOrderEvidence)
    SignConvention,     // how the amounts carry their direction (TSignEvidence)
    NonTransactionRows, // lines that hold no transaction (THeaderLineEvidence, TValueShapeEvidence)
    AmountFormat,       // how the money columns write their amounts (TAmountFormatEvidence)
};

// What a finding speaks about; TDetectionDecision reads each topic by its own rule.
enum class ETopic {
    Separator,         // Separator: a candidate and how many cells it gives (Count)
    ParseAsIs,         // the "Parse as is" switch: every line is a data row, no header is looked for
    TableSearched,     // Count: the lines searched for the table's header
    HeaderScore,       // Line: a line holding Count header words and no value
    TableAfterOpening, // Line: the first dated row after an opening-balance line
    HeaderRow,         // Line: whether the start line is a header (Holds)
    Column,            // Field takes the column ColumnName (position Column)
    DateColumn,        // ColumnName holds dates; Text: the date its caption names ("booking",
                       // "value", "transaction", or empty)
    ColumnWithdrawn,   // Field gives its column up (values that contradict its caption)
    BothDirections,    // Field's column ColumnName has a caption naming both directions ("Debit/Credit")
    SingleAmount,      // the amount is ColumnName alone (money in and out are cleared)
    SwapInOut,         // money in and money out trade their columns
    AllAssigned,       // every column ended up with a field (the mapping needs no review)
    DateOrder,         // Text: the day/month order a date confirmed, at Line
    DateSequence,      // Text: the order under which the dates run in sequence; Count its span in
                       // days, Total the other order's span (-1: out of order that way)
    Sign,              // Text: how the amounts carry their sign; Count of Total amounts negative
    SkippedRow,        // Line: a line that is no transaction, Text says why
    AmountGrouping,    // ColumnName: Count of its Total amounts with a mark group thousands by threes
                       // ('1,980'), Holds when all of them do; Text: the first that reads two ways
    StatedCurrency,    // Text: a currency named by ColumnName (caption, currency column or the amounts
                       // beside it), or by the title Line; Holds when it is written in whole units
    BalanceUnits,      // the balance Text agrees on Count of Total rows with the amounts read in whole
                       // units (Holds) or with their usual reading (not Holds), and not the other way
    AmountsUnsure,     // ColumnName: amounts such as Text read two ways and nothing decides which
};

// How much a finding weighs.
enum class EStrength {
    Hint = 1,   // a shape many columns could have (the longest text)
    Likely = 2, // a caption found inside a longer one, a value shape seen on a row
    Strong = 3, // a caption equal to a keyword, or starting with one
    Proven = 4, // the running balance agrees on (nearly) every row
};

struct TFinding {
    EEvidence Kind = EEvidence::Separator;
    ETopic Topic = ETopic::Separator;
    EStrength Strength = EStrength::Likely;
    // The mapping field the finding is about (Column, ColumnWithdrawn), else null.
    QString TCSVConfig::*Field = nullptr;
    int Column = -1;    // 0-based column position, -1 for none
    QString ColumnName; // the column's name as the mapping stores it
    int Line = -1;      // 0-based source line it rests on, -1 for none
    QChar Separator;    // Topic Separator
    qint64 Count = 0;   // cells, header words, negative amounts ... as the topic says
    qint64 Total = 0;   // what Count is out of, where that matters
    bool Holds = false; // Topic HeaderRow
    QString Text;       // keyword pass, date order, the reason a row is skipped ...
};

// The sentences a record is described in, %1, %2 ... standing for the values each one names (line
// numbers 1-based, column names quoted). English unless a caller puts in its own (the user's
// language).
struct TFindingTexts {
    // The kinds of evidence, in the order of EEvidence.
    QString Kinds[9] = {"separator",  "header line", "header words",      "value shapes", "balance proof",
                        "date order", "sign",        "not a transaction", "amount format"};
    QString Separator = "%1 gives %2 cells in the first lines";
    QString Tab = "tab";
    QString ParseAsIs = "\"Parse as is\": every line is a data row";
    QString TableSearched = "looked for the header in %1 lines";
    QString HeaderScore = "line %1 holds %2 header words and no value";
    QString TableAfterOpening = "line %1 is the first dated row after an opening balance";
    QString HeaderRow = "line %1 is a header";
    QString NoHeaderRow = "line %1 is no header: it is missing or blank";
    QString NumberInHeaderRow = "line %1 is no header: %2 looks like a number";
    QString NoHeaderAtAll = "no header: every line is data";
    // A field and its column (%1, %2), and why, on line %3.
    QString CaptionIsKeyword = "%1 = %2: the caption is one of its words (line %3)";
    QString CaptionStartsWithKeyword = "%1 = %2: the caption begins with one of its words (line %3)";
    QString CaptionHoldsKeyword = "%1 = %2: the caption holds one of its words (line %3)";
    QString ValuesAreDates = "%1 = %2: dates from line %3";
    QString ValuesAreAmounts = "%1 = %2: amounts with two decimals from line %3";
    QString ValuesAreLongestText = "%1 = %2: the longest text (line %3)";
    QString ValuesAreClearedMarks = "%1 = %2: the cleared mark \"*\" on line %3";
    QString ValuesAreIndicatorWords = "%1 = %2: the indicator word %4 on line %3";
    QString ValuesNameField = "%1 = %2: its values (line %3)";
    QString BalanceConfirms = "%1 = %2: the balance %4 agrees on %5 of %6 rows";
    QString Withdrawn = "%1 = %2 given up: line %3 holds %4, which is no indicator word";
    QString SingleAmount = "AMOUNT = %1 alone: the balance %2 agrees on %3 of %4 rows";
    QString SwapInOut = "IN and OUT trade their columns: the balance %1 agrees on %2 of %3 rows";
    QString AllAssigned = "all %1 columns have a field by line %2";
    QString OrderConfirmed = "%1 reads only as %2 (line %3)";
    QString OrderCount = "%1: %2 of %3 dates read only as %4 (first on line %5)";
    QString OrderAmbiguous = "%1: %2 of %3 dates read in more than one order (first on line %4)";
    QString SequenceShorter =
        "%1: read as %2 the dates run in order within %3 days, the other way over %4 days";
    QString SequenceInOrder =
        "%1: read as %2 the dates run in order within %3 days, the other way out of order";
    QString GroupingAll =
        "%1: %2 of %3 amounts with a point or comma group thousands by threes (first on line %4)";
    QString GroupingTwoWays = "%1: %2 of %3 amounts with a point or comma group thousands by threes, %4 "
                              "reads two ways (first on line %5)";
    QString ColumnNamesWhole = "%1 names %2, a currency written in whole units (line %3)";
    QString ColumnNamesDecimals = "%1 names %2, a currency with decimals (line %3)";
    QString LineNamesWhole = "line %1 names %2, a currency written in whole units";
    QString LineNamesDecimals = "line %1 names %2, a currency with decimals";
    QString BalanceWholeUnits = "the balance %1 agrees on %2 of %3 rows with the amounts read in whole units";
    QString BalanceDecimals = "the balance %1 agrees on %2 of %3 rows with the amounts read with decimals";
    QString AmountsUnsure = "%1: amounts such as %2 read one way in whole units and another with decimals, "
                            "and nothing in the file decides which: they keep the usual reading (line %3)";
    QString BothDirections = "%1 = %2: the caption names both directions (line %3)";
    QString DateColumnHolds = "%1 holds %2 (line %3)";
    QString BookingDate = "the booking date";
    QString ValueDate = "the value date";
    QString TransactionDate = "the transaction date";
    QString PlainDate = "dates";
    QString SignInOut = "money in and money out have columns of their own";
    QString SignIndicator = "the indicator column %1 gives the direction";
    QString SignSigned = "%1 of %2 amounts in %3 are negative";
    QString SkippedOpening = "line %1: an opening balance";
    QString SkippedTotal = "line %1: a total";
};

class TDetectionRecord {
public:
    void Add(TFinding finding) { FFindings.push_back(std::move(finding)); }
    const std::vector<TFinding>& Findings() const { return FFindings; }
    bool Empty() const { return FFindings.empty(); }
    void Clear() { FFindings.clear(); }

    // The findings of one kind, in the order they were added.
    std::vector<const TFinding*> Of(EEvidence kind) const;
    // The last finding that names field for a column (Topic Column), or null.
    const TFinding* ColumnFinding(QString TCSVConfig::*field) const;

    // One line per finding, "kind: sentence", for a bug report or the command line: what each unit
    // saw, with the line numbers 1-based as an editor shows them.
    QStringList Describe(const TFindingTexts& texts = TFindingTexts()) const;

private:
    std::vector<TFinding> FFindings;
};

} // namespace tallyrix
