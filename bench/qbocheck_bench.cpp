// The reader of `tallyrix --check` over documents the writer made: a checking statement of 10,000
// and of 100,000 rows. The time per row should not grow with the size (bytes per second in the
// report); a repeated FITID in every hundredth row gives the findings path its share.
#include "model/ParsedTransaction.h"
#include "qbo/OFXParser.h"
#include "qbo/QboCheck.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <vector>

using namespace tallyrix;

namespace {

QByteArray document(int rows) {
    static std::map<int, QByteArray> made;
    QByteArray& bytes = made[rows];
    if (!bytes.isEmpty()) return bytes;
    TParsedAccount* account = TParsedAccount::Create(QStringLiteral("bench.csv"));
    account->SetAccountID(QStringLiteral("12345678"));
    account->SetAccountType(1);
    std::vector<std::unique_ptr<TParsedTransaction>> owned;
    QStringList lines;
    TOFXParser::SetDecimalSeparator(QChar(u'.'));
    TOFXParser::AddOFXHeader(lines, QStringLiteral("3000"));
    TOFXParser::AddAccountTypeHeader(lines, account);
    for (int i = 0; i < rows; ++i) {
        auto t = std::make_unique<TParsedTransaction>();
        t->SetDate(45000 + i / 1000 + 13.0 / 24.0);
        t->SetAmount(i % 7 == 0 ? 1234.56 : -(i % 1000) - 0.25);
        t->SetPayee(QStringLiteral("CARD PURCHASE STORE %1 SEATTLE WA").arg(i % 5000));
        t->SetMemo(QStringLiteral("POS %1 VISA DDA PUR").arg(i));
        t->SwitchAccount(account);
        owned.push_back(std::move(t));
    }
    TOFXParser::AddAccountHeader(lines, account);
    for (const auto& t : owned)
        TOFXParser::AddTransaction(lines, t.get());
    TOFXParser::AddAccountFooter(lines, account);
    TOFXParser::AddAccountTypeFooter(lines, account);
    TOFXParser::AddOFXFooter(lines);
    for (qsizetype i = 0; i < lines.size(); i += 900)
        if (lines[i].startsWith(QLatin1String("<FITID>"))) lines[i] = QStringLiteral("<FITID>SAME");
    bytes = TOFXParser::EncodeDocument(lines, QStringLiteral("Western"));
    return bytes;
}

void BM_CheckDocument(benchmark::State& state) {
    const QByteArray bytes = document(static_cast<int>(state.range(0)));
    std::vector<TQboFinding> findings;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TQboCheck::CheckBytes(bytes, findings));
        benchmark::DoNotOptimize(findings.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CheckDocument)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
