// Types a search into the bank ID lookup over a 50,000-line directory and measures the longest
// time the window could not react, from the first keystroke until the list has settled.
//
//   fidir_bench [LINES]      (default 50000)

#include "ui/Dialogs.h"
#include "ui/FiDirWindow.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace tallyrix;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A non-numeric or too small argument gives atoi 0 or less, which is raised to 3 lines; with
    // no argument the directory has 50,000 lines.
    const int lines = argc > 1 ? std::max(3, atoi(argv[1])) : 50000;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/fidir.txt");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        // Two header lines, then one tab-separated entry per line: IDs count up from 10000, the
        // third field cycles through 0 to 96, the name cycles through 50 counties, and every third
        // line (i % 3 == 0) carries the credit card service text instead of the banking one.
        QByteArray text = "FIDIR\r\nVERSION\r\n";
        for (int i = 0; i < lines; ++i)
            text += QByteArray::number(10000 + i) + "\t0\t" + QByteArray::number(i % 97) + "\tBank number " +
                    QByteArray::number(i) + " of " + QByteArray::number(i % 50) + " County\tUS\tx\tACTIVE\tz\t" +
                    (i % 3 ? "BANKING&WEB-CONNECT" : "CREDIT CARD&WEB-CONNECT") + "\r\n";
        // The whole text is written in one call, and the QFile closes at the end of this block,
        // before the lookup opens the path.
        f.write(text);
    }

    // Exec does not run a modal loop: it shows the dialog, types into it with qWait (which
    // processes events in between), prints the results and returns Rejected.
    class TTypingDialogs : public TQtDialogs {
    public:
        int Exec(QDialog& dialog) override {
            dialog.show();
            auto* search = dialog.findChild<QLineEdit*>(QStringLiteral("edSearch"));
            auto* list = dialog.findChild<QTableView*>(QStringLiteral("lvBanks"));
            QElapsedTimer clock;
            qint64 last = 0, longest = 0;
            QTimer probe;
            probe.setTimerType(Qt::PreciseTimer);
            // The timer asks to run every millisecond, so the gap between two runs is how long
            // events waited; a gap of 40 ms means the window was blocked for about 40 ms.
            QObject::connect(&probe, &QTimer::timeout, [&] {
                longest = std::max(longest, clock.elapsed() - last);
                last = clock.elapsed();
            });
            clock.start();
            probe.start(1);
            // A person typing "number 12" at about eight keys a second, then waiting for the list.
            for (QChar c : QStringLiteral("number 12")) {
                QTest::keyClick(search, c.toLatin1());
                QTest::qWait(120);
            }
            // The last 900 ms let a delayed filter finish while the probe is still measuring.
            QTest::qWait(900);
            probe.stop();
            std::printf("rows shown for \"number 12\": %d\n", list->model()->rowCount());
            std::printf("typing and filtering: %lld ms, longest gap between processed events: %lld ms\n",
                        clock.elapsed(), longest);
            return QDialog::Rejected;
        }
    };
    // Installed before SelectBankID so that its dialog goes through the typing Exec above.
    SetDialogs(std::make_unique<TTypingDialogs>());
    QWidget owner;
    QElapsedTimer open;
    open.start();
    TfmFiDir::SelectBankID(path, &owner);
    // This time covers reading the directory, the first list, the typing and the final wait.
    std::printf("directory of %d lines, first list and typing done in %lld ms\n", lines, open.elapsed());
    return 0;
}
