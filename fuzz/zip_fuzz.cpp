// Feeds arbitrary bytes as an update package: the archive is opened, every entry is looked up by
// its own name and read to its end (the reading is bounded by the recorded sizes and by the cap),
// and the program file is extracted. Only the archive's own errors may come out; a lookup by an
// entry's name must find an entry with the same key.
#include "update/ZipArchive.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace tallyrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString folder = QDir::tempPath() + QStringLiteral("/zip_fuzz_") + QString::number(getpid());
    static const bool made = QDir().mkpath(folder);
    (void)made;
    const QString path = folder + QStringLiteral("/Tallyrix.zip");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        TZipArchive archive;
        archive.OpenArchive(path);
        const TZipEntries& entries = archive.ZipEntries();
        QByteArray buffer(4096, Qt::Uninitialized);
        for (int i = 0; i < entries.Count(); ++i) {
            const QString name = entries[i].Central.FileName;
            const TZipEntry* found = entries.Find(name);
            if (!found || TZipArchive::NameKey(found->Central.FileName) != TZipArchive::NameKey(name))
                std::abort();
            try {
                std::unique_ptr<TZipStream> stream = archive.OpenFile(name);
                if (!stream) std::abort();
                int64_t total = 0;
                while (total < (1 << 20)) {
                    const int64_t got = stream->Read(buffer.data(), buffer.size());
                    if (got < 0 || got > buffer.size()) std::abort();
                    if (got == 0) break;
                    total += got;
                }
            } catch (const EZipError&) {
            }
        }
    } catch (const EZipError&) {
    }
    try {
        const QString program = ExtractExeFromZip(path, 1 << 20);
        if (!program.isEmpty() && QFile(program).size() > (1 << 20)) std::abort();
    } catch (const EZipError&) {
    }
    return 0;
}
