// The main window's widget tree: regions, controls, captions, item lists and object names.
// The reactions live in MainWindow.cpp.

#include "ui/SelfUpdateWindow.h"
#include "ui/GridModels.h"
#include "ui/MainWindow.h"
#include "ui/Dialogs.h"
#include "ui/SmallDialogs.h"

#include "qbo/CurrencyList.h"
#include "workflow/MainWorkflow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tallyrix {

namespace {

// Sets the object name and returns the same pointer with its own type, so a control can be
// created, named and stored in one expression; the header notes that tests find controls by these
// names.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Makes a named caption tied to its control with setBuddy, so a mnemonic in the caption moves the
// keyboard focus to that control.
QLabel* Label(const QString& caption, const char* name, QWidget* buddy) {
    auto* label = Named(new QLabel(caption), name);
    label->setBuddy(buddy);
    return label;
}

// The currency drop-down shows each code with its description: "EUR - Euro".
class TCurrencyItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The locale is ignored, and the item's stored value stays the bare code; only the shown text
    // changes. A code with no description, where GetDescription returns empty, shows the code
    // alone rather than "XYZ - ".
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        (void)locale;
        const QString code = value.toString();
        const QString description = TCurrencyList::GetDescription(code);
        return description.isEmpty() ? code : code + QStringLiteral(" - ") + description;
    }
    // Moves each item's drawing rectangle 2 pixels to the right, which gives the list a small left
    // margin.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->rect.adjust(2, 0, 0, 0);
    }
};

// A caption that wraps beside its check box and toggles it when clicked: long captions fit the
// narrow output panel.
class TCheckBoxCaption : public QLabel {
public:
    // The caption does not own the box. Both sit in the same row widget made by WrappingCheckBox,
    // so the box lives as long as the caption.
    TCheckBoxCaption(const QString& text, QCheckBox* box) : QLabel(text), FBox(box) {
        setWordWrap(true);
        setBuddy(box);
    }

protected:
    // The base handler runs first. A disabled box is left alone, so the caption cannot toggle an
    // option the window has switched off. click() behaves like a real click, so the box's toggled
    // and clicked signals and their connected reactions fire as usual. This reacts to the release
    // of any mouse button.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (FBox->isEnabled()) FBox->click();
    }

private:
    // The check box this caption toggles; it is not owned here.
    QCheckBox* FBox;
};

} // namespace

// A combo box that asks only for the room of a few characters: the panels stay narrow and the
// box grows with its panel.
void CompactComboBox(QComboBox* box) {
    // The size hint comes from the minimum contents length, not from the longest item. A long
    // list, such as the currencies, therefore does not widen its panel.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Six characters of room, for example enough for a currency code plus a little margin.
    box->setMinimumContentsLength(6);
}

namespace {

// A check box whose caption wraps; the caption is also the box's accessible name.
QWidget* WrappingCheckBox(QCheckBox* box, const QString& caption) {
    // A bare row with zero margins, so the wrapped box lines up with the unwrapped controls around
    // it.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The boxes passed here are created without text, so the accessible name is the only place the
    // caption reaches the box itself.
    box->setAccessibleName(caption);
    // Top alignment keeps the box level with the first line of a caption that wraps onto several
    // lines.
    layout->addWidget(box, 0, Qt::AlignTop);
    auto* label = new TCheckBoxCaption(caption, box);
    // The caption's name is derived from the box's name; for "SwitchPayeeMemo" the caption is
    // "SwitchPayeeMemoCaption". The box must therefore be named before this call.
    label->setObjectName(box->objectName() + QStringLiteral("Caption"));
    // Stretch 1 gives the caption all the width left beside the box, and that width is where its
    // text wraps.
    layout->addWidget(label, 1);
    return row;
}

// A currency box whose open list is three times as wide as the box.
class TCurrencyBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // The popup is widened only after the base class has shown and sized it. view()->window() is
    // the popup's container. For a box 80 pixels wide, the list becomes at least 240 pixels wide,
    // enough for "code - description" text while the box itself stays compact.
    void showPopup() override {
        QComboBox::showPopup();
        if (QWidget* popup = view()->window()) popup->setMinimumWidth(width() * 3);
    }
};

