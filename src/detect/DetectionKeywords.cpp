// The keyword vocabulary of column detection: one table of words, from which every keyword and
// value list of detection is built.
#include "detect/DetectionKeywords.h"

#include <array>
#include <bit>
#include <cstddef>

namespace tallyrix {
namespace detail {
namespace {

// The vocabulary, one row per word, grouped by the language the words were taken from. A row
// names the lists the word feeds: {"de", Credit, "HABEN"} makes "Haben" a money-in caption, and by
// the builder's rules also a header-line word and a caption that is never the date.
//
// Adding a language's words: add a group of rows with the language's ISO 639 code and a comment
// naming the language (or add the rows to the group when it exists). Write each word once, naming
// all its lists with "|"; a caption is compared in upper case without blanks and dots, so one
// spelling covers its upper- and lower-case forms, while a value word (IndicatorValue,
// IndicatorColumnValue, CurrencyValue) is compared whole with the upper-cased cell. Then add the
// word, as TMatchHelper compares it, to the lists of tests/data/detect/keywords.txt it now feeds,
// including those the builder derives (HeaderLine, DateNegative, IndicatorColumnValues): the
// vocabulary test holds the table to that record.
std::span<const TVocabularyRow> Vocabulary() {
    using enum EVocabularyList;
    constexpr EVocabularyList kAllDatePasses = DateExact | DateStartsWith | DateContains;
    static constexpr TVocabularyRow kRows[] = {
        // English
        {"en", Reserved, "Debit Card No."},
        {"en", Reserved, "PAYMENT METHOD"},
        {"en", Reserved, "PAYMENT DUE DATE"},
        {"en", kAllDatePasses, "DATE"},
        {"en", kAllDatePasses, "COMPLETION TIME"},
        {"en", DateExact | DateStartsWith, "TRANS"},
        {"en", DateExact | DateContains, "TRANSACTION DATE"},
        {"en", DateExact | DateContains, "BOOKING DATE"},
        {"en", DateExact, "POST"},
        {"en", DateExact, "TRAN"},
        {"en", DateExact, "DATE OF TRANSACTION"},
        {"en", DateExact, "POST DATE"},
        {"en", DateExact, "EFF DATE"},
        {"en", DateExact, "DATE OF"},
        {"en", DateExact, "POSTING DATE"},
        {"en", DateExact, "ENTRY DATE"},
        {"en", DateExact, "VALUEDATE"},
        {"en", DateExact, "POSTED"},
        {"en", DateExact, "EFFECTIVE"},
        {"en", DateExact, "TRANS DATE"},
        {"en", DateExact, "TXN DATE"},
        {"en", DateExact, "DATE PAID"},
        {"en", DateExact, "TRANSMMDD"},
        {"en", DateExact, "RECEIVED BY US"},
        {"en", DateExact, "DUE DATE"},
        {"en", DateExact, "DATE POSTED"},
        {"en", DateExact, "VALUATIONDATE"},
        {"en", DateExact, "COMPLETED DATE"},
        {"en", DateStartsWith | DateContains, "MMDD"},
        {"en", DateStartsWith | HeaderLine, "EFF"},
        {"en", DateStartsWith | HeaderLine, "TXN"},
        {"en", DateStartsWith, "EFFECT"},
        {"en", Credit | IndicatorValue, "CREDIT"},
        {"en", Credit, "PAYMENTS"},
        {"en", Credit, "DEPOSIT"},
        {"en", Credit, "MONEY IN"},
        {"en", Credit, "ADDED"},
        {"en", Credit, "ADDITION"},
        {"en", Credit, "TO YOUR"},
        {"en", Credit, "RECEIPT"},
        {"en", Credit, "PAID IN"},
        {"en", Credit, "DepositsCredits"},
        {"en", Credit, "DEPOSIT CREDIT"},
        {"en", Credit, "CREDIT AMOUNT"},
        {"en", Credit, "CREDITS"},
        {"en", Credit, "DEPOSIT/CREDIT"},
        {"en", Credit, "Amount credit"},
        {"en", Credit, "amount added"},
        {"en", Debit | IndicatorValue, "DEBIT"},
        {"en", Debit, "CHARGES"},
        {"en", Debit, "WITHDRAWAL"},
        {"en", Debit, "WTHDRAWAL"},
        {"en", Debit, "WITHDRAWN"},
        {"en", Debit, "MONEY OUT"},
        {"en", Debit, "SUBTRACT"},
        {"en", Debit, "FROM YOUR"},
        {"en", Debit, "PAYMENT"},
        {"en", Debit, "PAID OUT"},
        {"en", Debit, "Subtractions"},
        {"en", Debit, "ChequesDebits"},
        {"en", Debit, "CHEQUE DEBIT"},
        {"en", Debit, "DEBIT AMOUNT"},
        {"en", Debit, "DEBITS"},
        {"en", Debit, "CHEQUE/DEBIT"},
        {"en", Debit, "AMOUNT DEBIT"},
        {"en", Debit, "EXPENSE"},
        {"en", MoneyNegative | IndicatorBoth, "CREDITDEBIT"},
        {"en", MoneyNegative | IndicatorBoth, "DEBITCREDIT"},
        {"en", MoneyNegative | IndicatorBoth, "CRDR"},
        {"en", MoneyNegative | IndicatorBoth, "DRCR"},
        {"en", MoneyNegative, "INDICATOR"},
        {"en", Amount, "AMOUNT"},
        {"en", Amount, "TRANSACTION AMOUNT"},
        {"en", Amount, "TRANS AMOUNT"},
        {"en", Amount, "net"},
        {"en", Check, "CHECK"},
        {"en", Check, "CHEQUE"},
        {"en", Check, "SERIAL NO"},
        {"en", Check, "SERIAL"},
        {"en", Check, "NUMBER"},
        {"en", Check, "CHECK NO."},
        {"en", Check, "CHECK NUMBER"},
        {"en", Check, "chkref"},
        {"en", Check, "docnum"},
        {"en", Check, "Instrument No"},
        {"en", Check, "DRAFTNUMBER"},
        {"en", Check, "CK NUM"},
        {"en", Check, "CHECKNBR"},
        {"en", CheckNegative | Payee, "VENDOR"},
        {"en", CheckNegative, "account #"},
        {"en", CheckNegative, "account number"},
        {"en", CheckNegative, "acc. #"},
        {"en", CheckNegative, "acc. number"},
        {"en", CheckNegative, "acct. number"},
        {"en", Payee, "payee"},
        {"en", Payee, "name"},
        {"en", Payee, "VENDOR NAME"},
        {"en", Payee, "merchant"},
        {"en", Memo, "DETAILS"},
        {"en", Memo, "DESCRIPTION"},
        {"en", Memo, "MEMO"},
        {"en", Memo, "NARRATIVE"},
        {"en", Memo, "Merchant Name"},
        {"en", Memo, "SOURCE"},
        {"en", Memo, "LOCATION"},
        {"en", Memo, "TRANSACTION"},
        {"en", Memo, "PARTICULARS"},
        {"en", Memo, "ACTIVITY DESCRIPTION"},
        {"en", Memo, "Payment type and details"},
        {"en", Memo, "Merchant Name or Transaction Description"},
        {"en", Memo, "TEXT"},
        {"en", Memo, "ACTIVITY"},
        {"en", Memo | NamedListsOnly, "Payments Credits"},
        {"en", Memo | NamedListsOnly, "Purchases Cash Advances"},
        {"en", Memo | NamedListsOnly, "Destination"},
        {"en", Memo | NamedListsOnly, "PAYMENT PURPOSE"},
        {"en", Memo | NamedListsOnly, "TRANSACTION DESCRIPTION"},
        {"en", Memo | NamedListsOnly, "DETAIL"},
        {"en", Memo | NamedListsOnly, "ADDITIONAL"},
        {"en", Memo | NamedListsOnly, "DESC"},
        {"en", Balance, "BALANCE"},
        {"en", Balance, "RESULTING BALANCE"},
        {"en", Balance, "STATEMENT BALANCE"},
        {"en", Balance, "BOOKED BALANCE"},
        {"en", Balance, "NEWBALANCE"},
        {"en", Balance, "ACCOUNTBALANCE"},
        {"en", Currency, "CCY"},
        {"en", Currency, "Currency"},
        {"en", AccountType, "ACCOUNT TYPE"},
        {"en", Address, "ADDRESS"},
        {"en", BankID, "BANKID"},
        {"en", Gross, "GROSS"},
        {"en", Fee, "FEE"},
        {"en", Indicator | HeaderLine, "TRANSACTION TYPE"},
        {"en", Indicator | HeaderLine, "TYPE"},
        {"en", IndicatorBoth, "DEBITCREDITFLAG"},

        // Which date a date caption names. DTPOSTED is the booking date; the value date is taken
        // only when no other date column is there.
        {"en", DateBooking | NamedListsOnly, "BOOKING DATE"},
        {"en", DateBooking | NamedListsOnly, "BOOKINGDATE"},
        {"en", DateBooking | NamedListsOnly, "POSTING DATE"},
        {"en", DateBooking | NamedListsOnly, "POST DATE"},
        {"en", DateBooking | NamedListsOnly, "DATE POSTED"},
        {"de", DateBooking | NamedListsOnly, "BUCHUNGSTAG"},
        {"de", DateBooking | NamedListsOnly, "BUCHUNGSDATUM"},
        {"nl", DateBooking | NamedListsOnly, "BOEKDATUM"},
        {"nl", DateBooking | NamedListsOnly, "BOEKINGSDATUM"},
        {"sv", DateBooking | NamedListsOnly, "BOKFÖRINGSDAG"},
        {"sv", DateBooking | NamedListsOnly, "BOKFÖRINGSDATUM"},
        {"nb", DateBooking | NamedListsOnly, "BOKFØRINGSDATO"},
        {"da", DateBooking | NamedListsOnly, "BOGFØRINGSDATO"},
        {"fi", DateBooking | NamedListsOnly, "KIRJAUSPÄIVÄ"},
        {"it", DateBooking | NamedListsOnly, "DATA CONTABILE"},
        {"es", DateBooking | NamedListsOnly, "FECHA CONTABLE"},
        {"fr", DateBooking | NamedListsOnly, "DATE COMPTABLE"},
        {"pl", DateBooking | NamedListsOnly, "DATA KSIĘGOWANIA"},
        {"zh", DateBooking | NamedListsOnly, "记账日期"},
        {"zh", DateBooking | NamedListsOnly, "記帳日期"},
        {"en", DateValue | NamedListsOnly, "VALUE DATE"},
        {"en", DateValue | NamedListsOnly, "VALUEDATE"},
        {"de", DateValue | NamedListsOnly, "VALUTA"},
        {"de", DateValue | NamedListsOnly, "WERTSTELLUNG"},
        {"es", DateValue | NamedListsOnly, "FECHA VALOR"},
        {"it", DateValue | NamedListsOnly, "DATA VALUTA"},
        {"fr", DateValue | NamedListsOnly, "DATE DE VALEUR"},
        {"fr", DateValue | NamedListsOnly, "DATE VALEUR"},
        {"sv", DateValue | NamedListsOnly, "VALUTADAG"},
        {"fi", DateValue | NamedListsOnly, "ARVOPÄIVÄ"},
        {"pl", DateValue | NamedListsOnly, "DATA WALUTY"},
        {"en", DateTransaction | NamedListsOnly, "TRANSACTION DATE"},
        {"en", DateTransaction | NamedListsOnly, "PURCHASE DATE"},
        {"nl", DateTransaction | NamedListsOnly, "TRANSACTIEDATUM"},
        {"de", DateTransaction | NamedListsOnly, "BELEGDATUM"},
        {"sv", DateTransaction | NamedListsOnly, "TRANSAKTIONSDATUM"},
        {"zh", DateTransaction | NamedListsOnly, "交易日期"},
        {"ja", DateTransaction | NamedListsOnly, "取引日"},
        {"ko", DateTransaction | NamedListsOnly, "거래일자"},
        {"it", DateTransaction | NamedListsOnly, "DATA OPERAZIONE"},
        {"fr", DateTransaction | NamedListsOnly, "DATE DE L'OPÉRATION"},
        {"pl", DateTransaction | NamedListsOnly, "DATA OPERACJI"},
        {"ru", DateTransaction | NamedListsOnly, "ДАТА ОПЕРАЦИИ"},
        {"uk", DateTransaction | NamedListsOnly, "ДАТА ОПЕРАЦІЇ"},
        {"en", Indicator, "BAICODE"},
        {"en", IndicatorExact, "CD"},
        {"en", IndicatorExact, "DC"},
        {"en", Cleared, "CLEARED"},
        {"en", Cleared, "RECONCILED"},
        {"en", Reference, "FITID"},
        {"en", Reference, "Reference ID"},
        {"en", Reference, "Transaction ID"},
        {"en", Reference, "Reference"},
        {"en", Reference, "Ref"},
        {"en", Reimbursed, "reimbursed"},
        {"en", InvestmentAction, "investmentaction"},
        {"en", InvestmentAction, "action"},
        {"en", Price, "price"},
        {"en", Price, "unit value"},
        {"en", SecurityName | Ticker, "symbol"},
        {"en", SecurityName, "security name"},
        {"en", SecurityName, "fund"},
        {"en", SecurityName, "investment option"},
        {"en", SecurityName, "security"},
        {"en", Quantity, "quantity"},
        {"en", Quantity, "qty"},
        {"en", Quantity, "shares"},
        {"en", Quantity, "UNITS"},
        {"en", Commission, "commission"},
        {"en", Commission, "fees"},
        {"en", AmountTransferred, "transferred"},
        {"en", InvestmentItem, "ITEM"},
        {"en", Ticker, "TICKER"},
        {"en", HeaderLine, "OF TRANSACTION"},
        {"en", HeaderLine, "POSTING"},
        {"en", HeaderLine, "BOOKED AND"},
        {"en", HeaderLine, "COMPLETION"},
        {"en", HeaderLine, "GST TYPE"},
        {"en", HeaderLine, "CATEGORY"},
        {"en", HeaderLine, "Ledger"},
        {"en", HeaderLine, "CODE"},
        {"en", IndicatorValue, "CHARGE"},
        {"en", IndicatorValue, "CR"},
        {"en", IndicatorValue, "DR"},
        {"en", IndicatorValue, "D"},
        {"en", IndicatorValue, "CHK"},
        {"en", IndicatorValue, "DEP"},
        {"en", IndicatorColumnValue, "C"},
        {"en", IndicatorColumnValue, "DB"},
        {"en", IndicatorColumnValue, "DIRECT DEBIT"},

        // German
        {"de", DateExact | DateContains, "Buchungsdatum"},
        {"de", DateExact | DateContains, "Valutadatum"},
        {"de", kAllDatePasses, "DATUM"},
        {"de", Credit | IndicatorValue, "KREDIT"},
        {"de", Credit, "HABEN"},
        {"de", Debit, "Zahlung"},
        {"de", Debit, "zurücktreten"},
        {"de", Debit, "soll"},
        {"de", Debit, "Ausgabe"},
        {"de", MoneyNegative | IndicatorBoth, "SOLLHABEN"},
        {"de", Amount, "menge"},
        {"de", Amount, "wert"},
        {"de", Amount, "Betrag"},
        {"de", Check, "Schecknummer"},
        {"de", Payee | Memo, "Transaktion"},
        {"de", Payee, "Empfaenger"},
        {"de", Payee, "Beguenstigter"},
        {"de", Payee, "Zahlungspflichtiger"},
        {"de", Memo | NamedListsOnly, "Buchungstext"},
        {"de", Balance, "KONTOSTAND"},
        {"de", Reference, "Referenz"},
        // K (Kredit), S (Soll) and H (Haben) mark the direction in an indicator column.
        {"de", IndicatorColumnValue, "K"},
        {"de", IndicatorColumnValue, "S"},
        {"de", IndicatorColumnValue, "H"},

        // French
        {"fr", DateExact, "DATE DE L'OPÉRATION"},
        {"fr", DateExact, "DATE D'INSCRIPTION"},
        {"fr", kAllDatePasses, "DATE DE"},
        {"fr", Credit | IndicatorValue, "CRÉDIT"},
        {"fr", Credit, "Dépôt"},
        {"fr", Debit | IndicatorValue, "DÉBIT"},
        {"fr", Debit, "Retrait"},
        {"fr", Amount, "MONTANT"},
        {"fr", Check, "Numéro de mouvement"},
        {"fr", Memo, "Libell"},
        {"fr", Memo | NamedListsOnly, "DESCRIPTION DE L'OPÉRATION"},
        {"fr", Memo | NamedListsOnly, "NOM"},
        {"fr", Memo | NamedListsOnly, "Opération"},
        {"fr", Balance, "SOLDE"},
        {"fr", Balance, "ANCIEN SOLDE"},
        {"fr", Currency, "DEVISE"},
        {"fr", Price, "COURS"},
        {"fr", Quantity, "QUANTITE"},

        // Spanish; CRŽDITO, CR_DITO and CRDITO (and the like) are CRÉDITO as read from files
        // decoded with another code page.
        {"es", kAllDatePasses, "FECHA"},
        {"es", DateExact, "FECHAPROC"},
        {"es", DateExact, "FECHAVALOR"},
        {"es", DateExact, "FECHATRANS"},
        {"es", DateExact, "FECHAENTRADA"},
        {"es", Credit | IndicatorValue, "CRÉDITO"},
        {"es", Credit | IndicatorValue, "CRŽDITO"},
        {"es", Credit | IndicatorValue, "CRDITO"},
        {"es", Credit, "CR_DITO"},
        {"es", Credit, "ABONOS"},
        {"es", Credit, "ABONO"},
        {"es", Credit, "MONTO DEL DEPOSITO"},
        {"es", Debit | IndicatorValue, "DÉBITO"},
        {"es", Debit | IndicatorValue, "DŽBITO"},
        {"es", Debit | IndicatorValue, "DBITO"},
        {"es", Debit, "D_BITO"},
        {"es", Debit, "CARGOS"},
        {"es", Debit, "CARGO"},
        {"es", Debit, "MONTO DEL RETIRO"},
        {"es", Debit, "RETIRO"},
        {"es", Amount, "Cantidad"},
        {"es", Amount, "IMPORTE"},
        {"es", Amount, "MONTO"},
        {"es", Check, "Dcto"},
        {"es", Check, "Nœmero de Referencia"},
        {"es", Check, "Nmero de Referencia"},
        {"es", Check, "N_mero de Referencia"},
        {"es", Memo, "Descripción"},
        {"es", Memo, "DESCRIPCION"},
        {"es", Balance, "saldo"},
        {"es", Currency, "MONEDA"},
        {"es", IndicatorBoth, "CrŽditoDŽbito"},
        {"es", IndicatorBoth, "CrditoDbito"},
        {"es", IndicatorBoth, "Cr_ditoD_bito"},
        {"es", Reference, "REFERENCIA"},
        {"es", HeaderLine, "OPER"},
        {"es", HeaderLine, "LIQ"},

        // Portuguese
        {"pt", kAllDatePasses, "DIA"},
        {"pt", kAllDatePasses, "Data Mov"},
        {"pt", kAllDatePasses, "Data do"},
        {"pt", DateExact | DateStartsWith, "DATA"},
        {"pt", DateExact | DateStartsWith, "Dt. Contábil"},
        {"pt", DateExact, "Dt balancete"},
        {"pt", DateExact, "Dt. movimento"},
        {"pt", Credit, "entrada"},
        {"pt", Credit, "entradas"},
        {"pt", Credit, "créditos"},
        {"pt", Debit, "saídas"},
        {"pt", Debit, "débitos"},
        {"pt", Amount, "Valor"},
        {"pt", Amount, "Movimento"},
        {"pt", Check, "Nr. Doc."},
        {"pt", Memo, "HISTÓRICO"},
        {"pt", Memo, "DESCRIÇÃO"},
        {"pt", Memo, "Favorecido"},
        {"pt", Memo, "Lançamento"},
        {"pt", Memo, "Nome do"},

        // Italian
        {"it", DateContains, "Data Valuta"},
        {"it", Credit, "ENTRATE"},
        {"it", Debit, "USCITE"},
        // Avere and Dare name the money columns only as the whole caption.
        {"it", CreditExact, "AVERE"},
        {"it", DebitExact, "DARE"},
        {"it", Amount, "IMPORTO"},
        {"it", Memo, "DESCRIZIONE"},
        {"it", HeaderLine, "OPERAZIONE"},

        // Dutch
        {"nl", Reserved, "vreemde valuta"},
        {"nl", Reserved, "in euro's"},
        {"nl", DateExact, "BOEKDATUM"},
        // Bij and Af name the money columns only as the whole caption.
        {"nl", CreditExact | IndicatorValue, "BIJ"},
        {"nl", DebitExact | IndicatorValue, "AF"},
        {"nl", Debit | IndicatorColumnValue, "DEBET"},
        {"nl", MoneyNegative | IndicatorBoth, "CREDITDEBET"},
        {"nl", MoneyNegative | IndicatorBoth, "DEBETCREDIT"},
        {"nl", MoneyNegative | IndicatorBoth, "AFBIJ"},
        {"nl", MoneyNegative | IndicatorBoth, "BIJAF"},
        {"nl", Amount, "Bedrag"},
        {"nl", Payee, "Naam"},
        {"nl", Memo | NamedListsOnly, "Omschrijving"},
        {"nl", HeaderLine, "transactie"},
        {"nl", HeaderLine, "boeking"},

        // Afrikaans
        {"af", Amount, "transaksiebedrag"},
        {"af", Memo, "beskrywing"},

        // Danish
        {"da", kAllDatePasses, "DATO"},
        {"da", DateExact, "BOGFØRINGSDATO"},
        {"da", Credit, "INDBETALING"},
        {"da", Debit, "UDBETALING"},
        {"da", Debit, "HÆVNING"},
        {"da", MoneyNegative | IndicatorBoth, "DEBETKREDIT"},
        {"da", MoneyNegative | IndicatorBoth, "KREDITDEBET"},
        {"da", IndicatorExact, "DK"},
        {"da", IndicatorExact, "KD"},
        {"da", Amount, "BELØB"},
        {"da", Memo, "TEKST"},
        {"da", Memo, "MEDDELELSE"},
        {"da", DateExact | DateStartsWith, "BOGFØRT"},
        // Ind and Ud name the money columns only as the whole caption.
        {"da", CreditExact, "IND"},
        {"da", DebitExact, "UD"},
        {"da", Credit, "INDSAT"},
        {"da", Debit, "HÆVET"},
        {"da", Payee, "MODTAGER"},

        // Norwegian
        {"no", Credit, "INNPÅKONTO"},
        {"no", Debit, "UTFRAKONTO"},
        {"no", Amount, "BELØP"},
        {"no", DateExact | DateStartsWith, "BOKFØRT"},
        {"no", DateExact, "BOKFØRT DATO"},
        {"no", DateExact, "BOKFØRINGSDATO"},
        {"no", DateExact, "RENTEDATO"},
        {"no", DateExact, "VALUTADATO"},
        // Inn and Ut name the money columns only as the whole caption.
        {"no", CreditExact, "INN"},
        {"no", DebitExact, "UT"},
        {"no", Credit, "INNSKUDD"},
        {"no", Debit, "UTTAK"},
        {"no", Memo, "FORKLARING"},
        // Also Danish.
        {"no", Memo, "BESKRIVELSE"},
        {"no", Payee, "MOTTAKER"},

        // Swedish; OKFDATUM is BOKFDATUM with its first letter lost, as some exports write it.
        {"sv", kAllDatePasses, "BOKFDATUM"},
        {"sv", kAllDatePasses, "OKFDATUM"},
        {"sv", Credit, "INSÄTTNING"},
        {"sv", Debit, "UTTAG"},
        {"sv", Amount, "BELOPP"},
        {"sv", Amount, "SUMMA"},
        {"sv", Memo, "eskrivning"},
        {"sv", HeaderLine, "Kategori"},
        {"sv", DateExact, "BOKFÖRINGSDAG"},
        {"sv", DateExact, "TRANSAKTIONSDAG"},
        {"sv", DateExact, "VALUTADAG"},
        // Dag (day) ends the Swedish date captions; as a caption word it also keeps the payee
        // from a date column the date did not take (Transaktionsdag).
        {"sv", DateContains, "DAG"},
        {"sv", DateExact | DateStartsWith, "BOKFÖRD"},
        {"sv", Memo, "MEDDELANDE"},
        {"sv", Payee, "MOTTAGARE"},
        {"sv", Reference, "REFERENS"},

        // Finnish. Määrä (amount) ends Päivämäärä (date): it is no word that keeps a caption from
        // being the date.
        {"fi", Amount | NamedListsOnly | HeaderLine, "MÄÄRÄ"},
        {"fi", kAllDatePasses, "PÄIVÄMÄÄRÄ"},
        {"fi", DateExact | DateContains, "KIRJAUSPÄIVÄ"},
        {"fi", DateExact, "ARVOPÄIVÄ"},
        {"fi", DateExact, "MAKSUPÄIVÄ"},
        {"fi", DateExact, "TAPAHTUMAPÄIVÄ"},
        {"fi", DateExact | DateStartsWith, "PVM"},
        // Pano and Otto name the money columns only as the whole caption.
        {"fi", CreditExact, "PANO"},
        {"fi", DebitExact, "OTTO"},
        // Saaja/Maksaja (payee/payer): the other party either way. Saaja is Estonian as well.
        {"fi", Payee, "SAAJAMAKSAJA"},
        {"fi", Payee, "SAAJA"},
        {"fi", Payee, "MAKSAJA"},
        {"fi", Memo, "SELITE"},
        {"fi", Memo, "VIESTI"},
        {"fi", Reference, "VIITE"},
        {"fi", Reference, "ARKISTOINTITUNNUS"},

        // Estonian; the Deebet/Kreedit column holds D and K.
        {"et", kAllDatePasses, "KUUPÄEV"},
        {"et", Credit, "KREEDIT"},
        {"et", Debit, "DEEBET"},
        {"et", MoneyNegative | IndicatorBoth, "DEEBETKREEDIT"},
        {"et", Payee, "SAAJAMAKSJA"},
        {"et", Memo, "SELGITUS"},
        {"et", Reference, "VIITENUMBER"},
        {"et", Reference, "ARHIVEERIMISTUNNUS"},
        {"et", Currency, "VALUUTA"},

        // Latvian; the Debets/Kredīts column holds D and K. Datums is found by DATUM.
        {"lv", Credit, "KREDĪTS"},
        {"lv", Debit, "DEBETS"},
        {"lv", MoneyNegative | IndicatorBoth, "DEBETSKREDĪTS"},
        {"lv", Payee, "SAŅĒMĒJSMAKSĀTĀJS"},
        {"lv", Payee, "MAKSĀTĀJSSAŅĒMĒJS"},
        {"lv", Payee, "SAŅĒMĒJS"},
        {"lv", Memo, "INFORMĀCIJA SAŅĒMĒJAM"},
        {"lv", Memo, "APRAKSTS"},
        {"lv", Balance, "ATLIKUMS"},
        {"lv", Currency, "VALŪTA"},

        // Czech
        {"cs", Credit, "PŘÍJEM"},
        {"cs", Credit, "PŘÍJMY"},
        {"cs", Debit, "VÝDAJ"},
        {"cs", Amount, "Připsáno"},
        {"cs", Amount, "ČÁSTKA"},
        {"cs", Amount, "OBJEM"},
        {"cs", Memo, "POPIS"},
        {"cs", Memo | NamedListsOnly, "Popis transakce"},
        {"cs", Balance, "ZŮSTATEK"},

        // Polish
        {"pl", Credit, "WPŁYWY"},
        {"pl", Credit, "UZNANIA"},
        {"pl", Debit, "OBCIĄŻENIA"},
        {"pl", Amount, "KWOTA"},
        {"pl", Amount, "SUMA"},
        {"pl", Memo, "OPIS"},

        // Hungarian
        {"hu", DateExact | DateContains, "DÁTUM"},
        {"hu", Credit, "JÓVÁÍRÁS"},
        {"hu", Debit, "TERHELÉS"},
        {"hu", Amount, "ÖSSZEG"},
        {"hu", Memo, "KÖZLEMÉNY"},
        {"hu", Balance, "EGYENLEG"},

        // Lithuanian
        {"lt", Credit, "KREDITAS"},
        {"lt", Debit, "DEBETAS"},
        {"lt", Memo, "PAIŠKINIMAI"},
        {"lt", Balance, "LIKUTIS"},

        // Croatian
        {"hr", Amount, "IZNOS"},

        // Slovenian
        {"sl", Amount, "ZNESEK"},

        // Turkish
        {"tr", Amount, "TUTAR"},

        // Indonesian
        {"id", DateContains, "TANGGAL"},
        {"id", Amount, "MUTASI"},
        {"id", Memo | NamedListsOnly, "KETERANGAN"},

        // Russian. Дебет and Кредит name the account's money out and money in, as in English;
        // Д/К and Дт/Кт mark them in an indicator column.
        {"ru", DateExact | DateStartsWith, "Дата"},
        {"ru", DateExact, "Дата операции"},
        {"ru", DateExact, "Дата проводки"},
        {"ru", Credit, "Приход"},
        {"ru", Credit, "Поступление"},
        {"ru", Credit, "Зачисление"},
        {"ru", Credit, "Кредит"},
        {"ru", Debit, "Расход"},
        {"ru", Debit, "Списание"},
        {"ru", Debit, "Дебет"},
        {"ru", MoneyNegative | IndicatorBoth, "ДебетКредит"},
        {"ru", MoneyNegative | IndicatorBoth, "КредитДебет"},
        {"ru", MoneyNegative | IndicatorBoth, "ПриходРасход"},
        {"ru", IndicatorExact, "ДК"},
        {"ru", IndicatorExact, "ДтКт"},
        {"ru", Indicator, "Тип операции"},
        {"ru", Amount, "Сумма"},
        {"ru", Balance, "Остаток"},
        {"ru", Memo, "Назначение"},
        {"ru", Memo, "Описание"},
        {"ru", Payee, "Контрагент"},
        {"ru", Payee, "Получатель"},
        {"ru", Reference, "Номер документа"},
        {"ru", Currency, "Валюта"},
        {"ru", AccountType, "Тип счета"},
        {"ru", IndicatorValue, "Д"},
        {"ru", IndicatorValue, "К"},
        {"ru", IndicatorValue, "ДТ"},
        {"ru", IndicatorValue, "КТ"},
        {"ru", IndicatorValue, "ДЕБЕТ"},
        {"ru", IndicatorValue, "КРЕДИТ"},
        {"ru", IndicatorColumnValue, "ПРИХОД"},
        {"ru", IndicatorColumnValue, "РАСХОД"},
        {"ru", IndicatorColumnValue, "СПИСАНИЕ"},
        {"ru", IndicatorColumnValue, "ЗАЧИСЛЕНИЕ"},

        // Ukrainian (Дата, Дебет, Кредит and Контрагент as in Russian)
        {"uk", Credit, "Надходження"},
        {"uk", Credit, "Зарахування"},
        {"uk", Debit, "Списання"},
        {"uk", Debit, "Витрати"},
        {"uk", Amount, "Сума"},
        {"uk", Balance, "Залишок"},
        {"uk", Memo, "Призначення"},
        {"uk", Memo, "Опис"},
        {"uk", Payee, "Отримувач"},
        {"uk", IndicatorColumnValue, "НАДХОДЖЕННЯ"},
        {"uk", IndicatorColumnValue, "СПИСАННЯ"},

        // Greek, written without accents: the matcher compares Greek letters without them.
        {"el", kAllDatePasses, "ΗΜΕΡΟΜΗΝΙΑ"},
        {"el", DateExact | DateStartsWith, "ΗΜΝΙΑ"},
        {"el", Credit, "ΠΙΣΤΩΣΗ"},
        {"el", Debit, "ΧΡΕΩΣΗ"},
        {"el", MoneyNegative | IndicatorBoth, "ΧΡΕΩΣΗΠΙΣΤΩΣΗ"},
        {"el", MoneyNegative | IndicatorBoth, "ΠΙΣΤΩΣΗΧΡΕΩΣΗ"},
        {"el", Amount, "ΠΟΣΟ"},
        {"el", Balance, "ΥΠΟΛΟΙΠΟ"},
        {"el", Memo, "ΠΕΡΙΓΡΑΦΗ"},
        {"el", Memo, "ΑΙΤΙΟΛΟΓΙΑ"},
        {"el", Payee, "ΔΙΚΑΙΟΥΧΟΣ"},
        {"el", Currency, "ΝΟΜΙΣΜΑ"},
        // The cells as upper-cased, with and without the accent.
        {"el", IndicatorValue, "Χ"},
        {"el", IndicatorValue, "Π"},
        {"el", IndicatorValue, "ΧΡΕΩΣΗ"},
        {"el", IndicatorValue, "ΧΡΈΩΣΗ"},
        {"el", IndicatorValue, "ΠΙΣΤΩΣΗ"},
        {"el", IndicatorValue, "ΠΊΣΤΩΣΗ"},

        // Serbian
        {"sr", Reference, "Референс"},

        // Chinese, simplified and traditional. The words are matched inside longer captions
        // (交易金额, 借方发生额); a caption naming both directions (借贷标志, 收/支) is the
        // indicator, whose cells hold 借/贷 or 收/支.
        {"zh", kAllDatePasses, "日期"},
        {"zh", DateExact, "交易日期"},
        {"zh", DateExact, "记账日期"},
        {"zh", DateExact, "記帳日期"},
        {"zh", DateExact | DateStartsWith, "交易日"},
        {"zh", Credit, "收入"},
        {"zh", Credit, "贷方"},
        {"zh", Credit, "貸方"},
        {"zh", Credit, "存入"},
        {"zh", Debit, "支出"},
        {"zh", Debit, "借方"},
        {"zh", Debit, "支取"},
        {"zh", MoneyNegative | IndicatorBoth, "借贷"},
        {"zh", MoneyNegative | IndicatorBoth, "借貸"},
        {"zh", MoneyNegative | IndicatorBoth, "收支"},
        {"zh", MoneyNegative | IndicatorBoth, "收入支出"},
        {"zh", MoneyNegative | IndicatorBoth, "借方贷方"},
        {"zh", MoneyNegative | IndicatorBoth, "借方貸方"},
        {"zh", Amount, "金额"},
        {"zh", Amount, "發生額"},
        {"zh", Amount, "发生额"},
        {"zh", Balance, "余额"},
        {"zh", Balance, "餘額"},
        {"zh", Memo, "摘要"},
        {"zh", Memo, "用途"},
        {"zh", Payee, "对方户名"},
        {"zh", Payee, "對方戶名"},
        {"zh", Payee, "对方名称"},
        {"zh", Payee, "交易对方"},
        {"zh", Payee, "收款人"},
        {"zh", Reference, "流水号"},
        {"zh", Reference, "凭证号"},
        {"zh", Currency, "币种"},
        {"zh", Currency, "幣別"},
        {"zh", IndicatorValue, "借"},
        {"zh", IndicatorValue, "贷"},
        {"zh", IndicatorValue, "貸"},
        {"zh", IndicatorValue, "收"},
        {"zh", IndicatorValue, "支"},
        {"zh", IndicatorValue, "收入"},
        {"zh", IndicatorValue, "支出"},
        {"zh", IndicatorColumnValue, "借方"},
        {"zh", IndicatorColumnValue, "贷方"},
        {"zh", IndicatorColumnValue, "貸方"},

        // Japanese. 日付 is a date caption as the whole caption or its beginning only: inside a
        // longer caption (最終更新日付) it names another date. 金額 (amount) is also traditional
        // Chinese.
        {"ja", DateExact | DateStartsWith, "日付"},
        {"ja", DateExact | DateStartsWith, "取引日"},
        {"ja", DateExact | DateStartsWith, "お取引日"},
        {"ja", DateExact, "年月日"},
        {"ja", Debit, "支払総額"},
        // 支払 (payment), 入金 (money in) and 出金 (money out) alone would also name 支払区分
        // (kind of payment) or 入金日 (date of the deposit): inside a longer caption only with
        // 金額 (amount) after them.
        {"ja", Debit, "支払金額"},
        {"ja", Debit, "出金額"},
        {"ja", Debit, "出金金額"},
        {"ja", DebitExact, "出金"},
        {"ja", Debit, "引出"},
        {"ja", Credit, "預り金額"},
        {"ja", Credit, "預入"},
        {"ja", Credit, "入金額"},
        {"ja", Credit, "入金金額"},
        {"ja", CreditExact, "入金"},
        {"ja", MoneyNegative | IndicatorBoth, "入出金"},
        {"ja", Amount, "量"},
        {"ja", Amount, "金額"},
        {"ja", Balance, "残高"},
        {"ja", Memo, "内容"},
        {"ja", Currency, "通貨"},
        {"ja", IndicatorValue, "入金"},
        {"ja", IndicatorValue, "出金"},

        // Korean. 입출금 (in and out) names both directions; 지급 (paid out) marks a debit.
        {"ko", DateExact, "거래일자"},
        {"ko", DateExact, "거래일시"},
        {"ko", DateExact | DateStartsWith, "거래일"},
        {"ko", kAllDatePasses, "일자"},
        // 입금 (money in) and 출금 (money out) inside a longer caption only before 액 or 금액
        // (amount), as for the Japanese words.
        {"ko", Credit, "입금액"},
        {"ko", Credit, "입금금액"},
        {"ko", CreditExact, "입금"},
        {"ko", Credit, "맡기신"},
        {"ko", Debit, "출금액"},
        {"ko", Debit, "출금금액"},
        {"ko", DebitExact, "출금"},
        {"ko", Debit, "찾으신"},
        {"ko", MoneyNegative | IndicatorBoth, "입출금"},
        {"ko", Indicator, "거래구분"},
        {"ko", Amount, "금액"},
        {"ko", Balance, "잔액"},
        {"ko", Memo, "적요"},
        {"ko", Memo, "내용"},
        {"ko", Payee, "받는분"},
        {"ko", Payee, "보낸분"},
        {"ko", Currency, "통화"},
        {"ko", IndicatorValue, "입금"},
        {"ko", IndicatorValue, "출금"},
        {"ko", IndicatorValue, "지급"},

        // Thai. รายการ (item) is also the end of ประเภทรายการ (transaction type), which the exact
        // pass gives the type column first.
        {"th", kAllDatePasses, "วันที่"},
        {"th", Credit, "ฝากเงิน"},
        {"th", Credit, "เงินเข้า"},
        {"th", Debit, "ถอนเงิน"},
        {"th", Debit, "เงินออก"},
        {"th", Amount, "จำนวนเงิน"},
        {"th", Balance, "คงเหลือ"},
        {"th", Memo, "รายละเอียด"},
        {"th", Memo, "รายการ"},
        {"th", Indicator, "ประเภทรายการ"},
        {"th", Currency, "สกุลเงิน"},
        {"th", IndicatorValue, "ฝาก"},
        {"th", IndicatorValue, "ถอน"},

        // Signs as indicator values: kept in an indicator column found by its caption, never
        // reason enough to take a column for one ("-" also stands for an empty cell).
        {"mul", IndicatorColumnValue, "+"},
        {"mul", IndicatorColumnValue, "-"},

        // Currency codes: as a caption they name the amount column (only USD also counts as a
        // header-line word and a caption that is never the date); as a cell value they make a
        // currency column.
        {"mul", Amount | CurrencyValue, "USD"},
        {"mul", Amount | NamedListsOnly | CurrencyValue, "EUR"},
        {"mul", Amount | NamedListsOnly | CurrencyValue, "GBP"},
        {"mul", Amount | NamedListsOnly | CurrencyValue, "CAD"},
        {"mul", Amount | NamedListsOnly | CurrencyValue, "AUD"},
        {"mul", Amount | NamedListsOnly, "NZD"},
        {"mul", Amount | NamedListsOnly, "BRL"},
        {"mul", Amount | NamedListsOnly, "AED"},
        {"mul", CurrencyValue, "CHF"},
        {"mul", CurrencyValue, "DKK"},
        {"mul", CurrencyValue, "SEK"},
        {"mul", CurrencyValue, "NOK"},
        {"mul", CurrencyValue, "PLN"},
        {"mul", CurrencyValue, "CZK"},
        {"mul", CurrencyValue, "HUF"},
        {"mul", CurrencyValue, "JPY"},
        {"mul", CurrencyValue, "LTL"},
    };
    // A row that names no list other than NamedListsOnly would be a word that is nowhere.
    static_assert([] {
        for (const TVocabularyRow& row : kRows)
            if (!HasAny(row.Lists, EVocabularyList(~std::uint64_t(NamedListsOnly))) || row.Word[0] == '\0')
                return false;
        return true;
    }());
    return kRows;
}

// Where each list of the table goes: a keyword list text or a value list.
struct TTextTarget {
    EVocabularyList List;
    QString TDetectionKeywords::*Text;
};

struct TValueTarget {
    EVocabularyList List;
    QStringList TDetectionKeywords::*Values;
};

using L = EVocabularyList;
using K = TDetectionKeywords;

constexpr TTextTarget kTextTargets[] = {
    {L::Reserved, &K::Reserved},
    {L::DateExact, &K::DateExact},
    {L::DateStartsWith, &K::DateStartsWith},
    {L::DateContains, &K::DateContains},
    {L::DateBooking, &K::DateBooking},
    {L::DateValue, &K::DateValue},
    {L::DateTransaction, &K::DateTransaction},
    {L::Credit, &K::Credit},
    {L::Debit, &K::Debit},
    {L::CreditExact, &K::CreditExact},
    {L::DebitExact, &K::DebitExact},
    {L::MoneyNegative, &K::MoneyNegative},
    {L::Amount, &K::Amount},
    {L::Check, &K::Check},
    {L::CheckNegative, &K::CheckNegative},
    {L::Payee, &K::Payee},
    {L::Memo, &K::Memo},
    {L::Balance, &K::Balance},
    {L::Currency, &K::Currency},
    {L::AccountType, &K::AccountType},
    {L::Address, &K::Address},
    {L::BankID, &K::BankID},
    {L::Gross, &K::Gross},
    {L::Fee, &K::Fee},
    {L::Indicator, &K::Indicator},
    {L::IndicatorBoth, &K::IndicatorBoth},
    {L::IndicatorExact, &K::IndicatorExact},
    {L::Cleared, &K::Cleared},
    {L::Reference, &K::Reference},
    {L::Reimbursed, &K::Reimbursed},
    {L::InvestmentAction, &K::InvestmentAction},
    {L::Price, &K::Price},
    {L::SecurityName, &K::SecurityName},
    {L::Quantity, &K::Quantity},
    {L::Commission, &K::Commission},
    {L::AmountTransferred, &K::AmountTransferred},
    {L::InvestmentItem, &K::InvestmentItem},
    {L::Ticker, &K::Ticker},
    {L::HeaderLine, &K::HeaderLine},
};

constexpr TValueTarget kValueTargets[] = {
    {L::IndicatorValue, &K::IndicatorValues},
    {L::IndicatorColumnValue, &K::IndicatorColumnValues},
    {L::CurrencyValue, &K::CurrencyValues},
};

// Every list a row can name reaches the keywords.
static_assert([] {
    std::uint64_t covered = std::uint64_t(L::NamedListsOnly);
    for (const TTextTarget& target : kTextTargets)
        covered |= std::uint64_t(target.List);
    for (const TValueTarget& target : kValueTargets)
        covered |= std::uint64_t(target.List);
    return covered == (std::uint64_t(L::NamedListsOnly) << 1) - 1;
}());

// The lists whose captions also mark the header line, and those whose captions are never the date.
constexpr EVocabularyList kHeaderLineSources =
    L::DateExact | L::Credit | L::Debit | L::Amount | L::Memo | L::Payee | L::Check | L::Balance;
constexpr EVocabularyList kDateNegativeSources = L::Credit | L::Debit | L::Amount | L::Balance;

// A list text for TMatchHelper: every keyword in double quotes (inner quotes doubled), separated by
// commas. An empty entry leaves nothing between its commas (an empty keyword).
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

// The position of a list's bit.
constexpr int Slot(EVocabularyList list) {
    return std::countr_zero(std::uint64_t(list));
}

} // namespace

TDetectionKeywords BuildDetectionKeywords(std::span<const TVocabularyRow> rows) {
    std::array<QStringList, 64> words;
    // The leading empty keyword of the negative date list.
    QStringList dateNegative{QString()};
    for (const TVocabularyRow& row : rows) {
        const QString word = QString::fromUtf8(row.Word);
        EVocabularyList lists = row.Lists;
        if (HasAny(lists, L::IndicatorValue)) lists = lists | L::IndicatorColumnValue;
        if (!HasAny(lists, L::NamedListsOnly)) {
            if (HasAny(lists, kHeaderLineSources)) lists = lists | L::HeaderLine;
            if (HasAny(lists, kDateNegativeSources)) dateNegative.append(word);
        }
        for (std::uint64_t bits = std::uint64_t(lists); bits != 0; bits &= bits - 1)
            words[std::size_t(std::countr_zero(bits))].append(word);
    }

    TDetectionKeywords k;
    for (const TTextTarget& target : kTextTargets)
        k.*target.Text = ListText(words[Slot(target.List)]);
    k.DateNegative = ListText(dateNegative);
    for (const TValueTarget& target : kValueTargets)
        for (const QString& word : words[Slot(target.List)])
            (k.*target.Values).append(word.toUpper());
    return k;
}

const TDetectionKeywords& DetectionKeywords() {
    static const TDetectionKeywords keywords = BuildDetectionKeywords(Vocabulary());
    return keywords;
}

} // namespace detail
} // namespace tallyrix
