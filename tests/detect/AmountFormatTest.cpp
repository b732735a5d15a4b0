// Amounts written with a currency beside them, and amounts in whole units: detection decides how
// the money columns read from the file's own evidence, and the rows parse by that decision.
#include "DetectionTestSupport.h"

#include "detect/DetectionDecision.h"
#include "detect/DetectionRecord.h"
#include "model/ParsedTransaction.h"
#include "platform/Regional.h"
#include "rows/CSVParser.h"

#include <vector>

namespace tallyrix {
namespace {

// Holds one load's outcome: the detected layout, the findings that led to it, and each parsed
// transaction's amount in file order.
struct TReadStatement {
    TCSVConfig Config;
    TDetectionRecord Record;
    std::vector<double> Amounts;
};

// Detects the layout of lines and parses them with it, as a load does.
TReadStatement Read(const QStringList& lines) {
    TReadStatement read;
    // The record pointer makes detection log its findings, which Has and Described read
    // afterwards.
    DetectCSVConfig(lines, QStringLiteral("m/d/y"), read.Config, &read.Record);
    // ParseCSVLines is handed a copy, so the caller's lines are never touched by it.
    QStringList parsed = lines;
    TTransactionList list;
    ParseCSVLines(parsed, read.Config, nullptr, QStringLiteral("test.csv"), {}, {}, &list);
    for (const auto& t : list)
        read.Amounts.push_back(t->Amount());
    return read;
}

// A decision of Unsure is visible only through an AmountsUnsure finding, so this is how the tests
// tell it apart from Usual.
bool Has(const TDetectionRecord& record, ETopic topic) {
    for (const TFinding& f : record.Findings())
        if (f.Topic == topic) return true;
    return false;
}

// One described finding per line, fed to SCOPED_TRACE so that a failing case shows why detection
// chose its reading.
std::string Described(const TDetectionRecord& record) {
    return record.Describe().join(u'\n').toStdString();
}

} // namespace

// Every shape on both decimal systems: the column is the amount column (its values have two
// decimals) and every row reads its amount.
TEST_F(DetectionTest, AmountsWithACurrencyBesideThemAreAmountColumns) {
    struct Case {
        const char* name;
        QStringList lines;
        std::vector<double> amounts;
    };
    const Case cases[] = {
        {"code behind, decimal comma, no header",
         Lines({"01/05/2024;Sklep;-98,40 PLN", "01/06/2024;Pensja;2 300,00 PLN",
                "01/07/2024;Czynsz;-1 200,50 PLN"}),
         {-98.4, 2300, -1200.5}},
        {"code in front, blank thousands",
         Lines({"Date;Description;Amount", "01/05/2024;Shop;PLN -98,40", "01/06/2024;Salary;PLN 2 300,00"}),
         {-98.4, 2300}},
        {"zloty sign and no-break spaces, no header",
         Lines({"01/05/2024;Sklep;-98,40 z\u0142", "01/06/2024;Pensja;2\u00A0300,00 z\u0142",
                "01/07/2024;Czynsz;-1\u202F200,00 z\u0142"}),
         {-98.4, 2300, -1200}},
        {"euro before a minus, no header",
         Lines({"01/05/2024;Shop;\u20AC -12,50", "01/06/2024;Salary;\u20AC 1.250,00"}),
         {-12.5, 1250}},
        {"sign apart from the dollar, no header",
         Lines({"01/05/2024,Shop,- $61.20", "01/06/2024,Refund,+ $15.00"}),
         {-61.2, 15}},
        {"code in front with thousands, no header",
         Lines({"01/05/2024;Shop;USD 1,234.56", "01/06/2024;Fee;USD -12.00"}),
         {1234.56, -12}},
        {"code behind a decimal comma, no header",
         Lines({"01/05/2024;Shop;12,50 EUR", "01/06/2024;Fee;-3,00 EUR"}),
         {12.5, -3}},
        {"apostrophes group thousands, no header",
         Lines({"01/05/2024;Shop;CHF 1'234.50", "01/06/2024;Fee;CHF -12.00"}),
         {1234.5, -12}},
    };
    // Each case runs under both system decimal separators and must give the same amounts under
    // each. For example, "2 300,00 PLN" is 2300 and "USD 1,234.56" is 1234.56 whichever separator
    // the system uses.
    for (QChar decimal : {QChar(u'.'), QChar(u',')}) {
        // The separator is set before every read because the expected amounts hold only for the
        // separator set here.
        TRegional::SetDecimalSeparator(decimal);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " / decimal " + QString(decimal).toStdString());
            const TReadStatement read = Read(c.lines);
            EXPECT_FALSE(read.Config.AmountField.isEmpty()) << Mapping(read.Config);
            EXPECT_EQ(read.Amounts, c.amounts);
            // These amounts carry two decimals, so the whole-unit reading must stay off.
            EXPECT_FALSE(read.Config.WholeUnitAmounts);
        }
    }
}

