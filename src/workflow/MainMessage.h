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

} // namespace tallyrix
