#pragma once

// The notice of a new installation: product, version and a random installation identifier,
// posted once to the maker's server, and only when the user has agreed to it (off by default,
// changed in the About window). Failures are ignored; the answer is not used.

#include <QString>
#include <functional>

namespace tallyrix {

class TStorage;

class TUsageNotice {
public:
    // Settings keys in the application store.
    static constexpr const char* AllowedKey = "UsageNoticeAllowed";
    static constexpr const char* SentKey = "UsageNoticeSent";
    static constexpr const char* InstallationKey = "InstallationID";

    static bool Allowed(const TStorage& store);
    static void SetAllowed(TStorage& store, bool allowed);
    // The installation's identifier: random, made once and kept in the store; nothing of the machine.
    static QString InstallationID(TStorage& store);

    // When allowed and not sent before: marks the notice as sent and posts it in the background;
    // done (may be empty) hears whether the server took it. Returns whether a notice was posted.
    static bool SendIfAllowed(TStorage& store, const QString& product, const QString& version,
                              const QString& url, std::function<void(bool)> done = {});
};

} // namespace tallyrix
