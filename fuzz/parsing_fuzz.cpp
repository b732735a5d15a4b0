// Feeds arbitrary cell texts to the value parsers: dates, amounts, payee cleanup, check numbers.
// The first byte picks the decoding of the rest (UTF-8 or UTF-16) and the parser settings, so the
// fuzzer reaches every order, both dot settings and both decimal separators.
#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "parsing/ParserCommons.h"
#include "platform/Regional.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace tallyrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const qsizetype n = static_cast<qsizetype>(size - 1);
    const QString text =
        (mode & 1) ? QString(reinterpret_cast<const QChar*>(rest), n / 2) : QString::fromUtf8(rest, n);

    static const char* const kOrders[] = {"m/d/y", "d/m/y", "y/m/d"};
    TDateHelper::SetPreferredDateFormat(QString::fromLatin1(kOrders[(mode >> 1) % 3]));
    TDateHelper::ConsiderDotAsSeparator(mode & 8);
    TRegional::SetDecimalSeparator((mode & 16) ? QChar(',') : QChar('.'));

    double date = 0;
    TDateHelper::ConvertDate(text, date, (mode & 32) ? -1 : 0);
    TDateHelper::LocateMonth(text);

    double value = 0;
    TryParseAmount(text, value, true);
    TryParseAmount(text, value, false);
    IsLargeExponentNumber(text);
    // The fast reader and its step-by-step definition agree on every text.
    double fast = 0;
    double reference = 0;
    for (bool strict : {true, false}) {
        const bool fastRead = TryParseAmount(text, fast, strict);
        const bool referenceRead = detail::TryParseAmountReference(text, reference, strict);
        if (fastRead != referenceRead || (fastRead && fast != reference)) __builtin_trap();
    }
    TryParseWholeUnitAmount(text, value, false);
    IsThousandsGrouped(text);
    CurrenciesNamedIn(text);

    CleanPayee(text);
    ExtractCheckNumber(text);
    return 0;
}
