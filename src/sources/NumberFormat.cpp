/*
 * Sorts spreadsheet number format codes into numbers, dates, times and date-times, and writes a
 * number as a cell under its format would show it. KindOfFormatCode and KindOfBuiltInFormat pick
 * the kind, and CellFormatOfCode and CellFormatOfBuiltIn keep a code only when that kind is
 * Number. FormatCellValue sends date and time kinds to FormatSerialDate, General to
 * FormatCellNumber, and any other code to FormatNumberWithCode. That function chooses a section
 * with Sections, reads it into prefix, digits and suffix, and hands constructs it does not follow
 * back to FormatCellNumber.
 */
#include "sources/NumberFormat.h"

#include "sources/Workbook.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace tallyrix {

namespace {

// The sections of a code, split at semicolons outside quotes and brackets.
QList<QStringView> Sections(QStringView code) {
    // Quoted text, bracketed parts and the character after "\", "_" or "*" are skipped, so a ";"
    // inside them does not split. An unclosed quote or bracket stops the scan, leaving the rest in
    // the last section. "0;" gives "0" and an empty section.
    QList<QStringView> sections;
    qsizetype start = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0) break;
            i = close;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0) break;
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u';') {
            sections.append(code.sliced(start, i - start));
            start = i + 1;
        }
    }
    sections.append(code.sliced(qMin(start, code.size())));
    return sections;
}

// Digits of v rounded to decimals places, with thousands separators when grouped.
QString FixedDigits(double v, int decimals, bool grouped) {
    // The caller passes a non-negative magnitude. A comma goes every three digits left of the
    // point, stopping before the first digit: 1234567.5 with 2 decimals and grouping gives
    // "1,234,567.50".
    QString digits = QString::number(v, 'f', decimals);
    if (!grouped) return digits;
    qsizetype point = digits.indexOf(u'.');
    if (point < 0) point = digits.size();
    for (qsizetype at = point - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return digits;
}

} // namespace

TCellKind KindOfFormatCode(QStringView code) {
    bool date = false, time = false, month = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code.at(i).toLower().unicode();
        // Only the first section decides; the characters after its ";" are never read.
        if (c == u';') break; // the first section decides
        if (c == u'"') {
            i = code.indexOf(u'"', i + 1);
            if (i < 0) break;
            continue;
        }
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
            continue;
        }
        if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0) break;
            const QStringView inner = code.mid(i + 1, close - i - 1);
            // Only brackets holding nothing but h, m and s letters ([h], [mm], [ss]) mark elapsed
            // time. [Red], [$€-407] and conditions are skipped.
            if (!inner.isEmpty() && inner.front().toLower() != u'$' &&
                std::all_of(inner.begin(), inner.end(), [](QChar ch) {
                    const char16_t l = ch.toLower().unicode();
                    return l == u'h' || l == u'm' || l == u's';
                }))
                time = true;
            i = close;
            continue;
        }
        // Digit placeholders make a number ("0.00E+00", "#,##0.00 SEK"), except the zeros of
        // fractional seconds ("ss.000").
        if (c == u'#' || c == u'?' ||
            (c == u'0' && !(i > 0 && (code.at(i - 1) == u'.' || code.at(i - 1) == u'0'))))
            return TCellKind::Number;
        // "m" is ambiguous: it means minutes when an h or s is present and months otherwise. So
        // "mm:ss" is a time, and "mmm yyyy" is a date.
        if (c == u'd' || c == u'y') date = true;
        if (c == u'h' || c == u's') time = true;
        if (c == u'm') month = true;
    }
    if (month && !time) date = true;
    if (date && time) return TCellKind::DateTime;
    if (date) return TCellKind::Date;
    if (time) return TCellKind::Time;
    return TCellKind::Number;
}

TCellKind KindOfBuiltInFormat(int id) {
    // These ranges follow the spreadsheet's built-in format numbers; any id outside them is a
    // number.
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return TCellKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return TCellKind::Time;
    if (id == 22) return TCellKind::DateTime;
    return TCellKind::Number;
}

QString BuiltInFormatCode(int id) {
    switch (id) {
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 5:
    // Ids 37 to 40 share the codes of 5 to 8.
    case 37:
        return QStringLiteral("#,##0;(#,##0)");
    case 6:
    case 38:
        return QStringLiteral("#,##0;[Red](#,##0)");
    case 7:
    case 39:
        return QStringLiteral("#,##0.00;(#,##0.00)");
    case 8:
    case 40:
        return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    default:
        return QStringLiteral("General");
    }
}

TCellFormat CellFormatOfCode(const QString& code) {
    TCellFormat f;
    f.Kind = KindOfFormatCode(code);
    // Date and time kinds keep no code, because FormatCellValue formats them from the serial value
    // alone.
    if (f.Kind == TCellKind::Number) f.Code = code;
    return f;
}

TCellFormat CellFormatOfBuiltIn(int id) {
    TCellFormat f;
    f.Kind = KindOfBuiltInFormat(id);
    if (f.Kind == TCellKind::Number) f.Code = BuiltInFormatCode(id);
    return f;
}

