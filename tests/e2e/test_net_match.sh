#!/usr/bin/env bash
# Two real games over loopback, one started with --auto-host and one with --auto-client: both speak the
# match start; a point in which the receiver returns the serve and the server misses it (the return
# crosses back between the games), then a point of a serve nobody returns; both sides count the score
# alike; Escape on the guest brings "Disconnected" and the main menu to both.
# Every wait is for what the games say, never for a fixed time.
. "$(dirname "$0")/lib.sh" "$1" "$2"
start_display
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

# Level 2: the serve crosses the table in about six seconds and stays in reach of the receiver's stroke for
# more than a second. Mode 1: a match to 7.
start_named_game host --auto-host "$PORT" --auto-gamemode 1 --auto-netdiff 2
start_named_game guest --auto-client 127.0.0.1 "$PORT"

wait_title host "Client connected" 20
wait_title guest "Connected to server" 20
wait_title host "New match started" 20
wait_title guest "New match started" 20
wait_heard guest "Host net difficulty: Normal" 5

# server: who holds the serve now, from the host's last serve line ("text 15" its own, "text 14" the guest's).
server() {
  case "$(titles_of host | grep -xE 'text 1[45]' | tail -1)" in
    "text 15") echo host ;;
    "text 14") echo guest ;;
    *) echo none ;;
  esac
}
other() { [ "$1" = host ] && echo guest || echo host; }

# wait_point BEFORE_HOST BEFORE_GUEST [PRESS]: until both games have spoken one more score line than
# before, pressing the stroke key on game PRESS meanwhile (a stroke out of reach does nothing), then until
# both have announced the next serve.
wait_point() {
  local bh="$1" bg="$2" who="${3:-}"
  # A point takes two crossings of about six seconds and its announcements: a minute is plenty.
  local end=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$end" ]; do
    [ "$(score_lines host)" -gt "$bh" ] && [ "$(score_lines guest)" -gt "$bg" ] && break
    if [ -n "$who" ]; then press "$who" Up; else sleep 0.05; fi
  done
  [ "$(score_lines host)" -gt "$bh" ] && [ "$(score_lines guest)" -gt "$bg" ] || fail "the point was never scored"
  # The point sequence ends with the serve announcement on both sides.
  local sh sg
  for _ in $(seq 1 400); do
    sh=$(titles_of host | grep -nxE 'text 1[45]' | tail -1 | cut -d: -f1)
    sg=$(titles_of guest | grep -nxE 'text 1[45]' | tail -1 | cut -d: -f1)
    local lh lg
    lh=$(titles_of host | grep -nE ': [0-9]+ .* [0-9]+$' | tail -1 | cut -d: -f1)
    lg=$(titles_of guest | grep -nE ': [0-9]+ .* [0-9]+$' | tail -1 | cut -d: -f1)
    [ "${sh:-0}" -gt "${lh:-0}" ] && [ "${sg:-0}" -gt "${lg:-0}" ] && return 0
    sleep 0.05
  done
  fail "the next serve was not announced after the point"
}

# Point 1: the server serves straight (no arrow held); the receiver keeps striking until the ball comes
# into reach and goes back; the server does nothing, so the returned ball gets past it.
for _ in $(seq 1 200); do
  [ "$(server)" != none ] && break
  sleep 0.05
done
srv=$(server)
[ "$srv" != none ] || fail "the host did not say who serves"
rcv=$(other "$srv")
bh=$(score_lines host)
bg=$(score_lines guest)
press "$srv" Up
wait_point "$bh" "$bg" "$rcv"
read -r r_me r_op <<<"$(score "$rcv")"
read -r s_me s_op <<<"$(score "$srv")"
[ "$r_me" -eq 1 ] && [ "$r_op" -eq 0 ] || fail "the receiver counts $r_me:$r_op after its return got past the server"
[ "$s_me" -eq 0 ] && [ "$s_op" -eq 1 ] || fail "the server counts $s_me:$s_op after missing the return"

# Point 2: a serve nobody returns is the server's point.
srv=$(server)
bh=$(score_lines host)
bg=$(score_lines guest)
press "$srv" Up
wait_point "$bh" "$bg"

ask_score host
ask_score guest
H=$(score host)
G=$(score guest)
[ -n "$H" ] && [ -n "$G" ] || fail "no score was spoken (host: '$H', guest: '$G')"
read -r h_me h_op <<<"$H"
read -r g_me g_op <<<"$G"
[ $((h_me + h_op)) -eq 2 ] || fail "the host counted $H after two points"
[ "$h_me" -eq "$g_op" ] && [ "$h_op" -eq "$g_me" ] || fail "the host counts $H, the guest $G"

press guest Escape
wait_title host "Disconnected" 10
wait_title guest "Disconnected" 10
# Both are back in their main menus (the title of the menu file of make_game_data).
wait_title host "Main menu" 10
wait_title guest "Main menu" 10
running host || fail "the host's game ended"
running guest || fail "the guest's game ended"
echo "PASS"
