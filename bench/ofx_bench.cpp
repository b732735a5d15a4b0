// Writing and encoding QBO documents: a 1,000,000-row checking statement kept whole in memory,
// the cost per record when the lines are handed over every 8192 lines, and per record as a saved
// file gets it (lines encoded, or bytes straight from the writer as the saving code does).
#include "model/ParsedTransaction.h"
#include "platform/Clock.h"
#include "qbo/OFXParser.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <cstdint>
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
        st.account = TParsedAccount::Create(QStringLiteral("bench.csv"));
        st.account->SetAccountID(QStringLiteral("12345678"));
        st.account->SetAccountType(1);
        for (int i = 0; i < 1000000; ++i) {
            auto t = std::make_unique<TParsedTransaction>();
            t->SetDate(43000 + i / 1000 + 13.0 / 24.0);
            t->SetAmount(i % 7 == 0 ? 1234.56 : -(i % 1000) - 0.25);
            t->SetPayee(QStringLiteral("CARD PURCHASE STORE %1 SEATTLE WA").arg(i % 5000));
            t->SetMemo(QStringLiteral("POS %1 VISA DDA PUR").arg(i));
            if (i % 50 == 0) t->SetCheckNum(QString::number(1000 + i / 50));
            t->SwitchAccount(st.account);
            st.rows.push_back(std::move(t));
        }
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

// --- Per record -----------------------------------------------------------------------------------

// Kinds of rows of the per-record benchmark.
enum class RowKind { Typical, Checks, NonAscii };
// Where the FITID of a record comes from.
enum class FitidSource { Source, Deterministic, Generated };

constexpr int kRecordRows = 100000;

const char* const kWords[] = {"CARD",   "PURCHASE", "STORE",    "SEATTLE", "WA",      "POS",    "VISA",
                              "DEBIT",  "ONLINE",   "TRANSFER", "PAYMENT", "GROCERY", "MARKET", "FUEL",
                              "COFFEE", "RENT",     "ACH",      "DEPOSIT", "PAYROLL", "REF",    "NO"};
const char* const kAccentedWords[] = {"CAFÉ", "Müller", "Señor", "Straße", "Crème", "Zoë", "Łódź"};

