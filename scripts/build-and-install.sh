#!/usr/bin/env bash
# Installs the dependencies, builds both plug-ins and the standalone program in Release and
# installs them for the current user: ~/.vst/Zapling.so, ~/.clap/Zapling.clap and
# ~/.local/bin/Zapling.
# Only what is installed is built (and what it needs); scripts/run-tests.sh builds the test
# programs, test hosts and generators in the same build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# Configured as the test command configures it, so that its build reuses this one.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZAPLING_BUILD_BENCHMARKS=OFF
cmake --build build -j"$(nproc)" --target Zapling_VST Zapling_CLAP Zapling_Standalone
cmake --install build
echo "Installed: $HOME/.vst/Zapling.so, $HOME/.clap/Zapling.clap and $HOME/.local/bin/Zapling (the standalone program)"
