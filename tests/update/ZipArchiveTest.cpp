// The zip reader over archives written by Python's zipfile, plus hand-damaged ones.

#include "update/ZipArchive.h"

#include "UpdateTestSupport.h"

#include <QFileInfo>

using namespace tallyrix;
using namespace tallyrix::test;

namespace {

// Reads through a 777-byte buffer until Read returns zero or less, so each entry is read in
// several chunks that do not line up with its size.
QByteArray ReadAll(TZipStream& stream) {
    QByteArray all;
    char buffer[777];
    for (int64_t got; (got = stream.Read(buffer, sizeof buffer)) > 0;)
        all.append(buffer, int(got));
    return all;
}

// Returns the message of the EZipError raised by OpenArchive, or an empty string when the archive
// opens; other exception types pass through.
std::string OpenError(const QString& path) {
    try {
        TZipArchive archive;
        archive.OpenArchive(path);
    } catch (const EZipError& e) {
        return e.what();
    }
    return "";
}

// About 2000 short lines whose numbers vary as (i*7919) mod 1000 (919 for i=1, 838 for i=2), so
// the data deflates without being one repeated byte.
QByteArray Program() {
    QByteArray bytes = "#!/bin/sh\necho new version\n";
    for (int i = 0; i < 2000; ++i)
        bytes += "line " + QByteArray::number(i * 7919 % 1000) + '\n';
    return bytes;
}

// One stored entry of a hand-made archive. Some tools give the local header a longer extra field
// than the central one and put a comment only in the central one; the reader must skip each by its
// own length.
struct TRawEntry {
    // Name and Data go into both headers. LocalExtra and CentralExtra may differ in length, and
    // Comment is written in the central header only.
    QByteArray Name, Data;
    uint16_t VersionNeeded, Flags;
    uint32_t LastModified, Crc32;
    QByteArray LocalExtra, CentralExtra, Comment;
};

// Appends the low width bytes of value, least significant first: 0x031E with width 2 gives 0x1E,
// then 0x03.
void AppendLe(QByteArray& out, uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// The fields both headers hold, from "version needed to extract" to the extra field's length.
void AppendSharedFields(QByteArray& out, const TRawEntry& e, const QByteArray& extra) {
    AppendLe(out, e.VersionNeeded, 2);
    AppendLe(out, e.Flags, 2);
    AppendLe(out, 0, 2); // stored
    AppendLe(out, e.LastModified, 4);
    AppendLe(out, e.Crc32, 4);
    // Both sizes equal the data length because every hand-made entry is stored uncompressed.
    AppendLe(out, uint32_t(e.Data.size()), 4);
    AppendLe(out, uint32_t(e.Data.size()), 4);
    AppendLe(out, uint32_t(e.Name.size()), 2);
    AppendLe(out, uint32_t(extra.size()), 2);
}

// Builds a whole archive in memory: each local header with its data, then the central directory
// pointing back to the recorded local offsets, then the 22-byte end record. localOffsets is only
// appended to, so the caller passes an empty vector.
QByteArray HandMadeZip(const std::vector<TRawEntry>& entries, std::vector<uint32_t>& localOffsets) {
    QByteArray zip, central;
    for (const TRawEntry& e : entries) {
        localOffsets.push_back(uint32_t(zip.size()));
        zip += "PK\x03\x04";
        AppendSharedFields(zip, e, e.LocalExtra);
        zip += e.Name + e.LocalExtra + e.Data;

        central += "PK\x01\x02";
        AppendLe(central, 0x031E, 2); // made by: Unix, 3.0
        AppendSharedFields(central, e, e.CentralExtra);
        AppendLe(central, uint32_t(e.Comment.size()), 2);
        AppendLe(central, 0, 2);          // disk number start
        AppendLe(central, 0, 2);          // internal attributes
        AppendLe(central, 0x81A40000, 4); // a regular file, rw-r--r--
        AppendLe(central, localOffsets.back(), 4);
        central += e.Name + e.CentralExtra + e.Comment;
    }
    const uint32_t centralOffset = uint32_t(zip.size());
    // The end record holds two zero disk numbers, the entry count for this disk and in total, the
    // directory's size and offset, and a zero-length archive comment.
    zip += central + "PK\x05\x06";
    AppendLe(zip, 0, 2);
    AppendLe(zip, 0, 2);
    AppendLe(zip, uint32_t(entries.size()), 2);
    AppendLe(zip, uint32_t(entries.size()), 2);
    AppendLe(zip, uint32_t(central.size()), 4);
    AppendLe(zip, centralOffset, 4);
    AppendLe(zip, 0, 2);
    return zip;
}

class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    QString Path(const QString& name) const { return FDir.path() + u'/' + name; }
    QTemporaryDir FDir;
};

// One archive mixes a stored entry, a deflated entry, a name carrying a drive and backslashes, and
// an empty deflated entry. Each lookup below must return the same bytes that went in.
TEST_F(ZipArchiveTest, StoredAndDeflatedEntriesReadBackAlikeAndLookupsIgnoreCaseAndSlashes) {
    const QByteArray content = Program();
    MakeZip(Path(QStringLiteral("a.zip")), {{QStringLiteral("Tallyrix.exe"), content, false},
                                            {QStringLiteral("dir/file.txt"), content, true},
                                            {QStringLiteral("C:\\folder\\win.txt"), "drive", false},
                                            {QStringLiteral("empty.txt"), QByteArray(), true}});
    TZipArchive archive;
    archive.OpenArchive(Path(QStringLiteral("a.zip")));
    ASSERT_EQ(archive.ZipEntries().Count(), 4);

    struct {
        const char* Lookup;
        QByteArray Expected;
    } const cases[] = {
        {"tallyrix.EXE", content},   // letter case ignored
        {"dir\\file.txt", content},  // backslash finds the slash name
        {"/DIR/FILE.TXT", content},  // one leading slash dropped
        {"folder/win.txt", "drive"}, // the stored drive prefix is not part of the name
        {"empty.txt", QByteArray()}, // an empty deflated entry
    };
    for (const auto& c : cases) {
        std::unique_ptr<TZipStream> stream = archive.OpenFile(QString::fromLatin1(c.Lookup));
        ASSERT_TRUE(stream) << c.Lookup;
        EXPECT_EQ(ReadAll(*stream), c.Expected) << c.Lookup;
    }
    // A missing name gives a null stream rather than an exception, and an uncompressed size of 0.
    EXPECT_EQ(archive.OpenFile(QStringLiteral("missing.txt")), nullptr);
    EXPECT_EQ(archive.ZipEntries().GetUncompressedSize(QStringLiteral("DIR/file.txt")),
              uint32_t(content.size()));
    EXPECT_EQ(archive.ZipEntries().GetUncompressedSize(QStringLiteral("missing.txt")), 0u);
}

// An archive comment of 1000 bytes still opens. An archive holding only the 22-byte end record is
// rejected with the same generic text as every damaged file here.
TEST_F(ZipArchiveTest, ArchivesThatOpenAndArchivesThatAreRejected) {
    MakeZip(Path(QStringLiteral("comment.zip")), {{QStringLiteral("a.txt"), "abc", true}},
            QByteArray(1000, 'c'));
    EXPECT_EQ(OpenError(Path(QStringLiteral("comment.zip"))), "");

    MakeZip(Path(QStringLiteral("empty.zip")), {});
    ASSERT_EQ(QFileInfo(Path(QStringLiteral("empty.zip"))).size(), 22);
    EXPECT_EQ(OpenError(Path(QStringLiteral("empty.zip"))), "Can't open zip archive");

    // A comment longer than the search reaches: the end record is not found.
    const QByteArray good = ReadFile(Path(QStringLiteral("comment.zip")));
    QByteArray noEnd = good;
    // Every end-record signature is changed, so the backward search finds nothing.
    noEnd.replace("PK\x05\x06", 4, "PK\x05\x07", 4);
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("noend.zip")), noEnd));
    EXPECT_EQ(OpenError(Path(QStringLiteral("noend.zip"))), "Can't open zip archive");

    // A central directory header with a wrong signature.
    QByteArray badCentral = good;
    badCentral.replace("PK\x01\x02", 4, "PK\x01\x03", 4);
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("central.zip")), badCentral));
    EXPECT_EQ(OpenError(Path(QStringLiteral("central.zip"))), "Can't open zip archive");

    // A local header with a wrong signature.
    QByteArray badLocal = good;
    // Byte 3 is the last byte of the local header signature that starts the file.
    badLocal[3] = 5;
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("local.zip")), badLocal));
    EXPECT_EQ(OpenError(Path(QStringLiteral("local.zip"))), "Can't open zip archive");

    // A directory that claims more entries than it holds; a truncated file; a missing file.
    QByteArray tooMany = good;
    const qsizetype end = tooMany.lastIndexOf("PK\x05\x06");
    // Offset 10 in the end record is the low byte of the total entry count; setting it to 9 claims
    // eight more entries than the one held.
    tooMany[end + 10] = 9;
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("many.zip")), tooMany));
    EXPECT_EQ(OpenError(Path(QStringLiteral("many.zip"))), "Can't open zip archive");
    // The first 22 bytes are the start of the local header, so the file is long enough for an end
    // record yet holds none.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("short.zip")), good.left(22)));
    EXPECT_EQ(OpenError(Path(QStringLiteral("short.zip"))), "Can't open zip archive");
    EXPECT_EQ(OpenError(Path(QStringLiteral("none.zip"))), "Can't open zip archive");
}

