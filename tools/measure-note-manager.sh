#!/usr/bin/env bash
# Measures the note manager under Wine: from the command "备注管理器" to the window shown and
# to its customer list filled and painted, with 10,000 customers (all in the default category,
# the one the window opens on) and 100,000 notes. Prints five rounds.
#   measure-note-manager.sh [BUILD_DIR]      (default build; needs build/windows)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
WIN="$BUILD/windows"
cmake --build "$WIN" --target quillet_program_dir note_manager_measure >/dev/null
RUN="$(mktemp -d)"
# shellcheck source=tools/wine-env.sh
source "$ROOT/tools/wine-env.sh"
wine_env_start
trap 'wine_env_stop; rm -rf "$RUN"' EXIT
cp -r "$WIN/program" "$RUN/Quillet"
printf '[USER]\r\nshowtoday=0\r\n' > "$RUN/Quillet/conf.dat"
python3 - "$RUN/Quillet/quillet.db" 10000 100000 <<'PY'
import random, sqlite3, sys
random.seed(11)
db = sqlite3.connect(sys.argv[1])
customers, notes = int(sys.argv[2]), int(sys.argv[3])
words = ["要求退款", "发货时间", "改地址", "很满意", "催单", "发票", "尺码不对", "回电话"]
db.executemany(
    "insert into T_Corvel_Customer_Info (UserID, qq, Customer_Nick, CateId, Company, Mobile, "
    "Email, Remark, CreateDate, UpdateDate) values (?,?,?,1,?,?,?,?,?,?)",
    [(i, str(100000 + i), "客户%d" % i, "公司%d" % (i % 50), "1380000%04d" % (i % 10000),
      "c%d@example.com" % i, random.choice(words), "2012-01-01 00:00:00",
      "2012-%02d-%02d %02d:00:00" % (1 + i % 12, 1 + i % 28, i % 24)) for i in range(1, customers + 1)])
db.executemany(
    "insert into T_Corvel_Note_Info (userid, qq, Remark, CreateDate, UpdateDate, ImportantFlag) "
    "values (?,?,?,?,?,?)",
    [(1 + i % customers, str(100001 + i % customers), "，".join(random.sample(words, 3)),
      "2012-01-01 00:00:00", "2012-%02d-%02d 10:00:00" % (1 + i % 12, 1 + i % 28), i % 2)
     for i in range(notes)])
db.commit()
PY
(cd "$RUN/Quillet" && timeout 900 wine ./quillet.exe >/dev/null 2>&1 &)
timeout 900 wine "$WIN/customer_ui/note_manager_measure.exe" 5 10000 | tr -d '\r' | grep '^measure' || true
wineserver -k || true
