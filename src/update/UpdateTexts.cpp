/*
 * Keeps the update texts in one constant table and looks them up by key with a linear search that
 * takes the first match. Text returns the English default. Translated asks the translator for the
 * current language's text under the entry's section and key, passing the English text as the
 * fallback.
 */
#include "update/UpdateTexts.h"

#include "i18n/NorvexTranslator.h"

namespace tallyrix {

namespace {

// Keys are unique within the table, so the first match Find returns is the only one.
const TUpdateText kTexts[] = {
    {TUpdateTexts::WindowSection, TUpdateTexts::Caption, "TfmSelfUpdate", "Auto Update"},
    {TUpdateTexts::WindowSection, TUpdateTexts::NewVersion, "laNewVersion", "New version %s is available!"},
    {TUpdateTexts::WindowSection, TUpdateTexts::Details, "laDetails", "Additional details:"},
    {TUpdateTexts::WindowSection, TUpdateTexts::UpdateNow, "btUpdateNow", "Update Now"},
    {TUpdateTexts::WindowSection, TUpdateTexts::Later, "btLater", "Later"},
    {TUpdateTexts::WindowSection, TUpdateTexts::LinkOnly, "laLinkOnly",
     "Administrator rights are needed to install it from here. Please download it from the page below."},
    {TUpdateTexts::CheckSection, TUpdateTexts::UpToDate, "msgUpToDate", "The application is up to date"},
    {TUpdateTexts::CheckSection, TUpdateTexts::NotAvailable, "msgNotAvailable",
     "Updates are not available at this moment"},
};

const TUpdateText* Find(int key) {
    for (const TUpdateText& text : kTexts)
        if (text.Key == key) return &text;
    return nullptr;
}

} // namespace

const TUpdateText* TUpdateTexts::Table(int* count) {
    *count = int(std::size(kTexts));
    return kTexts;
}

QString TUpdateTexts::Text(int key) {
    const TUpdateText* text = Find(key);
    return text ? QString::fromUtf8(text->Default) : QString();
}

QString TUpdateTexts::Translated(int key) {
    const TUpdateText* text = Find(key);
    if (!text) return QString();
    // The key is narrowed to 16 bits; every key in the table, the largest being 64002, fits below
    // 65536.
    return TNorvexTranslator::CurrentText(QString::fromLatin1(text->Section), static_cast<quint16>(key),
                                          QString::fromUtf8(text->Default));
}

} // namespace tallyrix
