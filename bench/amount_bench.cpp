// Amount parsing runs for every amount cell of every row and, during column detection, for many
// other cells. items_per_second is the number of TryParseAmount calls per second on one core.

#include "parsing/AmountHelper.h"
#include "platform/Regional.h"

#include <benchmark/benchmark.h>

using namespace tallyrix;

namespace {

// The decimal separator is global and is set to a point before timing, so every case runs under
// the same regional setting whatever the machine's. The QString is built once, outside the loop,
// so only the parse itself is timed.
void parseAmount(benchmark::State& state, const char* text, bool strict) {
    TRegional::SetDecimalSeparator(u'.');
    const QString s = QString::fromUtf8(text);
    for (auto _ : state) {
        double value = 0;
        bool ok = TryParseAmount(s, value, strict);
        // Passing both the result and the output value to DoNotOptimize keeps the compiler from
        // dropping the call as unused.
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(value);
    }
    // One item per call, so items_per_second reads directly as parse calls per second.
    state.SetItemsProcessed(state.iterations());
}

// The step-by-step QString version, for comparison.
void parseAmountReference(benchmark::State& state, const char* text, bool strict) {
    // Same setup as parseAmount, so the two figures compare identical input under the same
    // separator.
    TRegional::SetDecimalSeparator(u'.');
    const QString s = QString::fromUtf8(text);
    for (auto _ : state) {
        double value = 0;
        bool ok = detail::TryParseAmountReference(s, value, strict);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}

// No separator is set here: NormalizeAmountText is timed on its own, with the returned text kept
// live.
void normalize(benchmark::State& state, const char* text) {
    const QString s = QString::fromUtf8(text);
    for (auto _ : state) {
        QString t = NormalizeAmountText(s);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Each text runs strict and lenient: grouped thousands, parentheses, a comma decimal with a euro
// sign, plain letters, and currency codes before and after.
BENCHMARK_CAPTURE(parseAmount, thousands_strict, "1,234.56", true);
BENCHMARK_CAPTURE(parseAmount, thousands_lenient, "1,234.56", false);
BENCHMARK_CAPTURE(parseAmount, parentheses_strict, "(45.00)", true);
BENCHMARK_CAPTURE(parseAmount, parentheses_lenient, "(45.00)", false);
BENCHMARK_CAPTURE(parseAmount, euro_comma_strict, "45,00 \u20AC", true);
BENCHMARK_CAPTURE(parseAmount, euro_comma_lenient, "45,00 \u20AC", false);
BENCHMARK_CAPTURE(parseAmount, text_strict, "abc", true);
BENCHMARK_CAPTURE(parseAmount, text_lenient, "abc", false);
BENCHMARK_CAPTURE(parseAmount, code_comma_strict, "-98,40 PLN", true);
BENCHMARK_CAPTURE(parseAmount, code_blank_thousands_strict, "PLN 2 300,00", true);

// Three shapes for the reference: ASCII, euro and non-numeric text.
BENCHMARK_CAPTURE(parseAmountReference, thousands_strict, "1,234.56", true);
BENCHMARK_CAPTURE(parseAmountReference, euro_comma_lenient, "45,00 \u20AC", false);
BENCHMARK_CAPTURE(parseAmountReference, text_strict, "abc", true);

BENCHMARK_CAPTURE(normalize, thousands, "1,234.56");

BENCHMARK_MAIN();
