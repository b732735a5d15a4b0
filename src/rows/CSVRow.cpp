#include "rows/CSVRow.h"

#include "model/ParsedAccount.h"
#include "model/ParsedTransaction.h"
#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "parsing/ParserCommons.h"
#include "parsing/TextScan.h"
#include "platform/Clock.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallyrix::detail {

namespace {

// Indicator-column values, compared whole with the upper-cased cell. Bank transaction codes of
// 400 and above also mean a debit, codes from 100 to 399 a credit.
// Besides the English, Dutch, Spanish and Portuguese words: DEBET (Dutch, Danish, Czech, Polish),
// K for credit (Kredit, Kreditas, Kreedit, Kredīts: the D/K columns of the Baltic exports), S and
// H for Soll and Haben; Д/К, Дт/Кт and the words of Russian and Ukrainian exports; 借/贷 (borrow,
// lend: debit and credit) and 支/收 (pay out, take in) of Chinese ones; 出金/入金 of Japanese and
// 출금/지급/입금 of Korean ones; Χ/Π (Χρέωση, Πίστωση) of Greek and ถอน/ฝาก (withdraw, deposit) of
// Thai ones; and the bare signs.
constexpr const char16_t* kDebitWords[] = {
    u"DIRECT DEBIT",
    u"DEBIT",
    u"DR",
    u"DB",
    u"D",
    u"0",
    u"AF",
    u"DŽBITO",
    u"D_BITO",
    u"DBITO",
    u"DÉBITO",
    u"CHK",
    u"DEBET",
    u"S",
    // Russian, Ukrainian
    u"Д",
    u"ДТ",
    u"ДЕБЕТ",
    u"РАСХОД",
    u"СПИСАНИЕ",
    u"СПИСАННЯ",
    // Chinese, Japanese, Korean
    u"借",
    u"借方",
    u"支",
    u"支出",
    u"出金",
    u"출금",
    u"지급",
    // Greek (with and without the accent), Thai
    u"Χ",
    u"ΧΡΕΩΣΗ",
    u"ΧΡΈΩΣΗ",
    u"ถอน",
    u"-",
};
constexpr const char16_t* kCreditWords[] = {
    u"CREDIT",
    u"CR",
    u"KREDIT",
    u"C",
    u"1",
    u"BIJ",
    u"CRŽDITO",
    u"CR_DITO",
    u"CRDITO",
    u"CRÉDITO",
    u"DEP",
    u"K",
    u"H",
    // Russian, Ukrainian
    u"К",
    u"КТ",
    u"КРЕДИТ",
    u"ПРИХОД",
    u"ЗАЧИСЛЕНИЕ",
    u"НАДХОДЖЕННЯ",
    // Chinese (simplified and traditional), Japanese, Korean
    u"贷",
    u"貸",
    u"贷方",
    u"貸方",
    u"收",
    u"收入",
    u"入金",
    u"입금",
    // Greek, Thai
    u"Π",
    u"ΠΙΣΤΩΣΗ",
    u"ΠΊΣΤΩΣΗ",
    u"ฝาก",
    u"+",
};

constexpr int kFirstDebitBankCode = 400;
constexpr int kFirstCreditBankCode = 100;

// Investment actions an indicator cell may carry, and the words reduced to BUY and SELL.
constexpr const char16_t* kActionWords[] = {u"BUY", u"SELL", u"PURCHASE", u"SALE"};
struct ActionAlias {
    const char16_t* word;
    const char16_t* action;
};
constexpr ActionAlias kActionAliases[] = {
    {u"SALE", u"SELL"},
    {u"SOLD", u"SELL"},
    {u"PURCHASE", u"BUY"},
    {u"BOUGHT", u"BUY"},
};

// Cells copied as they are (when not empty) into the transaction, in this order.
struct TextField {
    TColumnRef TResolvedFields::*field;
    void (TParsedTransaction::*setter)(const QString&);
};
constexpr TextField kTextFields[] = {
    {&TResolvedFields::Category, &TParsedTransaction::SetRawCategory},
    {&TResolvedFields::Tag, &TParsedTransaction::SetRawTag},
    {&TResolvedFields::ParentClass, &TParsedTransaction::SetParentClass},
    {&TResolvedFields::Class, &TParsedTransaction::SetRawClass},
    {&TResolvedFields::IIFType, &TParsedTransaction::SetIIFType},
    {&TResolvedFields::InvItem, &TParsedTransaction::SetInvItem},
    {&TResolvedFields::Address, &TParsedTransaction::SetAddress},
    {&TResolvedFields::Cleared, &TParsedTransaction::SetCleared},
    {&TResolvedFields::Reimbursed, &TParsedTransaction::SetReimbursed},
    {&TResolvedFields::InvestmentAction, &TParsedTransaction::SetInvestmentAction},
};

// Phrases of a security description that end its name: the first of each becomes "@".
constexpr const char16_t* kSecurityNameEnds[] = {u" WASH SALE ", u" SPONS ADR ", u" CL A "};

enum class TDirection { Unknown, Debit, Credit };

template <std::size_t N> bool IsWordOf(const QString& upper, const char16_t* const (&words)[N]) {
    for (const char16_t* w : words) {
        if (upper == QStringView(w)) return true;
    }
    return false;
}

TDirection IndicatorDirection(const QString& upper) {
    const int code = textscan::readIntDef(upper, 0);
    if (IsWordOf(upper, kDebitWords) || code >= kFirstDebitBankCode) return TDirection::Debit;
    // Bank transaction codes below 400 (from 100) are credits.
    if (IsWordOf(upper, kCreditWords) || code >= kFirstCreditBankCode) return TDirection::Credit;
    return TDirection::Unknown;
}


const QString& EmptyText() {
    static const QString empty;
    return empty;
}

// The cell trimmed of characters up to the blank; the cell itself (shared, no copy) when there is
// nothing to trim, which is the rule for cells that SplitCSVLine produced.
QString Trimmed(const QString& s) {
    const QStringView v = textscan::trimLow(s);
    if (v.size() == s.size()) return s;
    return v.toString();
}

QString CellValue(const QStringList& row, int index) {
    if (index < 0 || index >= row.size()) return EmptyText();
    return Trimmed(row.at(index));
}

QString CellValue(const QStringList& row, TColumnRef ref) {
    return CellValue(row, ref.index);
}

// CellValue for reading: the row's own text where there is nothing to trim (the rule for the
// splitter's cells), so that looking at a cell changes no reference count; a trimmed copy held
// here otherwise. Read it within the statement that made it, or keep it in a variable.
class TCellText {
public:
    TCellText(const QStringList& row, TColumnRef ref) {
        if (ref.index < 0 || ref.index >= row.size()) return;
        const QString& cell = row.at(ref.index);
        const QStringView trimmed = textscan::trimLow(cell);
        if (trimmed.size() == cell.size()) {
            FText = &cell;
        } else {
            FOwned = trimmed.toString();
            FText = &FOwned;
        }
    }
    TCellText(const TCellText&) = delete;
    TCellText& operator=(const TCellText&) = delete;

