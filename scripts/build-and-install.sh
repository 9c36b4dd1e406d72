#!/usr/bin/env bash
# Installs the dependencies, builds both plug-ins and the standalone program in Release and
# installs them for the current user: ~/.vst/Zapling.so, ~/.clap/Zapling.clap and
# ~/.local/bin/Zapling.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
cmake --install build
echo "Installed: $HOME/.vst/Zapling.so, $HOME/.clap/Zapling.clap and $HOME/.local/bin/Zapling (the standalone program)"
