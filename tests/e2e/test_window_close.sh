#!/usr/bin/env bash
# The game opens a window titled "Korvel" (the first thing a screen reader hears of it); closing it the way
# a window manager does ends it with status 0.
. "$(dirname "$0")/lib.sh" "$1" "$2"
start_display
start_named_game win
# Every title the game sets is logged, the creation title first.
for _ in $(seq 1 200); do
  [ -s "$WORK/win.titles" ] && break
  sleep 0.05
done
first="$(titles_of win | head -n1)"
[ "$first" = "Korvel" ] || fail "the first title was \"$first\", not \"Korvel\""
# Start-up is over once the title screen welcomes the player.
wait_title win "Welcome to Korvel!" 30
running win || fail "the game ended by itself"
close_named_game win
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "PASS"
