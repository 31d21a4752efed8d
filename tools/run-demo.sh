#!/usr/bin/env bash
# Sets up a Debian machine, builds Quillet for Windows and runs it under Wine beside the chat
# stand-in: the panel docks under the chat, the pinyin initials of a question are typed into its
# search box and the chosen answer goes into the chat's input box; screenshots of what the
# operator sees (the popup of results first) are written to build/demo/. Uses the display in
# DISPLAY when there is one, otherwise a private Xvfb display.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUILLET_BUILD_DIR:-$ROOT/build}"
OUT="$BUILD/demo"
JOBS="$(nproc 2>/dev/null || echo 2)"

DEPS_OUT="$("$ROOT/tools/deps.sh")"
SQLITE_DIR="$(tail -n 1 <<<"$DEPS_OUT")"
SPREADSHEET_DIR="$(sed -n 's/^QUILLET_SPREADSHEET_DIR=//p' <<<"$DEPS_OUT")"
cmake -S "$ROOT" -B "$BUILD/windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DQUILLET_SQLITE_DIR="$SQLITE_DIR" -DQUILLET_SPREADSHEET_DIR="$SPREADSHEET_DIR" >/dev/null
cmake --build "$BUILD/windows" -j "$JOBS" --target quillet_program_dir chat_standin demo_driver

# A fresh program folder with two one-click replies in its knowledge base.
rm -rf "$OUT"
mkdir -p "$OUT"
cp -r "$BUILD/windows/program" "$OUT/Quillet"
python3 - "$OUT/Quillet/quillet.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
now = "2026-12-12 09:00:00"
db.execute("insert into T_Corvel_Knowledge_Cate (CateId, Name, createdate, updatedate) values (1, '默认分类', ?, ?)", (now, now))
for title, content, py, short in [
    ("你好", "在的，您好，有什么可以帮助您的吗？", "nihao", "nh"),
    ("发货时间", "亲，今天下单明天就发货哦～", "fahuoshijian", "fhsj"),
]:
    cur = db.execute("insert into T_Corvel_Knowledge_Info (CateId, Title, Content, createdate, updatedate, DelFlag, QuestionPyInfo, ShortPyInfo, importantType) values (1, ?, ?, ?, ?, 0, ?, ?, 1)", (title, content, now, now, py, short))
    db.execute("update T_Corvel_Knowledge_Info set showorder = KnowledgeId where KnowledgeId = ?", (cur.lastrowid,))
db.commit()
PY
# No welcome page in the demo.
printf '[USER]\r\nshowtoday=0\r\n' > "$OUT/Quillet/conf.dat"

# shellcheck source=tools/wine-env.sh
source "$ROOT/tools/wine-env.sh"
export WINE_ENV_USE_DISPLAY="${WINE_ENV_USE_DISPLAY:-$([ -n "${DISPLAY:-}" ] && echo 1 || echo 0)}"
wine_env_start
trap wine_env_stop EXIT

CHAT_LOG="$OUT/chat.log"
: > "$CHAT_LOG"
timeout 300 wine "$BUILD/windows/tools/chat_standin/chat_standin.exe" --atl --title "阿明" \
    --size 560x420 --pos 260,160 --log "Z:$CHAT_LOG" >/dev/null 2>&1 &
(cd "$OUT/Quillet" && timeout 300 wine ./quillet.exe >/dev/null 2>&1 &)

DRIVER="$BUILD/windows/tools/demo_driver/demo_driver.exe"
# The operator types the pinyin initials of "发货时间" into the panel's search box...
timeout 120 wine "$DRIVER" --chat-title "阿明" --search fhsj
sleep 1.5
import -window root "$OUT/quillet-demo.png"
# ...picks the answer with the arrow key and Enter: it lands in the chat's input box.
timeout 60 wine "$DRIVER" --chat-title "阿明" --keys down,enter
for _ in $(seq 1 100); do
    grep -q '^PASTE' "$CHAT_LOG" && break
    sleep 0.1
done
# A keyword nothing matches offers the typed text and a new answer.
timeout 60 wine "$DRIVER" --chat-title "阿明" --search zzq
sleep 1.5
import -window root "$OUT/quillet-no-match.png"
# The third row opens the answer dialog.
timeout 60 wine "$DRIVER" --chat-title "阿明" --keys down,down,down,enter
sleep 1.5
import -window root "$OUT/quillet-add-answer.png"
timeout 30 wine "$DRIVER" --chat-title "阿明" --keys escape >/dev/null 2>&1 || true
sleep 0.5
timeout 30 wine "$DRIVER" --command 32790 >/dev/null 2>&1 || true
sleep 2
import -window root "$OUT/quillet-about.png"
echo "What reached the chat:"
cat "$CHAT_LOG"
echo "Screenshots: $OUT/quillet-demo.png, $OUT/quillet-no-match.png, $OUT/quillet-add-answer.png, $OUT/quillet-about.png"
if grep -q '^PASTE' "$CHAT_LOG"; then
    RESULT=0
else
    echo "The answer did not reach the chat." >&2
    RESULT=1
fi
if [ "${QUILLET_DEMO_KEEP:-0}" = 1 ]; then
    echo "Quillet keeps running; press Enter to end it."
    read -r _
fi
timeout 30 wine "$BUILD/windows/tools/demo_driver/demo_driver.exe" --reply -1 --exit >/dev/null 2>&1 || true
exit $RESULT
