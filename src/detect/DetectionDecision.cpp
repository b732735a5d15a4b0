#include "detect/DetectionDecision.h"

#include <utility>

namespace tallyrix {

QChar TDetectionDecision::Separator(const TDetectionRecord& record, QChar fallback) {
    const TFinding* best = nullptr;
    for (const TFinding* f : record.Of(EEvidence::Separator))
        if (!best || f->Count > best->Count) best = f;
    return best ? best->Separator : fallback;
}

int TDetectionDecision::StartLine(const TDetectionRecord& record) {
    bool searched = false;
    const TFinding* header = nullptr;  // the line with the most header words, the first on a tie
    const TFinding* opening = nullptr; // the first dated row after an opening-balance line
    for (const TFinding* f : record.Of(EEvidence::HeaderLine)) {
        if (f->Topic == ETopic::ParseAsIs) return 0;
        if (f->Topic == ETopic::TableSearched) searched = true;
        if (f->Topic == ETopic::HeaderScore && (!header || f->Count > header->Count)) header = f;
        if (f->Topic == ETopic::TableAfterOpening && !opening) opening = f;
    }
    if (!searched) return -1;
    if (header) return header->Line + 1;
    return opening ? opening->Line + 1 : 1;
}

EAmountUnits TDetectionDecision::AmountUnits(const TDetectionRecord& record, const TFinding** unsure) {
    bool grouped = false;
    bool decimals = false;
    const TFinding* twoWays = nullptr;
    bool wholeNamed = false;
    bool otherNamed = false;
    bool balanceWhole = false;
    bool balanceUsual = false;
    for (const TFinding& f : record.Findings()) {
        switch (f.Topic) {
        case ETopic::AmountGrouping:
            grouped = true;
            decimals = decimals || !f.Holds;
            if (!twoWays && !f.Text.isEmpty()) twoWays = &f;
            break;
        case ETopic::StatedCurrency:
            (f.Holds ? wholeNamed : otherNamed) = true;
            break;
        case ETopic::BalanceUnits:
            (f.Holds ? balanceWhole : balanceUsual) = true;
            break;
        default:
            break;
        }
    }
    // Amounts with decimals beside the grouped ones: the column is read as it always was.
    if (!grouped || decimals) return EAmountUnits::Usual;
    const bool whole = (wholeNamed && !otherNamed) || balanceWhole;
    if (whole && !balanceUsual) return EAmountUnits::Whole;
    if (!twoWays || (balanceUsual && !whole)) return EAmountUnits::Usual;
    if (unsure) *unsure = twoWays;
    return EAmountUnits::Unsure;
}

void TDetectionDecision::Apply(const TDetectionRecord& record, TCSVConfig& config) {
    // The layout: separator, the line where the table begins (1-based; 0 reads every line as data)
    // and whether that line is a header.
    if (!record.Of(EEvidence::Separator).empty())
        config.CFieldSeparator = Separator(record, config.CFieldSeparator);
    const int start = StartLine(record);
    if (start >= 0) config.StartLine = start;
    const TFinding* headerRow = nullptr;
    for (const TFinding* f : record.Of(EEvidence::HeaderLine))
        if (f->Topic == ETopic::HeaderRow) headerRow = f;
    if (headerRow) config.CHasHeader = headerRow->Holds;

    // Captions. Money in and money out both named: no single amount column. An amount column
    // named: a lone money-in or money-out caption beside it ("Receipt") names something else.
    // A lone money-in or money-out column ("Withdrawals") carries both directions. A fee column
    // alone is no split: the gross amount must be there too.
    auto named = [&record](QString TCSVConfig::*field) -> const TFinding* {
        for (const TFinding* f : record.Of(EEvidence::HeaderWords))
            if (f->Topic == ETopic::Column && f->Field == field) return f;
        return nullptr;
    };
    const TFinding* in = named(&TCSVConfig::AmountInField);
    const TFinding* out = named(&TCSVConfig::AmountOutField);
    const TFinding* amount = named(&TCSVConfig::AmountField);
    if (in && out)
        amount = nullptr;
    else if (amount)
        in = out = nullptr;
    if ((in != nullptr) != (out != nullptr) && !amount) {
        amount = in ? in : out;
        in = out = nullptr;
    }
    const bool splits = named(&TCSVConfig::Split1Field) && named(&TCSVConfig::Split2Field);
    for (const TFinding* f : record.Of(EEvidence::HeaderWords)) {
        if (f->Topic != ETopic::Column) continue;
        if (f->Field == &TCSVConfig::AmountInField || f->Field == &TCSVConfig::AmountOutField ||
            f->Field == &TCSVConfig::AmountField)
            continue;
        if ((f->Field == &TCSVConfig::Split1Field || f->Field == &TCSVConfig::Split2Field) && !splits)
            continue;
        config.*f->Field = f->ColumnName;
    }
    // An indicator caption naming both directions ("Credit Debit Indicator") beats a generic one
    // ("Transaction Type", which often holds bank codes such as POS or ACH that say nothing about
    // the direction): the column whose caption promises debit and credit words carries them.
    for (const TFinding* f : record.Of(EEvidence::HeaderWords))
        if (f->Topic == ETopic::BothDirections) config.*f->Field = f->ColumnName;
    if (in) config.AmountInField = in->ColumnName;
    if (out) config.AmountOutField = out->ColumnName;
    if (amount) config.AmountField = amount->ColumnName;
    // Several date columns: the booking date is the date of the transaction in the books; the value
    // date serves only when no other column holds dates.
    if (const TFinding* date = named(&TCSVConfig::DateField)) {
        auto dateKind = [&record](const QString& column) {
            for (const TFinding* f : record.Of(EEvidence::HeaderWords))
                if (f->Topic == ETopic::DateColumn && f->ColumnName == column) return f->Text;
            return QString();
        };
        auto firstOfKind = [&record](auto wanted) -> const TFinding* {
            for (const TFinding* f : record.Of(EEvidence::HeaderWords))
                if (f->Topic == ETopic::DateColumn && wanted(f->Text)) return f;
            return nullptr;
        };
        const QString kind = dateKind(date->ColumnName);
        const TFinding* better = nullptr;
        if (kind == QLatin1String("value") || kind == QLatin1String("transaction"))
            better = firstOfKind([](const QString& k) { return k == QLatin1String("booking"); });
        if (!better && kind == QLatin1String("value"))
            better = firstOfKind([](const QString& k) { return k != QLatin1String("value"); });
        if (better) config.DateField = better->ColumnName;
    }

    // Values: each fills a field the captions left open (the unit looked only at those), or takes
    // back an indicator caption whose values are no indicator words.
    bool allAssigned = false;
    for (const TFinding* f : record.Of(EEvidence::ValueShapes)) {
        if (f->Topic == ETopic::Column) config.*f->Field = f->ColumnName;
        if (f->Topic == ETopic::ColumnWithdrawn) (config.*f->Field).clear();
        if (f->Topic == ETopic::AllAssigned) allAssigned = true;
    }
    // The running balance: the column it proves is the amount; the balance column stays unmapped
    // (it may be the balance before the row's transaction).
    for (const TFinding* f : record.Of(EEvidence::BalanceProof)) {
        if (f->Topic == ETopic::Column) config.*f->Field = f->ColumnName;
        if (f->Topic == ETopic::SwapInOut) std::swap(config.AmountInField, config.AmountOutField);
        if (f->Topic == ETopic::SingleAmount) {
            config.AmountField = f->ColumnName;
            config.AmountInField.clear();
            config.AmountOutField.clear();
        }
    }

    // The amounts in whole units, where the file's evidence agrees on it.
    if (!record.Of(EEvidence::AmountFormat).empty())
        config.WholeUnitAmounts = AmountUnits(record) == EAmountUnits::Whole;

    // A header names the columns: the mapping stands without review. Without one only when every
    // column found a field.
    if (headerRow) config.ReadyWithoutReview = config.CHasHeader || allAssigned;
}

} // namespace tallyrix
