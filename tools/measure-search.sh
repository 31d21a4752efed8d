#!/usr/bin/env bash
# Measures the quick-reply search under Wine as the operator meets it: the time from the last
# keystroke of a keyword until the search box has handled it (the search has run and the popup's
# list is filled) and until the popup shows the new results on screen, with knowledge bases of
# 10,000 and 100,000 answers. Prints five rounds per keyword kind.
#   measure-search.sh [BUILD_DIR]      (default build; needs build/native and build/windows)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
WIN="$BUILD/windows"
cmake --build "$BUILD/native" --target quillet-kb >/dev/null
cmake --build "$WIN" --target quillet_program_dir chat_standin demo_driver >/dev/null
RUN="$(mktemp -d)"
# shellcheck source=tools/wine-env.sh
source "$ROOT/tools/wine-env.sh"
wine_env_start
trap 'wine_env_stop; rm -rf "$RUN"' EXIT

# One letter that matches nearly everything, two pinyin initials, a long full-pinyin word, one
# and four Chinese characters, and a keyword that matches nothing.
KEYWORDS="${QUILLET_MEASURE_KEYWORDS:-a,fh,fahuoshijian,发,发货时间,qxzqj}"
for items in 10000 100000; do
    rm -rf "$RUN/Quillet"
    cp -r "$WIN/program" "$RUN/Quillet"
    printf '[USER]\r\nshowtoday=0\r\n' > "$RUN/Quillet/conf.dat"
    python3 - "$RUN/answers.csv" "$items" <<'PY'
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
    "$BUILD/native/kb_tool/quillet-kb" --db "$RUN/Quillet/quillet.db" import "$RUN/answers.csv" >/dev/null
    echo "== $items answers"
    timeout 600 wine "$WIN/tools/chat_standin/chat_standin.exe" --atl --title "阿明" >/dev/null 2>&1 &
    (cd "$RUN/Quillet" && timeout 600 wine ./quillet.exe >/dev/null 2>&1 &)
    timeout 900 wine "$WIN/tools/demo_driver/demo_driver.exe" --chat-title "阿明" --timeout 120 \
        --measure "$KEYWORDS" | tr -d '\r' | grep '^measure' || true
    timeout 30 wine "$WIN/tools/demo_driver/demo_driver.exe" --reply -1 --exit >/dev/null 2>&1 || true
    sleep 2
    wineserver -k || true
    sleep 1
    wineserver -p
done
