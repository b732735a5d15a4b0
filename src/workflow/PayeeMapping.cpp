#include "workflow/PayeeMapping.h"

#include "workflow/PayeeCleanupAhead.h"

#include "model/ParsedTransaction.h"
#include "parsing/ParserCommons.h"

#include <algorithm>
#include <utility>

namespace tallyrix {

namespace {

// The form under which texts are compared ignoring letter case (QString::toUpper): inputs in the
// tables, payees and categories while they are collected. A text of ASCII alone, the usual case
// and a cheap one for a payee of megabytes, is upper-cased in one pass here.
QString CaseKey(const QString& s) {
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    bool lower = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80) return s.toUpper();
        lower = lower || (p[i] >= u'a' && p[i] <= u'z');
    }
    if (!lower) return s;
    QString key(n, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(key.data());
    for (qsizetype i = 0; i < n; ++i)
        d[i] = p[i] >= u'a' && p[i] <= u'z' ? char16_t(p[i] - (u'a' - u'A')) : p[i];
    return key;
}

bool InForce(const TMappingRow& row) {
    return !row.Input.trimmed().isEmpty() && !row.Output.trimmed().isEmpty();
}

// The distinct non-empty texts (ignoring letter case; the first spelling met is kept), sorted
// ignoring letter case.
class TDistinctTexts {
public:
    void Add(const QString& text) {
        if (text.isEmpty()) return;
        // Most texts repeat exactly; those are settled by a look-up that copies no characters.
        if (!FExact.insert(text).second) return;

        QString key = CaseKey(text);
        if (!FSeen.insert(key).second) return;
        FItems.emplace_back(std::move(key), text);
    }

    // (case key, text) pairs sorted by key; the keys are handed on so that a table filing the
    // texts shares them instead of upper-casing every text (a whole cell, however long) again.
    std::vector<std::pair<QString, QString>> Sorted() {
        std::sort(FItems.begin(), FItems.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        return std::move(FItems);
    }

private:
    std::unordered_set<QString, TTextHash> FExact; // the texts as met
    std::unordered_set<QString, TTextHash> FSeen;  // their case keys
    std::vector<std::pair<QString, QString>> FItems; // (key, text) in the order met
};

} // namespace

// ---- TMappingTable

bool TMappingTable::HasInput(const QString& input) const {
    if (input.isEmpty()) return FEmptyInputs > 0;
    return FInputCount.contains(CaseKey(input));
}

bool TMappingTable::AddRow(const QString& input, const QString& output, const QString* caseKey) {
    if (input.isEmpty()) {
        ++FEmptyInputs;
    } else {
        int& count = FInputCount[caseKey ? *caseKey : CaseKey(input)];
        if (count > 0) return false;
        count = 1;
    }
    FRows.push_back({input, output});
    Changed();
    return true;
}

bool TMappingTable::SetRow(int i, const QString& input, const QString& output) {
    if (i < 0 || i >= RowCount()) return false;
    TMappingRow& row = FRows[static_cast<std::size_t>(i)];
    if (!input.isEmpty()) {
        const QString key = CaseKey(input);
        const int holders = FInputCount.value(key);
        const int own = (!row.Input.isEmpty() && CaseKey(row.Input) == key) ? 1 : 0;
        if (holders - own > 0) return false;
    }
    CountInput(row.Input, -1);
    row.Input = input;
    row.Output = output;
    CountInput(row.Input, 1);
    Changed();
    return true;
}

void TMappingTable::DeleteRow(int i) {
    if (i < 0 || i >= RowCount()) return;
    CountInput(FRows[static_cast<std::size_t>(i)].Input, -1);
    FRows.erase(FRows.begin() + i);
    Changed();
}

void TMappingTable::Clear() {
    FRows.clear();
    FInputCount.clear();
    FEmptyInputs = 0;
    Changed();
}

QStringList TMappingTable::Lines() const {
    QStringList lines;
    lines.reserve(RowCount());
    for (const TMappingRow& row : FRows)
        lines.append(row.Input + u'=' + row.Output);
    return lines;
}

void TMappingTable::SetLines(const QStringList& lines) {
    Clear();
    FRows.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            AddRow(line, QString());
        else
            AddRow(line.left(eq), line.mid(eq + 1));
    }
}

const QStringList& TMappingTable::LookupLines() const {
    if (!FLookupValid) {
        FLookup.clear();
        for (const TMappingRow& row : FRows)
            if (InForce(row)) FLookup.append(row.Input + u'=' + row.Output);
        FLookupValid = true;
    }
    return FLookup;
}

void TMappingTable::Changed() {
    FLookupValid = false;
}

