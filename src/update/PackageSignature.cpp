/*
 * Checks a downloaded package in two steps. First, the file's SHA-256 is computed and compared
 * with the hex digest from the version file. Then that 32-byte digest, not the file itself, is
 * checked with OpenSSL as the message of an Ed25519 signature. The key comes from PublicKey, where
 * a key set through SetPublicKey takes precedence over the one compiled in; it lives in a single
 * function-local static shared by every call. Verify stops at the first check that fails and names
 * it in reason.
 */
#include "update/PackageSignature.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>

#ifndef TALLYRIX_UPDATE_PUBLIC_KEY
#define TALLYRIX_UPDATE_PUBLIC_KEY ""
#endif

namespace tallyrix {

namespace {

QString& KeyOverride() {
    static QString key;
    return key;
}

bool Fail(QString* reason, const char* text) {
    if (reason) *reason = QString::fromLatin1(text);
    return false;
}

// Ed25519 verification through OpenSSL's EVP interface (one-shot, no digest of its own).
bool VerifyEd25519(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature) {
    // The key must be the raw 32-byte public key; a key of any other length makes OpenSSL return
    // null here, and verification fails.
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                                size_t(publicKey.size()));
    if (!key) return false;
    bool ok = false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, so the digest argument is null and the whole message goes
    // to the one-shot EVP_DigestVerify, which answers 1 only for a valid signature.
    if (ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1) {
        ok = EVP_DigestVerify(
                 ctx, reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                 reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) == 1;
    }
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

} // namespace

QString TPackageSignature::PublicKey() {
    return KeyOverride().isEmpty() ? QStringLiteral(TALLYRIX_UPDATE_PUBLIC_KEY) : KeyOverride();
}

void TPackageSignature::SetPublicKey(const QString& base64Key) {
    KeyOverride() = base64Key;
}

QByteArray TPackageSignature::Sha256OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return QByteArray();
    return hash.result();
}

bool TPackageSignature::Verify(const QString& path, const QString& sha256Hex, const QString& signatureBase64,
                               QString* reason) {
    const QByteArray publicKey = QByteArray::fromBase64(PublicKey().toLatin1());
    // This is checked first, so a build without a usable key rejects every package before the file
    // is read.
    if (publicKey.size() != 32) return Fail(reason, "no update key in this build");
    const QByteArray expected = QByteArray::fromHex(sha256Hex.trimmed().toLatin1());
    // Both the decoded byte count and the text length are tested: after trimming, the text must be
    // 64 characters and must decode to 32 bytes.
    if (expected.size() != 32 || sha256Hex.trimmed().size() != 64) return Fail(reason, "no package checksum");
    auto decoded = QByteArray::fromBase64Encoding(signatureBase64.trimmed().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // AbortOnBase64DecodingErrors makes any stray character fail the decode instead of being
    // skipped; an Ed25519 signature is 64 bytes.
    if (!decoded || decoded.decoded.size() != 64) return Fail(reason, "no package signature");
    const QByteArray actual = Sha256OfFile(path);
    // An unreadable file yields an empty hash, which fails the size test here.
    if (actual.size() != 32 || actual != expected) return Fail(reason, "package checksum differs");
    if (!VerifyEd25519(publicKey, actual, decoded.decoded)) return Fail(reason, "package signature invalid");
    return true;
}

} // namespace tallyrix
