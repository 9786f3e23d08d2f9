#!/usr/bin/env bash
# A player's first evening, end to end: the welcome, the main menu, a short match against the easiest
# computer opponent with a few strokes, back to the main menu with Escape, and quitting. Every title the
# game sets is what the screen reader would speak.
. "$(dirname "$0")/lib.sh" "$1" "$2"

ASSETS="$SRC/assets"
MAIN_MNU="$ASSETS/Menu/en/main.mnu"
EN_LNG="$ASSETS/lang/en.lng"
[ -f "$MAIN_MNU" ] || fail "no shipped main menu file at $MAIN_MNU"
[ -f "$EN_LNG" ] || fail "no shipped English language file at $EN_LNG"

# Texts the game takes from its files: line N of a file without its line end and outer blanks.
line_of() { sed -n "${2}p" "$1" | tr -d '\r' | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }
# The main menu's items, without blank lines (the first line is the title).
main_items() { tail -n +2 "$MAIN_MNU" | tr -d '\r' | grep -v '^[[:space:]]*$'; }

MAIN_TITLE="$(head -n 1 "$MAIN_MNU" | tr -d '\r')"
QUIT_ITEM="$(main_items | sed -n 3p)"
FILE_ITEMS="$(main_items | wc -l)"
SERVE_LINE="$(line_of "$EN_LNG" 15)"
SCORE_LABEL="$(line_of "$EN_LNG" 18)"
OPPONENT_LABEL="$(line_of "$EN_LNG" 19)"

# said_count TEXT: how often TEXT has been spoken (the watcher ends each title with "|"; the speech toggle
# may add one blank before it).
said_count() { grep -cxF -e "$1|" -e "$1 |" "$WORK/titles" 2>/dev/null || true; }

# wait_said TEXT [TIMES] [SECONDS]: waits until TEXT has been spoken TIMES times (default once).
wait_said() {
  local times="${2:-1}" tries=$(( ${3:-15} * 20 ))
  for _ in $(seq 1 "$tries"); do
    [ "$(said_count "$1")" -ge "$times" ] && return 0
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended while waiting for \"$1\""
    sleep 0.05
  done
  fail "\"$1\" was not spoken $times time(s)"
}

# wait_said_prefix TEXT: waits until a title beginning with TEXT has been spoken.
wait_said_prefix() {
  for _ in $(seq 1 300); do
    awk -v p="$1" 'index($0, p) == 1 { found = 1 } END { exit !found }' "$WORK/titles" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "nothing beginning with \"$1\" was spoken"
}

press() {
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.15
  done
}

start_display
start_game
xdotool windowfocus --sync "$WIN" 2>/dev/null || true

wait_said "Welcome to Korvel!" 1 60  # start-up includes the update check
press Return
wait_said "$MAIN_TITLE"

# "Play vs Bot" follows the file's items.
for _ in $(seq 1 "$FILE_ITEMS"); do press Down; done
wait_said "Play vs Bot"
press Return
wait_said "Match Mode"
press Return                 # Short
wait_said "Match mode: Short (7)"
wait_said "Difficulty"
press Return                 # Easy
# The serve line follows "Bot difficulty: Easy" once that has had its hold time (test_speech_pacing.sh
# measures it); this watcher reads titles, so waiting for the last one is what holds.
[ -n "$SERVE_LINE" ] && wait_said "$SERVE_LINE"

# A few strokes: the serve, some steps, and the score asked for.
press Up Left Left Right s
wait_said_prefix "$SCORE_LABEL: 0 "
# The rally ends in a point one way or the other, and the new score is spoken.
ZERO="$SCORE_LABEL: 0 $OPPONENT_LABEL 0"
point_played() {
  awk -v p="$SCORE_LABEL: " -v z="$ZERO" 'index($0, p) == 1 && $0 != z "|" && $0 != z " |" { f = 1 }
       END { exit !f }' "$WORK/titles"
}
for _ in $(seq 1 600); do
  point_played && break
  sleep 0.05
done
point_played || fail "no point was played"
press Up Right Right Left

# Escape leaves the match. A press made while the game holds the frame loop for an announcement is not
# seen, as for a player, so it is pressed again until the main menu answers (Escape does nothing there).
for _ in $(seq 1 20); do
  press Escape
  [ "$(said_count "$MAIN_TITLE")" -ge 2 ] && break
  sleep 1
done
wait_said "$MAIN_TITLE" 2
press Down Down
wait_said "$QUIT_ITEM"
press Return
wait_exit 15
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after quitting"
[ -e "$WORK/zt_crash.log" ] && fail "a crash report was written: $(cat "$WORK/zt_crash.log")"
echo "PASS"
