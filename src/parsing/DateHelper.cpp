#include "parsing/DateHelper.h"

#include "parsing/MatchHelper.h"
#include "parsing/TextScan.h"
#include "platform/Clock.h"
#include "platform/Regional.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace tallyrix {

using namespace textscan;

namespace {

// "below N": an integer below N; a text that is no integer reads as 99.
bool below(QStringView s, int n) {
    return readIntDef(s, 99) < n;
}

const QString kMonthKeywords = QStringLiteral(
    "\"JAN\",\"FEB\",\"MAR\",\"APR\",\"MAY\",\"JUN\",\"JUL\",\"AUG\",\"SEP\",\"OCT\",\"NOV\",\"DEC\"");

// A part is a month when, in English, it is one of the twelve three-letter abbreviations once
// punctuation and blanks are gone. Upper-casing never shortens a text, so a part that keeps more
// than three characters after that removal cannot be one and is not handed to the matcher.
bool isMonth(QStringView part) {
    auto tooLong = [](QStringView text) {
        int kept = 0;
        for (QChar c : text)
            if (!TMatchHelper::IsDroppedFromValue(c) && ++kept > 3) return true;
        return false;
    };
    // Without a foreign month word in it the part stays as it is.
    if (g_precheck && !detail::MonthWordPossible(maskOf(part)) && tooLong(part)) return false;
    const QString english = TDateHelper::MonthToEnglish(part.toString());
    if (tooLong(english)) return false;
    return TMatchHelper::Match(english, kMonthKeywords, true, false, QString());
}

bool monthOrBelow13(QStringView part) {
    return isMonth(part) || below(part, 13);
}

// ---------------------------------------------------------------------------------------------
// Fixed word lists.

constexpr std::array<Pat, 7> kLongDays = {P(u"MONDAY"), P(u"TUESDAY"),  P(u"WEDNESDAY"), P(u"THURSDAY"),
                                          P(u"FRIDAY"), P(u"SATURDAY"), P(u"SUNDAY")};
constexpr std::array<Pat, 7> kShortDays = {P(u"MON"), P(u"TUE"), P(u"WED"), P(u"THU"),
                                           P(u"FRI"), P(u"SAT"), P(u"SUN")};
constexpr std::array<Pat, 17> kTimeZones = {
    P(u"AST"),  P(u"EST"),  P(u"EDT"), P(u"CST"),  P(u"CDT"),  P(u"MST"), P(u"MDT"), P(u"PST"), P(u"PDT"),
    P(u"AKST"), P(u"AKDT"), P(u"HST"), P(u"HAST"), P(u"HADT"), P(u"SST"), P(u"SDT"), P(u"CHST")};

const char16_t* const kEnglishShortMonths[12] = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                                 u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};
const char16_t* const kEnglishLongMonths[12] = {u"JANUARY",   u"FEBRUARY", u"MARCH",    u"APRIL",
                                                u"MAY",       u"JUNE",     u"JULY",     u"AUGUST",
                                                u"SEPTEMBER", u"OCTOBER",  u"NOVEMBER", u"DECEMBER"};

// ---------------------------------------------------------------------------------------------
// Module state.

struct DateState {
    QString preferred;
    QString confirmed;
    bool dotSeparator = true;
    int defaultYear = 0;
    int currentYear = 0;
    bool separatorsBuilt = false;
    QStringList separators;
    QStringList defaultFormats{QStringLiteral("m/d/y"), QStringLiteral("d/m/y"), QStringLiteral("y/m/d")};
    QString systemShortMonths[12];
    QString systemLongMonths[12];
    std::uint64_t confirmations = 0;
};

void initialize(DateState& s);

// Initialised on first use; the flag is set before the initialisation so that it may call back.
DateState& state() {
    static DateState s;
    static bool initialized = false;
    if (!initialized) {
        initialized = true;
        initialize(s);
    }
    return s;
}

