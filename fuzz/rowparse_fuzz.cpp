// Feeds arbitrary bytes as statement lines to the row parser with a fixed column mapping: a date,
// an amount with a debit/credit indicator, a memo continued in a second column, a check number,
// account columns, a quantity and a split. The first byte picks the date order, whether a known
// header line is put in front of the data (so that the mapping finds its columns), whether the
// table has a header and the line it starts on.
#include "rows/CSVParser.h"
#include "model/ParsedAccount.h"
#include "model/ParsedTransaction.h"
#include "parsing/DateHelper.h"

#include "FuzzInput.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

using namespace tallyrix;

namespace {

const TCSVConfig& Mapping() {
    static const TCSVConfig config = [] {
        TCSVConfig c;
        ResetCSVConfig(c);
        c.CFieldSeparator = u',';
        c.DateField = QStringLiteral("Date");
        c.AmountField = QStringLiteral("Amount");
        c.ColumnTypeField = QStringLiteral("Type");
        c.MemoField = QStringLiteral("Memo1");
        c.NameField = QStringLiteral("Payee");
        c.CheckField = QStringLiteral("Check");
        c.AccountField = QStringLiteral("Account");
        c.CurrencyField = QStringLiteral("Ccy");
        c.QuantityField = QStringLiteral("Qty");
        c.Split1Field = QStringLiteral("Fee");
        return c;
    }();
    return config;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    QStringList lines;
    if (mode & 1)
        lines.append(QStringLiteral("Date,Payee,Memo1,Memo2,Amount,Type,Check,Account,Ccy,Qty,Fee"));
    AppendFuzzLines(text, lines);

    static const char* const kOrders[] = {"m/d/y", "d/m/y", "y/m/d"};
    TCSVConfig config = Mapping();
    config.CDateFormat = QString::fromLatin1(kOrders[(mode >> 1) % 3]);
    config.CHasHeader = (mode & 8) == 0;
    config.StartLine = (mode >> 4) & 3; // 0 reads as 1
    TDateHelper::SetPreferredDateFormat(config.CDateFormat);

    {
        TTransactionList transactions;
        QStringList names;
        ParseCSVLines(
            lines, config, &names, QStringLiteral("fuzz.csv"),
            [](int, const QStringList&, const QStringList&, const TCSVConfig&, const QString&) {
                return true;
            },
            [](const QStringList&) {}, &transactions);
    }
    // Accounts and securities are process-wide: start every input from empty registries.
    ReleaseModelRegistries();
    return 0;
}
