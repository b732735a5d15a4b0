#include "update/UpdateTexts.h"

namespace tallyrix {

namespace {

const TUpdateText kTexts[] = {
    {TUpdateTexts::Caption, "TfmSelfUpdate", "Auto Update"},
    {TUpdateTexts::NewVersion, "laNewVersion", "New version %s is available!"},
    {TUpdateTexts::Details, "laDetails", "Additional details:"},
    {TUpdateTexts::UpdateNow, "btUpdateNow", "Update Now"},
    {TUpdateTexts::Later, "btLater", "Later"},
    {TUpdateTexts::UpToDate, "msgUpToDate", "The application is up to date"},
    {TUpdateTexts::NotAvailable, "msgNotAvailable", "Updates are not available at this moment"},
    {TUpdateTexts::LinkOnly, "laLinkOnly",
     "Administrator rights are needed to install it from here. Please download it from the page below."},
};

} // namespace

const TUpdateText* TUpdateTexts::Table(int* count) {
    *count = int(std::size(kTexts));
    return kTexts;
}

QString TUpdateTexts::Text(int key) {
    for (const TUpdateText& text : kTexts)
        if (text.Key == key) return QString::fromUtf8(text.Default);
    return QString();
}

} // namespace tallyrix