// The separator of the system's short date pattern: its first character that is not a letter.
QString systemDateSeparator() {
    const QString pattern = TRegional::ShortDatePattern();
    for (QChar c : pattern)
        if (!c.isLetter()) return QString(c);
    return QStringLiteral("/");
}

// Steps of the parse that act on the working text. The comments describe each step's effect.

// Cuts a trailing time: the ":" first seen within three characters after the last blank or "T"
// before it ends the date there.
void cutTime(Work& w) {
    const QString& t = w.w;
    qsizetype remembered = -1;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u':') {
            colon = i;
            break;
        }
        if (c == u' ' || c == u'T') remembered = i;
    }
    if (colon < 0 || colon - remembered > 3) return;
    w.set(remembered < 0 ? QString() : t.left(remembered));
}

// Replaces an hh:mm:ss clock time by one blank.
void removeClockTime(Work& w) {
    const QString& t = w.w;
    const qsizetype p = w.indexOf(u':');
    if (p < 0 || p + 3 >= t.size() || t.at(p + 3) != u':' || t.indexOf(u':', p + 1) != p + 3) return;
    auto twoAt = [&](qsizetype start) {
        // Positions before the start of the text are read from its start, as a substring of a
        // text clamps its start.
        start = std::max<qsizetype>(start, 0);
        return QStringView(t).mid(start, 2);
    };
    if (readIntDef(twoAt(p - 2), -1) < 0 || readIntDef(twoAt(p + 1), -1) < 0 ||
        readIntDef(twoAt(p + 4), -1) < 0)
        return;
    const qsizetype start = std::max<qsizetype>(p - 2, 0);
    const qsizetype end = std::min<qsizetype>(p + 6, t.size());
    QString r = t;
    r.replace(start, end - start, QStringLiteral(" "));
    w.set(std::move(r));
}

void replaceBlanksBySlash(Work& w) {
    w.replaceAll(P(u" "), u"/");
}

// Dots, then blanks, become field separators when the parts around them look like date fields.
void separatorsFromDotsAndBlanks(Work& w, bool dotFlag) {
    {
        const QString& t = w.w;
        const qsizetype p = w.indexOf(u'.');
        if (p >= 1 && !w.has(u'/') && !w.has(u',')) {
            const QStringView a = QStringView(t).left(p);
            if (isMonth(a) || (below(a, 13) && dotFlag)) {
                const QStringView rest = trimLow(QStringView(t).mid(p + 2));
                if (readIntDef(rest, 0) < 32) w.replaceAll(P(u"."), u"/");
            }
        }
    }
    // Three rules on the parts around the first blank. Once one of them turns the blanks into
    // slashes the others find no blank, so the parts are the same for all three.
    const qsizetype p = w.indexOf(u' ');
    if (p >= 1) {
        const QString t = w.w;
        const QStringView a = QStringView(t).left(p);
        const QStringView b = QStringView(t).mid(p + 1);
        int aMonth = -1, bMonth = -1; // "a month or below 13", worked out when first needed
        auto aIs = [&] { return aMonth < 0 ? (aMonth = monthOrBelow13(a)) : aMonth; };
        auto bIs = [&] { return bMonth < 0 ? (bMonth = monthOrBelow13(b)) : bMonth; };
        bool slashes = false;
        if (!w.has(u'/') && !w.has(u',')) slashes = bIs() && (b.indexOf(u' ') >= 1 || below(a, 32));
        if (!slashes) {
            const qsizetype q = b.indexOf(u' ');
            slashes = q >= 0 && aIs() && readIntDef(b.mid(q + 1), 0) > 0;
        }
        if (!slashes) slashes = (aIs() && below(b, 32)) || (bIs() && below(a, 32));
        if (slashes) replaceBlanksBySlash(w);
    }
    w.removeAll(P(u" "));
}

// Digits (1), separators (0) and anything else (2): a "/" goes between a digit and a letter.
int charClass(char16_t u) {
    if (u >= u'0' && u <= u'9') return 1;
    if (u == u' ' || u == u',' || u == u'-' || u == u'.' || u == u'/') return 0;
    return 2;
}

