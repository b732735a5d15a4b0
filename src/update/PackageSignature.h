#pragma once

// Checks a downloaded update package before anything of it is extracted or run: its SHA-256 must
// equal the one the version file names, and the version file's Ed25519 signature over that
// 32-byte digest must verify against the public key the program was built with.
//
// The maker signs a package with its private key, for example:
//   openssl dgst -sha256 -binary Tallyrix.zip > digest.bin
//   openssl pkeyutl -sign -inkey private.pem -rawin -in digest.bin | base64 -w0

#include <QByteArray>
#include <QString>

namespace tallyrix {

class TPackageSignature {
public:
    // The public key in force: base64 of the 32-byte raw Ed25519 key, set at build time
    // (TALLYRIX_UPDATE_PUBLIC_KEY); empty when the build has none, and then no package verifies.
    static QString PublicKey();
    // Replaces the key (tests sign with a key of their own); an empty text restores the built one.
    static void SetPublicKey(const QString& base64Key);

    // SHA-256 of a file's contents, empty when it cannot be read.
    static QByteArray Sha256OfFile(const QString& path);

    // True when the file's SHA-256 equals sha256Hex and signatureBase64 is a valid signature of
    // that digest under the public key. reason (may be null) says why not.
    static bool Verify(const QString& path, const QString& sha256Hex, const QString& signatureBase64,
                       QString* reason);
};

} // namespace tallyrix
