#!/usr/bin/env python3
"""The .xlsx export read by readers that are not ours: openpyxl, and LibreOffice when present.

Usage: xlsx_independent_check.py QUILLET_KB SCHEMA_SQL WORKDIR
Makes a database from the schema, exports it with `quillet-kb export kb.xlsx` and checks that
every cell (Chinese, emoji, markup, quotes, line breaks) reads back exactly.
"""
import csv
import os
import shutil
import sqlite3
import subprocess
import sys

ROWS = [
    ("退款怎么办？", "请在订单页点“退款”。\n第二行", "售后"),
    ("emoji \U0001F600 表情", "a<b>&c \"q\" 'a' 體驗 €", "售后"),
    ("  blanks kept  ", "tab\there", "Shipping & Co"),
]


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def main():
    tool, schema, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    db_path = os.path.join(work, "quillet.db")
    out = os.path.join(work, "kb.xlsx")
    for path in (db_path, out):
        if os.path.exists(path):
            os.remove(path)
    db = sqlite3.connect(db_path)
    with open(schema, encoding="utf-8") as f:
        db.executescript(f.read())
    categories = {}
    for title, content, category in ROWS:
        if category not in categories:
            cur = db.execute("insert into T_Corvel_Knowledge_Cate (name) values (?)", (category,))
            categories[category] = cur.lastrowid
        db.execute(
            "insert into T_Corvel_Knowledge_Info (CateId, Title, Content) values (?, ?, ?)",
            (categories[category], title, content))
    db.commit()
    db.close()

    run = subprocess.run([tool, "--db", db_path, "export", out], capture_output=True, text=True)
    if run.returncode != 0:
        fail("quillet-kb export: " + run.stderr)

    want = [("问题", "答案", "分类")] + ROWS
    readers = 0
    try:
        import openpyxl
    except ImportError:  # another interpreter first on PATH: look for Debian's python3-openpyxl
        sys.path.append("/usr/lib/python3/dist-packages")
        try:
            import openpyxl
        except ImportError:
            openpyxl = None
    if openpyxl:
        sheet = openpyxl.load_workbook(out).worksheets[0]
        got = [tuple("" if c is None else c for c in row)
               for row in sheet.iter_rows(values_only=True)]
        if got != want:
            fail("openpyxl read %r, expected %r" % (got, want))
        if sheet.title != "Quillet知识库":
            fail("sheet name %r" % sheet.title)
        print("openpyxl: %d rows read back exactly" % len(got))
        readers += 1

    office = shutil.which("libreoffice") or shutil.which("soffice")
    if office:
        profile = "file://" + os.path.abspath(os.path.join(work, "lo-profile"))
        run = subprocess.run(
            [office, "-env:UserInstallation=" + profile, "--headless", "--convert-to",
             "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", work, out],
            capture_output=True, text=True, timeout=180)
        converted = os.path.join(work, "kb.csv")
        if run.returncode != 0 or not os.path.exists(converted):
            fail("libreoffice could not convert: " + run.stdout + run.stderr)
        with open(converted, encoding="utf-8", newline="") as f:
            rows = [tuple(r) for r in csv.reader(f)]
        if rows != want:
            fail("LibreOffice read %r, expected %r" % (rows, want))
        print("LibreOffice: %d rows read back exactly" % len(rows))
        readers += 1
    if readers == 0:
        fail("neither python3-openpyxl nor LibreOffice is installed")


if __name__ == "__main__":
    main()
