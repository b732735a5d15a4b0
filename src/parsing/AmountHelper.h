#pragma once

#include <QString>

namespace tallyrix {

// Money cells in every local habit: '1,234.56', '1.234,56', '1 234,56', '(45.00)', '45.00-',
// '45.00 DR', 'CR 45.00', '$45.00', 'USD 45.00', '45,00 €'. The functions below reduce such a text
// to one signed number. They keep no state; the only outside value they read is the system
// decimal separator (TRegional::DecimalSeparator), taken afresh at every call. None of them throws.

// Upper-cases the trimmed text (ASCII letters only), strips currency words and symbols and turns
// sign markers ("(...)", "DR", "CR", "DB", "D", "OD", "¯$", "_$", U+0096) into a minus. A trailing
// credit "C" is dropped without a sign. Turns a comma that is third from the end into a point
// after removing every other point ('1.234,56' -> '1234.56').
QString NormalizeAmountText(const QString& s);

// Reads an amount cell. True: value is the signed number, at most 999999999999.99 (there is no
// lower bound). False: value is left as it was for texts longer than 120 characters and for
// misplaced points ('1.234.56'); for any other text that is not an amount it is set to 0.
// strict false skips leading and trailing characters that cannot belong to a number
// ('Total 5' -> 5); strict true does not. Exponent forms ('1E5') are never amounts.
bool TryParseAmount(const QString& s, double& value, bool strict);

// The lenient reading of s, or 0 when s is not an amount.
double ParseAmount(const QString& s);

// False for an empty text, otherwise the strict reading's verdict.
bool IsAmount(const QString& s);

// True when s contains an "E" (either case), reads as a floating-point number with the system
// decimal separator (exponent allowed, no thousands separators) and that number is greater than
// 999999999999.99: account and reference numbers that a spreadsheet turned into '1.23457E+15'.
bool IsLargeExponentNumber(const QString& s);

namespace detail {

// Step-by-step versions written with plain QString operations. They define the behaviour; the
// public functions compute the same results on a stack buffer and are tested against these.
QString NormalizeAmountTextReference(const QString& s);
bool TryParseAmountReference(const QString& s, double& value, bool strict);
// The shortcut TryParseAmount takes first: a plain decimal ("-46.07", "1200", at most 15 digits)
// read without normalising; false, with value untouched, for any other text.
bool TryParsePlainAmount(const QString& s, double& value);

} // namespace detail

} // namespace tallyrix