QString splitDigitsFromLetters(const QString& t) {
    qsizetype inserts = 0;
    int previous = 0;
    for (QChar c : t) {
        const int k = charClass(c.unicode());
        inserts += previous > 0 && k > 0 && k != previous;
        previous = k;
    }
    if (inserts == 0) return t;
    QString out(t.size() + inserts, Qt::Uninitialized);
    QChar* d = out.data();
    previous = 0;
    for (QChar c : t) {
        const int k = charClass(c.unicode());
        if (previous > 0 && k > 0 && k != previous) *d++ = u'/';
        *d++ = c;
        previous = k;
    }
    return out;
}

// Splits at "/", control characters (NUL included) also separating; an empty field between two
// slashes counts, as does one after a final slash. Returns the number of fields; the first three
// are kept.
int splitFields(const QString& t, std::array<QStringView, 3>& fields) {
    const QChar* p = t.constData();
    const QChar* const end = p + t.size();
    auto isLow = [](const QChar* c) { return c->unicode() <= 0x20; };
    int count = 0;
    auto add = [&](QStringView f) {
        if (count < 3) fields[count] = f;
        ++count;
    };
    while (p < end && isLow(p))
        ++p;
    while (p < end) {
        const QChar* start = p;
        while (p < end && p->unicode() > 0x20 && *p != u'/')
            ++p;
        add(QStringView(start, p - start));
        while (p < end && isLow(p))
            ++p;
        if (p < end && *p == u'/') {
            if (p + 1 == end) add(QStringView());
            ++p;
            while (p < end && isLow(p))
                ++p;
        }
    }
    return count;
}

double oleFromDate(const QDate& d) {
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    return static_cast<double>(d.toJulianDay() - epoch);
}

void initialize(DateState& s) {
    const int year = TClock::Now().date().year();
    s.currentYear = year;
    s.defaultYear = year;
    s.separatorsBuilt = false;
    s.separators.clear();
    s.dotSeparator = true;
    for (int m = 0; m < 12; ++m) {
        s.systemShortMonths[m] = upperSimple(TRegional::ShortMonthName(m + 1));
        s.systemLongMonths[m] = upperSimple(TRegional::LongMonthName(m + 1));
    }
    s.preferred.clear();
    s.confirmed.clear();
    const QString pattern = TRegional::ShortDatePattern();
    if (pattern.startsWith(u'y', Qt::CaseInsensitive))
        TDateHelper::SetPreferredDateFormat(QStringLiteral("M/D/Y"));
    else
        TDateHelper::SetPreferredDateFormat(pattern);
}

} // namespace

namespace detail {
void SetDatePatternPrecheck(bool enabled) {
    g_precheck = enabled;
}

TDateReadingState DateReadingState() {
    const DateState& s = state();
    return {s.preferred, s.dotSeparator, s.defaultYear, s.currentYear};
}

bool HoldsNonZeroDigit(QStringView s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= u'1' && c.unicode() <= u'9'; });
}

bool KnownNoDate(QStringView s) {
    if (!HoldsNonZeroDigit(s)) return true;
    if (s.size() == 6 || s.size() == 8) return false;
    const auto digit = [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; };
    return std::all_of(s.begin(), s.end(), digit);
}

std::uint64_t DateConfirmationCount() {
    return state().confirmations;
}
} // namespace detail

void TDateHelper::Initialize() {
    initialize(state());
}

const QStringList& TDateHelper::GetDefaultDateFormats() {
    return state().defaultFormats;
}

const QStringList& TDateHelper::GetDateSeparators() {
    DateState& s = state();
    if (!s.separatorsBuilt) {
        s.separators.clear();
        auto add = [&](const QString& sep) {
            if (!s.separators.contains(sep)) s.separators.append(sep);
        };
        add(systemDateSeparator());
        add(QStringLiteral("/"));
        add(QStringLiteral("-"));
        if (s.dotSeparator) add(QStringLiteral("."));
        add(QStringLiteral("'"));
        s.separatorsBuilt = true;
    }
    return s.separators;
}

