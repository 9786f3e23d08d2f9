#!/usr/bin/env bash
# Whole-process figures of the real game under Xvfb with SDL's dummy audio: its CPU use (per cent of one
# core) over SECONDS in the main menu and over SECONDS of a match against the computer, over 3 s of the
# match with Page Down held against 3 s without (only when the key reached the game), and its peak resident
# memory with every sound loaded. The diagnostic log is off, as in the packaged game.
#   bench/process_bench.sh GAME_EXE ASSETS_DIR [SECONDS]
# Prints one "process:" line per figure. The game's window is found with build/xwin (beside GAME_EXE).
set -u
SRC="$(cd "$(dirname "$0")/.." && pwd)"
GAME_EXE="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
. "$SRC/tests/e2e/lib.sh" "$GAME_EXE" "$SRC"
ASSETS="$(cd "$2" && pwd)"
SECONDS_EACH="${3:-30}"
HZ="$(getconf CLK_TCK)"

for d in Sounds Menu lang; do
  [ -e "$ASSETS/$d" ] && ln -s "$ASSETS/$d" "$WORK/$d"
done
[ -f "$WORK/Sounds/Pong/Hit.wav" ] || fail "no game data in $ASSETS"

# cpu_ticks: user plus system time of the game so far, in clock ticks (fields 14 and 15 of stat).
cpu_ticks() { sed -e 's/^.*) //' "/proc/$GAME_PID/stat" | awk '{ print $12 + $13 }'; }
status_kb() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$GAME_PID/status"; }

# cpu_over SECONDS: the game's CPU use over that many seconds, in per cent of one core.
cpu_over() {
  local t0 w0 t1 w1
  t0=$(cpu_ticks)
  w0=$(date +%s.%N)
  sleep "$1"
  t1=$(cpu_ticks)
  w1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" -v s="$w0" -v e="$w1" -v hz="$HZ" 'BEGIN { printf "%.2f", (b - a) / hz / (e - s) * 100 }'
}

said() { grep -qxF -e "$1|" -e "$1 |" "$WORK/titles" 2>/dev/null; }
wait_said() {
  for _ in $(seq 1 $((${2:-20} * 20))); do
    said "$1" && return 0
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended while waiting for \"$1\""
    sleep 0.05
  done
  fail "\"$1\" was not spoken"
}
press() {
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.15
  done
}
line_of() { sed -n "${2}p" "$1" | tr -d '\r' | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }

export KORVEL_ENABLE_LOGS=0
start_display
start_game en
xdotool windowfocus --sync "$WIN" 2>/dev/null || true

# The title screen, then the main menu; measured once the menu music has settled.
MAIN_MNU="$WORK/Menu/en/main.mnu"
wait_said "$(line_of "$WORK/lang/en.lng" 20)" 60
press Return
wait_said "$(head -n 1 "$MAIN_MNU" | tr -d '\r')"
sleep 3
echo "process: cpu in the main menu: $(cpu_over "$SECONDS_EACH") % of one core (over $SECONDS_EACH s)"
echo "process: resident in the main menu: $(( $(status_kb VmRSS) / 1024 )) MB"

# A match against the computer: the item after the file's own, the shortest match, the easiest level.
items=$(tail -n +2 "$MAIN_MNU" | tr -d '\r' | grep -cv '^[[:space:]]*$')
for _ in $(seq 1 "$items"); do press Down; done
press Return
sleep 1
press Return
sleep 1
press Return
wait_said "$(line_of "$WORK/lang/en.lng" 15)" 20
# A player at work: serves and strokes, steps to either side.
(
  while :; do
    xdotool key Up
    sleep 0.7
    xdotool key Left Left
    sleep 0.7
    xdotool key Right Right
    sleep 0.7
  done
) &
PLAYER_PID=$!
sleep 2
echo "process: cpu in a match: $(cpu_over "$SECONDS_EACH") % of one core (over $SECONDS_EACH s)"
# A held volume key: 3 s of the match without it, 3 s with Page Down held, and the 3 s after its release
# (which carry the one save of the new volume). The key goes to the game's own window, focused and
# checked first; the save of the new volume, a changed config.dat, shows that it arrived. Without that
# the figures would measure a match with no key held, so none is printed.
config_sum() { md5sum "$WORK/config.dat" 2>/dev/null || echo none; }
focus_game() {
  xdotool windowfocus --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN" 2>/dev/null
  for _ in $(seq 1 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WIN" ] && return 0
    sleep 0.05
  done
  return 1
}
config_before=$(config_sum)
before=$(cpu_over 3)
if focus_game; then
  xdotool keydown Page_Down
  held=$(cpu_over 3)
  xdotool keyup Page_Down
  after=$(cpu_over 3)
  for _ in $(seq 1 100); do
    [ "$(config_sum)" != "$config_before" ] && break
    sleep 0.05
  done
  if [ "$(config_sum)" != "$config_before" ]; then
    echo "process: cpu in a match, 3 s without a volume key: $before % of one core"
    echo "process: cpu in a match, 3 s with Page Down held: $held % of one core"
    echo "process: cpu in a match, 3 s after Page Down was let go: $after % of one core"
  else
    echo "process: cpu with Page Down held: not measured, the volume change did not reach the game (config.dat unchanged)"
  fi
else
  echo "process: cpu with Page Down held: not measured, the game's window did not get the keyboard"
fi
kill "$PLAYER_PID" 2>/dev/null
wait "$PLAYER_PID" 2>/dev/null
echo "process: resident in the match: $(( $(status_kb VmRSS) / 1024 )) MB"
echo "process: peak resident memory: $(( $(status_kb VmHWM) / 1024 )) MB (VmHWM)"

close_game || fail "the game did not end cleanly"
