#pragma once

// The reader behind TQboCheck, shared by its source files; not for other callers.

#include "platform/CodePage.h"
#include "qbo/QboCheck.h"

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <vector>

namespace tallyrix::qbocheck {

// Kinds of finding; each is listed at most kMaxFindingsPerKind times.
enum class Kind {
    Header,
    Charset,
    Control,
    Markup,
    Structure,
    Missing,
    NoValue,
    Word,
    Date,
    DateRange,
    Amount,
    Length,
    Fitid,
    Entity,
    Count
};

// The character sets an OFX 1.x header may declare with ENCODING:USASCII, by CHARSET value.
enum class CharsetMode { Ascii, Windows1252, Latin1, Decoded, Utf8 };

// The length of a valid UTF-8 sequence starting at p (of at most n bytes), 0 when there is none.
int Utf8Sequence(const unsigned char* p, qsizetype n);

// One run over the bytes of a file: the header and the bytes (QboCheckHeader.cpp), then the
// elements (QboCheck.cpp).
class Checker {
public:
    explicit Checker(QByteArrayView bytes) : FBytes(bytes) {}

    TQboVerdict Run(std::vector<TQboFinding>& findings);

private:
    struct Child {
        QString name;
        int line = 0;
    };
    struct Open {
        QString name;
        int line = 0;
        std::vector<Child> children;    // the first of each name, at most kMaxChildNames
        int tranList = -1;              // stack index of the enclosing transaction list, -1: none
        int startDay = -1, endDay = -1; // of a transaction list: its DTSTART and DTEND
        QString fitid;
        int fitidLine = 0;
        QString bankId, acctId; // of an account aggregate
    };
    static constexpr std::size_t kMaxChildNames = 64;

    void report(Kind kind, int line, const QString& text);
    bool readHeader();
    void checkBytes();
    void tokenize(const QString& text, int firstLine);
    void startTag(const QString& name, int line, QStringView value);
    void endTag(const QString& name, int line);
    void closeTop();
    void dataElement(const QString& name, int line, QStringView rawValue);
    QString decodeEntities(const QString& name, int line, QStringView value);

    QByteArrayView FBytes;
    std::vector<TQboFinding> FFindings;
    std::array<int, static_cast<int>(Kind::Count)> FCounts{};
    bool FUnreadable = false;

    qsizetype FBodyStart = 0; // offset of the first "<"
    int FBodyLine = 1;
    bool FBom = false;
    QHash<QString, QString> FHeader;
    CharsetMode FCharset = CharsetMode::Windows1252;
    int FCodePage = TCodePage::Windows1252;

    QSet<QString> FEndNames;
    std::vector<Open> FStack;
    QHash<QString, int> FOpenCount;
    qsizetype FToken = 0;      // number of the current tag
    qsizetype FDataToken = -1; // number of the last data element's tag
    QString FDataName;
    bool FSawOfx = false, FSawIntuBid = false;
    int FSonrsLine = 0;
    QString FAccount;                            // key of the account of the statement being read
    QHash<QString, QHash<QString, int>> FFitids; // per account: FITID -> line
};

} // namespace tallyrix::qbocheck
