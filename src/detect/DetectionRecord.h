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
    DateOrder,          // a date that reads in one day/month order only (TValueShapeEvidence)
    SignConvention,     // how the amounts carry their direction (TSignEvidence)
    NonTransactionRows, // lines that hold no transaction (THeaderLineEvidence, TValueShapeEvidence)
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
    ColumnWithdrawn,   // Field gives its column up (values that contradict its caption)
    BothDirections,    // Field's column ColumnName has a caption naming both directions ("Debit/Credit")
    SingleAmount,      // the amount is ColumnName alone (money in and out are cleared)
    SwapInOut,         // money in and money out trade their columns
    AllAssigned,       // every column ended up with a field (the mapping needs no review)
    DateOrder,         // Text: the day/month order a date confirmed, at Line
    Sign,              // Text: how the amounts carry their sign; Count of Total amounts negative
    SkippedRow,        // Line: a line that is no transaction, Text says why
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

    // One line per finding in plain English, for a bug report or the command line: what each unit
    // saw, with the line numbers 1-based as an editor shows them.
    QStringList Describe() const;

private:
    std::vector<TFinding> FFindings;
};

} // namespace tallyrix
