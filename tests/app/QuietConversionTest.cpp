// The quiet command-line conversion, end to end: the real program runs in a sealed environment
// (its own settings folder and home, a fixed locale, UTC), converts the statements of
// tests/data/e2e, and the QBO file it writes is read back by libofx's ofxdump and python3-ofxparse.
// What both readers find must be the rows the fixtures hold: account, date, amount, name, memo and
// check number.

#include "QuietTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QLocale>
#include <QStringDecoder>

namespace tallyrix {
namespace {

using namespace quiettest;

const QString kNoTransactionsMessage =
    QStringLiteral("I could not find any transactions in this file. Please check the source tab.");

// A run that converted: ended on its own with exit code 0 and printed nothing at all.
void ExpectQuietSuccess(const ProcessRun& run) {
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_FALSE(run.crashed) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(run.out.toStdString(), "");
    EXPECT_EQ(run.err.toStdString(), "");
}

// The written file as a document: `--check` finds nothing, the header names the encoding the bytes
// are in, every line ends in CR LF, the document is closed, and every amount is written with a
// decimal point.
void ExpectSoundDocument(const QString& file, const QString& encodingName) {
    const QByteArray bytes = ReadBytes(file);
    ASSERT_FALSE(bytes.isEmpty()) << "no output file " << Std(file);
    const QStringList lines = DocumentLines(bytes);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(PassesCheck(file));
    EXPECT_EQ(Std(lines.first()), "OFXHEADER:100");
    EXPECT_EQ(Std(lines.last()), "</OFX>");
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << "every line ends with CR LF";

    EXPECT_EQ(Std(DocumentEncodingLines(lines)), Std(HeaderEncodingLines(encodingName)));
    const bool unicode = encodingName == QStringLiteral("Unicode");
    EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), unicode) << "byte-order mark";
    if (unicode) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        EXPECT_FALSE(QString(utf8(bytes)).isEmpty());
        EXPECT_FALSE(utf8.hasError()) << "the bytes are no valid UTF-8";
    } else {
        // A Western document keeps to 7-bit characters: names and memos are reduced to ASCII.
        const auto high = std::find_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
        EXPECT_TRUE(high == bytes.end()) << "8-bit byte at " << (high - bytes.begin());
    }

    const QRegularExpression amountSyntax(QStringLiteral("^-?[0-9]+\\.[0-9]{2}$"));
    for (const QString& tag : {QStringLiteral("TRNAMT"), QStringLiteral("BALAMT")})
        for (const QString& amount : ElementValues(lines, tag))
            EXPECT_TRUE(amountSyntax.match(amount).hasMatch()) << Std(tag) << " " << Std(amount);
}

// Both readers find exactly the expected transactions (see Summary for the line form).
void ExpectReadBack(const QString& file, const QStringList& expected) {
    QList<ReadStatement> parsed, dumped;
    ASSERT_TRUE(ReadWithOfxparse(file, parsed));
    EXPECT_EQ(Std(Summary(parsed)), Std(Sorted(expected))) << "read by ofxparse";
    ASSERT_TRUE(ReadWithOfxdump(file, dumped));
    EXPECT_EQ(Std(Summary(dumped)), Std(Sorted(expected))) << "read by ofxdump";
}

// Fixture names become their paths; other arguments are passed as they are (the program runs in
// the sandbox's work folder, where they name nothing).
QStringList Arguments(const TQuietSandbox& box, const QStringList& inputs, const QString& output) {
    QStringList args;
    for (const QString& input : inputs)
        args.append(QFileInfo::exists(Fixture(input)) ? Fixture(input) : input);
    args.append(box.WorkPath(output));
    return args;
}

TCSVConfig Profile(std::initializer_list<std::pair<QString TCSVConfig::*, const char*>> fields,
                   bool hasHeader) {
    TCSVConfig config;
    ResetCSVConfig(config);
    for (const auto& [field, column] : fields)
        config.*field = QString::fromUtf8(column);
    config.CHasHeader = hasHeader;
    config.StartLine = 1;
    config.CFieldSeparator = u',';
    config.CDateFormat = QStringLiteral("m/d/y");
    return config;
}

// --- One file (or a few arguments) under detection ---------------------------------------------

