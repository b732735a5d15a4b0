#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace tallyrix {

// Reads the date text of a statement cell ('01/05/2018', '2018-01-05T13:45:00', '5-Jan-18',
// 'January 5, 2018', '20180105', month names in several languages, ordinals, trailing times and
// time zones) into an OLE Automation date at 13:00, and keeps track of which field order a file
// uses.
//
// Field orders are written "m/d/y", "d/m/y" and "y/m/d"; any other text is classified by its first
// letter ('DD.MM.YYYY' is "d/m/y"). Every parse tries the preferred order first; a date that can be
// read only one way (day 13 to 31, digits only, a recent year) records its order as confirmed, and
// when that differs from the preferred one (RescanNeeded) the caller parses the file again.
//
// Class functions over process-wide state (preferred and confirmed order, the dot-separator flag,
// DefaultYearToUse, the current year and the cached separator list), initialised on first use from
// the platform clock and short date pattern. Not thread-safe: the user-interface thread only.
// Nothing here fails loudly: a text that is not a date gives false and a date of 0.
class TDateHelper {
public:
    // Parses s. aDate is 0 unless a date is found. An empty aDateFormat means the preferred order;
    // YearToUse is the year for texts without one (0: DefaultYearToUse, negative: such texts are
    // not dates). 29 February of a year without it counts as a date but leaves aDate 0.
    static bool ConvertDate(const QString& s, double& aDate, const QString& aDateFormat, int YearToUse);
    // The same with GetCurrentDateFormat as the order.
    static bool ConvertDate(const QString& s, double& aDate, int YearToUse);
    // ConvertDate with the current order and YearToUse 0, the date discarded; ignorealphas has no
    // effect. May record a confirmed order like every parse.
    static bool IsDate(const QString& s, bool ignorealphas = false);

    // "m/d/y", "d/m/y", "y/m/d".
    static const QStringList& GetDefaultDateFormats();
    // The system date separator, then "/", "-", "." (only while dots count as separators) and "'",
    // without repeats. Built on first use and kept until the dot flag changes.
    static const QStringList& GetDateSeparators();
    // 0, 1 or 2 by the first letter (m, d, y in either case), -1 for anything else; the empty
    // text classifies the preferred order.
    static int GetDateFormatIndex(const QString& aShortDateFormat);
    // Entry i of list (the default list when list is null or empty); negative i reads as 0, an
    // index past the end gives the empty text.
    static QString GetDateFormatByIndex(int i, const QStringList* list = nullptr);
    static QString GetCurrentDateFormat();
    static void SetPreferredDateFormat(const QString& s);
    static void SetConfirmedDateFormat(const QString& s);
    static QString ConfirmedDateFormat();
    static bool RescanNeeded();
    static void SetConfirmedAsPreferredDateFormat();
    static void ConsiderDotAsSeparator(bool value);
    static bool IsDotConsideredAsSeparator();

    static int DefaultYearToUse();
    static void SetDefaultYearToUse(int year);
    // The reference year of the two-digit-year window := the clock's year.
    static void InitCurrentYear();
    static int CurrentYear();

    // Month 1 to 12 named by s (English or the system's names, or a prefix of one of at least three
    // letters, after MonthToEnglish), 0 when none.
    static int LocateMonth(const QString& s);
    // Replaces the first occurrence of Afrikaans, Portuguese, Spanish, French and German month
    // names by English ones, anywhere in the text, ignoring case.
    static QString MonthToEnglish(const QString& s);
    // A user date pattern as a display pattern: quotes removed, every character other than
    // D, M, Y (either case) quoted so that it prints literally ('MM/DD/YYYY' -> MM"/"DD"/"YYYY).
    static QString NormalizeDateFormat(const QString& s);

    // Runs the start-up initialisation again (clock year, system pattern and month names,
    // separators, dot flag): for tests and after the regional settings changed.
    static void Initialize();
};

namespace detail {
// Turns off the character-set pre-check that lets the parser skip searches for patterns whose
// characters the text does not hold; tests compare both ways.
void SetDatePatternPrecheck(bool enabled);
// Whether a text with this character-set mask (see TextScan.h) may hold a foreign month word.
bool MonthWordPossible(std::uint64_t mask);

// The settings that, besides the text, the order asked for and the clock's year, decide what
// TDateHelper::ConvertDate reads from a text (the system's separator and month names change only
// with Initialize, which also changes currentYear's source). Two equal states read every text the
// same way.
struct TDateReadingState {
    QString preferred;
    bool dotSeparator = true;
    int defaultYear = 0;
    int currentYear = 0;
    friend bool operator==(const TDateReadingState&, const TDateReadingState&) = default;
};
TDateReadingState DateReadingState();
// How many times a confirmed order was recorded so far (SetConfirmedDateFormat, also from within
// ConvertDate): a reading that changed it recorded ConfirmedDateFormat last.
std::uint64_t DateConfirmationCount();
// Whether s holds a digit from 1 to 9. ConvertDate's first test: a text without one is no date,
// known without the parser's state (so other threads may ask it).
bool HoldsNonZeroDigit(QStringView s);
// True when s is surely no date, known without the parser's state: it holds no digit from 1 to 9,
// or it is ASCII digits alone in a number other than 6 or 8 (a bare number reads as a date only
// as ddmmyy or in eight digits; references and account numbers mostly have other lengths).
bool KnownNoDate(QStringView s);
} // namespace detail

} // namespace tallyrix
