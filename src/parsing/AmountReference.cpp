// The step-by-step reading of money texts, written with plain QString operations: it defines
// the behaviour, and the fast reader in AmountHelper.cpp is tested against it.
#include "parsing/AmountHelper.h"

#include "parsing/AmountText.h"
#include "platform/Regional.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace tallyrix {

using namespace amounttext;

namespace {

const QChar* qchars(Pattern pat) {
    return reinterpret_cast<const QChar*>(pat.data());
}

QStringView view(Pattern pat) {
    return QStringView(pat.data(), qsizetype(pat.size()));
}

// Replaces every occurrence; an empty after deletes them, which is how the token list in
// NormalizeAmountTextReference removes its words.
void refReplaceAll(QString& t, Pattern before, Pattern after) {
    t.replace(qchars(before), qsizetype(before.size()), qchars(after), qsizetype(after.size()));
}

// Only the first occurrence becomes the single character, so 'CR 45.00' yields '-45.00'.
void refReplaceFirst(QString& t, Pattern before, QChar after) {
    const qsizetype i = t.indexOf(view(before));
    if (i >= 0) t.replace(i, qsizetype(before.size()), after);
}

// Drops every character at or below U+0020 from both ends, tabs and CRs included; an all-blank
// text becomes empty.
QString refTrimBlanks(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isTrimmed(s.at(b).unicode()))
        ++b;
    while (e > b && isTrimmed(s.at(e - 1).unicode()))
        --e;
    return s.mid(b, e - b);
}

// The number reading of the reference: a regular expression for the accepted form (built once
// per decimal separator), QString::toDouble for the value.
bool refReadDecimal(const QString& t, QChar x, double& number) {
    struct Cache {
        bool built = false;
        QChar separator;
        QRegularExpression form;
    };
    // Thread-local, so threads never share the compiled pattern; it is rebuilt only when the
    // decimal separator differs from the last call's.
    thread_local Cache cache;
    if (!cache.built || cache.separator != x) {
        const QString sep = QRegularExpression::escape(QString(x));
        // An optional sign, then digits with an optional separator and fraction, or a separator
        // and digits, with blanks around: with ',' both '12,' and ',5' match, '1,2,3' does not.
        cache.form.setPattern(QStringLiteral("^ *[+-]?(?:[0-9]+(?:%1[0-9]*)?|%1[0-9]+) *$").arg(sep));
        cache.separator = x;
        cache.built = true;
    }
    if (!cache.form.match(t).hasMatch()) return false;
    QString plain = t;
    plain.remove(u' ');
    if (x != u' ')
        plain.replace(x, u'.');
    else
        plain = t.trimmed().replace(u' ', u'.');
    bool ok = false;
    number = plain.toDouble(&ok);
    return ok;
}

} // namespace

namespace detail {

QString NormalizeAmountTextReference(const QString& s) {
    QString t = refTrimBlanks(s);
    for (QChar& c : t) {
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
        if (IsMinusSign(c.unicode())) c = u'-';
    }

    // The first ')' and the first '(' go and a minus is prepended: '(45.00)' becomes '-45.00'.
    if (t.contains(u'(') && t.contains(u')')) {
        t.remove(t.indexOf(u')'), 1);
        t.remove(t.indexOf(u'('), 1);
        t.prepend(u'-');
    }

    refReplaceAll(t, u"\u00AF$", u"-");
    refReplaceAll(t, u"_$", u"-");
    refReplaceAll(t, u"\u0096", u"-");

    for (const Token& token : kRemovedTokens)
        refReplaceAll(t, token.text, Pattern());

    // Currency symbols anywhere, then currency codes and words that stand as words of their own.
    for (char16_t symbol : kCurrencySymbols)
        t.remove(QChar(symbol));
    // A run of letters is removed only when the whole run is a code or word: in '1,980JPY' the run
    // 'JPY' goes, a four-letter run stays.
    for (qsizetype i = 0; i < t.size();) {
        if (!isWordLetter(t.at(i).unicode())) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < t.size() && isWordLetter(t.at(end).unicode()))
            ++end;
        const QString word = t.mid(i, end - i);
        if (isCurrencyCode(Pattern(reinterpret_cast<const char16_t*>(word.utf16()), std::size_t(word.size())))) {
            t.remove(i, end - i);
        } else {
            i = end;
        }
    }
    // What stood beside the number leaves no blank behind; a minus written apart from the number
    // ('- $61.20') joins it.
    t = refTrimBlanks(t);
    static const QRegularExpression detachedMinus(QStringLiteral("^- +(?=[0-9.,])"));
    t.replace(detachedMinus, QStringLiteral("-"));

