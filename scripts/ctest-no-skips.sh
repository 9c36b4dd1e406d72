#!/usr/bin/env bash
# Runs ctest with the given arguments and fails when ctest fails, when it selects no test, or when
# any test skipped itself or was not built: in CI a test that did not run is a failure.
set -uo pipefail

log="$(mktemp)"
trap 'rm -f "$log"' EXIT

ctest --no-tests=error "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
    exit "$status"
fi
if grep -Eq '\*\*\*(Skipped|Not Run)' "$log"; then
    echo "ctest-no-skips: tests that did not run:" >&2
    grep -E '\*\*\*(Skipped|Not Run)' "$log" >&2
    exit 1
fi
