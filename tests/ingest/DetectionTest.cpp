/*
 * Checks the CSV layout detection step by step: choosing the field separator, finding the header
 * line, mapping columns by header names or by the shape of body rows, and then end to end on a
 * corpus of real exports. Every test runs under the fixed-date fixture with month-first US
 * settings, and the "parse as is" switch is reset around each test so that one test cannot leave
 * body detection off for the next. Table cases carry a SCOPED_TRACE name, and Mapping renders the
 * chosen columns as one string so that a single comparison shows the whole assignment. The corpus
 * test loads each export as the loading step does, detects and parses it, then matches its (date,
 * amount) pairs against a JSON truth file, tolerating listed misses.
 */
#include "ingest/Detection.h"

#include "../parsing/FixedDateEnvironment.h"
#include "ingest/CSVParser.h"
#include "ingest/SourceText.h"
#include "model/ParsedAccount.h"
#include "model/ParsedTransaction.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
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

namespace tallyrix {
namespace {

// Month-first US settings (list separator ","), "Parse as is" off before and after every test.
class DetectionTest : public FixedDateEnvironment {
protected:
    // The base setup runs first so the regional and date settings are in place before the switch
    // is forced off.
    void SetUp() override {
        FixedDateEnvironment::SetUp();
        SetNoBodyDetection(false);
    }
    // The switch goes off before the base teardown, mirroring SetUp, so a test that turned it on
    // cannot leak into the next test.
    void TearDown() override {
        SetNoBodyDetection(false);
        FixedDateEnvironment::TearDown();
    }
};

// Builds a QStringList from UTF-8 literals in the given order. An empty initializer gives an empty
// list.
QStringList Lines(std::initializer_list<const char*> lines) {
    QStringList list;
    for (const char* line : lines)
        list.append(QString::fromUtf8(line));
    return list;
}

// Runs full detection with "m/d/y" as the date format. DetectWholeSources checks that this format
// comes back unchanged in CDateFormat.
TCSVConfig Detect(const QStringList& lines) {
    TCSVConfig config;
    DetectCSVConfig(lines, QStringLiteral("m/d/y"), config);
    return config;
}

// The mapped fields as one readable text, so that a failure shows the whole assignment.
std::string Mapping(const TCSVConfig& c) {
    QStringList parts;
    auto add = [&parts](const char* key, const QString& value) {
        // Empty fields are skipped, and the order of the add calls is fixed. Expected strings must
        // therefore follow it: "Date,Description,Debit,Credit,Balance" is written IN=Credit before
        // OUT=Debit, even though Debit comes first in the header.
        if (!value.isEmpty()) parts.append(QString::fromLatin1(key) + u'=' + value);
    };
    add("DATE", c.DateField);
    add("MEMO", c.MemoField);
    add("CHECK", c.CheckField);
    add("AMOUNT", c.AmountField);
    add("IN", c.AmountInField);
    add("OUT", c.AmountOutField);
    add("NAME", c.NameField);
    add("BALANCE", c.BalanceField);
    add("COLUMNTYPE", c.ColumnTypeField);
    add("CLEAR", c.ClearedField);
    add("CURRENCY", c.CurrencyField);
    add("REFERENCE", c.ReferenceField);
    add("SPLIT1", c.Split1Field);
    add("SPLIT2", c.Split2Field);
    return parts.join(u' ').toStdString();
}

TEST_F(DetectionTest, KeywordListsKeepTheirEntries) {
    const detail::TDetectionKeywords& k = detail::DetectionKeywords();
    // Fixed counts make any added or dropped keyword fail here, so a deliberate change to a list
    // must update these numbers.
    EXPECT_EQ(k.HeaderLineCount, 240);
    EXPECT_EQ(TMatchHelper::Keywords(k.DateExact).size(), 52);
    // The negative date list starts with an empty keyword, then debit, credit, 19 amount words and
    // the balance words.
    const QStringList negative = TMatchHelper::Keywords(k.DateNegative);
    // 1 + 39 + 37 + 19 + 9 = 105 entries, and an empty keyword at the front is part of that count.
    EXPECT_EQ(negative.size(), 1 + 39 + 37 + 19 + 9);
    EXPECT_EQ(negative.front(), QString());
    EXPECT_EQ(TMatchHelper::Keywords(k.Memo).size(), 67);
    EXPECT_EQ(k.IndicatorValues.size(), 19);
}

TEST_F(DetectionTest, FieldSeparator) {
    struct Case {
        const char* name;
        QStringList lines;
        QChar defaultSeparator;
        QChar expected;
    };
    // The default separator is the answer when there are no lines and when two candidates tie on
    // cell count, as the two "a;b,c" cases show with ',' and ';'.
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
             // The first 20 lines give 2 cells with ',' and 1 with ';'. The 30 later lines would
             // give 4 with ';', so the expected ',' (against a ';' default) proves the later lines
             // are never counted.
             QStringList l(20, QStringLiteral("a,b"));
             l.append(QList<QString>(30, QStringLiteral("a;b;c;d")));
             return l;
         }(),
         u';', u','},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectFieldSeparator(c.lines, c.defaultSeparator), c.expected);
    }
}

