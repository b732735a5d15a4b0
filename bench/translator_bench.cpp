// What choosing the language and showing the first message cost a run without a window: the
// start-up language from the locale by its codes (against the same choice when every locale code
// also looked up the native language and country names, as the start-up did before), the first
// message of a run (reads and parses the built-in German file) and every later message.
#include "i18n/NorvexTranslator.h"

#include <benchmark/benchmark.h>

using tallyrix::TNorvexTranslator;

namespace {

const QLocale& germanLocale() {
    static const QLocale locale(QStringLiteral("de_DE"));
    return locale;
}

void BM_StartLanguageByCodes(benchmark::State& state) {
    for (auto _ : state) {
        TNorvexTranslator translator(QStringLiteral("Tallyrix"));
        translator.SetCurrentLocale(germanLocale());
        benchmark::DoNotOptimize(translator.GetDefaultAvailableLanguage());
    }
}

void BM_StartLanguageWithNativeNames(benchmark::State& state) {
    for (auto _ : state) {
        TNorvexTranslator translator(QStringLiteral("Tallyrix"));
        translator.SetCurrentLocale(germanLocale());
        // The former code computed the whole locale record (with its native names) three times
        // for the code with country and once for the code without.
        for (int i = 0; i < 3; ++i)
            benchmark::DoNotOptimize(TNorvexTranslator::GetMyLocaleInfo(germanLocale(), i > 0));
        benchmark::DoNotOptimize(TNorvexTranslator::GetMyLocaleInfo(germanLocale(), false));
        benchmark::DoNotOptimize(translator.GetDefaultAvailableLanguage());
    }
}

void BM_FirstMessageReadsTheLanguageFile(benchmark::State& state) {
    TNorvexTranslator translator(QStringLiteral("Tallyrix"));
    for (auto _ : state) {
        translator.SetLanguage(QStringLiteral("de")); // forgets the file read before
        benchmark::DoNotOptimize(translator.Text(QStringLiteral("TfmMain"), 10476, QStringLiteral("English")));
    }
}

void BM_LaterMessage(benchmark::State& state) {
    TNorvexTranslator translator(QStringLiteral("Tallyrix"));
    translator.SetLanguage(QStringLiteral("de"));
    for (auto _ : state)
        benchmark::DoNotOptimize(translator.Text(QStringLiteral("TfmMain"), 10476, QStringLiteral("English")));
}

} // namespace

BENCHMARK(BM_StartLanguageByCodes);
BENCHMARK(BM_StartLanguageWithNativeNames);
BENCHMARK(BM_FirstMessageReadsTheLanguageFile);
BENCHMARK(BM_LaterMessage);
BENCHMARK_MAIN();
