#!/usr/bin/env bash
# The exerciser started where there is no display to open: it says so in one
# line on stderr and exits 1 (no abort, no advice about reinstalling).
#
#   no_display.sh EXE
set -uo pipefail
EXE="${1:?usage: no_display.sh EXE}"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/corvex-nodisplay.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A display number that no server serves.
n=199
while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done

check() {  # check WHAT ENV...
  local what="$1"; shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" timeout 20 "$EXE" >"$WORK/out" 2>"$WORK/err"
  local rc=$?
  [[ $rc == 1 ]] || fail "$what: exit status $rc, expected 1; stderr: $(head -c 400 "$WORK/err")"
  [[ ! -s "$WORK/out" ]] || fail "$what: wrote to stdout: $(head -c 200 "$WORK/out")"
  local lines
  lines=$(wc -l <"$WORK/err")
  [[ $lines == 1 ]] || fail "$what: $lines lines on stderr, expected one: $(cat "$WORK/err")"
  grep -q "display" "$WORK/err" || fail "$what: the line does not speak of a display: $(cat "$WORK/err")"
  echo "ok: $what: $(cat "$WORK/err")"
}
check "no DISPLAY" XDG_RUNTIME_DIR="$WORK"
check "DISPLAY :$n with no server" DISPLAY=":$n" XDG_RUNTIME_DIR="$WORK"