TEST(QuietConversion, DetectedLayouts) {
    struct Case {
        const char* name;
        QStringList inputs;
        QString output;
        QStringList expected;
        const char* err = nullptr; // standard error, when not empty
    };
    const Case cases[] = {
        {"comma-separated with a header line",
         {"checking_comma.csv"},
         "out.qbo",
         {"10000001 20240103 -54.21 WALMART STORE | POS PURCHASE 1234 WALMART STORE #5678",
          "10000001 20240105 1500.00 ACME CORP PAYROLL | DIRECT DEPOSIT ACME CORP PAYROLL",
          "10000001 20240108 -15.99 STREAMCO.COM | ACH DEBIT STREAMCO.COM 800-555-0100",
          "10000001 20240112 -250.00 CHECK | CHECK 1043 #1043",
          "10000001 20240116 -38.17 SHELL OIL | CHECKCARD 0105 SHELL OIL 57442"}},
        {"semicolons, decimal commas, day-first dates with dots",
         {"euro_semicolon.csv"},
         "out.qbo",
         {"10000001 20240228 -86.40 Stadtwerke Muenchen Strom | Stadtwerke Muenchen Strom",
          "10000001 20240215 2350.00 Gehalt Februar Muster GmbH | Gehalt Februar Muster GmbH",
          "10000001 20240213 -42.15 Edeka Markt Schwabing | Edeka Markt Schwabing",
          "10000001 20240203 -1150.00 Miete Wohnung Februar | Miete Wohnung Februar"}},
        {"tab-separated text file",
         {"checking_tab.txt"},
         "out.qbo",
         {"10000001 20240201 -200.00 SAVINGS | ONLINE TRANSFER TO SAVINGS XXXXXX1234",
          "10000001 20240202 -4.75 Coffee Shop | Coffee Shop",
          "10000001 20240214 -61.30 BRITISH GAS | DIRECT DEBIT PAYMENT TO BRITISH GAS",
          "10000001 20240229 0.42 Interest Earned | Interest Earned"}},
        {"debit and credit columns",
         {"debit_credit.csv"},
         "out.qbo",
         {"10000001 20240301 -82.45 Grocery Outlet | Grocery Outlet",
          "10000001 20240304 640.00 Mobile Check Deposit | Mobile Check Deposit",
          "10000001 20240309 -37.10 City Water Utility | City Water Utility",
          "10000001 20240315 19.99 Refund Hardware Depot | Refund Hardware Depot"}},
        {"unsigned amount with a DEBIT/CREDIT column",
         {"indicator_type.csv"},
         "out.qbo",
         {"10000001 20240402 -15.49 Netflix Subscription | Netflix Subscription",
          "10000001 20240405 2210.00 Paycheck Globex Inc | Paycheck Globex Inc",
          "10000001 20240411 -23.80 Pharmacy Plus | Pharmacy Plus"}},
        {"output extension in capitals",
         {"debit_credit.csv"},
         "March Statement.QBO",
         {"10000001 20240301 -82.45 Grocery Outlet | Grocery Outlet",
          "10000001 20240304 640.00 Mobile Check Deposit | Mobile Check Deposit",
          "10000001 20240309 -37.10 City Water Utility | City Water Utility",
          "10000001 20240315 19.99 Refund Hardware Depot | Refund Hardware Depot"}},
        {"a first argument that is no profile and no file is named and skipped",
         {"NoSuchProfile", "indicator_type.csv"},
         "out.qbo",
         {"10000001 20240402 -15.49 Netflix Subscription | Netflix Subscription",
          "10000001 20240405 2210.00 Paycheck Globex Inc | Paycheck Globex Inc",
          "10000001 20240411 -23.80 Pharmacy Plus | Pharmacy Plus"},
         "Cannot read the input file NoSuchProfile: there is no such file.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        const QStringList args = Arguments(box, c.inputs, c.output);
        const ProcessRun run = box.Run(args);
        if (c.err) {
            EXPECT_EQ(run.exitCode, 0) << run.Describe();
            EXPECT_EQ(run.err.toStdString(), c.err);
        } else {
            ExpectQuietSuccess(run);
        }
        const QString output = box.WorkPath(c.output);
        ASSERT_TRUE(QFileInfo::exists(output)) << Std(args);
        ExpectSoundDocument(output, QStringLiteral("Western"));
        ExpectReadBack(output, c.expected);
    }
}

// --- Profiles -----------------------------------------------------------------------------------

// A file without header whose balance column comes before the amount: detection takes the first
// two-decimal column, the balance, for the amount. The named profile maps the columns right.
TEST(QuietConversion, ProfileNamedFirstIsApplied) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    ASSERT_TRUE(box.WriteProfile(QStringLiteral("Headerless Checking"),
                                 Profile({{&TCSVConfig::DateField, "Field1"},
                                          {&TCSVConfig::BalanceField, "Field2"},
                                          {&TCSVConfig::AmountField, "Field3"},
                                          {&TCSVConfig::MemoField, "Field4"}},
                                         false)));
    const QString output = box.WorkPath(QStringLiteral("april.qbo"));
    const ProcessRun run = box.Run({QStringLiteral("Headerless Checking"),
                                    Fixture(QStringLiteral("no_header_balance_first.csv")), output});
    ExpectQuietSuccess(run);
    ExpectSoundDocument(output, QStringLiteral("Western"));
    ExpectReadBack(output, {"10000001 20240420 -45.10 Grocery Outlet | Grocery Outlet",
                            "10000001 20240422 -45.10 Grocery Outlet | Grocery Outlet",
                            "10000001 20240425 1250.00 Salary Initech | Salary Initech",
                            "10000001 20240428 -12.60 Parking Garage | Parking Garage"});
}