// The first entry gives its local header a 24-byte extra field, its central header a 9-byte one,
// and only the central header a comment; the second entry has none of these. Both headers must
// report the same shared fields. The data must begin after the local header's own extra field: for
// first.txt that is 0 + 30 + 9 + 24 = 63.
TEST_F(ZipArchiveTest, BothHeadersOfAnEntryAreReadAndTheirExtraFieldsAndCommentSkipped) {
    const std::vector<TRawEntry> entries = {
        {"first.txt", "123456789", 20, 0x0002, 0x58A16C3Bu, 0xCBF43926u,
         QByteArray("UT\x05\x00\x03\x11\x22\x33\x44ux\x0b\x00\x01\x04\xe8\x03\x00\x00\x04\xe8\x03\x00\x00",
                    24),
         QByteArray("UT\x05\x00\x03\x11\x22\x33\x44", 9), "a comment in the central header only"},
        {"dir/second.bin", "abc", 10, 0x0800, 0x21000000u, 0x352441C2u, {}, {}, {}},
    };
    std::vector<uint32_t> localOffsets;
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("hand.zip")), HandMadeZip(entries, localOffsets)));

    TZipArchive archive;
    archive.OpenArchive(Path(QStringLiteral("hand.zip")));
    ASSERT_EQ(archive.ZipEntries().Count(), int(entries.size()));
    for (int i = 0; i < int(entries.size()); ++i) {
        const TRawEntry& e = entries[i];
        const TZipEntry& entry = archive.ZipEntries()[i];
        SCOPED_TRACE(e.Name.toStdString());
        for (const TZipFileHeader* header : {static_cast<const TZipFileHeader*>(&entry.Central),
                                             static_cast<const TZipFileHeader*>(&entry.Local)}) {
            EXPECT_EQ(header->VersionNeeded, e.VersionNeeded);
            EXPECT_EQ(header->Flags, e.Flags);
            EXPECT_EQ(header->CompressionMethod, 0);
            EXPECT_EQ(header->LastModified, e.LastModified);
            EXPECT_EQ(header->Crc32, e.Crc32);
            EXPECT_EQ(header->CompressedSize, uint32_t(e.Data.size()));
            EXPECT_EQ(header->UncompressedSize, uint32_t(e.Data.size()));
            EXPECT_EQ(header->FileName, QString::fromLatin1(e.Name));
        }
        EXPECT_EQ(entry.Central.VersionMadeBy, 0x031E);
        EXPECT_EQ(entry.Central.ExternalAttributes, 0x81A40000u);
        EXPECT_EQ(entry.Central.LocalHeaderOffset, localOffsets[i]);
        EXPECT_EQ(entry.Local.DataOffset,
                  int64_t(localOffsets[i]) + 30 + e.Name.size() + e.LocalExtra.size());
        std::unique_ptr<TZipStream> stream = archive.OpenFile(QString::fromLatin1(e.Name));
        ASSERT_TRUE(stream);
        EXPECT_EQ(ReadAll(*stream), e.Data);
    }
}

