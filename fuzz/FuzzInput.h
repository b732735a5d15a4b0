#pragma once

// Shared by the fuzz targets: the input text split into lines at CR, LF and CR LF. Unlike the
// source reader it keeps NUL characters, so that they reach the code under test.

#include <QString>
#include <QStringList>

inline void AppendFuzzLines(const QString& text, QStringList& lines) {
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\r') continue;
        lines.append(text.mid(start, i - start));
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
}
