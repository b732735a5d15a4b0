#pragma once

#include <QString>

namespace tallyrix {

class TStorage;

// What the windows show of the application: handed over by the entry, which owns the identity.
struct TAppIdentity {
    QString Name = QStringLiteral("Tallyrix");
    QString Version;
    QString HelpUrl;    // the product's help and guide page
    QString ProductUrl; // the product page shown in the About window
    // The update check: the version file, the package, its local name and the download page.
    QString VersionUrl;
    QString DownloadUrl;
    QString SetupFileName = QStringLiteral("Tallyrix.zip");
    QString DownloadWebUrl;
    // The store holding the user's choice about the installation notice; null: About offers none.
    TStorage* Settings = nullptr;
    QString Caption() const { return Name + QStringLiteral(" (") + Version + u')'; }
};

} // namespace tallyrix
