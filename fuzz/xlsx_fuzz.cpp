// Feeds arbitrary bytes to the workbook readers that take outside input from memory. The first
// byte picks the mode:
// - even: the rest is an .xlsx package as it is (zip parsing, inflating under a small limit), and,
//   when that is not a package, an HTML table page;
// - odd: the rest is split at 0x01 bytes into the parts workbook.xml, its relationships,
//   sharedStrings.xml, styles.xml and the sheet, which are stored in a valid zip package first,
//   so that mutations reach the XML readers instead of failing the zip checksums.
// Rows are then written as delimited lines and cleaned, as a workbook load does.
#include "sources/Workbook.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include <cstddef>
#include <cstdint>

using namespace tallyrix;

namespace {

uint Crc32(QByteArrayView data) {
    uint crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put16(QByteArray& out, uint v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void Put32(QByteArray& out, uint v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A zip archive of stored (uncompressed) entries.
QByteArray StoredZip(const QList<QPair<QByteArray, QByteArrayView>>& entries) {
    QByteArray out, directory;
    for (const auto& [name, data] : entries) {
        const uint crc = Crc32(data);
        const uint offset = uint(out.size());
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, 0);
        Put32(out, crc);
        Put32(out, uint(data.size()));
        Put32(out, uint(data.size()));
        Put16(out, uint(name.size()));
        Put16(out, 0);
        out.append(name);
        out.append(data.data(), data.size());
        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, uint(data.size()));
        Put32(directory, uint(data.size()));
        Put16(directory, uint(name.size()));
        Put32(directory, 0);
        Put32(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory.append(name);
    }
    const uint directoryOffset = uint(out.size());
    out.append(directory);
    Put32(out, 0x06054b50);
    Put32(out, 0);
    Put16(out, uint(entries.size()));
    Put16(out, uint(entries.size()));
    Put32(out, uint(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const qint64 limit = qint64(8) << 20;
    TCellRows rows;
    if (data[0] & 1) {
        static const char* const kNames[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                             "xl/sharedStrings.xml", "xl/styles.xml",
                                             "xl/worksheets/sheet1.xml"};
        QList<QPair<QByteArray, QByteArrayView>> entries;
        static const QByteArray rootRels =
            "<Relationships><Relationship Id=\"rId1\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>"
            "</Relationships>";
        entries.append({"_rels/.rels", rootRels});
        qsizetype start = 0;
        for (const char* name : kNames) {
            if (start > bytes.size()) break;
            qsizetype end = bytes.indexOf('\x01', start);
            if (end < 0) end = bytes.size();
            entries.append({name, bytes.sliced(start, end - start)});
            start = end + 1;
        }
        ReadXlsxRows(StoredZip(entries), rows, limit);
    } else if (!ReadXlsxRows(bytes, rows, limit)) {
        ReadHtmlTableRows(bytes, rows);
    }
    QStringList lines;
    for (const QStringList& row : rows)
        lines.append(FormatDelimitedRow(row, u','));
    CleanWorkbookLines(lines);
    return 0;
}
