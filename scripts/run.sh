#!/usr/bin/env bash
# Builds the exerciser when needed and starts it. Extra arguments are passed
# on to the program.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVEX_BUILD_DIR:-$ROOT/build}"

# The exerciser is a desktop window: without a display there is nothing to
# start it on, so say so before spending time on a build. Its --help and
# --version need none.
needs_display=1
for arg in "$@"; do
  case "$arg" in -h | --help | --version) needs_display=0 ;; esac
done
if [[ $needs_display == 1 && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "corvex-exerciser: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session" >&2
  exit 1
fi

bash "$ROOT/scripts/setup.sh"
# Configuring again is quick and picks up folders added since the last run.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" --target corvex-exerciser -j"$(nproc)"

EXE="$BUILD/app/corvex-exerciser"
if [[ ! -x "$EXE" ]]; then
  EXE="$(find "$BUILD" -path "$BUILD/tests" -prune -o -type f -name corvex-exerciser -perm -u+x -print -quit)"
fi
if [[ -z "$EXE" ]]; then
  echo "corvex-exerciser: the build produced no executable in $BUILD" >&2
  exit 1
fi
exec "$EXE" "$@"
