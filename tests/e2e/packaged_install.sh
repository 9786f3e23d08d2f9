#!/usr/bin/env bash
# Builds the packaged game, installs it into a temporary prefix and starts it from an unrelated folder:
# it must find its data in _internal/: speak from the language file (not "Language file not found!"), show
# the main menu from its menu file, and load its sounds and music without a missing file.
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

# The title watcher tools of the test build, beside the installed game where lib.sh looks for them.
cp "$XWIN_BIN" "$PREFIX/.xwin"
cp "$(dirname "$XWIN_BIN")/titlelog.so" "$PREFIX/titlelog.so"
. "$SRC/tests/e2e/lib.sh" "$PREFIX/korvel" "$SRC"
XWIN="$PREFIX/.xwin"
# lib.sh's helpers read titles through pipes whose reader may stop early.
set +o pipefail
start_display
# The packaged game keeps no diagnostic log unless asked; asked, it writes one into the folder it is
# started from, with every track it loaded and every sound it did not find.
export KORVEL_OWN_DATA=1
export KORVEL_ENABLE_LOGS=1
start_named_game pk
welcome="$(sed -n 20p "$PREFIX/_internal/lang/en.lng")"
menu_title="$(head -n1 "$PREFIX/_internal/Menu/en/main.mnu")"
for _ in $(seq 1 600); do
  titles_of pk | grep -qxF -- "$welcome" && break
  running pk || fail "the packaged game ended: it did not find its data ($(cat "$WORK/pk.out"))"
  sleep 0.05
done
titles_of pk | grep -qxF -- "$welcome" || fail "the welcome line of the language file was not spoken"
! titles_of pk | grep -qF "Language file not found!" || fail "the packaged game did not find its language file"
press pk Return
wait_title pk "$menu_title" 15
log="$WORK/pk/zt_diag.log"
[ -f "$log" ] || fail "no diagnostic log in the folder the game was started from"
grep -q "audio: loaded track .*_internal/Sounds/Music/title.wav" "$log" || fail "the title music was not loaded: $(cat "$log")"
grep -q "audio: loaded track .*_internal/Sounds/Music/Menu.wav" "$log" || fail "the menu music was not loaded: $(cat "$log")"
! grep -q "audio: missing" "$log" || fail "a sound was missing: $(grep "audio: missing" "$log")"
close_named_game pk || fail "exit status $? after closing the window"
rm -rf "$PREFIX"
echo "PASS: the packaged game finds its language file, its menus, its sounds and its music"
