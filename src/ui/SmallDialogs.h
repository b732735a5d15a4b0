#pragma once

// The first-run notice and the About window.

#include "ui/AppIdentity.h"

#include <QDialog>

class QWidget;

namespace tallyrix {

// Shown once per installation at the first idle moment: what to check before converting.
class TConverterFirstNotice : public QDialog {
    Q_OBJECT
public:
    TConverterFirstNotice(const TAppIdentity& identity, QWidget* mainWindow);
    // Builds the notice over mainWindow (may be null) and shows it through the dialog seam.
    static void Show(const TAppIdentity& identity, QWidget* mainWindow);
    // "Open guide": the product's guide page in the browser; the notice stays open.
    void OpenGuideClick();

private:
    QString FGuideUrl;
};

// "About": icon, name, version and the product page as a link.
class TfmAbout : public QDialog {
    Q_OBJECT
public:
    TfmAbout(const TAppIdentity& identity, QWidget* parent);
    static void ShowForm(const TAppIdentity& identity, QWidget* parent);
    // The address a click on the product link opens.
    static QString LinkTarget(const TAppIdentity& identity);
};

} // namespace tallyrix