int TDateHelper::GetDateFormatIndex(const QString& aShortDateFormat) {
    const QString& f = aShortDateFormat.isEmpty() ? state().preferred : aShortDateFormat;
    if (f.isEmpty()) return -1;
    switch (f.at(0).toLower().unicode()) {
    case u'm':
        return 0;
    case u'd':
        return 1;
    case u'y':
        return 2;
    default:
        return -1;
    }
}

QString TDateHelper::GetDateFormatByIndex(int i, const QStringList* list) {
    const QStringList& l = list && !list->isEmpty() ? *list : GetDefaultDateFormats();
    if (i < 0) i = 0;
    return i < l.size() ? l.at(i) : QString();
}

QString TDateHelper::GetCurrentDateFormat() {
    return GetDateFormatByIndex(GetDateFormatIndex(state().preferred));
}

void TDateHelper::SetPreferredDateFormat(const QString& s) {
    DateState& st = state();
    const int index = GetDateFormatIndex(s);
    st.preferred = GetDateFormatByIndex(index < 0 ? 0 : index);
    st.confirmed = st.preferred;
}

void TDateHelper::SetConfirmedDateFormat(const QString& s) {
    DateState& st = state();
    st.confirmed = s;
    ++st.confirmations;
}
QString TDateHelper::ConfirmedDateFormat() {
    return state().confirmed;
}

bool TDateHelper::RescanNeeded() {
    DateState& s = state();
    return GetDateFormatIndex(s.preferred) != GetDateFormatIndex(s.confirmed);
}

void TDateHelper::SetConfirmedAsPreferredDateFormat() {
    DateState& s = state();
    s.preferred = s.confirmed;
}

void TDateHelper::ConsiderDotAsSeparator(bool value) {
    DateState& s = state();
    s.dotSeparator = value;
    s.separatorsBuilt = false;
    s.separators.clear();
}

bool TDateHelper::IsDotConsideredAsSeparator() {
    return state().dotSeparator;
}

int TDateHelper::DefaultYearToUse() {
    return state().defaultYear;
}
void TDateHelper::SetDefaultYearToUse(int year) {
    state().defaultYear = year;
}
void TDateHelper::InitCurrentYear() {
    state().currentYear = TClock::Now().date().year();
}
int TDateHelper::CurrentYear() {
    return state().currentYear;
}

int TDateHelper::LocateMonth(const QString& s) {
    const QString t = upperSimple(trimLow(MonthToEnglish(s)).toString());
    if (t.size() < 3) return 0;
    const DateState& st = state();
    for (int n = 0; n < 12; ++n) {
        if (QStringView(kEnglishShortMonths[n]).startsWith(t) ||
            QStringView(kEnglishLongMonths[n]).startsWith(t) || st.systemShortMonths[n].startsWith(t) ||
            st.systemLongMonths[n].startsWith(t))
            return n + 1;
    }
    return 0;
}

QString TDateHelper::NormalizeDateFormat(const QString& s) {
    QString out;
    out.reserve(s.size() * 3);
    for (QChar c : s) {
        if (c == u'"') continue;
        switch (c.toUpper().unicode()) {
        case u'D':
        case u'M':
        case u'Y':
            out += c;
            break;
        default:
            out += u'"';
            out += c;
            out += u'"';
        }
    }
    return out;
}

bool TDateHelper::IsDate(const QString& s, bool ignorealphas) {
    (void)ignorealphas;
    double d;
    return ConvertDate(s, d, 0);
}

bool TDateHelper::ConvertDate(const QString& s, double& aDate, int YearToUse) {
    return ConvertDate(s, aDate, GetCurrentDateFormat(), YearToUse);
}