// Three damaged copies of one archive: a folder entry, a method the reader does not handle, and
// deflated data that cannot be decoded. They fail at different points: the folder and the method
// when OpenFile is called, the bad data only when the stream is read.
TEST_F(ZipArchiveTest, FoldersOtherMethodsAndDamagedDataRaiseTheirTexts) {
    MakeZip(Path(QStringLiteral("a.zip")), {{QStringLiteral("folder/"), QByteArray(), false},
                                            {QStringLiteral("data.bin"), Program(), true}});
    QByteArray bytes = ReadFile(Path(QStringLiteral("a.zip")));
    // The first entry is a folder by its attributes (bit 0x10).
    const qsizetype first = bytes.indexOf("PK\x01\x02");
    // Byte 38 of a central header is the low byte of the external attributes.
    bytes[first + 38] = char(bytes[first + 38] | 0x10);
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a.zip")), bytes));
    // Method 12 for the second entry in its central directory header.
    const qsizetype second = bytes.indexOf("PK\x01\x02", bytes.indexOf("PK\x01\x02") + 4);
    QByteArray otherMethod = bytes;
    // Offset 10 of a central header is the compression method.
    otherMethod[second + 10] = 12;
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("method.zip")), otherMethod));
    // The deflated data of the second entry starts with a reserved block type.
    QByteArray damaged = bytes;
    // Searching from offset 4 skips the first local header. The 30 fixed bytes plus the 8-byte
    // name data.bin then lead to the first byte of the deflated data.
    const qsizetype local = damaged.indexOf("PK\x03\x04", 4);
    damaged[local + 30 + 8] = char(0xFF);
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("damaged.zip")), damaged));

    TZipArchive archive;
    archive.OpenArchive(Path(QStringLiteral("a.zip")));
    // EXPECT_THROW checks the type; the inner catch checks the text and rethrows so that the macro
    // still sees the exception.
    EXPECT_THROW(
        {
            try {
                archive.OpenFile(QStringLiteral("FOLDER/"));
            } catch (const EZipError& e) {
                EXPECT_STREQ(e.what(), "Can't get the stream for folder");
                throw;
            }
        },
        EZipError);

    TZipArchive other;
    other.OpenArchive(Path(QStringLiteral("method.zip")));
    try {
        other.OpenFile(QStringLiteral("data.bin"));
        ADD_FAILURE() << "method 12 was read";
    } catch (const EZipError& e) {
        EXPECT_STREQ(e.what(), "Unsupported compression method");
    }

    TZipArchive bad;
    bad.OpenArchive(Path(QStringLiteral("damaged.zip")));
    std::unique_ptr<TZipStream> stream = bad.OpenFile(QStringLiteral("data.bin"));
    ASSERT_TRUE(stream);
    try {
        ReadAll(*stream);
        ADD_FAILURE() << "damaged data was read";
    } catch (const EZipError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Decompression error: ", 0), 0u) << e.what();
    }
}

