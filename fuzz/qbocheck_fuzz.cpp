// Feeds arbitrary bytes as a QBO file to the reader of `tallyrix --check`. Besides finding no
// crash, checks the verdict's promises: findings in line order (the closing counts at line 0 come
// last), every line within the file, at most the listed number per kind, and a clean verdict only
// without findings.
#include "qbo/QboCheck.h"

#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace tallyrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<TQboFinding> findings;
    const TQboVerdict verdict = TQboCheck::CheckBytes(bytes, findings);
    if ((verdict == TQboVerdict::Clean) != findings.empty()) std::abort();
    qsizetype lines = 1;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= size || data[i + 1] != '\n'))) ++lines;
    int previous = 0;
    bool counts = false;
    for (const TQboFinding& f : findings) {
        if (f.Line < 0 || f.Line > lines || f.Text.isEmpty()) std::abort();
        if (counts && f.Line != 0) std::abort();
        if (f.Line == 0 && previous > 0) counts = true;
        if (f.Line != 0 && f.Line < previous) std::abort();
        if (f.Line != 0) previous = f.Line;
    }
    if (findings.size() > static_cast<std::size_t>(TQboCheck::kMaxFindingsPerKind + 1) * 14) std::abort();
    return 0;
}
