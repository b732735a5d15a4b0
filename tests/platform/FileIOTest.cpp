#include "platform/FileIO.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyrix {
namespace {

QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool WriteRaw(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray Pattern(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 23);
    return bytes;
}

// Every failed write seam is switched off again, whatever the test did.
class FileIOTest : public ::testing::Test {
protected:
    void TearDown() override {
        detail::SetWriteFailureForTests(-1);
        detail::SetTemporaryFilesRefusedForTests(false);
    }
    QTemporaryDir FDir;
};

TEST_F(FileIOTest, WritesNewAndReplacesOldFiles) {
    ASSERT_TRUE(FDir.isValid());
    const QString file = FDir.filePath(QStringLiteral("out.qbo"));
    ASSERT_TRUE(WriteFileAtomically(file, Pattern(100, 'a')));
    EXPECT_EQ(ReadAll(file), Pattern(100, 'a'));
    ASSERT_TRUE(WriteFileAtomically(file, Pattern(50000, 'b')));
    EXPECT_EQ(ReadAll(file), Pattern(50000, 'b'));
    ASSERT_TRUE(WriteFileAtomically(file, QByteArray()));
    EXPECT_EQ(ReadAll(file), QByteArray());
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{"out.qbo"});
}

// A write that stops part of the way (a full disk) leaves the old file byte for byte, both through
// the temporary file and in place, wherever the write stops, and leaves no temporary file behind.
TEST_F(FileIOTest, FailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(FDir.isValid());
    const QString file = FDir.filePath(QStringLiteral("old.qbo"));
    const QByteArray old = Pattern(20000, 'o');
    for (const bool inPlace : {false, true}) {
        for (const qint64 failAt : {qint64(0), qint64(1), qint64(4096), qint64(16384), qint64(39999)}) {
            SCOPED_TRACE(std::string(inPlace ? "in place, " : "temporary file, ") + "fails at " +
                         std::to_string(failAt));
            ASSERT_TRUE(WriteRaw(file, old));
            detail::SetTemporaryFilesRefusedForTests(inPlace);
            detail::SetWriteFailureForTests(failAt);
            EXPECT_FALSE(WriteFileAtomically(file, Pattern(40000, 'n')));
            detail::SetWriteFailureForTests(-1);
            EXPECT_TRUE(ReadAll(file) == old);
            EXPECT_EQ(QFileInfo(file).size(), old.size());
            EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{"old.qbo"});
        }
    }
}

// Content handed over in blocks reaches the file whole only at Commit: a write that fails after
// earlier blocks went to the disk, and a writer given up without Commit, both leave the old file
// byte for byte and no temporary file; the blocks together make up exactly the new content.
TEST_F(FileIOTest, BlockWriterCommitsWholeContentOrNothing) {
    ASSERT_TRUE(FDir.isValid());
    const QString file = FDir.filePath(QStringLiteral("out.qbo"));
    const QByteArray old = Pattern(5000, 'o');
    // Several blocks, and past the points (every 8 MB) where the disk is asked to start writing.
    const QByteArray fresh = Pattern(20 * 1024 * 1024 + 17, 'f');
    const auto writeInBlocks = [&](TAtomicFileWriter& writer) {
        // Small pieces that are gathered, and pieces larger than a block that go straight to the disk.
        bool ok = true;
        qsizetype piece = 70001;
        for (qsizetype at = 0; at < fresh.size(); at += piece) {
            piece = piece == 70001 ? 1300000 : 70001;
            ok = writer.Write(fresh.constData() + at, std::min<qsizetype>(piece, fresh.size() - at)) && ok;
        }
        return ok;
    };
    struct Case {
        const char* name;
        qint64 failAt; // -1: no failure
        bool commit;
        bool expectNew;
    };
    for (const Case& c : {Case{"whole", -1, true, true}, Case{"fails in the third block", 2500000, true, false},
                          Case{"fails at once", 0, true, false}, Case{"given up", -1, false, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteRaw(file, old));
        detail::SetWriteFailureForTests(c.failAt);
        {
            TAtomicFileWriter writer(file);
            const bool written = writeInBlocks(writer);
            if (c.commit) {
                EXPECT_EQ(written && writer.Commit(), c.expectNew);
                EXPECT_FALSE(writer.Write("x", 1)); // nothing more after a failure or a commit
            }
        }
        detail::SetWriteFailureForTests(-1);
        EXPECT_TRUE(ReadAll(file) == (c.expectNew ? fresh : old));
        EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{"out.qbo"});
    }
}