void TMappingTable::CountInput(const QString& input, int delta) {
    if (input.isEmpty()) {
        FEmptyInputs += delta;
        return;
    }
    const QString key = CaseKey(input);
    int& count = FInputCount[key];
    count += delta;
    if (count <= 0) FInputCount.remove(key);
}

// ---- Cleanup, row fill and table extension

void MappingCleanup(TMappingTable& table) {
    // Deleting the rows one by one would move the rest of the table each time; keeping the rows
    // in force in one pass gives the same table.
    if (std::all_of(table.FRows.begin(), table.FRows.end(), InForce)) return;
    std::vector<TMappingRow> kept;
    for (TMappingRow& row : table.FRows)
        if (InForce(row)) kept.push_back(std::move(row));
    if (kept.empty()) kept.push_back({}); // the table keeps one empty row

    table.FRows.clear();
    table.FInputCount.clear();
    table.FEmptyInputs = 0;
    table.FRows = std::move(kept);
    for (const TMappingRow& row : table.FRows)
        table.CountInput(row.Input, 1);
    table.Changed();
}

const QString& TTextPool::Intern(const QString& text) {
    return *FTexts.insert(text).first;
}

void FillTransactionPayeeMemo(TParsedTransaction& T, const TRowFillOptions& options,
                              const TPayeeCategoryTables& tables, TTextPool* pool, const TCleanedPayee* cleaned) {
    // The raw texts themselves, not copies: nothing below changes them, and every row of a large
    // statement passes here (a copy of a shared text is an atomic count up and down again).
    const QString& memo = options.SwitchPayeeMemo ? T.RawName() : T.RawMemo();
    const QString& name = options.SwitchPayeeMemo ? T.RawMemo() : T.RawName();

    T.SetMemo(memo);

    if (!name.isEmpty())
        T.SetPayee(name);
    else if (options.AllowEmptyName)
        T.SetPayee(name);
    else if (cleaned && cleaned->From.data() == T.Memo().constData() && cleaned->From.size() == T.Memo().size())
        T.SetNormalizedPayee(*cleaned->Payee);
    else
        T.SetPayee(CleanPayee(T.Memo()));

    if (memo.isEmpty() && options.MemoFromName) T.SetMemo(T.Payee());
    if (T.Memo().isEmpty() && !T.Reference().isEmpty())
        T.SetMemo(QStringLiteral("Reference ") + T.Reference());

    if (T.Payee().isEmpty() && !options.AllowEmptyName) {
        if (!T.CheckNum().isEmpty())
            T.SetPayee(QStringLiteral("CHECK ") + T.CheckNum());
        else
            T.SetPayee(QStringLiteral("No payee"));
    }

    // A payee the second thread cleaned is its one copy of that text already.
    const bool fromThread = cleaned && cleaned->Payee && T.Payee().constData() == cleaned->Payee->constData();
    if (pool && !T.Payee().isEmpty() && !fromThread) {
        const QString& shared = pool->Intern(T.Payee());
        if (shared.constData() != T.Payee().constData()) T.SetPayee(shared);
    }

    const QString& payee = T.Payee();
    // Without a payee mapping the mapped payee is the payee itself.
    const QStringList& payeeLines = tables.Payee.LookupLines();
    if (payeeLines.isEmpty())
        T.SetMappedPayee(payee);
    else
        T.SetMappedPayee(ApplyMappingTable(payee, payeeLines, payee));

    const QString& rawCategory = T.RawJustCategory();
    const QString byPayee = ApplyMappingTable(payee, tables.PayeeCategory.LookupLines(), rawCategory);
    T.SetMappedCategory(ApplyMappingTable(rawCategory, tables.Category.LookupLines(), byPayee));
}

void FillPayeeCategoryMapping(TPayeeCategoryTables& tables,
                              const std::vector<TParsedTransaction*>& transactions) {
    MappingCleanup(tables.Category);
    MappingCleanup(tables.PayeeCategory);
    MappingCleanup(tables.Payee);

    TDistinctTexts payees;
    TDistinctTexts categories;
    for (const TParsedTransaction* t : transactions) {
        if (!t) continue;
        payees.Add(t->Payee());
        categories.Add(t->RawJustCategory());
    }

    for (const auto& [key, payee] : payees.Sorted()) {
        tables.PayeeCategory.AddRow(payee, QString(), &key); // refused when the input is present
        tables.Payee.AddRow(payee, QString(), &key);
    }
    for (const auto& [key, category] : categories.Sorted())
        tables.Category.AddRow(category, QString(), &key);
}

} // namespace tallyrix
