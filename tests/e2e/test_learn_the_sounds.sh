#!/usr/bin/env bash
# Every entry of Learn the sounds, with the shipped data, as a player walks the list: Down speaks the
# entry's name, Enter plays its sound and then says what it means, until the list comes round to its
# first entry again. The titles, with the milliseconds since the first, are printed at the end.
. "$(dirname "$0")/lib.sh" "$1" "$2"
ASSETS="$SRC/assets"
MAIN_MNU="$ASSETS/Menu/en/main.mnu"
[ -f "$MAIN_MNU" ] || fail "no shipped main menu file at $MAIN_MNU"
MAIN_TITLE="$(head -n 1 "$MAIN_MNU" | tr -d '\r')"
FILE_ITEMS="$(tail -n +2 "$MAIN_MNU" | tr -d '\r' | grep -cv '^[[:space:]]*$')"
LIST_TITLE="Learn the sounds. Up and Down choose a sound, Enter plays it, Escape goes back."

start_display
mkdir -p "$WORK/ls"
for d in Sounds lang Menu; do ln -s "$ASSETS/$d" "$WORK/ls/$d"; done
KORVEL_TITLE_TIMES="$WORK/ls.times" start_named_game ls

titles_count() { titles_of ls | wc -l; }
last_title() { titles_of ls | tail -n 1; }
# after N: waits until more than N titles have been spoken; fails after SECONDS (default 10).
after() {
  for _ in $(seq 1 $(( ${2:-10} * 20 ))); do [ "$(titles_count)" -gt "$1" ] && return 0; sleep 0.05; done
  fail "nothing was said after title $1"
}

wait_title ls "Welcome to Korvel!" 60
press ls Return
wait_title ls "$MAIN_TITLE" 10
for _ in $(seq 1 $((FILE_ITEMS + 5))); do press ls Down; sleep 0.2; done
wait_title ls "Learn the sounds" 10
press ls Return
wait_title ls "$LIST_TITLE" 10
sleep 2.1

entries=0
name="Ball rolling"  # the first entry is not spoken before a move
meanings=()
for _ in $(seq 1 40); do
  n=$(titles_count)
  press ls Return
  after "$n" 10
  meaning="$(last_title)"
  [ "$meaning" != "$name" ] || fail "Enter on \"$name\" said its name again"
  meanings+=("$meaning")
  entries=$((entries + 1))
  sleep 2.1  # the meaning is heard before the next key
  n=$(titles_count)
  press ls Down
  after "$n" 10
  name="$(last_title)"
  [ "$name" = "Ball rolling" ] && break
done
[ "$name" = "Ball rolling" ] || fail "the list did not come round to its first entry"
[ "$entries" -ge 20 ] || fail "only $entries entries"
distinct=$(printf '%s\n' "${meanings[@]}" | sort -u | wc -l)
[ "$distinct" -eq "$entries" ] || fail "$entries entries but $distinct different meanings"
press ls Escape
for _ in $(seq 1 100); do [ "$(count_title ls "$MAIN_TITLE")" -ge 2 ] && break; sleep 0.05; done
[ "$(count_title ls "$MAIN_TITLE")" -ge 2 ] || fail "Escape did not go back to the main menu"
running ls || fail "the game ended"

echo "--- $entries entries; titles, ms since the first:"
awk -F'\t' 'NR == 1 { t0 = $1 } { t = $0; sub(/^[0-9]+\t/, "", t); sub(/\|$/, "", t); sub(/ $/, "", t); printf "%6d  %s\n", $1 - t0, t }' "$WORK/ls.times"
close_named_game ls >/dev/null || true
echo "PASS"
