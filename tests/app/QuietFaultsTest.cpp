// The quiet conversion under bad input and faults: nothing the user had is lost, and nothing is
// invented. Unreadable inputs, an output that is an input, empty profiles, damaged text and a full
// disk each end with a message on standard error and an exit code of their own, and an existing
// output keeps its bytes whenever no complete new document can take its place.

#include "QuietTestSupport.h"

#include <QDir>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyrix {
namespace {

using namespace quiettest;

const QByteArray kOldOutput = "OFXHEADER:100\r\n<OFX>last month's statement</OFX>\r\n";

bool WriteFile(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The amounts of the written document, in order.
QStringList Amounts(const QString& file) {
    return ElementValues(DocumentLines(ReadBytes(file)), QStringLiteral("TRNAMT"));
}

// A statement of n rows, date M/D/Y, payee, amount -1.00 to -n.00.
QByteArray Statement(int n) {
    QByteArray text = "Date,Payee,Amount\r\n";
    for (int i = 1; i <= n; ++i)
        text += "01/" + QByteArray::number(1 + i % 28).rightJustified(2, '0') + "/2024,Payee " +
                QByteArray::number(i) + ",-" + QByteArray::number(i) + ".00\r\n";
    return text;
}

// A missing input, a folder, a pipe and a link that loops, each named as the only input: nothing
// is written over the existing output, the input is named, and the run ends with exit code 2.
TEST(QuietFaults, UnreadableInputLeavesTheOutputAlone) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const QString output = box.WorkPath(QStringLiteral("keep.qbo"));
    ASSERT_TRUE(QDir().mkpath(box.WorkPath(QStringLiteral("folder.csv"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(box.WorkPath(QStringLiteral("pipe.csv"))).constData(), 0600), 0);
    ASSERT_TRUE(
        QFile::link(box.WorkPath(QStringLiteral("loop.csv")), box.WorkPath(QStringLiteral("loop.csv"))));
    struct Case {
        const char* input;
        const char* why;
    };
    const Case cases[] = {
        {"nosuch.csv", "there is no such file"},
        {"folder.csv", "it is a folder"},
        {"pipe.csv", "it is not a regular file"},
        {"loop.csv", "the link leads to no file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ASSERT_TRUE(WriteFile(output, kOldOutput));
        const QString input = box.WorkPath(QString::fromLatin1(c.input));
        const ProcessRun run = box.Run({input, output});
        ASSERT_TRUE(run.finished) << run.Describe();
        EXPECT_EQ(run.exitCode, 2) << run.Describe();
        EXPECT_EQ(Std(run.ErrLines()),
                  Std(QStringList{
                      QStringLiteral("Cannot read the input file %1: %2.").arg(input, c.why),
                      QStringLiteral("No transactions were read, so %1 was not written.").arg(output)}));
        EXPECT_EQ(ReadBytes(output), kOldOutput);
    }
}

// Random bytes named .csv hold no transaction: nothing is invented, nothing written.
TEST(QuietFaults, RandomBytesGiveNoTransaction) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    std::mt19937 random(3);
    QByteArray noise(4096, '\0');
    for (char& b : noise)
        b = char(random() & 0xFF);
    const QString input = box.WorkPath(QStringLiteral("noise.csv"));
    ASSERT_TRUE(WriteFile(input, noise));
    const QString output = box.WorkPath(QStringLiteral("noise.qbo"));
    const ProcessRun run = box.Run({input, output});
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_FALSE(QFileInfo::exists(output));
}

// The output named as an input, also through a link or another spelling of its path: refused
// before anything is read, with exit code 3; the file keeps its bytes.
TEST(QuietFaults, OutputThatIsAnInputIsRefused) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const QString statement = box.WorkPath(QStringLiteral("s.qbo"));
    const QString csv = box.WorkPath(QStringLiteral("stmt.csv"));
    ASSERT_TRUE(WriteFile(statement, kOldOutput));
    ASSERT_TRUE(WriteFile(csv, Statement(3)));
    const QString link = box.WorkPath(QStringLiteral("link.qbo"));
    ASSERT_TRUE(QFile::link(csv, link));
    const QStringList cases[] = {
        {statement, statement},
        {QStringLiteral("s.qbo"), statement},
        {csv, link},
        {csv, box.WorkPath(QStringLiteral("../work/link.qbo"))},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(Std(args));
        const ProcessRun run = box.Run(args);
        ASSERT_TRUE(run.finished) << run.Describe();
        EXPECT_EQ(run.exitCode, 3) << run.Describe();
        ASSERT_EQ(run.ErrLines().size(), 1) << run.Describe();
        EXPECT_TRUE(run.ErrLines()[0].startsWith(
            QStringLiteral("The output file %1 is also one of the input files").arg(args.last())))
            << run.Describe();
        EXPECT_EQ(ReadBytes(statement), kOldOutput);
        EXPECT_EQ(ReadBytes(csv), Statement(3));
    }
}

// The same statement given twice (once through another path) is converted once, with a warning.
TEST(QuietFaults, SameInputTwiceIsConvertedOnce) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const QString csv = box.WorkPath(QStringLiteral("stmt.csv"));
    ASSERT_TRUE(WriteFile(csv, Statement(3)));
    const QString output = box.WorkPath(QStringLiteral("out.qbo"));
    const ProcessRun run = box.Run({csv, QStringLiteral("./stmt.csv"), output});
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(Std(run.ErrLines()),
              "The input file ./stmt.csv is given more than once: it is converted once.");
    EXPECT_EQ(Std(Amounts(output)), Std(QStringList{"-1.00", "-2.00", "-3.00"}));
}

// A profile file that is empty, or holds only keys this program does not know, maps no date and
// no amount: it is refused with a message, and the columns are detected as without a profile.
// No header line or "No payee" row of 0.00 dated today turns up.
TEST(QuietFaults, ProfileWithoutDateOrAmountIsRefused) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    ASSERT_TRUE(QDir().mkpath(box.ProfilesFolder()));
    ASSERT_TRUE(WriteFile(box.ProfilesFolder() + QStringLiteral("/Empty.csvmap"), QByteArray()));
    ASSERT_TRUE(
        WriteFile(box.ProfilesFolder() + QStringLiteral("/Foreign.csvmap"), "COLOUR=blue\r\nSIZE=3\r\n"));
    const QString csv = box.WorkPath(QStringLiteral("stmt.csv"));
    ASSERT_TRUE(WriteFile(csv, Statement(4)));
    for (const char* profile : {"Empty", "Foreign"}) {
        SCOPED_TRACE(profile);
        const QString output = box.WorkPath(QStringLiteral("%1.qbo").arg(QLatin1StringView(profile)));
        const ProcessRun run = box.Run({QString::fromLatin1(profile), csv, output});
        ASSERT_TRUE(run.finished) << run.Describe();
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_EQ(Std(run.ErrLines()), Std(QStringLiteral("The profile %1 names neither a date nor an amount "
                                                          "column, so the columns are detected instead.")
                                               .arg(QLatin1StringView(profile))));
        EXPECT_EQ(Std(Amounts(output)), Std(QStringList{"-1.00", "-2.00", "-3.00", "-4.00"}));
        const QStringList names = ElementValues(DocumentLines(ReadBytes(output)), QStringLiteral("NAME"));
        EXPECT_FALSE(names.contains(QStringLiteral("No payee"))) << Std(names);
    }
}