// The window covers bytes 4 to 9 of the 16-byte base file, so reads see "456789" and stop there.
// Seeking End-2 lands on 4, inside the window. Seeking to 6, the window's end, is allowed, but
// moving one byte further raises "invalid position". A negative target and any write raise their
// own texts.
TEST_F(ZipArchiveTest, WindowStreamSeeksWithinItsSizeOnly) {
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("base.bin")), "0123456789abcdef"));
    QFile base(Path(QStringLiteral("base.bin")));
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    TZipSubStream window(base, 4, 6);
    char buffer[16] = {};
    EXPECT_EQ(window.Read(buffer, 16), 6);
    EXPECT_EQ(QByteArray(buffer, 6), "456789");
    EXPECT_EQ(window.Read(buffer, 16), 0);
    EXPECT_EQ(window.Seek(-2, TZipSubStream::TOrigin::End), 4);
    EXPECT_EQ(window.Read(buffer, 16), 2);
    EXPECT_EQ(QByteArray(buffer, 2), "89");
    EXPECT_EQ(window.Seek(6, TZipSubStream::TOrigin::Begin), 6);
    try {
        window.Seek(1, TZipSubStream::TOrigin::Current);
        ADD_FAILURE();
    } catch (const EZipError& e) {
        EXPECT_STREQ(e.what(), "invalid position");
    }
    try {
        window.Seek(-1, TZipSubStream::TOrigin::Begin);
        ADD_FAILURE();
    } catch (const EZipError& e) {
        EXPECT_STREQ(e.what(), "negative position");
    }
    try {
        window.Write("x", 1);
        ADD_FAILURE();
    } catch (const EZipError& e) {
        EXPECT_STREQ(e.what(), "Unsupported feature");
    }
}

