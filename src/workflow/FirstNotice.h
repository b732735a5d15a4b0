#pragma once

// The text of the notice shown at the first idle moment of the very first start.

#include <QDate>
#include <QStringList>

namespace tallyrix {

class TFirstNoticeText {
public:
    // The notice's thirteen lines in order; the third names today as YYYY-MMM-DD (four-digit
    // year, the locale's short month name, two-digit day).
    static QStringList Lines(const QDate& today);
    // The lines joined with line breaks, as the notice's rich-text view shows them.
    static QString Html(const QDate& today);
};

} // namespace tallyrix
