#!/usr/bin/env bash
# Installs every Debian package Zapling needs to build, test and run. Safe to run again: it only
# calls apt-get when a package is missing. Run as root or with sudo available.
set -euo pipefail

packages=(
    # build
    cmake g++ make pkg-config git
    juce-modules-source fst-dev dpf-source fonts-open-sans libpugixml-dev
    libgtest-dev libbenchmark-dev
    # font generator and its byte check
    python3 python3-fonttools
    # tests: a virtual X server, screenshots, the X clipboard, PNG files of the test hosts
    xvfb xauth x11-apps imagemagick xdotool xclip libpng-dev
    # a window manager for the standalone program's focus checks
    openbox
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "All build and test dependencies are installed."
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
