#!/usr/bin/env bash
# The game opens a window titled "Korvel"; closing it the way a window manager does ends it with status 0.
. "$(dirname "$0")/lib.sh" "$1" "$2"
start_display
start_game
sleep 0.5
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended by itself"
"$XWIN" close "$WIN"
wait_exit 30
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
echo "PASS"
