#!/usr/bin/env bash
# Builds the packaged game, installs it into a temporary prefix and starts it from an unrelated folder:
# it must find its data in _internal/ and speak from the language file (not "Language file not found!").
# Usage: tests/e2e/packaged_install.sh SOURCE_DIR XWIN
set -euo pipefail
SRC="$(cd "$1" && pwd)"
XWIN_BIN="$2"
BUILD="$SRC/build-packaged"
PREFIX="$(mktemp -d /tmp/korvel-prefix.XXXXXX)"
cmake -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_PACKAGED=ON -DKORVEL_BUILD_TESTS=OFF \
  -DKORVEL_CONFIG_SECRET_V2=packaged-test-secret-v2x -DKORVEL_CONFIG_SECRET_V1=packaged-test-secret-v1.0x >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target korvel >/dev/null
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
[ -x "$PREFIX/korvel" ] || { echo "FAIL: no executable in the prefix"; exit 1; }
[ -f "$PREFIX/_internal/lang/en.lng" ] || { echo "FAIL: no data in _internal/"; exit 1; }

cp "$XWIN_BIN" "$PREFIX/.xwin"
. "$SRC/tests/e2e/lib.sh" "$PREFIX/korvel" "$SRC"
XWIN="$PREFIX/.xwin"
start_display
start_game
# The welcome line comes from the language file and stays until a key is pressed, so the title watcher
# cannot miss it (the loading line before it may pass too quickly on a fast machine).
welcome="$(sed -n 20p "$PREFIX/_internal/lang/en.lng")"
for _ in $(seq 1 600); do
  grep -qF "$welcome" "$WORK/titles" && break
  kill -0 "$GAME_PID" 2>/dev/null || fail "the packaged game ended: it did not find its data ($(cat "$WORK/game.out"))"
  sleep 0.05
done
grep -qF "$welcome" "$WORK/titles" || fail "the welcome line of the language file was not spoken"
! grep -qF "Language file not found!" "$WORK/titles" || fail "the packaged game did not find its language file"
"$XWIN" close "$WIN"
wait_exit 10 || fail "exit status $? after closing the window"
rm -rf "$PREFIX"
echo "PASS: the packaged game finds its data"
