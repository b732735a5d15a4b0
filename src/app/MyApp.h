#pragma once

// The application identity: name, version text, program folder, the settings stores.

#include <QString>

namespace tallyrix {

class TStorage;

class TMyApp {
public:
    static TMyApp& Instance();

    const QString& Name() const { return FName; }
    // The program's version, with "-" and the tag of origin.txt beside the program when it has one.
    const QString& Version() const { return FVersion; }
    // The program's folder with a trailing delimiter.
    const QString& AppPath() const { return FAppPath; }
    QString Caption() const { return FName + QStringLiteral(" (") + FVersion + u')'; }
    const QString& Language() const { return FLanguage; }
    void SetLanguage(const QString& language) { FLanguage = language; }
    void SetStores(TStorage* appStore, TStorage* makerStore) {
        FAppStore = appStore;
        FMakerStore = makerStore;
    }
    TStorage* AppStore() const { return FAppStore; }
    // The product's help and guide page and its product page. Placeholders until the product has
    // its own site; a build or a distribution may set others.
    const QString& HelpUrl() const { return FHelpUrl; }
    const QString& ProductUrl() const { return FProductUrl; }
    void SetHelpUrl(const QString& url) { FHelpUrl = url; }
    void SetProductUrl(const QString& url) { FProductUrl = url; }
    TStorage* MakerStore() const { return FMakerStore; }
    // The update check's addresses (version file, package, download page), the package's local
    // name, and where the installation notice goes when the user allows it. Defaults are
    // placeholders; the settings "VersionURL", "DownloadURL", "DownloadWebURL" and
    // "UsageNoticeURL" of the application store replace them (ApplyStoredAddresses).
    const QString& VersionURL() const { return FVersionURL; }
    const QString& DownloadURL() const { return FDownloadURL; }
    const QString& DownloadWebURL() const { return FDownloadWebURL; }
    const QString& SetupFileName() const { return FSetupFileName; }
    const QString& UsageNoticeURL() const { return FUsageNoticeURL; }
    void ApplyStoredAddresses();

    // Reads the version tag beside the program (called once the application object exists).
    void Initialize(const QString& programFolder, const QString& fileVersion);

private:
    TMyApp() = default;
    QString FName = QStringLiteral("Tallyrix");
    QString FVersion;
    QString FAppPath;
    QString FLanguage;
    QString FHelpUrl = QStringLiteral("https://tallyrix.example/help");
    QString FProductUrl = QStringLiteral("https://tallyrix.example/");
    QString FVersionURL = QStringLiteral("https://tallyrix.example/download/tallyrix.inf");
    QString FDownloadURL = QStringLiteral("https://tallyrix.example/download/tallyrix.zip");
    QString FDownloadWebURL = QStringLiteral("https://tallyrix.example/download/tallyrix");
    QString FSetupFileName = QStringLiteral("Tallyrix.zip");
    QString FUsageNoticeURL = QStringLiteral("https://tallyrix.example/installed");
    TStorage* FAppStore = nullptr;
    TStorage* FMakerStore = nullptr;
};

} // namespace tallyrix
