// Feeds arbitrary bytes as a version-information file. Reading never fails; a field read must be
// a part of the decoded text without line breaks, and the text comparison of versions must be a
// strict order (never newer than itself, never both ways).
#include "update/VersionInfo.h"

#include <QStringDecoder>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tallyrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TVersionInfo info = TVersionInfo::Parse(bytes);
    QStringDecoder decoder("windows-1252");
    const QString text = decoder.decode(bytes);
    for (const QString* field : {&info.Version, &info.Description, &info.Sha256, &info.Signature}) {
        if (field->contains(u'\r') || field->contains(u'\n')) std::abort();
        if (!field->isEmpty() && !text.contains(*field)) std::abort();
    }
    if (TVersionInfo::IsNewer(info.Version, info.Version)) std::abort();
    if (TVersionInfo::IsNewer(info.Version, info.Description) &&
        TVersionInfo::IsNewer(info.Description, info.Version))
        std::abort();
    if (TVersionInfo::IsNewer(QString(), info.Version)) std::abort();
    return 0;
}
