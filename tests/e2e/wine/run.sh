#!/usr/bin/env bash
# The Windows game's tests, run by Wine on this Linux machine (what `./korvel.sh test` runs last):
# builds korvel_tests.exe and dist/korvel-VERSION-windows.zip (tools/windows/build_windows.sh), runs the unit
# tests with simulated media and no display, then each whole-process test (tests/e2e/wine/test_*.sh)
# under Xvfb. One Wine prefix, in a temporary folder, serves the whole run.
# Usage: tests/e2e/wine/run.sh LINUX_BUILD_DIR   (a Linux build with korvel and xwin, e.g. build-test)
set -euo pipefail
SRC="$(cd "$(dirname "$0")/../../.." && pwd)"
LINUX_BUILD="$(cd "$1" && pwd)"
cd "$SRC"
VERSION="$(sed -n -E 's/^project\(korvel VERSION ([0-9][0-9.]*) .*/\1/p' CMakeLists.txt)"
ZIP="$SRC/dist/korvel-$VERSION-windows.zip"
start=$(date +%s)

bash tools/windows/build_windows.sh tests
bash tools/windows/build_windows.sh zip
built=$(date +%s)

WINEPREFIX="$(mktemp -d /tmp/korvel-wine.XXXXXX)"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# One server for every Wine process of the run, and the prefix made before the first test.
wineserver -p
env -u DISPLAY wine wineboot --init >/dev/null 2>&1 || true

echo "== Windows unit tests under Wine"
unit_status=0
(cd build-windows-test && env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  wine tests/korvel_tests.exe --gtest_brief=1) >build-windows-test/wine-unit.log 2>&1 || unit_status=$?
tr -d '\r' <build-windows-test/wine-unit.log | tail -n 60

passed=0
failed=0
[ "$unit_status" -eq 0 ] && passed=$((passed + 1)) || failed=$((failed + 1))
# The unit tests ran without a display, and the Wine desktop started for them stays without one as long
# as its server lives: the server is ended, so the games below get a desktop on their X display.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p
for t in tests/e2e/wine/test_*.sh; do
  name="$(basename "$t" .sh)"
  # Each test starts as a new player: nothing a test before it left in the player's folders.
  rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Korvel "$WINEPREFIX"/drive_c/users/*/AppData/Local/Korvel
  t0=$(date +%s)
  if bash "$t" "$LINUX_BUILD" "$SRC" "$ZIP" >"build-windows-test/wine-$name.log" 2>&1; then
    passed=$((passed + 1))
    echo "wine: $name passed ($(( $(date +%s) - t0 )) s)"
  else
    failed=$((failed + 1))
    echo "wine: $name FAILED ($(( $(date +%s) - t0 )) s):"
    tail -n 40 "build-windows-test/wine-$name.log"
  fi
done
echo "wine: build $((built - start)) s, tests $(( $(date +%s) - built )) s"
echo "wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
