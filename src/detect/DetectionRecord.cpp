/*
 * Turns the findings of a detection run into readable sentences, and lets callers pick findings
 * out of the record. Each sentence comes from a template in TFindingTexts whose %1, %2 … places
 * are filled by Fill. Sentence chooses the template by the finding's Topic, and ColumnSentence by
 * its Kind and field. Counts and 0-based lines are formatted by Number and Line, and column names
 * and cell texts are quoted. Describe prefixes each sentence with the label of its evidence kind,
 * keeping the findings in their stored order.
 */
#include "detect/DetectionRecord.h"

#include "rows/CSVConfig.h"

namespace tallyrix {
namespace {

QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

QString Number(qint64 n) {
    return QString::number(n);
}

// A 0-based line as an editor numbers it.
QString Line(int line) {
    return Number(qint64(line) + 1);
}

// A template with its %1, %2 ... filled in one pass, so that a value holding "%2" stays as it is.
QString Fill(const QString& text, std::initializer_list<QString> values) {
    QString out;
    out.reserve(text.size() + 32);
    const QString* v = values.begin();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only a single digit follows %, so "%12" is %1 followed by "2". A place beyond the values
        // given, such as %3 with two values, is copied unchanged.
        if (c == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            const qsizetype k = text[i + 1].unicode() - u'1';
            if (k < qsizetype(values.size())) {
                // The value goes out whole and is not scanned again: with "%1 of %2" and {"a",
                // "%2"} the result is "a of %2".
                out += v[k];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString ColumnSentence(const TFinding& f, const TFindingTexts& t) {
    const QString key = ProfileKeyOf(f.Field);
    const QString column = Quoted(f.ColumnName);
    switch (f.Kind) {
    case EEvidence::HeaderWords: {
        // Count tells how the caption matched: 0 for the caption equal to a keyword, 1 for one
        // starting with it, and any other count for one containing it.
        const QString& text = f.Count == 0   ? t.CaptionIsKeyword
                              : f.Count == 1 ? t.CaptionStartsWithKeyword
                                             : t.CaptionHoldsKeyword;
        return Fill(text, {key, column, Line(f.Line)});
    }
    case EEvidence::BalanceProof:
        return Fill(t.BalanceConfirms,
                    {key, column, Line(f.Line), Quoted(f.Text), Number(f.Count), Number(f.Total)});
    default:
        break;
    }
    // The general template stays unless the field is one of those below. Fields are compared as
    // member pointers of TCSVConfig, so each test matches one exact field.
    const QString* text = &t.ValuesNameField;
    if (f.Field == &TCSVConfig::DateField) text = &t.ValuesAreDates;
    if (f.Field == &TCSVConfig::AmountField || f.Field == &TCSVConfig::AmountInField ||
        f.Field == &TCSVConfig::AmountOutField)
        text = &t.ValuesAreAmounts;
    if (f.Field == &TCSVConfig::MemoField) text = &t.ValuesAreLongestText;
    if (f.Field == &TCSVConfig::ClearedField) text = &t.ValuesAreClearedMarks;
    if (f.Field == &TCSVConfig::ColumnTypeField) text = &t.ValuesAreIndicatorWords;
    return Fill(*text, {key, column, Line(f.Line), Quoted(f.Text)});
}

QString Sentence(const TFinding& f, const TFindingTexts& t) {
    switch (f.Topic) {
    case ETopic::Separator:
        // A tab is named by the Tab word, since a quoted tab character would not show.
        return Fill(t.Separator,
                    {f.Separator == u'\t' ? t.Tab : Quoted(QString(f.Separator)), Number(f.Count)});
    case ETopic::ParseAsIs:
        return t.ParseAsIs;
    case ETopic::TableSearched:
        return Fill(t.TableSearched, {Number(f.Count)});
    case ETopic::HeaderScore:
        return Fill(t.HeaderScore, {Line(f.Line), Number(f.Count)});
    case ETopic::TableAfterOpening:
        return Fill(t.TableAfterOpening, {Line(f.Line)});
    case ETopic::HeaderRow:
        // A negative line means no header was found at all. Holds marks a confirmed header row. An
        // empty Text means the row is not a header, and any other Text is the value that kept it
        // from being one.
        if (f.Line < 0) return t.NoHeaderAtAll;
        if (f.Holds) return Fill(t.HeaderRow, {Line(f.Line)});
        if (f.Text.isEmpty()) return Fill(t.NoHeaderRow, {Line(f.Line)});
        return Fill(t.NumberInHeaderRow, {Line(f.Line), Quoted(f.Text)});
    case ETopic::Column:
        return ColumnSentence(f, t);
    case ETopic::BothDirections:
        return Fill(t.BothDirections, {ProfileKeyOf(f.Field), Quoted(f.ColumnName), Line(f.Line)});
    case ETopic::DateColumn: {
        // Any text other than the three date kinds falls back to PlainDate.
        const QString& what = f.Text == QLatin1String("booking")       ? t.BookingDate
                              : f.Text == QLatin1String("value")       ? t.ValueDate
                              : f.Text == QLatin1String("transaction") ? t.TransactionDate
                                                                       : t.PlainDate;
        return Fill(t.DateColumnHolds, {Quoted(f.ColumnName), what, Line(f.Line)});
    }
    case ETopic::ColumnWithdrawn:
        return Fill(t.Withdrawn, {ProfileKeyOf(f.Field), Quoted(f.ColumnName), Line(f.Line), Quoted(f.Text)});
    case ETopic::SingleAmount:
        return Fill(t.SingleAmount, {Quoted(f.ColumnName), Quoted(f.Text), Number(f.Count), Number(f.Total)});
    case ETopic::SwapInOut:
        return Fill(t.SwapInOut, {Quoted(f.Text), Number(f.Count), Number(f.Total)});
    case ETopic::AllAssigned:
        return Fill(t.AllAssigned, {Number(f.Count), Line(f.Line)});
    case ETopic::DateOrder:
        // Total 0 means no row broke the order. Otherwise an empty Text means neither order won,
        // and a Text names the order the Count rows support.
        if (f.Total == 0) return Fill(t.OrderConfirmed, {Quoted(f.ColumnName), f.Text, Line(f.Line)});
        if (f.Text.isEmpty())
            return Fill(t.OrderAmbiguous,
                        {Quoted(f.ColumnName), Number(f.Count), Number(f.Total), Line(f.Line)});
        return Fill(t.OrderCount,
                    {Quoted(f.ColumnName), Number(f.Count), Number(f.Total), f.Text, Line(f.Line)});
    case ETopic::DateSequence:
        // A negative Total marks a sequence found wholly in order.
        if (f.Total < 0) return Fill(t.SequenceInOrder, {Quoted(f.ColumnName), f.Text, Number(f.Count)});
        return Fill(t.SequenceShorter, {Quoted(f.ColumnName), f.Text, Number(f.Count), Number(f.Total)});
    case ETopic::Sign:
        if (f.Text == QLatin1String("in and out")) return t.SignInOut;
        if (f.Text == QLatin1String("indicator")) return Fill(t.SignIndicator, {Quoted(f.ColumnName)});
        return Fill(t.SignSigned, {Number(f.Count), Number(f.Total), Quoted(f.ColumnName)});
    case ETopic::AmountGrouping:
        if (f.Text.isEmpty())
            return Fill(t.GroupingAll,
                        {Quoted(f.ColumnName), Number(f.Count), Number(f.Total), Line(f.Line)});
        return Fill(t.GroupingTwoWays,
                    {Quoted(f.ColumnName), Number(f.Count), Number(f.Total), Quoted(f.Text), Line(f.Line)});
    case ETopic::StatedCurrency:
        if (f.ColumnName.isEmpty())
            return Fill(f.Holds ? t.LineNamesWhole : t.LineNamesDecimals, {Line(f.Line), f.Text});
        return Fill(f.Holds ? t.ColumnNamesWhole : t.ColumnNamesDecimals,
                    {Quoted(f.ColumnName), f.Text, Line(f.Line)});
    case ETopic::BalanceUnits:
        return Fill(f.Holds ? t.BalanceWholeUnits : t.BalanceDecimals,
                    {Quoted(f.Text), Number(f.Count), Number(f.Total)});
    case ETopic::AmountsUnsure:
        return Fill(t.AmountsUnsure, {Quoted(f.ColumnName), Quoted(f.Text), Line(f.Line)});
    case ETopic::SkippedRow:
        return Fill(f.Text == QLatin1String("total") ? t.SkippedTotal : t.SkippedOpening, {Line(f.Line)});
    }
    // A Topic with no case above yields an empty sentence.
    return QString();
}

} // namespace

// The pointers refer to the record's own findings, in their stored order.
std::vector<const TFinding*> TDetectionRecord::Of(EEvidence kind) const {
    std::vector<const TFinding*> list;
    for (const TFinding& f : FFindings)
        if (f.Kind == kind) list.push_back(&f);
    return list;
}

// The last matching finding wins, so a later column finding overrides an earlier one for the same
// field; null when there is none.
const TFinding* TDetectionRecord::ColumnFinding(QString TCSVConfig::*field) const {
    const TFinding* last = nullptr;
    for (const TFinding& f : FFindings)
        if (f.Topic == ETopic::Column && f.Field == field) last = &f;
    return last;
}

QStringList TDetectionRecord::Describe(const TFindingTexts& texts) const {
    QStringList lines;
    lines.reserve(qsizetype(FFindings.size()));
    // Kinds is indexed by the integer value of EEvidence, so it needs an entry for every kind a
    // finding can hold.
    for (const TFinding& f : FFindings)
        lines.append(texts.Kinds[static_cast<int>(f.Kind)] + QLatin1String(": ") + Sentence(f, texts));
    return lines;
}

} // namespace tallyrix
