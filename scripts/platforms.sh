#!/usr/bin/env bash
# The same pixels everywhere: builds the Qt-free core (toolkit/graphics,
# surface, script) and runs its suites
#
#   soft-x86-64  on this machine, with the software extended type
#                (CORVEX_SOFT_EXTENDED=ON) instead of x87's
#   aarch64      cross-built with g++-aarch64-linux-gnu, under qemu-aarch64
#   wasm         built with emscripten, under node (the surface and script
#                suites: the graphics suite forks)
#
# and sets each seeded suite's checksum beside the one of the x86-64 build
# in CORVEX_BUILD_DIR (default build/, which scripts/test.sh makes). A
# failing suite, or any checksum that differs or is missing, fails the run.
# Build folders: build-platforms/<target>. Installs what it needs first.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
HOST="${CORVEX_BUILD_DIR:-$ROOT/build}"
OUT="${CORVEX_PLATFORMS_DIR:-$ROOT/build-platforms}"
JOBS="${CORVEX_JOBS:-$(nproc)}"
CORVEX_PLATFORMS=1 bash "$ROOT/scripts/setup.sh"
# Debian's emscripten runs its JavaScript optimiser under node, which finds
# acorn only here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

SUITES=(graphics_tests surface_tests script_tests)
CORE=(-DCMAKE_BUILD_TYPE=Release -DCORVEX_WERROR=ON -DCORVEX_BUILD_GUI=OFF)

echo "platforms: building the host's suites and the core for soft-x86-64, aarch64, wasm"
mkdir -p "$OUT"
quietly() {  # runs a configure or build step into a log, shown when it fails
  "$@" >"$OUT/step.log" 2>&1 || { tail -n 40 "$OUT/step.log"; echo "platforms: FAILED: $*"; exit 1; }
}
if [[ ! -f "$HOST/CMakeCache.txt" ]]; then
  quietly cmake -S "$ROOT" -B "$HOST" -DCMAKE_BUILD_TYPE=Release -DCORVEX_WERROR=ON
fi
quietly cmake --build "$HOST" -j"$JOBS" --target "${SUITES[@]}"
quietly cmake -S "$ROOT" -B "$OUT/soft-x86-64" "${CORE[@]}" -DCORVEX_SOFT_EXTENDED=ON
quietly cmake --build "$OUT/soft-x86-64" -j"$JOBS" --target "${SUITES[@]}"
quietly cmake -S "$ROOT" -B "$OUT/aarch64" "${CORE[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/aarch64-linux-gnu.cmake"
quietly cmake --build "$OUT/aarch64" -j"$JOBS" --target "${SUITES[@]}"
quietly emcmake cmake -S "$ROOT" -B "$OUT/wasm" "${CORE[@]}"
quietly cmake --build "$OUT/wasm" -j"$JOBS" --target surface_tests script_tests

# Every run at once, each into its log: <target>/<suite>[.<part>].log, and
# its time. Under an emulator the surface suite runs in parts side by side:
# the picture copies (the longest test), the other differential suites,
# and the rest.
LOGS="$OUT/logs"
rm -rf "$LOGS"
mkdir -p "$LOGS"
run() {  # target log-name command...
  local target=$1 name=$2
  shift 2
  mkdir -p "$LOGS/$target"
  local start=$SECONDS status=0
  "$@" >"$LOGS/$target/$name.log" 2>&1 || status=$?
  echo "$status $((SECONDS - start))" >"$LOGS/$target/$name.status"
}
PARTS=("FastPaths.Picture*" "FastPaths.*:-FastPaths.Picture*" "-FastPaths.*")
for suite in "${SUITES[@]}"; do
  dir=${suite%_tests}
  run x86-64 "$suite" "$HOST/tests/$dir/$suite" &
  run soft-x86-64 "$suite" "$OUT/soft-x86-64/tests/$dir/$suite" &
  if [[ $suite == surface_tests ]]; then
    for part in 0 1 2; do
      run aarch64 "$suite.$part" qemu-aarch64 "$OUT/aarch64/tests/$dir/$suite" \
        --gtest_filter="${PARTS[$part]}" &
      run wasm "$suite.$part" node "$OUT/wasm/tests/$dir/$suite.js" --gtest_filter="${PARTS[$part]}" &
    done
    continue
  fi
  run aarch64 "$suite" qemu-aarch64 "$OUT/aarch64/tests/$dir/$suite" &
  if [[ $suite != graphics_tests ]]; then
    run wasm "$suite" node "$OUT/wasm/tests/$dir/$suite.js" &
  fi
done
wait

# The table: one line per checksum, the host's first.
failed=0
# A SHA-256 is shown by its first 16 digits (compared whole).
short() { if ((${#1} > 20)); then echo "${1:0:16}..."; else echo "$1"; fi; }
checksums() { grep -h '^corvex-checksum ' "$@" 2>/dev/null | sed 's/^corvex-checksum //' || true; }
printf '%-36s %-20s %-20s %-20s %-20s\n' checksum x86-64 soft-x86-64 aarch64 wasm
for suite in "${SUITES[@]}"; do
  while read -r line; do
    name=${line% *}
    host=${line##* }
    row=$(printf '%-36s %-20s' "$name" "$(short "$host")")
    for target in soft-x86-64 aarch64 wasm; do
      logs=("$LOGS/$target/$suite".*log)
      if [[ ! -f ${logs[0]} ]]; then
        row+=$(printf ' %-20s' "-")
        continue
      fi
      value=$(checksums "${logs[@]}" | awk -v n="$name" '{v=$NF; $NF=""; sub(/ $/, ""); if ($0 == n) print v}')
      if [[ "$value" != "$host" ]]; then
        failed=1
        value="${value:-missing}!"
      fi
      row+=$(printf ' %-20s' "$(short "$value")")
    done
    echo "$row"
  done < <(checksums "$LOGS/x86-64/$suite.log")
done

echo
printf '%-14s %-18s %s\n' target suite "result (seconds)"
for status in "$LOGS"/*/*.status; do
  target=$(basename "$(dirname "$status")")
  suite=$(basename "$status" .status)
  read -r code seconds <"$status"
  if [[ $code == 0 ]]; then
    printf '%-14s %-18s passed (%ss)\n' "$target" "$suite" "$seconds"
  else
    failed=1
    printf '%-14s %-18s FAILED (%ss), the end of %s:\n' "$target" "$suite" "$seconds" \
      "$LOGS/$target/$suite.log"
    grep -E '^\[  FAILED|Failure|error' "$LOGS/$target/$suite.log" | head -20 || true
  fi
done
if ((failed)); then
  echo "platforms: FAILED (a suite failed, or a checksum differs from x86-64's: marked !)"
  exit 1
fi
echo "platforms: every suite passed with the checksums of x86-64"
