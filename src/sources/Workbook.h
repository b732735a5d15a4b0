#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace tallyrix {

// Reading spreadsheet files (.xlsx/.xlsm, .xls, HTML tables, and text saved under a workbook
// extension) into source lines: one sheet written as delimited text with the process list
// separator, then cleaned like every workbook export (see CleanWorkbookLines).
//
// Cells become text as a spreadsheet shows them, independent of the user's date settings:
// - dates as year/month/day ("2018/11/29"); a cell whose format also shows the time keeps it
//   ("2018/11/30 14:30:00"); a time-only cell is "14:30:00";
// - numbers with a decimal point and the stored digits, never an exponent ("1234.5", "-12",
//   "0.00001"); binary noise beyond 15 significant digits is rounded away (0.1 + 0.2 -> "0.3");
// - booleans as TRUE/FALSE, error cells as their code (#N/A), text as it is.
// A cell that holds the separator, a double quote or a line break is quoted, quotes doubled.

// What a file really is, judged by its first bytes, whatever its extension says.
enum class TWorkbookFormat {
    Xls,  // OLE compound document (D0 CF 11 E0)
    Xlsx, // zip package ("PK")
    Html, // markup: "<" after an optional byte-order mark and blanks
    Text, // anything else: delimited text saved under a workbook name
};

TWorkbookFormat SniffWorkbookFormat(QByteArrayView head);

// Rows of cell texts, top to bottom.
using TCellRows = QList<QStringList>;

// The most a zip package may expand to while it is read (all entries together). Counted on the
// bytes actually inflated, not on the sizes the archive claims.
inline constexpr qint64 MaxWorkbookUncompressedBytes = qint64(512) << 20;

// The message for a workbook file that cannot be opened.
QString WorkbookOpenErrorText();
// The message for an .xlsx package that is damaged or expands beyond the limit.
QString DamagedPackageText();
// The message for a binary file of no kind a reader here knows.
QString UnknownBinaryFileText();

// Reads the file at path into lines: the active sheet of an .xlsx (the workbook view's active
// tab, else the first sheet), the first sheet of an .xls, the rows of every table of an HTML file
// in document order, or the lines of a text file (DecodeSourceText with automatic decoding; its
// own separator is kept). A binary file of no known kind is an error.
// Then applies CleanWorkbookLines. False, with error (when given) set to WorkbookOpenErrorText()
// and lines left unchanged, when the file cannot be read.
bool ReadWorkbookLines(const QString& path, QStringList& lines, QString* error = nullptr);

// The cells of the active sheet of an .xlsx package held in memory, padded to the sheet's used
// range (empty rows inside it included). False for anything that is not a readable package, or
// that expands beyond maxUncompressed bytes.
bool ReadXlsxRows(QByteArrayView package, TCellRows& rows,
                  qint64 maxUncompressed = MaxWorkbookUncompressedBytes);

// How reading a binary .xls file ended.
enum class TXlsResult {
    Ok,
    Damaged,     // not a compound file, or records that do not fit
    TooLarge,    // a workbook stream beyond the limit
    Encrypted,   // saved with a password
    OldFormat,   // BIFF5 or older (Excel 95 and before)
    NoWorksheet, // charts and macro sheets only
};

// The message naming the cause of a failed .xls read (empty for Ok).
QString XlsResultText(TXlsResult result);

// The cells of a binary .xls file held in memory: the active tab when it is a worksheet, else the
// first worksheet, from its first to its last row with a cell, rows (empty ones too) padded to
// the widest one while that costs at most 4M cells. Text cells (shared strings, labels, formula results) as
// they are; numbers, dates and times as their cell's format shows them (see FormatCellValue);
// booleans as TRUE/FALSE and errors as their code. The workbook stream may hold at most
// maxStreamBytes.
TXlsResult ReadXlsBytesRows(QByteArrayView file, TCellRows& rows,
                            qint64 maxStreamBytes = MaxWorkbookUncompressedBytes);

// The same for the BIFF8 records of a workbook stream taken out of its container.
TXlsResult ReadXlsStreamRows(QByteArrayView stream, TCellRows& rows);

// The rows of all tables of an HTML document in document order: <tr> rows, <td>/<th> cells
// (text content with entities decoded, tags dropped, <br> and runs of white space as one blank,
// colspan as extra empty cells). Missing end tags are tolerated. bytes are decoded by
// DecodeHtmlBytes.
void ReadHtmlTableRows(QByteArrayView bytes, TCellRows& rows);

// HTML bytes to text: by byte-order mark, else by a charset named in the first 4 KB (meta tag),
// else UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString DecodeHtmlBytes(QByteArrayView bytes);

// One row as a delimited line (see the quoting rule above).
QString FormatDelimitedRow(const QStringList& cells, QChar separator);

// The text of a spreadsheet serial date (days since 1899-12-30, Excel's 1900 leap-year slot
// honoured) as "YYYY/MM/DD", "YYYY/MM/DD HH:MM:SS" or "HH:MM:SS"; empty when the serial is out
// of range.
QString FormatSerialDate(double serial, bool withDate, bool withTime);

// A stored number as a spreadsheet's general format shows it (see above).
QString FormatCellNumber(double value);

// Rejoins quoted cells split over lines, drops blank lines above the table, and then drops every
// line that is blank after trimming or made of 1 to 92 commas only (an empty row of an export).
void CleanWorkbookLines(QStringList& lines);

} // namespace tallyrix
