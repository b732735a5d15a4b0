// ConvertDate on typical statement cells, one benchmark per cell shape.
#include "parsing/DateHelper.h"

#include <benchmark/benchmark.h>

using namespace tallyrix;

namespace {

// The preferred month-first order and the dot setting are global, so each case sets them itself
// before the loop; the cell is converted to QString once, outside timing.
void convert(benchmark::State& state, const char* text) {
    const QString s = QString::fromUtf8(text);
    TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
    TDateHelper::ConsiderDotAsSeparator(true);
    double d = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TDateHelper::ConvertDate(s, d, 0));
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// One cell per shape, including a payee text that is no date, so a failing conversion is timed
// too.
BENCHMARK_CAPTURE(convert, slashes, "01/05/2018");
BENCHMARK_CAPTURE(convert, iso_time, "2018-01-05T13:45:00");
BENCHMARK_CAPTURE(convert, short_month, "5-Jan-18");
BENCHMARK_CAPTURE(convert, long_month, "January 5, 2018");
BENCHMARK_CAPTURE(convert, not_a_date, "AMAZON MKTP");

BENCHMARK_MAIN();
