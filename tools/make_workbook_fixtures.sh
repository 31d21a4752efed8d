#!/usr/bin/env bash
# Makes the workbook test fixtures in tests/data/workbooks from the CSV files there: LibreOffice
# (Debian's package, run headless) saves each as .xlsx, .xls and XML Spreadsheet 2003, as an
# operator's office suite would. Run by hand after changing a CSV; the results are committed,
# so the test run needs no LibreOffice.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DIR="$ROOT/tests/data/workbooks"
SOURCES=(kb_sample kb_offset kb_heading_only kb_blank kb_unicode)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if ! command -v soffice >/dev/null || ! /usr/bin/python3 -c 'import uno' 2>/dev/null; then
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        libreoffice-calc-nogui python3-uno
fi

profile="$(mktemp -d)"
work="$(mktemp -d)"
trap 'rm -rf "$profile" "$work"' EXIT

# One conversion: CSV read as UTF-8, comma-separated, double-quoted.
convert() {
    local source="$1" target_ext="$2" filter="$3"
    timeout 300 soffice -env:UserInstallation="file://$profile" --headless --norestore \
        --infilter="CSV:44,34,76,1" --convert-to "$target_ext:$filter" --outdir "$work" \
        "$DIR/$source.csv" >/dev/null 2>&1
    mv "$work/$source.$target_ext" "$DIR/$source.$target_ext"
}

for name in "${SOURCES[@]}"; do
    convert "$name" xlsx "Calc MS Excel 2007 XML"
    convert "$name" xls "MS Excel 97"
    convert "$name" xml "MS Excel 2003 XML"
done

# The sample once more in the other text forms operators meet: CSV with a byte order mark and
# in GBK (what Excel saves in a Chinese Windows), the 2003 XML document in GB2312, and a
# spreadsheet that is no Excel workbook (OpenDocument).
{ printf '\xEF\xBB\xBF'; cat "$DIR/kb_sample.csv"; } >"$DIR/kb_sample_bom.csv"
iconv -f UTF-8 -t GBK "$DIR/kb_sample.csv" >"$DIR/kb_sample_gbk.csv"
sed 's/encoding="UTF-8"/encoding="gb2312"/' "$DIR/kb_sample.xml" | iconv -f UTF-8 -t GB2312 \
    >"$DIR/kb_sample_gb2312.xml"
convert kb_sample ods calc8

# A workbook saved with a password to open.
timeout 300 /usr/bin/python3 "$ROOT/tools/lo_save_with_password.py" "$DIR/kb_sample.csv" \
    "$DIR/kb_password.xls" secret

ls -l "$DIR"
