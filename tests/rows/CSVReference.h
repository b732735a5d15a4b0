#pragma once

// Plain, slow statements of the line splitter and of the column naming, position by position and
// pair by pair, to check the fast versions against (tests and the fuzzer). They leave the date
// parser's state alone.

#include <QString>
#include <QStringList>

namespace tallyrix::reference {

inline QString trimLow(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

inline QString finishCell(QString field) {
    field = trimLow(field);
    while (field.size() >= 3 && field.startsWith(u'"') && field.endsWith(u'"'))
        field = field.mid(1, field.size() - 2);
    return trimLow(field);
}

// Scans positions 0 to the untrimmed length - 1; a position past the trimmed text holds no
// character (-1).
inline QStringList SplitLine(const QString& line, QChar separator) {
    QStringList cells;
    const qsizetype scan = line.size();
    QString t = trimLow(line);
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"')) {
        const QString inner = t.mid(1, t.size() - 2);
        if (inner.contains(separator) && !inner.contains(u'"')) t = inner;
    }
    auto at = [&](qsizetype i) -> int {
        if (i >= t.size()) return -1;
        const char16_t c = t[i].unicode();
        return (c == 0x00A0 || c == 0xC2A0) ? u' ' : c;
    };
    const int sep = separator.unicode();
    bool inQuotes = false;
    bool lastEndedAtSeparator = false;
    QString field;
    for (qsizetype i = 0; i < scan; ++i) {
        const int c = at(i);
        lastEndedAtSeparator = false;
        if (c == u'"') {
            if (!inQuotes) {
                inQuotes = true;
            } else if (at(i + 1) == u'"' && i + 1 < scan) {
                field += u'"';
                ++i;
            } else {
                inQuotes = false;
            }
        } else if (c == sep && !inQuotes) {
            cells.append(finishCell(field));
            field.clear();
            lastEndedAtSeparator = i == scan - 1;
        } else if (c >= 0) {
            field += QChar(char16_t(c));
        }
    }
    if (scan == 0) return cells;
    if (lastEndedAtSeparator)
        cells.append(QString());
    else
        cells.append(finishCell(field));
    return cells;
}

// Every later name equal to name i (trimmed, ignoring case) gets its 0-based position appended.
inline void MakeUnique(QStringList& names) {
    for (qsizetype i = 0; i < names.size(); ++i)
        for (qsizetype c = i + 1; c < names.size(); ++c)
            if (trimLow(names[c]).compare(trimLow(names[i]), Qt::CaseInsensitive) == 0)
                names[c] += QString::number(c);
}

// Column names as the record describes them, from the reference splitter.
inline bool ColumnNames(const QStringList& lines, QStringList& names, int startLineSetting, bool hasHeader,
                        QChar separator) {
    names.clear();
    const qsizetype startLine = startLineSetting < 1 ? 1 : startLineSetting;
    if (lines.size() < startLine) return false;
    const QStringList cells = SplitLine(lines[startLine - 1], separator);
    for (qsizetype i = 0; i < cells.size(); ++i)
        names.append(hasHeader && !cells[i].isEmpty() ? cells[i] : QStringLiteral("Field%1").arg(i + 1));
    if (lines.size() > startLine + 1) {
        const QStringList next = SplitLine(lines[startLine], separator);
        while (names.size() < next.size())
            names.append(QStringLiteral("Field%1").arg(names.size() + 1));
    }
    MakeUnique(names);
    return true;
}

} // namespace tallyrix::reference
