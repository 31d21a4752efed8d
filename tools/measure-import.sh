#!/usr/bin/env bash
# Import speed side by side in one run: LibreOffice's headless conversion of a workbook to CSV,
# and quillet-kb importing the same workbook into a fresh quillet.db, natively and (the Windows
# build) under Wine. Workbooks of 10,000 and 100,000 rows, of Chinese text and of text full of
# characters GBK lacks. Usage: measure-import.sh [NATIVE_BUILD] [WINDOWS_BUILD]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
NATIVE="${1:-$ROOT/build/native}"
WIN="${2:-$ROOT/build/windows}"
RUN="$(mktemp -d)"
trap 'rm -rf "$RUN"' EXIT

python3 - "$RUN" <<'PY'
import sys, zipfile
run = sys.argv[1]
ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
def texts(i, kind):
    if kind == "zh":
        return ("问题%d：如何办理退货和换货？" % i,
                "答案%d：请在收到商品后七天内联系客服，说明订单号和原因，我们会在一个工作日内处理。" % i)
    return ("𠀀𠀁问题%d：😀如何𠀂𠀃办理退货😀？" % i,
            "答案%d：😀𠀀请在收到商品后𠀁𠀂七天内联系客服😀，说明𠀃𠀄订单号和原因🙂，我们会𠀅在一个工作日内处理𠀆𠀇。" % i)
for rows in (10000, 100000):
    for kind in ("zh", "ext"):
        sheet, strings = [], []
        def cell(col, r, text):
            strings.append("<si><t>%s</t></si>" % text)
            sheet.append('<c r="%s%d" t="s"><v>%d</v></c>' % (col, r, len(strings) - 1))
        for r in range(1, rows + 2):
            sheet.append('<row r="%d">' % r)
            q, a = ("问题", "答案") if r == 1 else texts(r, kind)
            cell("A", r, q); cell("B", r, a); cell("C", r, "分类" if r == 1 else "分类%d" % (r % 20))
            sheet.append("</row>")
        with zipfile.ZipFile("%s/kb-%d-%s.xlsx" % (run, rows, kind), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("[Content_Types].xml",
                '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                '<Default Extension="xml" ContentType="application/xml"/>'
                '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
            z.writestr("_rels/.rels", '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % (pkg, rel))
            z.writestr("xl/workbook.xml", '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, rel))
            z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>' % (pkg, rel, rel))
            z.writestr("xl/worksheets/sheet1.xml", '<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (ns, "".join(sheet)))
            z.writestr("xl/sharedStrings.xml", '<sst xmlns="%s">%s</sst>' % (ns, "".join(strings)))
PY

seconds() { python3 -c "import sys; print('%.3f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$@"; }
timed() { local s; s=$(date +%s.%N); "$@" >/dev/null 2>&1 || echo "  (failed: $*)" >&2; seconds "$s" "$(date +%s.%N)"; }

have_lo=0
command -v soffice >/dev/null && have_lo=1
have_wine=0
if [ -x "$(command -v wine)" ] && [ -f "$WIN/kb_tool/quillet-kb.exe" ]; then
    # shellcheck source=tools/wine-env.sh
    source "$ROOT/tools/wine-env.sh"
    wine_env_start && have_wine=1
    trap 'wine_env_stop; rm -rf "$RUN"' EXIT
fi
LO_PROFILE="file://$RUN/lo-profile"
[ $have_lo -eq 1 ] && soffice -env:UserInstallation="$LO_PROFILE" --headless --norestore \
    --convert-to csv --outdir "$RUN/lo" "$RUN/kb-10000-zh.xlsx" >/dev/null 2>&1 || true

printf '%-22s %10s %12s %8s %12s %8s\n' workbook "LO (s)" "native (s)" "× LO" "Wine (s)" "× LO"
for rows in 10000 100000; do
    for kind in zh ext; do
        book="$RUN/kb-$rows-$kind.xlsx"
        lo=nan
        [ $have_lo -eq 1 ] && lo=$(timed soffice -env:UserInstallation="$LO_PROFILE" --headless \
            --norestore --convert-to csv --outdir "$RUN/lo" "$book")
        cp "$NATIVE/quillet.db" "$RUN/native.db"
        native=$(timed "$NATIVE/kb_tool/quillet-kb" --db "$RUN/native.db" import "$book")
        wine_s=nan
        if [ $have_wine -eq 1 ]; then
            cp "$WIN/quillet.db" "$RUN/wine.db"
            wine_s=$(timed timeout 600 wine "$WIN/kb_tool/quillet-kb.exe" --db "$RUN/wine.db" import "$book")
        fi
        python3 - "$rows-$kind" "$lo" "$native" "$wine_s" <<'PY'
import sys
name, lo, native, wine = sys.argv[1], *map(float, sys.argv[2:])
ratio = lambda x: "%.3f" % (x / lo) if lo == lo and x == x else "-"
print("%-22s %10.3f %12.3f %8s %12.3f %8s" % (name, lo, native, ratio(native), wine, ratio(wine)))
PY
    done
done
