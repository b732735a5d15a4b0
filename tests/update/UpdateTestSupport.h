#pragma once

// Shared by the update tests: an application object for the network calls, a real HTTP server on
// 127.0.0.1 over a temporary folder, zip archives written by Python's zipfile, and an Ed25519 key
// pair made for the test run.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <memory>
#include <utility>
#include <vector>

namespace tallyrix::test {

inline QCoreApplication& TestApp() {
    static int argc = 1;
    static char name[] = "tests_update";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    return *QCoreApplication::instance();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One entry of an archive made by zipfile: name, contents, deflated or stored.
struct TZipItem {
    QString Name;
    QByteArray Data;
    bool Deflated = true;
};

// Writes a zip archive with Python's zipfile (the entries' names exactly as given) and a comment.
// The contents go through files: a command line cannot carry megabytes.
inline void MakeZip(const QString& path, const std::vector<TZipItem>& items, const QByteArray& comment = {}) {
    TestApp();
    QTemporaryDir parts;
    ASSERT_TRUE(parts.isValid());
    QString script = QStringLiteral(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "args = sys.argv[3:]\n"
        "for i in range(0, len(args), 3):\n"
        "    info = zipfile.ZipInfo(args[i])\n"
        "    info.compress_type = zipfile.ZIP_DEFLATED if args[i+2] == '1' else zipfile.ZIP_STORED\n"
        "    z.writestr(info, open(args[i+1], 'rb').read())\n"
        "z.comment = open(sys.argv[2], 'rb').read()\n"
        "z.close()\n");
    const QString commentFile = parts.path() + QStringLiteral("/comment");
    ASSERT_TRUE(WriteFile(commentFile, comment));
    QStringList args{QStringLiteral("-c"), script, path, commentFile};
    int n = 0;
    for (const TZipItem& item : items) {
        const QString data = parts.path() + QStringLiteral("/item") + QString::number(n++);
        ASSERT_TRUE(WriteFile(data, item.Data));
        args << item.Name << data << (item.Deflated ? QStringLiteral("1") : QStringLiteral("0"));
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), args);
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

// serve.py over a temporary folder; stopped when the object goes.
class TTestServer {
public:
    TTestServer() {
        TestApp();
        FProcess.setProgram(QStringLiteral("/usr/bin/python3"));
        FProcess.setArguments({QStringLiteral(TALLYRIX_TEST_DATA "/../update/serve.py"), FFolder.path()});
        FProcess.start();
        if (FProcess.waitForReadyRead(20000)) FPort = FProcess.readLine().trimmed().toInt();
    }
    ~TTestServer() {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    bool Running() const { return FPort > 0; }
    QString Folder() const { return FFolder.path(); }
    QString Url(const QString& file) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(FPort).arg(file);
    }
    void Put(const QString& file, const QByteArray& bytes) {
        ASSERT_TRUE(WriteFile(FFolder.path() + u'/' + file, bytes));
    }
    // The POSTs received so far, one JSON line each.
    QList<QByteArray> Posts() const {
        QList<QByteArray> lines = ReadFile(FFolder.path() + QStringLiteral("/posts.log")).split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

private:
    QTemporaryDir FFolder;
    QProcess FProcess;
    int FPort = 0;
};

// An Ed25519 key pair of the test run; signs the SHA-256 of a package as the maker does.
class TTestKey {
public:
    TTestKey() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &FKey);
        EVP_PKEY_CTX_free(ctx);
    }
    ~TTestKey() { EVP_PKEY_free(FKey); }
    TTestKey(const TTestKey&) = delete;
    TTestKey& operator=(const TTestKey&) = delete;

    QString PublicKeyBase64() const {
        unsigned char raw[32];
        size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(FKey, raw, &length);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), int(length)).toBase64());
    }
    QString SignBase64(const QByteArray& message) const {
        unsigned char signature[64];
        size_t length = sizeof signature;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, FKey);
        EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size()));
        EVP_MD_CTX_free(ctx);
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(signature), int(length)).toBase64());
    }

private:
    EVP_PKEY* FKey = nullptr;
};

inline QByteArray Sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace tallyrix::test