// An account-number column with two values: two accounts, each its own statement with its own
// number (the writer keeps the digits).
TEST(QuietConversion, TwoAccountsInOneFileGiveTwoStatements) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    ASSERT_TRUE(box.WriteProfile(QStringLiteral("ByAccount"),
                                 Profile({{&TCSVConfig::AccountIDField, "Account Number"},
                                          {&TCSVConfig::DateField, "Date"},
                                          {&TCSVConfig::MemoField, "Description"},
                                          {&TCSVConfig::AmountField, "Amount"}},
                                         true)));
    const QString output = box.WorkPath(QStringLiteral("may.qbo"));
    const ProcessRun run =
        box.Run({QStringLiteral("ByAccount"), Fixture(QStringLiteral("two_accounts.csv")), output});
    ExpectQuietSuccess(run);
    ExpectSoundDocument(output, QStringLiteral("Western"));
    ExpectReadBack(output, {"12345678 20240502 -120.33 Electric Company | Electric Company",
                            "12345678 20240506 1800.00 Payroll Deposit | Payroll Deposit",
                            "87654321 20240503 2.15 Interest Payment | Interest Payment",
                            "87654321 20240520 500.00 Transfer From Checking | Transfer From Checking"});
    QList<ReadStatement> parsed;
    ASSERT_TRUE(ReadWithOfxparse(output, parsed));
    QStringList accounts;
    for (const ReadStatement& s : parsed)
        accounts.append(s.acctid + u' ' + s.accttype + u' ' + QString::number(s.transactions.size()));
    EXPECT_EQ(Std(accounts), "12345678 CHECKING 2\n87654321 CHECKING 2");
}

// With only a profile and a .qbo name, the .qbo name is the last input, not an output: the start
// is quiet, nothing is read and nothing is written.
TEST(QuietConversion, ProfileAndQboNameAloneWriteNothing) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    ASSERT_TRUE(box.WriteProfile(
        QStringLiteral("Monthly"),
        Profile({{&TCSVConfig::DateField, "Date"}, {&TCSVConfig::AmountField, "Amount"}}, true)));
    for (const QString& output : {QStringLiteral("out.qbo"), box.WorkPath(QStringLiteral("other.QBO"))}) {
        SCOPED_TRACE(Std(output));
        const ProcessRun run = box.Run({QStringLiteral("Monthly"), output});
        ExpectQuietSuccess(run);
    }
    EXPECT_EQ(Std(QDir(box.WorkFolder()).entryList(QDir::Files)), "");
}

// --- Inputs -------------------------------------------------------------------------------------

// Writes rows (date M/D/Y, description, amount) as a workbook made by openpyxl, with real date
// and number cells.
::testing::AssertionResult WriteWorkbook(const QString& file, const QJsonArray& rows) {
    const char* script = R"(
import datetime, json, sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "Transactions"
ws.append(["Date", "Description", "Amount"])
for date, description, amount in json.loads(sys.argv[2]):
    month, day, year = map(int, date.split("/"))
    ws.append([datetime.datetime(year, month, day), description, amount])
    ws.cell(ws.max_row, 1).number_format = "mm/dd/yyyy"
    ws.cell(ws.max_row, 3).number_format = "#,##0.00"
wb.save(sys.argv[1])
)";
    const ProcessRun run = RunProgram(SystemPython(),
                                      {QStringLiteral("-c"), QString::fromUtf8(script), file,
                                       QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))},
                                      ReaderEnvironment());
    if (!run.finished || run.exitCode != 0)
        return ::testing::AssertionFailure() << "openpyxl could not write the workbook: " << run.Describe();
    return ::testing::AssertionSuccess();
}

// Several inputs go into one file; a missing input and one of an extension that is not read are
// skipped, each named on standard error. Neither file has account columns, so the rows of both land
// in the account "Default": one statement, numbered 10000001 by account mapping (the number is
// written, it does not rename the account).
TEST(QuietConversion, SeveralInputsIntoOneFile) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const QString workbook = box.WorkPath(QStringLiteral("july.xlsx"));
    ASSERT_TRUE(WriteWorkbook(workbook, QJsonArray{QJsonArray{"07/01/2024", "Hardware Depot", -64.99},
                                                   QJsonArray{"07/03/2024", "Payroll Globex", 1875.5},
                                                   QJsonArray{"07/15/2024", "Gym Membership", -29}}));
    // A statement in the wrong kind of file: its rows must not appear.
    const QString pdf = box.WorkPath(QStringLiteral("notes.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Date,Description,Amount\r\n07/09/2024,Not a statement,-1.00\r\n");
    }
    const QString output = box.WorkPath(QStringLiteral("combined.qbo"));
    const ProcessRun run = box.Run(
        {Fixture(QStringLiteral("checking_comma.csv")), box.WorkPath("missing.csv"), pdf, workbook, output});
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    // The inputs that were not read are named, one line each.
    EXPECT_EQ(
        Std(run.ErrLines()),
        Std(QStringList{QStringLiteral("Cannot read the input file %1: there is no such file.")
                            .arg(box.WorkPath("missing.csv")),
                        QStringLiteral("Cannot read the input file %1: only .csv, .txt, .tab, .xls, .xlsx "
                                       "and .htm files are read.")
                            .arg(pdf)}));
    ExpectSoundDocument(output, QStringLiteral("Western"));
    ExpectReadBack(output, {"10000001 20240103 -54.21 WALMART STORE | POS PURCHASE 1234 WALMART STORE #5678",
                            "10000001 20240105 1500.00 ACME CORP PAYROLL | DIRECT DEPOSIT ACME CORP PAYROLL",
                            "10000001 20240108 -15.99 STREAMCO.COM | ACH DEBIT STREAMCO.COM 800-555-0100",
                            "10000001 20240112 -250.00 CHECK | CHECK 1043 #1043",
                            "10000001 20240116 -38.17 SHELL OIL | CHECKCARD 0105 SHELL OIL 57442",
                            "10000001 20240701 -64.99 Hardware Depot | Hardware Depot",
                            "10000001 20240703 1875.50 Payroll Globex | Payroll Globex",
                            "10000001 20240715 -29.00 Gym Membership | Gym Membership"});
}

