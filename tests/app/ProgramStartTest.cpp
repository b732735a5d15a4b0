// What a start of the program loads: a quiet conversion only the libraries its input needs (the
// workbook libraries for a workbook, never the window's), and an interactive start the window
// from the module the program carries inside itself.

#include "QuietTestSupport.h"

#include <QElapsedTimer>
#include <QThread>

namespace tallyrix {
namespace {

using namespace quiettest;

// The libraries the dynamic loader opened during one run, by file name ("libzip.so.4").
QStringList LoadedLibraries(const QString& traceFolder) {
    QStringList names;
    const QStringList files = QDir(traceFolder).entryList({QStringLiteral("ld.*")}, QDir::Files);
    for (const QString& file : files) {
        for (const QString& line : QString::fromUtf8(ReadBytes(traceFolder + u'/' + file)).split(u'\n')) {
            const qsizetype at = line.indexOf(QStringLiteral("file="));
            if (at < 0) continue;
            const qsizetype end = line.indexOf(u' ', at);
            names.append(QFileInfo(line.mid(at + 5, end < 0 ? -1 : end - at - 5)).fileName());
        }
    }
    names.removeDuplicates();
    return names;
}

bool AnyStartsWith(const QStringList& names, const QString& prefix) {
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return n.startsWith(prefix); });
}

TEST(ProgramStart, QuietConversionLoadsOnlyWhatItsInputNeeds) {
    struct Case {
        const char* fixture;
        const char* needed; // the workbook library this input must load, or nothing
    };
    const Case cases[] = {
        {"sources/workbooks/statement.csv", nullptr},
        {"sources/workbooks/date1904.xlsx", "libzip.so"},
        {"sources/workbooks/statement.xls", "libgsf-1.so"},
    };
    // The crypto library checks update packages; only libzip may bring it along.
    const QStringList windowOnly = {QStringLiteral("libQt6Widgets.so"), QStringLiteral("libQt6Gui.so"),
                                    QStringLiteral("libQt6Network.so")};
    const QStringList workbookLibraries = {QStringLiteral("libzip.so"), QStringLiteral("libgsf-1.so")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        const QString input = QStringLiteral(TALLYRIX_TEST_DATA "/") + QString::fromLatin1(c.fixture);
        const QString copy = box.WorkPath(QFileInfo(input).fileName());
        ASSERT_TRUE(QFile::copy(input, copy));
        const QString trace = box.WorkPath(QStringLiteral("trace"));
        ASSERT_TRUE(QDir().mkpath(trace));
        QProcessEnvironment env = box.Environment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), trace + QStringLiteral("/ld"));
        const ProcessRun run = RunProgram(QStringLiteral(TALLYRIX_EXE), {copy, box.WorkPath(QStringLiteral("out.qbo"))},
                                          env, box.WorkFolder());
        ASSERT_TRUE(run.finished) << run.Describe();
        ASSERT_FALSE(run.crashed) << run.Describe();
        const QStringList loaded = LoadedLibraries(trace);
        ASSERT_TRUE(AnyStartsWith(loaded, QStringLiteral("libQt6Core.so"))) << Std(loaded.join(u' '));
        for (const QString& library : windowOnly)
            EXPECT_FALSE(AnyStartsWith(loaded, library)) << Std(library) << " in " << Std(loaded.join(u' '));
        if (!c.needed) {
            EXPECT_FALSE(AnyStartsWith(loaded, QStringLiteral("libcrypto.so"))) << Std(loaded.join(u' '));
        }
        for (const QString& library : workbookLibraries) {
            const bool wanted = c.needed && library == QString::fromLatin1(c.needed);
            EXPECT_EQ(AnyStartsWith(loaded, library), wanted) << Std(library) << " in " << Std(loaded.join(u' '));
        }
    }
}

TEST(ProgramStart, WindowComesFromTheModuleInsideTheProgram) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    QProcessEnvironment env = box.Environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(box.WorkFolder());
    program.start(QStringLiteral(TALLYRIX_EXE), QStringList());
    ASSERT_TRUE(program.waitForStarted(30000));
    const QString maps = QStringLiteral("/proc/%1/maps").arg(program.processId());
    bool windowLoaded = false;
    QElapsedTimer clock;
    clock.start();
    while (!windowLoaded && program.state() == QProcess::Running && clock.elapsed() < 60000) {
        const QString text = QString::fromUtf8(ReadBytes(maps));
        windowLoaded = text.contains(QStringLiteral("tallyrix-window")) && text.contains(QStringLiteral("libQt6Widgets"));
        if (!windowLoaded) QThread::msleep(50);
    }
    const bool stillRunning = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(5000);
    EXPECT_TRUE(windowLoaded) << "stderr: " << program.readAllStandardError().toStdString();
    EXPECT_TRUE(stillRunning) << "the window closed by itself: exit " << program.exitCode();
}

} // namespace
} // namespace tallyrix
