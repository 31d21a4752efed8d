#!/usr/bin/env bash
# Measures Quillet under Wine: the time from start to its main window (the tray icon is added
# in the same step), its CPU time over a minute of idling beside a docked chat, and its memory.
# Uses the program folder of a Windows build: measure-idle.sh [BUILD_DIR] (default build/windows).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WIN="${1:-$ROOT/build/windows}"
SECONDS_IDLE="${QUILLET_IDLE_SECONDS:-60}"
RUN="$(mktemp -d)"
cp -r "$WIN/program" "$RUN/Quillet"
printf '[USER]\r\nshowtoday=0\r\n' > "$RUN/Quillet/conf.dat"
# shellcheck source=tools/wine-env.sh
source "$ROOT/tools/wine-env.sh"
wine_env_start
trap 'wine_env_stop; rm -rf "$RUN"' EXIT

timeout 600 wine "$WIN/tools/chat_standin/chat_standin.exe" --atl --title "阿明" >/dev/null 2>&1 &
standin_launcher=$!
sleep 2
start=$(date +%s.%N)
(cd "$RUN/Quillet" && exec timeout 600 wine ./quillet.exe) >/dev/null 2>&1 &
launcher=$!
timeout 60 wine "$WIN/tools/demo_driver/demo_driver.exe" --reply -1 >/dev/null
ready=$(date +%s.%N)
# Only the copy this script started counts: wine runs the program in the process that timeout
# started, so it is timeout's child (another quillet.exe on the machine is never looked at).
pid=""
for child in $(pgrep -P "$launcher"); do
    if [ "$(cat "/proc/$child/comm" 2>/dev/null)" = "quillet.exe" ]; then
        pid=$child
    fi
done
if [ -z "$pid" ]; then
    echo "the quillet.exe started here is not running" >&2
    exit 1
fi
standin=""
for child in $(pgrep -P "$standin_launcher"); do
    case "$(cat "/proc/$child/comm" 2>/dev/null)" in chat_standin*) standin=$child ;; esac
done
if [ -z "$standin" ]; then
    echo "the chat stand-in started here is not running" >&2
    exit 1
fi
ticks() { awk '{print $14 + $15}' "/proc/${1:-$pid}/stat"; }
hz=$(getconf CLK_TCK)
# Put the chat in front so that the panel follows it while idling.
timeout 60 wine "$WIN/tools/demo_driver/demo_driver.exe" --reply 999 >/dev/null || true
before=$(ticks)
standin_before=$(ticks "$standin")
sleep "$SECONDS_IDLE"
after=$(ticks)
standin_after=$(ticks "$standin")
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
python3 - "$start" "$ready" "$before" "$after" "$hz" "$SECONDS_IDLE" "$standin_before" \
    "$standin_after" <<'PY'
import sys
start, ready, before, after, hz, idle, sb, sa = map(float, sys.argv[1:])
print("start to main window and tray icon: %.2f s" % (ready - start))
print("CPU time while idle: %.3f s per minute" % ((after - before) / hz * 60 / idle))
print("the chat stand-in meanwhile: %.3f s per minute" % ((sa - sb) / hz * 60 / idle))
PY
printf 'resident memory: %d KiB\n' "$rss"
timeout 30 wine "$WIN/tools/demo_driver/demo_driver.exe" --reply -1 --exit >/dev/null 2>&1 || true
