// TMainWorkflow's construction, the lists of the window's choice boxes and the helpers its
// operations share. The operations live in MainWorkflowLoading.cpp (reading sources, parsing,
// profiles), MainWorkflowGrid.cpp (grid rows and source table), MainWorkflowConvert.cpp (the QBO
// file), MainWorkflowCommandLine.cpp (the quiet conversion) and MainWorkflowSettings.cpp (the
// persisted settings).

#include "workflow/MainWorkflow.h"

#include "model/ParsedTransaction.h"
#include "workflow/MainMessage.h"
#include "workflow/PayeeCleanupAhead.h"

namespace tallyrix {

TMainWorkflow::TMainWorkflow(IMainView& view) : FView(view) {
    ResetCSVConfig(conf);
}

TMainWorkflow::~TMainWorkflow() {
    // The transactions belong to the window; their accounts stay in the registry.
    FRows.clear();
    FTransactions.clear();
    FOwned.clear();
}

// --- Lists ----------------------------------------------------------------------------------------

const QStringList& TMainWorkflow::InputDateFormats() {
    static const QStringList list = {QStringLiteral("M/D/Y"), QStringLiteral("D/M/Y"),
                                     QStringLiteral("Y/M/D")};
    return list;
}

const QStringList& TMainWorkflow::InputEncodings() {
    static const QStringList list = {QStringLiteral("[auto]"),  QStringLiteral("Western (ANSI)"),
                                     QStringLiteral("UTF8"),    QStringLiteral("Unicode"),
                                     QStringLiteral("Polish"),  QStringLiteral("Hebrew"),
                                     QStringLiteral("Japanese")};
    return list;
}

const QStringList& TMainWorkflow::ShowDatesFormats() {
    static const QStringList list = {QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"),
                                     QStringLiteral("YYYY-MM-DD"), QStringLiteral("DD.MM.YYYY")};
    return list;
}

const QStringList& TMainWorkflow::OutputEncodings() {
    static const QStringList list = {QStringLiteral("Western"), QStringLiteral("Unicode"),
                                     QStringLiteral("Hebrew"), QStringLiteral("Japanese")};
    return list;
}

QString TMainWorkflow::AutoOutputEncodingEntry() {
    return u'[' + QString(kAutoOutputEncoding) + u']';
}

QString TMainWorkflow::FileNamePlaceholder() {
    return QStringLiteral("Type a file name here or browse and load...");
}

// --- Shared helpers -------------------------------------------------------------------------------

void TMainWorkflow::SetHelpText(const QString& text) {
    FHelpText = text;
    FView.SetHelpText(text);
}

void TMainWorkflow::UpdateAvailableControls() {
    FReviewMappingEnabled = !FLoadList.isEmpty();
}

QString TMainWorkflow::FileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString TMainWorkflow::FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace tallyrix
