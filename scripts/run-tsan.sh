#!/usr/bin/env bash
# ThreadSanitizer build of the tests; runs the suites labelled "threads" (soak tests that drive
# the engine and the core from several threads at once) and the unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DZAPLING_SANITIZERS=thread -DZAPLING_BUILD_BENCHMARKS=OFF -DZAPLING_BUILD_GENERATORS=OFF
cmake --build build-tsan -j"$(nproc)"
ctest --test-dir build-tsan -j"$(nproc)" --output-on-failure --timeout 900 -L "engine|core|kit|editor" "$@"