    operator const QString&() const { return *FText; }

private:
    QString FOwned;
    const QString* FText = &EmptyText();
};

TColumnRef Resolve(const QString& field, const QStringList& names) {
    if (field.isEmpty()) return {};
    return {FindColumn(field, names)};
}

// Columns named base + 2, base + 3, ... (ignoring case), in that order, while they exist. One pass
// over the names, so that a table of thousands of such columns is resolved in linear time.
std::vector<int> MemoContinuationColumns(const QString& base, const QStringList& names) {
    QHash<int, int> positionOf; // number -> first position
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        if (name.size() <= base.size() || !name.startsWith(base, Qt::CaseInsensitive)) continue;
        const QStringView digits = QStringView(name).sliced(base.size());
        if (digits.front() == u'0') continue; // "Details02" is not "Details2"
        bool allDigits = true;
        for (QChar c : digits)
            allDigits = allDigits && c >= u'0' && c <= u'9';
        if (!allDigits || digits.size() > 9) continue;
        const int n = digits.toInt();
        if (n >= 2 && !positionOf.contains(n)) positionOf.insert(n, i);
    }
    std::vector<int> columns;
    for (int n = 2; positionOf.contains(n); ++n)
        columns.push_back(positionOf.value(n));
    return columns;
}

QString CheckNumberIn(const QString& s) {
    return MayHoldCheckWord(s) ? ExtractCheckNumber(s) : QString();
}

