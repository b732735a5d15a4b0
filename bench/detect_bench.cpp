// DetectCSVConfig on generated statements of a million rows (about 70 MB as a file): date,
// description, amount and balance, and debit and credit in separate columns, each with and without
// a header line. Without a header the balance column is never assigned, so body detection reads
// every row (and the balance check the first few thousand); a header naming every column ends it
// at the first row, and one more header layout leaves a column open (always empty) so that the
// rows are read after a header too.

#include "StatementText.h"
#include "detect/Detection.h"
#include "parsing/DateHelper.h"
#include "platform/Regional.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

using namespace tallyrix;

namespace {

using benchtext::Date;
using benchtext::Money;

constexpr int kRows = 1000000;

constexpr const char* kMerchants[] = {
    "POS PURCHASE 4821 WALMART STORE #5678 SPRINGFIELD IL",
    "ACH DEBIT ACME ELECTRIC CO BILL PAYMENT 000123",
    "CHECK 1042",
    "DEPOSIT PAYROLL GLOBEX CORPORATION",
    "DEBIT CARD PURCHASE STARBUCKS #12345 SEATTLE WA",
    "ONLINE TRANSFER TO SAVINGS XXXXXX1234",
    "AMAZON MKTP US*2K4LM8 AMZN.COM/BILL WA",
    "ATM WITHDRAWAL 0042 MAIN ST BRANCH",
    "INTEREST",
    "MONTHLY SERVICE FEE",
    "ZELLE PAYMENT FROM JOHN SMITH CONF# 8HG2K",
};
constexpr int kMerchantCount = static_cast<int>(std::size(kMerchants));

// Every seventh row a deposit, the others charges of varying size.
long Cents(int i) {
    return (i % 7 == 0) ? 250000 + i % 1000 : -(1000 + (i * 37) % 90000);
}

QString Description(int i) {
    QString text = QString::fromLatin1(kMerchants[i % kMerchantCount]);
    // Every 13th description carries a reference number, so the lengths vary beyond the list.
    if (i % 13 == 0) text += QStringLiteral(" REF %1").arg(i);
    return text;
}

// Date, Description, Amount, Balance.
QStringList SignedStatement(bool header) {
    QStringList lines;
    lines.reserve(kRows + 1);
    if (header) lines.append(QStringLiteral("Date,Description,Amount,Balance"));
    long balance = 1000000;
    for (int i = 0; i < kRows; ++i) {
        const long cents = Cents(i);
        balance += cents;
        lines.append(Date(i) + u',' + Description(i) + u',' + Money(cents) + u',' + Money(balance));
    }
    return lines;
}

// Date, Description, Debit, Credit, Balance: one of the two amount cells is empty on each row.
QStringList DebitCreditStatement(bool header) {
    QStringList lines;
    lines.reserve(kRows + 1);
    if (header) lines.append(QStringLiteral("Date,Description,Debit,Credit,Balance"));
    long balance = 1000000;
    for (int i = 0; i < kRows; ++i) {
        const long cents = Cents(i);
        balance += cents;
        const QString debit = cents < 0 ? Money(-cents) : QString();
        const QString credit = cents >= 0 ? Money(cents) : QString();
        lines.append(Date(i) + u',' + Description(i) + u',' + debit + u',' + credit + u',' + Money(balance));
    }
    return lines;
}

// Detection as the loading step runs it: the date parser starts from the user's order with dots
// counting as date separators.
void Detect(benchmark::State& state, const QStringList& lines, const char* expectedAmount) {
    TRegional::SetDecimalSeparator(u'.');
    TRegional::SetThousandSeparator(u',');
    TRegional::SetListSeparator(u',');
    SetNoBodyDetection(false);
    TCSVConfig config;
    for (auto _ : state) {
        TDateHelper::SetPreferredDateFormat(QStringLiteral("m/d/y"));
        TDateHelper::ConsiderDotAsSeparator(true);
        DetectCSVConfig(lines, QStringLiteral("m/d/y"), config);
        benchmark::DoNotOptimize(config);
    }
    const QString amount = config.AmountField.isEmpty() ? config.AmountOutField : config.AmountField;
    if (config.DateField.isEmpty() || amount != QLatin1String(expectedAmount))
        state.SkipWithError("detection did not find the expected columns");
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(lines.size()), benchmark::Counter::kIsIterationInvariantRate);
    // The size of the source as a file (ASCII text, lines ending in CR LF).
    double bytes = 0;
    for (const QString& line : lines)
        bytes += static_cast<double>(line.size() + 2);
    state.counters["source_MB"] = bytes / (1024.0 * 1024.0);
}

void BM_DetectSignedWithHeader(benchmark::State& state) {
    static const QStringList lines = SignedStatement(true);
    Detect(state, lines, "Amount");
}

void BM_DetectSignedNoHeader(benchmark::State& state) {
    static const QStringList lines = SignedStatement(false);
    Detect(state, lines, "Field3");
}

void BM_DetectDebitCreditWithHeader(benchmark::State& state) {
    static const QStringList lines = DebitCreditStatement(true);
    Detect(state, lines, "Debit");
}

void BM_DetectDebitCreditNoHeader(benchmark::State& state) {
    static const QStringList lines = DebitCreditStatement(false);
    // The first row is a deposit, so the credit column is the first amount candidate; the running
    // balance then shows it is money in, and the debit column money out.
    Detect(state, lines, "Field3");
}

// A header whose last column ("Notes", no keyword) stays empty: body detection cannot assign it.
void BM_DetectSignedWithOpenColumn(benchmark::State& state) {
    static const QStringList lines = [] {
        QStringList l = SignedStatement(true);
        l[0] += QStringLiteral(",Notes");
        for (qsizetype i = 1; i < l.size(); ++i)
            l[i] += u',';
        return l;
    }();
    Detect(state, lines, "Amount");
}

} // namespace

BENCHMARK(BM_DetectSignedWithHeader)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DetectSignedNoHeader)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DetectSignedWithOpenColumn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DetectDebitCreditWithHeader)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DetectDebitCreditNoHeader)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
