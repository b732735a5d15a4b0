/*
 * Keeps one process-wide set of regional settings that static getters read and setters change. The
 * set is built from the system locale on the first call of any member, and fillFrom derives every
 * field from a QLocale, including the ANSI code page and the Windows-style date pattern. A setter
 * writes the same shared object that the getters read, so a change is seen by every later caller
 * until LoadFromLocale rebuilds all fields.
 */
#include "platform/Regional.h"

#include <QLocale>

namespace tallyrix {

namespace {

// The defaults are never seen through the getters: state() fills the object from the system locale
// before it returns it. Index 0 of each month array holds January.
struct RegionalState {
    QChar decimal{'.'};
    QChar thousand{','};
    QChar list{','};
    QString shortDate{"M/d/yyyy"};
    int ansiCodePage{1252};
    QString longMonths[12];
    QString shortMonths[12];
};

void fillFrom(RegionalState& s, const QLocale& givenLocale) {
    // The "C" locale of a bare Linux process stands for the default US English settings.
    const QLocale locale =
        givenLocale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : givenLocale;
    const QString dec = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // Only the first character of the locale's separator is kept, and an empty one falls back to
    // the US character.
    s.decimal = dec.isEmpty() ? QChar('.') : dec.at(0);
    s.thousand = group.isEmpty() ? QChar(',') : group.at(0);
    // The list separator follows the decimal separator at load time only, e.g. de_DE has decimal
    // ',' and so list ';'. A later SetDecimalSeparator leaves the list separator as it was.
    s.list = s.decimal == QChar(',') ? QChar(';') : QChar(',');
    s.shortDate = TRegional::WindowsDatePattern(locale.dateFormat(QLocale::ShortFormat));
    s.ansiCodePage = TRegional::AnsiCodePageForLanguage(locale.language());
    for (int m = 1; m <= 12; ++m) {
        s.longMonths[m - 1] = locale.monthName(m, QLocale::LongFormat);
        s.shortMonths[m - 1] = locale.monthName(m, QLocale::ShortFormat);
    }
}

// Every getter and setter goes through here, so the first call of any of them reads the system
// locale once. Later calls return the same object.
RegionalState& state() {
    static RegionalState s = [] {
        RegionalState init;
        fillFrom(init, QLocale::system());
        return init;
    }();
    return s;
}

} // namespace

QChar TRegional::DecimalSeparator() {
    return state().decimal;
}
QChar TRegional::ThousandSeparator() {
    return state().thousand;
}
QChar TRegional::ListSeparator() {
    return state().list;
}
QString TRegional::ShortDatePattern() {
    return state().shortDate;
}
int TRegional::AnsiCodePage() {
    return state().ansiCodePage;
}

// A month outside 1..12, such as 0 or 13, gives an empty string rather than an out-of-range read.
QString TRegional::LongMonthName(int month) {
    return month >= 1 && month <= 12 ? state().longMonths[month - 1] : QString();
}

QString TRegional::ShortMonthName(int month) {
    return month >= 1 && month <= 12 ? state().shortMonths[month - 1] : QString();
}

void TRegional::SetDecimalSeparator(QChar c) {
    state().decimal = c;
}
void TRegional::SetThousandSeparator(QChar c) {
    state().thousand = c;
}
void TRegional::SetListSeparator(QChar c) {
    state().list = c;
}
void TRegional::SetShortDatePattern(const QString& pattern) {
    state().shortDate = pattern;
}
void TRegional::SetAnsiCodePage(int codePage) {
    state().ansiCodePage = codePage;
}

// Overwrites every field, including values set through the setters since the last load. A name
// QLocale does not recognise yields the "C" locale, which fillFrom maps to US English.
void TRegional::LoadFromLocale(const QString& localeName) {
    fillFrom(state(), localeName.isEmpty() ? QLocale::system() : QLocale(localeName));
}

// A language not listed in the switch, whatever the int, falls to the default 1252.
int TRegional::AnsiCodePageForLanguage(int qlocaleLanguage) {
    switch (static_cast<QLocale::Language>(qlocaleLanguage)) {
    // Central European
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
    case QLocale::Bosnian:
    case QLocale::LowerSorbian:
    case QLocale::UpperSorbian:
    case QLocale::Turkmen:
        return 1250;
    // Cyrillic
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Serbian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Tatar:
    case QLocale::Bashkir:
    case QLocale::Mongolian:
    case QLocale::Tajik:
        return 1251;
    case QLocale::Hebrew:
        return 1255;
    case QLocale::Japanese:
        return 932;
    default:
        return 1252;
    }
}

// Only single quotes are dropped, so "d 'de' MMMM" becomes "d de MMMM". Every other character,
// letter or not, is copied unchanged.
QString TRegional::WindowsDatePattern(const QString& qtFormat) {
    // Qt and Windows both write d/dd, M/MM, yy/yyyy; Qt's quoted literals lose their quotes.
    QString out;
    out.reserve(qtFormat.size());
    for (QChar c : qtFormat)
        if (c != QLatin1Char('\'')) out += c;
    return out;
}

} // namespace tallyrix