QString FormatNumberWithCode(double value, QStringView code) {
    // Infinities and NaN show nothing.
    if (!std::isfinite(value)) return QString();
    const QList<QStringView> sections = Sections(code);
    QStringView section = sections.value(0);
    bool explicitSign = false; // the chosen section shows the sign itself (or hides it)
    // The negative section takes over only when it is non-empty, and then shows its own sign:
    // under "#,##0;(#,##0)", -45 gives "(45)". The zero section is used only when a third
    // non-empty section exists.
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        explicitSign = true;
    } else if (value == 0 && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        section = sections.at(2);
    }
    // Literal text before and after the digits, and how the digits look.
    QString prefix, suffix;
    int decimals = 0;
    bool grouped = false, percent = false, inDigits = false, afterPoint = false, digitsSeen = false;
    bool integerZero = false; // a "0" before the point: a value below 1 shows its leading zero
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        // Literal text goes to the prefix until the first digit placeholder, and to the suffix
        // after it.
        QString& literal = digitsSeen ? suffix : prefix;
        if (c == u'"') {
            const qsizetype close = section.indexOf(u'"', i + 1);
            if (close < 0) return FormatCellNumber(value);
            literal += section.sliced(i + 1, close - i - 1);
            i = close;
            inDigits = false;
        } else if (c == u'[') {
            const qsizetype close = section.indexOf(u']', i + 1);
            if (close < 0) return FormatCellNumber(value);
            // [$€-407] shows its currency symbol; colours and conditions show nothing.
            const QStringView inner = section.sliced(i + 1, close - i - 1);
            if (inner.startsWith(u'$')) {
                const qsizetype dash = inner.indexOf(u'-');
                // [$USD] gives "USD", and [$€-407] gives "€", cut at the dash.
                literal += inner.sliced(1, (dash < 0 ? inner.size() : dash) - 1);
            }
            i = close;
        } else if (c == u'\\') {
            if (i + 1 < section.size()) literal += section.at(++i);
        } else if (c == u'_') {
            // "_" pads by the width of the next character, written here as one blank. "*" fills
            // the cell with its character, which is dropped.
            ++i;
            literal += u' ';
        } else if (c == u'*') {
            ++i;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            // A second group of placeholders after literal text, as in a fraction or two numbers,
            // is not followed.
            if (digitsSeen && !inDigits) return FormatCellNumber(value); // fractions, several numbers
            digitsSeen = inDigits = true;
            if (afterPoint)
                ++decimals;
            else if (c == u'0')
                integerZero = true;
        } else if (c == u'.' && inDigits && !afterPoint) {
            afterPoint = true;
        } else if (c == u',' && inDigits) {
            // A comma groups thousands only before the point; after the point it is ignored.
            grouped = grouped || !afterPoint;
        } else if (c == u'%') {
            percent = true;
            literal += c;
            inDigits = false;
        } else if (((c == u'E' || c == u'e') && i + 1 < section.size() &&
                    (section.at(i + 1) == u'+' || section.at(i + 1) == u'-')) ||
                   c == u'/' || c == u'@') {
            return FormatCellNumber(value); // exponents, fractions, text sections
        } else {
            if (section.sliced(i).startsWith(u"General", Qt::CaseInsensitive)) return FormatCellNumber(value);
            literal += c;
            inDigits = false;
        }
    }
    // A section without placeholders shows its literal text alone (for example a word for zero),
    // and an empty section shows nothing.
    if (!digitsSeen) return section.isEmpty() ? QString() : prefix + suffix;
    double shown = percent ? value * 100.0 : value;
    if (explicitSign) shown = std::fabs(shown);
    // Halves round away from zero, as a spreadsheet shows them (2.5 under "0" is "3").
    double magnitude = std::fabs(shown);
    const double scale = std::pow(10.0, decimals);
    // Scaling is skipped from 1e15 on, where the product no longer holds the rounded digits
    // exactly. Halves round away from zero: -2.5 under "0" gives magnitude 3, which then shows as
    // "-3".
    if (magnitude * scale < 1e15) magnitude = std::round(magnitude * scale) / scale;
    QString digits = FixedDigits(magnitude, decimals, grouped);
    if (!integerZero && digits.startsWith(u'0')) digits.remove(0, 1); // "#.##" shows 0.5 as ".5"

    // A value that rounds to zero shows no minus sign.
    const bool negative = shown < 0 && std::any_of(digits.begin(), digits.end(),
                                                   [](QChar d) { return d >= u'1' && d <= u'9'; });
    return (negative ? QStringLiteral("-") : QString()) + prefix + digits + suffix;
}

QString FormatCellValue(double value, const TCellFormat& format, bool date1904) {
    if (format.Kind != TCellKind::Number) {
        // Serials counted from 1904 are moved by 1462 days onto the count FormatSerialDate
        // expects.
        const double serial = date1904 ? value + 1462 : value;
        const QString text =
            FormatSerialDate(serial, format.Kind != TCellKind::Time, format.Kind != TCellKind::Date);
        if (!text.isEmpty()) return text;
        return FormatCellNumber(value);
    }
    if (format.Code.isEmpty() || format.Code.compare(u"General", Qt::CaseInsensitive) == 0)
        return FormatCellNumber(value);
    return FormatNumberWithCode(value, format.Code);
}

} // namespace tallyrix
