#pragma once

// Number formats of workbook cells: what a format shows (a date, a time, both, or a number) and
// the text a number cell shows under its format, so that a cell formatted "#,##0.00" holding -45
// reads "-45.00" in .xls and .xlsx files alike.

#include <QString>
#include <QStringView>

namespace tallyrix {

enum class TCellKind : quint8 { Number, Date, Time, DateTime };

// What a number format shows, judged by its first section. "General" and formats with digit
// placeholders are numbers. Literal text ("..."), escaped characters, fill and padding characters
// and bracketed colours or locales are not format letters; [h], [m] and [s] are elapsed times.
TCellKind KindOfFormatCode(QStringView code);

// The kind of a built-in format number (14 to 22, 27 to 36, 45 to 47 and 50 to 58 are dates and
// times).
TCellKind KindOfBuiltInFormat(int id);

// The code of a built-in number format ("0.00" for 2, "#,##0.00" for 4, ...); "General" for the
// numbers without a code of their own.
QString BuiltInFormatCode(int id);

// A cell's format: its kind and, for numbers, its code.
struct TCellFormat {
    TCellKind Kind = TCellKind::Number;
    QString Code; // empty: General
};

TCellFormat CellFormatOfCode(const QString& code);
TCellFormat CellFormatOfBuiltIn(int id);

// The text a number cell shows: dates and times as FormatSerialDate writes them (date1904: the
// serial counts from 1904), numbers under their code with a decimal point, the format's fixed
// decimals and its thousands separators, signs, parentheses, percent and literal text; General
// (and codes this cannot follow, such as exponents and fractions) as FormatCellNumber writes it.
QString FormatCellValue(double value, const TCellFormat& format, bool date1904);

// A number under one format code, as above (for numbers only).
QString FormatNumberWithCode(double value, QStringView code);

} // namespace tallyrix
