/*
 * Supplies what the column-mapping dialog shows and reads back: a fixed table pairing each
 * chooser's caption and object name with the config member it sets, and conversions between a
 * config's column names and chooser item indexes. Item 0 of every chooser is "Do not use", so an
 * index is a column's position plus one, and ChooserIndex and ChooserValue undo each other for
 * names in the list. The output account type and currency lists turn a stored value into a
 * preselected item, falling back to the first.
 */
#include "rows/CSVMapper.h"

#include "qbo/CurrencyList.h"

#include <algorithm>

namespace tallyrix {

const std::vector<TMapperField>& TCSVMapperLogic::Fields() {
    // Built once, on the first call; the eight split rows and Balance are appended after the fixed
    // entries so the vector follows dialog order.
    static const std::vector<TMapperField> fields = [] {
        std::vector<TMapperField> f = {
            {QStringLiteral("Date"), QStringLiteral("DateField"), &TCSVConfig::DateField},
            {QStringLiteral("Memo"), QStringLiteral("MemoField"), &TCSVConfig::MemoField},
            {QStringLiteral("Amount"), QStringLiteral("AmountField"), &TCSVConfig::AmountField},
            {QStringLiteral("Debit"), QStringLiteral("AmountOutField"), &TCSVConfig::AmountOutField},
            {QStringLiteral("Credit"), QStringLiteral("AmountInField"), &TCSVConfig::AmountInField},
            {QStringLiteral("Name (Payee/r)"), QStringLiteral("NameField"), &TCSVConfig::NameField},
            {QStringLiteral("Doc/Check #"), QStringLiteral("CheckField"), &TCSVConfig::CheckField},
            {QStringLiteral("Unique Trans. ID"), QStringLiteral("ReferenceField"), &TCSVConfig::ReferenceField},
            {QStringLiteral("Account Type"), QStringLiteral("AccountTypeField"), &TCSVConfig::AccountTypeField},
            {QStringLiteral("Account #"), QStringLiteral("AccountIDField"), &TCSVConfig::AccountIDField},
            {QStringLiteral("DEBIT/CREDIT"), QStringLiteral("ColumnTypeField"), &TCSVConfig::ColumnTypeField},
        };
        // Indexed from 0, so the k-th entry gets caption "Split k+1" and name "Splitk+1Field": k=0
        // gives "Split 1" and "Split1Field".
        QString TCSVConfig::*const splits[] = {&TCSVConfig::Split1Field, &TCSVConfig::Split2Field,
                                               &TCSVConfig::Split3Field, &TCSVConfig::Split4Field,
                                               &TCSVConfig::Split5Field, &TCSVConfig::Split6Field,
                                               &TCSVConfig::Split7Field, &TCSVConfig::Split8Field};
        for (int k = 0; k < 8; ++k)
            f.push_back({QStringLiteral("Split %1").arg(k + 1), QStringLiteral("Split%1Field").arg(k + 1), splits[k]});
        f.push_back({QStringLiteral("Balance"), QStringLiteral("BalanceField"), &TCSVConfig::BalanceField});
        return f;
    }();
    return fields;
}

QString TCSVMapperLogic::DoNotUse() {
    return QStringLiteral("Do not use");
}

QStringList TCSVMapperLogic::ChooserItems(const QStringList& columnNames) {
    QStringList items;
    items.reserve(columnNames.size() + 1);
    items.append(DoNotUse());
    items.append(columnNames);
    return items;
}

int TCSVMapperLogic::ChooserIndex(const QString& value, const QStringList& columnNames) {
    if (value.isEmpty()) return 0;
    // indexOf gives -1 for a name not among the columns, so the result is 0 ("Do not use"); a name
    // at position 2 gives item 3.
    return static_cast<int>(columnNames.indexOf(value)) + 1;
}

QString TCSVMapperLogic::ChooserValue(int index, const QStringList& columnNames) {
    // Item 0 and any index past the list both come back empty, which the config reads as an
    // unmapped field.
    if (index < 1 || index > columnNames.size()) return QString();
    return columnNames[index - 1];
}

const QStringList& TCSVMapperLogic::OutputAccountTypes() {
    static const QStringList types = {QStringLiteral("CHECKING"), QStringLiteral("SAVINGS"),
                                      QStringLiteral("CREDIT CARD"), QStringLiteral("CREDITLINE"),
                                      QStringLiteral("INVESTMENT")};
    return types;
}

int TCSVMapperLogic::OutputAccountTypeIndex(const TCSVConfig& config) {
    // An absent or unknown type makes indexOf return -1, clamped to 0 (CHECKING).
    return std::max<int>(0, static_cast<int>(OutputAccountTypes().indexOf(config.OutputAccountOFXType)));
}

QStringList TCSVMapperLogic::OutputCurrencies() {
    QStringList codes;
    // The list is filled afresh on every call, including each call of OutputCurrencyIndex.
    TCurrencyList::FillCurrencies(codes);
    return codes;
}

int TCSVMapperLogic::OutputCurrencyIndex(const QString& code) {
    return std::max<int>(0, static_cast<int>(OutputCurrencies().indexOf(code)));
}

QString TCSVMapperLogic::ProfileNamePlaceholder() {
    return QStringLiteral("Enter profile name here");
}

bool TCSVMapperLogic::CanSave(const QString& profileNameText) {
    // Trimmed first, so a name of only spaces, or the placeholder with spaces around it, leaves
    // Save disabled.
    const QString name = profileNameText.trimmed();
    return !name.isEmpty() && name != ProfileNamePlaceholder();
}

} // namespace tallyrix
