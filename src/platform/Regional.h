#pragma once

#include <QChar>
#include <QString>

namespace tallyrix {

// Process-wide regional settings, read once from the user's locale and settable by tests (and by
// code that must change them for a while, such as the workbook reader with the short date pattern).
// The getters are cheap: they are read for every cell of every row.
class TRegional {
public:
    static QChar DecimalSeparator();
    static QChar ThousandSeparator();
    // ";" where the decimal separator is ",", else ",".
    static QChar ListSeparator();
    // Windows-style short date pattern, e.g. "M/d/yyyy", "dd.MM.yyyy", "yyyy-MM-dd".
    static QString ShortDatePattern();
    // The system ANSI code page: 1252, 1250, 1251, 1255 or 932 (see AnsiCodePageForLanguage).
    static int AnsiCodePage();
    // Language-dependent month names of the locale, 1-based month (long and abbreviated forms).
    static QString LongMonthName(int month);
    static QString ShortMonthName(int month);

    static void SetDecimalSeparator(QChar c);
    static void SetThousandSeparator(QChar c);
    static void SetListSeparator(QChar c);
    static void SetShortDatePattern(const QString& pattern);
    static void SetAnsiCodePage(int codePage);
    // Reads everything again from the locale named (e.g. "de_DE"); empty = the user's locale.
    static void LoadFromLocale(const QString& localeName = QString());

    // ANSI code page that Windows gives a locale of this language (QLocale::Language value).
    static int AnsiCodePageForLanguage(int qlocaleLanguage);
    // Converts a Qt date format to the Windows picture notation; the letters in use are the same.
    static QString WindowsDatePattern(const QString& qtFormat);
};

} // namespace tallyrix
