#!/usr/bin/env bash
# The Windows dialog module (korvel_wx.dll, on the system's own dialog boxes) under Wine in Xvfb: the game's
# text requests (dialog_probe.exe runs the game's own request code in a real game window) open its dialog,
# the keys typed reach its field, Enter confirms and Escape cancels; in the report dialog Enter starts a
# new line and Tab moves on to "Send report"; a text with Polish letters comes back whole; Ctrl+Backspace
# deletes a word and control characters stay out of a line; the message box is answered with Enter.
# Usage: test_wine_dialogs.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
. "$(dirname "$0")/lib.sh" "$1" "$2" "$3"
BUILD="$2/build-windows-test"
PROBE="$BUILD/dialog_probe.exe"
[ -f "$PROBE" ] || fail "dialog_probe.exe was not built in $BUILD"
[ -f "$BUILD/korvel_wx.dll" ] || fail "korvel_wx.dll was not built in $BUILD"
start_display

# wait_line PATTERN FILE: waits up to 30 s for a line matching PATTERN.
wait_line() {
  for _ in $(seq 1 600); do
    tr -d '\r' <"$2" 2>/dev/null | grep -q "$1" && return 0
    sleep 0.05
  done
  fail "no '$1' in $2: $(cat "$2" 2>/dev/null)"
}

# run_probe NAME MODE TITLE PROMPT [DEFAULT]: the probe under Wine, until its dialog titled TITLE is up.
run_probe() {
  local name="$1"
  shift
  # The arguments reach Wine as UTF-8 text whatever the caller's locale.
  (cd "$WORK" && LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy exec wine "$PROBE" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err") &
  GAME_PID=$!
  "$XWIN" find "$2" 90000 >/dev/null || fail "no dialog titled '$2' appeared ($(cat "$WORK/$name.err"))"
  # The dialog puts the keyboard in its field as it opens: typing starts once the probe reports the
  # dialog in front with a control of it holding the keyboard (with no window manager, the X server's own
  # focus stays with the pointer and tells nothing).
  wait_line "^FOCUS:" "$WORK/$name.err"
}

# result NAME: what the probe printed, without Windows line ends.
result() { tr -d '\r' <"$WORK/$1.out"; }

# A typed address replaces the selected default; Enter confirms.
run_probe line line "Host" "Enter host address" "127.0.0.1"
xdotool type --delay 60 "10.1.2.3"
xdotool key Return
wait_line "^NATIVE:" "$WORK/line.out"
result line | grep -qx "RESULT:10.1.2.3" || fail "the line dialog gave: $(result line)"
result line | grep -qx "NATIVE:1" || fail "the dialog module was not used: $(result line)"
wait_exit 30 || fail "the probe failed"

# Escape cancels: the default comes back.
run_probe cancel line "Port" "Enter port" "3214"
xdotool type --delay 60 "99"
xdotool key Escape
wait_line "^NATIVE:" "$WORK/cancel.out"
result cancel | grep -qx "RESULT:3214" || fail "cancelling gave: $(result cancel)"
wait_exit 30 || fail "the probe failed"

# Ctrl+A and Backspace empty the field: OK then gives the empty text, not the default.
run_probe empty line "Host" "Enter host address" "127.0.0.1"
xdotool key ctrl+a BackSpace Return
wait_line "^NATIVE:" "$WORK/empty.out"
result empty | grep -qx "RESULT:" || fail "an emptied field gave: $(result empty)"
wait_exit 30 || fail "the probe failed"

# Ctrl+Backspace deletes the word before the caret (the edit control alone would type a DEL character),
# and control characters typed into the address field are refused.
run_probe word line "Host" "Enter host address" "127.0.0.1"
xdotool type --delay 60 "10.1.2.3 foo"
xdotool key ctrl+BackSpace
xdotool type --delay 60 "b"
xdotool key ctrl+b ctrl+e ctrl+r
xdotool type --delay 60 "ar"
xdotool key Return
wait_line "^NATIVE:" "$WORK/word.out"
result word | grep -qx "RESULT:10.1.2.3 bar" || fail "Ctrl+Backspace and control keys gave: $(result word | od -c | head -5)"
wait_exit 30 || fail "the probe failed"

# Polish letters go into the dialog and come back unchanged (the default, confirmed as it is).
run_probe polish line "Nick" "Podaj nick" "Gry Michała, zażółć"
xdotool key Return
wait_line "^NATIVE:" "$WORK/polish.out"
result polish | grep -qx "RESULT:Gry Michała, zażółć" || fail "the Polish text came back as: $(result polish)"
wait_exit 30 || fail "the probe failed"

# The report: Enter starts a new line, Tab goes on to "Send report", Enter presses it.
run_probe report report "Report a bug" "Describe the problem"
xdotool type --delay 60 "line one"
xdotool key Return
xdotool type --delay 60 "two"
xdotool key Tab Return
wait_line "^NATIVE:" "$WORK/report.out"
[ "$(result report | sed -n 1,2p)" = "$(printf 'RESULT:line one\ntwo')" ] || fail "the report gave: $(result report)"
wait_exit 30 || fail "the probe failed"

# The message box: Enter answers it and the probe goes on to its end.
run_probe info info "Thanks" "The report was sent"
xdotool key Return
wait_line "^NATIVE:" "$WORK/info.out"
result info | grep -qx "NATIVE:1" || fail "the message box was not the module's: $(result info)"
wait_exit 30 || fail "the probe failed"
echo "PASS"
