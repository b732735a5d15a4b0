// Workbook files to source lines: format sniffing, the binary .xls reader, cell formatting and
// the clean-up every workbook export gets. The .xlsx and HTML readers live in XlsxReader.cpp and
// HtmlTable.cpp.
#include "sources/Workbook.h"

#include "rows/CSVParser.h"
#include "sources/SourceText.h"
#include "platform/CodePage.h"
#include "platform/Regional.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tallyrix {

namespace {

constexpr char16_t kQuote = u'"';

// Rows to physical lines: each row is written delimited, and a quoted cell holding a line break
// spreads over several lines, as a delimited export read back as text would.
void AppendRowLines(const TCellRows& rows, QChar separator, QStringList& lines) {
    lines.reserve(lines.size() + rows.size());
    QString emptyRow;
    qsizetype emptyWidth = -1;
    for (const QStringList& row : rows) {
        bool empty = true;
        for (const QString& cell : row)
            if (!cell.isEmpty()) {
                empty = false;
                break;
            }
        if (empty) {
            // Empty rows share one string: a sparse sheet costs no memory per gap row.
            if (emptyWidth != row.size()) {
                emptyWidth = row.size();
                emptyRow = QString(qMax<qsizetype>(0, emptyWidth - 1), separator);
            }
            lines.append(emptyRow);
            continue;
        }
        const QString line = FormatDelimitedRow(row, separator);
        if (!line.contains(u'\n') && !line.contains(u'\r')) {
            lines.append(line);
            continue;
        }
        qsizetype start = 0;
        const qsizetype n = line.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = line.at(i).unicode();
            if (c != u'\r' && c != u'\n') continue;
            lines.append(line.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && line.at(i + 1) == u'\n') ++i;
            start = i + 1;
        }
        lines.append(line.mid(start));
    }
}

bool IsEmptyExportRow(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty()) return true;
    if (trimmed.size() > 92 || line.size() != trimmed.size()) return false;
    for (QChar c : trimmed)
        if (c != u',') return false;
    return true;
}

// Spreadsheet dates run from 1900-01-01 (serial 1) to 9999-12-31.
constexpr double kMaxSerial = 2958466.0;

QString TwoDigits(int v) {
    return QString::number(v).rightJustified(2, u'0');
}

bool ReadFileBytes(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// Drops the empty rows above and below the table and the empty columns left of it, so that a
// sheet reads the same whether its format stores the used range or the whole grid.
void TrimToUsedRange(TCellRows& rows) {
    qsizetype first = rows.size(), last = -1, firstColumn = std::numeric_limits<qsizetype>::max();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        for (qsizetype c = 0; c < row.size() && c < firstColumn; ++c)
            if (!row.at(c).isEmpty()) {
                firstColumn = c;
                break;
            }
        if (std::any_of(row.begin(), row.end(), [](const QString& cell) { return !cell.isEmpty(); })) {
            first = qMin(first, r);
            last = r;
        }
    }
    if (last < 0) {
        rows.clear();
        return;
    }
    rows = rows.mid(first, last - first + 1);
    if (firstColumn > 0)
        for (QStringList& row : rows)
            row.remove(0, qMin(firstColumn, row.size()));
}

} // namespace

TWorkbookFormat SniffWorkbookFormat(QByteArrayView head) {
    if (head.size() >= 4 && uchar(head[0]) == 0xD0 && uchar(head[1]) == 0xCF && uchar(head[2]) == 0x11 &&
        uchar(head[3]) == 0xE0)
        return TWorkbookFormat::Xls;
    if (head.size() >= 2 && head[0] == 'P' && head[1] == 'K') return TWorkbookFormat::Xlsx;
    int bomLength = 0;
    const int bom = TCodePage::DetectByteOrderMark(head, &bomLength);
    qsizetype i = bomLength;
    // In UTF-16 every other byte is 0: look at the character bytes only.
    const qsizetype step = (bom == TCodePage::Utf16LE || bom == TCodePage::Utf16BE) ? 2 : 1;
    if (bom == TCodePage::Utf16BE) ++i;
    for (; i < head.size(); i += step) {
        const char c = head[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return c == '<' ? TWorkbookFormat::Html : TWorkbookFormat::Text;
    }
    return TWorkbookFormat::Text;
}

QString WorkbookOpenErrorText() {
    return QStringLiteral("It looks like I cannot open this excel file. Please make sure it is not opened in "
                          "Excel right now, otherwise save it as CSV or copy to clipboard (press CTRL+A, "
                          "then CTRL+C) and click Paste from clipboard here.");
}

QString UnknownBinaryFileText() {
    return QStringLiteral("This file is neither an Excel workbook nor text that I can read. Please save the "
                          "statement as CSV or Excel.");
}

QString DamagedPackageText() {
    return QStringLiteral(
        "This Excel file is damaged or too large to read (its cells take more than 512 MB once "
        "unpacked). Please open it in Excel and save it again, or save it as CSV.");
}

QString FormatDelimitedRow(const QStringList& cells, QChar separator) {
    qsizetype total = cells.size();
    for (const QString& cell : cells)
        total += cell.size() + 2;
    QString line;
    line.reserve(total);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i) line.append(separator);
        const QString& cell = cells.at(i);
        bool quote = false;
        for (QChar c : cell)
            if (c == separator || c == kQuote || c == u'\n' || c == u'\r') {
                quote = true;
                break;
            }
        if (!quote) {
            line.append(cell);
            continue;
        }
        line.append(kQuote);
        for (QChar c : cell) {
            line.append(c);
            if (c == kQuote) line.append(kQuote);
        }
        line.append(kQuote);
    }
    return line;
}

