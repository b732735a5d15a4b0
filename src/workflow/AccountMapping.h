#pragma once

// The account boxes of the output panel: one per account of the loaded transactions, where the
// user sets the account number and type to write, remembered by box number between files.

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace tallyrix {

class TParsedAccount;
class TParsedTransaction;

// What one account box shows; the window draws it, the logic lives here.
struct TAccountBox {
    TParsedAccount* Account = nullptr;
    QString Caption;          // the account's AccountLabel
    QString AccountIDText;    // "Account ID:" text box
    QStringList IDDropDown;   // the remembered account IDs offered when the box was created
    int TypeIndex = 0;        // selected item of AccountTypeItems()
    // The ID given to an account without one (10000001 + box number); empty when it has its own.
    // It is written as the account number but never becomes the account's own ID, which names the
    // account: a second file of the same account must find it under the same label.
    QString GeneratedID;
};

class TAccountMapping {
public:
    // "CHECKING", "SAVINGS", "CREDITCARD", "CREDITLINE": the items of every type list.
    static const QStringList& AccountTypeItems();

    // Moves every transaction to the first account seen with the same label (ignoring letter
    // case), then creates the missing boxes in first-seen order. Linear in the transactions.
    void UpdateAccountMapping(const std::vector<TParsedTransaction*>& transactions);
    // Creates box n for A (n = A's position in MappedAccounts, stored in its OrderID) unless it
    // has one, with the type and ID from the account, overridden by the remembered values of box n.
    void AddAccountMapping(TParsedAccount* A);
    // The user picked item itemIndex of box n's type list.
    void MappingAccountTypeChange(int n, int itemIndex);
    // The user changed the text of box n's ID box.
    void MappingAccountChange(int n, const QString& text);
    // Puts every typed account ID that differs from the account's own ID at the top of
    // MemorizedAccounts (at most 10, an ID already there keeps its place).
    void MemorizeAccountMapping();
    // Forgets the accounts and destroys the boxes and their caption (the accounts stay alive).
    void Clear();

    const std::vector<TParsedAccount*>& MappedAccounts() const { return FMappedAccounts; }
    const std::vector<TAccountBox>& Boxes() const { return FBoxes; }
    // Whether the caption "Map Accounts:" exists (it is created with the first box).
    bool HasCaption() const { return FHasCaption; }

    // Remembered choices as KEY=value lines ("T" + n, "A" + raw type + n), keys ignoring case.
    const QStringList& MemorizedAccountMapping() const { return FMemorizedAccountMapping; }
    void SetMemorizedAccountMapping(const QStringList& lines) { FMemorizedAccountMapping = lines; }
    // The value of key (ignoring case), empty when absent.
    QString MemorizedValue(const QString& key) const;
    // Sets key to value; an empty value removes the key's line.
    void SetMemorizedValue(const QString& key, const QString& value);

    // Remembered account IDs, most recent first, at most 10.
    const QStringList& MemorizedAccounts() const { return FMemorizedAccounts; }
    void SetMemorizedAccounts(const QStringList& ids) { FMemorizedAccounts = ids; }

private:
    // Index of key's line in FMemorizedAccountMapping (key compared ignoring case), -1 when absent.
    qsizetype MemorizedLine(const QString& key) const;

    std::vector<TParsedAccount*> FMappedAccounts;
    QSet<const TParsedAccount*> FMapped; // the same accounts, for the "has a box already" test
    std::vector<TAccountBox> FBoxes;
    bool FHasCaption = false;
    QStringList FMemorizedAccountMapping;
    QStringList FMemorizedAccounts;
};

} // namespace tallyrix