// x into money in and money out: a negative x is money out.
void SetSignedAmount(TParsedTransaction& T, double x) {
    if (x == 0) x = 0; // no negative zero
    if (x < 0) {
        T.SetAmountOut(-x);
        T.SetAmountIn(0);
    } else {
        T.SetAmountOut(0);
        T.SetAmountIn(x);
    }
}

void SetIfNotEmpty(TParsedTransaction& T, void (TParsedTransaction::*setter)(const QString&),
                   const QString& value) {
    if (!value.isEmpty()) (T.*setter)(value);
}

// A 3-character cell that is not a number is taken for a currency code.
QString CurrencyCode(const QString& cell) {
    int ignored = 0;
    if (cell.size() != 3 || textscan::readInt(cell, ignored)) return QString();
    return cell;
}

void AssignRowAccount(const QStringList& row, TParsedTransaction& T, const QString& label,
                      const TResolvedFields& f) {
    const QString bankId = CellValue(row, f.BankID);
    const QString name = CellValue(row, f.Account);
    const QString number = CellValue(row, f.AccountID);
    const QString currency = CurrencyCode(CellValue(row, f.Currency));
    const QString rawType = CellValue(row, f.AccountType);
    TParsedAccount* account = T.AssignAccount(TParsedAccount::GetAccountLabel(name, number, rawType), label);
    if (bankId.isEmpty() && name.isEmpty() && number.isEmpty() && currency.isEmpty() && rawType.isEmpty())
        return;
    // Every row of the account writes these, so its last row decides.
    account->SetAccountName(name);
    account->SetAccountRawType(rawType);
    if (!rawType.isEmpty()) account->SetAccountType(TParsedAccount::GetAccountType(rawType));
    if (account->AccountType() == 0) account->SetAccountType(TParsedAccount::GetAccountType(name));
    account->SetBankID(bankId);
    account->SetAccountID(number);
    account->SetCurrency(currency);
}

// A money cell in the lenient reading, in whole units where the mapping says so.
bool ReadMoney(const QString& text, double& x, bool wholeUnits) {
    return wholeUnits ? TryParseWholeUnitAmount(text, x, false) : TryParseAmount(text, x, false);
}

double MoneyValue(const QString& text, bool wholeUnits) {
    double x = 0;
    return ReadMoney(text, x, wholeUnits) ? x : 0.0;
}

void AddSplitParts(const QStringList& row, TParsedTransaction& T, const TCSVConfig& config,
                   const TResolvedFields& f) {
    bool first = true;
    for (int k = 1; k <= 8; ++k) {
        const TColumnRef ref = f.Split[k - 1];
        if (!ref.mapped()) continue;
        auto part = std::make_unique<TParsedTransaction>();
        part->SetCategory(k);
        part->SetRawCategory(*config.SplitField(k)); // the column's name: the writer names the part by it
        part->SetRawName(T.RawName());
        double x = 0;
        if (ReadMoney(CellValue(row, ref), x, f.WholeUnits)) part->SetSplitAmount(x);
        if (first) part->SetDate(T.Date());
        first = false;
        if (T.AddSplitTransaction(part.get()) >= 0) part.release(); // owned by T from now on
    }
}

