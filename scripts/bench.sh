#!/usr/bin/env bash
# Builds the benchmarks (Release, CORVEX_BUILD_BENCH=ON) and runs them all,
# then prints one table: workload, Corvex time, peer time, ratio (medians of
# the repetitions), the exerciser's cost per mouse event, one large surface
# on 8 workers against 1 and against OpenCV's threads, and the golden check
# of a corpus of 1,000 scripts on one job and on every core.
#   scripts/bench.sh [extra Google Benchmark flags]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVEX_BENCH_DIR:-$ROOT/build-bench}"
REPS="${CORVEX_BENCH_REPS:-9}"
CORVEX_BENCH=1 bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCORVEX_BUILD_BENCH=ON -DCORVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target corvex_bench script_bench workers_bench \
  $(grep -q exerciser_bench "$BUILD/Makefile" 2>/dev/null && echo exerciser_bench golden_bench) >/dev/null
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
# Repetitions of all workloads are interleaved at random, so that Corvex and
# its peer meet the same load on a shared machine.
"$BUILD/bench/corvex_bench" --benchmark_repetitions="$REPS" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  --benchmark_min_time="${CORVEX_BENCH_MIN_TIME:-0.1}" --benchmark_out="$OUT/peers.json" \
  --benchmark_out_format=json "$@" >/dev/null
if [[ -x "$BUILD/bench/exerciser_bench" ]]; then
  QT_QPA_PLATFORM=offscreen "$BUILD/bench/exerciser_bench" --benchmark_repetitions="$REPS" \
    --benchmark_report_aggregates_only=true --benchmark_out="$OUT/exerciser.json" \
    --benchmark_out_format=json >/dev/null
fi
"$BUILD/bench/script_bench" --benchmark_repetitions="$REPS" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true --benchmark_out="$OUT/script.json" \
  --benchmark_out_format=json >/dev/null
# One large surface on 8 workers, on 1 and OpenCV on its own threads, the
# three sides interleaved.
"$BUILD/bench/workers_bench" --benchmark_repetitions="$REPS" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true --benchmark_out="$OUT/workers.json" \
  --benchmark_out_format=json >/dev/null
"$BUILD/bench/corvex_bench" --benchmark_list_tests "$@" >"$OUT/order.txt"
python3 - "$OUT" <<'PY'
import json, os, sys
out = sys.argv[1]
order = [l.strip() for l in open(os.path.join(out, "order.txt")) if l.strip()]
def medians(path):
    rows = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") == "median":
            rows[b["run_name"]] = (b["real_time"], b["cpu_time"], b["time_unit"])
    return rows
peers = medians(os.path.join(out, "peers.json"))
pairs = {}
for name, (_, cpu, unit) in peers.items():
    workload, side = name.rsplit("/", 1)
    pairs.setdefault(workload, {})[side] = (cpu, unit)
w = max(len(k) for k in pairs)
print(f"{'workload':<{w}}  {'Corvex':>12}  {'peer':>12}  {'ratio':>6}")
rank = {name: i for i, name in enumerate(order)}
for workload in sorted(pairs, key=lambda k: rank.get(k + "/Corvex", len(rank))):
    c, p = pairs[workload].get("Corvex"), pairs[workload].get("OpenCV")
    if not c or not p:
        continue
    print(f"{workload:<{w}}  {c[0]:>10.1f}{c[1]:>2}  {p[0]:>10.1f}{p[1]:>2}  {c[0] / p[0]:>6.2f}")
# The goals: Corvex time over OpenCV's at most this on the same workload.
# Filled polygons at 601x501 are bounded by the defined stepping of each
# triangle of the ear clipping, so their goal is looser.
goals = [(f"lines pen {p} {s}", 0.9) for s in ("601x501", "4000x4000") for p in (1, 4, 16, 32)]
goals += [("ellipses filled 601x501", 0.9)]
goals += [(f"ellipses outlined pen {p} {s}", 0.9) for s in ("601x501", "4000x4000") for p in (1, 8)]
goals += [("polygons filled 601x501", 1.1), ("polygons filled 4000x4000", 0.9)]
goals += [(f"floodfill {k} 601x501", 0.9) for k in ("maze3", "maze1")]
goals += [(f"floodfill {k} 4000x4000", 0.9) for k in ("empty", "maze3", "maze1")]
goals += [("picture exact halving 4000x3000 to 2000x1500", 0.9),
          ("picture arbitrary reduction 4000x3000 to 1237x928", 0.9)]
goals += [(f"span fill level 2 vs SSE2 level-rule rows {s}", 1.05) for s in ("601x501", "4000x4000")]
print()
print("goals, Corvex / OpenCV (the span layer: over its SSE2 loop):")
for workload, goal in goals:
    c, p = pairs.get(workload, {}).get("Corvex"), pairs.get(workload, {}).get("OpenCV")
    if not c or not p:
        print(f"  {workload:<{w}}  not run")
        continue
    ratio = c[0] / p[0]
    print(f"  {workload:<{w}}  {ratio:>6.2f}  <= {goal:<4}  {'met' if ratio <= goal else 'MISSED'}")
path = os.path.join(out, "exerciser.json")
if os.path.exists(path):
    print()
    print("exerciser, CPU per mouse event (median):")
    for name, (_, cpu, unit) in medians(path).items():
        print(f"  {name:<40} {cpu:>10.1f} {unit}")
print()
print("session scripts, calls per second (median):")
for b in json.load(open(os.path.join(out, "script.json")))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        print(f"  {b['run_name']:<40} {b['items_per_second']:>12,.0f}")
print()
print("one large surface, real time (median); 8 workers against 1 and against OpenCV's threads:")
sides, units = {}, {}
for b in json.load(open(os.path.join(out, "workers.json")))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        workload, side = b["run_name"].split("/", 1)
        sides.setdefault(workload, {})[side.replace("/real_time", "")] = b["real_time"]
        units[workload] = b["time_unit"]
for workload, t in sides.items():
    cells = "  ".join(f"{k} {v:9.2f} {units[workload]}" for k, v in t.items())
    one, eight, cv = t.get("Corvex 1 worker"), t.get("Corvex 8 workers"), t.get("OpenCV threads")
    if one and eight and cv:
        cells += f"  | 8 vs 1: {one / eight:.2f} x, 8 vs OpenCV: {cv / eight:.2f} x"
    elif len(t) == 2:
        a, b = list(t.values())
        cells += f"  | split gains {a / b:.2f} x"
    print(f"  {workload:<48} {cells}")
PY
if [[ -x "$BUILD/bench/golden_bench" ]]; then
  echo
  "$BUILD/bench/golden_bench" "$BUILD/render/corvex-render"
fi
