/*
 * Detects the CSV layout of a statement by feeding evidence units in turn into one
 * TDetectionRecord and re-applying the decision to the config after each unit, so each later unit
 * reads the layout that the earlier findings decided. The separate entry points run one unit on a
 * fresh record and return its decision: separator, table start, header row, header words, value
 * shapes and balance proof. A process-wide flag records whether body detection is turned off. Row
 * signatures reduce a row to one letter per cell.
 */
#include "detect/Detection.h"

#include "detect/AmountFormatEvidence.h"
#include "detect/BalanceEvidence.h"
#include "detect/DateOrderEvidence.h"
#include "detect/DetectionDecision.h"
#include "detect/HeaderLineEvidence.h"
#include "detect/HeaderWordsEvidence.h"
#include "detect/SeparatorEvidence.h"
#include "detect/SignEvidence.h"
#include "detect/ValueShapeEvidence.h"
#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "platform/Regional.h"
#include "rows/CSVParser.h"

#include <cmath>

namespace tallyrix {
namespace {

// Shared by every caller in the process; it is set and read only through the two functions below.
bool gNoBodyDetection = false;

// True when any of the three money fields is mapped; used to tell whether header captions named
// the money columns.
bool AnyAmount(const TCSVConfig& c) {
    return !c.AmountField.isEmpty() || !c.AmountInField.isEmpty() || !c.AmountOutField.isEmpty();
}

} // namespace

void SetNoBodyDetection(bool flag) {
    gNoBodyDetection = flag;
}

bool NoBodyDetection() {
    return gNoBodyDetection;
}

// One letter per cell: D for a date in the current date format, F for an amount with a fraction or
// a decimal mark, N for a whole amount, S for other text, and emptyLetter for an empty cell. The
// date test comes first, so a cell that reads as both a date and a number counts as D.
void GetRowSignature(const QStringList& cells, const QString& emptyLetter, QString& signature) {
    signature.clear();
    const QString format = TDateHelper::GetCurrentDateFormat();
    const QChar decimal = TRegional::DecimalSeparator();
    for (const QString& raw : cells) {
        const QString cell = raw.trimmed();
        if (cell.isEmpty()) {
            signature += emptyLetter;
            continue;
        }
        double date = 0;
        if (TDateHelper::ConvertDate(cell, date, format, 0)) {
            signature += u'D';
            continue;
        }
        double value = 0;
        if (TryParseAmount(cell, value, true)) {
            // '5.00' parses to a whole value but still gives F because of its point; the local
            // decimal mark also counts when it is not a point.
            const bool fraction = value != std::trunc(value) || cell.contains(u'.') ||
                                  (decimal != u'.' && cell.contains(decimal));
            signature += fraction ? u'F' : u'N';
            continue;
        }
        signature += u'S';
    }
}

QChar DetectFieldSeparator(const QStringList& lines, QChar defaultSeparator) {
    TDetectionRecord record;
    TSeparatorEvidence::Add(lines, defaultSeparator, record);
    return TDetectionDecision::Separator(record, defaultSeparator);
}

int FindHeaderLine(const QStringList& lines, QChar separator) {
    TDetectionRecord record;
    THeaderLineEvidence::AddTableStart(lines, separator, record);
    // StartLine is one-based, so subtracting one gives a zero-based index; max keeps the result at
    // 0 when StartLine is 0 or below.
    return std::max(0, TDetectionDecision::StartLine(record) - 1);
}

bool LooksLikeHeader(const QStringList& lines, QChar separator, int startLine) {
    TDetectionRecord record;
    THeaderLineEvidence::AddHeaderRow(lines, separator, std::max(1, startLine), record);
    // The answer is the Holds flag of the record's last finding.
    return record.Findings().back().Holds;
}

bool DetectColumnsFromHeader(const QStringList& lines, TCSVConfig& config) {
    // The copy is taken first so that ClearCSVConfigFields gets the unchanged layout as its source
    // while config is its target.
    const TCSVConfig layout = config;
    ClearCSVConfigFields(layout, config);
    TDetectionRecord record;
    THeaderWordsEvidence::Add(lines, config, record);
    TDetectionDecision::Apply(record, config);
    QStringList mapped;
    CollectMappedColumns(config, mapped);
    // Success means at least one field ended up mapped after the decision.
    return !mapped.isEmpty();
}

bool DetectColumnsFromBody(const QStringList& lines, TCSVConfig& config) {
    TDetectionRecord record;
    // Returns what the value-shape unit reports, not whether anything was mapped.
    const bool all = TValueShapeEvidence::Add(lines, config, record);
    TDetectionDecision::Apply(record, config);
    return all;
}

void detail::ProveAmountsByBalance(const QStringList& lines, TCSVConfig& config, bool amountsNamed) {
    TDetectionRecord record;
    TBalanceEvidence::Add(lines, config, amountsNamed, record);
    TDetectionDecision::Apply(record, config);
}

void CollectMappedColumns(const TCSVConfig& c, QStringList& list) {
    const QString* fields[] = {
        &c.DateField,
        &c.MemoField,
        &c.CheckField,
        &c.AmountField,
        &c.AmountInField,
        &c.AmountOutField,
        &c.ReferenceField,
        &c.Reference2Field,
        &c.AccountField,
        &c.AccountIDField,
        &c.AccountTypeField,
        &c.AddressField,
        &c.CategoryField,
        &c.TagField,
        &c.ClassField,
        &c.IIFTypeField,
        &c.Memo2Field,
        &c.ClearedField,
        &c.ReimbursedField,
        &c.InvestmentActionField,
        &c.SecurityNameField,
        &c.PriceField,
        &c.QuantityField,
        &c.CommissionField,
        &c.AmountTransferredField,
        &c.CurrencyField,
        &c.BankIDField,
        &c.ColumnTypeField,
        &c.Split1Field,
        &c.Split2Field,
        &c.Split3Field,
        &c.Split4Field,
        &c.Split5Field,
        &c.Split6Field,
        &c.Split7Field,
        &c.Split8Field,
        &c.BalanceField,
        &c.NameField,
        &c.NameTypeField,
        &c.EntryField,
        &c.AdjustmentField,
        &c.BillableField,
        &c.DescriptionField,
        &c.NotesField,
        &c.ParentAccountNameField,
        &c.ParentAccountIDField,
        &c.ParentAccountTypeField,
        &c.ParentClassField,
        &c.InvItemFIeld,
        &c.TickerField,
    };
    // Only non-empty fields are appended, in the fixed order above; a column mapped to two fields
    // appears twice.
    for (const QString* field : fields)
        if (!field->isEmpty()) list.append(*field);
}

void DetectCSVConfig(const QStringList& lines, const QString& dateFormat, TCSVConfig& config,
                     TDetectionRecord* record) {
    TDetectionRecord own;
    // With no record passed in, the findings go to a local record and are discarded with it.
    TDetectionRecord& r = record ? *record : own;
    r.Clear();
    ResetCSVConfig(config);
    config.CDateFormat = dateFormat;
    // Each unit reads the layout and the fields decided from the findings before it.
    const TCSVConfig start = config;
    // Each decision starts again from the reset config with its date format, so the whole record
    // decides every time instead of being layered on the previous result.
    auto decided = [&] {
        config = start;
        TDetectionDecision::Apply(r, config);
    };

    TSeparatorEvidence::Add(lines, TRegional::ListSeparator(), r);
    decided();
    THeaderLineEvidence::AddTableStart(lines, config.CFieldSeparator, r);
    decided();
    THeaderLineEvidence::AddHeaderRow(lines, config.CFieldSeparator, config.StartLine, r);
    decided();
    if (config.CHasHeader) {
        THeaderWordsEvidence::Add(lines, config, r);
        decided();
    }
    // Taken before the value shapes run, so only money columns that a header caption mapped count
    // as named.
    const bool amountsNamed = config.CHasHeader && AnyAmount(config);
    TValueShapeEvidence::Add(lines, config, r);
    decided();
    TBalanceEvidence::Add(lines, config, amountsNamed, r);
    decided();
    // How the amounts of the decided money columns are written: in whole units or not.
    TBalanceEvidence::AddUnits(lines, config, r);
    // There is no decided() between the two units: the amount-format unit reads AddUnits'
    // BalanceUnits finding from the record, and both units see the same config.
    TAmountFormatEvidence::Add(lines, config, r);
    decided();
    // What the decided columns show beyond the mapping, for whoever reads the record.
    if (record) {
        // These units run only for a caller that keeps the record; their findings are not applied
        // to the config.
        TDateOrderEvidence::Add(lines, config, r);
        TSignEvidence::Add(lines, config, r);
    }
}

} // namespace tallyrix
