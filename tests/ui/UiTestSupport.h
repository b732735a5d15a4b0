#pragma once

// The dialog seam answered by a test, and a main window on a temporary settings folder.

#include "ConversionTestSupport.h"

#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <deque>
#include <functional>

namespace tallyrix {

// Answers every dialog from queues the test fills, and records what was asked, in order.
class TAnsweringDialogs : public IDialogs {
public:
    void Message(QWidget*, const QString& caption, const QString& text, TMessageIcon) override {
        Events.push_back(QStringLiteral("message: ") + text);
        (void)caption;
    }
    QStringList OpenFiles(QWidget*, const QString& title, const QString& folder, const QString& fileName,
                          const QString& filter) override {
        Events.push_back(QStringLiteral("open: ") + title + QStringLiteral(" | ") + fileName);
        (void)folder, (void)filter;
        if (OpenAnswers.empty()) return {};
        QStringList answer = OpenAnswers.front();
        OpenAnswers.pop_front();
        return answer;
    }
    QString SaveFile(QWidget*, const QString& title, const QString& folder, const QString& proposal,
                     const QString& filter) override {
        Events.push_back(QStringLiteral("save: ") + proposal);
        (void)title, (void)folder, (void)filter;
        if (SaveAnswers.empty()) return QString();
        QString answer = SaveAnswers.front();
        SaveAnswers.pop_front();
        return answer;
    }
    int Exec(QDialog& dialog) override {
        Events.push_back(QStringLiteral("dialog: ") + dialog.objectName());
        return OnExec ? OnExec(dialog) : QDialog::Rejected;
    }
    void OpenUrl(const QUrl& url) override { Events.push_back(QStringLiteral("url: ") + url.toString()); }
    bool Question(QWidget*, const QString& caption, const QString& text) override {
        Events.push_back(QStringLiteral("question: ") + text);
        (void)caption;
        return QuestionAnswer;
    }

    std::vector<QString> Events;
    std::deque<QStringList> OpenAnswers;
    std::deque<QString> SaveAnswers;
    std::function<int(QDialog&)> OnExec;
    bool QuestionAnswer = false;
};

class MainWindowFixture : public ConversionFixture {
protected:
    void SetUp() override {
        ConversionFixture::SetUp();
        if (HasFatalFailure()) return;
        auto dialogs = std::make_unique<TAnsweringDialogs>();
        FDialogs = dialogs.get();
        SetDialogs(std::move(dialogs));
    }
    void TearDown() override {
        FWindow.reset();
        SetDialogs(nullptr);
        ConversionFixture::TearDown();
    }

    // A window started as the program starts it (settings from the temporary folder).
    TfmMain& Start(const QStringList& args = {}) {
        FWindow.reset();
        FStore.Close();
        FStore.AssignFile(FMaker + QStringLiteral("Tallyrix.ini"));
        TAppIdentity identity;
        identity.Version = QStringLiteral("1.2.3");
        identity.HelpUrl = QStringLiteral("https://help.test/guide");
        identity.ProductUrl = QStringLiteral("https://product.test/");
        FWindow = std::make_unique<TfmMain>(identity);
        FWindow->StartUp(FStore, FMaker, QString(), args);
        FWindow->show();
        // The first idle moment (first-run notice, open dialog) passes before the test acts.
        QCoreApplication::processEvents();
        return *FWindow;
    }
    // Closes the window as a user would (settings are written).
    void CloseWindow() {
        FWindow->close();
        FWindow.reset();
    }

    template <class W> W* Find(const char* name) {
        W* w = FWindow->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    TAnsweringDialogs* FDialogs = nullptr;
    std::unique_ptr<TfmMain> FWindow;
};

} // namespace tallyrix
