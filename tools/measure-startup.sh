#!/usr/bin/env bash
# Start to tray icon under Wine, step by step: starts Quillet ROUNDS times (default 8) with
# QUILLET_STARTUP_TRACE set, reads the marks it writes to the debugger output, and prints per start
# how long the store, the main dialog and the tray icon took, with the median of the whole.
# Usage: measure-startup.sh [BUILD_DIR] [ROUNDS]   (default build/windows)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WIN="${1:-$ROOT/build/windows}"
ROUNDS="${2:-8}"
RUN="$(mktemp -d)"
cp -r "$WIN/program" "$RUN/Quillet"
printf '[USER]\r\nshowtoday=0\r\n' > "$RUN/Quillet/conf.dat"
# shellcheck source=tools/wine-env.sh
source "$ROOT/tools/wine-env.sh"
wine_env_start
trap 'wine_env_stop; rm -rf "$RUN"' EXIT

for i in $(seq 1 "$ROUNDS"); do
    log="$RUN/start$i.log"
    (cd "$RUN/Quillet" && QUILLET_STARTUP_TRACE=1 WINEDEBUG=+timestamp,+debugstr \
        exec timeout 60 wine ./quillet.exe) >"$log" 2>&1 &
    launcher=$!
    for _ in $(seq 1 200); do
        grep -aq "quillet: tray icon added" "$log" && break
        sleep 0.05
    done
    # Ends this copy (and Wine's processes with it) so that the next start is a first one.
    wineserver -k >/dev/null 2>&1 || true
    wait "$launcher" 2>/dev/null || true
    wineserver -p
done

python3 - "$RUN" "$ROUNDS" <<'PY'
import re, statistics, sys
run, rounds = sys.argv[1], int(sys.argv[2])
mark = re.compile(r'(\d+\.\d+):[^\n]*OutputDebugStringA "quillet: ([^"]*)"')
totals = []
print("%-6s %12s %14s %10s %10s" % ("start", "store (ms)", "dialog (ms)", "tray (ms)", "total (ms)"))
for i in range(1, rounds + 1):
    with open("%s/start%d.log" % (run, i), encoding="utf-8", errors="replace") as f:
        t = {m.group(2): float(m.group(1)) for m in mark.finditer(f.read())}
    need = ("start", "store open", "main dialog created", "main dialog initialising",
            "tray icon added")
    if not all(k in t for k in need):
        print("%-6d no tray icon within 10 s" % i)
        continue
    ms = lambda a, b: (t[b] - t[a]) * 1000
    totals.append(ms("start", "tray icon added"))
    print("%-6d %12.0f %14.0f %10.0f %10.0f" % (
        i, ms("start", "store open"), ms("store open", "main dialog created"),
        ms("main dialog initialising", "tray icon added"), totals[-1]))
if totals:
    print("start to tray icon: median %.0f ms, %.0f to %.0f ms over %d starts" % (
        statistics.median(totals), min(totals), max(totals), len(totals)))
PY
