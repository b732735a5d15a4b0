#pragma once

// Shared by the tests of the main window and of its workflow: readable failure output for Qt's
// text types (found by argument-dependent lookup in the global namespace), and a fixture that runs
// each test on the fixed date, with fresh account registries and writer settings, the Western code
// page and a settings folder of its own.

#include "../parsing/FixedDateEnvironment.h"

#include "model/ParsedAccount.h"
#include "platform/Regional.h"
#include "qbo/OFXParser.h"
#include "settings/Storage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "[" << list.join(QStringLiteral(" | ")).toStdString() << "]";
}

namespace tallyrix {

class ConversionFixture : public FixedDateEnvironment {
protected:
    void SetUp() override {
        FixedDateEnvironment::SetUp();
        ReleaseModelRegistries();
        TOFXParser::ResetSettings();
        TRegional::SetAnsiCodePage(1252);
        ASSERT_TRUE(FDir.isValid());
        FMaker = FDir.path() + QStringLiteral("/Korvane/");
        QDir().mkpath(FMaker);
    }
    void TearDown() override {
        FStore.Close();
        ReleaseModelRegistries();
        TOFXParser::ResetSettings();
        FixedDateEnvironment::TearDown();
    }

    // Writes bytes to the file name (which may name folders) below the temporary folder.
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = FDir.path() + u'/' + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir FDir;
    QString FMaker; // the settings folder: Tallyrix.ini, the profiles, language files
    TStorage FStore;
};

} // namespace tallyrix
