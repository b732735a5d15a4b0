#pragma once

#include <QString>
#include <QStringList>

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

// Whether s, written with a point or comma before exactly three digits and normalised, is a whole
// number grouped in thousands by one kind of mark: one to three
// digits (not starting with 0), then one or more groups of a point or a comma (the same one
// throughout) and exactly three digits, with an optional minus in front or behind: '1,980',
// '-12.345.678', '\u00A51,980', '1.980-'. Where the currency is not known such a text reads two
// ways: 1980 in a currency written in whole units, 1.98 (or 1980) by the rules of TryParseAmount.
bool IsThousandsGrouped(const QString& s);

// Reads an amount of a currency written in whole units (yen, won, forint, rupiah ...): a text
// IsThousandsGrouped accepts is the whole number its digits spell ('1,980' and '1.980' are 1980);
// any other text reads as TryParseAmount reads it ('1,980.50' is 1980.5).
bool TryParseWholeUnitAmount(const QString& s, double& value, bool strict);

// The currencies a text names, as ISO 4217 codes in the order they first appear: codes written in
// capitals as words of their own ("Amount (JPY)") and currency symbols and abbreviations
// ('\u00A5', '\u20A9', "Ft", "z\u0142" ...).
QStringList CurrenciesNamedIn(const QString& text);

// Whether code (ISO 4217, upper case) is a currency whose amounts are written in whole units.
bool IsWholeUnitCurrency(const QString& code);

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
