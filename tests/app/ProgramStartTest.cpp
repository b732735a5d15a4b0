// What a start of the program loads: a quiet conversion only the libraries its input needs (the
// workbook libraries for a workbook, never the window's), the command-line verbs and a start
// without a display nothing of the window either, and an interactive start the window from the
// module installed beside the program, which must be there and of the program's own version.

#include "QuietTestSupport.h"
#include "app/WindowModule.h"

#include <QElapsedTimer>
#include <QThread>
#include <dlfcn.h>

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

// Runs the program with the loader tracing the libraries it opens into the sandbox.
QStringList RunTracingLibraries(const TQuietSandbox& box, const QStringList& args, QProcessEnvironment env,
                                ProcessRun* run) {
    const QString trace = box.WorkPath(QStringLiteral("trace"));
    QDir(trace).removeRecursively();
    if (!QDir().mkpath(trace)) return {};
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), trace + QStringLiteral("/ld"));
    *run = RunProgram(QStringLiteral(TALLYRIX_EXE), args, env, box.WorkFolder());
    return LoadedLibraries(trace);
}

// What only the window needs. The crypto library checks update packages; only libzip may bring it.
const QStringList kWindowOnly = {QStringLiteral("libQt6Widgets.so"), QStringLiteral("libQt6Gui.so"),
                                 QStringLiteral("libQt6Network.so"),
                                 QStringLiteral(TALLYRIX_WINDOW_MODULE_FILE)};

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
    const QStringList workbookLibraries = {QStringLiteral("libzip.so"), QStringLiteral("libgsf-1.so")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        const QString input = QStringLiteral(TALLYRIX_TEST_DATA "/") + QString::fromLatin1(c.fixture);
        const QString copy = box.WorkPath(QFileInfo(input).fileName());
        ASSERT_TRUE(QFile::copy(input, copy));
        ProcessRun run;
        const QStringList loaded = RunTracingLibraries(box, {copy, box.WorkPath(QStringLiteral("out.qbo"))},
                                                       box.Environment(), &run);
        ASSERT_TRUE(run.finished) << run.Describe();
        ASSERT_FALSE(run.crashed) << run.Describe();
        ASSERT_TRUE(AnyStartsWith(loaded, QStringLiteral("libQt6Core.so"))) << Std(loaded.join(u' '));
        for (const QString& library : kWindowOnly)
            EXPECT_FALSE(AnyStartsWith(loaded, library)) << Std(library) << " in " << Std(loaded.join(u' '));
        if (!c.needed) {
            EXPECT_FALSE(AnyStartsWith(loaded, QStringLiteral("libcrypto.so"))) << Std(loaded.join(u' '));
        }
        for (const QString& library : workbookLibraries) {
            const bool wanted = c.needed && library == QString::fromLatin1(c.needed);
            EXPECT_EQ(AnyStartsWith(loaded, library), wanted)
                << Std(library) << " in " << Std(loaded.join(u' '));
        }
    }
}

TEST(ProgramStart, VerbsAndStartsWithoutDisplayLoadNothingOfTheWindow) {
    TQuietSandbox box;
    ASSERT_TRUE(box.IsValid());
    const QString statement = QStringLiteral(TALLYRIX_TEST_DATA "/sources/workbooks/statement.csv");
    struct Case {
        QStringList args;
        int exitCode;
    };
    const Case cases[] = {
        {{QStringLiteral("--version")}, 0},
        {{QStringLiteral("--help")}, 0},
        {{QStringLiteral("--check"), statement}, 2}, // no OFX file, but read as one
        {{QStringLiteral("--frobnicate")}, 2},
        {{}, 1},          // no display to open the window on
        {{statement}, 1}, // the same with an input to show
    };
    QProcessEnvironment env = box.Environment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    for (const Case& c : cases) {
        SCOPED_TRACE(Std(c.args.join(u' ')));
        ProcessRun run;
        const QStringList loaded = RunTracingLibraries(box, c.args, env, &run);
        ASSERT_TRUE(run.finished) << run.Describe();
        ASSERT_FALSE(run.crashed) << run.Describe();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.Describe();
        ASSERT_TRUE(AnyStartsWith(loaded, QStringLiteral("libQt6Core.so"))) << Std(loaded.join(u' '));
        for (const QString& library : kWindowOnly)
            EXPECT_FALSE(AnyStartsWith(loaded, library)) << Std(library) << " in " << Std(loaded.join(u' '));
    }
}

// Starts the program as an interactive start without a screen and waits until the given module
// file and Qt Widgets are mapped into it; true when they were and the window was still running.
::testing::AssertionResult WindowStartsFrom(const QString& program, const QString& module) {
    TQuietSandbox box;
    if (!box.IsValid()) return ::testing::AssertionFailure() << "no sandbox";
    QProcessEnvironment env = box.Environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(box.WorkFolder());
    process.start(program, QStringList());
    if (!process.waitForStarted(30000)) return ::testing::AssertionFailure() << "not started";
    // The maps name the module by its real path.
    const QString modulePath = QFileInfo(module).canonicalFilePath();
    const QString maps = QStringLiteral("/proc/%1/maps").arg(process.processId());
    bool windowLoaded = false;
    QElapsedTimer clock;
    clock.start();
    while (!windowLoaded && process.state() == QProcess::Running && clock.elapsed() < 60000) {
        const QString text = QString::fromUtf8(ReadBytes(maps));
        windowLoaded = !modulePath.isEmpty() && text.contains(modulePath) &&
                       text.contains(QStringLiteral("libQt6Widgets"));
        if (!windowLoaded) QThread::msleep(50);
    }
    const bool stillRunning = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished(5000);
    if (!windowLoaded)
        return ::testing::AssertionFailure()
               << Std(module)
               << " and Qt Widgets not loaded; stderr: " << process.readAllStandardError().toStdString();
    if (!stillRunning)
        return ::testing::AssertionFailure() << "the window closed by itself: exit " << process.exitCode();
    return ::testing::AssertionSuccess();
}