// Shared setup for every table in the window: whole-row selection, a visible grid, no wrapping and
// no row header. Rows have a fixed height of font height plus 6 pixels; with a 13-pixel font that
// is 19 pixels. Fixed rows spare the view from measuring each row.
QTableView* MakeTable(const char* name) {
    auto* table = Named(new QTableView, name);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(true);
    table->setWordWrap(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    // Clicking a cell does not also highlight its column header.
    table->horizontalHeader()->setHighlightSections(false);
    return table;
}

} // namespace

// The models must exist before this call, because BuildCentre hands FGridModel, FSourceModel and
// the three mapping models to their views as they are created. The menus are built first, then the
// top bar, then the three splitter columns.
void TfmMain::BuildWindow() {
    setObjectName(QStringLiteral("TfmMain"));
    // The window is designed for a small font (8 point): its panels fit the designed size.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    // Needed for the overridden dragEnterEvent and dropEvent to receive dropped files at all.
    setAcceptDrops(true);
    BuildMenus();

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(BuildTopBar());

    // Three columns: input settings, the tabbed centre and the output settings.
    FMainSplitter = Named(new QSplitter(Qt::Horizontal), "splMain");
    FMainSplitter->addWidget(BuildLeftPanel());
    FMainSplitter->addWidget(BuildCentre());
    FMainSplitter->addWidget(BuildOutputPanel());
    // With stretch factors 0, 1 and 0, only the centre grows or shrinks when the window is
    // resized; the side panels keep their width.
    FMainSplitter->setStretchFactor(0, 0);
    FMainSplitter->setStretchFactor(1, 1);
    FMainSplitter->setStretchFactor(2, 0);
    // No column can be dragged down to zero width and vanish.
    FMainSplitter->setChildrenCollapsible(false);
    layout->addWidget(FMainSplitter, 1);
    setCentralWidget(central);
}

// The file name field takes all the width the two buttons leave. Its placeholder text comes from
// the workflow.
QWidget* TfmMain::BuildTopBar() {
    auto* bar = Named(new QWidget, "paTop");
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    edFileName = Named(new QLineEdit, "edFileName");
    edFileName->setPlaceholderText(TMainWorkflow::FileNamePlaceholder());
    edFileName->setClearButtonEnabled(true);
    btReadFile = Named(new QPushButton(QStringLiteral("Browse")), "btReadFile");
    btPasteFromClipboard = Named(new QPushButton(QStringLiteral("Paste")), "btPasteFromClipboard");
    layout->addWidget(edFileName, 1);
    layout->addWidget(btReadFile);
    layout->addWidget(btPasteFromClipboard);
    return bar;
}

