// One huge cell (a file without line breaks, a workbook cell of many megabytes) through the tests
// every cell meets: the date, amount and keyword tests and the line splitter. Each must cost time
// in proportion to the cell at most, not a copy of it per test. Arguments are the cell's size in MB.
// The .xlsx reader gets a package whose sheet holds such a cell: it must cost the time to inflate
// it and keep no more than the cell limit of it.
#include "rows/CSVParser.h"
#include "sources/Workbook.h"
#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"

#include <benchmark/benchmark.h>
#include <vector>
#include <zip.h>

using namespace tallyrix;

namespace {

QString HugeCell(benchmark::State& state) {
    // A date at the start, as a cut-off statement line would have it, then payee text.
    QString cell = QStringLiteral("01/05/2018 ");
    cell += QString(qsizetype(state.range(0)) << 20, u'x');
    return cell;
}

void DateTest(benchmark::State& state) {
    const QString cell = HugeCell(state);
    double d = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TDateHelper::ConvertDate(cell, d, 0));
    state.SetBytesProcessed(state.iterations() * cell.size() * 2);
}

void AmountTest(benchmark::State& state) {
    const QString cell = HugeCell(state);
    double v = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TryParseAmount(cell, v, false));
    state.SetBytesProcessed(state.iterations() * cell.size() * 2);
}

void KeywordTest(benchmark::State& state) {
    const QString cell = HugeCell(state);
    const QString keywords = QStringLiteral("\"OPENING BALANCE\",\"TOTAL\"");
    for (auto _ : state)
        benchmark::DoNotOptimize(TMatchHelper::Match(cell, keywords, false, true, QString()));
    state.SetBytesProcessed(state.iterations() * cell.size() * 2);
}

void SplitLine(benchmark::State& state) {
    const QString line = HugeCell(state) + QStringLiteral(",-12.50,100.00");
    QStringList cells;
    for (auto _ : state) {
        SplitCSVLine(line, cells, u',');
        benchmark::DoNotOptimize(cells);
    }
    state.SetBytesProcessed(state.iterations() * line.size() * 2);
}

// An .xlsx package (deflated) whose sheet holds a header and one row with a cell of mb megabytes.
QByteArray PackageWithHugeCell(qsizetype mb) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    std::vector<QByteArray> parts;
    auto add = [&](const char* name, QByteArray data) {
        parts.push_back(std::move(data));
        zip_source_t* s = zip_source_buffer(zip, parts.back().constData(), zip_uint64_t(parts.back().size()), 0);
        zip_file_add(zip, name, s, ZIP_FL_OVERWRITE);
    };
    add("xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\" "
                           "xmlns:r=\"urn:r\"/></sheets></workbook>");
    add("xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"ws\" "
                                      "Target=\"worksheets/sheet1.xml\"/></Relationships>");
    QByteArray sheet = "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>Payee</t></is></c>"
                       "<c t=\"inlineStr\"><is><t>Amount</t></is></c></row><row><c t=\"inlineStr\"><is><t>";
    sheet += QByteArray(mb << 20, 'y');
    sheet += "</t></is></c><c><v>-12.5</v></c></row></sheetData></worksheet>";
    add("xl/worksheets/sheet1.xml", std::move(sheet));
    zip_close(zip);
    QByteArray bytes;
    zip_source_open(target);
    char chunk[65536];
    for (zip_int64_t n; (n = zip_source_read(target, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, qsizetype(n));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

void XlsxCell(benchmark::State& state) {
    const QByteArray package = PackageWithHugeCell(qsizetype(state.range(0)));
    TCellRows rows;
    for (auto _ : state) {
        if (!ReadXlsxRows(package, rows)) state.SkipWithError("package not read");
        benchmark::DoNotOptimize(rows);
    }
    state.counters["kept"] = double(rows.size() > 1 ? rows[1][0].size() : 0);
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

} // namespace

BENCHMARK(DateTest)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(AmountTest)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(KeywordTest)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitLine)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(XlsxCell)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