// Security name from the memo, action from the indicator cell, BUY/SELL words, magnitudes.
void CompleteInvestment(TParsedTransaction& T) {
    if (T.SecurityName().isEmpty() && !T.RawMemo().isEmpty()) {
        QString memo = T.RawMemo().toUpper();
        for (const char16_t* end : kSecurityNameEnds) {
            const qsizetype at = memo.indexOf(QStringView(end));
            if (at >= 0) memo.replace(at, QStringView(end).size(), QStringLiteral("@"));
        }
        const qsizetype at = memo.indexOf(u'@');
        if (at >= 0) {
            const QString name = textscan::trimLow(QStringView(memo).first(at)).toString();
            if (!name.isEmpty()) T.SetSecurityName(name);
        }
    }
    if (T.InvestmentAction().isEmpty() && IsWordOf(T.TransType().toUpper(), kActionWords))
        T.SetInvestmentAction(T.TransType());
    const QString action = T.InvestmentAction().toUpper();
    for (const ActionAlias& alias : kActionAliases) {
        if (action == QStringView(alias.word)) {
            T.SetInvestmentAction(QString::fromUtf16(alias.action));
            break;
        }
    }
    if (!T.SecurityName().isEmpty() && T.InvestmentAction().isEmpty()) {
        if (T.Amount() > 0)
            T.SetInvestmentAction(QStringLiteral("BUY"));
        else if (T.Amount() < 0)
            T.SetInvestmentAction(QStringLiteral("SELL"));
    }
    T.SetQuantity(std::fabs(T.Quantity()));
    T.SetPrice(std::fabs(T.Price()));
}

} // namespace

// The words are letters, and ExtractCheckNumber only ever blanks characters out before it searches
// them: a text without any of them gives no check number.
bool MayHoldCheckWord(const QString& s) {
    const QStringList& words = CheckWords();
    // ASCII characters that begin a check word, in either case.
    static const std::array<bool, 128> kStarts = [&words] {
        std::array<bool, 128> starts{};
        for (const QString& word : words) {
            const char16_t c = word.isEmpty() ? 0 : word[0].unicode();
            if (c >= u'A' && c <= u'Z') starts[c] = starts[c + 32] = true;
        }
        return starts;
    }();
    // The words begin with C: four units are passed over at a time while all are ASCII and none
    // is a C of either case (a lane is zero after the case bit is set and C's value taken away).
    static const bool kAllBeginWithC =
        std::all_of(words.begin(), words.end(), [](const QString& w) { return w.startsWith(u'C'); });
    static_assert(u'c' == (u'C' | 0x20));
    const auto mayBeginInFour = [](const QChar* units4) {
        if (!kAllBeginWithC) return true;
        std::uint64_t units;
        std::memcpy(&units, units4, sizeof units);
        if (units & 0xFF80FF80FF80FF80ull) return true;
        const std::uint64_t y = (units | 0x0020002000200020ull) ^ 0x0063006300630063ull;
        return ((y - 0x0001000100010001ull) & ~y & 0x8000800080008000ull) != 0;
    };
    const auto upper = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z') return static_cast<char16_t>(u - 32);
        return u < 0x80 ? u : c.toUpper().unicode();
    };
