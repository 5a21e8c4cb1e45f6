#!/usr/bin/env bash
# Fuzzes Corvex for a given time: scripts/fuzz.sh TARGET SECONDS
#   TARGET   surface, script, imageio, or all (the targets run side by side)
#   SECONDS  fuzzing time of each target
# Builds the clang fuzz build if needed (CORVEX_FUZZ_BUILD_DIR, default
# build-fuzz), fuzzes with a working corpus outside the repository
# (CORVEX_FUZZ_WORK, default $TMPDIR/corvex-fuzz/<target>, seeded from
# fuzz/corpus/<target>), and copies every new crash, timeout or
# out-of-memory reproducer into fuzz/corpus/<target>/ so that the
# regression run (ctest -R fuzz) keeps it. Exits non-zero on a finding.
# Options through the environment:
#   CORVEX_FUZZ_FORKS=N   run N fuzzing processes that go on past findings
#   CORVEX_FUZZ_MERGE=1   afterwards add the inputs with new edges to the
#                         committed corpus (libFuzzer -set_cover_merge=1)
#   CORVEX_FUZZ_ARGS=...  more libFuzzer flags
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARGETS=(surface script imageio)

usage() {
  echo "usage: $0 {surface|script|imageio|all} SECONDS" >&2
  exit 2
}
[[ $# -eq 2 && "$2" =~ ^[0-9]+$ ]] || usage
case "$1" in
  all) selected=("${TARGETS[@]}") ;;
  surface | script | imageio) selected=("$1") ;;
  *) usage ;;
esac
SECONDS_EACH="$2"

BUILD="${CORVEX_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
WORK="${CORVEX_FUZZ_WORK:-${TMPDIR:-/tmp}/corvex-fuzz}"
CXX_FUZZ="$(command -v clang++-14 || command -v clang++ || true)"
[[ -n "$CXX_FUZZ" ]] || { echo "fuzz.sh: clang++ not found (scripts/setup.sh installs clang-14)" >&2; exit 2; }

if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_CXX_COMPILER="$CXX_FUZZ" -DCORVEX_BUILD_FUZZ=ON \
    -DCORVEX_BUILD_TESTS=OFF >"$WORK.configure.log" 2>&1 ||
    { cat "$WORK.configure.log" >&2; exit 2; }
fi
cmake --build "$BUILD" --target corvex_fuzzers -j"$(nproc)" >/dev/null

run_one() {
  local target="$1" dir="$WORK/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  cp -n "$ROOT/fuzz/corpus/$target/"* "$dir/corpus/" 2>/dev/null || true
  local flags=(-max_total_time="$SECONDS_EACH" -print_final_stats=1 -artifact_prefix="$dir/artifacts/"
               -timeout=60)
  if [[ -f "$ROOT/fuzz/$target.dict" ]]; then
    flags+=(-dict="$ROOT/fuzz/$target.dict")
  fi
  if [[ -n "${CORVEX_FUZZ_FORKS:-}" ]]; then
    flags+=(-fork="$CORVEX_FUZZ_FORKS" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  # shellcheck disable=SC2086
  "$BUILD/fuzz/fuzz_$target" "${flags[@]}" ${CORVEX_FUZZ_ARGS:-} "$dir/corpus" >"$dir/log" 2>&1 || true
  if [[ "${CORVEX_FUZZ_MERGE:-0}" == 1 ]]; then
    # An edge cover keeps the committed corpus small.
    "$BUILD/fuzz/fuzz_$target" -set_cover_merge=1 -use_counters=0 "$ROOT/fuzz/corpus/$target" "$dir/corpus" \
      >>"$dir/log" 2>&1 || true
  fi
}

for target in "${selected[@]}"; do
  run_one "$target" &
done
wait

found=0
for target in "${selected[@]}"; do
  dir="$WORK/$target"
  runs="$(awk '/stat::number_of_executed_units/ {s += $2} END {print s + 0}' "$dir/log")"
  # Fork mode reports its total in its last status line instead.
  if [[ "$runs" == 0 ]]; then
    runs="$(grep -oE '^#[0-9]+' "$dir/log" | tail -1 | tr -d '#' || true)"
  fi
  echo "$target: ${runs:-0} executions in ${SECONDS_EACH} s (log: $dir/log)"
  copied=0
  # slow-unit-* files are only reports: libFuzzer goes on after them.
  for artifact in "$dir/artifacts/"{crash,leak,timeout,oom}-*; do
    [[ -f "$artifact" ]] || continue
    name="$(basename "$artifact")"
    if [[ ! -e "$ROOT/fuzz/corpus/$target/$name" ]]; then
      cp "$artifact" "$ROOT/fuzz/corpus/$target/$name"
      ((copied < 10)) && echo "  new finding: fuzz/corpus/$target/$name"
      copied=$((copied + 1))
      found=1
    fi
  done
  ((copied <= 10)) || echo "  ... $copied new findings in all (fuzz/corpus/$target/)"
done
exit "$found"
