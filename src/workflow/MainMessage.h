#pragma once

// The messages the main window's workflow shows, shared by the files of TMainWorkflow.

#include "i18n/NorvexTranslator.h"

#include <QString>

namespace tallyrix {

// A message of the window: its key in the "TfmMain" section of the language files and its English
// text, which stands while no language is chosen. It is looked up each time it is shown: the
// language may have changed meanwhile.
struct TMainMessage {
    quint16 Key;
    const char* English;
    operator QString() const {
        return TNorvexTranslator::CurrentText(QStringLiteral("TfmMain"), Key, QString::fromUtf8(English));
    }
    // The text with count put in for its "%d".
    QString arg(qsizetype count) const { return Filled(QStringLiteral("%d"), QString::number(count)); }
    // The text with value put in for its "%s".
    QString arg(const QString& value) const { return Filled(QStringLiteral("%s"), value); }
    // The text with first and second put in for its two "%s", in order.
    QString arg(const QString& first, const QString& second) const {
        QString text = *this;
        const qsizetype at = text.indexOf(QStringLiteral("%s"));
        if (at < 0) return text;
        text.replace(at, 2, first);
        const qsizetype next = text.indexOf(QStringLiteral("%s"), at + first.size());
        return next < 0 ? text : text.replace(next, 2, second);
    }

private:
    QString Filled(const QString& placeholder, const QString& value) const {
        QString text = *this;
        const qsizetype at = text.indexOf(placeholder);
        return at < 0 ? text : text.replace(at, placeholder.size(), value);
    }
};

// The messages of the workflow's operations.
inline constexpr TMainMessage kNoTransactionsMessage = {
    10476, "I could not find any transactions in this file. Please check the source tab."};
inline constexpr TMainMessage kNothingFoundHelp = {
    10027, "The file is loaded, but no bank or credit card transactions are found."};
inline constexpr TMainMessage kFoundHelp = {
    10028, "The file is loaded and %d bank or credit card transactions are found."};
inline constexpr TMainMessage kCannotOpen = {
    10049, "Cannot open the file. If you have it opened in Excel, please close it first."};
inline constexpr TMainMessage kCannotSave = {10063, "Cannot save to this file"};
inline constexpr TMainMessage kClipboardLabel = {10203, "Clipboard"};
inline constexpr TMainMessage kClipboardEmpty = {
    10204, "Clipboard appears to be empty. Please your data to clipboard first"};
inline constexpr TMainMessage kAutoProfile = {10421, "auto"};
inline constexpr TMainMessage kProfileWithoutColumns = {
    10491, "The profile %s names neither a date nor an amount column, so the columns are detected instead."};
inline constexpr TMainMessage kAmountsReadTwoWays = {
    10750, "The amounts in column %s read two ways (%s: in whole units or with decimals) and nothing in the "
           "file says which; they are read as usual. Please check them before converting."};

// The output encoding.
// The word of the entry "[auto]" (a bracket in a language file would open a section).
inline constexpr TMainMessage kAutoOutputEncoding = {10700, "auto"};
inline constexpr TMainMessage kRowLosesLetters = {
    10701, "Row %s loses letters the output encoding %s cannot hold; choose Unicode to keep them."};
inline constexpr TMainMessage kRowsLoseLetters = {
    10702, "Rows %s lose letters the output encoding %s cannot hold; choose Unicode to keep them."};
// The last two items of a list of rows ("7 and 12").
inline constexpr TMainMessage kListEnd = {10703, "%s and %s"};
// The rows a list leaves unnamed.
inline constexpr TMainMessage kMoreRows = {10704, "%d more"};
inline constexpr TMainMessage kEncodingPicked = {
    10705, "Written in %s: Western cannot hold every letter of the payees and memos."};

} // namespace tallyrix
