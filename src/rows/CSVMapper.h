#pragma once

// The logic of the column-mapping dialog without its window: which field each chooser stands
// for, the chooser selections a config gives, the config the selections give back, the output
// settings and the rules of the profile name box.

#include "rows/CSVConfig.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tallyrix {

struct TMapperField {
    QString Caption;             // the chooser's caption ("Date", "Memo", ...)
    QString Name;                // the config field's name ("DateField"): the chooser's object name
    QString TCSVConfig::*Field;  // the config field it sets
};

class TCSVMapperLogic {
public:
    // The choosers in dialog order: Date, Memo, Amount, Debit, Credit, Name (Payee/r),
    // Doc/Check #, Unique Trans. ID, Account Type, Account #, DEBIT/CREDIT, Split 1..8, Balance.
    static const std::vector<TMapperField>& Fields();
    // "Do not use": item 0 of every chooser.
    static QString DoNotUse();
    // Items of a chooser: "Do not use", then the column names.
    static QStringList ChooserItems(const QStringList& columnNames);
    // The item a chooser preselects for value: 1 + its position among the column names, 0 when
    // the value is empty or no column has that name.
    static int ChooserIndex(const QString& value, const QStringList& columnNames);
    // The value an item gives back: empty for item 0 (or an item out of range), else the name.
    static QString ChooserValue(int index, const QStringList& columnNames);
    // Output account types: CHECKING, SAVINGS, CREDIT CARD, CREDITLINE, INVESTMENT.
    static const QStringList& OutputAccountTypes();
    // The account type item preselected for config's OutputAccountOFXType (CHECKING when absent).
    static int OutputAccountTypeIndex(const TCSVConfig& config);
    // The currency codes of the currency list, USD first.
    static QStringList OutputCurrencies();
    // The currency item preselected for code (the first item when the code is not in the list).
    static int OutputCurrencyIndex(const QString& code);
    // "Enter profile name here".
    static QString ProfileNamePlaceholder();
    // Whether "Save" is enabled for the profile name box's text.
    static bool CanSave(const QString& profileNameText);
};

} // namespace tallyrix
