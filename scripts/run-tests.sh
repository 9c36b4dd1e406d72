#!/usr/bin/env bash
# Builds and runs the whole test suite: the optimised plug-ins in both test hosts and the resource
# generators' byte checks in Release; every test (unit tests, both hosts, the editor and the
# standalone program under a virtual X server) with AddressSanitizer and
# UndefinedBehaviorSanitizer; then the thread tests with ThreadSanitizer (scripts/run-tsan.sh).
# A test that skips itself fails the run.
# Tests point XDG_DATA_HOME and HOME at temporary folders; nothing of the user's is touched.
# Each phase prints its time.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export ZAPLING_DEPS_CHECKED=1

jobs="$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

run_started=$SECONDS
phase_started=$SECONDS
phase() {
    if [ -n "${phase_name:-}" ]; then
        echo "== time: $phase_name $((SECONDS - phase_started)) s"
    fi
    phase_name="$1"
    phase_started=$SECONDS
    [ -n "$phase_name" ] && echo "== $phase_name ($jobs jobs)"
    return 0
}

# The optimised plug-ins as musicians get them (and the standalone program, whose linked libraries
# are checked with theirs), loaded by both test hosts (renders at every rate
# and block size, state, allocation counting on the audio thread, which the sanitizers' own
# allocators hide, and the editor in the hosts), and the resource generators' byte checks.
# Every other test runs in the sanitizer build below, which builds everything once.
phase "Release build: plug-ins, test hosts, generators"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZAPLING_BUILD_BENCHMARKS=OFF
cmake --build build -j"$jobs" --target Zapling_VST Zapling_CLAP Zapling_Standalone zapling_claphost zapling_vst2host wavegen artgen
phase "Release tests: hosts and generators"
scripts/ctest-no-skips.sh --test-dir build -j"$jobs" --output-on-failure --timeout 600 -L host -LE gui
scripts/ctest-no-skips.sh --test-dir build -j"$jobs" --output-on-failure --timeout 600 -R '^(engine_wavegen|artgen_|pixelfont_)'
# Editor, screenshot and clipboard tests need an X server: a virtual one, shared by the tests, so
# they run one at a time (two clipboard tests at once would overwrite each other's clipboard).
xvfb-run -a -s "-screen 0 1280x800x24" scripts/ctest-no-skips.sh --test-dir build -j1 --output-on-failure --timeout 600 -L gui -L host

phase "AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DZAPLING_SANITIZERS=address,undefined \
      -DZAPLING_BUILD_BENCHMARKS=ON -DZAPLING_BUILD_GENERATORS=OFF
cmake --build build-asan -j"$jobs"
phase "AddressSanitizer + UndefinedBehaviorSanitizer tests"
scripts/ctest-no-skips.sh --test-dir build-asan -j"$jobs" --output-on-failure --timeout 900 -LE gui
xvfb-run -a -s "-screen 0 1280x800x24" scripts/ctest-no-skips.sh --test-dir build-asan -j1 --output-on-failure --timeout 900 -L gui

phase "ThreadSanitizer build and thread tests"
scripts/run-tsan.sh
phase ""
echo "== time: whole run $((SECONDS - run_started)) s"
