#!/usr/bin/env bash
# Native dialogs under a real X display: the wxWidgets dialog opens with the keyboard in its field and
# returns what was typed, the keyboard then comes back to the game window; without the dialog module the
# game's own overlay takes the text instead.
. "$(dirname "$0")/lib.sh" "$1" "$2"
PROBE="$(dirname "$GAME")/dialog_probe"
[ -x "$PROBE" ] || fail "dialog_probe was not built"
start_display

# wait_title NAME: the id of the window titled NAME (waits up to 15 s).
wait_title() { "$XWIN" find "$1" 15000 || fail "no window titled '$1' appeared"; }

# wait_line PATTERN FILE: waits up to 10 s for a line matching PATTERN.
wait_line() {
  for _ in $(seq 1 200); do
    grep -q "$1" "$2" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "no '$1' in $2: $(cat "$2" 2>/dev/null)"
}

# 1. The native dialog, when the module is there.
if [ -e "$(dirname "$GAME")/libkorvel_wx.so" ]; then
  (cd "$WORK" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$PROBE" line "Host" "Enter host address" \
    "127.0.0.1" --then-overlay >"$WORK/native.out" 2>"$WORK/native.err") &
  GAME_PID=$!
  DLG=$(wait_title "Host")
  for _ in $(seq 1 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$DLG" ] && break
    sleep 0.05
  done
  [ "$(xdotool getwindowfocus)" = "$DLG" ] || fail "the dialog did not get the keyboard"
  xdotool type --delay 40 "10.1.2.3"
  xdotool key Return
  wait_line "^RESULT:" "$WORK/native.out"
  grep -qx "RESULT:10.1.2.3" "$WORK/native.out" || fail "native dialog gave: $(cat "$WORK/native.out")"
  grep -qx "NATIVE:1" "$WORK/native.out" || fail "the dialog module was not used"
  # The keyboard is back with the game window: the overlay that follows is typed into without focusing it.
  GAMEWIN=$(wait_title "Again. Type again ")
  for _ in $(seq 1 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$GAMEWIN" ] && break
    sleep 0.05
  done
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$GAMEWIN" ] || fail "the game window did not get the keyboard back"
  xdotool type --delay 40 "back"
  xdotool key Return
  wait_line "^RESULT2:" "$WORK/native.out"
  grep -qx "RESULT2:back" "$WORK/native.out" || fail "after the dialog the game got: $(cat "$WORK/native.out")"
  wait_exit 10 || fail "the probe failed"

  # run_native NAME ARGS...: the probe with the module, its window awaited and focused by the dialog itself.
  run_native() {
    local name="$1"
    shift
    (cd "$WORK" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$PROBE" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err") &
    GAME_PID=$!
    DLG=$(wait_title "$2")
    for _ in $(seq 1 100); do
      [ "$(xdotool getwindowfocus 2>/dev/null)" = "$DLG" ] && return 0
      sleep 0.05
    done
    fail "the dialog \"$2\" did not get the keyboard"
  }

  # Escape cancels: the default comes back.
  run_native cancel line "Port" "Enter port" "3214"
  xdotool type --delay 40 "99"
  xdotool key Escape
  wait_line "^RESULT:" "$WORK/cancel.out"
  grep -qx "RESULT:3214" "$WORK/cancel.out" || fail "cancelling gave: $(cat "$WORK/cancel.out")"
  wait_exit 10 || fail "the probe failed"

  # OK with the field emptied gives the empty text, not the default.
  run_native empty line "Host" "Enter host address" "127.0.0.1"
  xdotool key ctrl+a BackSpace Return
  wait_line "^RESULT:" "$WORK/empty.out"
  grep -qx "RESULT:" "$WORK/empty.out" || fail "an emptied field gave: $(cat "$WORK/empty.out")"
  wait_exit 10 || fail "the probe failed"

  # The report dialog: Enter starts a new line, Tab goes on to "Send report".
  run_native report report "Report a bug" "Describe the problem"
  xdotool type --delay 40 "line one"
  xdotool key Return
  xdotool type --delay 40 "two"
  xdotool key Tab Return
  wait_line "^NATIVE:" "$WORK/report.out"
  [ "$(sed -n 1,2p "$WORK/report.out")" = "$(printf 'RESULT:line one\ntwo')" ] || fail "the report gave: $(cat "$WORK/report.out")"
  wait_exit 10 || fail "the probe failed"
else
  NATIVE_SKIPPED=1
fi

# 2. Without the module the overlay takes over: the request is spoken through the window title.
(cd "$WORK" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$PROBE" line "Port" "Enter port" "3214" \
  --no-module >"$WORK/overlay.out" 2>"$WORK/overlay.err") &
GAME_PID=$!
WIN=$(wait_title "Port. Enter port ")
xdotool windowfocus --sync "$WIN"
xdotool key BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 40 "4000"
xdotool key Return
wait_line "^RESULT:" "$WORK/overlay.out"
grep -qx "RESULT:4000" "$WORK/overlay.out" || fail "overlay gave: $(cat "$WORK/overlay.out")"
grep -qx "NATIVE:0" "$WORK/overlay.out" || fail "a native dialog was used without the module"
wait_exit 10 || fail "the probe failed"
if [ -n "${NATIVE_SKIPPED:-}" ]; then
  # The overlay part passed, but the native dialog was never tried: not a pass.
  echo "SKIP: the dialog module was not built (wxWidgets missing); only the overlay was tested"
  exit 77
fi
echo "PASS"