// A row whose date does not read is not written with today's date: it is left out and named on
// standard error, and the conversion still succeeds.
TEST(QuietConversion, RowsWithoutADateAreNamedAndNotWritten) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const QString input = box.WorkPath(QStringLiteral("pending.csv"));
    {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Date,Description,Amount\r\n07/01/2024,Hardware Depot,-64.99\r\npending,Gym "
                "Membership,-29.00\r\n");
    }
    const QString output = box.WorkPath(QStringLiteral("out.qbo"));
    const ProcessRun run = box.Run({input, output});
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(run.err.toStdString(),
              "No date could be read for 1 row(s), which are not written: row 2 (\"pending\")\n");
    ExpectSoundDocument(output, QStringLiteral("Western"));
    ExpectReadBack(output, {"10000001 20240701 -64.99 Hardware Depot | Hardware Depot"});
}

// A statement long enough to be formatted on two threads comes out whole and in row order: every
// amount in its place, the bank's references kept, a repeated one numbered in the order of the
// rows ("DUP", "DUP-2", ...) however the pieces fell, and every generated reference unique.
// (Both readers take minutes on forty thousand records; --check reads the whole document.)
TEST(QuietConversion, ALongStatementIsWrittenWholeAndInOrder) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    constexpr int kRows = 40000;
    const auto amount = [](int i) {
        return QStringLiteral("-%1.%2").arg(i % 997 + 1).arg(i % 100, 2, 10, QChar(u'0'));
    };
    const auto reference = [](int i) {
        if (i % 1000 == 7) return QStringLiteral("DUP");
        return i % 3 == 0 ? QString() : QStringLiteral("REF%1").arg(i);
    };
    const QString input = box.WorkPath(QStringLiteral("long.csv"));
    {
        QByteArray text = "Date,Description,Amount,Reference\r\n";
        for (int i = 0; i < kRows; ++i)
            text += QStringLiteral("%1/%2/2024,SHOP %3,%4,%5\r\n")
                        .arg(i / 4000 + 1, 2, 10, QChar(u'0'))
                        .arg(i / 200 % 20 + 1, 2, 10, QChar(u'0'))
                        .arg(i % 50)
                        .arg(amount(i), reference(i))
                        .toLatin1();
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
    }
    const QString output = box.WorkPath(QStringLiteral("long.qbo"));
    ExpectQuietSuccess(box.Run({input, output}));
    EXPECT_TRUE(PassesCheck(output));

    const QStringList lines = DocumentLines(ReadBytes(output));
    const QStringList amounts = ElementValues(lines, QStringLiteral("TRNAMT"));
    const QStringList fitids = ElementValues(lines, QStringLiteral("FITID"));
    ASSERT_EQ(amounts.size(), kRows);
    ASSERT_EQ(fitids.size(), kRows);
    QSet<QString> generated;
    int repeats = 0;
    for (int i = 0; i < kRows; ++i) {
        ASSERT_EQ(Std(amounts[i]), Std(amount(i))) << "row " << i;
        const QString ref = reference(i);
        if (ref.isEmpty()) {
            EXPECT_TRUE(fitids[i].startsWith(u'R')) << Std(fitids[i]);
            EXPECT_FALSE(generated.contains(fitids[i])) << Std(fitids[i]);
            generated.insert(fitids[i]);
        } else if (ref == QStringLiteral("DUP")) {
            ++repeats;
            ASSERT_EQ(Std(fitids[i]), repeats == 1 ? "DUP" : "DUP-" + std::to_string(repeats)) << "row " << i;
        } else {
            ASSERT_EQ(Std(fitids[i]), Std(ref)) << "row " << i;
        }
    }
    EXPECT_EQ(repeats, kRows / 1000);
}

// "Setup" in capitals is no setup word, and three arguments are no setup form anyway: a quiet
// conversion of two inputs that do not exist, which reads nothing and so writes nothing.
TEST(QuietConversion, CapitalisedSetupIsAQuietConversion) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const ProcessRun run = box.Run({QStringLiteral("Setup"), QStringLiteral("x"), QStringLiteral("y.qbo")});
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_EQ(Std(run.ErrLines()), Std(QStringList{"Cannot read the input file Setup: there is no such file.",
                                                   "Cannot read the input file x: there is no such file.",
                                                   "No transactions were read, so y.qbo was not written."}));
    EXPECT_FALSE(QFileInfo::exists(box.WorkPath(QStringLiteral("y.qbo"))));
}

