#include "detect/DetectionRecord.h"

namespace tallyrix {
namespace {

QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

QString SeparatorName(QChar c) {
    if (c == u'\t') return QStringLiteral("tab");
    if (c == u' ') return QStringLiteral("blank");
    return Quoted(QString(c));
}

const char* EvidenceName(EEvidence kind) {
    switch (kind) {
    case EEvidence::Separator:
        return "separator";
    case EEvidence::HeaderLine:
        return "header line";
    case EEvidence::HeaderWords:
        return "header words";
    case EEvidence::ValueShapes:
        return "value shapes";
    case EEvidence::BalanceProof:
        return "balance proof";
    case EEvidence::DateOrder:
        return "date order";
    case EEvidence::SignConvention:
        return "sign";
    case EEvidence::NonTransactionRows:
        return "not a transaction";
    }
    return "";
}

QString Line(int line) {
    return QStringLiteral("line %1").arg(line + 1);
}

QString Column(const TFinding& f) {
    return Quoted(f.ColumnName);
}

QString Describe(const TFinding& f) {
    switch (f.Topic) {
    case ETopic::Separator:
        return QStringLiteral("%1 gives %2 cells in the first lines")
            .arg(SeparatorName(f.Separator))
            .arg(f.Count);
    case ETopic::ParseAsIs:
        return QStringLiteral("\"Parse as is\": every line is a data row");
    case ETopic::TableSearched:
        return QStringLiteral("looked for the header in %1 lines").arg(f.Count);
    case ETopic::HeaderScore:
        return QStringLiteral("%1 holds %2 header words and no value").arg(Line(f.Line)).arg(f.Count);
    case ETopic::TableAfterOpening:
        return QStringLiteral("%1 is the first dated row after an opening balance").arg(Line(f.Line));
    case ETopic::HeaderRow:
        if (f.Line < 0) return QStringLiteral("no header: %1").arg(f.Text);
        if (f.Holds) return QStringLiteral("%1 is a header").arg(Line(f.Line));
        return QStringLiteral("%1 is no header (%2)").arg(Line(f.Line), f.Text);
    case ETopic::Column:
        return QStringLiteral("%1 = %2: %3 (%4)").arg(ProfileKeyOf(f.Field), Column(f), f.Text, Line(f.Line));
    case ETopic::BothDirections:
        return QStringLiteral("%1 = %2: the caption names both directions (%3)")
            .arg(ProfileKeyOf(f.Field), Column(f), Line(f.Line));
    case ETopic::ColumnWithdrawn:
        return QStringLiteral("%1 = %2 given up: %3 holds %4")
            .arg(ProfileKeyOf(f.Field), Column(f), Line(f.Line), Quoted(f.Text));
    case ETopic::SingleAmount:
        return QStringLiteral("AMOUNT = %1 alone: the balance %2 agrees on %3 of %4 rows")
            .arg(Column(f), Quoted(f.Text))
            .arg(f.Count)
            .arg(f.Total);
    case ETopic::SwapInOut:
        return QStringLiteral("IN and OUT trade columns: the balance %1 agrees on %2 of %3 rows")
            .arg(Quoted(f.Text))
            .arg(f.Count)
            .arg(f.Total);
    case ETopic::AllAssigned:
        return QStringLiteral("all %1 columns have a field by %2").arg(f.Count).arg(Line(f.Line));
    case ETopic::DateOrder:
        if (f.Total == 0)
            return QStringLiteral("%1 reads only as %2 (%3)").arg(Column(f), f.Text, Line(f.Line));
        if (f.Text.isEmpty())
            return QStringLiteral("%1: %2 of %3 dates read in more than one order (from %4)")
                .arg(Column(f))
                .arg(f.Count)
                .arg(f.Total)
                .arg(Line(f.Line));
        return QStringLiteral("%1: %2 of %3 dates read only as %4 (from %5)")
            .arg(Column(f))
            .arg(f.Count)
            .arg(f.Total)
            .arg(f.Text, Line(f.Line));
    case ETopic::Sign:
        if (f.Text == QLatin1String("in and out"))
            return QStringLiteral("money in and money out have columns of their own");
        if (f.Text == QLatin1String("indicator"))
            return QStringLiteral("the indicator column %1 gives the direction").arg(Column(f));
        return QStringLiteral("%1 of %2 amounts in %3 are negative").arg(f.Count).arg(f.Total).arg(Column(f));
    case ETopic::SkippedRow:
        return QStringLiteral("%1: %2").arg(Line(f.Line), f.Text);
    }
    return QString();
}

} // namespace

std::vector<const TFinding*> TDetectionRecord::Of(EEvidence kind) const {
    std::vector<const TFinding*> list;
    for (const TFinding& f : FFindings)
        if (f.Kind == kind) list.push_back(&f);
    return list;
}

const TFinding* TDetectionRecord::ColumnFinding(QString TCSVConfig::*field) const {
    const TFinding* last = nullptr;
    for (const TFinding& f : FFindings)
        if (f.Topic == ETopic::Column && f.Field == field) last = &f;
    return last;
}

QStringList TDetectionRecord::Describe() const {
    QStringList lines;
    for (const TFinding& f : FFindings)
        lines.append(QLatin1String(EvidenceName(f.Kind)) + QLatin1String(": ") + tallyrix::Describe(f));
    return lines;
}

} // namespace tallyrix
