#!/usr/bin/python3
"""Writes the workbook fixtures of tests/rows/WorkbookTest.cpp into this folder.

Run with Debian's interpreter (python3-openpyxl, python3-xlwt): /usr/bin/python3 make_fixtures.py
The same statement goes into a CSV file, an .xlsx (openpyxl) and an .xls (xlwt); the hand-made
packages and the broken files are written byte by byte.
"""
import csv
import datetime
import io
import os
import zipfile

import openpyxl
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))

HEADER = ["Date", "Description", "Amount", "Balance"]
ROWS = [
    [datetime.date(2018, 11, 29), "Coffee, Tea & Co", -4.5, 1234.5],
    [datetime.date(2018, 11, 30), 'He said "hi"', 1200, 2434.5],
    None,  # an empty row inside the table
    [datetime.date(2018, 12, 1), "Salary", 2500.75, 4935.25],
    [datetime.date(2018, 12, 2), "Two\nlines", -0.01, 4935.24],
]


def path(name):
    return os.path.join(HERE, name)


def write_csv():
    with open(path("statement.csv"), "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\r\n")
        w.writerow(HEADER)
        for row in ROWS:
            if row is None:
                w.writerow([""] * len(HEADER))
                continue
            w.writerow([row[0].strftime("%Y/%m/%d"), row[1], "%g" % row[2], "%g" % row[3]])


def write_xlsx():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Statement"
    ws.append(HEADER)
    for row in ROWS:
        if row is None:
            ws.append([])
            continue
        ws.append(row)
        ws.cell(row=ws.max_row, column=1).number_format = "yyyy-mm-dd"
    wb.save(path("statement.xlsx"))


def write_xls():
    """The table starts at B3 with an empty formatted cell at A1: it must read like the others."""
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Statement")
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    ws.write(0, 0, "", xlwt.easyxf("font: bold on"))
    for c, h in enumerate(HEADER):
        ws.write(2, c + 1, h)
    for r, row in enumerate(ROWS, start=3):
        if row is None:
            continue
        ws.write(r, 1, row[0], date_style)
        for c in range(1, 4):
            ws.write(r, c + 1, row[c])
    wb.save(path("statement.xls"))


def zip_parts(name, parts):
    with zipfile.ZipFile(path(name), "w", zipfile.ZIP_DEFLATED) as z:
        for part, text in parts:
            z.writestr(part, text)


CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?>'
                 '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
ROOT_RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
             '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
             'relationships/officeDocument" Target="{target}"/></Relationships>')
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def write_prefixed():
    """x: prefixes, absolute targets, the active second sheet stored as data.xml, shared strings
    with rich runs and a phonetic run, cells and rows without r= attributes."""
    workbook = (f'<x:workbook xmlns:x="{MAIN}" xmlns:r="{REL}"><x:bookViews>'
                '<x:workbookView activeTab="1"/></x:bookViews><x:sheets>'
                '<x:sheet name="Cover" sheetId="1" r:id="rId7"/>'
                '<x:sheet name="Data" sheetId="2" r:id="rId9"/></x:sheets></x:workbook>')
    rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId7" Type="{REL}/worksheet" Target="/xl/worksheets/cover.xml"/>'
            f'<Relationship Id="rId9" Type="{REL}/worksheet" Target="/xl/worksheets/data.xml"/>'
            f'<Relationship Id="rId3" Type="{REL}/sharedStrings" Target="/xl/strings.xml"/></Relationships>')
    strings = (f'<x:sst xmlns:x="{MAIN}"><x:si><x:t>Payee</x:t></x:si>'
               '<x:si><x:r><x:t>Cof</x:t></x:r><x:r><x:rPr/><x:t xml:space="preserve">fee </x:t></x:r>'
               '<x:r><x:t>Shop_x000D_</x:t></x:r><x:r><x:t>_x005F_x</x:t></x:r><x:rPh><x:t>IGNORED</x:t></x:rPh></x:si></x:sst>')
    cover = f'<x:worksheet xmlns:x="{MAIN}"><x:sheetData><x:row><x:c t="inlineStr"><x:is><x:t>Cover</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>'
    data = (f'<x:worksheet xmlns:x="{MAIN}"><x:sheetData>'
            '<x:row><x:c t="s"><x:v>0</x:v></x:c><x:c t="inlineStr"><x:is><x:t>Amount</x:t></x:is></x:c></x:row>'
            '<x:row><x:c t="s"><x:v>1</x:v></x:c><x:c><x:v>-12.5</x:v></x:c></x:row>'
            '<x:row r="5"><x:c r="B5"><x:v>7</x:v></x:c></x:row>'
            '</x:sheetData></x:worksheet>')
    zip_parts("prefixed.xlsx", [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", ROOT_RELS.format(target="/xl/workbook.xml")),
        ("xl/workbook.xml", workbook),
        ("xl/_rels/workbook.xml.rels", rels),
        ("xl/strings.xml", strings),
        ("xl/worksheets/cover.xml", cover),
        ("xl/worksheets/data.xml", data),
    ])


