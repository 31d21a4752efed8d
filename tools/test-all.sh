#!/usr/bin/env bash
# Sets up a Debian machine and runs every test: native, under the sanitizers, and the
# Windows build under Wine in a private X display. Exits non-zero when anything fails.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUILLET_BUILD_DIR:-$ROOT/build}"
JOBS="$(nproc 2>/dev/null || echo 2)"
declare -a SUMMARY=()
FAILED=0

stage() {
    local name="$1"
    shift
    local start=$SECONDS
    printf '\n==== %s\n' "$name"
    if "$@"; then
        SUMMARY+=("PASS  $name ($((SECONDS - start)) s)")
    else
        SUMMARY+=("FAIL  $name ($((SECONDS - start)) s)")
        FAILED=1
        return 1
    fi
}

configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja -DQUILLET_WERROR=ON "$@" >/dev/null &&
        cmake --build "$dir" -j "$JOBS"
}

# Every tracked C and C++ file follows .clang-format; a failure names the files that drift.
formatting() {
    command -v clang-format >/dev/null || { echo "clang-format is missing"; return 1; }
    local report drift
    report="$(cd "$ROOT" && git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
        xargs -0 clang-format --dry-run --Werror 2>&1)"
    local rc=$?
    drift="$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
        <<<"$report" | sort -u)"
    if [ -n "$drift" ]; then
        echo "not formatted as .clang-format says (clang-format -i FILE mends them):"
        sed 's/^/  /' <<<"$drift"
        return 1
    fi
    if [ "$rc" -ne 0 ]; then
        printf '%s\n' "$report"
        return 1
    fi
}

native() {
    configure_and_build "$BUILD/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        ctest --test-dir "$BUILD/native" --output-on-failure --no-tests=error -j "$JOBS"
}

sanitized() {
    configure_and_build "$BUILD/sanitize" -DCMAKE_BUILD_TYPE=Debug -DQUILLET_SANITIZE=ON \
        -DQUILLET_BENCHMARKS=OFF &&
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --test-dir "$BUILD/sanitize" --output-on-failure --no-tests=error -j "$JOBS"
}

# Each fuzz target for a short while (QUILLET_FUZZ_SECONDS, 60 by default), so a regression in
# a reader shows; longer runs are made by hand with tools/fuzz.sh.
fuzzing() {
    "$ROOT/tools/fuzz.sh" "${QUILLET_FUZZ_SECONDS:-60}"
}

windows_build() {
    configure_and_build "$BUILD/windows" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DQUILLET_SQLITE_DIR="$SQLITE_DIR" -DQUILLET_SPREADSHEET_DIR="$SPREADSHEET_DIR"
}

windows_tests() {
    # shellcheck source=tools/wine-env.sh
    source "$ROOT/tools/wine-env.sh"
    wine_env_start || { wine_env_stop; return 1; }
    ctest --test-dir "$BUILD/windows" --output-on-failure --no-tests=error
    local rc=$?
    wine_env_stop
    return $rc
}

DEPS_OUT="$("$ROOT/tools/deps.sh")" || {
    echo "setting up the machine failed" >&2
    exit 1
}
SQLITE_DIR="$(tail -n 1 <<<"$DEPS_OUT")"
SPREADSHEET_DIR="$(sed -n 's/^QUILLET_SPREADSHEET_DIR=//p' <<<"$DEPS_OUT")"

stage "formatting (clang-format)" formatting
stage "native build and tests" native
stage "sanitizer build and tests (ASan, UBSan)" sanitized
stage "fuzzing (libFuzzer, ASan, UBSan)" fuzzing
if stage "Windows cross build" windows_build; then
    stage "Windows tests under Wine" windows_tests
else
    SUMMARY+=("SKIP  Windows tests under Wine (no build)")
fi

printf '\n==== summary\n'
printf '%s\n' "${SUMMARY[@]}"
if [ "$FAILED" -ne 0 ]; then
    echo "RESULT: FAIL"
    exit 1
fi
echo "RESULT: PASS"
