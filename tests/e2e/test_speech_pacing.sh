#!/usr/bin/env bash
# Speech pacing heard through a title watcher with a clock, as a screen reader would meet it: the level
# chosen against the computer stands before the serve line, and a host refusing a guest of another
# version lets the reason stand before "Disconnected". A title is held 45 ms a character, 300 ms at
# least, 2000 ms at most.
. "$(dirname "$0")/lib.sh" "$1" "$2"
PEER="$SRC/tests/e2e/peer.py"
ASSETS="$SRC/assets"
MAIN_MNU="$ASSETS/Menu/en/main.mnu"
[ -f "$MAIN_MNU" ] || fail "no shipped main menu file at $MAIN_MNU"
start_display

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# held NAME FIRST SECOND: how many milliseconds the title FIRST stood before the next title, which must be
# SECOND; fails otherwise.
held() {
  local out
  out=$(awk -F'\t' -v a="$2" -v b="$3" '
    { t = $0; sub(/^[0-9]+\t/, "", t); sub(/\|$/, "", t); sub(/ $/, "", t) }
    !found && t == a { found = 1; at = $1; next }
    found { if (t != b) { print "followed by \"" t "\""; exit 2 } print $1 - at; exit 0 }
    END { if (!found) print "never spoken" }' "$WORK/$1.times")
  [[ "$out" =~ ^[0-9]+$ ]] || { cat "$WORK/$1.times" >&2; fail "\"$2\" then \"$3\" in game $1: $out"; }
  echo "$out"
}

# at_least NAME FIRST SECOND MS: FIRST stood at least MS before SECOND replaced it. The game measures the
# hold on its own millisecond clock and the watcher on another, each rounded down: 2 ms of slack.
at_least() {
  local ms
  ms=$(held "$1" "$2" "$3")
  echo "game $1: \"$2\" stood $ms ms before \"$3\" (hold $4 ms)"
  [ "$ms" -ge $(($4 - 2)) ] || fail "game $1: \"$2\" stood only $ms ms before \"$3\"; its hold is $4 ms"
}

# 1. Against the computer with the shipped data: Play vs Bot, Short, Easy.
mkdir -p "$WORK/bot"
for d in Sounds lang Menu; do ln -s "$ASSETS/$d" "$WORK/bot/$d"; done
KORVEL_TITLE_TIMES="$WORK/bot.times" start_named_game bot
MAIN_TITLE="$(head -n 1 "$MAIN_MNU" | tr -d '\r')"
FILE_ITEMS="$(tail -n +2 "$MAIN_MNU" | tr -d '\r' | grep -cv '^[[:space:]]*$')"

# 2. A host whose guest has another version, side by side with the first game.
PORT=$(free_port)
KORVEL_TITLE_TIMES="$WORK/mm.times" start_named_game mm --auto-host "$PORT"
python3 "$PEER" mismatch "$PORT" >"$WORK/peer-mm.log" 2>&1 || { cat "$WORK/peer-mm.log" >&2; fail "the scripted guest failed"; }
wait_title mm "Main menu" 15
at_least mm "Error: opponent's game version is incompatible. Connection closed." "Disconnected" 2000
at_least mm "Disconnected" "Main menu" 540

wait_title bot "Welcome to Korvel!" 60  # start-up includes the update check
press bot Return
wait_title bot "$MAIN_TITLE" 10
for _ in $(seq 1 "$FILE_ITEMS"); do press bot Down; done
wait_title bot "Play vs Bot" 10
press bot Return
wait_title bot "Match Mode" 10
press bot Return  # Short
wait_title bot "Difficulty" 10
press bot Return  # Easy
wait_title bot "Your serve." 10
at_least bot "Match mode: Short (7)" "Difficulty" 945
at_least bot "Bot difficulty: Easy" "Your serve." 900

running bot || fail "the game against the computer ended"
running mm || fail "the host ended"
echo "PASS"
