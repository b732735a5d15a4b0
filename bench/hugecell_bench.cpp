// One huge cell (a file without line breaks, a workbook cell of many megabytes) through the tests
// every cell meets: the date, amount and keyword tests and the line splitter. Each must cost time
// in proportion to the cell at most, not a copy of it per test. Arguments are the cell's size in MB.
#include "ingest/CSVParser.h"
#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"

#include <benchmark/benchmark.h>

using namespace tallyrix;

namespace {

QString HugeCell(benchmark::State& state) {
    // A date at the start, as a cut-off statement line would have it, then payee text.
    QString cell = QStringLiteral("01/05/2018 ");
    cell += QString(qsizetype(state.range(0)) << 20, u'x');
    return cell;
}

void DateTest(benchmark::State& state) {
    const QString cell = HugeCell(state);
    double d = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TDateHelper::ConvertDate(cell, d, 0));
    state.SetBytesProcessed(state.iterations() * cell.size() * 2);
}

void AmountTest(benchmark::State& state) {
    const QString cell = HugeCell(state);
    double v = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TryParseAmount(cell, v, false));
    state.SetBytesProcessed(state.iterations() * cell.size() * 2);
}

void KeywordTest(benchmark::State& state) {
    const QString cell = HugeCell(state);
    const QString keywords = QStringLiteral("\"OPENING BALANCE\",\"TOTAL\"");
    for (auto _ : state)
        benchmark::DoNotOptimize(TMatchHelper::Match(cell, keywords, false, true, QString()));
    state.SetBytesProcessed(state.iterations() * cell.size() * 2);
}

void SplitLine(benchmark::State& state) {
    const QString line = HugeCell(state) + QStringLiteral(",-12.50,100.00");
    QStringList cells;
    for (auto _ : state) {
        SplitCSVLine(line, cells, u',');
        benchmark::DoNotOptimize(cells);
    }
    state.SetBytesProcessed(state.iterations() * line.size() * 2);
}

} // namespace

BENCHMARK(DateTest)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(AmountTest)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(KeywordTest)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitLine)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
