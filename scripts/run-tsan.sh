#!/usr/bin/env bash
# ThreadSanitizer build and run of the tests labelled "<area>-threads" (cmake/TestLabels.cmake): the
# soak tests that drive the engine and the core from several threads at once, the MIDI-learn
# tables, the lock-free event queue, the delay's clearing thread, state loads while rendering, the
# image store's thread and the news download. Only the test programs that hold such tests are
# built. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${ZAPLING_DEPS_CHECKED:-}" != 1 ]; then
    scripts/install-deps.sh
fi

jobs="$(nproc)"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
      -DZAPLING_SANITIZERS=thread -DZAPLING_BUILD_BENCHMARKS=OFF -DZAPLING_BUILD_GENERATORS=OFF
cmake --build build-tsan -j"$jobs" --target engine_tests core_tests kit_tests plugin_tests
scripts/ctest-no-skips.sh --test-dir build-tsan -j"$jobs" --output-on-failure --timeout 900 -L threads "$@"
