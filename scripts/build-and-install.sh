#!/usr/bin/env bash
# Installs the dependencies, builds both plug-ins in Release and installs them for the current
# user: ~/.vst/Zapling.so and ~/.clap/Zapling.clap.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
cmake --install build
echo "Installed: $HOME/.vst/Zapling.so and $HOME/.clap/Zapling.clap"
