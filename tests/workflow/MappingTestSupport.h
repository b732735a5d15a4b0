#pragma once

// Shared by the mapping tests: short constructors of texts and lists (and, from the shared test
// support, readable failure output for Qt's text types).

#include "ConversionTestSupport.h"
#include "workflow/MainWorkflow.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>

namespace mappingtest {

inline QString Q(const char* s) {
    return QString::fromUtf8(s);
}

inline QStringList L(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* s : items)
        list.append(QString::fromUtf8(s));
    return list;
}

} // namespace mappingtest

namespace tallyrix {

// A workflow started on the fixture's settings file, answering to a view of the test's own.
template <typename TView> class WorkflowFixture : public ConversionFixture {
protected:
    void SetUp() override {
        ConversionFixture::SetUp();
        if (HasFatalFailure()) return;
        FStore.AssignFile(FMaker + QStringLiteral("Tallyrix.ini"));
        FWork = std::make_unique<TMainWorkflow>(FView);
        FWork->StartUp(FStore, FMaker, QString());
    }
    void TearDown() override {
        FWork.reset();
        ConversionFixture::TearDown();
    }

    TView FView;
    std::unique_ptr<TMainWorkflow> FWork;
};

} // namespace tallyrix