TEST_F(DetectionTest, HeaderLine) {
    struct Case {
        const char* name;
        QStringList lines;
        int expected;
    };
    // The expected value is the zero-based index of the line where the table starts. 0 is also the
    // result when no line qualifies, as in the two-keyword and no-header cases.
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
        EXPECT_EQ(FindHeaderLine(c.lines, u','), c.expected);
    }
}

TEST_F(DetectionTest, HeaderSearchStopsAfterLine1000) {
    // Filler lines of "x" hold no keywords. A header at index 1100 is not seen, while the same
    // header at index 1000 is still found.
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
    // startLine is one-based here: {"Title", "Date,Amount"} with 2 tests the second line, and 2 on
    // a one-line list is past the end and gives false.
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
    // One letter per cell: the given marker for empty or blank cells, D date, N whole number, F
    // number with a fraction, S text. "1,234" is N because with a decimal point the comma is a
    // thousands mark.
    GetRowSignature(Lines({"", " ", "01/02/2024", "5", "5.00", "1,234", "Coffee"}), QStringLiteral("E"),
                    signature);
    EXPECT_EQ(signature, QStringLiteral("EEDNFNS"));
    // With an empty marker, empty cells add nothing, so {"", "x"} yields just "S".
    GetRowSignature(Lines({"", "x"}), QString(), signature);
    EXPECT_EQ(signature, QStringLiteral("S"));
    // With a decimal comma a comma marks a fraction too.
    TRegional::SetDecimalSeparator(u',');
    TRegional::SetThousandSeparator(u'.');
    // With a decimal comma, "5,00" now reads as a fraction (F), while "5" stays N.
    GetRowSignature(Lines({"5,00", "5"}), QStringLiteral("E"), signature);
    EXPECT_EQ(signature, QStringLiteral("FN"));
}

TEST_F(DetectionTest, ColumnsFromHeader) {
    struct Case {
        const char* name;
        const char* header;
        const char* expected;
    };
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
        // The config is reset and then given a stale MemoField. Cases whose header has no memo
        // column, such as "Balance Date,Posted,Amount", expect no MEMO, which shows detection
        // clears earlier mappings.
        ResetCSVConfig(config);
        config.CFieldSeparator = u',';
        config.MemoField = QStringLiteral("stale");
        // Only the header line is passed, so these mappings come from names alone, with no body
        // rows to consult.
        DetectColumnsFromHeader(QStringList{QString::fromUtf8(c.header)}, config);
        EXPECT_EQ(Mapping(config), c.expected);
    }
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
    // StartLine is one-based here: a header at index 3 gives 4, and headerless sources give 1.
    // Headerless columns are named Field1, Field2 and so on, and only the case where every column
    // got a role is ready without review.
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
        // Each case goes through the full DetectCSVConfig path, so separator, header search and
        // both column passes all play a part.
        const TCSVConfig config = Detect(c.lines);
        EXPECT_EQ(config.StartLine, c.startLine);
        EXPECT_EQ(config.CHasHeader, c.hasHeader);
        EXPECT_EQ(Mapping(config), c.expected);
        EXPECT_EQ(config.ReadyWithoutReview, c.ready);
        EXPECT_EQ(config.CDateFormat, QStringLiteral("m/d/y"));
    }
}

