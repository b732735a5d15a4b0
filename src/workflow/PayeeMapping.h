#pragma once

// The three payee and category rewrite tables of the main window, and the derivation of a grid
// row's payee, memo, mapped payee and mapped category from a transaction's raw texts.

#include "model/TextHash.h"

#include <QString>
#include <QStringList>
#include <QHash>
#include <unordered_set>
#include <vector>

namespace tallyrix {

class TParsedTransaction;

struct TMappingRow {
    QString Input;
    QString Output;
};

// One two-column table (input, output) in table order. Inputs are unique ignoring letter case
// (a second row with an input already present is refused), except that any number of rows may
// have an empty input. A row is in force when both its input and its output are non-empty after
// trimming.
class TMappingTable {
public:
    const std::vector<TMappingRow>& Rows() const { return FRows; }
    int RowCount() const { return static_cast<int>(FRows.size()); }
    // Whether a row has this input (ignoring letter case; blanks around it are significant only
    // as the table stores them). O(1).
    bool HasInput(const QString& input) const;
    // Appends a row; false (nothing added) when a non-empty input is already present. caseKey,
    // when given, is input upper-cased as the caller already holds it, taken instead of
    // upper-casing input again.
    bool AddRow(const QString& input, const QString& output, const QString* caseKey = nullptr);
    // Replaces row i; false (nothing changed) when the new input is non-empty and present in
    // another row, or i is out of range.
    bool SetRow(int i, const QString& input, const QString& output);
    void DeleteRow(int i);
    void Clear();

    // The stored form: one line input + "=" + output per row, in table order.
    QStringList Lines() const;
    // Replaces the rows by stored lines (split at the first "="; a line without "=" is an input
    // with an empty output); lines whose input repeats an earlier one are dropped.
    void SetLines(const QStringList& lines);

    // The rows in force as NAME=VALUE lines for ApplyMappingTable, built when first asked after a
    // change. Rows not in force are skipped by the lookup anyway; leaving them out keeps the
    // lookup as fast as the table has real rows, however many unmapped payees a big file added.
    const QStringList& LookupLines() const;

private:
    friend void MappingCleanup(TMappingTable& table);

    void Changed();
    // Files a row's input in FInputCount (delta +1) or takes it out (delta -1).
    void CountInput(const QString& input, int delta);
    std::vector<TMappingRow> FRows;
    QHash<QString, int> FInputCount; // upper-cased non-empty input -> number of rows with it
    int FEmptyInputs = 0;            // rows whose input is empty
    mutable QStringList FLookup;
    mutable bool FLookupValid = false;
};

// The payee table, the payee-category table and the category table.
struct TPayeeCategoryTables {
    TMappingTable Payee;         // "Input Payee" -> "Output Payee"
    TMappingTable PayeeCategory; // "Input Payee" -> "Output Category"
    TMappingTable Category;      // "Input Category" -> "Output Category"
};

struct TCleanedPayee;

// The window options that steer the derivation.
struct TRowFillOptions {
    bool SwitchPayeeMemo = false; // "Switch Payee and Memo"
    bool MemoFromName = true;     // "Get Memo from Name"
    bool AllowEmptyName = false;  // "Allow empty name"
};

// Equal texts shared: a statement names the same payees again and again, and one copy of each
// text is enough however many rows show it.
class TTextPool {
public:
    // The pool's copy of text (text itself, when it is new to the pool).
    const QString& Intern(const QString& text);
    void Clear() { FTexts.clear(); }

private:
    std::unordered_set<QString, TTextHash> FTexts;
};

// Removes the rows that are not in force; a table whose only row is not in force keeps that row
// with both texts emptied.
void MappingCleanup(TMappingTable& table);

// Sets T's Memo, Payee, MappedPayee and MappedCategory from its raw name, raw memo, reference,
// check number and raw category, the options and the tables. Every call starts again from the
// raw texts, so a refresh after an option or table change equals a fresh load. With a pool, the
// payee is the pool's copy of an equal text met before.
//
// cleaned: a payee cleaned ahead (TPayeeCleanupAhead); taken instead of cleaning the memo when it
// was made from exactly the memo text the row has (the same text, not a copy of it).
void FillTransactionPayeeMemo(TParsedTransaction& T, const TRowFillOptions& options,
                              const TPayeeCategoryTables& tables, TTextPool* pool = nullptr,
                              const TCleanedPayee* cleaned = nullptr);

// Cleans the three tables (category, payee-category, payee), then appends, sorted ignoring
// letter case, a row (payee, empty) to the payee-category and the payee table for every distinct
// non-empty payee of transactions not yet an input there, and a row (category, empty) to the
// category table for every distinct non-empty raw category. Linear-logarithmic in the number of
// transactions.
void FillPayeeCategoryMapping(TPayeeCategoryTables& tables, const std::vector<TParsedTransaction*>& transactions);

} // namespace tallyrix
