/*
 * Builds a column-mapping dialog with one combo box per mapping field, each preset from the config
 * it was opened with, plus the output account type, account ID, currency and profile name. Beside
 * them is a read-only preview of the source lines. The constructor fills the preview once by
 * running ParseCSVLines with the original config, and no chooser is connected to it. ResultConfig
 * reads the widgets back in the order the choosers were built. DoCSVMapping copies that result and
 * the trimmed profile name to the caller only when the dialog returns Accepted.
 */
#include "ui/CSVMapperDialog.h"

#include "rows/CSVMapper.h"
#include "rows/CSVParser.h"
#include "parsing/DateHelper.h"
#include "ui/Dialogs.h"
#include "ui/EventPump.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace tallyrix {

// The preview: the source as the config it was opened with splits it, filled row by row.
class TPreviewModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Resets the model, so a new header also drops every stored row: columnCount follows names and
    // appended rows start again at index zero.
    void SetHeader(const QStringList& names) {
        beginResetModel();
        FHeader = names;
        FRows.clear();
        endResetModel();
    }
    // Inserts at the end with begin/endInsertRows, so an attached view shows each row as it
    // arrives instead of waiting for a full reset.
    void Append(const QStringList& cells) {
        const int n = static_cast<int>(FRows.size());
        beginInsertRows(QModelIndex(), n, n);
        FRows.push_back(cells);
        endInsertRows();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(FRows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(FHeader.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const QStringList& row = FRows[index.row()];
        // A row may be shorter than the header, and its missing cells show as empty text. For
        // example, a 3-cell row under a 5-name header leaves columns 3 and 4 blank.
        return index.column() < row.size() ? row[index.column()] : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // Rows are numbered from 1: row index 0 shows "1".
        if (orientation == Qt::Vertical) return section + 1;
        return section < FHeader.size() ? FHeader[section] : QString();
    }

private:
    QStringList FHeader;
    std::vector<QStringList> FRows;
};

TfmCSVMapper::TfmCSVMapper(const QStringList& lines, const TCSVConfig& config, const QString& profileName,
                           QWidget* parent)
    : QDialog(parent), CSVLines(lines), conf(config) {
    setObjectName(QStringLiteral("TfmCSVMapper"));
    setWindowTitle(QStringLiteral("CSV Mapper"));
    // FColumnNames comes from the lines as conf splits them, and every chooser's items and preset
    // index are derived from it.
    GetColumnNames(CSVLines, FColumnNames, conf);

    auto* choosers = new QWidget;
    auto* form = new QFormLayout(choosers);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Half the available screen height, or 384 before the dialog has a screen; it caps how long a
    // drop-down list gets.
    const int screenHalf = (screen() ? screen()->availableGeometry().height() : 768) / 2;
    const QStringList items = TCSVMapperLogic::ChooserItems(FColumnNames);
    for (const TMapperField& field : TCSVMapperLogic::Fields()) {
        auto* box = new QComboBox;
        box->setObjectName(field.Name);
        box->addItems(items);
        // field.Field is a pointer to a member of TCSVConfig, so this loop reads each field's
        // config value and ResultConfig writes it back the same way.
        box->setCurrentIndex(TCSVMapperLogic::ChooserIndex(conf.*field.Field, FColumnNames));
        // Shows as many items as fit in half the screen at the box's own height, never fewer than
        // 8. For example, with screenHalf 540 and a box 24 high, 22 items show; max(1, …) keeps a
        // zero height hint from dividing by zero.
        box->setMaxVisibleItems(std::max(8, screenHalf / std::max(1, box->sizeHint().height())));
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(10);
        auto* label = new QLabel(field.Caption + u':');
        label->setBuddy(box);
        form->addRow(label, box);
        FChoosers.push_back(box);
    }
    AccountOFXType = new QComboBox;
    AccountOFXType->setObjectName(QStringLiteral("AccountOFXType"));
    AccountOFXType->addItems(TCSVMapperLogic::OutputAccountTypes());
    AccountOFXType->setCurrentIndex(TCSVMapperLogic::OutputAccountTypeIndex(conf));
    form->addRow(QStringLiteral("Output account Type:"), AccountOFXType);
    AccountID = new QLineEdit(conf.OutputAccountID);
    AccountID->setObjectName(QStringLiteral("AccountID"));
    form->addRow(QStringLiteral("Output Account ID:"), AccountID);
    Currency = new QComboBox;
    Currency->setObjectName(QStringLiteral("Currency"));
    Currency->addItems(TCSVMapperLogic::OutputCurrencies());
    Currency->setCurrentIndex(TCSVMapperLogic::OutputCurrencyIndex(conf.OutputCurrency));
    form->addRow(QStringLiteral("Output currency:"), Currency);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("paChoosers"));
    scroll->setWidget(choosers);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(249);

    FPreview = new QTableView;
    FPreview->setObjectName(QStringLiteral("lvPreview"));
    // Parented to the dialog, so the model is destroyed with it.
    FPreviewModel = new TPreviewModel(this);
    FPreview->setModel(FPreviewModel);
    FPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    FPreview->setShowGrid(true);
    FPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FPreview->verticalHeader()->setDefaultSectionSize(FPreview->fontMetrics().height() + 6);

    FProfileName = new QLineEdit;
    FProfileName->setObjectName(QStringLiteral("edProfileName"));
    FProfileName->setPlaceholderText(TCSVMapperLogic::ProfileNamePlaceholder());
    FSave = new QPushButton(QStringLiteral("Save"));
    FSave->setObjectName(QStringLiteral("btSave"));
    FSave->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("btCancel"));
    // Save stays enabled only while TCSVMapperLogic::CanSave accepts the typed name.
    connect(FProfileName, &QLineEdit::textChanged, this,
            [this](const QString& text) { FSave->setEnabled(TCSVMapperLogic::CanSave(text)); });
    connect(FSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(FPreview, 1);
    auto* bar = new QHBoxLayout;
    bar->addWidget(FProfileName, 1);
    bar->addWidget(FSave);
    bar->addWidget(cancel);
    rightLayout->addLayout(bar);

    auto* splitter = new QSplitter;
    splitter->addWidget(scroll);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    // Fills the preview before the dialog is shown; the event pump inside lets the window repaint
    // while long sources are parsed.
    FillPreview();

    // As tall as the choosers need, within the screen's work area.
    const int wanted = choosers->sizeHint().height() + FProfileName->sizeHint().height() + 40;
    // The work-area height minus 60, or 700 without a screen.
    const int available = screen() ? screen()->availableGeometry().height() - 60 : 700;
    const int wide = screen() ? screen()->availableGeometry().width() * 3 / 4 : 900;
    // The width is three quarters of the work area, clamped to 617..980. The height is the wanted
    // height capped by the available height, but never below 352. For example, a 1920×1040 area
    // gives width min(1440, 980) = 980, and wanted 500 gives height 500.
    resize(std::max(617, std::min(wide, 980)), std::max(352, std::min(wanted, available)));
    const int left = scroll->widget()->sizeHint().width() + 24;
    // The left pane gets the choosers' width plus 24; the preview gets the rest, at least 317. For
    // example, width 980 and left 300 give 680.
    splitter->setSizes({left, std::max(317, width() - left)});

    FProfileName->setText(profileName);
    // setText emits textChanged only when the text changes, so an empty name in an empty field
    // would leave Save enabled; the state is set here explicitly.
    FSave->setEnabled(TCSVMapperLogic::CanSave(profileName));
}

