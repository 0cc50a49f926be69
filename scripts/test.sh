#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite headless on the embedded database and every
# benchmark program once on small tables, then the screen pass under a real X server
# (scripts/screen.sh), then the suite again, with the same build, on a private PostgreSQL server
# on loopback (the network edition, and a short run of the server's benchmark);
# then what CI checks besides: every source formatted, the suite once more under
# AddressSanitizer and UndefinedBehaviorSanitizer (a clang build of the test programs only), and
# a short pass of every fuzz target there.
# CI=true builds with warnings as errors (.ci/run sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
JOBS="$(nproc)"

step() { printf '\n=== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

# A benchmark program once on small tables (DULO_BENCH_ROWS), its times not judged: it fails when
# it crashes, when a benchmark fails or when a line of its tables was not measured. Its output is
# shown only then.
short_bench() {
    local log="build/bench-short-${1##*/}.log"
    if ! DULO_BENCH_ROWS=200 "build/bench/$1" --benchmark_min_time=0.01 >"$log" 2>&1; then
        cat "$log"
        echo "the benchmark program $1 failed in its short run" >&2
        return 1
    fi
    grep -h -A12 '^ratio\|^limit' "$log" | grep -v '^--' || true
}

scripts/setup.sh build

step "formatting"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
else
    find runtime client start tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null |
        xargs clang-format --dry-run --Werror
fi

export QT_QPA_PLATFORM=offscreen
step "test suite"
# The screen tests run in the screen pass below, on a real X server.
ctest --test-dir build --output-on-failure -j"$JOBS" --timeout 300 -LE screen

step "benchmarks, a short run"
for bench in view/bench_view stock/bench_stock posting/bench_posting windows/bench_windows; do
    short_bench "$bench"
done

step "screen pass"
# Every window of the menu under Xvfb with a window manager; a picture of each in
# build/screenshots to look at.
rm -rf build/screenshots
DULO_SCREENSHOTS="$ROOT/build/screenshots" scripts/screen.sh build

step "test suite on PostgreSQL"
# Each test gets a database of its own on the server; the server and its cluster go at the end,
# also when a test fails. Tests that a fault being mended elsewhere ends on the server are left
# out by name (.ci/postgres-excluded).
trap 'scripts/postgres.sh stop build/postgres || true' EXIT
(
    server="$(scripts/postgres.sh start build/postgres)"
    eval "$server"
    EXCLUDED="$(grep -v '^#' .ci/postgres-excluded | sed '/^\s*$/d' | paste -sd'|' || true)"
    DULO_TEST_ENGINE=postgres ctest --test-dir build --output-on-failure -j"$JOBS" --timeout 300 \
        -LE screen ${EXCLUDED:+-E "^($EXCLUDED)\$"}
    step "the server's benchmark, a short run"
    short_bench posting/bench_posting_pg
)
scripts/postgres.sh stop build/postgres
trap - EXIT

# The sanitizer build: -O1 and line tables keep it quick; every finding ends the program.
step "sanitizer build"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
# Findings being mended elsewhere are named, one by one, in .ci/ubsan.supp.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/.ci/ubsan.supp"
cmake -S . -B build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
    -DDULO_SANITIZE=ON -DDULO_BENCHMARKS=OFF -DDULO_FUZZERS=ON >/dev/null
cmake --build build-asan -j"$JOBS" --target dulo_tests dulo_fuzzers

step "test suite under the sanitizers"
# Tests that a fault being mended elsewhere ends are left out by name (.ci/sanitizer-excluded).
EXCLUDED="$(grep -v '^#' .ci/sanitizer-excluded | sed '/^\s*$/d' | paste -sd'|' || true)"
ctest --test-dir build-asan --output-on-failure -j"$JOBS" --timeout 900 -LE screen \
    ${EXCLUDED:+-E "^($EXCLUDED)\$"}

step "fuzz passes"
# Each target: a fixed random start, thousands of inputs, a time limit for each.
FUZZ_RUNS=(fuzz_expression:20000 fuzz_import_file:3000 fuzz_code_files:2000 fuzz_layout:3000)
mkdir -p build-asan/fuzz-artifacts
export DULO_FUZZ_ARTIFACTS="$ROOT/build-asan/fuzz-artifacts"
pids=()
for run in "${FUZZ_RUNS[@]}"; do
    build-asan/fuzz/"${run%%:*}" --runs "${run##*:}" --time-limit-ms 10000 &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
if ((failed)); then
    echo "a fuzz pass failed; its input is in build-asan/fuzz-artifacts" >&2
    exit 1
fi
step "done"