#if defined(__SSE2__)
    // Eight at a time where the processor can. The words all begin with CH: a position may begin
    // one only when its unit is beyond ASCII, or a C of either case followed by an H of either
    // case or a unit beyond ASCII (descriptions are full of C's: PURCHASE, CARD, CREDIT). Reads
    // nine units.
    static const bool kAllBeginWithCH = std::all_of(words.begin(), words.end(), [](const QString& w) {
        return w.size() >= 2 && w[0] == u'C' && w[1] == u'H';
    });
    // Two bits per position that may begin a word; all set when the words do not all begin so.
    const auto mayBeginInEight = [](const QChar* units9) {
        if (!kAllBeginWithCH) return 0xFFFF;
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        const __m128i caseBit = _mm_set1_epi16(0x20);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units9));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units9 + 1));
        const __m128i beyondV = _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128()),
                                              _mm_set1_epi16(-1));
        const __m128i beyondW = _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(w, high), _mm_setzero_si128()),
                                              _mm_set1_epi16(-1));
        const __m128i c = _mm_cmpeq_epi16(_mm_or_si128(v, caseBit), _mm_set1_epi16(u'c'));
        const __m128i h = _mm_cmpeq_epi16(_mm_or_si128(w, caseBit), _mm_set1_epi16(u'h'));
        const __m128i may = _mm_or_si128(beyondV, _mm_and_si128(c, _mm_or_si128(h, beyondW)));
        return _mm_movemask_epi8(may);
    };
#endif
    const QChar* p = s.constData();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
#if defined(__SSE2__)
        // Straight to the first position that may begin a word.
        while (i + 9 <= n) {
            const int may = mayBeginInEight(p + i);
            if (may != 0) {
                i += std::countr_zero(unsigned(may)) / 2;
                break;
            }
            i += 8;
        }
#endif
        while (i + 4 <= n && !mayBeginInFour(p + i))
            i += 4;
        if (i >= n) break;
        const char16_t c = p[i].unicode();
        if (c < 0x80 && !kStarts[c]) continue;
        const char16_t first = upper(p[i]);
        for (const QString& word : words) {
            const qsizetype m = word.size();
            if (m == 0 || word[0].unicode() != first || i + m > n) continue;
            qsizetype k = 1;
            while (k < m && upper(p[i + k]) == word[k].unicode())
                ++k;
            if (k == m) return true;
        }
    }
    return false;
}

int FindColumn(const QString& name, const QStringList& names) {
    if (name.isEmpty()) return -1;
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).size() == name.size() && names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TResolvedFields ResolveFields(const TCSVConfig& config, const QStringList& names) {
    TResolvedFields f;
    f.Date = Resolve(config.DateField, names);
    f.ColumnType = Resolve(config.ColumnTypeField, names);
    f.Check = Resolve(config.CheckField, names);
    f.Reference = Resolve(config.ReferenceField, names);
    f.Reference2 = Resolve(config.Reference2Field, names);
    f.Amount = Resolve(config.AmountField, names);
    f.AmountIn = Resolve(config.AmountInField, names);
    f.AmountOut = Resolve(config.AmountOutField, names);
    f.Name = Resolve(config.NameField, names);
    f.Memo = Resolve(config.MemoField, names);
    f.Category = Resolve(config.CategoryField, names);
    f.Tag = Resolve(config.TagField, names);
    f.ParentClass = Resolve(config.ParentClassField, names);
    f.Class = Resolve(config.ClassField, names);
    f.IIFType = Resolve(config.IIFTypeField, names);
    f.InvItem = Resolve(config.InvItemFIeld, names);
    f.Address = Resolve(config.AddressField, names);
    f.Cleared = Resolve(config.ClearedField, names);
    f.Reimbursed = Resolve(config.ReimbursedField, names);
    f.InvestmentAction = Resolve(config.InvestmentActionField, names);
    f.SecurityName = Resolve(config.SecurityNameField, names);
    f.Ticker = Resolve(config.TickerField, names);
    f.Price = Resolve(config.PriceField, names);
    f.Quantity = Resolve(config.QuantityField, names);
    f.Commission = Resolve(config.CommissionField, names);
    f.AmountTransferred = Resolve(config.AmountTransferredField, names);
    f.Balance = Resolve(config.BalanceField, names);
    f.BankID = Resolve(config.BankIDField, names);
    f.Account = Resolve(config.AccountField, names);
    f.AccountID = Resolve(config.AccountIDField, names);
    f.Currency = Resolve(config.CurrencyField, names);
    f.AccountType = Resolve(config.AccountTypeField, names);
    for (int k = 1; k <= 8; ++k)
        f.Split[k - 1] = Resolve(*config.SplitField(k), names);

    // A memo column whose name ends in "1" continues in the columns numbered on from it, except
    // for the generated names Field1, Field2, ... of a table without header.
    const QString& memo = config.MemoField;
    if (memo.endsWith(u'1') && !memo.startsWith(QStringLiteral("Field"), Qt::CaseInsensitive))
        f.MemoContinuation = MemoContinuationColumns(memo.chopped(1), names);

    // Names that differ only in case name the same column: one column for both directions.
    f.SeparateInOut =
        !f.Amount.mapped() && config.AmountInField.compare(config.AmountOutField, Qt::CaseInsensitive) != 0;
    f.WholeUnits = config.WholeUnitAmounts;
    f.Today = std::floor(TClock::NowOle()) + 13.0 / 24.0;
    return f;
}


