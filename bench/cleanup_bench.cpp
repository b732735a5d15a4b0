// The payee cleanup runs for every row of a statement without a payee column, and the check number
// search for the check, name and memo cells of every row: a million-row file makes millions of
// calls. Each case measures one typical cell.
#include "rows/CSVRow.h"
#include "parsing/ParserCommons.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace tallyrix;

namespace {

template <typename F> void Run(benchmark::State& state, F function, const QString& text) {
    qsizetype total = 0;
    for (auto _ : state) {
        const QString result = function(text);
        total += result.size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CleanPayeeCardPurchase(benchmark::State& state, bool precheck) {
    detail::SetPayeePhrasePrecheck(precheck);
    Run(state, CleanPayee,
        QStringLiteral("DEBIT CARD PURCHASE, AUT 010518 VISA DDA PUR AT STARBUCKS 123456 SEATTLE WA"));
    detail::SetPayeePhrasePrecheck(true);
}

void BM_CleanPayeePos(benchmark::State& state, bool precheck) {
    detail::SetPayeePhrasePrecheck(precheck);
    Run(state, CleanPayee, QStringLiteral("POS PURCHASE 1234 WALMART STORE #5678"));
    detail::SetPayeePhrasePrecheck(true);
}

// Descriptions as statements write them, one after the other: card and ACH rows, a payroll credit, a
// check, a transfer with a reference, lower case and letters beyond ASCII.
const QStringList& MixedDescriptions() {
    static const QStringList texts = {
        QStringLiteral("POS PURCHASE 1234 WALMART STORE #123 01/05"),
        QStringLiteral("ACH DEBIT SHELL OIL PAYMENT ID 483452"),
        QStringLiteral("PAYROLL DEPOSIT ACME CORP"),
        QStringLiteral("CHECK 1234"),
        QStringLiteral("DEBIT CARD PURCHASE AMAZON MKTPLACE PMTS AMZN.COM/BILL WA"),
        QStringLiteral("ZELLE TO JOHN SMITH ON 01/05 REF # PP0ABC"),
        QStringLiteral("Pos Purchase 0105 Café Müller Straße 12"),
        QStringLiteral("Online Transfer to Savings xxxxxx1234"),
        QStringLiteral("RECURRING TRANSFER TO JANE DOE REF 99"),
        QStringLiteral("CARTE 05/01 BOULANGERIE ÉTOILE PARIS"),
    };
    return texts;
}

void BM_CleanPayeeMixed(benchmark::State& state, bool precheck) {
    detail::SetPayeePhrasePrecheck(precheck);
    const QStringList& texts = MixedDescriptions();
    qsizetype total = 0;
    qsizetype next = 0;
    for (auto _ : state) {
        total += CleanPayee(texts.at(next)).size();
        next = next + 1 == texts.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations());
    detail::SetPayeePhrasePrecheck(true);
}

// Descriptions shaped as bench/make_statement.py writes them (card purchases, ACH debits and
// credits, checks, ATM withdrawals, transfers, deposits), varied by their numbers.
QStringList StatementDescriptions(int count) {
    static const char* const kMerchants[] = {"WALMART STORE BENTONVILLE AR", "STARBUCKS SEATTLE WA",
                                             "SHELL OIL HOUSTON TX", "CHIPOTLE NEWPORT BEACH CA"};
    QRandomGenerator rng(20240101);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        const QString merchant = QString::fromLatin1(kMerchants[rng.bounded(4)]);
        const int card = rng.bounded(1000, 10000), store = rng.bounded(10, 10000);
        switch (i % 8) {
        case 0:
        case 1:
        case 2:
            texts << QStringLiteral("POS PURCHASE %1 %2 STORE #%3").arg(card).arg(merchant).arg(store);
            break;
        case 3:
            texts << QStringLiteral("ACH DEBIT PACIFIC GAS ELEC WEB ONLINE");
            break;
        case 4:
            texts << QStringLiteral("CHECK %1").arg(1000 + i);
            break;
        case 5:
            texts << QStringLiteral("ATM WITHDRAWAL %1 MAIN ST BRANCH").arg(rng.bounded(100000, 1000000));
            break;
        case 6:
            texts << QStringLiteral("ONLINE TRANSFER TO SAVINGS XXXXXX%1 REF #%2")
                         .arg(card)
                         .arg(i, 8, 10, QChar(u'0'));
            break;
        default:
            texts << QStringLiteral("ACH CREDIT VENMO CASHOUT %1").arg(rng.bounded(1000000000u, 2000000000u));
        }
    }
    return texts;
}

// The cleanup as the payee thread runs it over a statement: without the date parser, the answer as
// a view (the thread makes a text only of a payee it has not seen) or as a new text.
void BM_CleanPayeeStatementThread(benchmark::State& state, bool asView) {
    const QStringList texts = StatementDescriptions(4096);
    TPayeeRoom room;
    QStringView view;
    QString text;
    qsizetype total = 0;
    qsizetype next = 0;
    for (auto _ : state) {
        if (asView ? CleanPayeeWithoutDateParser(texts.at(next), room, view)
                   : CleanPayeeWithoutDateParser(texts.at(next), text))
            total += asView ? view.size() : text.size();
        next = next + 1 == texts.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_CleanPayeeStatementThread, view, true);
BENCHMARK_CAPTURE(BM_CleanPayeeStatementThread, text, false);

// The parse's first look at every memo: whether it may hold a check word at all.
void BM_MayHoldCheckWordStatement(benchmark::State& state) {
    const QStringList texts = StatementDescriptions(4096);
    int found = 0;
    qsizetype next = 0;
    for (auto _ : state) {
        found += detail::MayHoldCheckWord(texts.at(next));
        next = next + 1 == texts.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MayHoldCheckWordStatement);

void BM_ExtractCheckNumber(benchmark::State& state) {
    Run(state, ExtractCheckNumber, QStringLiteral("CHECK NO. 1234"));
}

void BM_ExtractCheckNumberNone(benchmark::State& state) {
    Run(state, ExtractCheckNumber, QStringLiteral("ONLINE TRANSFER TO SAVINGS XXXXXX1234"));
}

void BM_ApplyMappingTable(benchmark::State& state) {
    const QStringList table = {"STARBUCKS*=Starbucks", "*SHELL*=Shell", "WALMART*=Walmart",
                               "*MKTP=Marketplace", "AMAZON*=Amazon"};
    const QString text = QStringLiteral("AMAZON MKTP 123");
    Run(
        state, [&](const QString& s) { return ApplyMappingTable(s, table, s); }, text);
}

} // namespace

BENCHMARK_CAPTURE(BM_CleanPayeeCardPurchase, precheck, true);
BENCHMARK_CAPTURE(BM_CleanPayeeCardPurchase, no_precheck, false);
BENCHMARK_CAPTURE(BM_CleanPayeePos, precheck, true);
BENCHMARK_CAPTURE(BM_CleanPayeePos, no_precheck, false);
BENCHMARK_CAPTURE(BM_CleanPayeeMixed, precheck, true);
BENCHMARK_CAPTURE(BM_CleanPayeeMixed, no_precheck, false);
BENCHMARK(BM_ExtractCheckNumber);
BENCHMARK(BM_ExtractCheckNumberNone);
BENCHMARK(BM_ApplyMappingTable);

BENCHMARK_MAIN();
