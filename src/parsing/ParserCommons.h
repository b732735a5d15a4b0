#pragma once

#include <QString>
#include <QStringList>
#include <QVarLengthArray>

namespace tallyrix {

// Text helpers shared by the row parser, the model and the payee mapping: symbol normalisation,
// the user's wildcard mapping tables, deriving a payee from a bank description and finding a check
// number inside a text.
//
// Conventions of these functions: positions count UTF-16 code units; "trim" removes every character
// up to and including the blank (code <= 32) from both ends, not Unicode white space; "ignoring
// case" compares with a one-to-one upper-casing, so a text and its upper-cased copy have the same
// length and positions. None of them fails: a text without anything to remove comes back trimmed or
// unchanged.

// Replaces the typographic symbols that online banks put into exported texts by plain ones:
// every middle dot (U+00B7) and every bullet (U+2022) becomes "-", every left single quotation
// mark (U+2018) becomes an apostrophe. A text without any of them is returned as it is, without
// a new allocation: the transaction setters call this for every cell they store.
QString NormalizeSymbols(const QString& s);

// Looks text up in a table of NAME=VALUE lines (split at the first "="), the payee and category
// mapping of the user. A line is skipped when its name (upper-cased, trimmed) or its value is
// empty. A name may start and/or end with "*"; the first line whose name, without the stars, occurs
// in text (ignoring case) at position p decides:
//   "*KEY*"  the value;
//   "*KEY"   the value followed by the part of defaultValue from p + length of KEY on;
//   "KEY*"   the part of defaultValue before p followed by the value;
//   "KEY"    text with that first occurrence of KEY replaced by the value.
// A line "*" (or "**") decides for any text that reaches it: the value. No deciding line:
// defaultValue. Positions are taken in text and applied to defaultValue, which the payee mapping
// passes as text itself.
QString ApplyMappingTable(const QString& text, const QStringList& table, const QString& defaultValue);

// Removes the fixed payment phrases ("BILL PAYMENT TO", "Debit Card Purchase,", ...) and every "^"
// ignoring case, turns "#" into blanks, and drops a date that forms the first word (of 8 or more
// characters) or the last 10 characters after a blank. The date tests go through TDateHelper and
// may record a confirmed date order like any parse.
QString RemovePayeePhrases(const QString& s);

// Derives a short payee from a bank description ('POS PURCHASE 1234 WALMART STORE #5678' gives
// 'WALMART STORE'): removes payment phrases, transaction-kind words with the references that follow
// them, leading "AT ", and numbers after the first word. Never returns an empty text for a
// non-empty input: when everything would be removed, the last non-empty stage is returned.
QString CleanPayee(const QString& s);

// CleanPayee(s) for a thread other than the one that parses: true with the same payee in result,
// or false where the cleanup would have to ask the date parser whether a word holding a digit is a
// date (that parser keeps state of its own, read and changed by the parsing thread only). Words
// without a digit from 1 to 9 are never dates and need no question. Touches no shared state.
bool CleanPayeeWithoutDateParser(QStringView s, QString& result);
// The same with the payee as a view into s or into room (valid until room is used again), for a
// caller that keeps each distinct payee once and need not make a text of every answer.
using TPayeeRoom = QVarLengthArray<char16_t, 256>;
bool CleanPayeeWithoutDateParser(QStringView s, TPayeeRoom& room, QStringView& payee);

// The check number written after a check word ('CHECK NO. 1234', 'CHEQUE #567'): the words of
// CheckWords are tried in order, each searching the text left after the previous one; the word
// right after the check word must read as a non-zero 32-bit integer. Empty text when none does or
// when the text is a deposit " FOR CHE..." a check. Leading zeros are kept.
QString ExtractCheckNumber(const QString& s);

// s trimmed, without any "*", " T" (either case), "^", "<", ">", "|" and "•", trimmed again.
QString CleanCheckNumber(const QString& s);

// The 84 transaction-kind phrases CleanPayee removes, upper-case, in the order they are searched.
// Built on first use.
const QStringList& PayeeNoiseWords();

// "CHECK", "CHEQUE", "CHQ", "CHK", in the order ExtractCheckNumber tries them.
const QStringList& CheckWords();

namespace detail {
// Turns off the phrase index that lets CleanPayee and RemovePayeePhrases skip searching for phrases
// whose first or last three characters the text does not hold, so that every phrase is searched;
// tests compare both ways.
void SetPayeePhrasePrecheck(bool enabled);
} // namespace detail

} // namespace tallyrix
