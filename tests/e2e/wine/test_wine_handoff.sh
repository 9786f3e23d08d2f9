#!/usr/bin/env bash
# The update hand-off of the Windows game under Wine, in a folder with Polish letters: the downloaded
# build (korvel.exe.new beside the game, where the updater puts it), started with --apply-update and the
# old korvel.exe, copies itself over the old one and starts it; the new game greets and deletes the
# downloaded file.
# Usage: test_wine_handoff.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
. "$(dirname "$0")/lib.sh" "$1" "$2" "$3"

GAME_DIR="$WORK/Gry Michała"
unpack "$GAME_DIR"
cp "$GAME_DIR/korvel.exe" "$GAME_DIR/korvel.exe.new"
# The old build differs from the download (bytes after the image do not stop it from running).
printf 'the old build' >>"$GAME_DIR/korvel.exe"
cmp -s "$GAME_DIR/korvel.exe" "$GAME_DIR/korvel.exe.new" && fail "the old build is the same as the new one"
WELCOME="$(sed -n 20p "$GAME_DIR/_internal/lang/en.lng" | tr -d '\r')"

start_display
target="$(wine winepath -w "$GAME_DIR/korvel.exe" 2>/dev/null | tr -d '\r')"
[ -n "$target" ] || fail "Wine gave no Windows path for the game"
(cd "$WORK" && KORVEL_SPEECH=title SDL_AUDIODRIVER=dummy exec wine "$GAME_DIR/korvel.exe.new" --apply-update "$target" \
  >"$WORK/handoff.out" 2>&1) &
HANDOFF_PID=$!

# The started game is not a child of this script: its window is found by its welcome.
win=$("$XWIN" find "$WELCOME" 90000) ||
  fail "the updated game did not start and greet (hand-off: $(cat "$WORK/handoff.out"))"
for _ in $(seq 1 100); do
  kill -0 "$HANDOFF_PID" 2>/dev/null || break
  sleep 0.1
done
status=0
wait "$HANDOFF_PID" || status=$?
[ "$status" -eq 0 ] || fail "the hand-off ended with status $status"
unzip -p "$ZIP" "$ZIP_TOP/korvel.exe" | cmp -s - "$GAME_DIR/korvel.exe" || fail "korvel.exe was not replaced by the download"
for _ in $(seq 1 100); do
  [ -e "$GAME_DIR/korvel.exe.new" ] || break
  sleep 0.1
done
[ -e "$GAME_DIR/korvel.exe.new" ] && fail "the new game did not delete the downloaded build"
"$XWIN" close "$win"
for _ in $(seq 1 200); do
  xdotool getwindowname "$win" >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool getwindowname "$win" >/dev/null 2>&1 && fail "the updated game did not close"
echo "PASS"