QString FormatSerialDate(double serial, bool withDate, bool withTime) {
    if (!std::isfinite(serial) || serial < 0 || serial >= kMaxSerial) return QString();
    double days = std::floor(serial);
    qint64 seconds = qRound64((serial - days) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
    }
    QString text;
    if (withDate) {
        // Spreadsheets count a 29 February 1900 that never was: serials 1 to 59 stand for the day
        // after the same count from 1899-12-30, and 60 (the missing day) shows as 28 February.
        qint64 offset = qint64(days);
        if (offset >= 1 && offset < 60) ++offset;
        const QDate date = QDate(1899, 12, 30).addDays(offset);
        text = QString::number(date.year()).rightJustified(4, u'0') + u'/' + TwoDigits(date.month()) + u'/' +
               TwoDigits(date.day());
    }
    if (withTime) {
        if (!text.isEmpty()) text.append(u' ');
        const int s = int(seconds);
        text += TwoDigits(s / 3600) + u':' + TwoDigits(s / 60 % 60) + u':' + TwoDigits(s % 60);
    }
    return text;
}

QString FormatCellNumber(double value) {
    if (!std::isfinite(value)) return QString();
    if (value == std::trunc(value) && std::fabs(value) < 1e15) return QString::number(qint64(value));
    // Round to the 15 significant digits a spreadsheet keeps, then write the shortest fixed form.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    const double rounded = std::strtod(buffer, nullptr);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
    if (result.ec != std::errc()) return QString::number(value, 'g', 15);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

void CleanWorkbookLines(QStringList& lines) {
    JoinQuotedLineBreaks(lines);
    DeleteLeadingBlankLines(lines);
    qsizetype kept = 0;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!IsEmptyExportRow(lines.at(i))) {
            if (kept != i) lines[kept] = lines.at(i);
            ++kept;
        }
    lines.resize(kept);
}

bool ReadWorkbookLines(const QString& path, QStringList& lines, QString* error) {
    QStringList read;
    bool ok = false;
    QByteArray head;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            head = file.read(512);
            ok = file.error() == QFileDevice::NoError;
        }
    }
    if (ok) {
        const QChar separator = TRegional::ListSeparator();
        TCellRows rows;
        QByteArray bytes;
        switch (SniffWorkbookFormat(head)) {
        case TWorkbookFormat::Xls: {
            ok = ReadFileBytes(path, bytes);
            const TXlsResult result = ok ? ReadXlsBytesRows(bytes, rows) : TXlsResult::Ok;
            if (result != TXlsResult::Ok) {
                if (error) *error = XlsResultText(result);
                return false;
            }
            TrimToUsedRange(rows);
            break;
        }
        case TWorkbookFormat::Xlsx:
            ok = ReadFileBytes(path, bytes);
            if (ok && !ReadXlsxRows(bytes, rows)) {
                if (error) *error = DamagedPackageText();
                return false;
            }
            break;
        case TWorkbookFormat::Html:
            ok = ReadFileBytes(path, bytes);
            if (ok) ReadHtmlTableRows(bytes, rows);
            break;
        case TWorkbookFormat::Text:
            // Text has no NUL bytes (UTF-16 text starts with its byte-order mark): anything else
            // is some binary file that no reader here knows.
            ok = ReadFileBytes(path, bytes);
            if (ok && TCodePage::DetectByteOrderMark(head) == 0 && head.contains('\0')) {
                if (error) *error = UnknownBinaryFileText();
                return false;
            }
            if (ok) read = DecodeSourceText(bytes, TInputEncoding::Auto);
            break;
        }
        if (ok) AppendRowLines(rows, separator, read);
    }
    if (!ok) {
        if (error) *error = WorkbookOpenErrorText();
        return false;
    }
    CleanWorkbookLines(read);
    lines.swap(read);
    return true;
}

} // namespace tallyrix
