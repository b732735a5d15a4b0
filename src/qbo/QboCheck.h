#pragma once

#include <QByteArrayView>
#include <QString>
#include <vector>

namespace tallyrix {

// One thing an import would reject or misread, at a line of the checked file (counted from 1; 0
// stands for the file as a whole).
struct TQboFinding {
    int Line = 0;
    QString Text;
};

// The verdict on one file, in the numbers `tallyrix --check` exits with.
enum class TQboVerdict { Clean = 0, Rejected = 1, Unreadable = 2 };

// Reads a QBO file, or any OFX 1.x SGML file (written by us, a bank or another converter), and
// finds what an import would reject or misread: the header block, the INTU.BID, aggregates left
// open or closed twice, the elements every statement and transaction needs, the TRNTYPE and
// ACCTTYPE words, dates (DTPOSTED inside DTSTART..DTEND), amounts ("." as decimal point, at most two
// decimals), the lengths OFX allows (NAME 32, MEMO 255, FITID 255, CHECKNUM 12, ACCTID 22, BANKID
// 9), FITIDs repeated within an account, and bytes outside the character set the header declares.
//
// Never throws and never reads past its input; the work is linear in the size of the file. Each
// kind of finding is listed at most kMaxFindingsPerKind times, then counted in one closing finding.
class TQboCheck {
public:
    TQboCheck() = delete;

    static constexpr int kMaxFindingsPerKind = 20;

    // Checks the bytes of a file. findings receives the findings in line order. Unreadable when the
    // bytes are no OFX 1.x SGML at all (an XML file, or neither "OFXHEADER" nor "<OFX>"), with one
    // finding that says so; Rejected when there is any finding; else Clean.
    static TQboVerdict CheckBytes(QByteArrayView bytes, std::vector<TQboFinding>& findings);
    // Reads the file at path and checks it; a file that cannot be read is Unreadable with one
    // finding naming the reason.
    static TQboVerdict CheckFile(const QString& path, std::vector<TQboFinding>& findings);
};

} // namespace tallyrix
