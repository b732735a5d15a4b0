// Writing and encoding the QBO document of a 1,000,000-row checking statement.
#include "model/ParsedTransaction.h"
#include "platform/Clock.h"
#include "qbo/OFXParser.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace tallyrix;

namespace {

struct Statement {
    TParsedAccount* account = nullptr;
    std::vector<std::unique_ptr<TParsedTransaction>> rows;
};

Statement& statement() {
    static Statement s = [] {
        Statement st;
        for (int i = 0; i < 1000000; ++i) {
            auto t = std::make_unique<TParsedTransaction>();
            t->SetDate(43000 + i / 1000 + 13.0 / 24.0);
            t->SetAmount(i % 7 == 0 ? 1234.56 : -(i % 1000) - 0.25);
            t->SetPayee(QStringLiteral("CARD PURCHASE STORE %1 SEATTLE WA").arg(i % 5000));
            t->SetMemo(QStringLiteral("POS %1 VISA DDA PUR").arg(i));
            if (i % 50 == 0) t->SetCheckNum(QString::number(1000 + i / 50));
            st.account = t->AssignAccount(QStringLiteral("Checking:12345678"), QStringLiteral("bench.csv"));
            st.rows.push_back(std::move(t));
        }
        st.account->SetAccountID(QStringLiteral("12345678"));
        st.account->SetAccountType(1);
        return st;
    }();
    return s;
}

QStringList writeDocument(bool deterministic) {
    Statement& st = statement();
    TOFXParser::SetDeterministicReference(deterministic);
    QStringList lines;
    TOFXParser::AddOFXHeader(lines, QStringLiteral("3000"));
    TOFXParser::AddAccountTypeHeader(lines, st.account);
    TOFXParser::AddAccountHeader(lines, st.account);
    for (const auto& t : st.rows)
        TOFXParser::AddTransaction(lines, t.get());
    TOFXParser::AddAccountFooter(lines, st.account);
    TOFXParser::AddAccountTypeFooter(lines, st.account);
    TOFXParser::AddOFXFooter(lines);
    return lines;
}

void BM_WriteDocument(benchmark::State& state) {
    statement();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeDocument(state.range(0) != 0));
    state.counters["rows/s"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EncodeDocument(benchmark::State& state) {
    const QStringList lines = writeDocument(false);
    const char* names[] = {"Western", "Unicode"};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TOFXParser::EncodeDocument(lines, QString::fromLatin1(names[state.range(0)])));
    state.counters["rows/s"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_WriteDocument)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"deterministic"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_EncodeDocument)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"unicode"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK_MAIN();
