#!/usr/bin/env bash
# Records after a match against the computer, kept across a restart: a short match at Impossible played to
# its verdict, the new records said after the final score, the game quit; started again in the same folder,
# the main menu's Records item reads the match back. Prints the titles of both runs with their times.
. "$(dirname "$0")/lib.sh" "$1" "$2"
ASSETS="$SRC/assets"
MAIN_MNU="$ASSETS/Menu/en/main.mnu"
EN="$ASSETS/lang/en.lng"
[ -f "$MAIN_MNU" ] || fail "no shipped main menu file at $MAIN_MNU"
line_of() { sed -n "${2}p" "$1" | tr -d '\r' | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }
MAIN_TITLE="$(head -n 1 "$MAIN_MNU" | tr -d '\r')"
FILE_ITEMS="$(tail -n +2 "$MAIN_MNU" | tr -d '\r' | grep -cv '^[[:space:]]*$')"
LOST="$(line_of "$EN" 16)"
WON="$(line_of "$EN" 17)"

# A home of its own: nothing of the developer's is read or written.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$HOME"
start_display
mkdir -p "$WORK/rec"
for d in Sounds lang Menu; do ln -s "$ASSETS/$d" "$WORK/rec/$d"; done

# wait_title_matching NAME REGEX SECONDS: waits until game NAME has spoken a whole title matching REGEX.
wait_title_matching() {
  for _ in $(seq 1 $(($3 * 20))); do
    titles_of "$1" | grep -qxE -- "$2" && return 0
    sleep 0.05
  done
  fail "game $1 said nothing matching \"$2\" within $3 s"
}
# show_times FILE FROM: the titles of a run from the first one matching FROM, with the ms since it.
show_times() {
  awk -F'\t' -v from="$2" '{ t = $0; sub(/^[0-9]+\t/, "", t); sub(/\|$/, "", t); sub(/ $/, "", t)
      if (!start && t ~ from) start = $1
      if (start) printf "  +%6d ms  %s\n", $1 - start, t }' "$1"
}
quit_game() {
  press rec q
  wait_title rec "Quit" 10
  press rec Return
  wait_named_exit rec 15 || fail "exit status $? after quitting"
}

# The first run: a match to 7 against Impossible, to its verdict.
KORVEL_TITLE_TIMES="$WORK/first.times" start_named_game rec
wait_title rec "Welcome to Korvel!" 60
press rec Return
wait_title rec "$MAIN_TITLE" 10
for _ in $(seq 1 "$FILE_ITEMS"); do press rec Down; done
wait_title rec "Play vs Bot" 10
press rec Return
wait_title rec "Match Mode" 10
press rec Return  # Short
wait_title rec "Difficulty" 10
for _ in $(seq 1 12); do
  titles_of rec | grep -qxF "Impossible" && break
  press rec Down
  sleep 0.5
done
wait_title rec "Impossible" 5
press rec Return
wait_title rec "$(line_of "$EN" 15)" 10
stroke_until_said rec 150 "$LOST" "$WON"
# The first match at a length and level sets its records: the fastest ball at least, since every point is
# served; a longest rally when a ball was returned; the best result against Impossible.
ENDED="Match ended – press F1 to restart or adjust settings"
NEWS='((Longest rally: [0-9]+ returns?, a new record\. )?Fastest ball: [0-9]+\.[0-9]{2} seconds across the table, a new record\. Best result against Impossible: [0-9]+ to [0-9]+, a new record\.)'
wait_title_matching rec "$NEWS" 15
wait_title rec "$ENDED" 10
# The order: the verdict, the final score, the news, what comes next.
order="$(titles_of rec | grep -xE -e "$LOST|$WON" -e '.*: [0-9]+ .* [0-9]+' -e "$NEWS" -e "$ENDED" | tail -n 4)"
printf '%s\n' "$order" | sed -n 1p | grep -qxE "$LOST|$WON" || fail "no verdict before the news: $order"
printf '%s\n' "$order" | sed -n 3p | grep -qxE "$NEWS" || fail "the news is not third: $order"
printf '%s\n' "$order" | sed -n 4p | grep -qxF "$ENDED" || fail "the match did not end after the news: $order"
[ -f "$WORK/rec/records.json" ] || fail "no records.json beside config.dat"
FINAL="$(printf '%s\n' "$order" | sed -n 2p)"
for _ in $(seq 1 20); do
  press rec Escape
  titles_of rec | tail -n 3 | grep -qxF "$MAIN_TITLE" && break
  sleep 1
done
quit_game
echo "first run:"
show_times "$WORK/first.times" "^($LOST|$WON)\$"

# The second run, in the same folder: Records is the main menu's last item.
KORVEL_TITLE_TIMES="$WORK/second.times" start_named_game rec
wait_title rec "Welcome to Korvel!" 60
press rec Return
wait_title rec "$MAIN_TITLE" 10
press rec Up
wait_title rec "Records" 10
press rec Return
for _ in $(seq 1 200); do
  [ "$(count_title rec "Records")" -ge 2 ] && break
  sleep 0.05
done
[ "$(count_title rec "Records")" -ge 2 ] || fail "the Records menu did not open"
press rec Down  # "Back"
wait_title rec "Back" 10
press rec Down  # round to the first table
read -r ME OP <<<"$(printf '%s\n' "$FINAL" | sed -E 's/.*: ([0-9]+) .* ([0-9]+)$/\1 \2/')"
if [ "$ME" -gt "$OP" ]; then WL="1 won, 0 lost"; else WL="0 won, 1 lost"; fi
wait_title_matching rec "Short \(7\), Impossible: $WL, longest rally [0-9]+ returns?, fastest ball [0-9]+\.[0-9]{2} seconds across the table, best result $ME to $OP" 10
press rec Escape
for _ in $(seq 1 200); do
  [ "$(count_title rec "$MAIN_TITLE")" -ge 2 ] && break
  sleep 0.05
done
[ "$(count_title rec "$MAIN_TITLE")" -ge 2 ] || fail "Escape did not leave the Records menu"
quit_game
echo "second run:"
show_times "$WORK/second.times" "^Welcome to Korvel!\$"
echo "PASS"
