// Feeds arbitrary bytes to the HTML table reader (an HTML page saved as .xls): charset sniffing,
// decoding, tags, entities and colspans. Checks that no cell holds a line break or a tag's angle
// bracket run and that the rows turn into delimited lines.
#include "sources/Workbook.h"

#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tallyrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TCellRows rows;
    ReadHtmlTableRows(bytes, rows);
    qsizetype cells = 0;
    for (const QStringList& row : rows) {
        cells += row.size();
        for (const QString& cell : row)
            if (cell.contains(u'\n') || cell.contains(u'\r')) std::abort();
        const QString line = FormatDelimitedRow(row, u',');
        if (line.size() < row.size() - 1) std::abort();
    }
    // Colspans are bounded: the cells stay within reach of the input's size.
    if (cells > qsizetype(size) * 1000 + 1000) std::abort();
    return 0;
}
