#include "workflow/DetectionExplanation.h"

#include "i18n/NorvexTranslator.h"
#include "rows/CSVConfig.h"

#include <algorithm>

namespace tallyrix {
namespace {

// The language files' keys of the sentences, with their English texts.
struct TSentenceKey {
    quint16 Key;
    QString TFindingTexts::*Member; // null for the name of a kind of evidence
    const char* English;
    int Kind = -1;
};

const TSentenceKey kSentences[] = {
    {10900, nullptr, "separator", 0},
    {10901, nullptr, "header line", 1},
    {10902, nullptr, "header words", 2},
    {10903, nullptr, "value shapes", 3},
    {10904, nullptr, "balance proof", 4},
    {10905, nullptr, "date order", 5},
    {10906, nullptr, "sign", 6},
    {10907, nullptr, "not a transaction", 7},
    {10908, &TFindingTexts::Separator, "%1 gives %2 cells in the first lines"},
    {10909, &TFindingTexts::Tab, "tab"},
    {10910, &TFindingTexts::ParseAsIs, "\"Parse as is\": every line is a data row"},
    {10911, &TFindingTexts::TableSearched, "looked for the header in %1 lines"},
    {10912, &TFindingTexts::HeaderScore, "line %1 holds %2 header words and no value"},
    {10913, &TFindingTexts::TableAfterOpening, "line %1 is the first dated row after an opening balance"},
    {10914, &TFindingTexts::HeaderRow, "line %1 is a header"},
    {10915, &TFindingTexts::NoHeaderRow, "line %1 is no header: it is missing or blank"},
    {10916, &TFindingTexts::NumberInHeaderRow, "line %1 is no header: %2 looks like a number"},
    {10917, &TFindingTexts::NoHeaderAtAll, "no header: every line is data"},
    {10918, &TFindingTexts::CaptionIsKeyword, "%1 = %2: the caption is one of its words (line %3)"},
    {10919, &TFindingTexts::CaptionStartsWithKeyword,
     "%1 = %2: the caption begins with one of its words (line %3)"},
    {10920, &TFindingTexts::CaptionHoldsKeyword, "%1 = %2: the caption holds one of its words (line %3)"},
    {10921, &TFindingTexts::ValuesAreDates, "%1 = %2: dates from line %3"},
    {10922, &TFindingTexts::ValuesAreAmounts, "%1 = %2: amounts with two decimals from line %3"},
    {10923, &TFindingTexts::ValuesAreLongestText, "%1 = %2: the longest text (line %3)"},
    {10924, &TFindingTexts::ValuesAreClearedMarks, "%1 = %2: the cleared mark \"*\" on line %3"},
    {10925, &TFindingTexts::ValuesAreIndicatorWords, "%1 = %2: the indicator word %4 on line %3"},
    {10926, &TFindingTexts::ValuesNameField, "%1 = %2: its values (line %3)"},
    {10927, &TFindingTexts::BalanceConfirms, "%1 = %2: the balance %4 agrees on %5 of %6 rows"},
    {10928, &TFindingTexts::Withdrawn, "%1 = %2 given up: line %3 holds %4, which is no indicator word"},
    {10929, &TFindingTexts::SingleAmount, "AMOUNT = %1 alone: the balance %2 agrees on %3 of %4 rows"},
    {10930, &TFindingTexts::SwapInOut,
     "IN and OUT trade their columns: the balance %1 agrees on %2 of %3 rows"},
    {10931, &TFindingTexts::AllAssigned, "all %1 columns have a field by line %2"},
    {10932, &TFindingTexts::OrderConfirmed, "%1 reads only as %2 (line %3)"},
    {10933, &TFindingTexts::OrderCount, "%1: %2 of %3 dates read only as %4 (first on line %5)"},
    {10934, &TFindingTexts::OrderAmbiguous,
     "%1: %2 of %3 dates read in more than one order (first on line %4)"},
    {10935, &TFindingTexts::SignInOut, "money in and money out have columns of their own"},
    {10936, &TFindingTexts::SignIndicator, "the indicator column %1 gives the direction"},
    {10937, &TFindingTexts::SignSigned, "%1 of %2 amounts in %3 are negative"},
    {10938, &TFindingTexts::SkippedOpening, "line %1: an opening balance"},
    {10939, &TFindingTexts::SkippedTotal, "line %1: a total"},
    {10940, &TFindingTexts::SequenceShorter,
     "%1: read as %2 the dates run in order within %3 days, the other way over %4 days"},
    {10941, &TFindingTexts::SequenceInOrder,
     "%1: read as %2 the dates run in order within %3 days, the other way out of order"},
    {10942, nullptr, "amount format", 8},
    {10943, &TFindingTexts::GroupingAll,
     "%1: %2 of %3 amounts with a point or comma group thousands by threes (first on line %4)"},
    {10944, &TFindingTexts::GroupingTwoWays,
     "%1: %2 of %3 amounts with a point or comma group thousands by threes, %4 reads two ways (first on line "
     "%5)"},
    {10945, &TFindingTexts::ColumnNamesWhole, "%1 names %2, a currency written in whole units (line %3)"},
    {10946, &TFindingTexts::ColumnNamesDecimals, "%1 names %2, a currency with decimals (line %3)"},
    {10947, &TFindingTexts::LineNamesWhole, "line %1 names %2, a currency written in whole units"},
    {10948, &TFindingTexts::LineNamesDecimals, "line %1 names %2, a currency with decimals"},
    {10949, &TFindingTexts::BalanceWholeUnits,
     "the balance %1 agrees on %2 of %3 rows with the amounts read in whole units"},
    {10960, &TFindingTexts::BalanceDecimals,
     "the balance %1 agrees on %2 of %3 rows with the amounts read with decimals"},
    {10961, &TFindingTexts::AmountsUnsure,
     "%1: amounts such as %2 read one way in whole units and another with decimals, and nothing in the file "
     "decides which: they keep the usual reading (line %3)"},
    {10962, &TFindingTexts::BothDirections, "%1 = %2: the caption names both directions (line %3)"},
    {10963, &TFindingTexts::DateColumnHolds, "%1 holds %2 (line %3)"},
    {10964, &TFindingTexts::BookingDate, "the booking date"},
    {10965, &TFindingTexts::ValueDate, "the value date"},
    {10966, &TFindingTexts::TransactionDate, "the transaction date"},
    {10967, &TFindingTexts::PlainDate, "dates"},
};

QString Text(quint16 key, const char* english) {
    return TNorvexTranslator::CurrentText(QStringLiteral("TfmMain"), key, QString::fromUtf8(english));
}

constexpr quint16 kExplained = 10950;
constexpr const char* kExplainedEnglish = "%1: what detection saw";
constexpr quint16 kDecided = 10951;
constexpr const char* kDecidedEnglish = "Decided: separator %1, table from line %2, %3";
constexpr quint16 kWithHeader = 10952;
constexpr const char* kWithHeaderEnglish = "with a header";
constexpr quint16 kWithoutHeader = 10953;
constexpr const char* kWithoutHeaderEnglish = "without a header";
constexpr quint16 kTransactions = 10954;
constexpr const char* kTransactionsEnglish = "%1 transactions read";
constexpr quint16 kFromProfile = 10955;
constexpr const char* kFromProfileEnglish = "The columns come from the profile %1.";
constexpr quint16 kNotRead = 10956;
constexpr const char* kNotReadEnglish = "%1: the file could not be read.";

QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

} // namespace

TFindingTexts TDetectionExplanation::Texts() {
    TFindingTexts texts;
    for (const TSentenceKey& s : kSentences) {
        QString& target = s.Member ? texts.*s.Member : texts.Kinds[s.Kind];
        target = Text(s.Key, s.English);
    }
    return texts;
}

QString TDetectionExplanation::NotRead(const QString& label) {
    return Text(kNotRead, kNotReadEnglish).replace(QLatin1String("%1"), label);
}

QStringList TDetectionExplanation::Lines(const QString& label, const TDetectionRecord& record,
                                         const TCSVConfig& config, qsizetype transactions,
                                         const QString& profile) {
    QStringList lines;
    lines.append(Text(kExplained, kExplainedEnglish).replace(QLatin1String("%1"), label));
    if (!profile.isEmpty()) {
        lines.append(QStringLiteral("  ") +
                     Text(kFromProfile, kFromProfileEnglish).replace(QLatin1String("%1"), Quoted(profile)));
    } else {
        for (const QString& line : record.Describe(Texts()))
            lines.append(QStringLiteral("  ") + line);
    }
    const TFindingTexts texts = Texts();
    const QString separator =
        config.CFieldSeparator == u'\t' ? texts.Tab : Quoted(QString(config.CFieldSeparator));
    QString decided = Text(kDecided, kDecidedEnglish);
    decided.replace(QLatin1String("%1"), separator)
        .replace(QLatin1String("%2"), QString::number(std::max(1, config.StartLine)))
        .replace(QLatin1String("%3"), config.CHasHeader ? Text(kWithHeader, kWithHeaderEnglish)
                                                        : Text(kWithoutHeader, kWithoutHeaderEnglish));
    lines.append(decided);
    for (const TProfileField& field : ProfileColumnFields()) {
        const QString& column = config.*field.Field;
        if (!column.isEmpty())
            lines.append(QStringLiteral("  ") + field.Key + QStringLiteral(" = ") + Quoted(column));
    }
    lines.append(Text(kTransactions, kTransactionsEnglish)
                     .replace(QLatin1String("%1"), QString::number(transactions)));
    return lines;
}

} // namespace tallyrix