// A statement without a single transaction: the message goes to standard error as one line, and
// no document is written (an existing one keeps its content).
TEST(QuietConversion, SourceWithoutTransactionsIsReportedOnStandardError) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const QString output = box.WorkPath(QStringLiteral("empty.qbo"));
    {
        QFile old(output);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the statement of last month");
    }
    const ProcessRun run = box.Run({Fixture(QStringLiteral("empty_statement.csv")), output});
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_EQ(run.out.toStdString(), "");
    EXPECT_EQ(
        Std(run.ErrLines()),
        Std(QStringList{kNoTransactionsMessage,
                        QStringLiteral("No transactions were read, so %1 was not written.").arg(output)}));
    EXPECT_EQ(ReadBytes(output).toStdString(), "the statement of last month");
}

// The messages on standard error are in the user's language: the locale's, or the language chosen
// in the window, which is stored in the settings and wins over the locale.
TEST(QuietConversion, MessagesAreInTheUsersLanguage) {
    {
        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        const QString output = box.WorkPath(QStringLiteral("empty.qbo"));
        const ProcessRun run = box.Run({Fixture(QStringLiteral("empty_statement.csv")), output},
                                       QStringLiteral("de_DE.UTF-8"));
        ASSERT_TRUE(run.finished) << run.Describe();
        EXPECT_EQ(run.exitCode, 2) << run.Describe();
        EXPECT_EQ(Std(run.ErrLines()),
                  Std(QStringList{QStringLiteral("In dieser Datei wurden keine Buchungen gefunden. Bitte prüfen Sie "
                                                 "den Reiter „Quelle“."),
                                  QStringLiteral("Es wurden keine Buchungen gelesen, daher wurde %1 nicht geschrieben.")
                                      .arg(output)}));
    }
    {
        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        box.WriteSetting(QStringLiteral("language"), QStringLiteral("ru"));
        const QString output = box.WorkPath(QStringLiteral("no such folder/out.qbo"));
        // A name holding the placeholder itself stays as it is.
        const QString missing = box.WorkPath(QStringLiteral("missing %s.csv"));
        const ProcessRun run = box.Run({missing, Fixture(QStringLiteral("checking_comma.csv")), output});
        ASSERT_TRUE(run.finished) << run.Describe();
        EXPECT_EQ(Std(run.ErrLines()),
                  Std(QStringList{QStringLiteral("Не удаётся прочитать входной файл %1: такого файла нет.").arg(missing),
                                  QStringLiteral("Не удаётся сохранить в этот файл")}));
    }
}

// --- Output -------------------------------------------------------------------------------------

TEST(QuietConversion, UnwritableOutputFailsWithAMessage) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const QString output = box.WorkPath(QStringLiteral("no such folder/out.qbo"));
    const ProcessRun run = box.Run({Fixture(QStringLiteral("checking_comma.csv")), output});
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_FALSE(run.crashed) << run.Describe();
    EXPECT_NE(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(run.out.toStdString(), "");
    EXPECT_EQ(Std(run.ErrLines()), "Cannot save to this file");
    EXPECT_FALSE(QFileInfo::exists(output));
}

