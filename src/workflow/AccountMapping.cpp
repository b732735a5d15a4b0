#include "workflow/AccountMapping.h"

#include "model/ParsedAccount.h"
#include "model/ParsedTransaction.h"
#include "qbo/OFXParser.h"

#include <QHash>

namespace tallyrix {

namespace {

// Account IDs offered in the drop-down of new boxes.
constexpr qsizetype kMaxMemorizedAccounts = 10;
// The ID generated for box n of an account without an ID is kFirstGeneratedID + n.
constexpr int kFirstGeneratedID = 10000001;

QString TypeKey(int n) {
    return QStringLiteral("T") + QString::number(n);
}

// The key of the ID remembered for box n, for an account of the given own type code.
QString IDKey(const TParsedAccount* a, int n) {
    return QStringLiteral("A") + TParsedAccount::GetAccountRawType(a->AccountType()) + QString::number(n);
}

// The key part of a KEY=value line (the whole line when it has no "=").
QStringView KeyOf(const QString& line) {
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QStringView(line) : QStringView(line).first(eq);
}

} // namespace

const QStringList& TAccountMapping::AccountTypeItems() {
    static const QStringList items{QStringLiteral("CHECKING"), QStringLiteral("SAVINGS"),
                                   QStringLiteral("CREDITCARD"), QStringLiteral("CREDITLINE")};
    return items;
}

void TAccountMapping::UpdateAccountMapping(const std::vector<TParsedTransaction*>& transactions) {
    QHash<QString, TParsedAccount*> byLabel; // upper-cased label -> first account with it
    std::vector<TParsedAccount*> order;      // those accounts in first-seen order
    // Each account object's label is looked up once; labels do not change while transactions move.
    QHash<const TParsedAccount*, TParsedAccount*> target;
    const TParsedAccount* lastSeen = nullptr;
    TParsedAccount* lastTarget = nullptr;

    for (TParsedTransaction* t : transactions) {
        if (!t) continue;
        TParsedAccount* a = t->Account();
        if (!a) continue;
        if (a != lastSeen) {
            auto it = target.constFind(a);
            if (it == target.constEnd()) {
                const QString key = a->AccountLabel().toUpper();
                TParsedAccount*& listed = byLabel[key];
                if (!listed) {
                    listed = a;
                    order.push_back(a);
                }
                it = target.insert(a, listed);
            }
            lastSeen = a;
            lastTarget = it.value();
        }
        if (lastTarget != a) t->SwitchAccount(lastTarget);
    }

    for (TParsedAccount* a : order)
        AddAccountMapping(a);
}

void TAccountMapping::AddAccountMapping(TParsedAccount* A) {
    if (!A || FMapped.contains(A)) return;
    const int n = static_cast<int>(FMappedAccounts.size());
    FMappedAccounts.push_back(A);
    FMapped.insert(A);
    A->SetOrderID(n);
    FHasCaption = true;

    TAccountBox box;
    box.Account = A;
    box.Caption = A->AccountLabel();
    box.IDDropDown = FMemorizedAccounts;

    const QStringList& items = AccountTypeItems();
    qsizetype type = items.indexOf(TOFXParser::OFXAccountType(A->AccountRawType()));
    if (type < 0) type = 0;
    const QString rememberedType = MemorizedValue(TypeKey(n));
    if (!rememberedType.isEmpty()) {
        const qsizetype i = items.indexOf(rememberedType.toUpper());
        if (i >= 0) type = i;
    }
    box.TypeIndex = static_cast<int>(type);
    A->SetTargetAccountRawType(items.at(type));

    QString id = A->AccountID();
    if (id.isEmpty()) {
        // Only the box and the written number get the generated ID: as the account's own ID it
        // would rename the account ("Default" -> "10000001"), and the next file of the same
        // account, labelled "Default" again, would open a second statement.
        id = QString::number(kFirstGeneratedID + n);
        box.GeneratedID = id;
    }
    const QString rememberedID = MemorizedValue(IDKey(A, n));
    if (!rememberedID.isEmpty()) id = rememberedID;
    box.AccountIDText = id;
    A->SetTargetAccountID(id);

    FBoxes.push_back(std::move(box));
}

void TAccountMapping::MappingAccountTypeChange(int n, int itemIndex) {
    if (n < 0 || n >= static_cast<int>(FMappedAccounts.size())) return;
    const QStringList& items = AccountTypeItems();
    if (itemIndex < 0 || itemIndex >= items.size()) return;
    FBoxes[static_cast<std::size_t>(n)].TypeIndex = itemIndex;
    const QString& word = items.at(itemIndex);
    FMappedAccounts[static_cast<std::size_t>(n)]->SetTargetAccountRawType(word.trimmed());
    SetMemorizedValue(TypeKey(n), word);
}

void TAccountMapping::MappingAccountChange(int n, const QString& text) {
    if (n < 0 || n >= static_cast<int>(FMappedAccounts.size())) return;
    FBoxes[static_cast<std::size_t>(n)].AccountIDText = text;
    TParsedAccount* a = FMappedAccounts[static_cast<std::size_t>(n)];
    const QString id = text.trimmed();
    a->SetTargetAccountID(id);
    SetMemorizedValue(IDKey(a, n), id);
}

void TAccountMapping::MemorizeAccountMapping() {
    for (std::size_t n = 0; n < FMappedAccounts.size(); ++n) {
        const TParsedAccount* a = FMappedAccounts[n];
        const QString& id = a->TargetAccountID();
        // The account's own ID, or the one generated for it, is no typed ID.
        if (id.isEmpty() || id == a->AccountID() || (n < FBoxes.size() && id == FBoxes[n].GeneratedID))
            continue;
        if (FMemorizedAccounts.contains(id, Qt::CaseInsensitive)) continue;
        FMemorizedAccounts.prepend(id);
        while (FMemorizedAccounts.size() > kMaxMemorizedAccounts)
            FMemorizedAccounts.removeLast();
    }
}

void TAccountMapping::Clear() {
    FMappedAccounts.clear();
    FMapped.clear();
    FBoxes.clear();
    FHasCaption = false;
}

qsizetype TAccountMapping::MemorizedLine(const QString& key) const {
    for (qsizetype i = 0; i < FMemorizedAccountMapping.size(); ++i)
        if (KeyOf(FMemorizedAccountMapping.at(i)).compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString TAccountMapping::MemorizedValue(const QString& key) const {
    const qsizetype i = MemorizedLine(key);
    if (i < 0) return QString();
    const QString& line = FMemorizedAccountMapping.at(i);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

void TAccountMapping::SetMemorizedValue(const QString& key, const QString& value) {
    const qsizetype i = MemorizedLine(key);
    if (value.isEmpty()) {
        if (i >= 0) FMemorizedAccountMapping.removeAt(i);
        return;
    }
    const QString line = key + u'=' + value;
    if (i >= 0)
        FMemorizedAccountMapping[i] = line;
    else
        FMemorizedAccountMapping.append(line);
}

} // namespace tallyrix
