// Feeds arbitrary bytes to the .xls reader: a compound file (D0 CF 11 E0 first) goes through the
// container and the record reader, anything else is taken as the BIFF8 records of a workbook
// stream. Checks that every row read has at most 256 cells and that a failure gives its message.
#include "sources/Workbook.h"

#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tallyrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TCellRows rows;
    const bool container =
        size >= 4 && data[0] == 0xD0 && data[1] == 0xCF && data[2] == 0x11 && data[3] == 0xE0;
    const TXlsResult result = container ? ReadXlsBytesRows(bytes, rows) : ReadXlsStreamRows(bytes, rows);
    if (result != TXlsResult::Ok && (XlsResultText(result).isEmpty() || !rows.isEmpty())) std::abort();
    for (const QStringList& row : rows)
        if (row.size() > 256) std::abort();
    return 0;
}
