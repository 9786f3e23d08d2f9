#!/usr/bin/env bash
# Options by ear, with the shipped data: choices of Speech and Sound are made from the main menu, heard
# (the mixed output is written by SDL's disk audio driver and measured: a changed effects volume is heard
# on its sample, and with the stereo swapped the ball against the left border is heard on the right), and
# are still there after a restart.
. "$(dirname "$0")/lib.sh" "$1" "$2"
ASSETS="$SRC/assets"
start_display

GAMEDIR="$WORK/opt"
mkdir -p "$GAMEDIR"
for d in Sounds lang Menu; do ln -s "$ASSETS/$d" "$GAMEDIR/$d"; done
AUDIO="$WORK/mixed.raw"

# start_options_game: the game in $GAMEDIR (its settings file stays there between runs), its titles in
# $WORK/opt.titles, its sound written to $AUDIO, as start_named_game does with the dummy driver.
start_options_game() {
  : >"$WORK/opt.titles"
  rm -f "$AUDIO"
  (cd "$GAMEDIR" && KORVEL_SPEECH=title SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$AUDIO" \
    KORVEL_TITLE_LOG="$WORK/opt.titles" LD_PRELOAD="$(dirname "$GAME")/titlelog.so" \
    exec "$GAME" >"$WORK/opt.out" 2>&1) &
  NGAME_PID[opt]=$!
  NGAME_WIN[opt]=$("$XWIN" findpid "${NGAME_PID[opt]}" 15000) || fail "no window of the game appeared"
}

# say KEY TEXT: presses KEY and waits until the game says TEXT once more than it had before.
say() {
  local before
  before=$(count_title opt "$2")
  press opt "$1"
  for _ in $(seq 1 200); do
    [ "$(count_title opt "$2")" -gt "$before" ] && return 0
    sleep 0.05
  done
  fail "after $1 the game did not say \"$2\""
}

# to_main_menu: from the welcome to the main menu.
to_main_menu() {
  wait_title opt "Welcome to Korvel!" 60  # start-up includes the update check
  say Return "Main menu"
}

bytes() { stat -c %s "$AUDIO" 2>/dev/null || echo 0; }

# levels FROM: the mean left and right sample levels written since byte FROM, once 0.5 s more of sound has
# been written (the sample, a click and its tail).
levels() {
  local from=$1 want=$(($1 + 88200))
  for _ in $(seq 1 100); do
    [ "$(bytes)" -ge "$want" ] && break
    sleep 0.05
  done
  python3 - "$AUDIO" "$from" <<'PY'
import struct, sys
path, start = sys.argv[1], int(sys.argv[2]) // 4 * 4
data = open(path, "rb").read()[start:start + 88200]
n = len(data) // 4
s = struct.unpack("<%dh" % (2 * n), data[: 4 * n])
left = sum(abs(v) for v in s[0::2]) / max(n, 1)
right = sum(abs(v) for v in s[1::2]) / max(n, 1)
print("%.1f %.1f" % (left, right))
PY
}

# ---- the first run: choices made ----
start_options_game
to_main_menu
say o "Options"
say Return "Options"
say Return "Speech"
say Down "Pacing: Normal"
say Up "Speech output: Automatic"
say Return "Speech output: speech-dispatcher"
say Return "Speech output: Window title"
say Down "Pacing: Normal"
say Return "Pacing: Faster"
say Escape "Options"
say Down "Sound"
say Return "Sound"
say Down "Crowd: 100 percent"
say Down "Announcer: 100 percent"
say Down "Music: 50 percent"
for p in 40 30 20 10 0; do say Left "Music: $p percent"; done  # quiet under the samples
say Up "Announcer: 100 percent"
say Up "Crowd: 100 percent"
say Up "Effects: 100 percent"
sleep 0.5
quiet=$(levels "$(bytes)")
mark=$(bytes)
say Left "Effects: 90 percent"
heard=$(levels "$mark")
echo "before the change: $quiet; after \"Effects: 90 percent\" (the stroke): $heard"
python3 -c "import sys; q = sum(map(float, '$quiet'.split())); h = sum(map(float, '$heard'.split())); sys.exit(0 if h > q + 200 else 1)" ||
  fail "the change of the effects' volume was not heard on its sample"

for _ in 1 2 3 4; do press opt Down; done
wait_title opt "Stereo: Normal" 10
sleep 0.5
mark=$(bytes)
say Right "Stereo: Swapped"  # Right rather than Enter: no click beside the sample
swapped=$(levels "$mark")
mark=$(bytes)
say Left "Stereo: Normal"
normal=$(levels "$mark")
mark=$(bytes)
say Right "Stereo: Swapped"
swapped_again=$(levels "$mark")
echo "the ball against the left border, left and right levels: normal $normal; swapped $swapped, $swapped_again"
for lv in "$swapped" "$swapped_again"; do
  read -r l r <<<"$lv"
  python3 -c "import sys; sys.exit(0 if $r > 3 * $l + 100 else 1)" || fail "swapped: not heard on the right ($lv)"
done
read -r l r <<<"$normal"
python3 -c "import sys; sys.exit(0 if $l > 3 * $r + 100 else 1)" || fail "normal: not heard on the left ($normal)"
say Escape "Options"
say Escape "Main menu"
close_named_game opt || fail "the game did not end with status 0"

# ---- the second run: the choices are still there ----
start_options_game
to_main_menu
say o "Options"
say Return "Options"
say Return "Speech"
say Down "Pacing: Faster"
say Up "Speech output: Window title"
say Escape "Options"
say Down "Sound"
say Return "Sound"
say Down "Crowd: 100 percent"
say Up "Effects: 90 percent"
say Up "Back"
say Up "Stereo: Swapped"
say Up "Music: 0 percent"
close_named_game opt || fail "the game did not end with status 0"
echo "PASS"
