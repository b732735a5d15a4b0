#pragma once

#include <QString>
#include <QStringList>

namespace tallyrix {

// Compares a text with a keyword list, the one place where header captions, debit words, balance
// rows and month names are recognised.
//
// A keyword list is one text of comma-separated keywords, normally each in double quotes
// ("DEBIT PURCHASE","POS PURCHASE"). Before it is split, the list text is upper-cased and loses
// every blank and every "."; a quoted keyword may contain commas, and "" inside quotes stands for
// one quote. An empty list text holds no keyword; a comma with nothing before or after it holds an
// empty keyword.
//
// The tested value is normalised, the keywords are not:
//   1. the characters ( ) : / $ € £ ¥ Â ™ ® * & \ | . = - # ' ` are removed, and so are their
//      full-width forms （ ） ： ／ ． － ＃ ￥ ＄, the katakana middle dot ・ and the ideographic
//      space;
//   2. when more than 5 characters remain, every "payment s" (any letter case) becomes "payment_s",
//      so that a payment to a name beginning with S does not read as PAYMENTS;
//   3. blanks (U+0020) are removed and the rest is upper-cased; a Greek capital loses its tonos or
//      dialytika (keywords too), as Greek capitals are written without them.
// A keyword containing a character of step 1 therefore never matches.
//
// Stateless for its callers: the parsed keyword lists are cached per thread, keyed by the list
// text, so a list text is split once however often it is used.
class TMatchHelper {
public:
    // True when the normalised sValue matches one keyword of MatchesAsString, or the upper-cased
    // ExtraValue (when not empty). HasToBeExact: the keyword equals the value (HastoStartWith is
    // then ignored); otherwise the keyword occurs in the value, at its very beginning when
    // HastoStartWith. An empty keyword matches only an empty value in exact mode.
    static bool Match(const QString& sValue, const QString& MatchesAsString, bool HasToBeExact,
                      bool HastoStartWith, const QString& ExtraValue);

    // Index of the first entry of list (0-based) that matches, -1 when none does. Each entry is
    // upper-cased; it is skipped when ExcludeList (when given) holds it, ignoring case, or when it
    // matches NegativeMatch (contains mode, or begins-with when NegativeMatchStart). An entry
    // "NAME #12" (an integer after the first "#") is tested as "NAME". Unless dry, the matching
    // entry, upper-cased, is appended to ExcludeList so that no other field claims it.
    static int MatchList(const QStringList& list, const QString& MatchesAsString, bool HasToBeExact,
                         bool HastoStartWith, const QString& ExtraValue, QStringList* ExcludeList,
                         const QString& NegativeMatch, bool NegativeMatchStart, bool dry);

    // True for the characters a value loses before it is compared: those of step 1 and the blank.
    static bool IsDroppedFromValue(QChar c);
    // The value as it is compared (steps 1 to 3 above).
    static QString NormalizedValue(const QString& sValue);
    // The keywords of a list text, in order, as they are compared.
    static QStringList Keywords(const QString& MatchesAsString);
};

} // namespace tallyrix
