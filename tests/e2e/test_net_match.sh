#!/usr/bin/env bash
# Two real games over loopback, one started with --auto-host and one with --auto-client: both speak the
# match start, a scripted sequence of serves plays points that both sides count alike, and Escape on the
# guest brings "Disconnected" and the main menu to the host.
. "$(dirname "$0")/lib.sh" "$1" "$2"
start_display
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

# Level 5: a serve crosses the table in under two seconds. Mode 1: a match to 7.
start_named_game host --auto-host "$PORT" --auto-gamemode 1 --auto-netdiff 5
start_named_game guest --auto-client 127.0.0.1 "$PORT"

wait_title host "Client connected" 20
wait_title guest "Connected to server" 20
wait_title host "New match started" 20
wait_title guest "New match started" 20
wait_title guest "Host net difficulty: Impossible" 5

# score NAME: "own opponent" from the last score line game NAME spoke.
score() {
  titles_of "$1" | grep -E ': [0-9]+ .* [0-9]+$' | tail -1 | sed -E 's/.*: ([0-9]+) .* ([0-9]+)$/\1 \2/'
}

# Three points: whoever holds the serve serves (Up does nothing on the other side), nobody returns, and
# the point sequences on both sides run their course before the next serve.
for point in 1 2 3; do
  sleep 1
  press host Up
  press guest Up
  sleep 8
done

press host s
press guest s
sleep 1
H=$(score host)
G=$(score guest)
[ -n "$H" ] && [ -n "$G" ] || fail "no score was spoken (host: '$H', guest: '$G')"
read -r h_me h_op <<<"$H"
read -r g_me g_op <<<"$G"
[ $((h_me + h_op)) -eq 3 ] || fail "the host counted $H after three points"
[ "$h_me" -eq "$g_op" ] && [ "$h_op" -eq "$g_me" ] || fail "the host counts $H, the guest $G"

press guest Escape
wait_title host "Disconnected" 10
wait_title guest "Disconnected" 10
# Both are back in their main menus (the title of the menu file of make_game_data).
wait_title host "Main menu" 10
wait_title guest "Main menu" 10
sleep 1
running host || fail "the host's game ended"
running guest || fail "the guest's game ended"
echo "PASS"
