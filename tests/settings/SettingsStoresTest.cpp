/*
 * Tests OpenSettingsStores, which places the two process-wide stores, AppStorage and MakerStorage,
 * below a roaming folder that the test redirects through TSpecialFolders. On a first start both
 * files are created in a subfolder. Files that already lie directly in the roaming folder are used
 * where they are, and each store's place is decided on its own.
 */
#include "platform/SpecialFolders.h"
#include "settings/Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failure output for Qt's text type.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tallyrix {
namespace {

// The process-wide stores over a roaming folder of the test's own.
class SettingsStoresTest : public ::testing::Test {
protected:
    // The roaming folder sits two levels below the temporary folder and does not exist yet, so
    // opening must create the missing parents.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = dir.filePath("Roaming/AppData");
    }
    // The stores and the roaming override outlive each test, so both are closed and the override
    // cleared for the next test.
    void TearDown() override {
        AppStorage().Close();
        MakerStorage().Close();
        TSpecialFolders::SetRoamingAppData(QString());
    }

    // Creates the parent folders first, so a file can be placed anywhere below base.
    void touch(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    QString base;
};

TEST_F(SettingsStoresTest, FirstStartCreatesBothStoresUnderKorvane) {
    TSpecialFolders::SetRoamingAppData(base); // missing, with a missing parent
    OpenSettingsStores("Tallyrix");
    EXPECT_EQ(AppStorage().FileName(), base + "/Korvane/Tallyrix.ini");
    EXPECT_EQ(MakerStorage().FileName(), base + "/Korvane/korvane.ini");
    EXPECT_TRUE(QFileInfo::exists(AppStorage().FileName()));
    EXPECT_TRUE(QFileInfo::exists(MakerStorage().FileName()));
    // A value written to the application store does not show up in the maker store: they are
    // separate files.
    AppStorage().WriteString("installed", "45000");
    EXPECT_EQ(MakerStorage().ReadString("installed", "none"), "none");
}

TEST_F(SettingsStoresTest, FilesOfAnOlderInstallationAreUsedInPlace) {
    TSpecialFolders::SetRoamingAppData(base);
    touch(base + "/Tallyrix.ini", "[main]\r\nloadpath=old\r\n");
    touch(base + "/korvane.ini", "[main]\r\nshared=1\r\n");
    OpenSettingsStores("Tallyrix");
    EXPECT_EQ(AppStorage().FileName(), base + "/Tallyrix.ini");
    EXPECT_EQ(MakerStorage().FileName(), base + "/korvane.ini");
    EXPECT_EQ(AppStorage().ReadString("loadpath", ""), "old");
    EXPECT_EQ(MakerStorage().ReadInteger("shared", 0), 1);
    // The subfolder is not even created when the older files are used.
    EXPECT_FALSE(QFileInfo::exists(base + "/Korvane"));
}

// The application file exists in the old place and is used there, ignoring the subfolder copy. The
// maker file exists nowhere, so it is created in the subfolder.
TEST_F(SettingsStoresTest, EachStoreIsPlacedOnItsOwn) {
    TSpecialFolders::SetRoamingAppData(base);
    // An empty file still counts as present.
    touch(base + "/Tallyrix.ini", "");
    touch(base + "/Korvane/Tallyrix.ini", "[main]\r\nloadpath=newer\r\n");
    OpenSettingsStores("Tallyrix");
    EXPECT_EQ(AppStorage().FileName(), base + "/Tallyrix.ini");
    EXPECT_EQ(AppStorage().ReadString("loadpath", "none"), "none");
    EXPECT_EQ(MakerStorage().FileName(), base + "/Korvane/korvane.ini");
}

} // namespace
} // namespace tallyrix
