// Feeds arbitrary bytes as statement lines to layout detection and then to the row parser with the
// detected mapping. The first byte picks "Parse as is", the date order handed to detection, the
// system list separator and the decimal separator. Every column a field is mapped to must be one
// of the source's column names; anything else is a detection fault and stops the run.
#include "rows/CSVParser.h"
#include "detect/Detection.h"
#include "model/ParsedAccount.h"
#include "model/ParsedTransaction.h"
#include "parsing/DateHelper.h"
#include "platform/Regional.h"

#include "FuzzInput.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tallyrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    QStringList lines;
    AppendFuzzLines(text, lines);

    static const char* const kOrders[] = {"m/d/y", "d/m/y", "y/m/d"};
    const QString order = QString::fromLatin1(kOrders[(mode >> 1) % 3]);
    const bool decimalComma = (mode & 16) != 0;
    TRegional::SetDecimalSeparator(decimalComma ? u',' : u'.');
    TRegional::SetThousandSeparator(decimalComma ? u'.' : u',');
    TRegional::SetListSeparator((mode & 8) ? u';' : u',');
    TDateHelper::SetPreferredDateFormat(order);
    TDateHelper::ConsiderDotAsSeparator(true);
    SetNoBodyDetection((mode & 1) != 0);

    TCSVConfig config;
    DetectCSVConfig(lines, order, config);

    QStringList names;
    QStringList mapped;
    CollectMappedColumns(config, mapped);
    if (!mapped.isEmpty()) {
        if (!GetColumnNames(lines, names, config)) std::abort();
        for (const QString& column : mapped)
            if (!names.contains(column)) std::abort();
    }

    {
        TTransactionList transactions;
        ParseCSVLines(lines, config, nullptr, QStringLiteral("fuzz.csv"), nullptr, nullptr, &transactions);
    }
    // Accounts and securities are process-wide: start every input from empty registries.
    ReleaseModelRegistries();
    return 0;
}