// A NUL inside a cell of row 2 no longer cuts off the rows below it; the line is named.
TEST(QuietFaults, NulInACellKeepsTheRowsBelow) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    QByteArray text = Statement(5);
    text.insert(text.indexOf("Payee 2") + 3, '\0');
    const QString csv = box.WorkPath(QStringLiteral("nul.csv"));
    ASSERT_TRUE(WriteFile(csv, text));
    const QString output = box.WorkPath(QStringLiteral("nul.qbo"));
    const ProcessRun run = box.Run({csv, output});
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(Std(Amounts(output)), Std(QStringList{"-1.00", "-2.00", "-3.00", "-4.00", "-5.00"}));
    EXPECT_EQ(Std(run.ErrLines()),
              "nul.csv: Line 3 holds 1 NUL character(s): they were removed and the rest of "
              "the file was read.");
}

// A quote opened on line 2 and never closed, and a row further down that lost its opening quote:
// every row stays a transaction of its own with its amount, and the first such line is named.
TEST(QuietFaults, UnclosedQuoteDoesNotSwallowTheFile) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    QByteArray text = Statement(1000);
    text.replace("Payee 1,", "\"Payee 1,");
    text.replace("Payee 500,", "Payee 500\",");
    const QString csv = box.WorkPath(QStringLiteral("quote.csv"));
    ASSERT_TRUE(WriteFile(csv, text));
    const QString output = box.WorkPath(QStringLiteral("quote.qbo"));
    const ProcessRun run = box.Run({csv, output});
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const QStringList amounts = Amounts(output);
    ASSERT_EQ(amounts.size(), 1000);
    EXPECT_EQ(Std(amounts.first()), "-1.00");
    EXPECT_EQ(Std(amounts.at(499)), "-500.00");
    EXPECT_EQ(Std(run.ErrLines()), "quote.csv: Line 2 opens a quote that is not closed (so do 1 more lines): "
                                   "that quote was dropped, and "
                                   "the lines below it were read as records of their own.");
}