TEST_F(DetectionTest, ParseAsIs) {
    const QStringList lines = Lines({"Statement", "Date,Description,Amount,Balance",
                                     "01/02/2024,Coffee,-3.50,96.50", "01/03/2024,Tea,-2.00,94.50"});
    // With "parse as is" on, no header is searched for: FindHeaderLine gives 0, the config starts
    // at 0 without a header, and columns are mapped by position.
    SetNoBodyDetection(true);
    EXPECT_EQ(FindHeaderLine(lines, u','), 0);
    const TCSVConfig config = Detect(lines);
    EXPECT_EQ(config.StartLine, 0);
    EXPECT_FALSE(config.CHasHeader);
    EXPECT_EQ(Mapping(config), "DATE=Field1 MEMO=Field2 AMOUNT=Field3");

    // Turned off again on the same lines, detection finds the header at index 1 and reports
    // StartLine 2, the one-based header line.
    SetNoBodyDetection(false);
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
    // Entries are appended after the existing "kept". Empty fields and OutputCurrency are left
    // out, and Split3Field comes before TickerField in the result, whatever order they were set
    // in.
    CollectMappedColumns(config, list);
    EXPECT_EQ(list, Lines({"kept", "Date", "Tax", "Symbol"}));
}

// The real exports of the shared corpus, beside the work tree (a fresh clone has shared/ next to
// it), or the machine's copy.
QString CorpusFolder() {
    // TALLYRIX_TEST_DATA is a string macro joined to the literal at compile time. A folder counts
    // only if it has a truth subfolder, and an empty result makes the corpus test skip.
    const QString besideTree = QStringLiteral(TALLYRIX_TEST_DATA "/../../../shared/corpus");
    if (QFileInfo::exists(besideTree + QStringLiteral("/truth"))) return QDir(besideTree).absolutePath();
    const QString machine = QStringLiteral("/work/shared/corpus");
    if (QFileInfo::exists(machine + QStringLiteral("/truth"))) return machine;
    return QString();
}

// Exports whose layout detection reads wrongly, with the reason; for these the test reports the
// misses instead of failing. The corpus runs on a month-first en-US system (decimal point, comma
// list separator), as every other test here.
struct TExpectedMiss {
    // id is compared exactly with an export's file name without extension. reason is printed text
    // only.
    const char* id;
    const char* reason;
};
const TExpectedMiss kExpectedMisses[] = {
    {"b2y-be-kbc-card", "'debet' is no debit word; the lone 'credit' column becomes the signed amount"},
    {"b2y-be-kbc",
     "'debet' is no debit word; the lone 'credit' column becomes the amount, 'Bedrag' is never looked up"},
    {"b2y-de-commerzbank", "one row, day-first 02.03.2018 read month-first: nothing proves the order"},
    {"b2y-hu-erste", "Hungarian names unknown; '2019.04.19.' no date; whole amounts ('-350') are no amount "
                     "candidates, so the balance column with two decimals is taken"},
    {"b2y-nl-rabobank", "a row without its opening quote is joined with the next line by the reader"},
    {"b2y-sg-posb", "one row, no header: the debit column is the only amount seen and is read as signed"},
    {"b2y-uk-monzo",
     "the receipt column matches the credit word RECEIPT and, alone, becomes the amount column"},
    {"ofxs-at-ingdiba",
     "'Soll' is a debit word, 'Haben' no credit word: the lone Soll column becomes the amount"},
    {"ofxs-de-ing-diba", "the truth takes the value date; detection takes Buchung, the first date column"},
    {"ofxs-de-sparkasse-1", "two-digit-year day-first date 03.04.18 on the first row stays read month-first"},
    {"ofxs-de-sparkasse-2",
     "a memo cell '2018-03-30T17:47:21 ...' reads as a date with '-', which turns off dots "
     "as date separators, so no dd.mm.yy date reads"},
    {"ofxs-lt-swedbank",
     "'Suma' is unknown; the record-type column ('10', '20') qualifies as amount because a "
     "two-character number counts as having two decimals"},
    {"ofxs-nl-asn",
     "no header, and the balance column comes before the amount: the first two-decimal column wins"},
    {"ofxs-nl-knab",
     "'CreditDebet' is claimed by the credit list (contains CREDIT) instead of serving as the "
     "indicator, so the unsigned amounts stay positive"},
    {"ofxs-revolut-2021",
     "the truth takes Completed Date; detection takes Started Date, the first date column"},
    {"ofxs-revolut-2022-pending",
     "the truth takes Completed Date; detection takes Started Date, the first date "
     "column (pending rows are extra)"},
};

