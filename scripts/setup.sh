#!/usr/bin/env bash
# Installs every Debian package that building and testing Corvex needs, when
# it is missing. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake g++ pkg-config
  libgtest-dev libgmock-dev
  qt6-base-dev zlib1g-dev libpng-dev
  fonts-liberation2 fonts-dejavu-core
  xvfb xdotool x11-utils imagemagick
  clang-14 libclang-rt-14-dev
  # scripts/format.sh checks the style with exactly this version.
  clang-format-14
)
if [[ "${CORVEX_BENCH:-0}" == 1 ]]; then
  PACKAGES+=(libbenchmark-dev libopencv-dev)
fi
# scripts/platforms.sh and scripts/web.sh: the cross compilers, their
# runners, SIMDe (the SSE2 fast paths elsewhere) and a browser.
if [[ "${CORVEX_PLATFORMS:-0}" == 1 ]]; then
  PACKAGES+=(g++-aarch64-linux-gnu qemu-user emscripten nodejs libsimde-dev chromium)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=()
if [[ "$(id -u)" != 0 ]]; then SUDO=(sudo); fi
echo "Installing: ${missing[*]}"
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