// A folder that takes no new file: an existing writable file is rewritten in place, to a longer
// and to a shorter content; a new file cannot be made there, and says so.
TEST_F(FileIOTest, ExistingFileInAnUnwritableFolderIsRewrittenInPlace) {
    ASSERT_TRUE(FDir.isValid());
    const QString folder = FDir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/out.qbo");
    ASSERT_TRUE(WriteRaw(file, Pattern(3000, 'o')));
    // root writes into any folder: the seam stands in for the permission then.
    const bool root = ::geteuid() == 0;
    if (root)
        detail::SetTemporaryFilesRefusedForTests(true);
    else
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    EXPECT_TRUE(WriteFileAtomically(file, Pattern(9000, 'l')));
    EXPECT_TRUE(ReadAll(file) == Pattern(9000, 'l'));
    EXPECT_TRUE(WriteFileAtomically(file, Pattern(10, 's')));
    EXPECT_EQ(ReadAll(file), Pattern(10, 's'));
    EXPECT_FALSE(WriteFileAtomically(folder + QStringLiteral("/new.qbo"), Pattern(10, 'x')));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/new.qbo")));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

TEST_F(FileIOTest, RefusesWhatIsNoRegularFile) {
    ASSERT_TRUE(FDir.isValid());
    const QString folder = FDir.filePath(QStringLiteral("a folder.qbo"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(WriteFileAtomically(folder, "x"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(WriteFileAtomically(FDir.filePath(QStringLiteral("no folder/out.qbo")), "x"));
}

// The same file under two names (a link, a path with "..") is one file; a missing file is no
// other file's twin.
// Reading at an offset leaves the file's position alone, stops at the end of the file and says
// how much it read; a handle that is none reads nothing.
TEST_F(FileIOTest, ReadsAtAnOffsetWithoutMovingThePosition) {
    ASSERT_TRUE(FDir.isValid());
    const QString path = FDir.filePath(QStringLiteral("in.csv"));
    const QByteArray content = Pattern(100000, 'c');
    ASSERT_TRUE(WriteRaw(path, content));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    struct Case {
        qint64 offset, size, expected;
    };
    const Case cases[] = {{0, 100000, 100000}, {50000, 50000, 50000}, {99990, 100, 10},
                          {100000, 5, 0},      {0, 0, 0},             {123, 4567, 4567}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.size);
        QByteArray into(c.size + 1, '#');
        ASSERT_EQ(ReadFileAt(file.handle(), into.data(), c.size, c.offset), c.expected);
        EXPECT_EQ(into.left(c.expected), content.mid(c.offset, c.expected));
        EXPECT_EQ(into[c.expected], '#') << "nothing past what was read";
    }
    EXPECT_EQ(file.pos(), 0);
    EXPECT_EQ(file.read(4), content.left(4));
    char byte = 0;
    EXPECT_EQ(ReadFileAt(-1, &byte, 1, 0), -1);
    EXPECT_EQ(ReadFileAt(file.handle(), &byte, 1, -1), -1);
}

TEST_F(FileIOTest, RecognisesTheSameFileUnderAnotherName) {
    ASSERT_TRUE(FDir.isValid());
    const QString file = FDir.filePath(QStringLiteral("s.qbo"));
    ASSERT_TRUE(WriteRaw(file, "x"));
    const QString link = FDir.filePath(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_TRUE(QDir().mkpath(FDir.filePath(QStringLiteral("sub"))));
    ASSERT_TRUE(WriteRaw(FDir.filePath(QStringLiteral("other.qbo")), "x"));
    EXPECT_TRUE(IsSameFile(file, file));
    EXPECT_TRUE(IsSameFile(link, file));
    EXPECT_TRUE(IsSameFile(FDir.filePath(QStringLiteral("sub/../s.qbo")), file));
    EXPECT_FALSE(IsSameFile(FDir.filePath(QStringLiteral("other.qbo")), file));
    EXPECT_FALSE(IsSameFile(FDir.filePath(QStringLiteral("missing.qbo")),
                            FDir.filePath(QStringLiteral("missing.qbo"))));
}

// A real full disk: a small tmpfs filled up to the last block. Replacing a file there with more
// than is left fails and keeps the old file whole (needs root to mount; skipped otherwise).
TEST_F(FileIOTest, FullDiskKeepsTheOldFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    ASSERT_TRUE(FDir.isValid());
    const QString mount = FDir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(mount));
    if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=256k", "tmpfs", mount}) != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    const QString file = mount + QStringLiteral("/old.qbo");
    const QByteArray old = Pattern(8000, 'o');
    EXPECT_TRUE(WriteFileAtomically(file, old));
    // Fill what is left.
    {
        QFile filler(mount + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    QByteArray current = old;
    for (const qsizetype size : {qsizetype(100), qsizetype(6000), qsizetype(20000), qsizetype(300000)}) {
        SCOPED_TRACE(size);
        // The small ones may fit in blocks tmpfs still hands out, the large ones cannot: either way
        // the file holds one whole content afterwards.
        const QByteArray fresh = Pattern(size, 'n');
        const bool written = WriteFileAtomically(file, fresh);
        EXPECT_TRUE(ReadAll(file) == (written ? fresh : current));
        if (size >= 20000) {
            EXPECT_FALSE(written);
        }
        if (written) current = fresh;
    }
    QProcess::execute(QStringLiteral("umount"), {mount});
}

} // namespace
} // namespace tallyrix
