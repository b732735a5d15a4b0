/*
 * Picks an explanation for a control name by scanning a fixed keyword table in order and taking
 * the first row that TMatchHelper::Match accepts; a separate default text covers the case where
 * nothing matches. The table and the default each exist twice, in function-local statics. One is a
 * designed copy that never changes. The other is a working copy that SetTranslatedText edits in
 * place by language-file key. ResetTranslatedTexts copies the designed values back over the
 * working ones, so the next set of translations starts from the English texts. GetHint and
 * DefaultHint read only the working copies, so they return whatever translation was applied last.
 */
#include "workflow/HintHelper.h"

#include "parsing/MatchHelper.h"

#include <vector>

namespace tallyrix {

namespace {

// One entry of the keyword table: the keywords that select it, the key a translation is filed
// under, and the text that is shown.
struct THintRow {
    QString Keywords; // keyword list: comma-separated, double-quoted entries
    int Key;          // language-file key, 0 when the text is not translated
    // The shown explanation, which SetTranslatedText may overwrite in the working copy.
    QString Text;
};

// Tested in this order; the first row whose keywords occur in the control's name wins.
const std::vector<THintRow>& DesignedTable() {
    // Built on the first call and never modified afterwards; it is the source that HintTable
    // starts from and that ResetTranslatedTexts restores.
    static const std::vector<THintRow> table = {
        {QStringLiteral("\"AmountSign\""), 10439,
         QStringLiteral("Use Change +/- to reverse amount signs for whole file. Useful for credit card files with "
                        "positive amounts for expenses")},
        {QStringLiteral("\"AccountType\""), 10440,
         QStringLiteral("Account Type is important as the account type from your file is used to show you "
                        "existing accounts")},
        {QStringLiteral("\"AccountNumber\",\"Account#\""), 10441,
         QStringLiteral("Account ID(#,number) is important for multiple accounts. Use different number for "
                        "different accounts.")},
        {QStringLiteral("\"AccountName\""), 10442,
         QStringLiteral("Account Name on the QIF file must match the account name in the accounting software. "
                        "Check the tutorial for all details.")},
        {QStringLiteral("\"Balance\""), 10443,
         QStringLiteral("Balance is not important as you are importing transactions, buy you can set it your "
                        "software uses it.")},
        {QStringLiteral("\"BankID\""), 10444,
         QStringLiteral("Bank ID can be any number, unless you specifically want to set it.")},
        {QStringLiteral("\"BranchID\""), 10445,
         QStringLiteral("Branch ID is optional in most cases, and you can set it if needed by your accounting "
                        "software.")},
        {QStringLiteral("\"Currency\""), 10446,
         QStringLiteral("Currency should USD even for non-USD accounts for QB USA edition. For Canadian and UK "
                        "editions, currency is not important.")},
        {QStringLiteral("\"Cleared\""), 10447,
         QStringLiteral("To set imported transactions as cleared, use the \"Mark transactions as cleared\" "
                        "checkbox.")},
        {QStringLiteral("\"DateFormat\""), 10450,
         QStringLiteral("Check with your accounting software for expected format, in many cases it has to be the "
                        "system where you import data, expect for Quicken and Quickbooks.")},
        {QStringLiteral("\"DeterministicReference\""), 10451,
         QStringLiteral("Unless assigned from your file, references are generated to be unique to guarantee "
                        "import. When files overlap, try to set the \"Generate the reference from date, amount, "
                        "payee, check\".")},
        {QStringLiteral("\"DetectCreditCard\""), 10452,
         QStringLiteral("Some credit card files have expenses as positive amounts. For some cases this can be "
                        "detected and reversed. Use \"Change +/-\" to make expenses negative.")},
        {QStringLiteral("\"Duplicate\""), 10453,
         QStringLiteral("When payee or memo is missing, fill payee or memo from each other. This helps as "
                        "different software may show only payee or memo during import.")},
        {QStringLiteral("\"Encoding\""), 10454,
         QStringLiteral("For non-lating characters, use Encoding to read or save the file in expected codepage.")},
        {QStringLiteral("\"FieldSeparator\""), 10455,
         QStringLiteral("CSV files separate fields with coma, semicolon or tab. If the converter does not detect "
                        "it correctly, set it manually.")},
        {QStringLiteral("\"INTUBID\""), 10456,
         QStringLiteral("INTU.BID defines bank label shown during import. Keep default value if your bank is not "
                        "listed.")},
        {QStringLiteral("\"LimitMemo\""), 10457,
         QStringLiteral("Some software does not import long memos, for example, Quicken limits memo to 63 "
                        "characters.")},
        {QStringLiteral("\"NoBodyDetection\""), 10458,
         QStringLiteral("Some CSV files have additional info that is skipped. If actual transactions are skipped "
                        "set \"Parse as is\" checkbox.")},
        {QStringLiteral("\"OpenAfter\""), 10459,
         QStringLiteral("Set \"Open After Save\" to open application handling converted files to start import "
                        "right after the conversion.")},
        {QStringLiteral("\"PDFLIBRARY\""), 0,
         QStringLiteral("Try a different library if your PDF file is not parsed correctly by selected library.")},
        {QStringLiteral("\"EMPTYNAME\""), 0,
         QStringLiteral("QBO/QFX/OFX files require name to be present for transactions. Quickbooks, Quicken and "
                        "other software may not import created file if name is not present. Leave unchecked "
                        "unless you know it is what you want.")},
        {QStringLiteral("\"CREDITCARDSWITCH\""), 0,
         QStringLiteral("Expenses must be negative and payments to the account must be positive. Your credit card "
                        "file may have expenses positive.")},
        {QStringLiteral("\"Target\""), 10460,
         QStringLiteral("Accounting software has different expectactions for the same format. Choose correct "
                        "application before converting.")},
    };
    return table;
}

// The table in force: the designed texts, some replaced by a translation.
std::vector<THintRow>& HintTable() {
    // Copied from the designed table on the first call. Translations change this copy, so the
    // designed texts remain available for a reset.
    static std::vector<THintRow> table = DesignedTable();
    return table;
}

// The English default, kept apart from DefaultText so that a reset can restore it after a
// translation has replaced it.
const QString kDesignedDefault = QStringLiteral("Hover your mouse over things that are not clear. Visit Help page to "
                                                "see a brief introduction about how the process works");

QString& DefaultText() {
    // Starts as the English default on the first call; key 10461 in SetTranslatedText replaces it.
    static QString text = kDesignedDefault;
    return text;
}

} // namespace

THintPackage THintHelper::GetHint(const QString& s, const QString& product) {
    (void)product;
    // Only Hint is ever filled here; ButtonURL stays empty for every result.
    THintPackage package;
    // An empty name returns the empty package without scanning the table.
    if (s.isEmpty()) return package;
    // Rows are tried in table order. If Match accepts both the "AccountNumber" row and the
    // "Balance" row for one name, the AccountNumber text is returned because that row comes first.
    for (const THintRow& row : HintTable()) {
        if (TMatchHelper::Match(s, row.Keywords, false, false, QString())) {
            package.Hint = row.Text;
            // The first accepted row ends the scan, so later rows can never override it.
            break;
        }
    }
    return package;
}

QString THintHelper::DefaultHint() {
    // Returns the translated default if key 10461 was set since the last reset, and the English
    // default otherwise.
    return DefaultText();
}

void THintHelper::ResetTranslatedTexts() {
    // Replacing the whole vector discards every row translation at once. The default text is
    // restored separately on the next line.
    HintTable() = DesignedTable();
    DefaultText() = kDesignedDefault;
}

bool THintHelper::SetTranslatedText(int key, const QString& text) {
    // Key 10461 belongs to the default text rather than to a table row, so it is checked before
    // the rows are scanned.
    if (key == 10461) {
        DefaultText() = text;
        return true;
    }
    for (THintRow& row : HintTable()) {
        // Rows with key 0 have no translation. The key != 0 test stops a call with key 0 from
        // overwriting them; such a call falls through and returns false.
        if (row.Key == key && key != 0) {
            row.Text = text;
            // The nonzero keys in the table are all distinct, so at most one row can be changed,
            // and the search stops at that row.
            return true;
        }
    }
    // When no row has the key, the text is ignored and both the table and the default are left
    // unchanged.
    return false;
}

} // namespace tallyrix
