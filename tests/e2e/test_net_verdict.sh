#!/usr/bin/env bash
# A whole network match to its verdict: two real games over loopback, one started with --auto-host and
# one with --auto-client, a match to 7 in which the guest cannot return: it only serves, and the host
# strikes at every ball it can reach (a ball it misses is simply the guest's point). Point by point both games count the score alike; at the end each speaks its own verdict (the
# winner "won", the other "lost"), both speak the same final score, the winner's, and neither announces
# another serve. Both games run with the same KORVEL_SEED, so a run plays as the one before it.
# Every wait is for what the games say, never for a fixed time.
. "$(dirname "$0")/lib.sh" "$1" "$2"
start_display
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
export KORVEL_SEED="${KORVEL_SEED:-20261216}"

# Mode 1: a match to 7. Level 5: the quickest ball, so the points of a whole match take little time.
start_named_game host --auto-host "$PORT" --auto-gamemode 1 --auto-netdiff 5
start_named_game guest --auto-client 127.0.0.1 "$PORT"

wait_title host "Client connected" 20
wait_title guest "Connected to server" 20
wait_title host "New match started" 20
wait_title guest "New match started" 20

# The texts of make_game_data: 14 "the opponent serves", 15 "you serve", 16 "you lost", 17 "you won".
SERVE_LINES='text 1[45]'
VERDICTS='text 1[67]'
SCORE_LINE=': [0-9]+ .* [0-9]+$'

# last_line NAME PATTERN: the number of the last title of game NAME matching PATTERN (0 when none).
last_line() {
  local n
  n=$(titles_of "$1" | grep -nxE -- "$2" | tail -1 | cut -d: -f1)
  echo "${n:-0}"
}
said_verdict() { [ "$(last_line "$1" "$VERDICTS")" -gt 0 ]; }
# serve_announced NAME: game NAME has announced a serve since its last score line.
serve_announced() { [ "$(last_line "$1" "$SERVE_LINES")" -gt "$(last_line "$1" ".*$SCORE_LINE")" ]; }
# server: who holds the serve now, from the host's last serve line.
server() {
  case "$(titles_of host | grep -xE "$SERVE_LINES" | tail -1)" in
    "text 15") echo host ;;
    "text 14") echo guest ;;
    *) echo none ;;
  esac
}

points=0
while ! said_verdict host || ! said_verdict guest; do
  # The next serve is announced on both sides, or the match has ended.
  for _ in $(seq 1 400); do
    { serve_announced host && serve_announced guest; } && break
    { said_verdict host && said_verdict guest; } && break 2
    sleep 0.05
  done
  { serve_announced host && serve_announced guest; } || fail "the serve after point $points was not announced"
  srv=$(server)
  [ "$srv" != none ] || fail "the host did not say who serves"
  bh=$(score_lines host)
  bg=$(score_lines guest)
  # The host strikes every ball it can reach; the guest only serves. A stroke out of reach does nothing,
  # so the host's presses while the ball is away are harmless, and a serve pressed too early (before
  # the game takes keys again) is simply pressed again. The presses stop as soon as either game has
  # counted the point, so that none is left over for the next serve.
  scored=0
  tries=0
  if [ "$srv" = guest ]; then press guest Up; fi
  while [ "$tries" -lt 300 ]; do
    if [ "$(score_lines host)" -gt "$bh" ] || [ "$(score_lines guest)" -gt "$bg" ]; then
      scored=1
      break
    fi
    tries=$((tries + 1))
    # The guest's serve is pressed once more only when nothing has come of it for a long while.
    if [ "$srv" = guest ] && [ $((tries % 100)) -eq 0 ]; then press guest Up; fi
    press host Up
    sleep 0.1
  done
  [ "$scored" -eq 1 ] || fail "point $((points + 1)) was never scored"
  for _ in $(seq 1 200); do
    [ "$(score_lines host)" -gt "$bh" ] && [ "$(score_lines guest)" -gt "$bg" ] && break
    sleep 0.05
  done
  [ "$(score_lines host)" -gt "$bh" ] && [ "$(score_lines guest)" -gt "$bg" ] || scored=0
  [ "$scored" -eq 1 ] || fail "point $((points + 1)) was never scored"
  points=$((points + 1))
  read -r h_me h_op <<<"$(score host)"
  read -r g_me g_op <<<"$(score guest)"
  [ "$h_me" -eq "$g_op" ] && [ "$h_op" -eq "$g_me" ] ||
    fail "after point $points the host counts $h_me:$h_op, the guest $g_me:$g_op"
  [ $((h_me + h_op)) -eq "$points" ] || fail "the host counts $h_me:$h_op after $points points"
  [ "$points" -le 40 ] || fail "the match did not end after $points points"
done

# Each game spoke one verdict, and the final score after it.
for g in host guest; do
  [ "$(titles_of "$g" | grep -cxE "$VERDICTS")" -eq 1 ] || fail "game $g spoke $(titles_of "$g" | grep -cxE "$VERDICTS") verdicts"
  for _ in $(seq 1 200); do
    [ "$(last_line "$g" ".*$SCORE_LINE")" -gt "$(last_line "$g" "$VERDICTS")" ] && break
    sleep 0.05
  done
  [ "$(last_line "$g" ".*$SCORE_LINE")" -gt "$(last_line "$g" "$VERDICTS")" ] || fail "game $g spoke no final score"
  [ "$(last_line "$g" "$SERVE_LINES")" -lt "$(last_line "$g" "$VERDICTS")" ] || fail "game $g announced a serve after the verdict"
done
read -r h_me h_op <<<"$(score host)"
read -r g_me g_op <<<"$(score guest)"
[ "$h_me" -eq "$g_op" ] && [ "$h_op" -eq "$g_me" ] || fail "the final scores differ: host $h_me:$h_op, guest $g_me:$g_op"
# A match to 7 is won with at least 7 points and two ahead, and ends at once.
if [ "$h_me" -gt "$h_op" ]; then win=$h_me lose=$h_op winner=host; else win=$h_op lose=$h_me winner=guest; fi
[ "$win" -ge 7 ] && [ $((win - lose)) -ge 2 ] || fail "the match ended at $h_me:$h_op"
[ "$win" -eq 7 ] || [ $((win - lose)) -eq 2 ] || fail "the match went on past its end, to $h_me:$h_op"
verdict_of() { titles_of "$1" | grep -xE "$VERDICTS"; }
if [ "$winner" = host ]; then
  [ "$(verdict_of host)" = "text 17" ] && [ "$(verdict_of guest)" = "text 16" ] ||
    fail "the host won $h_me:$h_op, but the host said \"$(verdict_of host)\" and the guest \"$(verdict_of guest)\""
else
  [ "$(verdict_of guest)" = "text 17" ] && [ "$(verdict_of host)" = "text 16" ] ||
    fail "the guest won $g_me:$g_op, but the host said \"$(verdict_of host)\" and the guest \"$(verdict_of guest)\""
fi
echo "the $winner won $win:$lose after $points points"
running host || fail "the host's game ended"
running guest || fail "the guest's game ended"
echo "PASS"
