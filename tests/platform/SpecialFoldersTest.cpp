/*
 * Checks TSpecialFolders' paths: the roaming folder follows XDG_CONFIG_HOME, falls back to
 * ~/.config when it is unset, and gives way to a set override; the other folders are absolute with
 * no trailing slash, and Temp also takes an override.
 */
#include "platform/SpecialFolders.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tallyrix;

TEST(SpecialFolders, RoamingFollowsXdgConfigHomeAndOverrides) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/tallyrix-xdg/");
    // The trailing slash of the variable is dropped.
    EXPECT_EQ(TSpecialFolders::RoamingAppData(), QStringLiteral("/tmp/tallyrix-xdg"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(TSpecialFolders::RoamingAppData(), QDir::homePath() + QStringLiteral("/.config"));
    TSpecialFolders::SetRoamingAppData(QStringLiteral("/tmp/roam//x/"));
    // Doubled and trailing slashes in an override are collapsed.
    EXPECT_EQ(TSpecialFolders::RoamingAppData(), QStringLiteral("/tmp/roam/x"));
    // An empty string clears the override; the variable is restored only if it was set before.
    TSpecialFolders::SetRoamingAppData(QString());
    if (!saved.isNull()) qputenv("XDG_CONFIG_HOME", saved);
}

TEST(SpecialFolders, EveryFolderHasAPath) {
    for (const QString& path : {TSpecialFolders::CommonAppData(), TSpecialFolders::Downloads(),
                                TSpecialFolders::Documents(), TSpecialFolders::Temp()}) {
        EXPECT_TRUE(QDir::isAbsolutePath(path)) << path.toStdString();
        EXPECT_FALSE(path.endsWith(QLatin1Char('/'))) << path.toStdString();
    }
    TSpecialFolders::SetTemp(QStringLiteral("/tmp/t"));
    EXPECT_EQ(TSpecialFolders::Temp(), QStringLiteral("/tmp/t"));
    TSpecialFolders::SetTemp(QString());
}
