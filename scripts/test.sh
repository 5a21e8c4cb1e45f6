#!/usr/bin/env bash
# Installs what is missing, checks the format of the C++ sources, configures,
# builds (warnings are errors) and runs every test; runs the Qt-free core's
# suites on the other platforms (scripts/platforms.sh) and the fiddle in
# headless Chromium (scripts/web.sh, tests/web); then builds everything
# with AddressSanitizer and UndefinedBehaviorSanitizer in a build directory
# of its own and runs every test again but the fuzzers' (which are a clang
# build with the sanitizers and libFuzzer of their own, run in the first
# pass); last the workers and the differential suites under ThreadSanitizer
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

echo "Platforms (the software extended type, aarch64 under qemu, WebAssembly under node):"
bash "$ROOT/scripts/platforms.sh"
echo "The fiddle, in headless Chromium:"
bash "$ROOT/scripts/web.sh"
fiddle=0
bash "$ROOT/tests/web/fiddle_checksums.sh" "${CORVEX_WEB_BUILD_DIR:-$ROOT/build-web}/fiddle" \
  "$BUILD/render/corvex-render" "$ROOT"/tests/script/drawings/*.cvx || fiddle=$?
if ((fiddle != 0 && fiddle != 77)); then exit "$fiddle"; fi  # 77: skipped, with its reason

echo "Sanitizer run (AddressSanitizer, UndefinedBehaviorSanitizer):"
# Every report stops the run. The only leaks let through are those inside
# the system's fontconfig and libdbus-1 (tests/sanitizers/lsan.supp), the
# only string checks those of calls from the system's libxkbcommon-x11
# (tests/sanitizers/asan.supp). These hold for the test discovery at build
# time too.
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:suppressions=$ROOT/tests/sanitizers/asan.supp"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S "$ROOT" -B "$SANITIZE_BUILD" -DCMAKE_BUILD_TYPE=Release -DCORVEX_WERROR=ON \
  -DCORVEX_SANITIZE=ON
cmake --build "$SANITIZE_BUILD" -j"$(nproc)"
(cd "$SANITIZE_BUILD" &&
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 900 -E '^fuzz_')

echo "ThreadSanitizer run (the workers, and the differential suites on them):"
TSAN_BUILD="${CORVEX_TSAN_BUILD_DIR:-$ROOT/build-tsan}"
cmake -S "$ROOT" -B "$TSAN_BUILD" -DCMAKE_BUILD_TYPE=Release -DCORVEX_WERROR=ON -DCORVEX_TSAN=ON \
  -DCORVEX_BUILD_GUI=OFF
cmake --build "$TSAN_BUILD" -j"$(nproc)" --target surface_tests
(cd "$TSAN_BUILD" && TSAN_OPTIONS=halt_on_error=1 \
  ctest --output-on-failure -j"$(nproc)" --timeout 900 -R '^(FastPaths|Workers)\.')
