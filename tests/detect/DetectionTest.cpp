/*
 * Tests the detection steps one at a time and together. They cover choosing the field separator,
 * finding the header line, telling a header from data, row shapes, mapping captions in many
 * languages to config fields, proving money columns with a running balance, and detecting whole
 * sources. The generated-source and corpus tests build a config step by step (separator, start
 * line, header flag, header columns) and then run DetectColumnsFromBody and
 * detail::DetectColumnsFromBodyReference from the same config and date-parser state, expecting
 * identical outcomes. Many tests change shared regional and date-parser settings and set the ones
 * they rely on before calling detection. Corpus tests skip when no corpus is on the machine.
 */
#include "detect/Detection.h"

#include "../CorpusSupport.h"
#include "DetectionTestSupport.h"
#include "../parsing/FixedDateEnvironment.h"
#include "rows/CSVParser.h"
#include "sources/SourceText.h"
#include "model/ParsedAccount.h"
#include "model/ParsedTransaction.h"
#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "platform/Clock.h"
#include "platform/Regional.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace tallyrix {
namespace {

TEST_F(DetectionTest, FieldSeparator) {
    struct Case {
        const char* name;
        QStringList lines;
        QChar defaultSeparator;
        QChar expected;
    };
    // Each case gives the lines, the default separator handed in and the expected pick. On a tie
    // the default wins, as the two tie cases with the same lines and opposite defaults show.
    const Case cases[] = {
        {"no lines keep the default", {}, u';', u';'},
        {"semicolons give more cells", Lines({"Date;Memo;Amount", "1/2/2024;Coffee;3,50"}), u',', u';'},
        {"a tie keeps the list separator (comma)", Lines({"a;b,c", "d;e,f"}), u',', u','},
        {"a tie keeps the list separator (semicolon)", Lines({"a;b,c", "d;e,f"}), u';', u';'},
        {"tabs", Lines({"Date\tMemo\tAmount", "1/2/2024\tShop, Inc\t3.50"}), u',', u'\t'},
        {"vertical bars", Lines({"Date|Memo|Amount"}), u',', u'|'},
        {"the semicolon filler run is removed first", Lines({"x; ; ; ; ,y", "x; ; ; ; ,y"}), u',', u','},
        {"only the first 20 lines count",
         [] {
             // The first 20 lines give two cells with a comma and one with a semicolon.
             QStringList l(20, QStringLiteral("a,b"));
             // The 30 lines of four semicolon cells lie past the first 20, so ',' still beats the
             // ';' default.
             l.append(QList<QString>(30, QStringLiteral("a;b;c;d")));
             return l;
         }(),
         u';', u','},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the returned separator is checked here; the next test checks the state it leaves
        // behind.
        EXPECT_EQ(DetectFieldSeparator(c.lines, c.defaultSeparator), c.expected);
    }
}

// Counting cells for every candidate separator leaves the date parser as splitting the lines with
// SplitCSVLine would: a date written with "/" or "-" turns dots off as date separators. A cell of
// megabytes is no date and is not copied to find that out.
TEST_F(DetectionTest, FieldSeparatorLeavesTheDotFlagAsTheSplitterDoes) {
    // A cell of 2,097,152 'x' characters comes before a quoted date, so the flag must still follow
    // the date after it.
    const QString huge(1 << 21, u'x');
    struct Case {
        const char* name;
        QStringList lines;
    };
    const Case cases[] = {
        {"slash date", Lines({"Date,Amount", "01/02/2024,3.50"})},
        {"dotted date only", Lines({"01.02.2024,3.50", "02.02.2024;4.25"})},
        {"dash date in a semicolon file", Lines({"a;b", "2024-02-01;3,50"})},
        {"no date", Lines({"a.b.c,3.50"})},
        {"huge cell, then a date", QStringList{huge + QStringLiteral(",1.50"), QStringLiteral("\"03/04/2024\",2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected flag: start with dots on and split every line with every candidate
        // separator, so the splitter alone decides where the flag ends.
        TDateHelper::ConsiderDotAsSeparator(true);
        QStringList cells;
        // The candidates are the four that DetectFieldSeparator's cases cover: comma, tab,
        // semicolon and vertical bar.
        for (QChar candidate : {QChar(u','), QChar(u'\t'), QChar(u';'), QChar(u'|')})
            for (const QString& line : c.lines)
                SplitCSVLine(line, cells, candidate);
        const bool expected = TDateHelper::IsDotConsideredAsSeparator();
        // Dots on again, so DetectFieldSeparator starts from the same state the splitter loop did.
        TDateHelper::ConsiderDotAsSeparator(true);
        DetectFieldSeparator(c.lines, u',');
        // Only the flag is compared; the separator returned is ignored.
        EXPECT_EQ(TDateHelper::IsDotConsideredAsSeparator(), expected);
    }
}

TEST_F(DetectionTest, HeaderLine) {
    struct Case {
        const char* name;
        QStringList lines;
        int expected;
    };
    // FindHeaderLine returns a zero-based index: a header after a title, an account line and a
    // blank line is at 3. With no header the result is 0. After an opening-balance line with a
    // date it is 1, the first dated row. A "Total:" line is skipped, while a "Totals by category"
    // line is scored and wins.
    const Case cases[] = {
        {"bank title, blank line, header with four keywords",
         Lines({"First Bank of Springfield", "Account 1234-5678", "", "Date,Description,Amount,Balance",
                "01/02/2024,Coffee,-3.50,96.50"}),
         3},
        {"a header with two keyword cells is not enough",
         Lines({"Statement", "Date,Amount", "01/02/2024,-3.50"}), 0},
        {"a Total: line before the table is skipped",
         Lines({"Total:,Date,Amount,Memo,Balance", "Date,Description,Amount,Balance",
                "01/02/2024,Coffee,-3.50,1"}),
         1},
        {"a Totals by category line is scored",
         Lines({"Totals by category,Date,Amount,Memo,Balance", "Date,Description,Amount,Balance",
                "01/02/2024,Coffee,-3.50,1"}),
         0},
        {"a line with a value is no header", Lines({"Title", "Date,Memo,Amount,5.00", "Date,Memo,Amount"}),
         2},
        {"a labelled value is a value", Lines({"Date,Memo,Amount,Balance: 100.00", "Date,Memo,Amount"}), 1},
        {"the first row after an opening balance line with a date",
         Lines({"Opening balance,01/01/2024,,100.00", "01/02/2024,Coffee,-3.50,96.50",
                "01/03/2024,Tea,-2.00,94.50"}),
         1},
        {"no header anywhere", Lines({"01/02/2024,Coffee,-3.50", "01/03/2024,Tea,-2.00"}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case is searched with a comma separator.
        EXPECT_EQ(FindHeaderLine(c.lines, u','), c.expected);
    }
}

TEST_F(DetectionTest, HeaderSearchStopsAfterLine1000) {
    // 1200 filler lines with a header at index 1100 give 0, because the search does not reach it.
    // The same header copied to index 1000 is found.
    QStringList lines(1200, QStringLiteral("x"));
    lines[1100] = QStringLiteral("Date,Description,Amount,Balance");
    EXPECT_EQ(FindHeaderLine(lines, u','), 0);
    lines[1000] = lines[1100];
    EXPECT_EQ(FindHeaderLine(lines, u','), 1000);
}

TEST_F(DetectionTest, LooksLikeHeader) {
    struct Case {
        const char* name;
        QStringList lines;
        int startLine;
        bool expected;
    };
    // startLine is one-based: 1 tests the first line and 2 the second, and 2 on a one-line source
    // is past the end and gives false. A cell with a date, an amount, a bracketed negative or a
    // single digit makes the line data. "-x" is text, and a line of blanks and separators is no
    // header.
    const Case cases[] = {
        {"words", Lines({"Date,Memo,Amount"}), 1, true},
        {"a date and an amount", Lines({"01/02/2024,Coffee,3.50"}), 1, false},
        {"a negative in parentheses", Lines({"Memo,(3.50)"}), 1, false},
        {"a one-digit cell", Lines({"Memo,7"}), 1, false},
        {"a dash and a letter", Lines({"-x,Memo"}), 1, true},
        {"only separators", Lines({" , ,,"}), 1, false},
        {"the second line", Lines({"Title", "Date,Amount"}), 2, true},
        {"past the end", Lines({"Date,Amount"}), 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LooksLikeHeader(c.lines, u',', c.startLine), c.expected);
    }
}

TEST_F(DetectionTest, RowSignature) {
    QString signature;
    // Cell by cell, with "E" for blanks: "" and " " give E E, "01/02/2024" gives D, "5" gives N,
    // "5.00" gives F, "1,234" gives N (the comma groups thousands) and "Coffee" gives S.
    GetRowSignature(Lines({"", " ", "01/02/2024", "5", "5.00", "1,234", "Coffee"}), QStringLiteral("E"),
                    signature);
    EXPECT_EQ(signature, QStringLiteral("EEDNFNS"));
    // An empty code drops blank cells from the signature, so ("", "x") gives only "S".
    GetRowSignature(Lines({"", "x"}), QString(), signature);
    EXPECT_EQ(signature, QStringLiteral("S"));
    // With a decimal comma a comma marks a fraction too.
    TRegional::SetDecimalSeparator(u',');
    TRegional::SetThousandSeparator(u'.');
    GetRowSignature(Lines({"5,00", "5"}), QStringLiteral("E"), signature);
    EXPECT_EQ(signature, QStringLiteral("FN"));
}

TEST_F(DetectionTest, ColumnsFromHeader) {
    struct Case {
        const char* name;
        const char* header;
        const char* expected;
    };
    // Expected texts list the filled fields in a fixed order, not in column order, and leave out
    // what the header does not name.
    const Case cases[] = {
        {"the first of two exact date names wins", "Posting Date,Transaction Date,Description,Amount",
         "DATE=Posting Date MEMO=Description AMOUNT=Amount"},
        {"debit and credit columns", "Date,Description,Debit,Credit,Balance",
         "DATE=Date MEMO=Description IN=Credit OUT=Debit BALANCE=Balance"},
        {"a lone withdrawals column is the signed amount", "Date,Description,Withdrawals",
         "DATE=Date MEMO=Description AMOUNT=Withdrawals"},
        {"Balance Date is no date (it is the balance)", "Balance Date,Posted,Amount",
         "DATE=Posted AMOUNT=Amount BALANCE=Balance Date"},
        {"Account Number is no check number", "Date,Account Number,Amount", "DATE=Date AMOUNT=Amount"},
        {"Check Number is", "Date,Check Number,Amount", "DATE=Date CHECK=Check Number AMOUNT=Amount"},
        {"a reserved card number column is not the debit", "Date,Debit Card No.,Amount",
         "DATE=Date AMOUNT=Amount"},
        {"gross and fee are splits together", "Date,Gross,Fee,Net",
         "DATE=Date AMOUNT=Net SPLIT1=Gross SPLIT2=Fee"},
        {"a fee alone is not mapped", "Date,Fee,Amount", "DATE=Date AMOUNT=Amount"},
        {"payee, indicator, currency and reference", "Date,Payee,Amount,CRDR,Currency,Reference",
         "DATE=Date AMOUNT=Amount NAME=Payee COLUMNTYPE=CRDR CURRENCY=Currency REFERENCE=Reference"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCSVConfig config;
        ResetCSVConfig(config);
        // Comma, since every header here is comma-separated. MemoField starts as "stale" and no
        // expected mapping keeps it, so the header alone decides the memo.
        config.CFieldSeparator = u',';
        config.MemoField = QStringLiteral("stale");
        // Only the header line is passed, so every field comes from captions.
        DetectColumnsFromHeader(QStringList{QString::fromUtf8(c.header)}, config);
        EXPECT_EQ(Mapping(config), c.expected);
    }
}

TEST_F(DetectionTest, BankVocabularies) {
    struct Case {
        const char* name;
        const char* header;
        const char* expected;
    };
    // Each header is one line, split on ';' or ',' as written. When IN and OUT are both named, an
    // amount caption beside them is dropped ("Bedrag"). A lone credit word beside an amount
    // caption is not mapped ("receipt"). Short words such as "af" and "dare" count only as whole
    // captions.
    const Case cases[] = {
        {"booking date before value date, a currency in brackets", "Booking Date,Value Date,Amount (EUR)",
         "DATE=Booking Date AMOUNT=Amount (EUR)"},
        {"the completed date, not the started one", "Type,Started Date,Completed Date,Description,Amount",
         "DATE=Completed Date MEMO=Description AMOUNT=Amount COLUMNTYPE=Type"},
        {"Betrag (EUR)", "Datum;Betrag (EUR);Verwendungszweck", "DATE=Datum AMOUNT=Betrag (EUR)"},
        {"paid out and paid in", "Date,Paid out,Paid in,Balance",
         "DATE=Date IN=Paid in OUT=Paid out BALANCE=Balance"},
        {"money out and money in", "Date,Description,Money out,Money in",
         "DATE=Date MEMO=Description IN=Money in OUT=Money out"},
        {"withdrawals and deposits", "Date,Withdrawal(s),Deposit(s)",
         "DATE=Date IN=Deposit(s) OUT=Withdrawal(s)"},
        {"debet and credit beside an amount", "Datum,Bedrag,Credit,Debet", "DATE=Datum IN=Credit OUT=Debet"},
        {"Soll and Haben", "Datum;Text;Soll;Haben", "DATE=Datum MEMO=Text IN=Haben OUT=Soll"},
        {"Af and Bij as whole captions", "Datum;Af;Bij", "DATE=Datum IN=Bij OUT=Af"},
        {"Af Bij is the indicator", "Datum;Naam;Af Bij;Bedrag (EUR)",
         "DATE=Datum AMOUNT=Bedrag (EUR) NAME=Naam COLUMNTYPE=Af Bij"},
        {"a caption with a and af inside is no money column", "Datum;Safe;Bijlage;Bedrag",
         "DATE=Datum AMOUNT=Bedrag"},
        {"CreditDebet is the indicator", "Transactiedatum;CreditDebet;Bedrag",
         "DATE=Transactiedatum AMOUNT=Bedrag COLUMNTYPE=CreditDebet"},
        {"Credit Debit Indicator is the indicator", "Date,Credit Debit Indicator,Amount",
         "DATE=Date AMOUNT=Amount COLUMNTYPE=Credit Debit Indicator"},
        {"D/K is the indicator", "Data;Suma;Valiuta;D/K", "DATE=Data AMOUNT=Suma COLUMNTYPE=D/K"},
        {"Czech", "Datum;Popis;Částka", "DATE=Datum MEMO=Popis AMOUNT=Částka"},
        {"Hungarian", "Tranzakció dátuma;Közlemény;Tranzakció összege;Egyenleg",
         "DATE=Tranzakció dátuma MEMO=Közlemény AMOUNT=Tranzakció összege BALANCE=Egyenleg"},
        {"Polish", "Data operacji;Opis;Kwota;Saldo",
         "DATE=Data operacji MEMO=Opis AMOUNT=Kwota BALANCE=Saldo"},
        {"Danish", "Dato;Tekst;Beløb;Saldo", "DATE=Dato MEMO=Tekst AMOUNT=Beløb BALANCE=Saldo"},
        {"Spanish and Italian amounts", "Fecha;Importe;Importo", "DATE=Fecha AMOUNT=Importe"},
        {"Cargo and Abono", "Fecha;Concepto;Cargo;Abono", "DATE=Fecha IN=Abono OUT=Cargo"},
        {"Dare and Avere", "Data;Descrizione;Dare;Avere", "DATE=Data MEMO=Descrizione IN=Avere OUT=Dare"},
        {"a caption with dare inside is no money column", "Data;Daremo;Importo", "DATE=Data AMOUNT=Importo"},
        {"Norwegian", "Dato;Forklaring;Ut fra konto;Inn på konto",
         "DATE=Dato MEMO=Forklaring IN=Inn på konto OUT=Ut fra konto"},
        {"Czech signed volume", "Datum;Objem;Měna", "DATE=Datum AMOUNT=Objem"},
        {"an amount column beats a lone credit word", "id,created,amount,description,receipt",
         "MEMO=description AMOUNT=amount"},
        {"a lone debit column without amount column stays the amount", "Date,Description,Withdrawals",
         "DATE=Date MEMO=Description AMOUNT=Withdrawals"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case goes through HeaderMapping, the one-line header path.
        EXPECT_EQ(HeaderMapping(c.header), c.expected);
    }
}

// The usual captions of exports in Chinese, Japanese, Korean, Russian, Ukrainian, Greek, Thai and the
// Nordic and Baltic languages, and the boundaries of the short words: where a word would name
// another column inside a longer caption, it counts only as the whole caption or its beginning.
TEST_F(DetectionTest, CaptionsInEveryScript) {
    struct Case {
        const char* name;
        const char* header;
        const char* expected;
    };
    // The expected strings keep every caption exactly as written, including full-width brackets
    // and accents, so any change in how captions are compared shows up as a mismatch.
    const Case cases[] = {
        {"Chinese amount with a 借贷 flag", "交易日期,摘要,对方户名,借贷标志,交易金额,余额",
         "DATE=交易日期 MEMO=摘要 AMOUNT=交易金额 NAME=对方户名 BALANCE=余额 COLUMNTYPE=借贷标志"},
        {"Chinese income and expense columns", "记账日期,收入金额,支出金额,余额,用途",
         "DATE=记账日期 MEMO=用途 IN=收入金额 OUT=支出金额 BALANCE=余额"},
        {"Chinese debit and credit sides", "日期,借方发生额,贷方发生额,余额,摘要",
         "DATE=日期 MEMO=摘要 IN=贷方发生额 OUT=借方发生额 BALANCE=余额"},
        {"Chinese 收/支 is the indicator, no money column", "交易日期,收/支,金额,币种",
         "DATE=交易日期 AMOUNT=金额 COLUMNTYPE=收/支 CURRENCY=币种"},
        {"traditional Chinese", "記帳日期,摘要,金額,餘額,幣別",
         "DATE=記帳日期 MEMO=摘要 AMOUNT=金額 BALANCE=餘額 CURRENCY=幣別"},
        {"Japanese paid out and paid in", "日付,摘要,お支払金額,お預り金額,差引残高",
         "DATE=日付 MEMO=摘要 IN=お預り金額 OUT=お支払金額 BALANCE=差引残高"},
        {"Japanese 入金 and 出金 as whole captions", "取引日,入金,出金,残高,内容",
         "DATE=取引日 MEMO=内容 IN=入金 OUT=出金 BALANCE=残高"},
        {"Japanese captions with full-width brackets",
         "日付（取引日）,摘要,お支払金額（円）,お預り金額（円）",
         "DATE=日付（取引日） MEMO=摘要 IN=お預り金額（円） OUT=お支払金額（円）"},
        {"日付 inside another caption is no date", "最終更新日付,摘要,金額", "MEMO=摘要 AMOUNT=金額"},
        {"入金日 is no money-in column", "入金日,摘要,金額", "MEMO=摘要 AMOUNT=金額"},
        {"支払区分 is no money-out column", "ご利用日,支払区分,金額", "AMOUNT=金額"},
        {"Korean withdrawals and deposits", "거래일자,적요,출금액,입금액,잔액,거래점",
         "DATE=거래일자 MEMO=적요 IN=입금액 OUT=출금액 BALANCE=잔액"},
        {"Korean 입출금구분 is the indicator", "거래일시,내용,입출금구분,거래금액,잔액",
         "DATE=거래일시 MEMO=내용 AMOUNT=거래금액 BALANCE=잔액 COLUMNTYPE=입출금구분"},
        {"Russian amount with Д/К", "Дата операции;Назначение платежа;Контрагент;Сумма;Д/К;Остаток",
         "DATE=Дата операции MEMO=Назначение платежа AMOUNT=Сумма NAME=Контрагент BALANCE=Остаток "
         "COLUMNTYPE=Д/К"},
        {"Russian debit and credit columns", "Дата;Дебет;Кредит;Назначение платежа",
         "DATE=Дата MEMO=Назначение платежа IN=Кредит OUT=Дебет"},
        {"Russian Приход/Расход is the indicator", "Дата проводки;Приход/Расход;Сумма;Валюта",
         "DATE=Дата проводки AMOUNT=Сумма COLUMNTYPE=Приход/Расход CURRENCY=Валюта"},
        {"Ukrainian", "Дата операції;Опис операції;Сума;Залишок",
         "DATE=Дата операції MEMO=Опис операції AMOUNT=Сума BALANCE=Залишок"},
        {"Ukrainian income and write-off", "Дата;Надходження;Списання;Отримувач",
         "DATE=Дата IN=Надходження OUT=Списання NAME=Отримувач"},
        {"Greek, accented as written", "Ημερομηνία;Περιγραφή;Χρέωση;Πίστωση;Υπόλοιπο",
         "DATE=Ημερομηνία MEMO=Περιγραφή IN=Πίστωση OUT=Χρέωση BALANCE=Υπόλοιπο"},
        {"Greek abbreviated date, one amount", "Ημ/νία;Αιτιολογία;Ποσό;Νόμισμα",
         "DATE=Ημ/νία MEMO=Αιτιολογία AMOUNT=Ποσό CURRENCY=Νόμισμα"},
        {"Thai", "วันที่ทำรายการ,ประเภทรายการ,รายละเอียด,ถอนเงิน,ฝากเงิน,ยอดคงเหลือ",
         "DATE=วันที่ทำรายการ MEMO=รายละเอียด IN=ฝากเงิน OUT=ถอนเงิน BALANCE=ยอดคงเหลือ "
         "COLUMNTYPE=ประเภทรายการ"},
        {"Norwegian Inn and Ut", "Bokført dato;Rentedato;Beskrivelse;Inn;Ut",
         "DATE=Bokført dato MEMO=Beskrivelse IN=Inn OUT=Ut"},
        {"Inn and Ut inside other captions are no money columns", "Dato;Innhold;Utvalg;Beløp",
         "DATE=Dato AMOUNT=Beløp"},
        {"Danish Ind and Ud", "Dato;Tekst;Ind;Ud;Saldo", "DATE=Dato MEMO=Tekst IN=Ind OUT=Ud BALANCE=Saldo"},
        {"Swedish", "Bokföringsdag;Transaktionsdag;Meddelande;Belopp;Saldo",
         "DATE=Bokföringsdag MEMO=Meddelande AMOUNT=Belopp BALANCE=Saldo"},
        {"Finnish", "Kirjauspäivä;Arvopäivä;Määrä;Saaja/Maksaja;Viite;Viesti",
         "DATE=Kirjauspäivä MEMO=Viesti AMOUNT=Määrä NAME=Saaja/Maksaja REFERENCE=Viite"},
        {"Päivämäärä is the date though it ends in määrä", "Päivämäärä;Selite;Määrä",
         "DATE=Päivämäärä MEMO=Selite AMOUNT=Määrä"},
        {"Estonian", "Kuupäev;Saaja/Maksja;Selgitus;Summa;Valuuta;Deebet/Kreedit;Viitenumber",
         "DATE=Kuupäev MEMO=Selgitus AMOUNT=Summa NAME=Saaja/Maksja COLUMNTYPE=Deebet/Kreedit "
         "CURRENCY=Valuuta REFERENCE=Viitenumber"},
        {"Latvian", "Datums;Saņēmējs/Maksātājs;Informācija saņēmējam;Summa;Valūta;Debets/Kredīts",
         "DATE=Datums MEMO=Informācija saņēmējam AMOUNT=Summa NAME=Saņēmējs/Maksātājs "
         "COLUMNTYPE=Debets/Kredīts CURRENCY=Valūta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same one-line header path as the bank vocabularies above.
        EXPECT_EQ(HeaderMapping(c.header), c.expected);
    }
}

// A caption naming both directions ("Credit Debit Indicator", "Debit/Credit", "Cr/Dr", "D/C") is
// the indicator column, not a type column of bank codes (POS, ACH, ATM) that a generic caption
// found first: the codes say nothing about the direction, and positive amounts would stay money
// in. Only while its values agree: words that are no indicator give the caption up, and the type
// column is not taken instead.
TEST_F(DetectionTest, IndicatorCaptionNamingBothDirections) {
    struct Case {
        const char* name;
        QStringList lines;
        const char* expected;
        // Empty when no caption names both directions.
        const char* bothDirections; // the caption recorded as naming both directions
    };
    // Cases whose indicator values are direction words keep the caption. The case with "Card" and
    // "Transfer" keeps it out of the mapping but still records it. Generic "Type" captions become
    // the indicator only when their values are direction words, and never when they hold bank
    // codes alone.
    const Case cases[] = {
        {"Credit Debit Indicator beside a transaction type",
         Lines({"Date,Transaction Type,Description,Credit Debit Indicator,Amount",
                "05/02/2024,POS,Coffee Corner,Debit,4.50", "05/03/2024,ACH,Payroll Initech,Credit,1200.00"}),
         "DATE=Date MEMO=Description AMOUNT=Amount COLUMNTYPE=Credit Debit Indicator",
         "Credit Debit Indicator"},
        {"Debit/Credit after the amount",
         Lines({"Date,Type,Details,Amount,Debit/Credit", "05/02/2024,ATM,Cash,100.00,DEBIT",
                "05/03/2024,ACH,Salary,900.00,CREDIT"}),
         "DATE=Date MEMO=Details AMOUNT=Amount COLUMNTYPE=Debit/Credit", "Debit/Credit"},
        {"Cr/Dr",
         Lines({"Date,Transaction Type,Narrative,Amount,Cr/Dr", "05/02/2024,POS,Shop,4.50,DR",
                "05/03/2024,ACH,Salary,900.00,CR"}),
         "DATE=Date MEMO=Narrative AMOUNT=Amount COLUMNTYPE=Cr/Dr", "Cr/Dr"},
        {"D/C",
         Lines({"Date,Type,Description,D/C,Amount", "05/02/2024,POS,Shop,D,4.50",
                "05/03/2024,ACH,Salary,C,900.00"}),
         "DATE=Date MEMO=Description AMOUNT=Amount COLUMNTYPE=D/C", "D/C"},
        {"借贷标志 beside a transaction type",
         Lines({"交易日期,交易类型,摘要,借贷标志,交易金额", "2024-03-01,POS,超市,借,236.50",
                "2024-03-02,ACH,工资,贷,8500.00"}),
         "DATE=交易日期 MEMO=摘要 AMOUNT=交易金额 COLUMNTYPE=借贷标志", "借贷标志"},
        {"values that are no indicator words give the caption up",
         Lines({"Date,Transaction Type,Description,Debit/Credit,Amount", "05/02/2024,POS,Shop,Card,4.50",
                "05/03/2024,ACH,Salary,Transfer,900.00"}),
         "DATE=Date MEMO=Description AMOUNT=Amount", "Debit/Credit"},
        {"a type column with indicator words and no other caption stays the indicator",
         Lines({"Date,Description,Amount,Transaction Type", "05/02/2024,Shop,4.50,DEBIT",
                "05/03/2024,Salary,900.00,CREDIT"}),
         "DATE=Date MEMO=Description AMOUNT=Amount COLUMNTYPE=Transaction Type", ""},
        {"a type column of bank codes alone is no indicator",
         Lines({"Date,Transaction Type,Description,Amount", "05/02/2024,POS,Shop,-4.50",
                "05/03/2024,ACH,Salary,900.00"}),
         "DATE=Date MEMO=Description AMOUNT=Amount", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDetectionRecord record;
        TCSVConfig config;
        // Full detection with a record, so both the mapping and the record's findings can be
        // checked.
        DetectCSVConfig(c.lines, QStringLiteral("m/d/y"), config, &record);
        EXPECT_EQ(Mapping(config), c.expected);
        // The record names the caption that promised both directions, whether its values kept it.
        QStringList named;
        // Collects, from the header-words findings, the captions recorded under BothDirections, in
        // record order.
        for (const TFinding* f : record.Of(EEvidence::HeaderWords))
            if (f->Topic == ETopic::BothDirections) named.append(f->ColumnName);
        // The names are joined with ','; an empty expected string means no such finding.
        EXPECT_EQ(named.join(u','), QString::fromUtf8(c.bothDirections));
    }
}

// The running balance checks the money columns that the values chose; the Parts' choice stands
// wherever the balance does not agree on nearly every row.
TEST_F(DetectionTest, RunningBalanceProvesTheAmountColumns) {
    struct Case {
        const char* name;
        QStringList lines;
        const char* expected;
    };
    // The first case: 1100.00 − 3.50 = 1096.50 and 1096.50 − 2.00 = 1094.50, so Field3 moves with
    // the balance as money out. In the third case 1100.00 − 3.50 is not 1090.00, so the values'
    // choice, IN on Field3, stands. The newest-first case gives the same result read upward.
    const Case cases[] = {
        {"debit, credit, balance: a first deposit no longer reverses the columns",
         Lines({"01/02/2024,Salary,,1000.00,1100.00", "01/03/2024,Coffee,3.50,,1096.50",
                "01/04/2024,Tea,2.00,,1094.50"}),
         "DATE=Field1 MEMO=Field2 IN=Field4 OUT=Field3"},
        {"the same newest first",
         Lines({"01/04/2024,Tea,2.00,,1094.50", "01/03/2024,Coffee,3.50,,1096.50",
                "01/02/2024,Salary,,1000.00,1100.00"}),
         "DATE=Field1 MEMO=Field2 IN=Field4 OUT=Field3"},
        {"a balance that does not agree leaves the columns as the values chose them",
         Lines({"01/02/2024,Salary,,1000.00,1100.00", "01/03/2024,Coffee,3.50,,1090.00",
                "01/04/2024,Tea,2.00,,1080.00"}),
         "DATE=Field1 MEMO=Field2 IN=Field3 OUT=Field4"},
        {"the balance before the amount",
         Lines({"01/02/2024,Shop,96.50,-3.50", "01/03/2024,Tea,94.50,-2.00",
                "01/04/2024,Salary,1094.50,1000.00"}),
         "DATE=Field1 MEMO=Field2 AMOUNT=Field4"},
        {"an opening balance before the amount",
         Lines(
             {"01/02/2024,Shop,100.00,-3.50", "01/03/2024,Tea,96.50,-2.00", "01/04/2024,Pay,94.50,1000.00"}),
         "DATE=Field1 MEMO=Field2 AMOUNT=Field4"},
        {"two rows prove nothing", Lines({"01/02/2024,Shop,96.50,-3.50", "01/03/2024,Tea,94.50,-2.00"}),
         "DATE=Field1 MEMO=Field2 AMOUNT=Field3"},
        {"whole amounts with their balance",
         Lines({"2024-01-02,Shop,-350,9650", "2024-01-03,Tea,-200,9450", "2024-01-04,Salary,10000,19450"}),
         "DATE=Field1 MEMO=Field2 AMOUNT=Field3"},
        {"whole numbers no balance explains are no amounts",
         Lines({"2024-01-02,Shop,350,17", "2024-01-03,Tea,200,18", "2024-01-04,Salary,1000,19"}),
         "DATE=Field1 MEMO=Field2"},
        {"a counter and a column of ones prove nothing",
         Lines(
             {"2024-01-02,Shop,1,7", "2024-01-03,Tea,1,8", "2024-01-04,Salary,1,9", "2024-01-05,Rent,1,10"}),
         "DATE=Field1 MEMO=Field2"},
        {"a caption naming the amount stands",
         Lines({"Date,Description,Balance,Amount", "01/02/2024,Shop,96.50,-3.50",
                "01/03/2024,Tea,94.50,-2.00", "01/04/2024,Pay,1094.50,1000.00"}),
         "DATE=Date MEMO=Description AMOUNT=Amount BALANCE=Balance"},
    };
    // Balance before the amount: 96.50 − 2.00 = 94.50 and 94.50 + 1000.00 = 1094.50 prove Field4.
    // With two rows there is a single step, too few, so Field3 stays. With whole numbers, 9650 −
    // 200 = 9450 and 9450 + 10000 = 19450 prove Field3. But 17 + 200 is not 18, so those columns
    // are no amounts at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Detect runs the whole pipeline on the lines; only the mapping is compared.
        EXPECT_EQ(Mapping(Detect(c.lines)), c.expected);
    }
}

TEST_F(DetectionTest, TwoCharacterNumbersAreNoAmounts) {
    // A record-type column ("10", "20") before the amount is not the amount; a number with a mark
    // and two decimals is.
    const TCSVConfig config =
        Detect(Lines({"LT01,20,01/02/2012,Shop,14.34,D", "LT01,20,01/03/2012,Pay,1600.00,K",
                      "LT01,82,01/31/2012,Turnover,806.52,D"}));
    // Field1 ("LT01") and Field2 ("20", "82") stay unmapped. Field6, holding D and K, becomes the
    // indicator.
    EXPECT_EQ(Mapping(config), "DATE=Field3 MEMO=Field4 AMOUNT=Field5 COLUMNTYPE=Field6");
}

TEST_F(DetectionTest, DetectWholeSources) {
    struct Case {
        const char* name;
        QStringList lines;
        int startLine;
        bool hasHeader;
        const char* expected;
        bool ready;
    };
    // StartLine is 4 for a header at zero-based index 3, and 1 for headerless sources and the
    // empty one. ready is true in every header case and in the headerless case whose every column
    // got a field (DATE and CLEAR). Other headerless sources need review.
    const Case cases[] = {
        {"title, blank line, header",
         Lines({"First Bank", "Checking 1234", "", "Date,Description,Amount,Balance",
                "01/02/2024,Coffee,-3.50,96.50", "01/03/2024,Tea,-2.00,94.50"}),
         4, true, "DATE=Date MEMO=Description AMOUNT=Amount BALANCE=Balance", true},
        {"no header: date, memo, amount, balance",
         Lines({"01/02/2024,Coffee shop,-3.50,96.50", "01/03/2024,Tea,-2.00,94.50"}), 1, false,
         "DATE=Field1 MEMO=Field2 AMOUNT=Field3", false},
        {"no header: debit then credit column",
         Lines({"01/02/2024,Coffee shop,3.50,", "01/03/2024,Salary,,1000.00", "01/04/2024,Tea,2.00,"}), 1,
         false, "DATE=Field1 MEMO=Field2 IN=Field4 OUT=Field3", false},
        {"no header: an indicator column after the amount",
         Lines({"01/02/2024,Coffee shop,3.50,DR", "01/03/2024,Salary,1000.00,CR"}), 1, false,
         "DATE=Field1 MEMO=Field2 AMOUNT=Field3 COLUMNTYPE=Field4", false},
        {"no header: every column assigned", Lines({"01/02/2024,*", "01/03/2024,*"}), 1, false,
         "DATE=Field1 CLEAR=Field2", true},
        {"a header indicator column without indicator words is given up",
         Lines({"Date,Description,Amount,Type", "01/02/2024,Coffee,-3.50,Card payment"}), 1, true,
         "DATE=Date MEMO=Description AMOUNT=Amount", true},
        {"a bank code indicator column is kept",
         Lines({"Date,Description,Amount,BAI Code", "01/02/2024,Coffee,-3.50,475"}), 1, true,
         "DATE=Date MEMO=Description AMOUNT=Amount COLUMNTYPE=BAI Code", true},
        {"body detection fills the date the header missed",
         Lines({"When,Description,Amount", "01/02/2024,Coffee,-3.50"}), 1, true,
         "DATE=When MEMO=Description AMOUNT=Amount", true},
        {"semicolons with decimal commas", Lines({"Datum;Omschrijving;Bedrag", "01/02/2024;Koffie;-3,50"}), 1,
         true, "DATE=Datum MEMO=Omschrijving AMOUNT=Bedrag", true},
        {"an opening balance row is not read for amounts",
         Lines({"01/01/2024,OPENING BALANCE,,100.00", "01/02/2024,Coffee shop,-3.50,96.50"}), 1, false,
         "DATE=Field1 MEMO=Field2 AMOUNT=Field3", false},
        {"empty source", {}, 1, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCSVConfig config = Detect(c.lines);
        // The start line, the header flag, the mapping and the review flag are checked for every
        // case.
        EXPECT_EQ(config.StartLine, c.startLine);
        EXPECT_EQ(config.CHasHeader, c.hasHeader);
        EXPECT_EQ(Mapping(config), c.expected);
        EXPECT_EQ(config.ReadyWithoutReview, c.ready);
        // Every case must come back with the month-first format in CDateFormat, the empty source
        // included.
        EXPECT_EQ(config.CDateFormat, QStringLiteral("m/d/y"));
    }
}

TEST_F(DetectionTest, ParseAsIs) {
    const QStringList lines = Lines({"Statement", "Date,Description,Amount,Balance",
                                     "01/02/2024,Coffee,-3.50,96.50", "01/03/2024,Tea,-2.00,94.50"});
    // Parse as is on: the header search itself is switched off.
    SetNoBodyDetection(true);
    // FindHeaderLine returns 0 although the header is at index 1.
    EXPECT_EQ(FindHeaderLine(lines, u','), 0);
    const TCSVConfig config = Detect(lines);
    EXPECT_EQ(config.StartLine, 0);
    EXPECT_FALSE(config.CHasHeader);
    // Every line is data, so the title and caption lines are read as values too and the columns
    // are named Field1, Field2 and so on.
    EXPECT_EQ(Mapping(config), "DATE=Field1 MEMO=Field2 AMOUNT=Field3");

    SetNoBodyDetection(false);
    // With the switch off again, the header at index 1 gives StartLine 2.
    EXPECT_EQ(Detect(lines).StartLine, 2);
}

TEST_F(DetectionTest, CollectMappedColumnsSkipsEmptyAndOutputFields) {
    TCSVConfig config;
    ResetCSVConfig(config);
    config.DateField = QStringLiteral("Date");
    config.TickerField = QStringLiteral("Symbol");
    config.Split3Field = QStringLiteral("Tax");
    config.OutputCurrency = QStringLiteral("USD");
    QStringList list{QStringLiteral("kept")};
    // Appends to the list rather than replacing it. The empty fields and the output currency are
    // left out, and the order is Date, Split3, Ticker, not the order the fields were set.
    CollectMappedColumns(config, list);
    EXPECT_EQ(list, Lines({"kept", "Date", "Tax", "Symbol"}));
}

// A non-null result marks the corpus file as an expected miss, and its text is printed only as a
// flag.
const char* ExpectedMissReason(const QString& id) {
    return corpus::MissReason(corpus::kDetectionMisses, id);
}

// A date and an amount in one comparable text, e.g. "2024-01-02" and −3.5 give "2024-01-02 -3.50".
// Two decimals absorb differences in how the truth and the parser print the amount.
QString Key(const QString& isoDate, double amount) {
    return isoDate + u' ' + QString::number(amount, 'f', 2);
}

// Every text export of the corpus, read and decoded as the loading step does, detected and parsed:
// every (date, amount) of its truth must be among the transactions. Extra rows are reported.
TEST_F(DetectionTest, CorpusExports) {
    // For each corpus file that has a truth JSON: load it as the loading step does, detect, parse,
    // and match each truth row against the transactions one for one.
    const QString folder = corpus::Folder();
    const QFileInfoList files = CorpusTextFiles();
    if (files.isEmpty()) GTEST_SKIP() << "no statement corpus on this machine";
    int checked = 0;
    for (const QFileInfo& file : files) {
        const QString id = file.completeBaseName();
        QFile truthFile(folder + QStringLiteral("/truth/") + id + QStringLiteral(".json"));
        // Files without a truth file are skipped silently and are not counted.
        if (!truthFile.open(QIODevice::ReadOnly)) continue;
        // The truth is an array of objects whose "date" is an ISO date and whose "amount" is text.
        const QJsonArray truth = QJsonDocument::fromJson(truthFile.readAll()).array();
        SCOPED_TRACE(id.toStdString());

        // A fresh date parser per file, so one file's confirmed order cannot steer the next.
        TDateHelper::Initialize();
        QStringList lines;
        QString label;
        ASSERT_TRUE(LoadTextFileLines(file.absoluteFilePath(), QStringLiteral("[auto]"), lines, label));
        TCSVConfig config;
        // The date format is the date parser's current one, not a fixed format.
        DetectCSVConfig(lines, TDateHelper::GetCurrentDateFormat(), config);
        TTransactionList transactions;
        ParseCSVLines(lines, config, nullptr, label, nullptr, nullptr, &transactions);

        QMap<QString, int> found;
        for (const auto& t : transactions)
            ++found[Key(t->Date() == 0 ? QStringLiteral("none")
                                       : TClock::FromOle(t->Date()).date().toString(Qt::ISODate),
                        t->Amount())];
        QStringList missing;
        for (const QJsonValue& row : truth) {
            const QString key = Key(row[QStringLiteral("date")].toString(),
                                    row[QStringLiteral("amount")].toString().toDouble());
            // Each truth row uses up one parsed match. A row with none left is listed as missing.
            if (found.value(key) > 0)
                --found[key];
            else
                missing.append(key);
        }
        int extra = 0;
        QStringList extras;
        // What remains in found counts as extra rows. They are printed but never fail the test.
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            extra += it.value();
            if (it.value() > 0) extras.append(it.key());
        }
        const char* reason = ExpectedMissReason(id);
        // One summary row per file: counts, the separator ("\t" shown for tab), start line, header
        // flag, mapping and the expected-miss mark.
        std::printf(
            "%-40s truth %3lld parsed %4zu missing %3lld extra %3d sep '%s' start %d header %d %s%s\n",
            qPrintable(id), static_cast<long long>(truth.size()), transactions.size(),
            static_cast<long long>(missing.size()), extra,
            config.CFieldSeparator == u'\t' ? "\\t" : qPrintable(QString(config.CFieldSeparator)),
            config.StartLine, config.CHasHeader ? 1 : 0, Mapping(config).c_str(),
            reason ? " (expected miss)" : "");
        if (!missing.isEmpty() || extra > 0)
            std::printf("    missing: %s\n    extra: %s\n", qPrintable(missing.join(QStringLiteral(", "))),
                        qPrintable(extras.join(QStringLiteral(", "))));
        // Known misses are reported and skipped: they neither fail nor count as checked. A note
        // asks for the file to come off the list once nothing is missing.
        if (reason) {
            if (missing.isEmpty()) std::printf("    now matches: take it off the expected misses\n");
            continue;
        }
        // The joined text is compared rather than a count, so a failure shows which dates and
        // amounts were missed, with the mapping beside them.
        EXPECT_EQ(missing.join(QStringLiteral(", ")).toStdString(), "") << Mapping(config);
        ++checked;
        transactions.clear();
        ReleaseModelRegistries();
    }
    // At least one corpus file with truth must have been checked, or the test proved nothing.
    EXPECT_GT(checked, 0);
}

// ---------------------------------------------------------------------------------------------
// Body detection against its step-by-step reference on generated sources.

// What a body detection run leaves behind: the verdict, the whole config and the date parser's
// state, which the date tests of the run may change (a confirmed day/month order, the dot flag that
// the line splitter turns off at the first date written with "/" or "-").
struct TBodyOutcome {
    // What the detection function returned.
    bool result = false;
    TCSVConfig config;
    // The date parser's confirmed day/month order after the run.
    QString confirmed;
    // Whether dots still separate date fields after the run.
    bool dotSeparator = false;
};

// Writes the config as a profile would and joins its lines with '|' into one text, so a difference
// prints on one readable line.
std::string ProfileText(const TCSVConfig& config) {
    QStringList lines;
    WriteCSVConfig(config, lines);
    return lines.join(u'|').toStdString();
}

template <typename Detect>
TBodyOutcome RunBody(Detect detect, const QStringList& lines, const TCSVConfig& start,
                     const QString& confirmed, bool dotSeparator) {
    // The confirmed order and the dot flag are set before the run, so each version starts from the
    // same parser state. The config is copied from start, so neither run sees what the other
    // changed.
    TDateHelper::SetConfirmedDateFormat(confirmed);
    TDateHelper::ConsiderDotAsSeparator(dotSeparator);
    TBodyOutcome outcome;
    outcome.config = start;
    outcome.result = detect(lines, outcome.config);
    outcome.confirmed = TDateHelper::ConfirmedDateFormat();
    outcome.dotSeparator = TDateHelper::IsDotConsideredAsSeparator();
    return outcome;
}

// Runs both versions from the same config and date-parser state; true when they agree, with the
// differences reported as failures under the trace name. The reference's outcome goes to
// reference when given.
bool SameBodyOutcome(const QStringList& lines, const TCSVConfig& start, const std::string& trace,
                     TBodyOutcome* reference = nullptr) {
    SCOPED_TRACE(trace);
    // The state is captured before the reference run, because that run may confirm an order or
    // turn dots off. Both runs are started from the captured values.
    const QString confirmed = TDateHelper::ConfirmedDateFormat();
    const bool dotSeparator = TDateHelper::IsDotConsideredAsSeparator();
    const TBodyOutcome expected =
        RunBody(detail::DetectColumnsFromBodyReference, lines, start, confirmed, dotSeparator);
    const TBodyOutcome actual = RunBody(DetectColumnsFromBody, lines, start, confirmed, dotSeparator);
    EXPECT_EQ(actual.result, expected.result);
    // First compared through the written profile for a readable difference, then with operator==
    // for fields a profile leaves out.
    EXPECT_EQ(ProfileText(actual.config), ProfileText(expected.config));
    // Every field, also those a profile does not write.
    EXPECT_TRUE(actual.config == expected.config)
        << Mapping(actual.config) << " vs " << Mapping(expected.config);
    EXPECT_EQ(actual.confirmed, expected.confirmed);
    EXPECT_EQ(actual.dotSeparator, expected.dotSeparator);
    if (reference) *reference = expected;
    // The same four checks as a single verdict, so callers can count failures.
    return actual.result == expected.result && actual.config == expected.config &&
           actual.confirmed == expected.confirmed && actual.dotSeparator == expected.dotSeparator;
}

// Sources of small random tables: columns of dates in several notations, amounts in many habits,
// indicator words, currency codes, "*", texts with and without digits, blank cells; with or without
// a title and a header; four separators.
class TSourceGenerator {
public:
    // One seed gives one reproducible source and the same setting draws; the seed is written into
    // the failure trace.
    explicit TSourceGenerator(unsigned seed) : FRandom(seed) {}

    // A uniform draw from 0 to n − 1. Chance(p) is true for draws below p, so p out of 100.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRandom); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T, std::size_t N> const T& Pick(const T (&items)[N]) {
        return items[Below(static_cast<int>(N))];
    }

    // RepeatedDate: a few dates over and over, day 13 or later (they confirm a day/month order).
    // DottedValue: values such as 5.6 that read as dates only while dots separate date fields.
    enum class EKind {
        Date,
        Amount,
        Text,
        Indicator,
        Currency,
        Star,
        Blank,
        RepeatedDate,
        DottedValue,
        Mixed,
        Count
    };

    // A random date in one of 11 notations. With lateDay the day is 13 to 28, which cannot be a
    // month, so such dates settle the day/month order.
    QString Date(bool lateDay = false) {
        const int y = 2010 + Below(16), m = 1 + Below(12), d = lateDay ? 13 + Below(16) : 1 + Below(28);
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
        // Dotted day-first dates only, with a four- or two-digit year, so the splitter sees no "/"
        // or "-" and keeps dots on.
        if (FDottedDatesOnly)
            return two(d) + u'.' + two(m) + u'.' + (Chance(50) ? QString::number(y) : two(y % 100));
        // Draws 0 to 10. Draw 10 and anything unmatched give two-digit m/d/yy, and draw 6 gives a
        // month and day without a year.
        switch (Below(11)) {
        case 0:
            return two(m) + u'/' + two(d) + u'/' + QString::number(y);
        case 1:
            return two(d) + u'/' + two(m) + u'/' + QString::number(y);
        case 2:
            return QString::number(y) + u'-' + two(m) + u'-' + two(d);
        case 3:
            return two(d) + u'.' + two(m) + u'.' + QString::number(y);
        case 4:
            return QString::number(d) + u'-' + QLatin1String(months[m - 1]) + u'-' + two(y % 100);
        case 5:
            return QString::number(y) + two(m) + two(d);
        case 6:
            return QString::number(m) + u'/' + QString::number(d);
        case 7:
            return QLatin1String(months[m - 1]) + u' ' + QString::number(d) + QStringLiteral(", ") +
                   QString::number(y);
        case 8:
            return two(d) + u'.' + two(m) + u'.' + two(y % 100);
        case 9:
            return QString::number(y) + u'-' + two(m) + u'-' + two(d) + QStringLiteral("T13:45:00");
        default:
            return two(m) + u'/' + two(d) + u'/' + two(y % 100);
        }
    }

    // An amount of 1 cent up to 100, 10,000, 1,000,000 or 100,000,000 cents, chosen by magnitude.
    // It is written in one of 24 habits built from the same whole and two-digit fraction.
    QString Amount() {
        const int magnitude = Below(4);
        const long cents = 1 + Below(magnitude == 0   ? 100
                                     : magnitude == 1 ? 10000
                                     : magnitude == 2 ? 1000000
                                                      : 100000000);
        const QString whole = QString::number(cents / 100);
        const QString fraction = QStringLiteral("%1").arg(cents % 100, 2, 10, QChar(u'0'));
        const QString point = whole + u'.' + fraction;
        const QString comma = whole + u',' + fraction;
        // Inserts the group mark every three digits from the right. For "1234567", i runs 4 then
        // 1, giving "1234,567" and then "1,234,567".
        auto grouped = [&](QChar group) {
            QString text = whole;
            for (qsizetype i = text.size() - 3; i > 0; i -= 3)
                text.insert(i, group);
            return text;
        };
        // Cases 0–3 give plain and negative points twice as often as the single-draw habits.
        switch (Below(24)) {
        case 0:
        case 1:
            return point;
        case 2:
        case 3:
            return u'-' + point;
        case 4:
            return grouped(u',') + u'.' + fraction;
        case 5:
            return u'(' + point + u')';
        case 6:
            return whole;
        case 7:
            return QStringLiteral("-");
        case 8:
            return comma;
        case 9:
            return u'-' + grouped(u'.') + u',' + fraction;
        case 10:
            // A single decimal digit, e.g. "12.3".
            return whole + u'.' + fraction.left(1);
        case 11:
            return u'$' + point;
        case 12:
            return point + u'-';
        case 13:
            return point + QStringLiteral(" DR");
        case 14:
            return QStringLiteral("0.00");
        case 15:
            return u'+' + point;
        case 16:
            // Scientific notation as spreadsheets print long numbers.
            return QStringLiteral("1.23457E+15");
        case 17:
            // Small values that also read as dates while dots or commas separate date fields.
            return QString::number(1 + Below(12)) + (Chance(50) ? u'.' : u',') +
                   QString::number(10 + Below(22));
        case 18:
            return u'.' + fraction;
        case 19:
            return grouped(u'.') + u',' + fraction;
        case 20:
            return u'-' + comma;
        case 21:
            return QStringLiteral("EUR ") + point;
        case 22:
            return QString::number(100 + Below(900)) + u'.' + fraction;
        default:
            // A minus, the whole part and a point followed by 0 to 999 unpadded, e.g. "-12.7" or
            // "-12.345".
            return u'-' + whole + u'.' + QString::number(Below(1000));
        }
    }

    QString Text() {
        // The word pool mixes plain words with tokens shaped like dates and numbers ("12/15",
        // "13.05", "1042", "15-Mar-24"), "Opening" and "Balance", and em spaces at a word's edge.
        // Memo columns therefore do not always hold letters only.
        static const char* const words[] = {"Coffee",
                                            "shop",
                                            "SALARY",
                                            "Transfer",
                                            "to",
                                            "savings",
                                            "POS",
                                            "12/15",
                                            "25/12",
                                            "1042",
                                            "REF",
                                            "13.05",
                                            "#5678",
                                            "Café",
                                            "straße",
                                            "ATM",
                                            "card",
                                            "payment",
                                            "Opening",
                                            "Balance",
                                            "Jan",
                                            "15-Mar-24",
                                            "2024-03-30T17:47:21",
                                            "CHECK",
                                            "Total:",
                                            "DE",
                                            "1st",
                                            "März",
                                            "Mon",
                                            "x",
                                            "1.23457E+15",
                                            "\u2003em",
                                            "end\u2003",
                                            "ǆ"};
        QString text;
        // One to five words joined by single spaces.
        const int count = 1 + Below(5);
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += u' ';
            text += QString::fromUtf8(Pick(words));
        }
        return text;
    }

    QString Indicator() {
        // Direction words in several spellings and cases, mixed with values that are no indicator
        // ("CHK", "Card payment", "475"), so detection meets both kinds.
        static const char* const words[] = {"DEBIT",   "CREDIT", "DR",     "CR",           "dr",    "D",
                                            "C",       "CHK",    "DEP",    "BIJ",          "AF",    "Débit",
                                            "crédito", "CHARGE", "KREDIT", "Card payment", "Debit", "475"};
        return QString::fromUtf8(Pick(words));
    }

    QString Cell(EKind kind) {
        // Any kind except Blank is blank 12% of the time: 80% of those empty, the rest two spaces.
        if (kind != EKind::Blank && Chance(12)) return Chance(80) ? QString() : QStringLiteral("  ");
        switch (kind) {
        case EKind::Date:
            return Date();
        case EKind::Amount:
            return Amount();
        case EKind::Text:
            return Text();
        case EKind::Indicator:
            return Indicator();
        case EKind::Currency: {
            static const char* const codes[] = {"EUR", "USD", "usd", "GBP", "JPY", "CAD", "AUD"};
            return QString::fromLatin1(Pick(codes));
        }
        case EKind::Star:
            return Chance(70) ? QStringLiteral("*") : QString();
        case EKind::Blank:
            return QString();
        case EKind::RepeatedDate:
            // One of the three late-day dates drawn for this source, so the same dates recur.
            return FRepeatedDates[Below(static_cast<int>(std::size(FRepeatedDates)))];
        case EKind::DottedValue: {
            // Values such as "5.6" and "12.10" that read as dates only while dots separate date
            // fields, with marked variants ("#1.12", "1.12*").
            static const char* const values[] = {"5.6",  "1.5",   "12.10", "3.1",      "10.11",
                                                 "1.12", "#1.12", "1.12*", "1.12.2024"};
            return QString::fromLatin1(Pick(values));
        }
        default:
            // Mixed draws a kind below Mixed, never Mixed itself, so the recursion goes one level
            // deep.
            return Cell(static_cast<EKind>(Below(static_cast<int>(EKind::Mixed))));
        }
    }

    QString HeaderName(EKind kind) {
        // Captions per kind, chosen so that some headers name columns detection can map and others
        // do not. The others list includes an empty caption.
        static const char* const dates[] = {"Date", "Posting Date", "When", "Datum", "Value date"};
        static const char* const amounts[] = {"Amount", "Debit", "Credit", "Betrag", "Sum", "Balance", "Net"};
        static const char* const texts[] = {"Description", "Memo", "Payee", "Details", "Notes", "Info"};
        static const char* const indicators[] = {"Type", "CRDR", "BAI Code", "Transaction Type",
                                                 "Flag", "Kind"};
        static const char* const others[] = {"Currency", "Cleared", "Status", "Amount Date", "Extra", ""};
        switch (kind) {
        case EKind::Date:
            return QString::fromLatin1(Pick(dates));
        case EKind::Amount:
            return QString::fromLatin1(Pick(amounts));
        case EKind::Text:
            return QString::fromLatin1(Pick(texts));
        case EKind::Indicator:
            return QString::fromLatin1(Pick(indicators));
        default:
            return QString::fromLatin1(Pick(others));
        }
    }

    // One row of cells joined by the separator, quoted now and then.
    QString Join(const QStringList& cells, QChar separator) {
        QString line;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0) line += separator;
            // 8% of cells are wrapped in quotes, whatever they hold.
            line += Chance(8) ? u'"' + cells[i] + u'"' : cells[i];
        }
        return line;
    }

    QStringList Source(QChar separator) {
        // Fresh repeated dates for every source.
        for (QString& date : FRepeatedDates)
            date = Date(true);
        // Two to six columns, each of a kind drawn from every kind including Mixed.
        const int columns = 2 + Below(5);
        std::vector<EKind> kinds;
        for (int c = 0; c < columns; ++c)
            kinds.push_back(static_cast<EKind>(Below(static_cast<int>(EKind::Count))));
        QStringList lines;
        // A title line in 15% of sources and a header in 50%.
        if (Chance(15)) lines.append(QStringLiteral("Statement of account"));
        if (Chance(50)) {
            QStringList names;
            for (EKind kind : kinds)
                names.append(HeaderName(kind));
            lines.append(Join(names, separator));
        }
        // Now and then dates are written with dots only until after the first 20 lines, so that
        // the splitter turns dots off in the middle of body detection.
        const bool lateSlashes = Chance(15);
        // Late-slash sources have 30 to 49 rows, enough to reach rows 28 and later, whose dates
        // may use "/" or "-". The others have 1 to 25 rows.
        const int rows = lateSlashes ? 30 + Below(20) : 1 + Below(25);
        for (int r = 0; r < rows; ++r) {
            // Dotted dates only up to row 28 in late-slash sources.
            FDottedDatesOnly = lateSlashes && r < 28;
            QStringList cells;
            for (EKind kind : kinds)
                cells.append(Cell(kind));
            // Now and then an opening-balance text replaces a random cell.
            if (Chance(4))
                cells[Below(columns)] =
                    Chance(50) ? QStringLiteral("Opening Balance") : QStringLiteral("opening-balance");
            // Rows of uneven length: the last cell dropped 5% of the time, an extra text cell
            // added 3% of the time.
            if (Chance(5)) cells.removeLast();
            if (Chance(3)) cells.append(Text());
            lines.append(Join(cells, separator));
        }
        // Cleared after the loop, so later Date calls use all notations again.
        FDottedDatesOnly = false;
        return lines;
    }

    // Mappings a profile or header detection may leave before body detection runs.
    void Perturb(const QStringList& names, TCSVConfig& config) {
        // Makes one to three changes among eight fields. Each sets a field to none (25%) or to a
        // random column name, and that name is sometimes lowercased (10%).
        if (names.isEmpty()) return;
        QString* fields[] = {&config.DateField,    &config.MemoField,     &config.NameField,
                             &config.AmountField,  &config.AmountInField, &config.ColumnTypeField,
                             &config.ClearedField, &config.CurrencyField};
        const int changes = 1 + Below(3);
        for (int i = 0; i < changes; ++i) {
            QString& field = *fields[Below(static_cast<int>(std::size(fields)))];
            field = Chance(25) ? QString() : names[Below(static_cast<int>(names.size()))];
            if (Chance(10)) field = field.toLower();
        }
    }

private:
    std::mt19937 FRandom;
    QString FRepeatedDates[3];
    bool FDottedDatesOnly = false;
};

TEST_F(DetectionTest, BodyDetectionMatchesTheReferenceOnGeneratedSources) {
    const QChar separators[] = {u',', u';', u'\t', u'|'};
    const char* const formats[] = {"m/d/y", "d/m/y", "y/m/d"};
    int compared = 0;
    int failures = 0;
    // How often the interesting outcomes occur, so that the comparison is known to reach them.
    int withHeader = 0;
    int allAssigned = 0;
    int confirmations = 0;
    int dotsTurnedOff = 0;
    int twoAmountColumns = 0;
    int indicators = 0;
    // 3000 seeds, stopping after five failures to keep the output short. compared then falls short
    // of 3000 and fails too.
    for (unsigned seed = 1; seed <= 3000 && failures < 5; ++seed) {
        TSourceGenerator g(seed);
        // Regional settings are drawn per seed: a decimal comma with dot grouping 35% of the time,
        // and a comma or semicolon list separator.
        const bool decimalComma = g.Chance(35);
        TRegional::SetDecimalSeparator(decimalComma ? u',' : u'.');
        TRegional::SetThousandSeparator(decimalComma ? u'.' : u',');
        TRegional::SetListSeparator(g.Chance(50) ? u',' : u';');
        const QString format = QString::fromLatin1(g.Pick(formats));
        TDateHelper::SetPreferredDateFormat(format);
        // The year for dates written without one: the clock's, none, or a one-digit year.
        const int years[] = {2024, 2024, 2024, 0, 7};
        TDateHelper::SetDefaultYearToUse(g.Pick(years));
        // Dots start on in 85% of runs and Parse as is in 20%.
        TDateHelper::ConsiderDotAsSeparator(g.Chance(85));
        SetNoBodyDetection(g.Chance(20));

        const QStringList lines = g.Source(g.Pick(separators));
        TCSVConfig config;
        ResetCSVConfig(config);
        config.CDateFormat = format;
        // The config is built step by step, so body detection starts from what the steps before it
        // leave.
        config.CFieldSeparator = DetectFieldSeparator(lines, TRegional::ListSeparator());
        config.StartLine = NoBodyDetection() ? 0 : FindHeaderLine(lines, config.CFieldSeparator) + 1;
        config.CHasHeader =
            config.StartLine != 0 && LooksLikeHeader(lines, config.CFieldSeparator, config.StartLine);
        if (config.CHasHeader) DetectColumnsFromHeader(lines, config);
        // 30% of runs perturb the mapping, as a profile or header detection might leave it before
        // body detection.
        if (g.Chance(30)) {
            QStringList names;
            GetColumnNames(lines, names, config);
            g.Perturb(names, config);
        }
        const std::string trace = "seed " + std::to_string(seed) + "\n" + lines.join(u'\n').toStdString();
        // The parser state before body detection, kept to count runs that confirmed an order or
        // turned dots off.
        const QString confirmed = TDateHelper::ConfirmedDateFormat();
        const bool dots = TDateHelper::IsDotConsideredAsSeparator();
        TBodyOutcome outcome;
        if (!SameBodyOutcome(lines, config, trace, &outcome)) ++failures;
        ++compared;
        withHeader += config.CHasHeader;
        allAssigned += outcome.result;
        // A run counts as a confirmation when the confirmed order differs from the one it started
        // with.
        confirmations += outcome.confirmed != confirmed;
        dotsTurnedOff += dots && !outcome.dotSeparator;
        // The money-in and indicator counters count fields that body detection filled while the
        // starting config had them empty.
        twoAmountColumns += !outcome.config.AmountInField.isEmpty() && config.AmountInField.isEmpty();
        indicators += !outcome.config.ColumnTypeField.isEmpty() && config.ColumnTypeField.isEmpty();
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(compared, 3000);
    std::printf("generated sources: %d with a header, %d all assigned, %d confirmed an order, %d turned dots "
                "off, %d with two amount columns, %d with an indicator found\n",
                withHeader, allAssigned, confirmations, dotsTurnedOff, twoAmountColumns, indicators);
    // Each outcome must occur often enough that agreement on it means something.
    EXPECT_GT(withHeader, 300);
    EXPECT_GT(allAssigned, 100);
    EXPECT_GT(confirmations, 100);
    EXPECT_GT(dotsTurnedOff, 10);
    EXPECT_GT(twoAmountColumns, 50);
    EXPECT_GT(indicators, 50);
}

// "#1.12" reads as 12 January while dots separate date fields; once the splitter has met a date
// written with "/" and turned dots off, the same text is an amount with two decimals.
TEST_F(DetectionTest, ValuesAreReadAgainWhenDotsStopSeparatingDates) {
    // The first two dates are dotted, so "#1.12" reads as a date. The slash date in the third row
    // turns dots off, after which "#1.12" is an amount.
    const QStringList lines = Lines({"15.03.2024,#1.12,Coffee shop", "16.03.2024,#1.12,Tea",
                                     "03/17/2024,x,Cake", "03/18/2024,#1.12,Coffee shop"});
    TCSVConfig config;
    ResetCSVConfig(config);
    config.CFieldSeparator = u',';
    config.CHasHeader = false;
    TDateHelper::ConsiderDotAsSeparator(true);
    // The two versions must agree although the flag changes halfway through.
    EXPECT_TRUE(SameBodyOutcome(lines, config, "dots turned off in the third row"));
    TCSVConfig detected = config;
    TDateHelper::ConsiderDotAsSeparator(true);
    // Dots on again, since the comparison above may have turned them off.
    DetectColumnsFromBody(lines, detected);
    // Field2 becomes the amount, so the earlier date readings do not count.
    EXPECT_EQ(Mapping(detected), "DATE=Field1 MEMO=Field3 AMOUNT=Field2");
    // The run leaves dots off.
    EXPECT_FALSE(TDateHelper::IsDotConsideredAsSeparator());
}

// Random texts of digits, points, commas and minus signs (and now and then a letter, a blank or a
// slash), as amounts and dates are written.
QString NumericText(std::mt19937& random) {
    // Digits appear four times over and ".,-" twice, so most characters are digits.
    static const char kAlphabet[] = "0123456789012345678901234567890123456789..,,--";
    static const char kRare[] = "a/ DE:";
    std::uniform_int_distribution<int> length(1, 12);
    // sizeof counts the terminating zero, hence − 2 for the last index.
    std::uniform_int_distribution<int> common(0, static_cast<int>(sizeof kAlphabet) - 2);
    std::uniform_int_distribution<int> rare(0, static_cast<int>(sizeof kRare) - 2);
    std::uniform_int_distribution<int> percent(0, 99);
    auto digits = [&](int from, int to) {
        QString text;
        const int n = std::uniform_int_distribution<int>(from, to)(random);
        for (int i = 0; i < n; ++i)
            text += QChar(u'0' + percent(random) % 10);
        return text;
    };
    QString text;
    // Half the texts are amount-shaped. The rest are free sequences, where 3% of characters come
    // from the rare set.
    if (percent(random) < 50) {
        // Shaped like an amount: a sign now and then, digits, a mark, digits.
        if (percent(random) < 30) text += u'-';
        text += digits(1, 10);
        if (percent(random) < 90) text += QChar(percent(random) < 60 ? u'.' : u',') + digits(0, 3);
    } else {
        const int n = length(random);
        for (int i = 0; i < n; ++i)
            text += QChar(percent(random) < 3 ? kRare[rare(random)] : kAlphabet[common(random)]);
    }
    return text;
}

// Where the shape of a text says the date parser cannot read it, the parser indeed reads no date
// and confirms no order; in every state of the parser that the shape rules depend on.
TEST_F(DetectionTest, TextsRuledOutAsDatesAreNoDates) {
    struct Case {
        const char* text;
        bool dots;
        int year;
        bool ruledOut;
    };
    // Each case fixes the dot flag and the default year. "12.15" is not ruled out with dots on but
    // is with dots off, "1234.56" is not ruled out with a one-digit default year, and "POS 12/15"
    // is never ruled out.
    const Case cases[] = {
        {"-1234.56", true, 2024, true},    {"-1234.56", false, 2024, true}, {"1234.56", false, 2024, true},
        {"1234.56", true, 2024, true},     {"1234,56", true, 2024, true},   {"1234.56", true, 7, false},
        {"12.15", true, 2024, false},      {"12.15", false, 2024, true},    {"12,15", false, 2024, false},
        {"-12,15", false, 2024, true},     {"0.00", true, 2024, true},      {"COFFEE", true, 2024, true},
        {"012.15", true, 2024, false},     {"1,234.56", true, 2024, false}, {"1,234.56", false, 2024, true},
        {"POS 12/15", false, 2024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TDateHelper::ConsiderDotAsSeparator(c.dots);
        TDateHelper::SetDefaultYearToUse(c.year);
        EXPECT_EQ(detail::CannotReadAsDate(QString::fromLatin1(c.text)), c.ruledOut);
    }

    std::mt19937 random(7);
    const char* const formats[] = {"m/d/y", "d/m/y", "y/m/d"};
    const int years[] = {2024, 2024, 0, 5, 99, 100};
    int ruledOut = 0;
    int dates = 0;
    // A one-sided property check over 60,000 texts. The format, dot flag and default year rotate
    // with i so every combination is met. Texts not ruled out are not checked.
    for (int i = 0; i < 60000; ++i) {
        TDateHelper::SetPreferredDateFormat(QString::fromLatin1(formats[i % 3]));
        TDateHelper::ConsiderDotAsSeparator(i % 2 == 0);
        TDateHelper::SetDefaultYearToUse(years[i % std::size(years)]);
        const QString text = NumericText(random);
        // The confirmed order is reset to "none" before every conversion, so any order the text
        // confirms is seen.
        TDateHelper::SetConfirmedDateFormat(QStringLiteral("none"));
        double date = 0;
        const bool isDate = TDateHelper::ConvertDate(text, date, TDateHelper::GetCurrentDateFormat(), 0);
        dates += isDate;
        if (!detail::CannotReadAsDate(text)) continue;
        ++ruledOut;
        EXPECT_FALSE(isDate) << qPrintable(text);
        EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), QStringLiteral("none")) << qPrintable(text);
    }
    // Both kinds occur often enough for the check to mean something.
    EXPECT_GT(ruledOut, 15000);
    EXPECT_GT(dates, 500);
}

// A plainly written amount is its own normal form and a strict amount, with either decimal
// separator; other texts are not taken for plain amounts.
TEST_F(DetectionTest, PlainAmountsReadAsTheirOwnNormalForm) {
    struct Case {
        const char* text;
        bool plain;
    };
    // At most 12 integer digits with exactly two decimals and an optional leading minus:
    // "999999999999.99" is plain and "1000000000000.00" is not.
    const Case cases[] = {
        {"1234.56", true},
        {"-0.00", true},
        {"999999999999.99", true},
        {"1000000000000.00", false},
        {"12.5", false},
        {"1,234.56", false},
        {".50", false},
        {"-.50", false},
        {"12.34-", false},
        {"+12.34", false},
        {"1234,56", false},
        {"--1.00", false},
    };
    std::mt19937 random(11);
    int plain = 0;
    // The same cases are expected with either decimal separator.
    for (QChar decimal : {QChar(u'.'), QChar(u',')}) {
        TRegional::SetDecimalSeparator(decimal);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(detail::IsPlainAmount(QString::fromLatin1(c.text)), c.plain);
        }
        for (int i = 0; i < 40000; ++i) {
            const QString text = NumericText(random);
            if (!detail::IsPlainAmount(text)) continue;
            ++plain;
            // A plain amount must normalize to itself and parse strictly.
            EXPECT_EQ(NormalizeAmountText(text), text);
            double value = 0;
            EXPECT_TRUE(TryParseAmount(text, value, true)) << qPrintable(text);
        }
    }
    EXPECT_GT(plain, 500);
    // With "/" as the decimal separator, "1234.56" is not plain.
    TRegional::SetDecimalSeparator(u'/');
    EXPECT_FALSE(detail::IsPlainAmount(QStringLiteral("1234.56")));
}

// The splitter of body detection gives the cells of SplitCSVLine (dots off, so that one tests no
// cell for a date either): quotes around and inside fields, doubled quotes, a quoted whole line,
// non-breaking spaces, blanks, separators at either end.
TEST_F(DetectionTest, LineCellsAreThoseOfTheSplitter) {
    // Pieces include quotes, doubled quotes, quoted fields with separators inside, blanks, tabs, a
    // non-breaking space, an em space and all four separators.
    static const char16_t* const kPieces[] = {
        u"a",      u"Coffee shop", u"12.50", u"\"", u"\"\"",       u"\"x,y\"",   u" ", u"\t",     u"\u00A0",
        u"\uC2A0", u",",           u";",     u"|",  u"\"q\"\"t\"", u"  \"p\"  ", u"é", u"\u2003",
    };
    std::mt19937 random(5);
    std::uniform_int_distribution<int> piece(0, static_cast<int>(std::size(kPieces)) - 1);
    std::uniform_int_distribution<int> count(0, 12);
    const QChar separators[] = {u',', u';', u'\t', u'|'};
    // Dots are off, so SplitCSVLine's date test cannot change the parser state between lines.
    TDateHelper::ConsiderDotAsSeparator(false);
    QStringList expected;
    detail::TLineCells actual;
    for (int i = 0; i < 20000; ++i) {
        QString line;
        const int n = count(random);
        for (int k = 0; k < n; ++k)
            line += QString::fromUtf16(kPieces[piece(random)]);
        // Every tenth line is wrapped whole in quotes, and the separator rotates with i.
        if (i % 10 == 0) line = u'"' + line + u'"';
        const QChar separator = separators[i % 4];
        SplitCSVLine(line, expected, separator);
        detail::SplitLineCells(line, separator, actual);
        QStringList cells;
        for (QStringView cell : actual.Cells)
            cells.append(cell.toString());
        // Stops at the first mismatch and prints the line.
        ASSERT_EQ(cells, expected) << qPrintable(line);
    }
}

// The real exports of the corpus, from a day-first and a month-first start, dots on and off.
TEST_F(DetectionTest, DateTimesAndDatesClosedByAPointMakeTheDateColumn) {
    // A compact date-time with a zone in brackets, an ISO date-time with Z, and a dotted date
    // closed by a point.
    const QStringList sources[] = {
        Lines({"20240102120000[0:GMT],Coffee shop,-3.50", "20240103120000[-5:EST],Tea,-2.00"}),
        Lines({"2024-01-02T10:15:00Z,Coffee shop,-3.50", "2024-01-03T11:00:00Z,Tea,-2.00"}),
        Lines({"2024.01.02.,Coffee shop,-3.50", "2024.01.03.,Tea,-2.00"}),
    };
    for (const QStringList& lines : sources) {
        SCOPED_TRACE(lines.front().toStdString());
        // As a load starts: dots separate date fields until a date written with "-" is seen.
        TDateHelper::ConsiderDotAsSeparator(true);
        EXPECT_EQ(Mapping(Detect(lines)), "DATE=Field1 MEMO=Field2 AMOUNT=Field3");
        // Dots on again, because Detect may have turned them off.
        TDateHelper::ConsiderDotAsSeparator(true);
        TCSVConfig start;
        ResetCSVConfig(start);
        start.CFieldSeparator = u',';
        start.StartLine = 1;
        // The return value is ignored; the comparison's own expectations still fail the test.
        SameBodyOutcome(lines, start, "reference");
    }
}

TEST_F(DetectionTest, BodyDetectionMatchesTheReferenceOnTheCorpus) {
    const QFileInfoList files = CorpusTextFiles();
    if (files.isEmpty()) GTEST_SKIP() << "no statement corpus on this machine";
    for (const QFileInfo& file : files) {
        QStringList lines;
        QString label;
        ASSERT_TRUE(LoadTextFileLines(file.absoluteFilePath(), QStringLiteral("[auto]"), lines, label));
        // Four runs per file: both date orders, dots on and off.
        for (const char* format : {"m/d/y", "d/m/y"}) {
            for (bool dots : {true, false}) {
                TDateHelper::SetPreferredDateFormat(QString::fromLatin1(format));
                TDateHelper::ConsiderDotAsSeparator(dots);
                TCSVConfig config;
                ResetCSVConfig(config);
                config.CDateFormat = QString::fromLatin1(format);
                config.CFieldSeparator = DetectFieldSeparator(lines, TRegional::ListSeparator());
                // The start line is one past the header index, as in the generated runs.
                config.StartLine = FindHeaderLine(lines, config.CFieldSeparator) + 1;
                config.CHasHeader = LooksLikeHeader(lines, config.CFieldSeparator, config.StartLine);
                if (config.CHasHeader) DetectColumnsFromHeader(lines, config);
                SameBodyOutcome(lines, config,
                                file.fileName().toStdString() + ' ' + format + (dots ? " dots" : ""));
                // Without a header the whole table is read by values.
                config.CHasHeader = false;
                // The header flag is off and the fields are cleared, so the second comparison
                // reads the whole table by values.
                ClearCSVConfigFields(TCSVConfig(config), config);
                SameBodyOutcome(lines, config, file.fileName().toStdString() + " as values");
            }
        }
    }
}

} // namespace
} // namespace tallyrix