bool TDateHelper::ConvertDate(const QString& s, double& aDate, const QString& aDateFormat, int YearToUse) {
    DateState& st = state();
    aDate = 0;
    // The longest date with weekday, month name, time and zone stays far below this; a longer
    // text is judged by its length before it is copied for the tests below.
    constexpr qsizetype kMaxDateTextLength = 128;
    if (s.size() > kMaxDateTextLength && QStringView(s).trimmed().size() > kMaxDateTextLength) return false;
    // Every step below only removes or replaces characters with others that are not digits, and
    // the screening further down wants a digit from 1 to 9: a text without one (most words a
    // payee cleanup asks about) is no date, known before it is copied and upper-cased.
    if (!detail::HoldsNonZeroDigit(s)) return false;

    Work w;
    w.set(upperSimple(s));
    if (w.contains(P(u"BALANCE"))) return false;
    if (YearToUse == 0) YearToUse = st.defaultYear;
    const QString format = aDateFormat.isEmpty() ? st.preferred : aDateFormat;

    // Time, time zones and noise.
    cutTime(w);
    {
        const qsizetype blank = w.indexOf(u' ');
        const qsizetype paren = w.indexOf(u'(');
        const qsizetype utc = w.find(P(u"UTC"));
        if (blank >= 0 && paren > blank && utc > paren) w.set(w.w.left(blank));
    }
    for (std::size_t d = 0; d < kLongDays.size(); ++d) {
        w.removeFirst(kLongDays[d]);
        w.removeFirst(kShortDays[d]);
    }
    {
        const QStringView trimmed = trimLow(w.w);
        if (trimmed.size() != w.w.size()) w.set(trimmed.toString());
    }
    removeClockTime(w);
    for (const Pat& zone : kTimeZones)
        w.replaceFirst(zone, u" ");
    w.removeAll(P(u"#"));
    w.replaceFirst(P(u" - "), u"/");
    w.replaceFirst(P(u"-"), u"/");
    w.replaceFirst(P(u"/ "), u"/");
    w.removeFirst(P(u"ST"));
    w.replaceAll(P(u"DE C"), u"DEC");
    w.removeFirst(P(u"DE "));
    w.removeFirst(P(u"ND"));
    w.removeFirst(P(u"RD"));
    w.removeFirst(P(u"THURSDAY"));
    w.removeFirst(P(u"THUR"));
    w.removeFirst(P(u"THU"));
    w.removeFirst(P(u"TH"));
    w.replaceFirst(P(u"' "), u"/");
    w.replaceFirst(P(u"'"), u"/");
    w.replaceFirst(P(u"'"), u"/");
    w.removeAll(P(u"\u00c2"));
    w.removeAll(P(u"\u00a0"));
    w.removeAll(P(u"*"));
    w.replaceAll(P(u", "), u",");

    // Blanks and dots into separators.
    separatorsFromDotsAndBlanks(w, st.dotSeparator);

    // A range within one month ('MAY5/MAY10') keeps its start.
    {
        const qsizetype p = w.indexOf(u'/');
        if (p >= 4 && p <= 6) {
            const QStringView head = QStringView(w.w).left(3);
            if (head == QStringView(w.w).mid(p + 1, 3) && isMonth(head)) w.set(w.w.left(p));
        }
    }

    // Screening: a currency sign or plus before the first significant digit, or no such digit.
    {
        bool digit = false;
        for (QChar c : w.w) {
            const char16_t u = c.unicode();
            if (u >= u'1' && u <= u'9') {
                digit = true;
                break;
            }
            if (u == u'$' || u == u'+' || u == 0x80 || u == 0xA3 || u == 0xA4 || u == 0xA5) return false;
        }
        if (!digit) return false;
    }
    if (w.w.startsWith(QStringLiteral("BALANCE"))) return false;

    // Slash-separated fields.
    w.set(MonthToEnglish(w.w));
    w.set(splitDigitsFromLetters(w.w));
    if (!st.dotSeparator && w.has(u'.')) return false;
    w.replaceAll(P(u", "), u"/");
    w.replaceAll(P(u","), u"/");
    for (const QString& sep : GetDateSeparators()) {
        if (sep.isEmpty() || sep == QStringLiteral("/") || !w.mayHave(sep.at(0).unicode()) ||
            !w.w.contains(sep))
            continue;
        w.w.replace(sep, QStringLiteral("/"));
        w.refresh();
    }
    if (w.w.size() == 8 && !w.has(u'/') && readIntDef(QStringView(w.w).left(4), 0) > 1900)
        w.set(w.w.left(4) + u'/' + w.w.mid(4, 2) + u'/' + w.w.mid(6, 2));

    std::array<QStringView, 3> f;
    const int count = splitFields(w.w, f);
    QString yearText;
    if (count == 2) {
        if (YearToUse <= 0) return false;
        yearText = QString::number(YearToUse);
        f[2] = yearText;
    } else if (count != 3) {
        const QStringView t(w.w);
        if (t.size() == 6) {
            f = {t.mid(0, 2), t.mid(2, 2), t.mid(4, 2)};
        } else if (t.size() == 8) {
            f = {t.mid(0, 2), t.mid(2, 2), t.mid(4, 4)};
        } else {
            return false;
        }
    }

    // Try the orders, the requested one first.
    static constexpr int kDay[3] = {1, 0, 2}, kMonth[3] = {0, 1, 1}, kYear[3] = {2, 2, 0};
    int start = 0;
    if (format.size() == 5) {
        for (int i = 0; i < 3; ++i) {
            const QString& notation = st.defaultFormats.at(i);
            bool same = true;
            for (int k = 0; k < 5 && same; ++k)
                same = QChar(asciiLower(format.at(k).unicode())) == notation.at(k);
            if (same) start = i;
        }
    }
    bool result = false;
    for (int k = 0; k < 3 && !result; ++k) {
        const int order = (start + k) % 3;
        const QStringView dayField = trimLow(f[kDay[order]]);
        const int day = dayField.size() <= 2 ? readIntDef(dayField, 0) : -1;
        if (day < 1) continue;

        const QStringView yearField = f[kYear[order]];
        const QStringView yearTrimmed = trimLow(yearField);
        const int raw = !yearTrimmed.isEmpty() && yearField.size() < 5 ? readIntDef(yearTrimmed, -1) : -1;
        const int cy = st.currentYear;
        if (!(raw >= 0 && raw < 9999 &&
              (raw > 1901 || (raw < 70 && raw + 2000 < cy + 30) || (raw >= 70 && raw + 1900 < cy + 30))))
            continue;
        const int year = raw < 50 ? raw + 2000 : raw < 100 ? raw + 1900 : raw;

        const QStringView monthField = trimLow(f[kMonth[order]]);
        int month = -2;
        bool byName = false;
        if (!monthField.isEmpty() && !readInt(monthField, month)) {
            month = LocateMonth(monthField.toString());
            byName = month > 0;
        }
        if (month < 1) continue;

        const QDate date(year, month, day);
        if (date.isValid()) {
            aDate = oleFromDate(date);
            result = true;
        } else if (day == 29 && month == 2) {
            result = true; // counts as a date, but there is no such day
        } else {
            continue;
        }

        // Only a date that can be read one way only proves the order: a day above 12, not a
        // digits-only text, a year written recently, the month in digits.
        if (day >= 13 && day <= 31 && !byName) {
            int asInt;
            bool confirm = !(readInt(w.w, asInt) && asInt != 0);
            const bool separated = s.contains(u'/') || s.contains(u'.') || s.contains(u'-');
            if (confirm && (!separated || raw <= 2000)) {
                const int clockYear = TClock::Now().date().year();
                if (!separated && !(raw > 2000 && raw < clockYear + 100)) confirm = false;
                const int y2 = clockYear % 100;
                if (raw <= 2000 && !(raw > y2 - 5 && raw <= y2)) confirm = false;
            }
            if (confirm) SetConfirmedDateFormat(st.defaultFormats.at(order));
        }
    }

    if (aDate > 0) aDate = std::floor(aDate) + 13.0 / 24.0;
    return result;
}

} // namespace tallyrix
