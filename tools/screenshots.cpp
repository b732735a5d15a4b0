// Starts the real main window as on a first start, answers its dialogs itself and saves a PNG of
// every tab and dialog: the first-run notice, the transactions, the source table and text, the
// payee and category tables, the mapping dialog and About; then the window, its payee and category
// tables and the update window in German and Russian.
//
//   tallyrix_screenshots OUTPUT_FOLDER STATEMENT_FILE

#include "model/ParsedAccount.h"
#include "platform/SpecialFolders.h"
#include "settings/Storage.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/SelfUpdateWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

using namespace tallyrix;

namespace {

// Runs the event loop ten times with a 20 ms pause after each, about 200 ms in all, so that posted
// events, relayouts and repaints from the last change are handled before anything is grabbed.
void Settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

// Settles first so the grab shows the finished layout, then reports success or failure on stdout
// and returns it; QPixmap::save picks the PNG format from the file suffix.
bool Save(QWidget* widget, const QString& file) {
    Settle();
    const bool ok = widget->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    return ok;
}

// Every dialog is photographed and closed; the open dialog chooses the statement.
class TPhotographingDialogs : public IDialogs {
public:
    // FFolder receives every picture; FStatement is the absolute path of the statement handed to
    // the first open request.
    TPhotographingDialogs(QString folder, QString statement) : FFolder(std::move(folder)), FStatement(std::move(statement)) {}
    void Message(QWidget*, const QString& caption, const QString& text, TMessageIcon) override {
        std::printf("message (%s): %s\n", qPrintable(caption), qPrintable(text));
    }
    // Only the first call returns the statement; FOpened is incremented on every call, so any
    // later open request gets an empty list and loads nothing.
    QStringList OpenFiles(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
        return FOpened++ == 0 ? QStringList{FStatement} : QStringList{};
    }
    // Every save request is answered with an empty path.
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
        return QString();
    }
    // The dialog is shown so it has a real size before the grab, saved as its objectName plus
    // ".png", then hidden; returning Rejected lets the calling code carry on as if the user
    // cancelled.
    int Exec(QDialog& dialog) override {
        dialog.show();
        Save(&dialog, FFolder + u'/' + dialog.objectName() + QStringLiteral(".png"));
        dialog.hide();
        return QDialog::Rejected;
    }
    void OpenUrl(const QUrl& url) override { std::printf("would open %s\n", qPrintable(url.toString())); }

private:
    QString FFolder, FStatement;
    // Counts calls to OpenFiles.
    int FOpened = 0;
};

} // namespace