    // The order matters: ' DR' and 'OD' turn into a trailing minus first ('45.00 DR' to '45.00-'),
    // and only a bare trailing 'D' is then moved in front as a minus.
    if (t.endsWith(view(u" DR"))) refReplaceAll(t, u" DR", u"-");
    if (t.endsWith(view(u"OD"))) refReplaceAll(t, u"OD", u"-");
    if (t.endsWith(view(u" D"))) refReplaceAll(t, u" D", u"-");
    if (t.endsWith(u'D')) {
        t.chop(1);
        t.prepend(u'-');
    }
    if (t.endsWith(u'C')) t.chop(1);

    refReplaceFirst(t, u" CR", u'-');
    refReplaceFirst(t, u"CR ", u'-');
    if (t.endsWith(view(u"CR"))) refReplaceFirst(t, u"CR", u'-');
    if (t.endsWith(view(u"DB"))) refReplaceFirst(t, u"DB", u'-');

    // Whatever 'R' and 'KT' remain are dropped everywhere, then the grouping spaces and
    // apostrophes.
    refReplaceAll(t, u"R", Pattern());
    refReplaceAll(t, u"KT", Pattern());
    for (char16_t c : {u'\u00A0', u'\u202F', u'\u2007', u'\u2009', u'\'', u'\u2019'})
        t.remove(QChar(c));

    const qsizetype n = t.size();
    // A comma with two characters after it is the decimal mark: '1.234,56' gives head '1234' and
    // tail '56', so '1234.56'.
    if (n >= 3 && t.at(n - 3) == u',') {
        QString head = t.left(n - 3);
        head.remove(u'.');
        QString tail = t.right(2);
        tail.remove(u'.');
        t = head + u'.' + tail;
    }
    return t;
}

bool TryParseAmountReference(const QString& s, double& value, bool strict) {
    // Tested before value is touched, so a longer text leaves the caller's value unchanged.
    if (s.size() > kMaxTextLength) return false;
    QString t = NormalizeAmountTextReference(s);

    qsizetype n = t.size();
    // A point before two final digits, with another point or comma more than one place earlier, is
    // refused: in '1.234.56' the first point stands at 2, below 6.
    if (n >= 3 && t.at(n - 3) == u'.') {
        const qsizetype position = n - 2;
        if (t.indexOf(u',') + 1 < position && t.indexOf(u'.') + 1 < position) return false;
    }

    // A trailing minus moves to the front: '45.00-' becomes '-45.00'.
    if (n >= 1 && n < kMaxTextLength && t.endsWith(u'-')) {
        t.chop(1);
        t.prepend(u'-');
    }

    if (!strict) {
        qsizetype i = 0;
        while (i < t.size() && !canStartNumber(t.at(i).unicode()))
            ++i;
        t.remove(0, i);
    }
    // Trimmed in both modes (see parseNormalized).
    t = refTrimBlanks(t);

    // These positions are 1-based, and 0 means absent. A comma before a point groups thousands
    // ('1,234.56'), a point before a comma is the European form, and a lone comma followed by 1, 2
    // or 4 characters is decimal ('12,5' reads 12.5).
    const qsizetype d = t.indexOf(u'.') + 1;
    const qsizetype e = t.indexOf(u',') + 1;
    const qsizetype f = t.indexOf(u' ') + 1;
    if (d > 0 && e > 0 && e < d) {
        t.remove(u',');
    } else if (d > 0 && e > 0 && d < e) {
        t.remove(u'.');
        t.replace(u',', u'.');
    } else if (f > 0 && e > 0 && f < e) {
        t.remove(u' ');
        t.replace(u',', u'.');
    } else if (e > 0 && d == 0) {
        const qsizetype length = t.size();
        if (length == e + 1 || length == e + 2 || length == e + 4) t.replace(u',', u'.');
    }

    // Any blank or comma that is not the system separator is dropped, and the first point becomes
    // that separator, so that refReadDecimal's pattern accepts it.
    const QChar x = TRegional::DecimalSeparator();
    if (x != u' ') t.remove(u' ');
    if (x != u',') t.remove(u',');
    if (x != u'.') {
        const qsizetype i = t.indexOf(u'.');
        if (i >= 0) t[i] = x;
    }

    if (!strict)
        while (!t.isEmpty() && !canEndNumber(t.back().unicode(), x.unicode()))
            t.chop(1);

    value = 0;
    if (t.isEmpty() || t == QString(x) || t.contains(u'E') || t.contains(u'e')) return false;
    double number = 0;
    if (!refReadDecimal(t, x, number) || number > kMaxAmount) return false;
    // A negative zero such as '-0.00' is stored as plain 0.
    value = number == 0 ? 0.0 : number;
    return true;
}

} // namespace detail

} // namespace tallyrix
