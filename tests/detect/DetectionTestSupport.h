#pragma once

// What the detection tests share: the fixture, lines written inline, and the mapping as one text.

#include "../CorpusSupport.h"
#include "../parsing/FixedDateEnvironment.h"
#include "detect/Detection.h"

#include <QDir>
#include <QFileInfoList>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace tallyrix {

// Month-first US settings (list separator ","), "Parse as is" off before and after every test.
class DetectionTest : public FixedDateEnvironment {
protected:
    void SetUp() override {
        FixedDateEnvironment::SetUp();
        SetNoBodyDetection(false);
    }
    void TearDown() override {
        SetNoBodyDetection(false);
        FixedDateEnvironment::TearDown();
    }
};

inline QStringList Lines(std::initializer_list<const char*> lines) {
    QStringList list;
    for (const char* line : lines)
        list.append(QString::fromUtf8(line));
    return list;
}

inline TCSVConfig Detect(const QStringList& lines) {
    TCSVConfig config;
    DetectCSVConfig(lines, QStringLiteral("m/d/y"), config);
    return config;
}

// The mapped fields as one readable text, so that a failure shows the whole assignment.
inline std::string Mapping(const TCSVConfig& c) {
    QStringList parts;
    auto add = [&parts](const char* key, const QString& value) {
        if (!value.isEmpty()) parts.append(QString::fromLatin1(key) + u'=' + value);
    };
    add("DATE", c.DateField);
    add("MEMO", c.MemoField);
    add("CHECK", c.CheckField);
    add("AMOUNT", c.AmountField);
    add("IN", c.AmountInField);
    add("OUT", c.AmountOutField);
    add("NAME", c.NameField);
    add("BALANCE", c.BalanceField);
    add("COLUMNTYPE", c.ColumnTypeField);
    add("CLEAR", c.ClearedField);
    add("CURRENCY", c.CurrencyField);
    add("REFERENCE", c.ReferenceField);
    add("SPLIT1", c.Split1Field);
    add("SPLIT2", c.Split2Field);
    return parts.join(u' ').toStdString();
}

// The mapping the captions of one header line give (separated by ";" when it holds one, else ",").
inline std::string HeaderMapping(const char* line) {
    TCSVConfig config;
    ResetCSVConfig(config);
    const QString header = QString::fromUtf8(line);
    config.CFieldSeparator = header.contains(u';') ? u';' : u',';
    DetectColumnsFromHeader(QStringList{header}, config);
    return Mapping(config);
}

// The text exports of the statement corpus by name; none when the machine has no corpus.
inline QFileInfoList CorpusTextFiles() {
    const QString folder = corpus::Folder();
    if (folder.isEmpty()) return {};
    return QDir(folder + QStringLiteral("/files"))
        .entryInfoList({QStringLiteral("*.csv"), QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
}

} // namespace tallyrix