// With "Unicode" chosen as output encoding, the bytes are UTF-8 behind a byte-order mark and the
// header names UTF-8, as the writer heads a Unicode document; names keep their letters. Without
// the setting the encoding is picked, and Western holds these names by their base letters: a
// Western header and 7-bit bytes.
TEST(QuietConversion, OutputEncodingSettingMatchesTheHeader) {
    struct Case {
        const char* name;
        QString stored; // empty: nothing stored
        QString encoding;
    };
    const Case cases[] = {
        {"Unicode stored", QStringLiteral("Unicode"), QStringLiteral("Unicode")},
        {"nothing stored", QString(), QStringLiteral("Western")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        if (!c.stored.isEmpty()) box.WriteSetting(QStringLiteral("ofxoutputencoding"), c.stored);
        const QString output = box.WorkPath(QStringLiteral("june.qbo"));
        const ProcessRun run = box.Run({Fixture(QStringLiteral("unicode_payees.csv")), output});
        ExpectQuietSuccess(run);
        ExpectSoundDocument(output, c.encoding);
        if (c.encoding == QStringLiteral("Unicode")) {
            ExpectReadBack(output,
                           {QStringLiteral("10000001 20240603 -12.40 Café Müller | Frühstück"),
                            QStringLiteral("10000001 20240607 300.00 Société Générale | Virement reçu"),
                            QStringLiteral("10000001 20240609 -25.00 Łódź Kraków Express | Bilet kolejowy")});
        } else {
            QList<ReadStatement> parsed;
            ASSERT_TRUE(ReadWithOfxparse(output, parsed));
            QStringList amounts;
            for (const ReadStatement& s : parsed)
                for (const ReadTransaction& t : s.transactions)
                    amounts.append(t.date + u' ' + t.amount);
            EXPECT_EQ(Std(Sorted(amounts)), "20240603 -12.40\n20240607 300.00\n20240609 -25.00");
        }
    }
}

// The text of a document in the code page its header names (UTF-8 behind a byte-order mark).
QString DocumentText(const QByteArray& bytes) {
    int codePage = TCodePage::Windows1252;
    if (bytes.contains("CHARSET:CSUNICODE")) codePage = TCodePage::Utf8;
    if (bytes.contains("CHARSET:1255")) codePage = TCodePage::Windows1255;
    if (bytes.contains("CHARSET:932")) codePage = TCodePage::Japanese932;
    return TCodePage::Decode(bytes, codePage);
}

// Never chosen, the output encoding is the one that holds the payees: Unicode for Chinese, Russian
// and Greek, Hebrew and Japanese for theirs. Both readers and `--check` take each file as it is:
// ofxparse decodes the charset the header names, libofx reads every single- and double-byte
// charset as Windows-1252 (its names are those bytes read so), and the conversion says nothing.
TEST(QuietConversion, PicksTheOutputEncodingThatHoldsThePayees) {
    struct Case {
        const char* fixture;
        const char* encoding;
        int codePage;
        QStringList expected;
    };
    const Case cases[] = {
        {"world_payees.csv",
         "Unicode",
         TCodePage::Utf8,
         {QStringLiteral("10000001 20240701 -88.00 中国银行 | 转账"),
          QStringLiteral("10000001 20240702 1200.00 Сбербанк Москва | Перевод"),
          QStringLiteral("10000001 20240703 -45.50 Τράπεζα Πειραιώς | Πληρωμή")}},
        {"hebrew_payees.csv",
         "Hebrew",
         TCodePage::Windows1255,
         {QStringLiteral("10000001 20240801 -120.00 סופרמרקט שופרסל | קניות"),
          QStringLiteral("10000001 20240802 5000.00 בנק הפועלים | משכורת")}},
        {"japanese_payees.csv",
         "Japanese",
         TCodePage::Japanese932,
         {QStringLiteral("10000001 20240901 -540.00 セブンイレブン | コンビニ"),
          QStringLiteral("10000001 20240902 -7800.00 東京電力 | 電気料金")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        const QString output = box.WorkPath(QStringLiteral("out.qbo"));
        const ProcessRun run = box.Run({Fixture(QString::fromLatin1(c.fixture)), output});
        ExpectQuietSuccess(run);
        const QByteArray bytes = ReadBytes(output);
        EXPECT_TRUE(PassesCheck(output));
        const QStringList lines = DocumentText(bytes).split(QStringLiteral("\r\n"));
        EXPECT_EQ(Std(DocumentEncodingLines(lines)), Std(HeaderEncodingLines(QString::fromLatin1(c.encoding))));
        EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), c.codePage == TCodePage::Utf8);
        EXPECT_FALSE(bytes.contains('?')) << "a letter written as \"?\"";

        QList<ReadStatement> parsed, dumped;
        ASSERT_TRUE(ReadWithOfxparse(output, parsed));
        EXPECT_EQ(Std(Summary(parsed)), Std(Sorted(c.expected))) << "read by ofxparse";
        QStringList asLibofxReadsIt = c.expected;
        if (c.codePage != TCodePage::Utf8)
            for (QString& line : asLibofxReadsIt)
                line = TCodePage::Decode(TCodePage::Encode(line, c.codePage), TCodePage::Windows1252);
        ASSERT_TRUE(ReadWithOfxdump(output, dumped));
        EXPECT_EQ(Std(Summary(dumped)), Std(Sorted(asLibofxReadsIt))) << "read by ofxdump";
    }
}

// Western holds the accented names of a Western statement by their base letters: never chosen, the
// file is the one a stored "Western" gives, byte for byte (but for the moment of writing).
TEST(QuietConversion, WesternTextIsWrittenAsBeforeUntilAnEncodingIsChosen) {
    QByteArray outputs[2];
    for (int stored = 0; stored < 2; ++stored) {
        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        box.WriteSetting(QStringLiteral("deterministicreference"), QStringLiteral("1"));
        if (stored) box.WriteSetting(QStringLiteral("ofxoutputencoding"), QStringLiteral("Western"));
        const QString output = box.WorkPath(QStringLiteral("june.qbo"));
        ExpectQuietSuccess(box.Run({Fixture(QStringLiteral("unicode_payees.csv")), output}));
        QByteArrayList lines = ReadBytes(output).split('\n');
        lines.removeIf([](const QByteArray& line) { return line.startsWith("<DTSERVER>"); });
        outputs[stored] = lines.join('\n');
    }
    EXPECT_TRUE(outputs[0].contains("<NAME>Lodz Krakow Express")) << outputs[0].toStdString();
    EXPECT_EQ(outputs[0].toStdString(), outputs[1].toStdString());
}

// A chosen encoding stands; the rows that lose letters in it are named in one line on standard
// error, and the conversion succeeds. Windows-932 holds the Russian letters, but neither the
// simplified Chinese ones nor the Greek ones with an accent.
TEST(QuietConversion, AChosenEncodingNamesTheRowsThatLoseLetters) {
    struct Case {
        const char* stored;
        const char* message;
    };
    const Case cases[] = {
        {"Western",
         "Rows 1, 2 and 3 lose letters the output encoding Western cannot hold; choose Unicode to keep them."},
        {"Japanese",
         "Rows 1 and 3 lose letters the output encoding Japanese cannot hold; choose Unicode to keep them."},
        {"Unicode", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        box.WriteSetting(QStringLiteral("ofxoutputencoding"), QString::fromLatin1(c.stored));
        const QString output = box.WorkPath(QStringLiteral("july.qbo"));
        const ProcessRun run = box.Run({Fixture(QStringLiteral("world_payees.csv")), output});
        ASSERT_TRUE(run.finished) << run.Describe();
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_EQ(Std(run.ErrLines()), c.message);
        EXPECT_TRUE(PassesCheck(output));
        const QStringList lines = DocumentText(ReadBytes(output)).split(QStringLiteral("\r\n"));
        EXPECT_EQ(Std(DocumentEncodingLines(lines)), Std(HeaderEncodingLines(QString::fromLatin1(c.stored))));
    }
}

// Under a locale whose decimal separator is a comma, amounts are still written with a point.
// The program takes its regional settings from Qt's locale, which follows LC_ALL by name with
// Qt's own locale data, so the case does not depend on the C library having the locale installed.
TEST(QuietConversion, AmountsUseAPointUnderACommaLocale) {
    const QString locale = QStringLiteral("de_DE.UTF-8");
    ASSERT_EQ(Std(QLocale(QStringLiteral("de_DE")).decimalPoint()), ",");
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const QString output = box.WorkPath(QStringLiteral("februar.qbo"));
    const ProcessRun run = box.Run({Fixture(QStringLiteral("euro_semicolon.csv")), output}, locale);
    ExpectQuietSuccess(run);
    ExpectSoundDocument(output, QStringLiteral("Western"));
    ExpectReadBack(output,
                   {"10000001 20240228 -86.40 Stadtwerke Muenchen Strom | Stadtwerke Muenchen Strom",
                    "10000001 20240215 2350.00 Gehalt Februar Muster GmbH | Gehalt Februar Muster GmbH",
                    "10000001 20240213 -42.15 Edeka Markt Schwabing | Edeka Markt Schwabing",
                    "10000001 20240203 -1150.00 Miete Wohnung Februar | Miete Wohnung Februar"});
}

// --- The check after the load -------------------------------------------------------------------

QString CheckFixture(const char* name) {
    return QDir(QStringLiteral(TALLYRIX_TEST_DATA "/checks")).absoluteFilePath(QString::fromLatin1(name));
}

// What is in doubt is said on every run, one line each; that the balance agrees only with
// --verbose, which may stand before the inputs or anywhere else. A file whose every amount is 0.00
// is not written (exit code 4), and an existing output keeps its bytes.
TEST(QuietConversion, DoubtsAndTheBalanceProofOnStandardError) {
    struct Case {
        const char* name;
        QStringList args; // "IN" is the fixture, "OUT" the output
        const char* fixture;
        int exitCode;
        QStringList err;
        bool written;
    };
    const QString agree = QStringLiteral("The amounts agree with the bank's balance on all 7 rows.");
    const Case cases[] = {
        {"a balance that agrees, quietly", {"IN", "OUT"}, "balance_oldest_first.csv", 0, {}, true},
        {"a balance that agrees, verbose first", {"--verbose", "IN", "OUT"}, "balance_oldest_first.csv", 0,
         {agree}, true},
        {"newest first, verbose after the input", {"IN", "--verbose", "OUT"}, "balance_newest_first.csv", 0,
         {agree}, true},
        {"a row that differs is said without --verbose",
         {"IN", "OUT"},
         "balance_newest_first_row2_wrong.csv",
         0,
         {"The amounts agree with the bank's balance on 6 of 7 rows (row 2 differs)."},
         true},
        {"no balance column, verbose",
         {"--verbose", "IN", "OUT"},
         "amounts_few_zero.csv",
         0,
         {"The file has no balance column: the amounts cannot be checked against the bank's balance."},
         true},
        {"a few zero amounts among real ones", {"IN", "OUT"}, "amounts_few_zero.csv", 0, {}, true},
        {"every amount zero",
         {"IN", "OUT"},
         "amounts_all_zero.csv",
         4,
         {"Every amount is 0.00: the amount column may be the wrong one. Please check the mapping.",
          "Every amount is 0.00, so OUT was not written."},
         false},
        {"an amount column that turns to text",
         {"IN", "OUT"},
         "amount_column_turns_to_text.csv",
         0,
         {"From row 13 to row 18 the amount column holds no amounts, unlike the other rows: the column may "
          "change its meaning there."},
         true},
        {"many rows without a date",
         {"IN", "OUT"},
         "dates_missing.csv",
         0,
         {"No date could be read for 4 row(s), which are not written: row 3 (\"pending\"), row 6 (\"pending\"), "
          "row 9 (\"pending\"), row 12 (\"pending\")",
          "No date could be read on 4 of 12 rows: the date column may be the wrong one."},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        const QString output = box.WorkPath(QStringLiteral("out.qbo"));
        {
            QFile old(output);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the statement of last month");
        }
        QStringList args;
        for (const QString& a : c.args)
            args.append(a == u"IN" ? CheckFixture(c.fixture) : a == u"OUT" ? output : a);
        const ProcessRun run = box.Run(args);
        ASSERT_TRUE(run.finished) << run.Describe();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.Describe();
        EXPECT_EQ(run.out.toStdString(), "");
        QStringList err = c.err;
        err.replaceInStrings(QStringLiteral("OUT"), output);
        EXPECT_EQ(Std(run.ErrLines()), Std(err));
        if (c.written)
            ExpectSoundDocument(output, QStringLiteral("Western"));
        else
            EXPECT_EQ(ReadBytes(output).toStdString(), "the statement of last month");
    }
}

// The doubts are in the user's language, as every other message.
TEST(QuietConversion, DoubtsAreInTheUsersLanguage) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const QString output = box.WorkPath(QStringLiteral("null.qbo"));
    const ProcessRun run = box.Run({CheckFixture("amounts_all_zero.csv"), output}, QStringLiteral("de_DE.UTF-8"));
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 4) << run.Describe();
    EXPECT_EQ(Std(run.ErrLines()),
              Std(QStringList{QStringLiteral("Jeder Betrag ist 0,00: Möglicherweise ist die Betragsspalte falsch "
                                             "zugeordnet. Bitte prüfen Sie die Zuordnung."),
                              QStringLiteral("Jeder Betrag ist 0,00, daher wurde %1 nicht geschrieben.").arg(output)}));
    EXPECT_FALSE(QFileInfo::exists(output));
}

// --verbose asks the quiet conversion for detail: without an output to write it is an error, and
// nothing starts.
TEST(QuietConversion, VerboseWithoutAnOutputIsAnError) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const ProcessRun run = box.Run({QStringLiteral("--verbose"), CheckFixture("balance_oldest_first.csv")});
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_EQ(Std(run.ErrLines()),
              "tallyrix: --verbose applies to the quiet conversion ([PROFILE] INPUT... OUTPUT.qbo) only");
}

