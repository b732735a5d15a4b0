#pragma once

#include <QString>
#include <QStringList>

namespace tallyrix {

// The currencies the output can be declared in, with an English description of each code for the
// currency box ("JPY" - "Japan Yen").
//
// One process-wide name-value list, "CODE=Description" per entry in the order of adding, built on
// first use and kept to the end of the program. Codes are looked up ignoring letter case. Like the
// rest of the core it is used from the one user-interface thread only.
class TCurrencyList {
public:
    TCurrencyList() = delete;

    // The name-value list ("USD=United States Dollar", ...), built on the first call: 166 entries,
    // the seven common codes first, then the rest in alphabetical order.
    static const QStringList& GetList();

    // Adds every described currency with AddCurrency. The common codes come first and are added a
    // second time in their alphabetical places, which replaces them in place, so each code is held
    // once. Calling it again changes nothing but restores the built-in descriptions.
    static void InitCurrencyList();

    // Sets the description of the entry whose code equals Currency ignoring case, keeping the
    // entry's place and its code as first written; a new code is appended. A code that is empty
    // or contains "=" cannot be a name of the list and is ignored.
    static void AddCurrency(const QString& Currency, const QString& Description);

    // The description of Currency (any letter case); empty for a code the list does not hold.
    static QString GetDescription(const QString& Currency);

    // Replaces the contents of list with the 176 codes the user can pick as output currency: the
    // seven common codes, then every code of the list again in alphabetical order together with
    // JAD, then BTC and ETH. JAD, BTC and ETH have no description.
    static void FillCurrencies(QStringList& list);
};

// The same as TCurrencyList::FillCurrencies, for the writer's currency-box helper.
void FillCurrencyCodes(QStringList& list);

} // namespace tallyrix
