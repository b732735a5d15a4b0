#pragma once

// Shared by the mapping tests: readable failure output for Qt's text types (found by
// argument-dependent lookup in the global namespace; internal linkage so that other test files may
// print them their own way) and short constructors of texts and lists.

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <ostream>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "[" << list.join(QStringLiteral(" | ")).toStdString() << "]";
}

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
