/*
 * Finds where the table begins and whether its start line is a header, adding HeaderLine and
 * NonTransactionRows findings to the record. AddTableStart walks the lines once: it passes over
 * opening-balance and total lines, notes the first dated row after an opening line, and scores the
 * remaining lines by their header words. It ends with a TableSearched finding. AddHeaderRow checks
 * only the start line the caller gives. Neither method chooses a start; both only add findings for
 * the record's reader.
 */
#include "detect/HeaderLineEvidence.h"

#include "detect/Detection.h"
#include "detect/DetectionKeywords.h"
#include "detect/LineCells.h"
#include "rows/CSVParser.h"

#include <algorithm>
#include <climits>

namespace tallyrix {
namespace {

// Lines passed over before the table that are named in the record; a file may hold many.
constexpr int kMaxSkippedFindings = 16;

} // namespace

void THeaderLineEvidence::AddTableStart(const QStringList& lines, QChar separator, TDetectionRecord& record) {
    if (NoBodyDetection()) {
        TFinding f;
        f.Kind = EEvidence::HeaderLine;
        f.Topic = ETopic::ParseAsIs;
        f.Strength = EStrength::Proven;
        record.Add(std::move(f));
        return;
    }
    const detail::TDetectionKeywords& keywords = detail::DetectionKeywords();
    static const QString total = QStringLiteral("\"TOTAL\"");

    int skipped = 0;
    // Every skipped line is counted, but only the first kMaxSkippedFindings (16) become findings.
    auto skip = [&](int line, const char* why) {
        if (++skipped > kMaxSkippedFindings) return;
        TFinding f;
        f.Kind = EEvidence::NonTransactionRows;
        f.Topic = ETopic::SkippedRow;
        f.Line = line;
        f.Text = QLatin1String(why);
        record.Add(std::move(f));
    };
    bool cellsSeen = false;
    QStringList cells;
    QStringList previous;
    QString signature;
    QString previousSignature;
    int searched = 0;
    const int n = static_cast<int>(std::min<qsizetype>(lines.size(), INT_MAX));
    for (int i = 0; i < n; ++i) {
        searched = i + 1;
        const QString& line = lines[i];
        if (detail::StartsWithKeyword(line, detail::OpeningBalanceKeyword())) {
            skip(i, "opening balance");
            continue;
        }
        // "Total: 1,234.00" or "Total 1,234.00" before the table; "Totals by category" is scored.
        if (line.size() > 5 && (line[5] == u' ' || line[5] == u':') &&
            detail::StartsWithKeyword(line, total)) {
            skip(i, "total");
            continue;
        }

        SplitCSVLine(line, cells, separator);
        // Only the first line that splits into cells is compared with the line before it; later
        // lines never get this test.
        if (!cellsSeen && !cells.isEmpty()) {
            cellsSeen = true;
            if (i > 0) {
                // The first row after a skipped opening-balance line that starts with a date, where
                // that line carried a date in its second cell, is where the table begins.
                SplitCSVLine(lines[i - 1], previous, separator);
                GetRowSignature(previous, QStringLiteral("E"), previousSignature);
                GetRowSignature(cells, QStringLiteral("E"), signature);
                // The line before must have a signature starting with ND or SD, and this line one
                // starting with D. Text keeps both as "previousSignature/signature", and this row
                // is not scored.
                if ((previousSignature.startsWith(QLatin1String("ND")) ||
                     previousSignature.startsWith(QLatin1String("SD"))) &&
                    signature.startsWith(u'D')) {
                    TFinding f;
                    f.Kind = EEvidence::HeaderLine;
                    f.Topic = ETopic::TableAfterOpening;
                    f.Strength = EStrength::Likely;
                    f.Line = i;
                    f.Text = previousSignature + u'/' + signature;
                    record.Add(std::move(f));
                    continue;
                }
            }
        }

        bool blank = true;
        for (const QString& cell : cells)
            if (!cell.trimmed().isEmpty()) {
                blank = false;
                break;
            }
        if (blank) continue;

        // Each nonempty cell holding a header keyword adds one. A single date or amount cell sets
        // -1000, so the line can never pass the threshold.
        int score = 0;
        for (const QString& cell : cells) {
            if (cell.isEmpty()) continue;
            // A line holding values is a data row, never a header.
            if (detail::IsValueCell(cell)) {
                score = -1000;
                break;
            }
            if (detail::ContainsKeyword(cell, keywords.HeaderLine)) ++score;
        }
        // Three keyword cells in a five-cell line give Count 3 and Total 5; Total includes blank
        // cells.
        if (score > 2) {
            TFinding f;
            f.Kind = EEvidence::HeaderLine;
            f.Topic = ETopic::HeaderScore;
            f.Strength = EStrength::Strong;
            f.Line = i;
            f.Count = score;
            f.Total = cells.size();
            record.Add(std::move(f));
        }
        // Only lines that reach scoring are checked here; skipped lines and the
        // table-after-opening row continue before this stop.
        if (i > 1000) break;
    }
    TFinding f;
    f.Kind = EEvidence::HeaderLine;
    f.Topic = ETopic::TableSearched;
    // searched is the number of lines walked, skipped ones included.
    f.Count = searched;
    record.Add(std::move(f));
}

void THeaderLineEvidence::AddHeaderRow(const QStringList& lines, QChar separator, int startLine,
                                       TDetectionRecord& record) {
    TFinding f;
    f.Kind = EEvidence::HeaderLine;
    f.Topic = ETopic::HeaderRow;
    f.Line = startLine - 1;
    // done fills f and moves it into the record, so each path calls it once and returns.
    auto done = [&](bool holds, const QString& why) {
        f.Holds = holds;
        f.Text = why;
        record.Add(std::move(f));
    };
    if (startLine < 1) return done(false, QString());
    const int line = startLine;
    if (lines.size() < line) return done(false, QString());
    const QString& text = lines[line - 1];
    // An empty line also passes all_of, so it too is no header.
    if (std::all_of(text.cbegin(), text.cend(),
                    [separator](QChar c) { return c == separator || c.isSpace(); }))
        return done(false, QString());

    detail::TLineCells cells;
    // SplitAsSplitter may turn off reading dots as date separators when a cell is a date written
    // with / or -, and that setting outlasts this call.
    detail::SplitAsSplitter(text, separator, cells);
    for (QStringView cell : cells.Cells) {
        if (cell.isEmpty()) continue;
        const QChar first = cell.front();
        const QChar last = cell.back();
        // Cells such as "(12.50)" or "-5" look like numbers and make the line data; Text keeps at
        // most the cell's first 40 characters.
        const bool numberStart = first == u'(' || first == u'-' || detail::IsAsciiDigit(first);
        const bool numberEnd = last == u'(' || last == u')' || last == u'-' || detail::IsAsciiDigit(last);
        if (numberStart && numberEnd) return done(false, cell.left(40).toString());
    }
    done(true, QString());
}

} // namespace tallyrix
