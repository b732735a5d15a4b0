#include "detect/ValueShapeEvidence.h"

#include "detect/Detection.h"
#include "detect/DetectionKeywords.h"
#include "detect/LineCells.h"
#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "platform/Regional.h"
#include "rows/CSVParser.h"
#include "rows/CSVRow.h"

#include <QHash>
#include <QSet>
#include <cstdint>
#include <utility>
#include <vector>

namespace tallyrix {
namespace {

using detail::HasAsciiDigit;
using detail::HasTwoDecimals;
using detail::Position;
using detail::ReadCell;

// Opening-balance lines named in the record; a file may hold many.
constexpr int kMaxSkippedFindings = 16;

// What body detection reads from a cell (trimmed and upper-cased): whether the date parser, in the
// detection's format, reads it as a date; whether it is a strict amount after normalising; and
// whether that amount has two characters after its first point or comma (or, with a decimal comma
// system, after its decimal separator, counted on the cell).
//
// Statements repeat their descriptions, and a text with digits must go through the date parser
// even when only the parse's side effect counts (a date readable one way only confirms a day/month
// order), so the readings of a text are remembered. A parse that confirms an order is not: it runs
// again each time the text comes, in order. A parse that confirms nothing has no effect beyond its
// verdict. The verdicts depend on the dot flag, which the line splitter may turn off during a run;
// the decimal separator and the year for dates without one stay as they are.
class TCellReader {
public:
    TCellReader(QString format, QChar decimal) : FFormat(std::move(format)), FDecimal(decimal) {}

    // Before the cells of a row: the dot flag, which only the line splitter changes.
    void BeginRow() {
        const bool dots = TDateHelper::IsDotConsideredAsSeparator();
        if (dots != FDots) {
            FKnown.clear();
            FDots = dots;
        }
    }

    void Read(const QString& cell) {
        FCell = &cell;
        FNumber = -1;
        if (detail::CannotReadAsDate(QStringView(cell), FDots)) {
            FDate = false;
            return;
        }
        const auto known = FKnown.constFind(cell);
        if (known != FKnown.cend()) {
            FDate = known->Date;
            FNumber = known->Number;
            FTwoDecimals = known->TwoDecimals;
            return;
        }
        // The confirmed order is set aside so that a confirmation shows even when it repeats it.
        const QString confirmed = TDateHelper::ConfirmedDateFormat();
        TDateHelper::SetConfirmedDateFormat(QString());
        double date = 0;
        FDate = detail::ReadDateText(cell, date, FFormat);
        if (!TDateHelper::ConfirmedDateFormat().isEmpty()) {
            FConfirmed = true;
            return;
        }
        TDateHelper::SetConfirmedDateFormat(confirmed);
        if (FKnown.size() >= kCapacity || cell.size() > kLongest) return;
        const bool number = Number();
        FKnown.insert(QString(cell.constData(), cell.size()), TReading{FDate, number, FTwoDecimals});
    }

    bool Date() const { return FDate; }

    // Whether a reading since the last call confirmed a day/month order.
    bool TakeConfirmation() { return std::exchange(FConfirmed, false); }

    bool Number() {
        if (FNumber >= 0) return FNumber == 1;
        if (detail::IsPlainAmount(*FCell)) {
            FNumber = 1;
            FTwoDecimals = true;
        } else if (!HasAsciiDigit(*FCell)) {
            // Normalising removes and moves characters but brings in no digit, and a number
            // needs one.
            FNumber = 0;
        } else {
            const QString normalized = NormalizeAmountText(*FCell);
            double value = 0;
            FNumber = TryParseAmount(normalized, value, true) ? 1 : 0;
            FTwoDecimals = HasTwoDecimals(normalized, FCell->size(), FDecimal);
        }
        return FNumber == 1;
    }