// Left column: the input settings form in a scroll area above the help panel, the two joined by a
// vertical splitter.
QWidget* TfmMain::BuildLeftPanel() {
    auto* settings = Named(new QWidget, "paInputSettings");
    auto* form = new QFormLayout(settings);
    // WrapAllRows puts every caption above its field, which keeps the column narrow.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setContentsMargins(4, 4, 4, 4);

    cbProfiles = Named(new QComboBox, "cbProfiles");
    // The profile box gets room for 8 characters. It is set up here by hand because
    // CompactComboBox is applied only to the output panel's boxes.
    cbProfiles->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbProfiles->setMinimumContentsLength(8);
    btReviewMapping = Named(new QPushButton(QStringLiteral("Review Mapping")), "btReviewMapping");
    // Starts disabled; nothing in this file enables it.
    btReviewMapping->setEnabled(false);
    form->addRow(cbProfiles);
    form->addRow(btReviewMapping);

    cbInputDateFormat = Named(new QComboBox, "cbInputDateFormat");
    cbInputDateFormat->addItems(TMainWorkflow::InputDateFormats());
    form->addRow(Label(QStringLiteral("Input Dates:"), "laInputDateFormat", cbInputDateFormat), cbInputDateFormat);

    edYear = Named(new QSpinBox, "edYear");
    // With keyboard tracking off, the value changes only on Enter or when focus leaves. Typing
    // "2024" therefore does not pass through 2, 20 and 202.
    edYear->setKeyboardTracking(false);
    // StrongFocus takes focus from a tab or click but not from the wheel; together with the event
    // filter, scrolling over the panel leaves the year alone.
    edYear->setFocusPolicy(Qt::StrongFocus);
    edYear->installEventFilter(this); // the mouse wheel does not change the year
    form->addRow(Label(QStringLiteral("Set year if missing:"), "laYear", edYear), edYear);

    InputEncoding = Named(new QComboBox, "InputEncoding");
    InputEncoding->addItems(TMainWorkflow::InputEncodings());
    form->addRow(Label(QStringLiteral("Input encoding:"), "laInputEncoding", InputEncoding), InputEncoding);

    rgCreditCardSwitch = Named(new QGroupBox(QStringLiteral("Charges/Withdrawals")), "rgCreditCardSwitch");
    {
        // The button group is parented to the group box, which owns it, and keeps the two buttons
        // exclusive. Ids: 0 is Negative, 1 is Positive.
        auto* group = new QButtonGroup(rgCreditCardSwitch);
        auto* box = new QVBoxLayout(rgCreditCardSwitch);
        FChargesNegative = Named(new QRadioButton(QStringLiteral("Negative")), "rbCreditCardSwitchNegative");
        FChargesPositive = Named(new QRadioButton(QStringLiteral("Positive")), "rbCreditCardSwitchPositive");
        group->addButton(FChargesNegative, 0);
        group->addButton(FChargesPositive, 1);
        box->addWidget(FChargesNegative);
        box->addWidget(FChargesPositive);
        // Negative is the starting choice.
        FChargesNegative->setChecked(true);
    }
    form->addRow(rgCreditCardSwitch);

    ckNoBodyDetection = Named(new QCheckBox(QStringLiteral("Parse as is")), "ckNoBodyDetection");
    form->addRow(ckNoBodyDetection);

    rgFieldSeparator = Named(new QGroupBox(QStringLiteral("Field separator")), "rgFieldSeparator");
    {
        auto* group = new QButtonGroup(rgFieldSeparator);
        // The group is named so it can be found with findChild; its buttons are reached through
        // it.
        group->setObjectName(QStringLiteral("FieldSeparatorButtons"));
        auto* box = new QVBoxLayout(rgFieldSeparator);
        // names and captions are paired by index: the loop runs over captions.size() and reads
        // names[i]. Both lists must keep the same order and the same count.
        const char* names[] = {"rbFieldSeparatorAuto", "rbFieldSeparatorComma", "rbFieldSeparatorSemicolon",
                               "rbFieldSeparatorTab"};
        const QStringList captions = {QStringLiteral("Auto Detect"), QStringLiteral("Comma (,)"),
                                      QStringLiteral("Semicolon (;)"), QStringLiteral("Tab")};
        for (int i = 0; i < captions.size(); ++i) {
            auto* radio = Named(new QRadioButton(captions[i]), names[i]);
            // The button id is its position: 0 Auto Detect, 1 Comma, 2 Semicolon, 3 Tab.
            group->addButton(radio, i);
            box->addWidget(radio);
        }
        // Auto Detect, id 0, is the starting choice.
        group->button(0)->setChecked(true);
    }
    form->addRow(rgFieldSeparator);

    // Option captions wrap: translated captions are often longer than the panel is wide.
    SwitchPayeeMemo = Named(new QCheckBox, "SwitchPayeeMemo");
    // The box has no text of its own; WrappingCheckBox supplies both the caption and the
    // accessible name.
    form->addRow(WrappingCheckBox(SwitchPayeeMemo, QStringLiteral("Switch Payee and Memo")));

    auto* scroll = Named(new QScrollArea, "paInput");
    scroll->setWidget(settings);
    // A resizable widget follows the scroll area's width. With the horizontal bar switched off,
    // the content wraps instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* help = Named(new QFrame, "paHelp");
    help->setFrameShape(QFrame::StyledPanel);
    auto* helpLayout = new QVBoxLayout(help);
    laHelpHint = Named(new QLabel, "laHelpHint");
    laHelpHint->setWordWrap(true);
    laHelpHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for six lines of hint text, so the panel's height does not jump as hints change.
    laHelpHint->setMinimumHeight(laHelpHint->fontMetrics().height() * 6);
    // Plain text, so a hint containing "<" or "&" is shown as written and not read as markup.
    laHelpHint->setTextFormat(Qt::PlainText);
    btHint = Named(new QPushButton(QStringLiteral("Help")), "btHint");
    // The Help button exists but starts hidden.
    btHint->hide();
    helpLayout->addWidget(laHelpHint, 1);
    helpLayout->addWidget(btHint, 0, Qt::AlignRight);

    auto* panel = Named(new QSplitter(Qt::Vertical), "paLeftContainer");
    panel->addWidget(scroll);
    panel->addWidget(help);
    // The settings take any spare height; the help panel keeps its size.
    panel->setStretchFactor(0, 1);
    panel->setStretchFactor(1, 0);
    panel->setChildrenCollapsible(false);
    return panel;
}

