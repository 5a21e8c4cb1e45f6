#!/usr/bin/env bash
# The fiddle draws what corvex-render draws: serves FIDDLE_DIR (scripts/web.sh
# builds it) on a local port, loads index.html#s=<script> in headless
# Chromium for each SCRIPT, reads the element #checksum and compares it with
# `corvex-render --sha256 SCRIPT`.
#
#   fiddle_checksums.sh FIDDLE_DIR CORVEX_RENDER SCRIPT...
#
# Chromium is CORVEX_CHROMIUM, else chromium (or chromium-browser) on PATH.
# Exit status: 0 every checksum agrees; 1 one differs or the page gave
# none; 77 skipped, with the reason, when there is no Chromium that starts.
set -euo pipefail
if (($# < 3)); then
  echo "usage: $0 FIDDLE_DIR CORVEX_RENDER SCRIPT..." >&2
  exit 2
fi
FIDDLE=$1 RENDER=$2
shift 2
[[ -f $FIDDLE/index.html ]] || { echo "fiddle: no $FIDDLE/index.html (run scripts/web.sh)" >&2; exit 1; }

skip() { echo "fiddle: SKIPPED: $*"; exit 77; }
CHROMIUM=${CORVEX_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[[ -n $CHROMIUM && -x $CHROMIUM ]] || skip "no chromium on PATH (set CORVEX_CHROMIUM)"

WORK=$(mktemp -d)
SERVER=""
cleanup() {
  if [[ -n $SERVER ]]; then kill "$SERVER" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

FLAGS=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$WORK/profile")
# The sandbox cannot run as root.
if [[ $(id -u) == 0 ]]; then FLAGS+=(--no-sandbox); fi
# Loads a URL and prints the page as it is once the page is idle (virtual
# time stops while the .wasm is fetched and compiled).
page() { timeout 120 "$CHROMIUM" "${FLAGS[@]}" --virtual-time-budget=30000 --dump-dom "$1" 2>"$WORK/chromium.log"; }
page "about:blank" >/dev/null || skip "chromium does not start: $(tail -n 1 "$WORK/chromium.log")"

# A server on a free port of the loopback interface, its port read from its
# first line.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$FIDDLE" >"$WORK/server.log" 2>&1 &
SERVER=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$WORK/server.log" | head -n 1)
  [[ -n $port ]] && break
  sleep 0.1
done
[[ -n $port ]] || { echo "fiddle: the web server did not start: $(cat "$WORK/server.log")" >&2; exit 1; }

failed=0
for script in "$@"; do
  expected=$("$RENDER" --sha256 "$script")
  fragment=$(base64 -w0 <"$script" | tr '+/' '-_' | tr -d '=')
  got=$(page "http://127.0.0.1:$port/index.html#s=$fragment" |
    sed -n 's/.*<span id="checksum">\([0-9a-f]\{64\}\)<\/span>.*/\1/p')
  if [[ $got == "$expected" ]]; then
    echo "fiddle: $(basename "$script") $got"
  else
    echo "fiddle: $(basename "$script"): the page shows \"${got:-no checksum}\", corvex-render --sha256 gives $expected"
    failed=1
  fi
done
exit $failed
