// ParseCSVLines on generated statements: one of a million rows of date, description, amount and
// balance (about 70 MB as a file), and a smaller one that also maps an indicator column, a check
// number, a payee, a memo continued in a second column and account columns. Besides the time, each
// run reports the size of the source and the memory of the process (current and peak resident
// size): before the parse with only the source lines, after it with the transactions held.
#include "StatementText.h"
#include "rows/CSVParser.h"
#include "model/ParsedAccount.h"
#include "model/ParsedTransaction.h"
#include "parsing/DateHelper.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tallyrix;

namespace {

using benchtext::Date;
using benchtext::Money;

constexpr const char* kMerchants[] = {
    "POS PURCHASE 4821 WALMART STORE #5678 SPRINGFIELD IL",
    "ACH DEBIT ACME ELECTRIC CO BILL PAYMENT 000123",
    "CHECK 1042",
    "DEPOSIT PAYROLL GLOBEX CORPORATION",
    "DEBIT CARD PURCHASE STARBUCKS #12345 SEATTLE WA",
    "ONLINE TRANSFER TO SAVINGS XXXXXX1234",
    "AMAZON MKTP US*2K4LM8 AMZN.COM/BILL WA",
    "ATM WITHDRAWAL 0042 MAIN ST BRANCH",
};

double MegaBytes(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

// A value in kB from /proc/self/status ("VmRSS", "VmHWM"), in bytes.
double StatusBytes(const char* key) {
    double value = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t keyLength = std::strlen(key);
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
                value = std::atof(line + keyLength + 1) * 1024.0;
                break;
            }
        }
        std::fclose(f);
    }
    return value;
}

// Returns freed heap to the system and restarts the peak resident size from the current one, so
// that the peak seen afterwards belongs to what runs next.
void RestartPeak() {
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

QStringList BasicStatement(int rows, qsizetype& utf8Bytes) {
    QStringList lines;
    lines.reserve(rows + 1);
    lines.append(QStringLiteral("Date,Description,Amount,Balance"));
    long balance = 1000000;
    for (int i = 0; i < rows; ++i) {
        const long cents = (i % 7 == 0) ? 250000 + i % 1000 : -(1000 + (i * 37) % 90000);
        balance += cents;
        lines.append(Date(i) + u',' + QString::fromLatin1(kMerchants[i % 8]) + u',' + Money(cents) + u',' +
                     Money(balance));
    }
    utf8Bytes = 0;
    for (const QString& line : lines)
        utf8Bytes += line.toUtf8().size() + 2; // CR LF
    return lines;
}

QStringList RichStatement(int rows, qsizetype& utf8Bytes) {
    QStringList lines;
    lines.reserve(rows + 1);
    lines.append(QStringLiteral("Date,Payee,Details1,Details2,Amount,DR/CR,Check,Account,Number,Currency"));
    for (int i = 0; i < rows; ++i) {
        const bool debit = i % 5 != 0;
        lines.append(Date(i) + QStringLiteral(",\"Payee %1\",").arg(i % 500) +
                     QString::fromLatin1(kMerchants[i % 8]) + QStringLiteral(",Ref %1,").arg(i) +
                     Money(1000 + (i * 37) % 90000) +
                     (debit ? QStringLiteral(",DR,") : QStringLiteral(",CR,")) +
                     (i % 9 == 0 ? QString::number(1000 + i % 5000) : QString()) +
                     (i % 2 ? QStringLiteral(",Checking,111,USD") : QStringLiteral(",Visa,222,USD")));
    }
    utf8Bytes = 0;
    for (const QString& line : lines)
        utf8Bytes += line.toUtf8().size() + 2;
    return lines;
}

TCSVConfig BaseConfig() {
    TCSVConfig c;
    ResetCSVConfig(c);
    c.CFieldSeparator = u',';
    c.CHasHeader = true;
    c.StartLine = 1;
    c.CDateFormat = QStringLiteral("m/d/y");
    return c;
}

// range(1) 1: every iteration starts from a heap returned to the system, so the transactions land
// on freshly mapped pages (the first load in a process) and the memory figures are meaningful;
// 0: the heap freed by the previous iteration is reused (a file loaded again).
void Run(benchmark::State& state, const QStringList& source, qsizetype utf8Bytes, const TCSVConfig& config) {
    const bool cold = state.range(1) != 0;
    const int rows = static_cast<int>(source.size()) - 1;
    double heapBefore = 0, heapAfter = 0, rssBefore = 0, rssAfter = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseModelRegistries();
        TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
        QStringList lines = source;
        TTransactionList transactions;
        if (cold) RestartPeak();
        heapBefore = HeapInUse();
        rssBefore = StatusBytes("VmRSS");
        state.ResumeTiming();

        const int n =
            ParseCSVLines(lines, config, nullptr, QStringLiteral("bench.csv"), {}, {}, &transactions);

        state.PauseTiming();
        heapAfter = HeapInUse();
        rssAfter = StatusBytes("VmRSS");
        peak = StatusBytes("VmHWM");
        if (n != rows) state.SkipWithError("not every row became a transaction");
        transactions.clear();
        ReleaseModelRegistries();
        state.ResumeTiming();
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
    if (!cold) return;
    // The file as UTF-8, and the heap its lines take as text (UTF-16) before the parse.
    state.counters["source_MB"] = MegaBytes(static_cast<double>(utf8Bytes));
    state.counters["process_before_MB"] = MegaBytes(rssBefore);
    // Heap kept by the parse: the transactions, their accounts and the cells they share.
    state.counters["kept_MB"] = MegaBytes(heapAfter - heapBefore);
    // Resident growth at the peak of the parse, and how much of it was gone again at its end.
    state.counters["peak_growth_MB"] = MegaBytes(peak - rssBefore);
    state.counters["transient_MB"] = MegaBytes(peak - rssAfter);
}

void BM_ParseBasicStatement(benchmark::State& state) {
    qsizetype bytes = 0;
    static const QStringList source = BasicStatement(static_cast<int>(state.range(0)), bytes);
    static const qsizetype sourceBytes = bytes;
    TCSVConfig config = BaseConfig();
    config.DateField = QStringLiteral("Date");
    config.MemoField = QStringLiteral("Description");
    config.AmountField = QStringLiteral("Amount");
    config.BalanceField = QStringLiteral("Balance");
    Run(state, source, sourceBytes, config);
}

void BM_ParseRichStatement(benchmark::State& state) {
    qsizetype bytes = 0;
    static const QStringList source = RichStatement(static_cast<int>(state.range(0)), bytes);
    static const qsizetype sourceBytes = bytes;
    TCSVConfig config = BaseConfig();
    config.DateField = QStringLiteral("Date");
    config.NameField = QStringLiteral("Payee");
    config.MemoField = QStringLiteral("Details1");
    config.AmountField = QStringLiteral("Amount");
    config.ColumnTypeField = QStringLiteral("DR/CR");
    config.CheckField = QStringLiteral("Check");
    config.AccountField = QStringLiteral("Account");
    config.AccountIDField = QStringLiteral("Number");
    config.CurrencyField = QStringLiteral("Currency");
    Run(state, source, sourceBytes, config);
}

} // namespace

BENCHMARK(BM_ParseBasicStatement)
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->ArgNames({"rows", "cold"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ParseRichStatement)
    ->Args({200000, 1})
    ->Args({200000, 0})
    ->ArgNames({"rows", "cold"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
