#!/usr/bin/env bash
# A new player learns the game by ear alone, with the shipped data: the title screen tells Enter and F1,
# F1 tells what a main menu item does, Learn the sounds plays a sound and says what it means, practice
# tells why a ball was missed and the returns in a row, P pauses and resumes and H lists the keys; then a
# match against the computer is paused on the computer's serve, when F1 is refused. The titles, with the
# milliseconds since the first, are printed at the end.
. "$(dirname "$0")/lib.sh" "$1" "$2"
ASSETS="$SRC/assets"
MAIN_MNU="$ASSETS/Menu/en/main.mnu"
[ -f "$MAIN_MNU" ] || fail "no shipped main menu file at $MAIN_MNU"
MAIN_TITLE="$(head -n 1 "$MAIN_MNU" | tr -d '\r')"
EN_LNG="$ASSETS/lang/en.lng"
line_of() { sed -n "${2}p" "$1" | tr -d '\r' | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }
OPPONENT_SERVES="$(line_of "$EN_LNG" 14)"
YOU_SERVE="$(line_of "$EN_LNG" 15)"
FILE_ITEMS="$(tail -n +2 "$MAIN_MNU" | tr -d '\r' | grep -cv '^[[:space:]]*$')"

start_display
mkdir -p "$WORK/ear"
for d in Sounds lang Menu; do ln -s "$ASSETS/$d" "$WORK/ear/$d"; done
KORVEL_TITLE_TIMES="$WORK/ear.times" start_named_game ear

# heard: lets the line just spoken stand its hold (at most 2 s) before the next key cuts it short.
heard() { sleep 2.1; }
# downs N: N presses of Down, each answered before the next.
downs() { for _ in $(seq 1 "$1"); do press ear Down; sleep 0.2; done; }

# The keys on demand, on the title screen and in the main menu.
wait_title ear "Welcome to Korvel!" 60  # start-up includes the update check
wait_title ear "Press Enter to start. In any menu, F1 tells what the item does." 10
press ear Return
wait_title ear "$MAIN_TITLE" 10
press ear F1
wait_title ear "Host a network game and wait for another player to join." 10
heard

# Learn the sounds: the items after the file's, the four appended ones and Practice.
downs $((FILE_ITEMS + 5))
wait_title ear "Learn the sounds" 10
press ear F1
wait_title ear "Hear every sound of a match where it is heard in play, and what it means." 10
heard
press ear Return
wait_title ear "Learn the sounds. Up and Down choose a sound, Enter plays it, Escape goes back." 10
sleep 0.3
press ear Return  # Ball rolling
wait_title ear "The ball in play. It is heard left or right where it is, and louder the nearer it comes to you." 10
heard
press ear Down
wait_title ear "Ball hits the left rail" 10
press ear Return
wait_title ear "The ball bounced off the left rail and now travels to the right." 10
heard
press ear Escape
for _ in $(seq 1 100); do [ "$(count_title ear "$MAIN_TITLE")" -ge 2 ] && break; sleep 0.05; done
[ "$(count_title ear "$MAIN_TITLE")" -ge 2 ] || fail "Escape did not go back to the main menu"

# Practice: the computer serves, the player does not strike and hears why.
downs $((FILE_ITEMS + 4))
wait_title ear "Practice" 10
press ear Return
wait_title ear "Practice. The computer serves every ball. H lists the keys, Escape leaves practice." 10
wait_title ear "You did not strike." 20
heard
# S: a press made while the game holds its frame for a sound is not seen, as for a player, so it is
# pressed again until answered.
for _ in $(seq 1 10); do
  press ear s
  sleep 0.5
  [ "$(count_title ear "Returns in a row: 0. Best run: 0.")" -ge 1 ] && break
done
wait_title ear "Returns in a row: 0. Best run: 0." 5
heard
press ear p
wait_title ear "Paused" 10
heard
press ear h
wait_title ear "Match keys. The match is paused. Up and Down read the keys, Escape goes back." 10
sleep 0.3
press ear Down
wait_title ear "Left or J: a step left; held, it repeats." 10
heard
press ear Escape
sleep 0.5
press ear p
wait_title ear "Resumed" 10
heard
press ear Escape
for _ in $(seq 1 100); do [ "$(count_title ear "$MAIN_TITLE")" -ge 3 ] && break; sleep 0.05; done
[ "$(count_title ear "$MAIN_TITLE")" -ge 3 ] || fail "Escape did not leave practice"

# A match against the computer: after the player's serve the computer serves; P pauses there too.
downs "$FILE_ITEMS"
wait_title ear "Play vs Bot" 10
press ear Return
wait_title ear "Match Mode" 10
press ear Return  # Short
wait_title ear "Difficulty" 10
press ear Return  # Easy
wait_title ear "$YOU_SERVE" 10
# Two serves left alone: two points lost, and the serve passes to the computer.
press ear Up
for _ in $(seq 1 600); do [ "$(count_title ear "$YOU_SERVE")" -ge 2 ] && break; sleep 0.05; done
[ "$(count_title ear "$YOU_SERVE")" -ge 2 ] || fail "the first point was not played"
sleep 0.5
press ear Up
wait_title ear "$OPPONENT_SERVES" 40
press ear F1
wait_title ear "Menu available only on your serve" 10
heard
press ear p
for _ in $(seq 1 100); do [ "$(count_title ear "Paused")" -ge 2 ] && break; sleep 0.05; done
[ "$(count_title ear "Paused")" -ge 2 ] || fail "P did not pause on the computer's serve"
heard
press ear p
for _ in $(seq 1 100); do [ "$(count_title ear "Resumed")" -ge 2 ] && break; sleep 0.05; done
[ "$(count_title ear "Resumed")" -ge 2 ] || fail "P did not resume"
running ear || fail "the game ended"

echo "--- titles, ms since the first:"
awk -F'\t' 'NR == 1 { t0 = $1 } { t = $0; sub(/^[0-9]+\t/, "", t); sub(/\|$/, "", t); sub(/ $/, "", t); printf "%6d  %s\n", $1 - t0, t }' "$WORK/ear.times"
close_named_game ear >/dev/null || true
echo "PASS"