QWidget* TfmMain::BuildCentre() {
    // The order of the tabs added below fixes their indexes: 0 Transactions, 1 Issues, 2 Source, 3
    // Log, 4 Mapping. The setTabVisible calls at the end rely on that order.
    pcMain = Named(new QTabWidget, "pcMain");
    pcMain->setUsesScrollButtons(true);
    // No eliding, so long translated tab titles stay whole; scroll buttons appear instead when the
    // titles do not fit.
    pcMain->setElideMode(Qt::ElideNone);

    // "Transactions"
    auto* transactions = Named(new QWidget, "tsTransactions");
    auto* tLayout = new QVBoxLayout(transactions);
    tLayout->setContentsMargins(2, 2, 2, 2);
    lvImport = MakeTable("lvImport");
    lvImport->setModel(FGridModel);
    lvImport->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The sort indicator is cleared before sorting is enabled, because enabling sorting at once
    // sorts by the current indicator section.
    lvImport->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    lvImport->setSortingEnabled(true);
    // Columns are sized to the rows near the top, not to a thousand rows of a large statement.
    lvImport->horizontalHeader()->setResizeContentsPrecision(100);
    // The transaction grid is read only.
    lvImport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tLayout->addWidget(lvImport, 1);

    SelectedPanel = Named(new QWidget, "SelectedPanel");
    {
        auto* bar = new QHBoxLayout(SelectedPanel);
        bar->setContentsMargins(0, 0, 0, 0);
        // The three buttons below share this one tooltip.
        const QString hint = QStringLiteral(
            "Useful for credit card files supplying expenses as positive numbers. CLick once for whole file");
        auto* check = Named(new QPushButton(QStringLiteral("Check")), "btCheck");
        auto* uncheck = Named(new QPushButton(QStringLiteral("Uncheck")), "btUncheck");
        auto* sign = Named(new QPushButton(QStringLiteral("Change + / -")), "btChangeSign");
        for (QPushButton* b : {check, uncheck, sign}) {
            b->setToolTip(hint);
            bar->addWidget(b);
        }
        bar->addStretch(1);
        // Each button goes through Run, which starts nothing while another operation runs.
        connect(check, &QPushButton::clicked, this, [this] { Run([this] { FWorkflow->CheckSelected(); }); });
        connect(uncheck, &QPushButton::clicked, this, [this] { Run([this] { FWorkflow->UncheckSelected(); }); });
        connect(sign, &QPushButton::clicked, this, [this] { Run([this] { FWorkflow->ChangeSignOfSelected(); }); });
    }
    // Starts hidden; UpdateSelectedPanel is declared for showing it.
    SelectedPanel->hide();
    tLayout->addWidget(SelectedPanel);

    auto* bottom = Named(new QWidget, "paBottom");
    {
        auto* bar = new QHBoxLayout(bottom);
        bar->setContentsMargins(0, 0, 0, 0);
        ShowDates = Named(new QComboBox, "ShowDates");
        ShowDates->addItems(TMainWorkflow::ShowDatesFormats());
        btSave = Named(new QPushButton(QStringLiteral("Convert")), "btSave");
        // The "\r\n" in the text splits the tooltip over two lines.
        btSave->setToolTip(QStringLiteral("Please click this button to convert \r\ndata you've just loaded"));
        btSave->setDefault(true);
        bar->addWidget(Label(QStringLiteral("Show Dates:"), "laShowDates", ShowDates));
        bar->addWidget(ShowDates);
        bar->addStretch(1);
        bar->addWidget(btSave);
    }
    tLayout->addWidget(bottom);
    pcMain->addTab(transactions, QStringLiteral("Transactions"));

    // "Issues" (hidden)
    auto* issues = Named(new QWidget, "tsIssues");
    {
        auto* l = new QVBoxLayout(issues);
        // A wrapping caption above a read-only log of the messages.
        auto* caption = Named(new QLabel(QStringLiteral("Any messages below indicate if the file you are trying to convert "
                                                  "needs to be adjusted to convert successfully.")),
                             "laIssues");
        caption->setWordWrap(true);
        l->addWidget(caption);
        auto* memo = Named(new QPlainTextEdit, "meIssues");
        memo->setReadOnly(true);
        l->addWidget(memo, 1);
    }
    pcMain->addTab(issues, QStringLiteral("Issues"));

    // "Source"
    pcSource = Named(new QTabWidget, "pcSource");
    // The source sub-tabs sit below their content.
    pcSource->setTabPosition(QTabWidget::South);
    CSVView = MakeTable("CSVView");
    CSVView->setModel(FSourceModel);
    CSVView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    CSVView->setSortingEnabled(true);
    CSVView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Unlike the other tables made by MakeTable, the source table shows its row header, so lines
    // of the file can be counted.
    CSVView->verticalHeader()->setVisible(true);
    pcSource->addTab(CSVView, QStringLiteral("Table View"));
    meFileSource = Named(new QPlainTextEdit, "meFileSource");
    meFileSource->setReadOnly(true);
    meFileSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    meFileSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meFileSource->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The style hint lets Qt fall back to a fixed-pitch font when no family is named "Monospace",
    // so the raw file's columns line up.
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    meFileSource->setFont(mono);
    pcSource->addTab(meFileSource, QStringLiteral("Raw View"));
    pcMain->addTab(pcSource, QStringLiteral("Source"));

    // "Log" (hidden)
    auto* log = Named(new QPlainTextEdit, "tsLog");
    log->setReadOnly(true);
    pcMain->addTab(log, QStringLiteral("Log"));

    // "Payee and Category Mapping"
    auto* mapping = Named(new QWidget, "tsMapping");
    {
        auto* l = new QVBoxLayout(mapping);
        l->setContentsMargins(2, 2, 2, 2);
        // The three mapping tables are stacked in a vertical splitter; their heights can be shared
        // out by hand, and none can collapse.
        FMappingSplitter = Named(new QSplitter(Qt::Vertical), "splMapping");
        PayeeMapping = MakeTable("PayeeMapping");
        PayeeMapping->setModel(FPayeeModel);
        PayeeCategoryMapping = MakeTable("PayeeCategoryMapping");
        PayeeCategoryMapping->setModel(FPayeeCategoryModel);
        CategoryMapping = MakeTable("CategoryMapping");
        CategoryMapping->setModel(FCategoryModel);
        for (QTableView* t : {PayeeMapping, PayeeCategoryMapping, CategoryMapping}) {
            // Columns share the whole width, so the input and output columns stay equally wide.
            t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
            t->setSelectionMode(QAbstractItemView::ExtendedSelection);
            // Editing starts on a double click, the platform edit key or any typed key.
            t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
            t->installEventFilter(this); // Delete removes the selected rows
            FMappingSplitter->addWidget(t);
        }
        FMappingSplitter->setChildrenCollapsible(false);
        l->addWidget(FMappingSplitter, 1);
        auto* forms = Named(new QLabel(QStringLiteral("Supported forms for \"Input\": Payee, Payee*, *Payee, *Payee*")),
                            "laSupportedForms");
        forms->setWordWrap(true);
        l->addWidget(forms);
    }
    pcMain->addTab(mapping, QStringLiteral("Payee and Category Mapping"));

    // Hides Issues (index 1) and Log (index 3); reordering the tabs above changes what these calls
    // hide.
    pcMain->setTabVisible(1, false);
    pcMain->setTabVisible(3, false);
    return pcMain;
}

