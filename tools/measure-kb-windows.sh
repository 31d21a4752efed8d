#!/usr/bin/env bash
# Measures the knowledge-base manager under Wine as the operator meets it, with knowledge bases
# of 10,000 and 100,000 answers: the time from the tray icon's double click until the manager
# is painted (three rounds), and, for an import of 100,000 rows through "导入...", the longest
# time the user-interface thread took to answer while the import ran.
#   measure-kb-windows.sh [BUILD_DIR]      (default build; needs build/native and build/windows)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
WIN="$BUILD/windows"
if [ "${QUILLET_MEASURE_NO_BUILD:-0}" != 1 ]; then
    cmake --build "$BUILD/native" --target quillet-kb >/dev/null
    cmake --build "$WIN" --target quillet_program_dir kb_measure >/dev/null
fi
RUN="$(mktemp -d)"
# shellcheck source=tools/wine-env.sh
source "$ROOT/tools/wine-env.sh"
wine_env_start
trap 'wine_env_stop; rm -rf "$RUN"' EXIT

make_answers() { # FILE COUNT
    python3 - "$1" "$2" <<'PY'
import csv, random, sys
random.seed(7)
words = ["发货时间", "退货流程", "发票", "优惠券", "物流", "快递", "售后服务", "价格", "尺码",
         "颜色", "库存", "包邮", "客服", "订单", "支付", "退款", "您好", "在的", "请稍等", "谢谢"]
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f)
    w.writerow(["问题", "答案", "分类"])
    for i in range(int(sys.argv[2])):
        title = "".join(random.sample(words, 2)) + str(i)
        answer = "，".join(random.choice(words) for _ in range(random.randint(5, 12))) + "。"
        w.writerow([title, answer, "分类%d" % (i % 20)])
PY
}

make_answers "$RUN/import.csv" 100000
for items in 10000 100000; do
    rm -rf "$RUN/Quillet"
    cp -r "$WIN/program" "$RUN/Quillet"
    printf '[USER]\r\nshowtoday=0\r\n' > "$RUN/Quillet/conf.dat"
    make_answers "$RUN/answers.csv" "$items"
    "$BUILD/native/kb_tool/quillet-kb" --db "$RUN/Quillet/quillet.db" import "$RUN/answers.csv" >/dev/null
    # One answer in ten on the one-click list the manager opens with.
    python3 - "$RUN/Quillet/quillet.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("update T_Corvel_Knowledge_Info set importantType = 1 where KnowledgeId % 10 = 0")
db.commit()
PY
    echo "== $items answers"
    (cd "$RUN/Quillet" && timeout 900 wine ./quillet.exe >/dev/null 2>&1 &)
    args=(--open 3)
    if [ "$items" = 100000 ]; then
        args+=(--import "$(winepath -w "$RUN/import.csv")")
    fi
    timeout 900 wine "$WIN/tools/kb_measure/kb_measure.exe" "${args[@]}" | tr -d '\r' | grep '^measure' || true
    wineserver -k || true
    sleep 1
    wineserver -p
done
