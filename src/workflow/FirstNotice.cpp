/*
 * Supplies the fixed English first-start notice, with today's date worked into its example of the
 * converter's date form. Html only joins what Lines returns, so both carry the same lines.
 */
#include "workflow/FirstNotice.h"

#include <QLocale>

namespace tallyrix {

QStringList TFirstNoticeText::Lines(const QDate& today) {
    // Zero-padded year and day around the system locale's short month name: a day of 5 shows as
    // 05, and the month's spelling follows the system's language.
    const QString day = QStringLiteral("%1-%2-%3")
                            .arg(today.year(), 4, 10, QChar(u'0'))
                            .arg(QLocale::system().monthName(today.month(), QLocale::ShortFormat))
                            .arg(today.day(), 2, 10, QChar(u'0'));
    // These lines are not translated; the two section headings start with <br>, so once Html joins
    // the lines with <br>, each heading has an empty line above it.
    return {
        QStringLiteral("IMPORTANT! Please read below."),
        QStringLiteral("<br>When converting CSV or Excel files:"),
        QStringLiteral("- Check dates - inside the converter dates are always YYYY-MMM-DD like ") + day +
            QStringLiteral(", set expected date format if needed"),
        QStringLiteral("- Expenses must be negative and payments to the account positive, use Change +/- once per "
                       "file"),
        QStringLiteral("- Transactions tab shows data after parsing, click the Review Mapping button to reassign "
                       "columns"),
        QStringLiteral("- OFX/QBO/QFX files do not carry categories (expense/income account names), you can map "
                       "the category as memo"),
        QStringLiteral("- Use Account Name, Account Type columns in Review Mapping for multiple accounts on the same "
                       "CSV/Excel file only"),
        QStringLiteral("<br>Before converting, make sure to set the following:"),
        QStringLiteral("- Account Type - Checking or Credit Card, make sure to select it before converting"),
        QStringLiteral("- Account # - Enter actual account number, change for different accounts"),
        QStringLiteral("- INTU.BID - Click the Look Up button to locate your bank or keep default value 3000 (Wells "
                       "Fargo)."),
        QStringLiteral("- Bank ID - Leave empty unless you know you need to set it</li>"),
        QStringLiteral("- Backup your Quickbooks company file before importing"),
    };
}

// No line ends with its own break, so the joined text has no break after the last line.
QString TFirstNoticeText::Html(const QDate& today) {
    return Lines(today).join(QStringLiteral("<br>"));
}

} // namespace tallyrix