// Right column: account boxes, the INTU.BID and OFX groups, then the option check boxes, all in a
// scroll area.
QWidget* TfmMain::BuildOutputPanel() {
    auto* panel = Named(new QWidget, "paOutput");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);

    paAccounts = Named(new QWidget, "paAccounts");
    // Kept as a member so account boxes can be added to this area after the window is built.
    FAccountsLayout = new QVBoxLayout(paAccounts);
    FAccountsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(paAccounts);

    auto* intu = Named(new QGroupBox(QStringLiteral("INTU.BID")), "gbINTUBID");
    {
        auto* form = new QFormLayout(intu);
        edINTUBID = Named(new QComboBox, "edINTUBID");
        // The box is editable but NoInsert: typing a value does not add it to the list. The list
        // holds at most 10 entries.
        edINTUBID->setEditable(true);
        edINTUBID->setInsertPolicy(QComboBox::NoInsert);
        edINTUBID->setMaxCount(10);
        form->addRow(Label(QStringLiteral("INTU.BID:"), "laINTUBID", edINTUBID), edINTUBID);
        btLookUpINTUBID = Named(new QPushButton(QStringLiteral("Look up")), "btLookUpINTUBID");
        btSetUSINTUBID = Named(new QPushButton(QStringLiteral("US")), "btSetUSINTUBID");
        btSetCanadaINTUBID = Named(new QPushButton(QStringLiteral("Canada")), "btSetCanadaINTUBID");
        form->addRow(btLookUpINTUBID);
        auto* regional = new QHBoxLayout;
        regional->addWidget(btSetUSINTUBID);
        regional->addWidget(btSetCanadaINTUBID);
        form->addRow(regional);
    }
    layout->addWidget(intu);

    auto* ofx = Named(new QGroupBox(QStringLiteral("OFX")), "gbOFX");
    {
        auto* form = new QFormLayout(ofx);
        // The items added here are bare currency codes. The delegate, owned by the box, adds
        // descriptions only to the shown text, so currentText() stays the code.
        edOFXCurrency = Named(new TCurrencyBox, "edOFXCurrency");
        edOFXCurrency->setItemDelegate(new TCurrencyItemDelegate(edOFXCurrency));
        QStringList codes;
        TCurrencyList::FillCurrencies(codes);
        edOFXCurrency->addItems(codes);
        edOFXCurrency->setMaxVisibleItems(20);
        ForceCurrency = Named(new QCheckBox(QStringLiteral("Force")), "ForceCurrency");
        auto* currencyRow = new QHBoxLayout;
        currencyRow->addWidget(edOFXCurrency, 1);
        currencyRow->addWidget(ForceCurrency);
        form->addRow(Label(QStringLiteral("Currency:"), "laOFXCurrency", edOFXCurrency), currencyRow);
        edOFXBalance = Named(new QLineEdit, "edOFXBalance");
        edOFXBalance->setAlignment(Qt::AlignRight);
        // An empty field shows "0.00" as a hint; the text itself stays empty.
        edOFXBalance->setPlaceholderText(QStringLiteral("0.00"));
        form->addRow(Label(QStringLiteral("End balance:"), "laOFXBalance", edOFXBalance), edOFXBalance);
        edOFXBankID = Named(new QLineEdit, "edOFXBankID");
        edOFXBankID->setToolTip(QStringLiteral("Try to enter bank id as 9 digits number (add leading zeros)"));
        form->addRow(Label(QStringLiteral("Bank ID:"), "laOFXBankID", edOFXBankID), edOFXBankID);
        cbBranchID = Named(new QComboBox, "cbBranchID");
        cbBranchID->setEditable(true);
        cbBranchID->setInsertPolicy(QComboBox::NoInsert);
        cbBranchID->setToolTip(QStringLiteral("Leave empty unless your software needs it"));
        form->addRow(Label(QStringLiteral("Branch ID:"), "laBranchID", cbBranchID), cbBranchID);
        cbOFXOutputEncoding = Named(new QComboBox, "cbOFXOutputEncoding");
        // First the entry that leaves the encoding to each save, then the encodings to choose.
        cbOFXOutputEncoding->addItem(TMainWorkflow::AutoOutputEncodingEntry());
        // Because the automatic entry comes first, the real encodings sit one index higher than in
        // OutputEncodings().
        cbOFXOutputEncoding->addItems(TMainWorkflow::OutputEncodings());
        form->addRow(Label(QStringLiteral("Encoding:"), "laOFXOutputEncoding", cbOFXOutputEncoding),
                     cbOFXOutputEncoding);
    }
    layout->addWidget(ofx);

    ckDeterministicReference = Named(new QCheckBox, "ckDeterministicReference");
    layout->addWidget(
        WrappingCheckBox(ckDeterministicReference, QStringLiteral("Generate the reference from date, amount, payee, check")));
    DuplicateMemoPayee = Named(new QCheckBox, "DuplicateMemoPayee");
    AllowEmptyName = Named(new QCheckBox, "AllowEmptyName");
    ckOpenAfterSave = Named(new QCheckBox, "ckOpenAfterSave");
    layout->addWidget(WrappingCheckBox(DuplicateMemoPayee, QStringLiteral("Get Memo from Name")));
    layout->addWidget(WrappingCheckBox(AllowEmptyName, QStringLiteral("Allow empty name")));
    layout->addWidget(WrappingCheckBox(ckOpenAfterSave, QStringLiteral("Open After Save")));

    // The settings of another output format: this program writes QBO only, so the panel stays
    // hidden; its captions are translated with the rest.
    auto* other = Named(new QWidget, "paOtherFormat");
    {
        auto* form = new QVBoxLayout(other);
        form->setContentsMargins(0, 0, 0, 0);
        // Each pair gives the label's object name and its caption; the labels carry no controls.
        for (const auto& [name, caption] :
             {std::pair{"laTarget", "Target:"}, std::pair{"laOtherAccountName", "Account Name:"},
              std::pair{"laOtherDateFormat", "Date Format:"}, std::pair{"laOtherDecimalSeparator", "Decimal Separator:"},
              std::pair{"laOtherMarkCleared", "Mark transactions as cleared"},
              std::pair{"laOtherMemoLimit", "Limit memo to 63 characters"}})
            form->addWidget(Named(new QLabel(QString::fromLatin1(caption)), name));
    }
    // Hidden together with all its labels, which are still created and named.
    other->setVisible(false);
    layout->addWidget(other);
    layout->addStretch(1);

    auto* scroll = Named(new QScrollArea, "paOutputContainer");
    scroll->setWidget(panel);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // The search is recursive, so every combo box in the panel, the currency box included, gets
    // compact sizing. It has to run after all boxes are added; a box added later would keep its
    // normal size.
    for (QComboBox* box : panel->findChildren<QComboBox*>())
        CompactComboBox(box);
    return scroll;
}

