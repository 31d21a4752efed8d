#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) and runs each for a while on its
# seeds: the fixtures of its format and the generated seeds. Prints the executions per target.
#   tools/fuzz.sh [seconds per target, default 60] [target ...]
# A finding fails the run and leaves its input in build/fuzz/findings/<target>/.
# Corpora grow in build/fuzz/corpus/<target>/ and are reused by later runs.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUILLET_BUILD_DIR:-$ROOT/build}/fuzz"
SECONDS_EACH="${1:-60}"
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(xls xlsx xml2003 csv settings update_reply)

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLET_FUZZ=ON -DQUILLET_BENCHMARKS=OFF >/dev/null || exit 1
cmake --build "$BUILD" --target fuzz_make_seeds $(printf 'fuzz_%s ' "${TARGETS[@]}") || exit 1

seeds="$BUILD/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{xls,xlsx,xml2003,csv,settings,update_reply}
"$BUILD/fuzz/fuzz_make_seeds" "$seeds" || exit 1
fixtures="$ROOT/tests/data/workbooks"
cp "$fixtures"/*.xls "$seeds/xls/"
cp "$fixtures"/*.xlsx "$seeds/xlsx/"
cp "$fixtures"/*.xml "$seeds/xml2003/"
cp "$fixtures"/*.csv "$seeds/csv/"

failed=0
declare -a report=()
for t in "${TARGETS[@]}"; do
    corpus="$BUILD/corpus/$t"
    findings="$BUILD/findings/$t"
    mkdir -p "$corpus" "$findings"
    log="$BUILD/fuzz_$t.log"
    # Memory: 2 GB for the process (the readers stay far below it whatever the input); time:
    # 10 s for one input (under the sanitizers; plain builds take a fraction).
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$BUILD/fuzz/fuzz_$t" "$corpus" "$seeds/$t" -max_total_time="$SECONDS_EACH" \
        -max_len=65536 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/" >"$log" 2>&1
    rc=$?
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    if [ $rc -ne 0 ]; then
        failed=1
        report+=("FAIL  fuzz_$t after ${runs:-?} executions (see $log and $findings)")
        grep -m 20 -E 'ERROR|SUMMARY|==[0-9]+==' "$log" >&2
    else
        report+=("ok    fuzz_$t: ${runs:-?} executions in ${SECONDS_EACH} s, no finding")
    fi
done
printf '%s\n' "${report[@]}"
exit $failed