// Amounts with a currency beside them, and amounts of a currency written in whole units, come out
// as the statement means them under a decimal point and a decimal comma alike; where the file does
// not say how its amounts read, they keep the usual reading and standard error says so.
TEST(QuietConversion, AmountsAsTheStatementWritesThem) {
    struct Case {
        const char* name;
        const char* input;
        const char* locale;
        QStringList expected;
        const char* doubt = nullptr; // standard error names this column and amount, when given
    };
    const QStringList zloty = {"10000001 20240305 -98.40 Biedronka Warszawa | Biedronka Warszawa",
                               "10000001 20240306 2300.00 Wynagrodzenie marzec | Wynagrodzenie marzec",
                               "10000001 20240307 -1200.00 Czynsz kwiecien | Czynsz kwiecien"};
    const QStringList yen = {"10000001 20240305 -1980.00 Coffee Stand Shibuya | Coffee Stand Shibuya",
                             "10000001 20240306 250000.00 Salary March | Salary March",
                             "10000001 20240307 -85000.00 Rent April | Rent April"};
    const Case cases[] = {
        {"zloty beside the amounts, decimal point", "zloty_currency_beside.csv", "C.UTF-8", zloty},
        {"zloty beside the amounts, decimal comma", "zloty_currency_beside.csv", "de_DE.UTF-8", zloty},
        {"yen named in the title, decimal point", "yen_whole_units.csv", "C.UTF-8", yen},
        {"yen named in the title, decimal comma", "yen_whole_units.csv", "de_DE.UTF-8", yen},
        {"no currency, decimal point: read as before", "grouped_no_currency.csv", "C.UTF-8",
         {"10000001 20240305 -1980.00 Coffee Stand | Coffee Stand",
          "10000001 20240306 250000.00 Salary March | Salary March"}},
        {"no currency, decimal comma: read as before and named", "grouped_no_currency.csv", "de_DE.UTF-8",
         {"10000001 20240305 -1.98 Coffee Stand | Coffee Stand",
          "10000001 20240306 250.00 Salary March | Salary March"},
         "grouped_no_currency.csv: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        const QString output = box.WorkPath(QStringLiteral("out.qbo"));
        const ProcessRun run = box.Run({Fixture(QString::fromUtf8(c.input)), output}, QString::fromUtf8(c.locale));
        if (c.doubt) {
            EXPECT_EQ(run.exitCode, 0) << run.Describe();
            EXPECT_TRUE(run.err.startsWith(c.doubt)) << run.Describe();
            EXPECT_TRUE(run.err.contains("\"Amount\"") && run.err.contains("\"-1,980\"")) << run.Describe();
            EXPECT_EQ(run.err.count(u'\n'), 1) << run.Describe();
        } else {
            ExpectQuietSuccess(run);
        }
        ExpectSoundDocument(output, QStringLiteral("Western"));
        ExpectReadBack(output, c.expected);
    }
}

} // namespace
} // namespace tallyrix