TfmCSVMapper::~TfmCSVMapper() = default;

void TfmCSVMapper::FillPreview() {
    TEventPump pump;
    // ParseCSVLines gets a copy, so CSVLines stays as given to the constructor whatever the parser
    // does with its argument.
    QStringList lines = CSVLines;
    // Splitting may switch the date parser's dot rule; the preview must not change parsing.
    const bool dots = TDateHelper::IsDotConsideredAsSeparator();
    ParseCSVLines(
        lines, conf, nullptr, QString(),
        [&](int, const QStringList&, const QStringList& cells, const TCSVConfig&, const QString&) {
            FPreviewModel->Append(cells);
            pump.Pump();
            return false;
        },
        [&](const QStringList& names) { FPreviewModel->SetHeader(names); }, nullptr);
    // Restores the rule saved above, whatever state the parse left it in.
    TDateHelper::ConsiderDotAsSeparator(dots);
    FPreview->resizeColumnsToContents();
}

TCSVConfig TfmCSVMapper::ResultConfig() const {
    // Starting from conf keeps every setting that has no widget here.
    TCSVConfig result = conf;
    const auto& fields = TCSVMapperLogic::Fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (FChoosers[i]->currentIndex() >= 0)
            result.*fields[i].Field = TCSVMapperLogic::ChooserValue(FChoosers[i]->currentIndex(), FColumnNames);
    // The output settings are taken as the displayed texts of their widgets.
    result.OutputAccountOFXType = AccountOFXType->currentText();
    result.OutputAccountID = AccountID->text();
    result.OutputCurrency = Currency->currentText();
    return result;
}

QString TfmCSVMapper::ResultProfileName() const {
    return FProfileName->text().trimmed();
}

bool TfmCSVMapper::DoCSVMapping(const QStringList& lines, TCSVConfig& config, QString& profileName,
                                QWidget* parent) {
    TfmCSVMapper dialog(lines, config, profileName, parent);
    // Runs the dialog through the Dialogs seam, so a test can answer it; config and profileName
    // stay untouched unless it returns Accepted.
    if (Dialogs().Exec(dialog) != QDialog::Accepted) return false;
    config = dialog.ResultConfig();
    profileName = dialog.ResultProfileName();
    return true;
}

} // namespace tallyrix
