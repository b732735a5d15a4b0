// The installation notice against a real HTTP server on 127.0.0.1: nothing without the user's
// yes, once with it, and nothing in the body but product, version and installation identifier.

#include "update/UsageNotice.h"

#include "settings/Storage.h"

#include "UpdateTestSupport.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

using namespace tallyrix;
using namespace tallyrix::test;

namespace {

// Members are destroyed in reverse order, so FDir outlives FStore. Each test starts with a fresh
// Tallyrix.ini and a fresh server.
class UsageNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        ASSERT_TRUE(FServer.Running());
        FStore.AssignFile(FDir.path() + QStringLiteral("/Tallyrix.ini"));
    }
    // Sends if allowed and waits for the server's answer; returns whether a notice left.
    bool Send() {
        // Send blocks in a local event loop until the completion callback quits it or 20 seconds
        // pass. It waits, and requires a successful answer, only when SendIfAllowed reports that a
        // request left.
        QEventLoop loop;
        bool answered = false, ok = false;
        const bool sent =
            TUsageNotice::SendIfAllowed(FStore, QStringLiteral("Tallyrix"), QStringLiteral("3.4.3.0-partner"),
                                        FServer.Url(QStringLiteral("installed")), [&](bool result) {
                                            answered = true;
                                            ok = result;
                                            loop.quit();
                                        });
        if (sent) {
            QTimer::singleShot(20000, &loop, &QEventLoop::quit);
            loop.exec();
            EXPECT_TRUE(answered && ok);
        }
        return sent;
    }
    QTemporaryDir FDir;
    TTestServer FServer;
    TStorage FStore;
};

// Consent is off by default, and an explicit no behaves the same way. No POST reaches the server,
// and no installation identifier is written to the storage.
TEST_F(UsageNoticeTest, NothingIsSentWithoutTheUsersYes) {
    EXPECT_FALSE(TUsageNotice::Allowed(FStore));
    EXPECT_FALSE(Send());
    TUsageNotice::SetAllowed(FStore, false);
    EXPECT_FALSE(Send());
    EXPECT_TRUE(FServer.Posts().isEmpty());
    // Not even an identifier is made.
    EXPECT_EQ(FStore.ReadString(QString::fromLatin1(TUsageNotice::InstallationKey), QString()), QString());
}

// With consent the first call posts and the second does not. The server logs each POST as one JSON
// line with path, content type and body. The form body must hold exactly product, version and
// installation, in that order, and the last must be a UUID matching the stored identifier.
TEST_F(UsageNoticeTest, SentOnceWhenAllowedWithProductVersionAndARandomIdentifierOnly) {
    TUsageNotice::SetAllowed(FStore, true);
    EXPECT_TRUE(Send());
    EXPECT_FALSE(Send()); // once per installation
    const QList<QByteArray> posts = FServer.Posts();
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject post = QJsonDocument::fromJson(posts[0]).object();
    EXPECT_EQ(post.value(QStringLiteral("path")).toString(), QStringLiteral("/installed"));
    EXPECT_EQ(post.value(QStringLiteral("type")).toString(),
              QStringLiteral("application/x-www-form-urlencoded"));
    const QUrlQuery body(post.value(QStringLiteral("body")).toString());
    const auto items = body.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], qMakePair(QStringLiteral("product"), QStringLiteral("Tallyrix")));
    EXPECT_EQ(items[1], qMakePair(QStringLiteral("version"), QStringLiteral("3.4.3.0-partner")));
    EXPECT_EQ(items[2].first, QStringLiteral("installation"));
    EXPECT_FALSE(QUuid::fromString(items[2].second).isNull());
    EXPECT_EQ(items[2].second, TUsageNotice::InstallationID(FStore));

    // Another installation gets another identifier.
    TStorage other;
    // A second storage file gets its own identifier, which must differ from the first
    // installation's.
    other.AssignFile(FDir.path() + QStringLiteral("/Other.ini"));
    EXPECT_NE(TUsageNotice::InstallationID(other), items[2].second);
}

} // namespace
