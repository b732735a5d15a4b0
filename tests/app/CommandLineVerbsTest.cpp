// The verbs of the command line that need no window (--help, --version, --check, --explain, unknown options),
// run as the real program without a display; and the one line on standard error with which the
// quiet conversion tells what it changed to keep the QBO file within OFX limits.

#include "QuietTestSupport.h"

namespace tallyrix {
namespace {

using namespace quiettest;

// The sandbox's environment without any display.
QProcessEnvironment Headless(const TQuietSandbox& box) {
    QProcessEnvironment env = box.Environment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

bool WriteText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(CommandLineVerbs, HelpVersionAndUnknownOptions) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    struct Case {
        QStringList args;
        int exitCode;
        const char* stdoutHas; // "" when standard output must be empty
        const char* stderrHas; // "" when standard error must be empty
    };
    const Case cases[] = {
        {{"--help"}, 0, "tallyrix --check FILE.qbo...", ""},
        {{"a.csv", "--help", "out.qbo"}, 0, "Usage:", ""},
        {{"--version"}, 0, "Tallyrix " TALLYRIX_VERSION_TEXT, ""},
        {{"--frobnicate"}, 2, "", "unknown option --frobnicate"},
        {{"a.csv", "--quiet", "out.qbo"}, 2, "", "unknown option --quiet"},
        // --verbose belongs to the quiet conversion: beside it, another option is still unknown,
        // and --check takes no option after it.
        {{"--verbose", "--verbos", "a.csv", "out.qbo"}, 2, "", "unknown option --verbos"},
        {{"--check", "--verbose", "a.qbo"}, 2, "", "unknown option --verbose"},
        {{"--verbose", "--help"}, 0, "tallyrix --verbose [PROFILE] INPUT... OUTPUT.qbo", ""},
        {{"a.qbo", "--check"}, 2, "", "--check must come first"},
        {{"--check"}, 2, "", "--check needs at least one file"},
        {{"--explain"}, 2, "", "--explain needs at least one file"},
        {{"a.csv", "--explain"}, 2, "", "--explain must come first"},
        {{"--explain", "a.csv", "--check"}, 2, "", "--check must come first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Std(c.args.join(u' ')));
        const ProcessRun run =
            RunProgram(QStringLiteral(TALLYRIX_EXE), c.args, Headless(box), box.WorkFolder());
        ASSERT_TRUE(run.finished) << run.Describe();
        EXPECT_FALSE(run.crashed) << run.Describe();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.Describe();
        if (*c.stdoutHas)
            EXPECT_NE(run.out.indexOf(c.stdoutHas), -1) << run.Describe();
        else
            EXPECT_EQ(run.out.toStdString(), "");
        if (*c.stderrHas) {
            EXPECT_NE(run.err.indexOf(c.stderrHas), -1) << run.Describe();
            EXPECT_NE(run.err.indexOf("Usage:"), -1) << "an error shows the usage";
        } else {
            EXPECT_EQ(run.err.toStdString(), "");
        }
    }
    // Nothing was converted or created on the way.
    EXPECT_EQ(QDir(box.WorkFolder()).entryList(QDir::Files), QStringList());
}

// --explain tells, for each file read as a conversion reads it, what detection saw and the columns
// it decided; a file that cannot be read is named on standard error and gives exit code 2.
TEST(CommandLineVerbs, ExplainTellsWhyTheColumnsAreWhatTheyAre) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const QString headed = box.WorkFolder() + QStringLiteral("/headed.csv");
    const QString headless = box.WorkFolder() + QStringLiteral("/headless.csv");
    ASSERT_TRUE(WriteText(headed, "Booking date;Text;Amount\n03.01.2024;Shop;-3,50\n04.01.2024;Pay;100,00\n"));
    ASSERT_TRUE(WriteText(headless, "01/02/2024,Salary,,1000.00,1100.00\n01/03/2024,Coffee,3.50,,1096.50\n"
                                    "01/04/2024,Tea,2.00,,1094.50\n"));
    const QString missing = box.WorkFolder() + QStringLiteral("/missing.csv");
    const ProcessRun run = RunProgram(QStringLiteral(TALLYRIX_EXE), {"--explain", headed, headless, missing},
                                      Headless(box), box.WorkFolder());
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    const QString out = QString::fromUtf8(run.out);
    for (const char* line :
         {"headed.csv: what detection saw", "  separator: \";\" gives", "header line: line 1 is a header",
          "Decided: separator \";\", table from line 1, with a header", "  DATE = \"Booking date\"",
          "  AMOUNT = \"Amount\"", "2 transactions read", "headless.csv: what detection saw",
          "balance proof: IN and OUT trade their columns", "  IN = \"Field4\"", "  OUT = \"Field3\"",
          "3 transactions read"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << "missing: " << line << "\n" << run.Describe();
    EXPECT_NE(run.err.indexOf("missing.csv: the file could not be read."), -1) << run.Describe();
    // Nothing is written: an explanation converts nothing.
    EXPECT_EQ(QDir(box.WorkFolder()).entryList({QStringLiteral("*.qbo")}, QDir::Files), QStringList());
}

TEST(CommandLineVerbs, CheckExitsWithTheWorstVerdictOfItsFiles) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    // A file the program writes, one with a comma amount, and one that is no OFX at all.
    const QString good = box.WorkPath(QStringLiteral("good.qbo"));
    const ProcessRun convert = box.Run({Fixture(QStringLiteral("checking_comma.csv")), good});
    ASSERT_EQ(convert.exitCode, 0) << convert.Describe();
    QByteArray bytes = ReadBytes(good);
    const qsizetype amount = bytes.indexOf("<TRNAMT>-54.21");
    ASSERT_NE(amount, -1);
    bytes.replace(amount, 14, "<TRNAMT>-54,21");
    const QString bad = box.WorkPath(QStringLiteral("bad.qbo"));
    ASSERT_TRUE(WriteText(bad, bytes));
    const int badLine = static_cast<int>(bytes.left(amount).count('\n')) + 1;
    const QString csv = Fixture(QStringLiteral("checking_comma.csv"));
    const QString missing = box.WorkPath(QStringLiteral("missing.qbo"));

    struct Case {
        QStringList files;
        int exitCode;
        QStringList lines; // what the findings start with, in order
    };
    const Case cases[] = {
        {{good}, 0, {good + ": no findings"}},
        {{good, bad},
         1,
         {good + ": no findings", bad + u':' + QString::number(badLine) + ": <TRNAMT>-54,21 has a \",\""}},
        {{bad, csv, good},
         2,
         {bad + u':' + QString::number(badLine), csv + ": This is no OFX file", good + ": no findings"}},
        {{missing}, 2, {missing + ": The file cannot be read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Std(c.files.join(u' ')));
        const ProcessRun run = RunProgram(QStringLiteral(TALLYRIX_EXE), QStringList{"--check"} + c.files,
                                          Headless(box), box.WorkFolder());
        ASSERT_TRUE(run.finished) << run.Describe();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.Describe();
        EXPECT_EQ(run.err.toStdString(), "");
        QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), c.lines.size()) << run.Describe();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.lines[i]))
                << Std(lines[i]) << "\nexpected: " << Std(c.lines[i]);
    }
}

// An IBAN-like account number and "N/A" in the currency column: the file stays within OFX limits
// and standard error says once what was changed, however many rows carried the values.
TEST(CommandLineVerbs, QuietConversionTellsWhatTheWriterChanged) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    TCSVConfig config;
    ResetCSVConfig(config);
    config.DateField = QStringLiteral("Date");
    config.MemoField = QStringLiteral("Description");
    config.AmountField = QStringLiteral("Amount");
    config.CurrencyField = QStringLiteral("Currency");
    config.AccountIDField = QStringLiteral("Account Number");
    config.CHasHeader = true;
    ASSERT_TRUE(box.WriteProfile(QStringLiteral("Iban"), config));
    // The account's own currency counts only when the window's "Force" box was left off.
    box.WriteSetting(QStringLiteral("ForceCurrency"), QStringLiteral("0"));
    const QString input = box.WorkPath(QStringLiteral("iban.csv"));
    ASSERT_TRUE(WriteText(input, "Date,Description,Amount,Currency,Account Number\r\n"
                                 "01/03/2024,Coffee,-3.50,N/A,DE89 3704 0044 0532 0130 0012 3456\r\n"
                                 "01/04/2024,Refund,12.00,N/A,DE89 3704 0044 0532 0130 0012 3456\r\n"));
    const QString output = box.WorkPath(QStringLiteral("iban.qbo"));
    const ProcessRun run = box.Run({QStringLiteral("Iban"), input, output});
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(Std(run.ErrLines()),
              "Changed to fit OFX: \"N/A\" is no currency code: written as USD. Account number "
              "89370400440532013000123456 has more than the 22 digits OFX allows: written as "
              "0400440532013000123456, its last 22 digits.");
    const QStringList lines = DocumentLines(ReadBytes(output));
    EXPECT_EQ(ElementValues(lines, QStringLiteral("ACCTID")), QStringList{"0400440532013000123456"});
    EXPECT_EQ(ElementValues(lines, QStringLiteral("CURDEF")), QStringList{"USD"});
    EXPECT_TRUE(PassesCheck(output));
}

} // namespace
} // namespace tallyrix