    // Only after Number() gave true.
    bool TwoDecimals() const { return FTwoDecimals; }

private:
    struct TReading {
        bool Date;
        bool Number;
        bool TwoDecimals;
    };
    static constexpr qsizetype kCapacity = 16384;
    static constexpr qsizetype kLongest = 160;
    QString FFormat;
    QChar FDecimal;
    QHash<QString, TReading> FKnown;
    bool FDots = TDateHelper::IsDotConsideredAsSeparator();
    const QString* FCell = nullptr;
    bool FDate = false;
    int FNumber = -1;
    bool FTwoDecimals = false;
    bool FConfirmed = false;
};

} // namespace

bool TValueShapeEvidence::Add(const QStringList& lines, const TCSVConfig& context, TDetectionRecord& record) {
    // The fields found so far; the unit works on its own copy and records what it assigns.
    TCSVConfig config = context;
    QStringList names;
    if (lines.isEmpty() || !GetColumnNames(lines, names, config)) return false;
    const qsizetype firstData = detail::FirstDataLine(config);
    if (firstData >= lines.size()) return false;

    const detail::TDetectionKeywords& k = detail::DetectionKeywords();
    const qsizetype columns = names.size();
    QStringList used;
    CollectMappedColumns(config, used);
    // What the names say, worked out once per column: whether a text there may be the memo, and
    // whether an indicator column there is a bank code column that keeps it.
    std::vector<char> typeName(columns);
    std::vector<char> valueName(columns);
    std::vector<char> bankCode(columns);
    static const QString typeWord = QStringLiteral("\"TYPE\"");
    static const QString valueWords = QStringLiteral("\"FLAG\",\"AMOUNT\",\"DATE\"");
    for (qsizetype c = 0; c < columns; ++c) {
        typeName[c] = detail::ContainsKeyword(names[c], typeWord);
        valueName[c] = detail::ContainsKeyword(names[c], valueWords);
        const QString upperName = names[c].toUpper();
        bankCode[c] = upperName.contains(QLatin1String("BAI")) || upperName.contains(QLatin1String("CODE"));
    }
    // Whether used holds the column's name, and whether it is the indicator column; brought up to
    // date whenever either list changes, which happens a few times per run at most.
    std::vector<char> usedColumn(columns);
    std::vector<char> indicatorColumn(columns);
    auto refresh = [&] {
        for (qsizetype c = 0; c < columns; ++c) {
            usedColumn[c] = used.contains(names[c], Qt::CaseInsensitive);
            indicatorColumn[c] = names[c].compare(config.ColumnTypeField, Qt::CaseInsensitive) == 0;
        }
    };
    refresh();
    auto found = [&](ETopic topic, QString TCSVConfig::*field, qsizetype c, qsizetype line,
                     EStrength strength, const QString& why) {
        TFinding f;
        f.Kind = EEvidence::ValueShapes;
        f.Topic = topic;
        f.Strength = strength;
        f.Field = field;
        f.Column = static_cast<int>(c);
        f.ColumnName = names[c];
        f.Line = static_cast<int>(line);
        f.Text = why;
        record.Add(std::move(f));
    };
    auto use = [&](qsizetype c, QString TCSVConfig::*field, qsizetype line, EStrength strength,
                   const QString& why) {
        config.*field = names[c];
        used.append(names[c]);
        refresh();
        found(ETopic::Column, field, c, line, strength, why);
    };
    int skipped = 0;

    // The lengths of the indicator words rule most cells out before the words are looked up; the
    // words of many languages are looked up in a set.
    std::uint64_t indicatorLengths = 0;
    for (const QString& word : k.IndicatorValues)
        indicatorLengths |= word.size() < 64 ? std::uint64_t(1) << word.size() : 0;
    const QSet<QString> indicatorWords(k.IndicatorValues.cbegin(), k.IndicatorValues.cend());
    auto isIndicatorWord = [&](const QString& text) {
        return (text.size() >= 64 || (indicatorLengths >> text.size() & 1) != 0) &&
               indicatorWords.contains(text);
    };
    std::uint64_t columnIndicatorLengths = 0;
    for (const QString& word : k.IndicatorColumnValues)
        columnIndicatorLengths |= word.size() < 64 ? std::uint64_t(1) << word.size() : 0;
    const QSet<QString> columnIndicatorWords(k.IndicatorColumnValues.cbegin(),
                                             k.IndicatorColumnValues.cend());
    auto keepsIndicatorColumn = [&](const QString& text) {
        return (text.size() >= 64 || (columnIndicatorLengths >> text.size() & 1) != 0) &&
               columnIndicatorWords.contains(text);
    };

    // The amount fields are only assigned after the last row.
    const bool amountMapped =
        !config.AmountField.isEmpty() || !config.AmountInField.isEmpty() || !config.AmountOutField.isEmpty();
    int first = -1;
    int second = -1;
    int bestText = -1;
    qsizetype firstLine = -1;
    qsizetype secondLine = -1;
    qsizetype bestLine = -1;
    qsizetype bestLength = 0;
    bool indicatorDropped = false;
    bool orderConfirmed = false;
    TCellReader reader(TDateHelper::GetCurrentDateFormat(), TRegional::DecimalSeparator());
    QStringList split;
    detail::TLineCells row;
    QString cell;
    for (qsizetype i = firstData; i < lines.size(); ++i) {
        if (detail::ContainsOpeningBalance(lines[i])) {
            if (++skipped <= kMaxSkippedFindings) {
                TFinding f;
                f.Kind = EEvidence::NonTransactionRows;
                f.Topic = ETopic::SkippedRow;
                f.Line = static_cast<int>(i);
                f.Text = QStringLiteral("opening balance");
                record.Add(std::move(f));
            }
            continue;
        }
        if (TDateHelper::IsDotConsideredAsSeparator()) {
            // While dots count as date separators SplitCSVLine tests its cells for dates (the
            // first one written with "/" or "-" turns dots off), so that one splits the line.
            SplitCSVLine(lines[i], split, config.CFieldSeparator);
            row.Cells.assign(split.cbegin(), split.cend());
        } else {
            detail::SplitLineCells(lines[i], config.CFieldSeparator, row);
        }
        reader.BeginRow();
        // Cells past the end of a short row are empty and skipped like any empty cell.
        const qsizetype present = std::min(static_cast<qsizetype>(row.Cells.size()), columns);
        bool amountSeen = false;
        for (qsizetype c = 0; c < present; ++c) {
            // A used column matters only while it is the indicator column.
            if (usedColumn[c] && !indicatorColumn[c]) continue;
            if (row.Cells[c].isEmpty()) continue;
            ReadCell(row.Cells[c], cell);
            if (cell.isEmpty()) continue;
            if (usedColumn[c]) {
                // An indicator column found by its name whose values are no indicator words is
                // given up (bank transaction code columns keep it).
                if (!bankCode[c] && !keepsIndicatorColumn(cell)) {
                    found(ETopic::ColumnWithdrawn, &TCSVConfig::ColumnTypeField, c, i, EStrength::Likely,
                          cell);
                    config.ColumnTypeField.clear();
                    used.removeOne(names[c]);
                    indicatorDropped = true;
                    refresh();
                }
                if (usedColumn[c]) continue;
            }

            reader.Read(cell);
            if (reader.TakeConfirmation() && !orderConfirmed) {
                orderConfirmed = true;
                TFinding f;
                f.Kind = EEvidence::DateOrder;
                f.Topic = ETopic::DateOrder;
                f.Strength = EStrength::Strong;
                f.Column = static_cast<int>(c);
                f.ColumnName = names[c];
                f.Line = static_cast<int>(i);
                f.Text = TDateHelper::ConfirmedDateFormat();
                record.Add(std::move(f));
            }
            if (reader.Date()) {
                if (config.DateField.isEmpty())
                    use(c, &TCSVConfig::DateField, i, EStrength::Likely, QStringLiteral("a date"));
                continue;
            }

            if (!amountMapped && !(first >= 0 && second >= 0) && !amountSeen && reader.Number()) {
                // Two decimals, or the column right after the first amount column (money out,
                // then money in).
                if (reader.TwoDecimals() || (first >= 0 && c >= 1 && c - 1 == first)) {
                    if (c != first && c != second) {
                        if (first < 0) {
                            first = static_cast<int>(c);
                            firstLine = i;
                        } else if (second < 0) {
                            second = static_cast<int>(c);
                            secondLine = i;
                        }
                    }
                    amountSeen = true;
                }
                continue;
            }

            if (cell.size() == 1 && cell.front() == u'*') {
                if (config.ClearedField.isEmpty())
                    use(c, &TCSVConfig::ClearedField, i, EStrength::Likely, QStringLiteral("*"));
                continue;
            }
            if (cell.size() == 3 && config.CurrencyField.isEmpty() && k.CurrencyValues.contains(cell))
                continue;
            if ((first >= 0 || second >= 0 || amountMapped) && config.ColumnTypeField.isEmpty() &&
                !indicatorDropped && isIndicatorWord(cell)) {
                use(c, &TCSVConfig::ColumnTypeField, i, EStrength::Likely, cell);
                continue;
            }
            // The longest text is the memo, unless the values or the name say otherwise. The cell
            // did not read as a date above, which is the same test as TDateHelper::IsDate.
            // Only a longer text can change the choice, so the costlier tests come last.
            if (!config.MemoField.isEmpty() || !config.NameField.isEmpty() || cell.size() <= bestLength)
                continue;
            if ((typeName[c] && !indicatorDropped) || valueName[c]) continue;
            if (reader.Number() || IsLargeExponentNumber(cell)) continue;
            bestLength = cell.size();
            bestText = static_cast<int>(c);
            bestLine = i;
        }
        if (used.size() >= columns) {
            TFinding f;
            f.Kind = EEvidence::ValueShapes;
            f.Topic = ETopic::AllAssigned;
            f.Line = static_cast<int>(i);
            f.Count = columns;
            record.Add(std::move(f));
            return true;
        }
    }

    // The first amount column with two decimals and the one after it: money out, then money in.
    const QString amount = QStringLiteral("amounts with two decimals");
    if (first >= 0 && second >= 0) {
        use(first, &TCSVConfig::AmountOutField, firstLine, EStrength::Likely, amount);
        use(second, &TCSVConfig::AmountInField, secondLine, EStrength::Likely, amount);
    } else if (first >= 0) {
        use(first, &TCSVConfig::AmountField, firstLine, EStrength::Likely, amount);
    }
    if (config.MemoField.isEmpty() && bestText >= 0)
        found(ETopic::Column, &TCSVConfig::MemoField, bestText, bestLine, EStrength::Hint,
              QStringLiteral("the longest text"));
    return false;
}

bool detail::DetectColumnsFromBodyReference(const QStringList& lines, TCSVConfig& config) {
    QStringList names;
    if (lines.isEmpty() || !GetColumnNames(lines, names, config)) return false;
    const qsizetype firstData = detail::FirstDataLine(config);
    if (firstData >= lines.size()) return false;

    const TDetectionKeywords& k = DetectionKeywords();
    QStringList used;
    CollectMappedColumns(config, used);
    auto use = [&](qsizetype c, QString& field) {
        field = names[c];
        used.append(names[c]);
    };
    int first = -1;
    int second = -1;
    int bestText = -1;
    qsizetype bestLength = 0;
    bool indicatorDropped = false;
    const QString format = TDateHelper::GetCurrentDateFormat();
    const QChar decimal = TRegional::DecimalSeparator();
    QStringList cells;
    for (qsizetype i = firstData; i < lines.size(); ++i) {
        if (ContainsKeyword(lines[i], OpeningBalanceKeyword())) continue;
        SplitCSVLine(lines[i], cells, config.CFieldSeparator);
        while (cells.size() < names.size())
            cells.append(QString());
        bool amountSeen = false;
        for (qsizetype c = 0; c < names.size(); ++c) {
            const QString& name = names[c];
            const QString cell = cells[c].trimmed().toUpper();
            if (cell.isEmpty()) continue;
            if (used.contains(name, Qt::CaseInsensitive) &&
                name.compare(config.ColumnTypeField, Qt::CaseInsensitive) == 0 &&
                !k.IndicatorColumnValues.contains(cell)) {
                const QString upperName = name.toUpper();
                if (!upperName.contains(QLatin1String("BAI")) && !upperName.contains(QLatin1String("CODE"))) {
                    config.ColumnTypeField.clear();
                    used.removeOne(name);
                    indicatorDropped = true;
                }
            }
            if (used.contains(name, Qt::CaseInsensitive)) continue;

            const QString normalized = NormalizeAmountText(cell);
            double value = 0;
            const bool number = TryParseAmount(normalized, value, true);

            double date = 0;
            if (ReadDateText(cell, date, format)) {
                if (config.DateField.isEmpty()) use(c, config.DateField);
                continue;
            }

            const bool amountMapped = !config.AmountField.isEmpty() || !config.AmountInField.isEmpty() ||
                                      !config.AmountOutField.isEmpty();
            if (!amountMapped && number && !(first >= 0 && second >= 0) && !amountSeen) {
                const qsizetype twoBack = normalized.size() - 2;
                // A mark must be there: a two-character number ("10", a record type) has none.
                bool candidate = twoBack > 0 && (twoBack == Position(normalized, u'.') ||
                                                 twoBack == Position(normalized, u','));
                if (!candidate) candidate = first >= 0 && c >= 1 && c - 1 == first;
                if (!candidate)
                    candidate = decimal != u'.' && cell.size() - 2 > 0 &&
                                cell.size() - 2 == Position(normalized, decimal);
                if (candidate) {
                    if (c != first && c != second) {
                        if (first < 0)
                            first = static_cast<int>(c);
                        else if (second < 0)
                            second = static_cast<int>(c);
                    }
                    amountSeen = true;
                }
                continue;
            }

            if (cell == u"*") {
                if (config.ClearedField.isEmpty()) use(c, config.ClearedField);
                continue;
            }
            if (cell.size() == 3 && k.CurrencyValues.contains(cell) && config.CurrencyField.isEmpty())
                continue;
            if (k.IndicatorValues.contains(cell) && (amountMapped || first >= 0 || second >= 0) &&
                config.ColumnTypeField.isEmpty() && !indicatorDropped) {
                use(c, config.ColumnTypeField);
                continue;
            }
            const bool notText = number || TDateHelper::IsDate(cell) || IsLargeExponentNumber(cell) ||
                                 (ContainsKeyword(name, QStringLiteral("\"TYPE\"")) && !indicatorDropped) ||
                                 ContainsKeyword(name, QStringLiteral("\"FLAG\",\"AMOUNT\",\"DATE\"")) ||
                                 !config.MemoField.isEmpty() || !config.NameField.isEmpty();
            if (!notText && cell.size() > bestLength) {
                bestLength = cell.size();
                bestText = static_cast<int>(c);
            }
        }
        if (used.size() >= names.size()) return true;
    }

    if (first >= 0 && second >= 0) {
        use(first, config.AmountOutField);
        use(second, config.AmountInField);
    } else if (first >= 0) {
        use(first, config.AmountField);
    }
    if (config.MemoField.isEmpty() && bestText >= 0) config.MemoField = names[bestText];
    return false;
}

} // namespace tallyrix
