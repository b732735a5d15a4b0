// The keyword vocabulary of column detection, kept as data in one place. Each list keeps its
// order and its repeated entries: the first column, in column order, that matches any keyword of a
// list is taken, so the order matters only through the columns, but the lists are kept as they are
// used elsewhere (the header-line list is assembled from several of them).
#include "detect/Detection.h"

#include <cstddef>

namespace tallyrix {
namespace {

using detail::TDetectionKeywords;

constexpr const char* kReserved[] = {
    "Debit Card No.", "vreemde valuta", "in euro's", "PAYMENT METHOD", "PAYMENT DUE DATE",
};

constexpr const char* kDateExact[] = {
    "DATE",
    "DATUM",
    "POST",
    "TRANS",
    "TRAN",
    "DIA",
    "Data Mov",
    "Data do",
    "DATE OF TRANSACTION",
    "POST DATE",
    "EFF DATE",
    "DATE OF",
    "DATE OF TRANSACTION",
    "OKFDATUM",
    "COMPLETION TIME",
    "TRANSACTION DATE",
    "POSTING DATE",
    "DATE OF TRANSACTION",
    "TRANSACTION DATE",
    "ENTRY DATE",
    "VALUEDATE",
    "OKFDATUM",
    "Dt balancete",
    "Dt. movimento",
    "DATA",
    "DATE DE L'OPÉRATION",
    "DATE D'INSCRIPTION",
    "POSTED",
    "DATEDE",
    "EFFECTIVE",
    "TRANS DATE",
    "OKFDATUM",
    "Дата",
    "日付",
    "TXN DATE",
    "BOKFDATUM",
    "FECHA",
    "OKFDATUM",
    "EFF DATE",
    "DATE PAID",
    "TRANSMMDD",
    "RECEIVED BY US",
    "DUE DATE",
    "Dt. Contábil",
    "DATE POSTED",
    "Buchungsdatum",
    "Valutadatum",
    "VALUATIONDATE",
    "FECHAPROC",
    "FECHAVALOR",
    "FECHATRANS",
    "FECHAENTRADA",
};

constexpr const char* kDateStartsWith[] = {
    "DATE", "DATUM", "DIA",   "Data Mov", "Data do", "data", "DATE DE",    "BOKFDATUM",       "OKFDATUM",
    "EFF",  "TRANS", "FECHA", "MMDD",     "EFFECT",  "Txn",  "DtContábil", "COMPLETION TIME",
};

constexpr const char* kDateContains[] = {
    "DATE",
    "DATUM",
    "DIA",
    "Data Mov",
    "Data do",
    "DATE DE",
    "BOKFDATUM",
    "OKFDATUM",
    "TRANSACTION DATE",
    "Data Valuta",
    "FECHA",
    "MMDD",
    "TANGGAL",
    "Buchungsdatum",
    "Valutadatum",
    "COMPLETION TIME",
};

constexpr const char* kCredit[] = {
    "PAYMENTS",       "CREDIT",
    "DEPOSIT",        "MONEY IN",
    "ADDED",          "ADDITION",
    "TO YOUR",        "RECEIPT",
    "Dépôt",          "PAID IN",
    "CRÉDITO",        "DepositsCredits",
    "DEPOSIT CREDIT", "entrada",
    "créditos",       "Crédit",
    "CRÉDIT",         "ABONOS",
    "CREDIT AMOUNT",  "ENTRATE",
    "CREDITS",        "MONTO DEL DEPOSITO",
    "DEPOSIT/CREDIT", "Dépôt",
    "entradas",       "Kredit",
    "CRŽDITO",        "CR_DITO",
    "CRDITO",         "Credit Amount",
    "Amount credit",  "paid in",
    "money in",       "Deposit",
    "Приход",         "amount added",
    "CRÉDITO",
};

constexpr const char* kDebit[] = {
    "CHARGES",      "DEBIT",         "WITHDRAWAL",   "WTHDRAWAL", "WITHDRAWN",        "MONEY OUT",
    "SUBTRACT",     "FROM YOUR",     "PAYMENT",      "Retrait",   "PAID OUT",         "Subtractions",
    "DÉBIT",        "ChequesDebits", "CHEQUE DEBIT", "saídas",    "débitos",          "Débit",
    "CARGOS",       "DEBIT AMOUNT",  "USCITE",       "DEBITS",    "MONTO DEL RETIRO", "RETIRO",
    "CHEQUE/DEBIT", "DŽBITO",        "D_BITO",       "DBITO",     "AMOUNT DEBIT",     "Zahlung",
    "zurücktreten", "Расход",        "soll",         "Ausgabe",   "subtract",         "支払総額",
    "DÉBITO",       "EXPENSE",       "saídas",
};

constexpr const char* kAmount[] = {
    "AMOUNT",    "transaksiebedrag",
    "Valor",     "Bedrag",
    "MONTANT",   "TRANSACTION AMOUNT",
    "BELOPP",    "Připsáno",
    "Cantidad",  "TRANS AMOUNT",
    "MONTANT",   "menge",
    "wert",      "net",
    "MUTASI",    "量",
    "Betrag",    "USD",
    "Movimento", "EUR",
    "GBP",       "CAD",
    "AUD",       "USD",
    "NZD",       "BRL",
    "AED",
};

constexpr const char* kCheck[] = {
    "CHECK",
    "CHEQUE",
    "SERIAL NO",
    "SERIAL",
    "SERIAL NO",
    "Nr. Doc.",
    "NUMBER",
    "CHECK NO.",
    "CHECK NUMBER",
    "chkref",
    "docnum",
    "Schecknummer",
    "Numéro de mouvement",
    "Nœmero de Referencia",
    "Nmero de Referencia",
    "N_mero de Referencia",
    "Dcto",
    "Instrument No",
    "DRAFTNUMBER",
    "CK NUM",
    "CHECKNBR",
};

constexpr const char* kCheckNegative[] = {
    "VENDOR", "account #", "account number", "acc. #", "acc. number", "acct. number", "accountnumber",
};

constexpr const char* kPayee[] = {
    "payee",      "name",          "VENDOR NAME",         "vendor",   "Naam",
    "Empfaenger", "Beguenstigter", "Zahlungspflichtiger", "merchant", "Transaktion",
};

constexpr const char* kMemo[] = {
    "DETAILS",
    "DESCRIPTION",
    "MEMO",
    "NARRATIVE",
    "Merchant Name",
    "SOURCE",
    "LOCATION",
    "TRANSACTION",
    "beskrywing",
    "HISTÓRICO",
    "Histórico",
    "PARTICULARS",
    "Descrição",
    "ACTIVITY DESCRIPTION",
    "Payment type and details",
    "Payments Credits",
    "Purchases Cash Advances",
    "Favorecido",
    "DESCRIPTION DE L'OPÉRATION",
    "Omschrijving",
    "Libell",
    "Destination",
    "MERCHANT NAME OR TRANSACTION DESCRIPTION",
    "eskrivning",
    "TEXT",
    "DESCRIZIONE",
    "Popis transakce",
    "Descripción",
    "PAYMENT PURPOSE",
    "ACTIVITY",
    "Transaktion",
    "TRANSACTION DESCRIPTION",
    "DETAIL",
    "ADDITIONAL",
    "Lançamento",
    "KETERANGAN",
    "NOM",
    "DESC",
    "Buchungstext",
    "Opération",
    "DETAILS",
    "DESCRIPTION",
    "MEMO",
    "NARRATIVE",
    "Merchant Name",
    "SOURCE",
    "LOCATION",
    "TRANSACTION",
    "beskrywing",
    "eskrivning",
    "HISTÓRICO",
    "PARTICULARS",
    "ACTIVITY DESCRIPTION",
    "Payment type and details",
    "Nome do",
    "Favorecido",
    "Libell",
    "Merchant Name or Transaction Description",
    "TEXT",
    "DESCRIZIONE",
    "Descripción",
    "DESCRIPCION",
    "ACTIVITY",
    "DESCRIÇÃO",
    "Transaktion",
    "Lançamento",
    "descrição",
};

constexpr const char* kBalance[] = {
    "BALANCE",      "SOLDE",          "saldo",      "RESULTING BALANCE", "STATEMENT BALANCE",
    "ANCIEN SOLDE", "BOOKED BALANCE", "NEWBALANCE", "ACCOUNTBALANCE",
};

constexpr const char* kCurrency[] = {
    "CCY", "Currency", "MONEDA", "DEVISE", "Валюта",
};

constexpr const char* kAccountType[] = {
    "ACCOUNT TYPE",
    "Тип счета",
};

constexpr const char* kAddress[] = {
    "ADDRESS",
};

constexpr const char* kBankID[] = {
    "BANKID",
};

constexpr const char* kGross[] = {
    "GROSS",
};

constexpr const char* kFee[] = {
    "FEE",
};

constexpr const char* kIndicator[] = {
    "TRANSACTIONTYPE", "CRDR", "DRCR",    "CrŽditoDŽbito", "CrditoDbito", "Cr_ditoD_bito", "DEBITCREDIT",
    "DEBITCREDITFLAG", "TYPE", "BAICODE",
};

constexpr const char* kCleared[] = {
    "CLEARED",
    "RECONCILED",
};

constexpr const char* kReference[] = {
    "FITID",    "Reference ID", "Transaction ID", "Reference", "Ref",
    "Референс", "Referenz",     "REFERENCIA",     "REF",
};

constexpr const char* kReimbursed[] = {
    "reimbursed",
};

constexpr const char* kInvestmentAction[] = {
    "investmentaction",
    "action",
};

constexpr const char* kPrice[] = {
    "price",
    "COURS",
    "unit value",
};

constexpr const char* kSecurityName[] = {
    "security name", "symbol", "fund", "investment option", "security",
};

constexpr const char* kQuantity[] = {
    "quantity", "qty", "shares", "QUANTITE", "UNITS",
};

constexpr const char* kCommission[] = {
    "commission",
    "fees",
};

constexpr const char* kAmountTransferred[] = {
    "transferred",
};

constexpr const char* kInvestmentItem[] = {
    "ITEM",
};

constexpr const char* kTicker[] = {
    "TICKER",
    "SYMBOL",
};

// Words of further bank vocabularies (Dutch, Danish, Czech, Hungarian, Polish, Lithuanian, a few
// Nordic and South Slavic ones, and more English, German, Spanish and Italian captions), appended
// to the lists above so that those keep their order and always come first.
constexpr const char* kDateExactMore[] = {
    "BOOKING DATE", "BOOKINGDATE", "COMPLETED DATE", "BOEKDATUM", "DATO", "BOGFØRINGSDATO", "DÁTUM",
};
constexpr const char* kDateContainsMore[] = {
    "DÁTUM",
    "BOOKING DATE",
};
constexpr const char* kCreditMore[] = {
    "HABEN",    "INDBETALING", "PŘÍJEM", "PŘÍJMY",     "WPŁYWY",     "UZNANIA",
    "JÓVÁÍRÁS", "KREDITAS",    "ABONO",  "INNPÅKONTO", "INSÄTTNING",
};
constexpr const char* kDebitMore[] = {
    "DEBET",    "UDBETALING", "HÆVNING", "VÝDAJ",      "OBCIĄŻENIA",
    "TERHELÉS", "DEBETAS",    "CARGO",   "UTFRAKONTO", "UTTAG",
};
// Short captions that are money columns only as the whole caption ("Af", "Bij", "Dare", "Avere").
constexpr const char* kCreditExact[] = {
    "BIJ",
    "AVERE",
};
constexpr const char* kDebitExact[] = {
    "AF",
    "DARE",
};
constexpr const char* kAmountMore[] = {
    "IMPORTE", "IMPORTO", "BELØB", "ČÁSTKA", "KWOTA", "ÖSSZEG", "SUMA",  "MONTO",
    "SUMMA",   "OBJEM",   "IZNOS", "ZNESEK", "MÄÄRÄ", "BELØP",  "TUTAR",
};
constexpr const char* kMemoMore[] = {
    "TEKST", "POPIS", "OPIS", "KÖZLEMÉNY", "PAIŠKINIMAI", "MEDDELELSE",
};
constexpr const char* kBalanceMore[] = {
    "EGYENLEG",
    "ZŮSTATEK",
    "LIKUTIS",
    "KONTOSTAND",
};
// A caption naming both directions ("Credit Debit Indicator", "CreditDebet", "Af Bij") is the
// debit/credit indicator: its credit or debit word does not make it a money column.
constexpr const char* kIndicatorMore[] = {
    "CREDITDEBIT", "CREDITDEBET", "DEBETCREDIT", "AFBIJ", "BIJAF", "SOLLHABEN", "DEBETKREDIT", "KREDITDEBET",
};
constexpr const char* kIndicatorExact[] = {
    "DK",
    "KD",
    "CD",
    "DC",
};
constexpr const char* kMoneyNegative[] = {
    "CREDITDEBIT", "DEBITCREDIT", "CREDITDEBET", "DEBETCREDIT", "INDICATOR",   "CRDR",
    "DRCR",        "AFBIJ",       "BIJAF",       "SOLLHABEN",   "DEBETKREDIT", "KREDITDEBET",
};
// Values that keep an indicator column found by its caption: the body's indicator words and the
// further one-letter and national marks of the row parser (C, K for credit, S for Soll, H for
// Haben, DEBET). Body detection does not claim a column for these alone.
constexpr const char* kIndicatorColumnValuesMore[] = {
    "C", "K", "S", "H", "DB", "DEBET", "KREDIT", "DIRECT DEBIT",
};
constexpr const char* kCurrencyValuesMore[] = {
    "CHF", "DKK", "SEK", "NOK", "PLN", "CZK", "HUF", "JPY", "LTL",
};

constexpr const char* kIndicatorValues[] = {
    "CRDITO", "DBITO",  "CRŽDITO", "DŽBITO", "DÉBIT", "CRÉDIT",  "DEBIT",  "CREDIT", "CHARGE", "CR",
    "DR",     "KREDIT", "D",       "BIJ",    "AF",    "CRÉDITO", "DÉBITO", "CHK",    "DEP",
};

constexpr const char* kCurrencyValues[] = {
    "EUR", "USD", "CAD", "AUD", "GBP",
};

constexpr const char* kHeaderLineExtra[] = {
    "DATE",   "EFF",   "POST",       "TRANS",      "TRAN",       "OF TRANSACTION", "POSTING",
    "POSTED", "Datum", "transactie", "boeking",    "DATE DE",    "EFFECTIVE",      "TXN",
    "OPER",   "LIQ",   "BOOKED AND", "OPERAZIONE", "COMPLETION",
};

constexpr const char* kHeaderLineTypes[] = {
    "TRANSACTION TYPE",
    "TYPE",
    "GST TYPE",
};

constexpr const char* kHeaderLineCategories[] = {
    "CATEGORY",
    "Ledger",
    "CODE",
    "Kategori",
};

template <std::size_t N>
void Append(QStringList& keywords, const char* const (&words)[N], std::size_t count = N) {
    for (std::size_t i = 0; i < count && i < N; ++i)
        keywords.append(QString::fromUtf8(words[i]));
}

template <std::size_t N>
void AppendLast(QStringList& keywords, const char* const (&words)[N], std::size_t count) {
    for (std::size_t i = N - count; i < N; ++i)
        keywords.append(QString::fromUtf8(words[i]));
}

// A list text for TMatchHelper: every keyword in double quotes (inner quotes doubled), separated by
// commas. A leading empty entry becomes a leading comma (an empty keyword that matches nothing in
// the modes it is used with).
QString ListText(const QStringList& keywords) {
    QString text;
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        if (i > 0) text += u',';
        if (keywords[i].isEmpty()) continue;
        QString word = keywords[i];
        word.replace(u'"', QStringLiteral("\"\""));
        text += u'"' + word + u'"';
    }
    return text;
}

template <std::size_t N> QString ListText(const char* const (&words)[N]) {
    QStringList keywords;
    Append(keywords, words);
    return ListText(keywords);
}

template <std::size_t N> QStringList Values(const char* const (&words)[N]) {
    QStringList values;
    Append(values, words);
    return values;
}

static_assert(std::size(kDateExact) == 52 && std::size(kDateStartsWith) == 17 &&
              std::size(kDateContains) == 16);
static_assert(std::size(kCredit) == 37 && std::size(kDebit) == 39 && std::size(kAmount) == 27);
static_assert(std::size(kCheck) == 21 && std::size(kPayee) == 10 && std::size(kMemo) == 67);
static_assert(std::size(kBalance) == 9 && std::size(kHeaderLineExtra) == 19);

// The words of the amount list, up to "Movimento": the negative date list and the header-line list
// take these without the currency codes that follow them.
constexpr std::size_t kAmountWords = 19;
// The tail of the memo list, from its second "DETAILS".
constexpr std::size_t kMemoTail = 27;

// A list followed by its further vocabulary.
template <std::size_t N, std::size_t M>
QString ListText(const char* const (&words)[N], const char* const (&more)[M]) {
    QStringList keywords;
    Append(keywords, words);
    Append(keywords, more);
    return ListText(keywords);
}

TDetectionKeywords Build() {
    TDetectionKeywords k;
    k.Reserved = ListText(kReserved);
    {
        QStringList exact;
        Append(exact, kDateExact);
        Append(exact, kDateExactMore);
        k.DateExact = ListText(exact);
    }
    k.DateStartsWith = ListText(kDateStartsWith);
    k.DateContains = ListText(kDateContains, kDateContainsMore);
    {
        // A column named like a money or balance column is never the date ("Balance Date").
        QStringList negative{QString()};
        Append(negative, kDebit);
        Append(negative, kCredit);
        Append(negative, kAmount, kAmountWords);
        Append(negative, kBalance);
        Append(negative, kDebitMore);
        Append(negative, kCreditMore);
        Append(negative, kAmountMore);
        Append(negative, kBalanceMore);
        k.DateNegative = ListText(negative);
    }
    k.Credit = ListText(kCredit, kCreditMore);
    k.Debit = ListText(kDebit, kDebitMore);
    k.CreditExact = ListText(kCreditExact);
    k.DebitExact = ListText(kDebitExact);
    k.MoneyNegative = ListText(kMoneyNegative);
    k.Amount = ListText(kAmount, kAmountMore);
    k.Check = ListText(kCheck);
    k.CheckNegative = ListText(kCheckNegative);
    k.Payee = ListText(kPayee);
    k.Memo = ListText(kMemo, kMemoMore);
    k.Balance = ListText(kBalance, kBalanceMore);
    k.Currency = ListText(kCurrency);
    k.AccountType = ListText(kAccountType);
    k.Address = ListText(kAddress);
    k.BankID = ListText(kBankID);
    k.Gross = ListText(kGross);
    k.Fee = ListText(kFee);
    k.Indicator = ListText(kIndicator, kIndicatorMore);
    k.IndicatorExact = ListText(kIndicatorExact);
    k.Cleared = ListText(kCleared);
    k.Reference = ListText(kReference);
    k.Reimbursed = ListText(kReimbursed);
    k.InvestmentAction = ListText(kInvestmentAction);
    k.Price = ListText(kPrice);
    k.SecurityName = ListText(kSecurityName);
    k.Quantity = ListText(kQuantity);
    k.Commission = ListText(kCommission);
    k.AmountTransferred = ListText(kAmountTransferred);
    k.InvestmentItem = ListText(kInvestmentItem);
    k.Ticker = ListText(kTicker);
    {
        QStringList header;
        Append(header, kDateExact);
        Append(header, kHeaderLineExtra);
        Append(header, kAmount, kAmountWords);
        Append(header, kDebit);
        Append(header, kCredit);
        AppendLast(header, kMemo, kMemoTail);
        Append(header, kHeaderLineTypes);
        Append(header, kPayee);
        Append(header, kHeaderLineCategories);
        Append(header, kCheck);
        Append(header, kBalance);
        // The further vocabulary counts as header words too.
        Append(header, kDateExactMore);
        Append(header, kAmountMore);
        Append(header, kDebitMore);
        Append(header, kCreditMore);
        Append(header, kMemoMore);
        Append(header, kBalanceMore);
        k.HeaderLineCount = static_cast<int>(header.size());
        k.HeaderLine = ListText(header);
    }
    k.IndicatorValues = Values(kIndicatorValues);
    k.IndicatorColumnValues = k.IndicatorValues;
    Append(k.IndicatorColumnValues, kIndicatorColumnValuesMore);
    k.CurrencyValues = Values(kCurrencyValues);
    Append(k.CurrencyValues, kCurrencyValuesMore);
    return k;
}

} // namespace

const detail::TDetectionKeywords& detail::DetectionKeywords() {
    static const TDetectionKeywords keywords = Build();
    return keywords;
}

} // namespace tallyrix