// A full disk under an existing output: a small tmpfs filled to the last block. The write fails,
// "Cannot save to this file" and exit code 1, and the old file keeps every byte (needs root).
TEST(QuietFaults, FullDiskKeepsTheExistingOutput) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    // A document of a few kilobytes: it fits in the write buffer, so only the checks at the end
    // of the write (flush, sync, close) can see that the disk is full.
    const QString csv = box.WorkPath(QStringLiteral("small.csv"));
    ASSERT_TRUE(WriteFile(csv, Statement(12)));
    const QString disk = box.WorkPath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk));
    if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=128k", "tmpfs", disk}) != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    const QString output = disk + QStringLiteral("/old.qbo");
    EXPECT_TRUE(WriteFile(output, kOldOutput));
    {
        QFile filler(disk + QStringLiteral("/filler"));
        EXPECT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    const ProcessRun run = box.Run({csv, output});
    QProcess::execute(QStringLiteral("cp"), {output, box.WorkPath(QStringLiteral("after.qbo"))});
    QProcess::execute(QStringLiteral("umount"), {disk});
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 1) << run.Describe();
    EXPECT_EQ(Std(run.ErrLines()), "Cannot save to this file");
    EXPECT_EQ(ReadBytes(box.WorkPath(QStringLiteral("after.qbo"))), kOldOutput);
}

// An existing output that may be written in a folder that takes no new file is still saved, in
// place (a permission root does not feel: skipped as root, where the write seam's test covers it).
TEST(QuietFaults, WritableOutputInAReadOnlyFolderIsSaved) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const QString csv = box.WorkPath(QStringLiteral("stmt.csv"));
    ASSERT_TRUE(WriteFile(csv, Statement(2)));
    const QString folder = box.WorkPath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString output = folder + QStringLiteral("/out.qbo");
    ASSERT_TRUE(WriteFile(output, kOldOutput));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const ProcessRun run = box.Run({csv, output});
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(Std(Amounts(output)), Std(QStringList{"-1.00", "-2.00"}));
}

// A workbook without a header whose whole amounts show two decimals through their format (xlwt
// stores -45 as a plain number) beside balances with cents: the amounts are read as shown, so the
// amount column is found and not swapped with the balance.
TEST(QuietFaults, HeaderlessWorkbookKeepsItsAmountColumn) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const QString workbook = box.WorkPath(QStringLiteral("headerless.xls"));
    const char* script = R"(
import datetime, sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet("S")
money = xlwt.easyxf(num_format_str="#,##0.00")
day = xlwt.easyxf(num_format_str="MM/DD/YYYY")
rows = [(datetime.date(2024, 3, 1), "Grocery Outlet", -45, 1200.55),
        (datetime.date(2024, 3, 4), "Mobile Deposit", 640, 1840.55),
        (datetime.date(2024, 3, 9), "City Water", -37, 1803.55),
        (datetime.date(2024, 3, 15), "Hardware Refund", 20, 1823.55)]
for r, (d, payee, amount, balance) in enumerate(rows):
    ws.write(r, 0, d, day); ws.write(r, 1, payee); ws.write(r, 2, amount, money); ws.write(r, 3, balance, money)
wb.save(sys.argv[1])
)";
    const ProcessRun made = RunProgram(
        SystemPython(), {QStringLiteral("-c"), QString::fromUtf8(script), workbook}, ReaderEnvironment());
    ASSERT_TRUE(made.finished && made.exitCode == 0) << made.Describe();
    const QString output = box.WorkPath(QStringLiteral("headerless.qbo"));
    const ProcessRun run = box.Run({workbook, output});
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(Std(Amounts(output)), Std(QStringList{"-45.00", "640.00", "-37.00", "20.00"}));
}

} // namespace
} // namespace tallyrix
