#pragma once

// Shared by the mapping tests: short constructors of texts and lists (and, from the shared test
// support, readable failure output for Qt's text types).

#include "ConversionTestSupport.h"

#include <QString>
#include <QStringList>
#include <initializer_list>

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
