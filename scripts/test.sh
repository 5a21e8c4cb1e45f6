#!/usr/bin/env bash
# Installs what is missing, checks the format of the C++ sources, configures,
# builds (warnings are errors) and runs every test; then builds the graphics,
# surface, script, imageio and components suites with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of their own and runs them
# again; last the workers and the differential suites under ThreadSanitizer
# in a third.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${CORVEX_BUILD_DIR:-$ROOT/build}"
SANITIZE_BUILD="${CORVEX_SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/format.sh" --check

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCORVEX_WERROR=ON
cmake --build "$BUILD" -j"$(nproc)"
(cd "$BUILD" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 900)

echo "Sanitizer run (AddressSanitizer, UndefinedBehaviorSanitizer):"
SUITES=(graphics_tests surface_tests script_tests imageio_tests components_tests)
# Every report stops the run; the only leaks let through are those inside
# the system's fontconfig (tests/sanitizers/lsan.supp). These hold for the
# test discovery at build time too.
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S "$ROOT" -B "$SANITIZE_BUILD" -DCMAKE_BUILD_TYPE=Release -DCORVEX_WERROR=ON \
  -DCORVEX_SANITIZE=ON
cmake --build "$SANITIZE_BUILD" -j"$(nproc)" --target "${SUITES[@]}"
labels="^($(IFS='|'; echo "${SUITES[*]}"))\$"
(cd "$SANITIZE_BUILD" &&
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 900 -L "$labels")

echo "ThreadSanitizer run (the workers, and the differential suites on them):"
TSAN_BUILD="${CORVEX_TSAN_BUILD_DIR:-$ROOT/build-tsan}"
cmake -S "$ROOT" -B "$TSAN_BUILD" -DCMAKE_BUILD_TYPE=Release -DCORVEX_WERROR=ON -DCORVEX_TSAN=ON \
  -DCORVEX_BUILD_GUI=OFF
cmake --build "$TSAN_BUILD" -j"$(nproc)" --target surface_tests
(cd "$TSAN_BUILD" && TSAN_OPTIONS=halt_on_error=1 \
  ctest --output-on-failure -j"$(nproc)" --timeout 900 -R '^(FastPaths|Workers)\.')
