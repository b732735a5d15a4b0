#include "model/ParsedTransaction.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace tallyrix;

namespace {

constexpr int kRows = 1000000;

// Creates the rows of one load the way the row parser does: a date, an amount, a payee, then the
// account by label with its name written back on every row.
std::vector<TParsedTransaction*> Load(int rows, int accounts) {
    std::vector<QString> names;
    std::vector<QString> labels;
    for (int a = 0; a < accounts; ++a) {
        names.push_back(accounts == 1 ? QString() : QStringLiteral("Account %1").arg(a));
        labels.push_back(TParsedAccount::GetAccountLabel(names.back(), QString(), QString()));
    }
    const QString payee = QStringLiteral("ACME Corp");
    const QString file = QStringLiteral("bench.csv");
    std::vector<TParsedTransaction*> list;
    list.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        auto* t = new TParsedTransaction;
        t->SetDate(45000.5 + i % 365);
        t->SetAmount(i % 2 ? -12.5 : 100.0);
        t->SetPayee(payee);
        const size_t a = static_cast<size_t>(i % accounts);
        TParsedAccount* account = t->AssignAccount(labels[a], file);
        if (!names[a].isEmpty()) account->SetAccountName(names[a]);
        t->SetRow(i + 1);
        list.push_back(t);
    }
    return list;
}

void CreateAndAttach(benchmark::State& state) {
    const int accounts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<TParsedTransaction*> list = Load(kRows, accounts);
        benchmark::DoNotOptimize(list.data());
        state.PauseTiming();
        ReleaseModelRegistries();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Clearing the grid: every transaction destroyed, first to last, each detaching from its account.
void DestroyFirstToLast(benchmark::State& state) {
    const int accounts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<TParsedTransaction*> list = Load(kRows, accounts);
        state.ResumeTiming();
        for (TParsedTransaction* t : list)
            delete t;
        benchmark::DoNotOptimize(AccountRegistry::Accounts().front()->MinDate());
        state.PauseTiming();
        ReleaseModelRegistries();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void DestroyLastToFirst(benchmark::State& state) {
    const int accounts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<TParsedTransaction*> list = Load(kRows, accounts);
        state.ResumeTiming();
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            delete *it;
        state.PauseTiming();
        ReleaseModelRegistries();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Program end with the rows still attached: each account destroys its own, last first.
void ReleaseWithAccounts(benchmark::State& state) {
    const int accounts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Load(kRows, accounts);
        state.ResumeTiming();
        ReleaseModelRegistries();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

// Registered first so that it runs first: the process has not touched this much memory yet, so
// the figure includes the page faults a real first load pays. The later runs reuse freed memory.
BENCHMARK(CreateAndAttach)
    ->Name("CreateAndAttachFirstInProcess")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(CreateAndAttach)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DestroyFirstToLast)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DestroyLastToFirst)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReleaseWithAccounts)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
