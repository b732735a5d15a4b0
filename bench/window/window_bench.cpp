// Loads a generated statement into the real main window and measures what a person feels:
// the longest time the window could not react while the statement loaded, and how long
// scrolling to the end and sorting the loaded grid take. Run it under Xvfb (bench/time_window.sh)
// or with QT_QPA_PLATFORM=offscreen.
//
//   window_bench [ROWS]      (default 1000000)

#include "StatementText.h"

#include "model/ParsedAccount.h"
#include "model/ParsedTransactionView.h"
#include "settings/Storage.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace tallyrix;

namespace {

// Answers that never block the window: messages are printed, OpenFiles hands out Files once and
// empties it with std::exchange, so a second request gets an empty list, saving gets no name and
// every dialog is rejected.
class TQuietDialogs : public IDialogs {
public:
    QStringList Files;
    void Message(QWidget*, const QString&, const QString& text, TMessageIcon) override {
        std::printf("message: %s\n", qPrintable(text));
    }
    QStringList OpenFiles(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
        return std::exchange(Files, {});
    }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override { return {}; }
    int Exec(QDialog&) override { return QDialog::Rejected; }
    void OpenUrl(const QUrl&) override {}
};

// VmHWM is in kB: "VmHWM:  204800 kB" gives 204800 / 1024 = 200 MB; -1 if the status file cannot
// be read or has no such line.
long PeakRssMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

// Milliseconds an action takes, including the repaint it causes.
double Time(QTableView* grid, const std::function<void()>& action) {
    QElapsedTimer t;
    t.start();
    action();
    // repaint paints at once rather than scheduling, and processEvents then runs what the action
    // queued, so both count in the time.
    grid->viewport()->repaint();
    QCoreApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // At least one row; without an argument one million.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/statement.csv");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        QByteArray text = "Date,Description,Amount,Balance\n";
        long balance = 100000;
        for (int i = 0; i < rows; ++i) {
            // Every seventh row is a deposit of 250000 cents, the others debits of 1 to 20000
            // cents (i = 1 gives -(1 + 7919) = -7920); the long constant keeps i * 7919 from
            // overflowing int, as it would near i = 300,000.
            const long cents = (i % 7 == 0 ? 250000 : -(1 + (i * 7919L) % 20000));
            balance += cents;
            text += benchtext::Date(i).toLatin1() + ",POS PURCHASE " + QByteArray::number(i % 5000) + " STORE," +
                    benchtext::Money(cents).toLatin1() + ',' + benchtext::Money(balance).toLatin1() + '\n';
            // Writing out each time the buffer passes 1 MB keeps it from growing to the size of
            // the whole file.
            if (text.size() > (1 << 20)) {
                f.write(text);
                text.clear();
            }
        }
        f.write(text);
    }

    auto dialogs = std::make_unique<TQuietDialogs>();
    // The raw pointer stays usable after ownership moves into SetDialogs and is how Files is set
    // below.
    TQuietDialogs* answers = dialogs.get();
    SetDialogs(std::move(dialogs));
    // Settings live under the temporary directory, so the run starts from a fresh settings file
    // and removes it at the end.
    const QString maker = dir.path() + QStringLiteral("/Korvane/");
    QDir().mkpath(maker);
    TStorage store;
    store.AssignFile(maker + QStringLiteral("Tallyrix.ini"));
    store.WriteString(QStringLiteral("installed"), QStringLiteral("1")); // no first-run notice
    {
        TAppIdentity identity;
        identity.Version = QStringLiteral("bench");
        // The window lives only in this block, so it is destroyed before ReleaseModelRegistries
        // runs.
        TfmMain window(identity);
        window.StartUp(store, maker, QString(), {});
        window.resize(1200, 800);
        window.show();
        QCoreApplication::processEvents();
        auto* grid = window.findChild<QTableView*>(QStringLiteral("lvImport"));

        // A timer that wants to run every millisecond: the gaps between its runs are the times
        // the window could not react.
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        int ticks = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
            ++ticks;
        });
        // Set just before the click, so the open-file request made during the click returns this
        // statement.
        answers->Files = {path};
        clock.start();
        probe.start(1);
        // click returns when the load has finished; the probe only runs while the load processes
        // events, so a long stretch without them shows up as one large gap.
        window.findChild<QPushButton*>(QStringLiteral("btReadFile"))->click();
        const qint64 loaded = clock.elapsed();
        // Counts the stretch after the last timer run, which no timer run ever measured; a load
        // that processed no events would otherwise report no gap at all.
        longest = std::max(longest, loaded - last);
        probe.stop();
        std::printf("rows in grid: %d\n", grid->model()->rowCount());
        std::printf("load: %lld ms, longest gap between processed events: %lld ms (%d timer runs)\n", loaded,
                    longest, ticks);
        std::printf("peak memory after load: %ld MB\n", PeakRssMB());

        // Columns are found by their header text; indexOf gives -1 when a title is not in the
        // header.
        const int amount = static_cast<int>(TParsedTransactionView::Header().indexOf(QStringLiteral("Amount")));
        const int payee = static_cast<int>(TParsedTransactionView::Header().indexOf(QStringLiteral("Name (Payee/r)")));
        std::printf("scroll to the end: %.1f ms\n", Time(grid, [&] { grid->scrollToBottom(); }));
        std::printf("scroll one page up: %.1f ms\n", Time(grid, [&] {
                        grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
                    }));
        std::printf("scroll to the middle: %.1f ms\n", Time(grid, [&] {
                        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
                    }));
        // A click on a column header changes the header's sort indicator, which sorts once.
        QHeaderView* header = grid->horizontalHeader();
        std::printf("sort by amount: %.1f ms\n",
                    Time(grid, [&] { header->setSortIndicator(amount, Qt::AscendingOrder); }));
        std::printf("sort by amount, descending: %.1f ms\n",
                    Time(grid, [&] { header->setSortIndicator(amount, Qt::DescendingOrder); }));
        std::printf("sort by payee: %.1f ms\n",
                    Time(grid, [&] { header->setSortIndicator(payee, Qt::AscendingOrder); }));
        // The peak now includes the scrolling and the three sorts as well as the load.
        std::printf("peak memory: %ld MB\n", PeakRssMB());
    }
    // Runs after the window and its grid have been destroyed at the end of the block above.
    ReleaseModelRegistries();
    return 0;
}