bool ParseResolvedRow(const QStringList& row, TParsedTransaction& T, const QString& label,
                      const TCSVConfig& config, const TResolvedFields& f, bool dropBalanceRows,
                      TRowDateReader* dates) {
    const auto value = [&row](TColumnRef ref) { return TCellText(row, ref); };
    bool unplacedDate = false;

    if (f.Date.mapped()) {
        T.SetRawDate(value(f.Date));
        double date = 0;
        const TRowDate read = dates ? dates->Read(T.RawDate(), config.CDateFormat, date)
                                    : ReadRowDate(T.RawDate(), config.CDateFormat, date);
        switch (read) {
        case TRowDate::Date:
            T.SetDate(date);
            break;
        case TRowDate::Unplaced:
            unplacedDate = true;
            break;
        case TRowDate::NotADate:
            break;
        }
    } else {
        T.SetDate(f.Today);
    }

    if (f.ColumnType.mapped()) {
        const QString indicator = value(f.ColumnType);
        if (!indicator.isEmpty()) {
            T.SetTransType(indicator);
            // A value that is neither a debit nor a credit word (CHECK, POS, ATM) says nothing about
            // the direction: the amount keeps the sign it is written with.
            switch (IndicatorDirection(indicator.toUpper())) {
            case TDirection::Debit:
                T.SetTransactionType(1);
                break;
            case TDirection::Credit:
                T.SetTransactionType(2);
                break;
            case TDirection::Unknown:
                break;
            }
        }
    }

    if (f.Check.mapped()) {
        QString check = value(f.Check);
        if (!check.isEmpty() && check != u"0") {
            check.remove(u'\'');
            check.remove(u'"');
            const QString number = CheckNumberIn(check);
            SetIfNotEmpty(T, &TParsedTransaction::SetCheckNum, number.isEmpty() ? check : number);
        }
    }

    if (f.Reference.mapped()) SetIfNotEmpty(T, &TParsedTransaction::SetReference, value(f.Reference));
    if (f.Reference2.mapped()) SetIfNotEmpty(T, &TParsedTransaction::SetReference2, value(f.Reference2));

    double x = 0;
    if (!f.Amount.mapped()) {
        if (f.SeparateInOut) {
            if (ReadMoney(value(f.AmountIn), x, f.WholeUnits)) T.SetAmountIn(std::fabs(x));
            if (ReadMoney(value(f.AmountOut), x, f.WholeUnits)) T.SetAmountOut(std::fabs(x));
        } else if (ReadMoney(value(f.AmountIn), x, f.WholeUnits)) {
            if (T.TransactionType() == 1) x = -std::fabs(x);
            SetSignedAmount(T, x);
        }
    } else if (ReadMoney(value(f.Amount), x, f.WholeUnits)) {
        if (T.TransactionType() == 1)
            x = -std::fabs(x);
        else if (T.TransactionType() == 2)
            x = std::fabs(x);
        SetSignedAmount(T, x);
    }

    if (f.Name.mapped()) {
        const QString payee = value(f.Name);
        SetIfNotEmpty(T, &TParsedTransaction::SetRawName, payee);
        if (T.CheckNum().isEmpty() || T.CheckNum().compare(u"N/A", Qt::CaseInsensitive) == 0)
            T.SetCheckNum(CheckNumberIn(payee));
    }

    if (f.Memo.mapped()) {
        const TCellText memoCell = value(f.Memo);
        const QString& memo = memoCell;
        if (!memo.isEmpty()) T.SetMemoAndRawMemo(memo);
        if (!f.MemoContinuation.empty()) {
            QString joined = T.RawMemo();
            for (int column : f.MemoContinuation) {
                joined += u' ';
                joined += CellValue(row, column);
            }
            T.SetRawMemo(joined);
            T.SetMemo(T.RawMemo());
        }
        if (T.CheckNum().isEmpty() && !memo.isEmpty())
            SetIfNotEmpty(T, &TParsedTransaction::SetCheckNum, CheckNumberIn(memo));
    }

    for (const TextField& text : kTextFields) {
        const TColumnRef ref = f.*(text.field);
        if (ref.mapped()) SetIfNotEmpty(T, text.setter, value(ref));
    }

    if (f.SecurityName.mapped()) {
        const QString security = value(f.SecurityName);
        if (!security.isEmpty()) {
            T.SetSecurityName(security);
            T.SetSecurityType(QStringLiteral("INTERNAL"));
            T.RegisterSecurityByName();
        }
    }
    if (f.Ticker.mapped()) {
        const QString ticker = value(f.Ticker);
        if (!ticker.isEmpty()) {
            T.SetTicker(ticker);
            T.RegisterSecurityByName();
        }
    }

    if (f.Price.mapped()) T.SetPrice(ParseAmount(value(f.Price)));
    if (f.Quantity.mapped()) T.SetQuantity(ParseAmount(value(f.Quantity)));
    if (f.Commission.mapped()) T.SetCommission(std::fabs(MoneyValue(value(f.Commission), f.WholeUnits)));
    if (f.AmountTransferred.mapped())
        T.SetAmountTransferred(MoneyValue(value(f.AmountTransferred), f.WholeUnits));
    // Only a balance the cell states counts: the check after a load compares it with the amounts.
    if (f.Balance.mapped() && ReadMoney(value(f.Balance), x, f.WholeUnits)) T.SetBalance(x);

    AddSplitParts(row, T, config, f);
    if (T.Price() != 0 || T.Quantity() != 0) CompleteInvestment(T);

    if (unplacedDate) return false; // a stated date must not turn into "no date"
    // The stand-in date of a mapping without a date column is no date read from the row.
    const bool dateRead = f.Date.mapped() && T.Date() != 0;
    if (!dateRead && T.Amount() == 0 && T.Quantity() == 0) return false;
    if (dropBalanceRows) {
        // Balance and turnover lines carry the balance, or nothing, where a transaction has its
        // amount: a caption in the memo, payee or date cell shows them, with or without a date.
        if (IsBalanceCaption(T.RawMemo()) || IsBalanceCaption(T.RawName()) || IsBalanceCaption(T.RawDate()))
            return false;
        // Without a date, the longer list of balance and total beginnings decides too.
        if (T.Date() == 0 && (IsBalanceRow(T.RawMemo()) || IsBalanceRow(T.RawName()) ||
                              (!T.RawDate().isEmpty() && IsBalanceRow(T.RawDate()))))
            return false;
    }
    // Only a row that is kept joins an account: a dropped row neither creates an account nor
    // changes its fields, and leaving an account's list would make it recompute its date range.
    AssignRowAccount(row, T, label, f);
    return T.isTouched();
}

} // namespace tallyrix::detail