// A folder holding a copy of the program in bin/, as an installation or a moved build tree has it.
class TProgramCopy {
public:
    TProgramCopy() {
        FValid = FRoot.isValid() && QDir(FRoot.path()).mkpath(QStringLiteral("bin")) &&
                 QFile::copy(QStringLiteral(TALLYRIX_EXE), Program()) &&
                 QFile::setPermissions(Program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool IsValid() const { return FValid; }
    QString Program() const { return FRoot.filePath(QStringLiteral("bin/tallyrix")); }
    // The module's place in an installation (bin/../lib/<triplet>/tallyrix) and in a build tree.
    QString InstalledModule() const {
        return QDir::cleanPath(FRoot.filePath(
            QStringLiteral("bin/" TALLYRIX_WINDOW_MODULE_DIR "/" TALLYRIX_WINDOW_MODULE_FILE)));
    }
    QString BuildTreeModule() const {
        return FRoot.filePath(QStringLiteral("modules/" TALLYRIX_WINDOW_MODULE_FILE));
    }
    // Puts a copy of the file at the place given.
    bool Place(const QString& file, const QString& at) const {
        return QDir().mkpath(QFileInfo(at).absolutePath()) && QFile::copy(file, at);
    }

private:
    QTemporaryDir FRoot;
    bool FValid = false;
};

TEST(ProgramStart, WindowComesFromTheModuleBesideTheProgram) {
    // The build tree: build/bin/tallyrix and build/modules/tallyrix_window.so.
    EXPECT_TRUE(WindowStartsFrom(QStringLiteral(TALLYRIX_EXE), QStringLiteral(TALLYRIX_WINDOW_MODULE)));
    // An installation under any prefix: PREFIX/bin/tallyrix and PREFIX/lib/<triplet>/tallyrix/.
    TProgramCopy installed;
    ASSERT_TRUE(installed.IsValid());
    ASSERT_TRUE(installed.Place(QStringLiteral(TALLYRIX_WINDOW_MODULE), installed.InstalledModule()));
    EXPECT_TRUE(WindowStartsFrom(installed.Program(), installed.InstalledModule()));
}

// The loader's own words for a file it cannot open, as the program should pass them on.
QString LoaderErrorFor(const QString& path) {
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        dlclose(handle);
        return QString();
    }
    return QString::fromLocal8Bit(dlerror());
}

TEST(ProgramStart, WindowStartWithoutItsOwnModuleFailsWithTheReason) {
    enum class Module { Missing, NotAModule, OtherVersion };
    struct Case {
        const char* name;
        Module module;
    };
    const Case cases[] = {
        {"no module in either place", Module::Missing},
        {"a file that is no module", Module::NotAModule},
        {"a module of another version", Module::OtherVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProgramCopy copy;
        ASSERT_TRUE(copy.IsValid());
        QStringList expected; // what the one line on standard error must hold
        switch (c.module) {
        case Module::Missing:
            // Both places are named, each with the loader's reason.
            expected = {copy.InstalledModule(), copy.BuildTreeModule(),
                        LoaderErrorFor(copy.InstalledModule()), LoaderErrorFor(copy.BuildTreeModule())};
            break;
        case Module::NotAModule: {
            QFile file(copy.BuildTreeModule());
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
            file.close();
            expected = {LoaderErrorFor(copy.BuildTreeModule())};
            break;
        }
        case Module::OtherVersion:
            ASSERT_TRUE(copy.Place(QStringLiteral(TALLYRIX_OTHER_WINDOW_MODULE), copy.InstalledModule()));
            expected = {copy.InstalledModule(), QStringLiteral("Tallyrix " TALLYRIX_OTHER_VERSION),
                        QStringLiteral("the program is Tallyrix " TALLYRIX_VERSION_TEXT)};
            break;
        }
        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        QProcessEnvironment env = box.Environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const ProcessRun run = RunProgram(copy.Program(), {}, env, box.WorkFolder(), 60000);
        ASSERT_TRUE(run.finished) << run.Describe();
        EXPECT_FALSE(run.crashed) << run.Describe();
        EXPECT_EQ(run.exitCode, 1) << run.Describe();
        const QStringList lines = run.ErrLines();
        ASSERT_EQ(lines.size(), 1) << run.Describe();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("The window could not be started: ")))
            << Std(lines[0]);
        for (const QString& part : expected) {
            ASSERT_FALSE(part.isEmpty());
            EXPECT_TRUE(lines[0].contains(part)) << Std(part) << " not in: " << Std(lines[0]);
        }
        EXPECT_EQ(run.out.toStdString(), "");
    }
}

} // namespace
} // namespace tallyrix
