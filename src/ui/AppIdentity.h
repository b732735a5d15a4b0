#pragma once

#include <QString>

namespace tallyrix {

// What the windows show of the application: handed over by the entry, which owns the identity.
struct TAppIdentity {
    QString Name = QStringLiteral("Tallyrix");
    QString Version;
    QString HelpUrl;    // the product's help and guide page
    QString ProductUrl; // the product page shown in the About window
    QString Caption() const { return Name + QStringLiteral(" (") + Version + u')'; }
};

} // namespace tallyrix