// A linear scan of the short list. nullptr means the export must match its truth in full.
const char* ExpectedMissReason(const QString& id) {
    for (const TExpectedMiss& miss : kExpectedMisses)
        if (id == QLatin1String(miss.id)) return miss.reason;
    return nullptr;
}

QString Key(const QString& isoDate, double amount) {
    // Amounts are fixed to two decimals so that parsed doubles and truth strings meet, e.g.
    // ("2024-01-02", -3.5) gives "2024-01-02 -3.50".
    return isoDate + u' ' + QString::number(amount, 'f', 2);
}

// Every text export of the corpus, read and decoded as the loading step does, detected and parsed:
// every (date, amount) of its truth must be among the transactions. Extra rows are reported.
TEST_F(DetectionTest, CorpusExports) {
    const QString folder = CorpusFolder();
    if (folder.isEmpty()) GTEST_SKIP() << "no statement corpus on this machine";
    // Only .csv and .txt files are taken, sorted by name so the printed report keeps a stable
    // order.
    const QFileInfoList files =
        QDir(folder + QStringLiteral("/files"))
            .entryInfoList({QStringLiteral("*.csv"), QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    int checked = 0;
    for (const QFileInfo& file : files) {
        const QString id = file.completeBaseName();
        QFile truthFile(folder + QStringLiteral("/truth/") + id + QStringLiteral(".json"));
        // An export without a truth JSON file is passed over without a report.
        if (!truthFile.open(QIODevice::ReadOnly)) continue;
        const QJsonArray truth = QJsonDocument::fromJson(truthFile.readAll()).array();
        SCOPED_TRACE(id.toStdString());

        // The date helper is initialized again for each export before its current date format is
        // read and passed into detection.
        TDateHelper::Initialize();
        QStringList lines;
        QString label;
        ASSERT_TRUE(LoadTextFileLines(file.absoluteFilePath(), QStringLiteral("[auto]"), lines, label));
        TCSVConfig config;
        DetectCSVConfig(lines, TDateHelper::GetCurrentDateFormat(), config);
        TTransactionList transactions;
        ParseCSVLines(lines, config, nullptr, label, nullptr, nullptr, &transactions);

        QMap<QString, int> found;
        // found counts each key, so two identical rows on one day need two parsed transactions. A
        // zero date is keyed as "none".
        for (const auto& t : transactions)
            ++found[Key(t->Date() == 0 ? QStringLiteral("none")
                                       : TClock::FromOle(t->Date()).date().toString(Qt::ISODate),
                        t->Amount())];
        QStringList missing;
        // Each truth row consumes one matching parsed transaction. A row with nothing left to
        // consume is missing.
        for (const QJsonValue& row : truth) {
            const QString key = Key(row[QStringLiteral("date")].toString(),
                                    row[QStringLiteral("amount")].toString().toDouble());
            if (found.value(key) > 0)
                --found[key];
            else
                missing.append(key);
        }
        int extra = 0;
        QStringList extras;
        // Whatever counts remain after the truth rows are extras. They are printed but never fail
        // the test.
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            extra += it.value();
            if (it.value() > 0) extras.append(it.key());
        }
        const char* reason = ExpectedMissReason(id);
        // One summary line per export, with a tab separator shown as "\t" so the column layout
        // stays readable.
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
        // Listed misses are reported and skipped, and a listed export that now has nothing missing
        // prints a reminder to drop it from the list.
        if (reason) {
            if (missing.isEmpty()) std::printf("    now matches: take it off the expected misses\n");
            continue;
        }
        // Comparing the joined keys with "" makes a failure print exactly which (date, amount)
        // pairs were not parsed, together with the mapping.
        EXPECT_EQ(missing.join(QStringLiteral(", ")).toStdString(), "") << Mapping(config);
        ++checked;
        transactions.clear();
        // Accounts from this export are destroyed so the next export's rows do not join them, for
        // example through the shared "Default" label.
        ReleaseModelRegistries();
    }
    // At least one export outside the expected misses must have been fully checked, or the run
    // proved nothing.
    EXPECT_GT(checked, 0);
}

} // namespace
} // namespace tallyrix
