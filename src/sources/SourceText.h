#pragma once

#include "platform/Regional.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>

namespace tallyrix {

// How the bytes of a text file are turned into text.
enum class TInputEncoding {
    Auto,     // byte-order mark, else the system ANSI code page, with the UTF-8 and long-line re-reads
    Utf8,     // UTF-8
    Western,  // the system ANSI code page
    Unicode,  // UTF-16 little-endian
    Hebrew,   // code page 1255
    Japanese, // code page 932
    Polish,   // code page 1250
    None      // nothing is read
};

// Where a file is read: as delimited text, as a workbook (also an HTML table), or not at all.
enum class TSourceKind { NotRead, Text, Workbook };

// The text shown when a text file cannot be read.
QString CannotOpenFileMessage();

// The encoding named by an item of the encoding list ("[auto]", "Western (ANSI)", "UTF8",
// "Unicode", "Polish", "Hebrew", "Japanese"): the upper-cased text is tested for containing
// "[AUTO]", "UTF8", "WEST", "UNICODE", "HEBREW", "JAPAN", "POL" in that order; None when it holds
// none of them.
TInputEncoding InputEncodingFromChoice(const QString& choice);

// Routes a file by its upper-cased extension: one containing ".XLS" (and ".HTM", ".HTML", whose
// tables the workbook reader takes) is a workbook; ".CSV", ".TXT" and ".TAB" are text; anything
// else is not read. Only the name is looked at; whether the file exists is the reader's concern.
TSourceKind SourceKindForFile(const QString& path);

// Splits text into lines at CR, LF or CR LF (at LF only when lfOnly). NUL characters are removed
// from the lines that hold them (NULs that only pad the end give no line), and notes (when given)
// gets one line saying where. A break at the very end adds no empty line, and empty text gives no
// line.
QStringList SplitSourceText(QStringView text, bool lfOnly = false, QStringList* notes = nullptr);

// Decodes the bytes of a text file and splits them into lines. An explicit encoding skips its own
// byte-order mark. Auto takes the encoding of a byte-order mark (UTF-8, UTF-16 LE/BE); without one,
// UTF-16 LE when the bytes look like it (zero high bytes), else the system ANSI code page, read
// again as UTF-8 when that text holds U+00A9 after its first character or the bytes are
// well-formed UTF-8 with a multi-byte sequence; a result of exactly one line of 399 characters or
// more is split again at LF only. None gives no line. Undecodable bytes become U+FFFD.
// Damage found on the way (NULs) is described in notes, when given.
QStringList DecodeSourceText(const QByteArray& bytes, TInputEncoding encoding, QStringList* notes = nullptr);
QStringList DecodeSourceText(const QByteArray& bytes, const QString& encodingChoice,
                             QStringList* notes = nullptr);

namespace detail {
// DecodeSourceText the step-by-step way: the whole text decoded first, then split. Plain ASCII
// and UTF-8 bytes are cut into lines before decoding by DecodeSourceText; both give the same lines.
QStringList DecodeSourceTextStepByStep(const QByteArray& bytes, TInputEncoding encoding, QStringList* notes = nullptr);
// Plain ASCII and UTF-8 bytes of at least this many bytes (1 MB) are cut into lines by two threads;
// tests lower it to compare both ways on small inputs. Returns the value before.
qsizetype SetTwoThreadLineBytes(qsizetype bytes);
// How many of the bytes are byte (what the line count of a large file is made with).
qsizetype CountByte(QByteArrayView bytes, char byte);
// JoinQuotedLineBreaks for lines of which those above from are known to need nothing (neither
// wrapped nor holding an odd number of quotes).
void JoinQuotedLineBreaksFrom(QStringList& lines, QStringList* notes, qsizetype from);
} // namespace detail

// Reads the file and decodes it into lines (replacing lines). False, with lines empty and error
// (when given) set to CannotOpenFileMessage(), when the file cannot be read.
bool ReadTextFileLines(const QString& path, const QString& encodingChoice, QStringList& lines,
                       QString* error = nullptr, QStringList* notes = nullptr);

// Reads a text file into source lines: decodes it, joins quoted line breaks, deletes leading blank
// lines and, for a ".TXT" file, turns fixed-width printout lines into tab-separated ones. label
// receives the file name without its folder. On failure lines is empty, label is left alone and
// error (when given) holds the message. What was repaired in damaged text goes to notes (when
// given), one line each.
bool LoadTextFileLines(const QString& path, const QString& encodingChoice, QStringList& lines, QString& label,
                       QString* error = nullptr, QStringList* notes = nullptr);

// True when the line holds an odd number of double quotes.
bool HasOddQuoteCount(QStringView line);

// A line of at least 4 characters that starts with a double quote and ends with three of them is a
// whole CSV line wrapped in quotes with its own quotes doubled: returns it without the first and
// last character and with every pair of adjacent quotes reduced to one (left to right). Any other
// line is returned as it is.
QString UnwrapQuotedLine(const QString& line);

// Unwraps every line and joins a line with an odd number of quotes to the next one (with a blank
// between), again and again, so that a quoted cell holding line breaks becomes one line. A quote
// that is never closed (or a lost opening quote) does not swallow the records below it: the join
// stops before a line that starts like a new record (balanced quotes, and a date in digits first
// or at least as many separators as the opening line, two or more), the quote left open is dropped
// from the line so that its separators split it again, and notes (when given) gets a line naming
// where. Linear in the total length of the lines.
void JoinQuotedLineBreaks(QStringList& lines, QStringList* notes = nullptr);

// Turns a fixed-width printout line into tab-separated text: the first blank of two consecutive
// blanks, and a blank before a dollar sign, become a tab when the character before is neither a
// blank nor a tab. Lines that already hold a tab are left alone. True when the line changed.
bool ConvertFixedWidthLine(QString& line);
void ConvertFixedWidthLines(QStringList& lines);

// The clipboard's text as lines (split as SplitSourceText); no joining or blank-line removal.
QStringList ClipboardTextToLines(const QString& text);

// Sets the process's list separator to the tab character for its lifetime and restores the one
// before when it ends, so that detection prefers tab-separated columns for clipboard text.
class TTabListSeparatorScope {
public:
    TTabListSeparatorScope() : FSaved(TRegional::ListSeparator()) { TRegional::SetListSeparator(u'\t'); }
    ~TTabListSeparatorScope() { TRegional::SetListSeparator(FSaved); }
    TTabListSeparatorScope(const TTabListSeparatorScope&) = delete;
    TTabListSeparatorScope& operator=(const TTabListSeparatorScope&) = delete;

private:
    QChar FSaved;
};

// Runs work with the list separator set to tab, restoring it however work ends (also by an
// exception), and returns what work returns.
template <typename F> decltype(auto) WithTabListSeparator(F&& work) {
    TTabListSeparatorScope scope;
    return std::forward<F>(work)();
}

} // namespace tallyrix