int main(int argc, char** argv) {
    // The application is built before argc is checked, because QApplication strips the Qt options
    // it recognises from argc and argv.
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tallyrix_screenshots OUTPUT_FOLDER STATEMENT_FILE\n");
        return 2;
    }
    // Both arguments are made absolute, so the files written later do not depend on the working
    // directory.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString statement = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QDir().mkpath(folder);
    // Installed before the window is built, so every dialog the window shows goes through the
    // photographing dialogs.
    SetDialogs(std::make_unique<TPhotographingDialogs>(folder, statement));

    // The temporary folder and everything written under it is removed when main returns.
    QTemporaryDir settings; // a first start: no settings yet
    // The trailing slash lets a file name be appended directly, as for the ini file.
    const QString maker = settings.path() + QStringLiteral("/Korvane/");
    QDir().mkpath(maker);
    // A small bank directory for the lookup window.
    const QString shared = settings.path() + QStringLiteral("/share");
    QDir().mkpath(shared + QStringLiteral("/Intuit/QuickBooks"));
    {
        // The file uses CRLF line ends and tab-separated fields: two header lines and four bank
        // rows.
        QFile directory(shared + QStringLiteral("/Intuit/QuickBooks/fidir.txt"));
        if (directory.open(QIODevice::WriteOnly))
            directory.write("FIDIR\r\nVERSION\r\n"
                            "3000\t0\tSample National Bank\tUS\tACTIVE\tBANKING,CREDITCARD&WEB-CONNECT\r\n"
                            "2\t0\tCanadian Sample Bank\tCA\tACTIVE\tBANKING&WEB-CONNECT\r\n"
                            "10898\t0\tFirst County Credit Union\tUS\tACTIVE\tINVEST&DIRECT-CONNECT\r\n"
                            "14512\t0\tHarbor Savings and Loan of the Northern Coast\tUS\tACTIVE\t"
                            "BANKING,CREDITCARD,INVESTMENT&WEB-CONNECT\r\n");
    }
    // The temporary share folder is passed as the only common data folder.
    TSpecialFolders::SetCommonDataFolders({shared});
    TStorage store;
    // The ini file does not exist yet in the new folder, which gives the first-start state.
    store.AssignFile(maker + QStringLiteral("Tallyrix.ini"));
    TAppIdentity identity;
    identity.Version = QStringLiteral("0.1.0");
    identity.HelpUrl = QStringLiteral("https://tallyrix.example/help");
    identity.ProductUrl = QStringLiteral("https://tallyrix.example/");
    {
        // The window lives in its own block so it is destroyed before ReleaseModelRegistries runs.
        TfmMain window(identity);
        window.StartUp(store, maker, QString(), {});
        window.show();
        Settle(); // the first idle moment: the notice, then the open dialog loads the statement

        // Prints the window and panel sizes; with SHOT_DEBUG set, it also lists visible widgets in
        // the second panel whose minimum width hint is above 150.
        if (auto* panels = window.findChild<QSplitter*>(QStringLiteral("splMain"))) {
            const QList<int> sizes = panels->sizes();
            std::printf("window %dx%d, panels", window.width(), window.height());
            for (int w : sizes)
                std::printf(" %d", w);
            std::printf("\n");
            if (getenv("SHOT_DEBUG"))
                for (QWidget* w : panels->widget(1)->findChildren<QWidget*>())
                    if (w->isVisible() && w->minimumSizeHint().width() > 150)
                        std::printf("  %s %s %d\n", w->metaObject()->className(), qPrintable(w->objectName()),
                                    w->minimumSizeHint().width());
        }
        auto* pages = window.findChild<QTabWidget*>(QStringLiteral("pcMain"));
        auto* source = window.findChild<QTabWidget*>(QStringLiteral("pcSource"));
        auto* grid = window.findChild<QTableView*>(QStringLiteral("lvImport"));
        pages->setCurrentIndex(0);
        // Rows 1 and 2 across all columns are selected only when there are more than two rows, so
        // the shot shows a highlighted selection; with five rows, rows 1 and 2 are highlighted.
        if (grid->model()->rowCount() > 2)
            grid->selectionModel()->select(
                QItemSelection(grid->model()->index(1, 0), grid->model()->index(2, grid->model()->columnCount() - 1)),
                QItemSelectionModel::ClearAndSelect);
        Save(&window, folder + QStringLiteral("/main-transactions.png"));
        // Cleared so the selection does not appear in the later shots.
        grid->clearSelection();
        pages->setCurrentWidget(source);
        source->setCurrentIndex(0);
        Save(&window, folder + QStringLiteral("/main-source-table.png"));
        source->setCurrentIndex(1);
        Save(&window, folder + QStringLiteral("/main-source-raw.png"));
        // The last tab is saved as the mapping page.
        pages->setCurrentIndex(pages->count() - 1);
        Save(&window, folder + QStringLiteral("/main-mapping.png"));
        pages->setCurrentIndex(0);
        // Each of these three opens a dialog through the installed dialogs, which saves it under
        // the dialog's object name and closes it.
        window.findChild<QPushButton*>(QStringLiteral("btReviewMapping"))->click();
        window.findChild<QAction*>(QStringLiteral("mnAbout"))->trigger();
        window.findChild<QPushButton*>(QStringLiteral("btLookUpINTUBID"))->click();
        window.resize(1200, 760);
        Save(&window, folder + QStringLiteral("/main-large.png"));

        // The window in languages with longer words and another script, at its designed size.
        window.resize(756, 491);
        for (const QString& code : QStringList{QStringLiteral("de"), QStringLiteral("ru")}) {
            // Switching language while the window keeps its size shows how longer German words and
            // Cyrillic text fit.
            window.ChooseLanguage(code);
            pages->setCurrentIndex(0);
            Save(&window, folder + QStringLiteral("/main-") + code + QStringLiteral(".png"));
            pages->setCurrentIndex(pages->count() - 1);
            Save(&window, folder + QStringLiteral("/main-mapping-") + code + QStringLiteral(".png"));
            pages->setCurrentIndex(0);
            // The update offer, installable from here and as a link only.
            for (const bool canInstall : {true, false}) {
                // A new offer is built on each pass and destroyed at the end of it, with the
                // window as parent.
                TfmSelfUpdate offer(QStringLiteral("3.5.0.0"), QStringLiteral("Faster loading of large workbooks."), {},
                                    QStringLiteral("https://tallyrix.example/download/tallyrix"),
                                    QStringLiteral("https://tallyrix.example/download/tallyrix"), canInstall, &window);
                offer.show();
                if (getenv("SHOT_DEBUG"))
                    for (QPushButton* b : offer.findChildren<QPushButton*>())
                        std::printf("  %s width %d hint %d min %d\n", qPrintable(b->text()), b->width(),
                                    b->sizeHint().width(), b->minimumSizeHint().width());
                // The name depends on canInstall, for example update-de.png or update-link-de.png.
                Save(&offer, folder + (canInstall ? QStringLiteral("/update-") : QStringLiteral("/update-link-")) + code +
                                 QStringLiteral(".png"));
                offer.hide();
            }
        }
        // The translation editor, in Russian.
        window.findChild<QAction*>(QStringLiteral("mnAddEditTranslation"))->trigger();
        // After the translation editor, the language is set back to the default.
        window.ChooseLanguage(QStringLiteral("default"));
    }
    // Runs after the window has been destroyed at the end of its block.
    ReleaseModelRegistries();
    return 0;
}
