#!/usr/bin/env bash
# Builds the browser fiddle with Debian's emscripten into build-web/fiddle/:
# index.html, corvex-fiddle.js and corvex-fiddle.wasm, static files only.
# Serve that folder and open it, e.g.
#
#   (cd build-web/fiddle && python3 -m http.server 8000)   # http://localhost:8000/
#
# Installs what it needs first.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVEX_WEB_BUILD_DIR:-$ROOT/build-web}"
CORVEX_PLATFORMS=1 bash "$ROOT/scripts/setup.sh"
# Debian's emscripten runs its JavaScript optimiser under node, which finds
# acorn only here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
mkdir -p "$BUILD"
quietly() {  # runs a configure or build step into a log, shown when it fails
  "$@" >"$BUILD/step.log" 2>&1 || { tail -n 40 "$BUILD/step.log"; echo "web: FAILED: $*"; exit 1; }
}
quietly emcmake cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCORVEX_WERROR=ON \
  -DCORVEX_BUILD_GUI=OFF -DCORVEX_BUILD_TESTS=OFF
quietly cmake --build "$BUILD" -j"${CORVEX_JOBS:-$(nproc)}" --target corvex-fiddle
echo "web: the fiddle is in $BUILD/fiddle (serve it: cd $BUILD/fiddle && python3 -m http.server)"