// Deterministic pseudo-random numbers (xorshift), so every run writes the same rows.
struct Random {
    std::uint32_t state = 2463534242u;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

// Words and numbers joined by blanks until the text has between min and max characters.
QString phrase(Random& random, int min, int max, bool accented) {
    const int target = min + random.below(max - min + 1);
    QString out;
    while (out.size() < target) {
        if (!out.isEmpty()) out += QLatin1Char(' ');
        if (accented && random.below(3) == 0)
            out += QString::fromUtf8(kAccentedWords[random.below(std::size(kAccentedWords))]);
        else if (random.below(4) == 0)
            out += QString::number(random.below(100000));
        else
            out += QLatin1String(kWords[random.below(std::size(kWords))]);
    }
    return out.left(target).trimmed();
}

struct RecordRows {
    TParsedAccount* account = nullptr;
    std::vector<std::unique_ptr<TParsedTransaction>> rows;
};

RecordRows makeRecordRows(RowKind kind, bool references) {
    RecordRows r;
    r.account = TParsedAccount::Create(QStringLiteral("bench.csv"));
    r.account->SetAccountID(QStringLiteral("12345678"));
    r.account->SetAccountType(1);
    Random random;
    for (int i = 0; i < kRecordRows; ++i) {
        auto t = std::make_unique<TParsedTransaction>();
        t->SetDate(44000 + i / 40);
        t->SetAmount((random.below(2) ? 1 : -1) * (random.below(500000) / 100.0));
        const bool accented = kind == RowKind::NonAscii;
        t->SetPayee(phrase(random, 20, 60, accented));
        t->SetMemo(phrase(random, 20, 60, accented));
        if (kind == RowKind::Checks) t->SetCheckNum(QString::number(1000 + i));
        if (references) t->SetReference(QStringLiteral("TX%1").arg(900000000 + i));
        t->SwitchAccount(r.account);
        r.rows.push_back(std::move(t));
    }
    return r;
}

const RecordRows& recordRows(RowKind kind, bool references) {
    static RecordRows cache[3][2];
    RecordRows& r = cache[static_cast<int>(kind)][references ? 1 : 0];
    if (r.rows.empty()) r = makeRecordRows(kind, references);
    return r;
}

// One document per iteration; the lines are dropped every 8192 lines, as the saving code does
// after encoding them, so that the writer's own cost is what is measured.
void BM_AddTransaction(benchmark::State& state) {
    const auto kind = static_cast<RowKind>(state.range(0));
    const auto fitid = static_cast<FitidSource>(state.range(1));
    const RecordRows& r = recordRows(kind, fitid == FitidSource::Source);
    TOFXParser::SetEncoding(QStringLiteral("Western"));
    TOFXParser::SetDeterministicReference(fitid == FitidSource::Deterministic);
    QStringList lines;
    // The code-page converters and best-fit tables are set up on first use, once per process.
    for (int k = 0; k < 1000; ++k) {
        benchmark::DoNotOptimize(TOFXParser::NormalizeASCII(r.rows[k]->Payee()));
        benchmark::DoNotOptimize(TOFXParser::NormalizeASCII(r.rows[k]->Memo()));
    }
    for (auto _ : state) {
        TOFXParser::AddOFXHeader(lines, QStringLiteral("3000"));
        TOFXParser::AddAccountTypeHeader(lines, r.account);
        TOFXParser::AddAccountHeader(lines, r.account);
        for (const auto& t : r.rows) {
            TOFXParser::AddTransaction(lines, t.get());
            if (lines.size() >= 8192) {
                benchmark::DoNotOptimize(lines.constData());
                lines.clear();
            }
        }
        TOFXParser::AddAccountFooter(lines, r.account);
        TOFXParser::AddAccountTypeFooter(lines, r.account);
        TOFXParser::AddOFXFooter(lines);
        lines.clear();
    }
    state.counters["time/record"] = benchmark::Counter(
        kRecordRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    TOFXParser::SetDeterministicReference(false);
}

// The records of one document as a saved file gets them, typical ASCII rows: lines encoded every
// 8192 lines (path 0), or bytes straight from AddTransactionBytes, handed over every 256 KB
// (path 1). The two give the same bytes.
void BM_SaveRecords(benchmark::State& state) {
    const bool bytesPath = state.range(0) != 0;
    const auto fitid = static_cast<FitidSource>(state.range(1));
    const RecordRows& r = recordRows(RowKind::Typical, fitid == FitidSource::Source);
    const QString encoding = QStringLiteral("Western");
    TOFXParser::SetEncoding(encoding);
    TOFXParser::SetDeterministicReference(fitid == FitidSource::Deterministic);
    QStringList lines;
    QByteArray bytes;
    bytes.reserve((1 << 18) + 4096);
    qint64 written = 0;
    for (auto _ : state) {
        TOFXParser::AddOFXHeader(lines, QStringLiteral("3000"));
        TOFXParser::AddAccountTypeHeader(lines, r.account);
        TOFXParser::AddAccountHeader(lines, r.account);
        for (const auto& t : r.rows) {
            if (bytesPath) {
                if (!lines.isEmpty()) {
                    bytes += TOFXParser::EncodeLines(lines, encoding);
                    lines.clear();
                }
                TOFXParser::AddTransactionBytes(bytes, t.get(), encoding);
                if (bytes.size() >= (1 << 18)) {
                    written += bytes.size();
                    bytes.resize(0);
                }
            } else {
                TOFXParser::AddTransaction(lines, t.get());
                if (lines.size() >= 8192) {
                    written += TOFXParser::EncodeLines(lines, encoding).size();
                    lines.clear();
                }
            }
        }
        TOFXParser::AddAccountFooter(lines, r.account);
        TOFXParser::AddAccountTypeFooter(lines, r.account);
        TOFXParser::AddOFXFooter(lines);
        written += bytes.size() + TOFXParser::EncodeLines(lines, encoding).size();
        bytes.resize(0);
        lines.clear();
    }
    benchmark::DoNotOptimize(written);
    state.counters["time/record"] = benchmark::Counter(
        kRecordRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    TOFXParser::SetDeterministicReference(false);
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
// kind: 0 typical ASCII rows, 1 with check numbers, 2 accented names under "Western";
// fitid: 0 references from the source, 1 deterministic, 2 generated from the clock.
BENCHMARK(BM_AddTransaction)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->ArgNames({"kind", "fitid"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
// path: 0 lines encoded, 1 bytes; fitid as above.
BENCHMARK(BM_SaveRecords)
    ->ArgsProduct({{0, 1}, {0, 2}})
    ->ArgNames({"path", "fitid"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

BENCHMARK_MAIN();
