#include "ingest/CSVParser.h"

#include "ingest/CSVRow.h"
#include "model/ParsedTransaction.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "parsing/TextScan.h"

#include <unordered_set>

namespace tallyrix {

namespace {

// Memo beginnings of the balance and total lines that statements mix into their rows. Such a row
// is dropped when it has neither date nor amount. Repeated entries are kept as they are.
constexpr const char16_t* kBalanceRowKeywords[] = {
    u"START BALANCE",
    u"CLOSING TOTAL",
    u"TOTAL OF",
    u"SUBTOTAL",
    u"SALDO AWAL",
    u"SALDO AKHIR",
    u"CLOSING BALANCE",
    u"NEW BALANCE",
    u"OPENING BALANCE",
    u"TOTALS YEAR",
    u"BALANCE BROUGHT FORWARD",
    u"Saldo oorgebring",
    u"Average credit balance",
    u"SALDO ANTERIOR",
    u"SALDO INICIAL",
    u"Openingsaldo",
    u"Afsluitingsaldo",
    u"BALANCE FORWARD",
    u"TOTALS",
    u"TOTAL WITHDRAWALS",
    u"TOTAL DEPOSITS",
    u"NET AMOUNT ACTIVITY",
    u"CLOSING TOTALS",
    u"TOTAL CHECKS",
    u"TOTAL CHECKS PAID",
    u"Votre ancien solde",
    u"Votre nouveau solde",
    u"TOTAL PAYMENT ACTIVITY",
    u"TOTAL PURCHASE ACTIVITY",
    u"TOTAL CHECKS PAID",
    u"Total des opérations",
    u"Nouveau solde",
    u"TOTAL TRANSACTIONS THIS",
    u"TOTAL OTHER",
    u"SALDO INIZIALE",
    u"SALDO FINALE",
    u"TOTAL ATM",
    u"Zůstatek",
    u"ALANCE",
    u"MINIMUM DUE",
    u"PLEASE PAY AT LEAST",
    u"OPEN BALANCE",
    u"CLOSE BALANCE",
    u"RESULTS TOTAL",
    u"TOTAL TRANSACTIONS FOR",
    u"TOTAL PURCHASES",
    u"NET AMOUNT OF MONTHLY",
    u"CLOSING BALANCE",
    u"LESSTHAN",
    u"TOTAL DEBITS",
    u"TOTAL CREDITS",
    u"TOTAL INTEREST",
    u"TOTAL DEPOSIT",
    u"TOTAL WITH",
    u"TOTAL CHAR",
    u"TOTAL PAY",
    u"TOTAL EL",
    u"TOTAL ADD",
    u"TOTAL SUB",
    u"TOTAL NEW",
    u"TOTAL CHE",
    u"TOTAL ATM",
    u"TOTAL FEE",
    u"TOTAL DES",
};
static_assert(std::size(kBalanceRowKeywords) == 64);

// The keywords as one keyword-list text for TMatchHelper, built once.
const QString& BalanceRowKeywordList() {
    static const QString list = [] {
        QString s;
        for (const char16_t* keyword : kBalanceRowKeywords) {
            if (!s.isEmpty()) s += u',';
            s += u'"';
            s += QStringView(keyword);
            s += u'"';
        }
        return s;
    }();
    return list;
}

bool AllCellsEmpty(const QStringList& cells) {
    for (const QString& cell : cells) {
        if (!textscan::trimLow(cell).isEmpty()) return false;
    }
    return true;
}

// The grand-total line some banks end their export with ("Total:", a sum in the amount column).
bool IsTotalLine(const QStringList& cells) {
    return cells.join(u'\n').toUpper().contains(QStringLiteral("TOTAL:"));
}

// 0-based index of the first data row: the header line is skipped, and StartLine counts from 1.
qsizetype FirstDataLine(const TCSVConfig& config) {
    const qsizetype header = config.CHasHeader ? 1 : 0;
    return config.StartLine > 1 ? header + config.StartLine - 1 : header;
}

} // namespace

bool detail::IsBalanceRow(const QString& rawMemo) {
    return TMatchHelper::Match(rawMemo, BalanceRowKeywordList(), false, true, QString());
}

QString GetColumnValue(const QString& name, const QStringList& names, const QStringList& row) {
    QString value;
    TryGetColumnValue(name, names, row, value);
    return value;
}

bool TryGetColumnValue(const QString& name, const QStringList& names, const QStringList& row,
                       QString& value) {
    const int column = detail::FindColumn(name, names);
    value.clear();
    if (column < 0) return false;
    if (column < row.size()) {
        const QStringView v = textscan::trimLow(row.at(column));
        value = v.size() == row.at(column).size() ? row.at(column) : v.toString();
    }
    return true;
}

bool ParseCSVRow(int lineIndex, const QStringList& names, const QStringList& row, TParsedTransaction& T,
                 const QString& label, const TCSVConfig& config) {
    Q_UNUSED(lineIndex); // where the row came from does not change what it holds
    return detail::ParseResolvedRow(row, T, label, config, detail::ResolveFields(config, names), false);
}

int ParseCSVLines(QStringList& lines, const TCSVConfig& config, QStringList* names, const QString& label,
                  const TRowCallback& rowCallback, const THeaderCallback& headerCallback,
                  TTransactionList* transactions) {
    TDateHelper::ConsiderDotAsSeparator(true);
    DeleteLeadingBlankLines(lines);

    QStringList ownNames;
    QStringList& columnNames = names ? *names : ownNames;
    columnNames.clear();
    GetColumnNames(lines, columnNames, config);
    if (headerCallback) headerCallback(columnNames);

    const detail::TResolvedFields fields = detail::ResolveFields(config, columnNames);
    const QChar separator = config.CFieldSeparator;
    const qsizetype lineCount = lines.size();
    const qsizetype firstDataLine = FirstDataLine(config);
    // Only this parse's transactions are corrected afterwards: the list may hold earlier files.
    const std::size_t firstAdded = transactions ? transactions->size() : 0;
    int added = 0;
    bool debitMarked = false;
    bool creditMarked = false;

    QStringList cells;
    for (qsizetype i = firstDataLine; i < lineCount; ++i) {
        const QString& line = lines.at(i);
        if (!line.contains(separator)) continue; // titles and notes between the rows
        SplitCSVLine(line, cells, separator);
        if (cells.size() < columnNames.size()) cells.resize(columnNames.size());
        if (AllCellsEmpty(cells)) continue;
        // A closing "Total:" line below a table that starts further down is the bank's summary.
        if (i == lineCount - 1 && firstDataLine > 1 && IsTotalLine(cells)) break;

        if (rowCallback) rowCallback(static_cast<int>(i), columnNames, cells, config, label);
        if (!transactions) continue;

        auto T = std::make_unique<TParsedTransaction>();
        if (!detail::ParseResolvedRow(cells, *T, label, config, fields, true)) continue; // destroyed here

        transactions->push_back(std::move(T));
        TParsedTransaction& kept = *transactions->back();
        ++added;
        kept.SetRow(static_cast<int>(transactions->size()));
        if (kept.Date() == 0 && !kept.RawDate().isEmpty()) {
            // Read in the preferred order only to let the date parser notice an order that fits.
            double ignored = 0;
            TDateHelper::ConvertDate(kept.RawDate(), ignored, 0);
        }
        if (!kept.TransType().isEmpty()) {
            if (kept.TransactionType() == 1) debitMarked = true;
            if (kept.TransactionType() == 2) creditMarked = true;
        }
    }

    if (!transactions) return added;

    // An indicator column that marks only credits leaves the debits unmarked.
    if (creditMarked && !debitMarked) {
        for (std::size_t k = firstAdded; k < transactions->size(); ++k) {
            TParsedTransaction& t = *(*transactions)[k];
            if (t.TransType().isEmpty()) t.SetAmount(-t.Amount());
        }
    }

    // A date that could be read only in another day/month order proved the file's order.
    if (TDateHelper::RescanNeeded()) {
        TDateHelper::SetConfirmedAsPreferredDateFormat();
        std::unordered_set<TParsedAccount*> accounts;
        for (std::size_t k = firstAdded; k < transactions->size(); ++k) {
            TParsedTransaction& t = *(*transactions)[k];
            double date = 0;
            if (detail::ReadRowDate(t.RawDate(), QString(), date) == detail::TRowDate::Date) t.SetDate(date);
            accounts.insert(t.Account());
        }
        // A new date only widens an account's range; the dates read before must leave it too.
        for (TParsedAccount* account : accounts) {
            if (account) account->RefreshMinMaxDate();
        }
    }
    return added;
}

} // namespace tallyrix
