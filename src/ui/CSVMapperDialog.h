#pragma once

// The column-mapping dialog: one chooser per field beside a preview of the source, the output
// settings and the profile name. The choices are read back into the config only on "Save".

#include "rows/CSVConfig.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tallyrix {

class TPreviewModel;

class TfmCSVMapper : public QDialog {
    Q_OBJECT
public:
    TfmCSVMapper(const QStringList& lines, const TCSVConfig& config, const QString& profileName,
                 QWidget* parent = nullptr);
    ~TfmCSVMapper() override;

    // Builds the dialog, shows it through the dialog seam and, when the user saved, changes config
    // and profileName. False (nothing changed) on Cancel or when the window is closed.
    static bool DoCSVMapping(const QStringList& lines, TCSVConfig& config, QString& profileName,
                             QWidget* parent = nullptr);

    // The config and the trimmed profile name the current choices give.
    TCSVConfig ResultConfig() const;
    QString ResultProfileName() const;

private:
    void FillPreview();

    QStringList CSVLines;
    TCSVConfig conf;
    QStringList FColumnNames;
    std::vector<QComboBox*> FChoosers; // in the order of TCSVMapperLogic::Fields()
    QComboBox* AccountOFXType = nullptr;
    QLineEdit* AccountID = nullptr;
    QComboBox* Currency = nullptr;
    QLineEdit* FProfileName = nullptr;
    QPushButton* FSave = nullptr;
    QTableView* FPreview = nullptr;
    TPreviewModel* FPreviewModel = nullptr;
};

} // namespace tallyrix