def write_1904():
    """The 1904 date system, custom and built-in date/time formats, booleans, formula strings,
    error cells, ISO date cells, and a table that starts at column B and row 2."""
    workbook = (f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><workbookPr date1904="1"/>'
                '<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
    rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="ws" Target="worksheets/sheet4.xml"/></Relationships>')
    styles = (f'<styleSheet xmlns="{MAIN}"><numFmts count="2">'
              '<numFmt numFmtId="164" formatCode="dd/mm/yyyy\\ hh:mm"/>'
              '<numFmt numFmtId="165" formatCode="#,##0.00\\ &quot;dm&quot;"/>'
              '<numFmt numFmtId="166" formatCode="General"/><numFmt numFmtId="167" formatCode="0.00E+00"/>'
              '<numFmt numFmtId="168" formatCode="#,##0.00 SEK"/><numFmt numFmtId="169" formatCode="yyyy-mm-dd hh:mm:ss.000"/>'
              '</numFmts>'
              '<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>'
              '<cellXfs count="9"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/>'
              '<xf numFmtId="20"/><xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="167"/>'
              '<xf numFmtId="168"/><xf numFmtId="169"/></cellXfs></styleSheet>')
    # 1904 serials: 41971 = 2018-11-29, 41972.6041666667 = 2018-11-30 14:30
    sheet = (f'<worksheet xmlns="{MAIN}"><sheetData>'
             '<row r="2"><c r="B2" s="1"><v>41971</v></c><c r="C2" s="2"><v>41972.6041666667</v></c>'
             '<c r="D2" s="3"><v>0.75</v></c><c r="E2" s="4"><v>1234.5</v></c><c r="F2" s="5"><v>150.62</v></c>'
             '<c r="G2" s="6"><v>1234.5</v></c><c r="H2" s="7"><v>-238</v></c><c r="I2" s="8"><v>41971.5</v></c></row>'
             '<row r="4"><c r="B4" t="b"><v>1</v></c><c r="C4" t="str"><f>A1</f><v>calc</v></c>'
             '<c r="D4" t="e"><v>#N/A</v></c><c r="E4" t="d"><v>2018-11-29T00:00:00</v></c></row>'
             '</sheetData></worksheet>')
    zip_parts("date1904.xlsx", [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", ROOT_RELS.format(target="xl/workbook.xml")),
        ("xl/workbook.xml", workbook),
        ("xl/_rels/workbook.xml.rels", rels),
        ("xl/styles.xml", styles),
        ("xl/worksheets/sheet4.xml", sheet),
    ])


def write_broken():
    with open(path("statement.xlsx"), "rb") as f:
        good = f.read()
    with open(path("truncated.xlsx"), "wb") as f:
        f.write(good[: len(good) // 2])
    with zipfile.ZipFile(path("statement.xlsx")) as src, \
            zipfile.ZipFile(path("corrupt-xml.xlsx"), "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            data = src.read(info.filename)
            if info.filename == "xl/worksheets/sheet1.xml":
                data = data[: len(data) // 2] + b"<<</row>"
            dst.writestr(info.filename, data)
    # 64 MB of blanks in the sheet part: a few kilobytes on disk.
    with zipfile.ZipFile(path("bomb.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("_rels/.rels", ROOT_RELS.format(target="xl/workbook.xml"))
        z.writestr("xl/workbook.xml", f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
                   '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="ws" Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr("xl/worksheets/sheet1.xml", f'<worksheet xmlns="{MAIN}">' + " " * (64 << 20) + "</worksheet>",
                   compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    with open(path("fake.xls"), "wb") as f:
        f.write(bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1]) + bytes(range(256)) * 4)
    with open(path("binary.xls"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR" + bytes(64))


def write_html():
    html = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=windows-1252">'
            '<style>td { color: red }</style></head><body>\r\n'
            '<table><tr><td colspan="2">Account&nbsp;No 12345</td></table>\r\n'
            '<!-- <tr><td>hidden</td></tr> -->\r\n'
            '<table border=1>\r\n<tr><th>Date<th>Payee<th>Amount</tr>\r\n'
            '<tr><td>29.11.2018</td><td>Caf\xe9 &amp; Bar,<br>Z&#252;rich</td><td>-4,50</td></tr>\r\n'
            '<tr><td>30.11.2018<td> He said &quot;hi&quot;  <td>1.200,00\r\n'
            '</table></body></html>\r\n')
    with open(path("statement.html.xls"), "wb") as f:
        f.write(html.encode("cp1252"))
    text = "Date\tPayee\tAmount\r\n29.11.2018\tCaf\u00e9\t-4.50\r\n\r\n30.11.2018\tShop\t12.00\r\n"
    with open(path("statement-text.xls"), "wb") as f:
        f.write(text.encode("utf-8"))


write_csv()
write_xlsx()
write_xls()
write_prefixed()
write_1904()
write_broken()
write_html()
