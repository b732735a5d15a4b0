#pragma once

// The translation editor window: the two language lists, the text grid and "Save". The logic is
// TSelfTranslate (i18n/); the window shows it and asks through the dialog seam.

#include "i18n/SelfTranslate.h"
#include "i18n/NorvexTranslator.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tallyrix {

// The editor's questions and messages through the dialog seam, captioned with the application name.
class TDialogsTranslateView : public ISelfTranslateView {
public:
    TDialogsTranslateView(QWidget* parent, const QString& caption) : FParent(parent), FCaption(caption) {}
    void ShowError(const QString& text) override;
    void ShowInformation(const QString& text) override;
    bool AskYesNo(const QString& text) override;
    QString ChooseSaveFile(const QString& title, const QString& proposal) override;

private:
    QWidget* FParent;
    QString FCaption;
};

class TfmSelfTranslate : public QDialog, public ITranslatable {
    Q_OBJECT
public:
    TfmSelfTranslate(const QString& language, const QString& appName, const QString& appVer, const QString& urlHome,
                     QWidget* parent = nullptr);
    ~TfmSelfTranslate() override;

    // Shows the editor modally: the language saved, or language when closed without saving.
    static QString ShowSelfTranslate(const QString& language, const QString& appName, const QString& appVer,
                                     const QString& urlHome, QWidget* parent = nullptr);

    TSelfTranslate& Logic() { return *FLogic; }

    void Translate(quint16 iKey, const QString& value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmSelfTranslate"); }
    void PostTranslate() override;

    // Shows the logic's rows in the grid.
    void ShowRows();
    // "Save": true when a file was written (the window then closes with OK).
    bool SaveClicked();

private:
    void ShowMode();

    std::unique_ptr<ISelfTranslateView> FView;
    std::unique_ptr<TSelfTranslate> FLogic;
    bool FFilling = false;
    QRadioButton* rbCreateNew = nullptr;
    QRadioButton* rbEditExisting = nullptr;
    QComboBox* cbNewLanguage = nullptr;
    QLabel* laBasedOn = nullptr;
    QComboBox* cbExistingLanguage = nullptr;
    QPushButton* btLoad = nullptr;
    QLabel* laTranslation = nullptr;
    QTableWidget* vleTranslation = nullptr;
    QPushButton* btSaveTranslation = nullptr;
};

} // namespace tallyrix
