#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QtGlobal>

struct zip_file;

namespace tallyrix {

// Cuts the runs of character data of an XML byte stream that are longer than a spreadsheet cell
// can need, as the stream passes: a cell of hundreds of megabytes (a few hundred kilobytes of
// package) then costs the time to inflate it, not its size in memory. Everything else passes as
// it is. Works on UTF-8 and other encodings that keep ASCII as single bytes, and on UTF-16 (either
// byte order, recognised from the first two bytes).
//
// - Text between markup and the content of CDATA sections keep their first maxTextBytes bytes
//   (the cut falls on a character boundary and never inside an entity reference); the rest up to
//   the next markup is dropped.
// - Comments lose their content ("<!---->" stays).
// - A tag, processing instruction or declaration longer than maxMarkupBytes makes the stream
//   fail (Failed()): no part a spreadsheet writes has one.
class TXmlTextCap {
public:
    explicit TXmlTextCap(qint64 maxTextBytes, qint64 maxMarkupBytes = qint64(16) << 20)
        : FMaxText(maxTextBytes), FMaxMarkup(maxMarkupBytes) {}

    // Appends to out what of data passes; data continues the bytes given before.
    void Feed(const char* data, qint64 size, QByteArray& out);
    // Appends what is still held back at the end of the stream.
    void Finish(QByteArray& out);
    bool Failed() const { return FFailed; }

private:
    enum class EState { Start, Text, Drop, Head, Tag, Instruction, Comment, CData, CDataDrop };

    char16_t Unit(const char* p) const;
    void Step(char16_t unit, const char* raw, QByteArray& out);
    void Emit(const char* raw, QByteArray& out) const { out.append(raw, FUnitSize); }
    void EmitAscii(const char* text, QByteArray& out) const;
    void EnterText() {
        FState = EState::Text;
        FRun = 0;
        FEntity = 0;
    }

    qint64 FMaxText;
    qint64 FMaxMarkup;
    EState FState = EState::Start;
    int FUnitSize = 1;
    bool FBigEndian = false;
    char FCarry[2] = {};
    int FCarried = 0;
    qint64 FRun = 0;        // bytes of the present text run, tag or instruction
    int FEntity = 0;        // units since an "&" without its ";"
    char16_t FHead[9] = {}; // the units after "<" while the kind of markup is open
    int FHeadSize = 0;
    char16_t FQuote = 0;
    char16_t FLast[2] = {}; // the two units before, to see "-->", "?>" and "]]>"
    bool FFailed = false;
};

// One part of a zip package as a sequential device: inflated chunk by chunk as a reader asks,
// the text runs cut by TXmlTextCap, the inflated bytes taken from a budget shared by all parts of
// the package. Reading ends (-1) at the end of the part and when the part cannot be inflated, the
// budget runs out or the cap fails; Failed() tells these apart from the end.
class TXlsxPartDevice : public QIODevice {
public:
    TXlsxPartDevice(zip_file* file, qint64& budget, qint64 maxTextBytes);
    ~TXlsxPartDevice() override;

    bool isSequential() const override { return true; }
    bool Failed() const { return FFailed || FCap.Failed(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool Fill();

    zip_file* FFile;
    qint64& FBudget;
    TXmlTextCap FCap;
    QByteArray FPending;
    qsizetype FPendingAt = 0;
    bool FEnded = false;
    bool FFailed = false;
};

} // namespace tallyrix
