#pragma once

#include <QString>
#include <QStringList>

namespace tallyrix {

// The folders the program keeps its files in or offers to the user. Paths come without a
// trailing separator. Each can be replaced for tests (an empty text restores the real one).
class TSpecialFolders {
public:
    // The user's roaming application data: $XDG_CONFIG_HOME, else ~/.config.
    static QString RoamingAppData();
    // Application data shared by all users: the first of $XDG_CONFIG_DIRS, else /etc/xdg.
    static QString CommonAppData();
    // The folders of data shared by all users, where other programs keep files this program
    // reads (the bank directory): each of $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
    static QStringList CommonDataFolders();
    static QString Downloads();
    static QString Documents();
    static QString Temp();

    static void SetRoamingAppData(const QString& path);
    static void SetCommonAppData(const QString& path);
    // An empty list restores the real folders.
    static void SetCommonDataFolders(const QStringList& folders);
    static void SetDownloads(const QString& path);
    static void SetDocuments(const QString& path);
    static void SetTemp(const QString& path);
};

} // namespace tallyrix
