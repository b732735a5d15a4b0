// Keyword matching runs for every header cell and many data cells of a statement, so a call must
// stay cheap: this measures one typical value against a ten-keyword list in each mode.
#include "parsing/MatchHelper.h"

#include <benchmark/benchmark.h>

using tallyrix::TMatchHelper;

namespace {

const QString& value() {
    static const QString v = QStringLiteral("Debit Purchase - Visa");
    return v;
}

const QString& keywords() {
    static const QString list = QStringLiteral(
        R"("ACH DEBIT","POS DEBIT","CHECKCARD","ATM WITHDRAWAL","ONLINE TRANSFER","BILL PAYMENT",)"
        R"("DIRECT DEBIT","WIRE OUT","SERVICE FEE","DEBIT PURCHASE")");
    return list;
}

void matchMode(benchmark::State& state, bool exact, bool startWith) {
    bool found = false;
    for (auto _ : state) {
        found ^= TMatchHelper::Match(value(), keywords(), exact, startWith, QString());
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MatchContains(benchmark::State& state) {
    matchMode(state, false, false);
}
void BM_MatchStartsWith(benchmark::State& state) {
    matchMode(state, false, true);
}
void BM_MatchExact(benchmark::State& state) {
    matchMode(state, true, false);
}

// A list text built anew for every call: found by its content, not by its address.
void BM_MatchContainsFreshListText(benchmark::State& state) {
    const QByteArray utf8 = keywords().toUtf8();
    bool found = false;
    for (auto _ : state) {
        found ^= TMatchHelper::Match(value(), QString::fromUtf8(utf8), false, false, QString());
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MatchListHeader(benchmark::State& state) {
    const QStringList captions = {"Posting Date", "Description", "Check #", "Debit", "Credit", "Balance"};
    const QString list = QStringLiteral(R"("CREDIT","DEPOSIT","MONEY IN","PAID IN")");
    int found = 0;
    for (auto _ : state) {
        QStringList exclude = {"POSTING DATE"};
        found += TMatchHelper::MatchList(captions, list, false, false, QString(), &exclude, QString(), false,
                                         false);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_MatchContains);
BENCHMARK(BM_MatchStartsWith);
BENCHMARK(BM_MatchExact);
BENCHMARK(BM_MatchContainsFreshListText);
BENCHMARK(BM_MatchListHeader);

BENCHMARK_MAIN();
