#pragma once

// The version-information file on the download server: name=value lines in Windows-1252.

#include <QByteArray>
#include <QString>

namespace tallyrix {

struct TVersionInfo {
    QString Version;     // the offered version text
    QString Description; // one line shown as details
    QString Sha256;      // the package's SHA-256, 64 hexadecimal digits
    QString Signature;   // base64 of the Ed25519 signature over the package's 32-byte SHA-256

    // Reads the lines (CR LF, LF or CR); names are matched without regard to case up to the first
    // "=", the value is the untrimmed rest; other lines are ignored, a missing name reads empty.
    // Never fails: unreadable text yields empty fields.
    static TVersionInfo Parse(const QByteArray& bytes);

    // Whether offered is newer than current, compared as text code unit by code unit (so
    // "3.10.0.0" counts as older than "3.9.0.0" and an empty offer is never newer).
    static bool IsNewer(const QString& offered, const QString& current);
};

} // namespace tallyrix