// ExtractExeFromZip writes beside the package, under the package's name without .zip, and matches
// the entry without regard to case. So TALLYRIX inside Tallyrix.zip becomes the executable file
// Tallyrix.
TEST_F(ZipArchiveTest, ExtractingTheProgram) {
    const QByteArray content = Program();
    MakeZip(Path(QStringLiteral("Tallyrix.zip")),
            {{QStringLiteral("readme.txt"), "x", true}, {QStringLiteral("TALLYRIX"), content, true}});
    const QString program = ExtractExeFromZip(Path(QStringLiteral("Tallyrix.zip")));
    EXPECT_EQ(program, Path(QStringLiteral("Tallyrix")));
    EXPECT_EQ(ReadFile(program), content);
    EXPECT_TRUE(QFileInfo(program).isExecutable());

    // The entry is missing: empty, and an empty file stays behind.
    MakeZip(Path(QStringLiteral("Other.zip")), {{QStringLiteral("Tallyrix"), content, true}});
    // Other.zip holds no entry named Other, so the result is empty and an empty Other file is
    // left.
    EXPECT_EQ(ExtractExeFromZip(Path(QStringLiteral("Other.zip"))), QString());
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("Other"))));
    EXPECT_EQ(QFileInfo(Path(QStringLiteral("Other"))).size(), 0);

    // Larger than the cap: nothing is written past it.
    EXPECT_EQ(ExtractExeFromZip(Path(QStringLiteral("Tallyrix.zip")), content.size() - 1), QString());
    EXPECT_EQ(QFileInfo(Path(QStringLiteral("Tallyrix"))).size(), 0);

    // Not an archive at all.
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("Broken.zip")), QByteArray(100, 'x')));
    EXPECT_EQ(ExtractExeFromZip(Path(QStringLiteral("Broken.zip"))), QString());
}

// The link entry carries the package's name, so it is the entry extraction picks. The result must
// be empty, the file must stay empty and not become a link, and ../Escape must not appear above
// the folder. IsSafeEntryName accepts plain relative names and rejects parent steps, absolute
// paths, drive prefixes, backslash parent steps and the empty name.
TEST_F(ZipArchiveTest, ExtractionRefusesLinksAndWritesOnlyBesideThePackage) {
    // A link entry made on Unix (mode 0120777 in the upper attribute half) named like the program.
    const QString script = QStringLiteral("import sys, zipfile\n"
                                          "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                          "i = zipfile.ZipInfo('Linked')\n"
                                          "i.create_system = 3\n"
                                          "i.external_attr = 0o120777 << 16\n"
                                          "z.writestr(i, '/etc/passwd')\n"
                                          "z.writestr('../Escape', 'outside')\n"
                                          "z.close()\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, Path(QStringLiteral("Linked.zip"))});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0);
    EXPECT_EQ(ExtractExeFromZip(Path(QStringLiteral("Linked.zip"))), QString());
    EXPECT_EQ(QFileInfo(Path(QStringLiteral("Linked"))).size(), 0);
    EXPECT_FALSE(QFileInfo(Path(QStringLiteral("Linked"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(FDir.path() + QStringLiteral("/../Escape")));

    struct {
        const char* Name;
        bool Safe;
    } const names[] = {{"Tallyrix", true},     {"dir/file", true}, {"../x", false},     {"a/../../x", false},
                       {"/etc/passwd", false}, {"C:\\x", false},   {"a\\..\\x", false}, {"", false}};
    for (const auto& n : names)
        EXPECT_EQ(TZipArchive::IsSafeEntryName(QString::fromLatin1(n.Name)), n.Safe) << n.Name;
}

} // namespace