// addItem names each action and connects its reaction. It returns the action so a caller can
// change it further, as the Submit item is disabled.
void TfmMain::BuildMenus() {
    auto* file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("mnFile"));
    auto addItem = [this](QMenu* menu, const QString& caption, const char* name, auto reaction) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, reaction);
        return action;
    };
    // Load goes through Run; Save calls Convert directly.
    addItem(file, QStringLiteral("Load..."), "mnLoad", [this] { Run([this] { FWorkflow->Browse(); }); });
    addItem(file, QStringLiteral("Save..."), "mnSave", [this] { Convert(); });
    // Opens the profiles folder as a local file URL in the system's file browser.
    addItem(file, QStringLiteral("Open Mapping Folder"), "mnOpenMappingFolder",
            [this] { Dialogs().OpenUrl(QUrl::fromLocalFile(FWorkflow->ProfilesFolderPath())); });
    file->addSeparator();
    addItem(file, QStringLiteral("Exit"), "mnExit", [this] { close(); });

    menuBar()->addMenu(QStringLiteral("Edit"))->setObjectName(QStringLiteral("mnEdit"));

    auto* language = menuBar()->addMenu(QStringLiteral("Language"));
    language->setObjectName(QStringLiteral("mnLanguage"));
    FLanguageMenu = language;
    // The language items are added in front of the fixed items each time the menu opens.
    language->addSeparator()->setObjectName(QStringLiteral("mnLanguageSeparator"));
    addItem(language, QStringLiteral("Add/Edit translation..."), "mnAddEditTranslation", [this] { AddEditTranslation(); });
    // Submit starts disabled.
    addItem(language, QStringLiteral("Submit selected translation"), "mnSubmitTranslation", [this] { SubmitTranslation(); })
        ->setEnabled(false);
    // The menu is rebuilt every time it opens, so newly added translations appear without a
    // restart.
    connect(language, &QMenu::aboutToShow, this, &TfmMain::RebuildLanguageMenu);

    auto* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("mnHelp"));
    addItem(help, QStringLiteral("Online Help"), "mnOnlineHelp",
            [this] { Dialogs().OpenUrl(QUrl(FIdentity.HelpUrl)); });
    addItem(help, QStringLiteral("Check For Updates..."), "mnCheckForUpdates",
            [this] { RunUpdateCheck(FIdentity, this); });
    // About, the update check and online help all take their details from FIdentity.
    addItem(help, QStringLiteral("About"), "mnAbout", [this] { TfmAbout::ShowForm(FIdentity, this); });
}

} // namespace tallyrix
