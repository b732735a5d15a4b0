/*
 * Checks the detection record and the decision that reads it. Detection called with a record fills
 * it with findings, and Describe turns those findings into lines a person reads.
 * TDetectionDecision then derives the separator, the start line and the column mapping from the
 * findings alone. Some tests put hand-built TFinding values straight into a record and call the
 * decision. Others run DetectCSVConfig on small sources or on the corpus and compare the result
 * with a plain run. The date parser is reinitialized before each detection, because a run can
 * leave a confirmed day/month order or the dot flag behind for the next one.
 */
#include "detect/DetectionRecord.h"
#include "detect/Detection.h"
#include "detect/DetectionDecision.h"

#include "../CorpusSupport.h"
#include "../parsing/FixedDateEnvironment.h"
#include "DetectionTestSupport.h"
#include "parsing/DateHelper.h"
#include "sources/SourceText.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <string>

namespace tallyrix {
namespace {

// The detection tests' settings: month-first US, "Parse as is" off before and after each test.
using DetectionRecordTest = DetectionTest;

// The record says, in lines a person reads, why a source got its layout and columns: each case
// lists lines that must be among the record's description.
TEST_F(DetectionRecordTest, RecordTellsWhyEachColumnWasChosen) {
    // Each case holds a source and a list of prefixes. Some line of Describe must start with each
    // prefix, so an expected entry can stop before the changing tail of a line, such as the text
    // after "gives".
    struct Case {
        const char* name;
        QStringList lines;
        std::vector<const char*> described;
    };
    // In the headerless case the balance picks the money-out column. 1100.00 − 3.50 = 1096.50 and
    // 1096.50 − 2.00 = 1094.50, so Field3 falls with the balance, although the values first put
    // OUT on Field4. The first row has no earlier balance to agree with, hence "2 of 3".
    const Case cases[] = {
        {"captions after title lines",
         Lines({"Account statement", "Account,12345", "Date,Description,Debit,Credit,Balance",
                "01/02/2024,Salary,,1000.00,1100.00", "01/03/2024,Coffee,3.50,,1096.50"}),
         {"separator: \",\" gives", "header line: line 3 holds 5 header words and no value",
          "header line: line 3 is a header",
          "header words: DATE = \"Date\": the caption is one of its words (line 3)",
          "header words: OUT = \"Debit\"", "header words: IN = \"Credit\"",
          "header words: BALANCE = \"Balance\"", "sign: money in and money out have columns of their own"}},
        {"values alone, with a balance that puts money out first",
         Lines({"01/02/2024,Salary,,1000.00,1100.00", "01/03/2024,Coffee,3.50,,1096.50",
                "01/04/2024,Tea,2.00,,1094.50"}),
         {"header line: line 1 is no header: \"01/02/2024\" looks like a number",
          "value shapes: DATE = \"Field1\": dates from line 1",
          "date order: \"Field1\": 3 of 3 dates read in more than one order (first on line 1)",
          "value shapes: MEMO = \"Field2\": the longest text",
          "value shapes: OUT = \"Field4\": amounts with two decimals",
          "balance proof: IN and OUT trade their columns: the balance \"Field5\" agrees on 2 of 3 rows"}},
        {"an opening-balance line inside the table, and a day-first date",
         Lines({"Date;Text;Amount", "25.01.2024;Opening balance;0,00", "26.01.2024;Shop;-3,50",
                "27.01.2024;Salary;1000,00", "28.01.2024;Rent;-500,00"}),
         {"separator: \";\" gives", "not a transaction: line 2: an opening balance",
          "date order: \"Date\": 4 of 4 dates read only as d/m/y (first on line 2)",
          "sign: 2 of 4 amounts in \"Amount\" are negative"}},
        {"dates that all read both ways, in sequence one way only",
         Lines({"Date,Text,Amount", "03/01/2024,a,1.00", "12/01/2024,b,2.00", "02/02/2024,c,3.00"}),
         {"date order: \"Date\": read as d/m/y the dates run in order within 30 days, the other way out of "
          "order"}},
        {"an indicator caption over values that are no indicator words",
         Lines({"Date,Description,Amount,Type", "01/02/2024,Shop,3.50,Groceries",
                "01/03/2024,Pay,100.00,Salary"}),
         {"header words: COLUMNTYPE = \"Type\"",
          "value shapes: COLUMNTYPE = \"Type\" given up: line 2 holds \"GROCERIES\"",
          "sign: 0 of 2 amounts in \"Amount\" are negative"}},
    };
    for (const Case& c : cases) {
        // The trace names the case, so a missing line is reported under it.
        SCOPED_TRACE(c.name);
        // The date parser is reset for every case: the day-first case confirms d/m/y, and without
        // a reset that order would steer the date-order lines of the cases after it.
        TDateHelper::Initialize();
        TCSVConfig config;
        // A fresh record per case, so lines from an earlier source cannot satisfy a later one.
        TDetectionRecord record;
        // Passing the record makes detection fill it. The config it yields is not checked here;
        // only the described lines are.
        DetectCSVConfig(c.lines, QStringLiteral("m/d/y"), config, &record);
        // Describe is called once per case and searched for every expected prefix.
        const QStringList described = record.Describe();
        for (const char* line : c.described) {
            const QString wanted = QString::fromUtf8(line);
            // A prefix match only, so one described line may satisfy several expected entries, and
            // the order of the lines is not checked.
            const bool found = std::any_of(described.cbegin(), described.cend(),
                                           [&wanted](const QString& d) { return d.startsWith(wanted); });
            // On a miss the whole record is printed, one described line per row, so the wording
            // that was produced can be seen beside the one expected.
            EXPECT_TRUE(found) << "missing: " << line << "\nrecord:\n" << described.join(u'\n').toStdString();
        }
    }
}

TEST_F(DetectionRecordTest, ParseAsIsIsRecordedAndReadsEveryLineAsData) {
    // With Parse as is on, detection skips the header search: the start line stays 0 and no line
    // counts as a header, although the first line holds captions.
    SetNoBodyDetection(true);
    TCSVConfig config;
    TDetectionRecord record;
    DetectCSVConfig(Lines({"Date,Text,Amount", "01/02/2024,Shop,-3.50"}), QStringLiteral("m/d/y"), config,
                    &record);
    EXPECT_EQ(config.StartLine, 0);
    EXPECT_FALSE(config.CHasHeader);
    // Both reasons must appear as whole lines (contains, not a prefix match): why every line is
    // data, and why there is no header.
    EXPECT_TRUE(
        record.Describe().contains(QStringLiteral("header line: \"Parse as is\": every line is a data row")));
    EXPECT_TRUE(record.Describe().contains(QStringLiteral("header line: no header: every line is data")));
}

// The decision alone, over findings written by hand: how the captions of the money columns are
// weighed, and what the values and the balance change after them.
TEST_F(DetectionRecordTest, DecisionWeighsTheFindings) {
    // Builds a column claim. Field is a pointer to the TCSVConfig member the finding names, and
    // ColumnName is the caption it would put there.
    auto column = [](EEvidence kind, QString TCSVConfig::*field, const char* name) {
        TFinding f;
        f.Kind = kind;
        f.Topic = ETopic::Column;
        f.Field = field;
        f.ColumnName = QString::fromLatin1(name);
        return f;
    };
    // Builds findings that are not plain column claims, such as a withdrawn column or a balance
    // verdict. Field and name default to none for topics that name no column, such as SwapInOut.
    auto topic = [](EEvidence kind, ETopic t, QString TCSVConfig::*field = nullptr, const char* name = "") {
        TFinding f;
        f.Kind = kind;
        f.Topic = t;
        f.Field = field;
        f.ColumnName = QString::fromLatin1(name);
        return f;
    };
    // Short name for the header-words evidence used by most cases below.
    const EEvidence H = EEvidence::HeaderWords;
    // A date-column finding whose Text gives the kind of date: "value", "transaction", "booking"
    // or empty for a plain date. The cases show that a booking date or a plain date takes DATE
    // from a value date, and that a transaction date yields only to a booking date.
    auto dateColumn = [](const char* name, const char* kind) {
        TFinding f;
        f.Kind = EEvidence::HeaderWords;
        f.Topic = ETopic::DateColumn;
        f.Field = &TCSVConfig::DateField;
        f.ColumnName = QString::fromLatin1(name);
        f.Text = QString::fromLatin1(kind);
        return f;
    };
    struct Case {
        const char* name;
        std::vector<TFinding> findings;
        const char* expected;
    };
    // Findings go into the record in the order listed. The first case shows the AMOUNT caption
    // dropped once both IN and OUT are named, even though it was added first.
    const Case cases[] = {
        {"money in and out named: an amount caption is not used",
         {column(H, &TCSVConfig::AmountField, "Sum"), column(H, &TCSVConfig::AmountInField, "Credit"),
          column(H, &TCSVConfig::AmountOutField, "Debit")},
         "IN=Credit OUT=Debit"},
        {"an amount named: a lone money-in caption beside it is something else",
         {column(H, &TCSVConfig::AmountField, "Amount"), column(H, &TCSVConfig::AmountInField, "Receipt")},
         "AMOUNT=Amount"},
        {"a lone money-out column carries both directions",
         {column(H, &TCSVConfig::AmountOutField, "Withdrawals")},
         "AMOUNT=Withdrawals"},
        {"a gross column without its fee is no split",
         {column(H, &TCSVConfig::Split1Field, "Gross"), column(H, &TCSVConfig::AmountField, "Net")},
         "AMOUNT=Net"},
        {"gross and fee are the splits",
         {column(H, &TCSVConfig::Split1Field, "Gross"), column(H, &TCSVConfig::Split2Field, "Fee")},
         "SPLIT1=Gross SPLIT2=Fee"},
        {"values withdraw an indicator caption and fill the open fields",
         {column(H, &TCSVConfig::ColumnTypeField, "Type"), column(H, &TCSVConfig::AmountField, "Amount"),
          topic(EEvidence::ValueShapes, ETopic::ColumnWithdrawn, &TCSVConfig::ColumnTypeField, "Type"),
          column(EEvidence::ValueShapes, &TCSVConfig::DateField, "Field1")},
         "DATE=Field1 AMOUNT=Amount"},
        {"a value date gives way to the booking date",
         {column(H, &TCSVConfig::DateField, "Valuta"), dateColumn("Valuta", "value"),
          dateColumn("Posted", "booking")},
         "DATE=Posted"},
        {"a transaction date gives way to the booking date",
         {column(H, &TCSVConfig::DateField, "Trans"), dateColumn("Trans", "transaction"),
          dateColumn("Booked", "booking")},
         "DATE=Booked"},
        {"a value date gives way to a plain date",
         {column(H, &TCSVConfig::DateField, "Valuta"), dateColumn("Valuta", "value"),
          dateColumn("Datum", "")},
         "DATE=Datum"},
        {"a value date alone stays",
         {column(H, &TCSVConfig::DateField, "Valuta"), dateColumn("Valuta", "value")},
         "DATE=Valuta"},
        {"a transaction date without a booking date stays",
         {column(H, &TCSVConfig::DateField, "Trans"), dateColumn("Trans", "transaction"),
          dateColumn("Valuta", "value")},
         "DATE=Trans"},
        {"the balance swaps money in and out",
         {column(EEvidence::ValueShapes, &TCSVConfig::AmountOutField, "Field3"),
          column(EEvidence::ValueShapes, &TCSVConfig::AmountInField, "Field4"),
          topic(EEvidence::BalanceProof, ETopic::SwapInOut)},
         "IN=Field3 OUT=Field4"},
        {"the balance proves a single amount column",
         {column(EEvidence::ValueShapes, &TCSVConfig::AmountOutField, "Field3"),
          column(EEvidence::ValueShapes, &TCSVConfig::AmountInField, "Field4"),
          topic(EEvidence::BalanceProof, ETopic::SingleAmount, &TCSVConfig::AmountField, "Field4")},
         "AMOUNT=Field4"},
    };
    // The record, the config and the decision are fresh for every case, so no finding from one
    // case reaches another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDetectionRecord record;
        for (const TFinding& f : c.findings)
            record.Add(f);
        TCSVConfig config;
        // ResetCSVConfig gives an empty mapping, so each expected text lists only what Apply
        // filled.
        ResetCSVConfig(config);
        TDetectionDecision::Apply(record, config);
        // Mapping prints the filled fields as NAME=caption pairs in a fixed field order, which the
        // expected strings follow.
        EXPECT_EQ(Mapping(config), c.expected);
        // No case adds a HeaderLine finding, so Apply must leave ReadyWithoutReview false whatever
        // it maps.
        EXPECT_FALSE(config.ReadyWithoutReview) << "without a header finding the review flag stays";
    }
}

TEST_F(DetectionRecordTest, LayoutDecisions) {
    // A separator candidate. Count is the number of cells the separator gives.
    auto separator = [](char c, int cells) {
        TFinding f;
        f.Kind = EEvidence::Separator;
        f.Topic = ETopic::Separator;
        f.Separator = QChar(c);
        f.Count = cells;
        return f;
    };
    // A header-line finding. Line is where it was seen, and Count holds the header words or, for
    // TableSearched, the number of lines searched.
    auto line = [](ETopic topic, int at, int count = 0) {
        TFinding f;
        f.Kind = EEvidence::HeaderLine;
        f.Topic = topic;
        f.Line = at;
        f.Count = count;
        return f;
    };
    TDetectionRecord record;
    // With no separator finding the fallback passed in comes back; with no header-line finding the
    // start line is −1.
    EXPECT_EQ(TDetectionDecision::Separator(record, u';'), u';') << "no candidate: the fallback";
    EXPECT_EQ(TDetectionDecision::StartLine(record), -1) << "no search: no start line";
    record.Add(separator(',', 40));
    record.Add(separator(';', 60));
    record.Add(separator('\t', 60));
    // ',' gives 40 cells, and ';' and tab give 60 each. The tie goes to ';' as the one added
    // first, and the ',' fallback is ignored once candidates exist.
    EXPECT_EQ(TDetectionDecision::Separator(record, u','), u';') << "most cells, the earlier on a tie";

    // An opening balance at 1 puts the start one line later, at 2. The TableSearched finding (−1,
    // 30 lines) does not move it.
    record.Add(line(ETopic::TableAfterOpening, 1));
    record.Add(line(ETopic::TableSearched, -1, 30));
    EXPECT_EQ(TDetectionDecision::StartLine(record), 2) << "the dated row after an opening balance";
    record.Add(line(ETopic::HeaderScore, 4, 3));
    record.Add(line(ETopic::HeaderScore, 6, 5));
    record.Add(line(ETopic::HeaderScore, 9, 5));
    EXPECT_EQ(TDetectionDecision::StartLine(record), 7) << "the most header words, the first on a tie";
}

// The decision is a function of the record alone: applying the record of every corpus export to
// a fresh mapping gives the mapping detection gave, and asking for the record changes nothing.
TEST_F(DetectionRecordTest, TheRecordReproducesTheMappingOnTheCorpus) {
    const QFileInfoList files = CorpusTextFiles();
    // Without the corpus the test is skipped rather than failed.
    if (files.isEmpty()) GTEST_SKIP() << "no statement corpus on this machine";
    for (const QFileInfo& file : files) {
        SCOPED_TRACE(file.fileName().toStdString());
        QStringList lines;
        QString label;
        ASSERT_TRUE(LoadTextFileLines(file.absoluteFilePath(), QStringLiteral("[auto]"), lines, label));
        TDateHelper::Initialize();
        TCSVConfig plain;
        // A plain run without a record, as the reference for what recording must not change.
        DetectCSVConfig(lines, QStringLiteral("m/d/y"), plain);
        // The date parser is reinitialized so that the recorded run starts from the same state as
        // the plain one.
        TDateHelper::Initialize();
        TCSVConfig recorded;
        TDetectionRecord record;
        // The same lines again, this time with a record.
        DetectCSVConfig(lines, QStringLiteral("m/d/y"), recorded, &record);
        EXPECT_EQ(Mapping(recorded), Mapping(plain));
        EXPECT_EQ(recorded.StartLine, plain.StartLine);
        EXPECT_EQ(recorded.CHasHeader, plain.CHasHeader);
        EXPECT_EQ(recorded.CFieldSeparator, plain.CFieldSeparator);
        EXPECT_EQ(recorded.ReadyWithoutReview, plain.ReadyWithoutReview);

        // Replay: a config that is fresh except for the date format detection was given. Apply
        // must rebuild the mapping, start line, header flag and review flag from the record alone.
        // The separator is compared only between the two detection runs.
        TCSVConfig replayed;
        ResetCSVConfig(replayed);
        replayed.CDateFormat = QStringLiteral("m/d/y");
        TDetectionDecision::Apply(record, replayed);
        EXPECT_EQ(Mapping(replayed), Mapping(plain));
        EXPECT_EQ(replayed.StartLine, plain.StartLine);
        EXPECT_EQ(replayed.CHasHeader, plain.CHasHeader);
        EXPECT_EQ(replayed.ReadyWithoutReview, plain.ReadyWithoutReview);
        // Every corpus file must leave at least one separator finding and one header-line finding.
        EXPECT_FALSE(record.Of(EEvidence::Separator).empty());
        EXPECT_FALSE(record.Of(EEvidence::HeaderLine).empty());
    }
}

} // namespace
} // namespace tallyrix