// '1,980' is 1980 where the file shows a currency written in whole units, and keeps its usual
// reading (1.98 with a decimal comma, 1980 with a decimal point) where it does not.
TEST_F(DetectionTest, WholeUnitAmountsOnlyWhereTheEvidenceAgrees) {
    // Whole means WholeUnitAmounts is set. Unsure means it is not set but the record holds an
    // AmountsUnsure finding. Usual means neither.
    enum class Units { Usual, Whole, Unsure };
    struct Case {
        const char* name;
        QChar decimal;
        QStringList lines;
        Units units;
        std::vector<double> amounts;
    };
    // The amounts are quoted because the comma also separates the fields. Each has a comma before
    // exactly three digits, the shape that reads either way.
    const QStringList yenRows = {"01/05/2024,Coffee,\"-1,980\"", "01/06/2024,Salary,\"250,000\"",
                                 "01/07/2024,Rent,\"-85,000\""};
    auto with = [](QStringList head, const QStringList& rows) { return head + rows; };
    // The balance cases decide by arithmetic. In "the running balance moves by 1980", 98,020 +
    // 250,000 = 348,020 fits only whole units. In "the balance moves by 1.98", 7,50 + 3,000 =
    // 10,50 fits only 3.00, so the usual reading stays.
    const Case cases[] = {
        {"caption names the yen",
         u',',
         with({"Date,Description,Amount (JPY)"}, yenRows),
         Units::Whole,
         {-1980, 250000, -85000}},
        {"title line names the yen",
         u',',
         with({"Statement of account", "Currency: JPY", "", "Date,Description,Amount"}, yenRows),
         Units::Whole,
         {-1980, 250000, -85000}},
        {"currency column of won",
         u',',
         Lines({"Date,Description,Amount,Currency", "01/05/2024,Coffee,\"-4,500\",KRW",
                "01/06/2024,Salary,\"2,500,000\",KRW"}),
         Units::Whole,
         {-4500, 2500000}},
        {"yen sign beside the amounts",
         u',',
         Lines({"Date,Description,Amount", "01/05/2024,Coffee,\"\u00A5-1,980\"",
                "01/06/2024,Salary,\"\u00A5250,000\""}),
         Units::Whole,
         {-1980, 250000}},
        {"forint grouped by points with a decimal point",
         u'.',
         Lines({"Date,Description,Amount (HUF)", "01/05/2024,Bolt,-1.980", "01/06/2024,Fizetes,350.000"}),
         Units::Whole,
         {-1980, 350000}},
        {"the running balance moves by 1980",
         u',',
         Lines({"Date,Description,Amount,Balance", "01/05/2024,Coffee,\"-1,980\",\"98,020\"",
                "01/06/2024,Salary,\"250,000\",\"348,020\"", "01/07/2024,Snack,-450,\"347,570\""}),
         Units::Whole,
         {-1980, 250000, -450}},
        // The boundaries: no evidence, or evidence that disagrees, leaves today's reading.
        {"no currency and no balance, decimal comma",
         u',',
         with({"Date,Description,Amount"}, yenRows),
         Units::Unsure,
         {-1.98, 250, -85}},
        {"no currency and no balance, decimal point",
         u'.',
         with({"Date,Description,Amount"}, yenRows),
         Units::Usual,
         {-1980, 250000, -85000}},
        {"a point before three digits with a decimal point",
         u'.',
         Lines({"Date,Description,Amount", "01/05/2024,Shop,-1.980", "01/06/2024,Salary,2.500"}),
         Units::Unsure,
         {-1.98, 2.5}},
        {"yen named, but an amount has decimals",
         u',',
         Lines({"Date,Description,Amount (JPY)", "01/05/2024,Coffee,\"-1,980\"", "01/06/2024,Fee,\"12,50\""}),
         Units::Usual,
         {-1.98, 12.5}},
        {"yen and euro both named",
         u',',
         with({"Currencies: JPY, EUR", "Date,Description,Amount"}, yenRows),
         Units::Unsure,
         {-1.98, 250, -85}},
        {"yen named, but the balance moves by 1.98",
         u',',
         Lines({"Currency: JPY", "Date,Description,Amount,Balance", "01/05/2024,Coffee,\"-1,980\",10",
                "01/06/2024,Tea,\"-2,500\",\"7,50\"", "01/07/2024,Pay,\"3,000\",\"10,50\""}),
         Units::Unsure,
         {-1.98, -2.5, 3}},
        {"the balance moves by 1.98",
         u',',
         Lines({"Date,Description,Amount,Balance", "01/05/2024,Coffee,\"-1,980\",10",
                "01/06/2024,Tea,\"-2,500\",\"7,50\"", "01/07/2024,Pay,\"3,000\",\"10,50\""}),
         Units::Usual,
         {-1.98, -2.5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRegional::SetDecimalSeparator(c.decimal);
        const TReadStatement read = Read(c.lines);
        SCOPED_TRACE(Described(read.Record));
        // The config flag and the unsure finding are checked separately, so Unsure is never
        // mistaken for Usual.
        EXPECT_EQ(read.Config.WholeUnitAmounts, c.units == Units::Whole);
        EXPECT_EQ(Has(read.Record, ETopic::AmountsUnsure), c.units == Units::Unsure);
        EXPECT_EQ(read.Amounts, c.amounts);
    }
}

// The decision reads the record alone: a stated currency in whole units decides only while no
// other currency is stated and no balance proves the usual reading.
TEST(AmountUnitsDecision, WeighsShapeCurrencyAndBalance) {
    // Holds carries the evidence's direction. On AmountGrouping, true means grouped and false
    // means decimals. On StatedCurrency, true is a whole-unit currency (yen) and false is another
    // (euro). On BalanceUnits, true means the balance fits whole units.
    auto finding = [](ETopic topic, bool holds, const char* text = "") {
        TFinding f;
        f.Kind = EEvidence::AmountFormat;
        f.Topic = topic;
        f.Holds = holds;
        f.Text = QString::fromUtf8(text);
        return f;
    };
    const TFinding grouped = finding(ETopic::AmountGrouping, true, "1,980");
    const TFinding groupedSameBothWays = finding(ETopic::AmountGrouping, true);
    const TFinding decimals = finding(ETopic::AmountGrouping, false, "1,980");
    const TFinding yen = finding(ETopic::StatedCurrency, true, "JPY");
    const TFinding euro = finding(ETopic::StatedCurrency, false, "EUR");
    const TFinding balanceWhole = finding(ETopic::BalanceUnits, true);
    const TFinding balanceUsual = finding(ETopic::BalanceUnits, false);
    struct Case {
        const char* name;
        std::vector<TFinding> findings;
        EAmountUnits expected;
    };
    // The table gives the rules. Decimals anywhere keep Usual. A grouped finding without text ends
    // Usual, while with "1,980" it needs a tie-breaker. Yen or a whole-unit balance then gives
    // Whole, unless a usual-reading balance or a second currency contradicts it. A whole-unit
    // balance settles a yen-and-euro clash, and euro alone decides nothing.
    const Case cases[] = {
        {"nothing grouped", {yen, balanceWhole}, EAmountUnits::Usual},
        {"grouped, nothing decides", {grouped}, EAmountUnits::Unsure},
        {"grouped, same both ways, nothing decides", {groupedSameBothWays}, EAmountUnits::Usual},
        {"grouped and yen", {grouped, yen}, EAmountUnits::Whole},
        {"grouped and a balance in whole units", {grouped, balanceWhole}, EAmountUnits::Whole},
        {"decimals beside the grouped amounts", {decimals, yen, balanceWhole}, EAmountUnits::Usual},
        {"yen and euro", {grouped, yen, euro}, EAmountUnits::Unsure},
        {"yen and euro, the balance decides", {grouped, yen, euro, balanceWhole}, EAmountUnits::Whole},
        {"euro alone decides nothing", {grouped, euro}, EAmountUnits::Unsure},
        {"the balance proves the usual reading", {grouped, balanceUsual}, EAmountUnits::Usual},
        {"yen against the balance", {grouped, yen, balanceUsual}, EAmountUnits::Unsure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDetectionRecord record;
        for (const TFinding& f : c.findings)
            record.Add(f);
        EXPECT_EQ(TDetectionDecision::AmountUnits(record), c.expected);
        // Every finding of the unit has its line in the record's description.
        EXPECT_EQ(record.Describe().size(), qsizetype(c.findings.size()));
        for (const QString& line : record.Describe())
            EXPECT_TRUE(line.startsWith(QStringLiteral("amount format: ")) && line.size() > 20)
                << line.toStdString();
    }
}

} // namespace tallyrix
