/*
 * Renders what detection found in a source as translated lines for the command line's --explain.
 * Texts builds a TFindingTexts whose English defaults are each replaced by the language file's
 * sentence under the key kSentences pairs with it. Lines uses those sentences for the record's
 * findings and the separator's name, and adds its own title, decision, column and count lines
 * through the same Text lookup. NotRead gives the single line for a source that could not be read.
 */
#include "workflow/DetectionExplanation.h"

#include "i18n/NorvexTranslator.h"
#include "rows/CSVConfig.h"

#include <algorithm>

namespace tallyrix {
namespace {

// The language files' keys of the sentences; the English texts are TFindingTexts' own.
struct TSentenceKey {
    quint16 Key;
    QString TFindingTexts::*Member; // null for the name of a kind of evidence
    // Member and Kind go together one way or the other: an entry with a member leaves Kind at -1,
    // an entry without one names the slot of Kinds it fills.
    int Kind = -1;
};

// Each entry is looked up with the sentence already in its target as the English text, so entries
// do not depend on one another's order, and a sentence with no entry here keeps TFindingTexts'
// English.
const TSentenceKey kSentences[] = {
    {10900, nullptr, 0},
    {10901, nullptr, 1},
    {10902, nullptr, 2},
    {10903, nullptr, 3},
    {10904, nullptr, 4},
    {10905, nullptr, 5},
    {10906, nullptr, 6},
    {10907, nullptr, 7},
    {10908, &TFindingTexts::Separator},
    {10909, &TFindingTexts::Tab},
    {10910, &TFindingTexts::ParseAsIs},
    {10911, &TFindingTexts::TableSearched},
    {10912, &TFindingTexts::HeaderScore},
    {10913, &TFindingTexts::TableAfterOpening},
    {10914, &TFindingTexts::HeaderRow},
    {10915, &TFindingTexts::NoHeaderRow},
    {10916, &TFindingTexts::NumberInHeaderRow},
    {10917, &TFindingTexts::NoHeaderAtAll},
    {10918, &TFindingTexts::CaptionIsKeyword},
    {10919, &TFindingTexts::CaptionStartsWithKeyword},
    {10920, &TFindingTexts::CaptionHoldsKeyword},
    {10921, &TFindingTexts::ValuesAreDates},
    {10922, &TFindingTexts::ValuesAreAmounts},
    {10923, &TFindingTexts::ValuesAreLongestText},
    {10924, &TFindingTexts::ValuesAreClearedMarks},
    {10925, &TFindingTexts::ValuesAreIndicatorWords},
    {10926, &TFindingTexts::ValuesNameField},
    {10927, &TFindingTexts::BalanceConfirms},
    {10928, &TFindingTexts::Withdrawn},
    {10929, &TFindingTexts::SingleAmount},
    {10930, &TFindingTexts::SwapInOut},
    {10931, &TFindingTexts::AllAssigned},
    {10932, &TFindingTexts::OrderConfirmed},
    {10933, &TFindingTexts::OrderCount},
    {10934, &TFindingTexts::OrderAmbiguous},
    {10935, &TFindingTexts::SignInOut},
    {10936, &TFindingTexts::SignIndicator},
    {10937, &TFindingTexts::SignSigned},
    {10938, &TFindingTexts::SkippedOpening},
    {10939, &TFindingTexts::SkippedTotal},
    {10940, &TFindingTexts::SequenceShorter},
    {10941, &TFindingTexts::SequenceInOrder},
    {10942, nullptr, 8},
    {10943, &TFindingTexts::GroupingAll},
    {10944, &TFindingTexts::GroupingTwoWays},
    {10945, &TFindingTexts::ColumnNamesWhole},
    {10946, &TFindingTexts::ColumnNamesDecimals},
    {10947, &TFindingTexts::LineNamesWhole},
    {10948, &TFindingTexts::LineNamesDecimals},
    {10949, &TFindingTexts::BalanceWholeUnits},
    {10960, &TFindingTexts::BalanceDecimals},
    {10961, &TFindingTexts::AmountsUnsure},
    {10962, &TFindingTexts::BothDirections},
    {10963, &TFindingTexts::DateColumnHolds},
    {10964, &TFindingTexts::BookingDate},
    {10965, &TFindingTexts::ValueDate},
    {10966, &TFindingTexts::TransactionDate},
    {10967, &TFindingTexts::PlainDate},
};

// Every sentence of this file is looked up under the TfmMain context by its key, with its English
// text passed along.
QString Text(quint16 key, const QString& english) {
    return TNorvexTranslator::CurrentText(QStringLiteral("TfmMain"), key, english);
}

// Lets the constants below stay plain char strings; they are read as UTF-8 when a sentence is
// looked up.
QString Text(quint16 key, const char* english) {
    return Text(key, QString::fromUtf8(english));
}

// Title, decision and count sentences that are not part of TFindingTexts, each key beside its
// English text; their %1 to %3 are filled in with replace rather than arg.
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

// Puts the text between straight double quotes; a quote inside the text is left as it is.
QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

} // namespace

// Starts from a default TFindingTexts, whose sentences are the English ones, and swaps each for
// its translation; the Kinds slots are reached by index because they have no member of their own.
TFindingTexts TDetectionExplanation::Texts() {
    TFindingTexts texts;
    for (const TSentenceKey& s : kSentences) {
        QString& target = s.Member ? texts.*s.Member : texts.Kinds[s.Kind];
        target = Text(s.Key, target);
    }
    return texts;
}

// Every %1 in the translated sentence becomes the label.
QString TDetectionExplanation::NotRead(const QString& label) {
    return Text(kNotRead, kNotReadEnglish).replace(QLatin1String("%1"), label);
}

QStringList TDetectionExplanation::Lines(const QString& label, const TDetectionRecord& record,
                                         const TCSVConfig& config, qsizetype transactions,
                                         const QString& profile) {
    QStringList lines;
    lines.append(Text(kExplained, kExplainedEnglish).replace(QLatin1String("%1"), label));
    // A profile fixes the columns, so its name takes the place of the findings; without one, each
    // finding the record describes is indented by two spaces under the title.
    if (!profile.isEmpty()) {
        lines.append(QStringLiteral("  ") +
                     Text(kFromProfile, kFromProfileEnglish).replace(QLatin1String("%1"), Quoted(profile)));
    } else {
        for (const QString& line : record.Describe(Texts()))
            lines.append(QStringLiteral("  ") + line);
    }
    // The sentences are built again here for the separator's name: a tab is shown by its own
    // sentence, since a quoted tab character would not be visible.
    const TFindingTexts texts = Texts();
    const QString separator =
        config.CFieldSeparator == u'\t' ? texts.Tab : Quoted(QString(config.CFieldSeparator));
    QString decided = Text(kDecided, kDecidedEnglish);
    decided.replace(QLatin1String("%1"), separator)
        .replace(QLatin1String("%2"), QString::number(std::max(1, config.StartLine)))
        .replace(QLatin1String("%3"), config.CHasHeader ? Text(kWithHeader, kWithHeaderEnglish)
                                                        : Text(kWithoutHeader, kWithoutHeaderEnglish));
    lines.append(decided);
    // Only the columns the config maps are listed, each as its field's key and the quoted column
    // name, indented like the findings.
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
