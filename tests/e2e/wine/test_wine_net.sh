#!/usr/bin/env bash
# A Windows host and a Linux guest over loopback: the Windows game from the zip hosts under Wine
# (--auto-host), the native Linux game joins (--auto-client); both hear the match start and count a
# point alike, so the two builds speak the same protocol.
# Usage: test_wine_net.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
. "$(dirname "$0")/lib.sh" "$1" "$2" "$3"

GAME_DIR="$WORK/Gry Michała"
unpack "$GAME_DIR"
start_display
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

# Level 5: a serve crosses the table in under two seconds. Mode 1: a match to 7.
start_wine_game host "$GAME_DIR/korvel.exe" --auto-host "$PORT" --auto-gamemode 1 --auto-netdiff 5
# The guest gives up on a port nobody listens on yet: it starts once the host says it is waiting.
WAITING="$(sed -n 4p "$GAME_DIR/_internal/lang/en.lng" | tr -d '\r')"
wait_title host "$WAITING" 90
start_named_game guest --auto-client 127.0.0.1 "$PORT"

wait_title guest "Connected to server" 30
wait_title host "Client connected" 30
wait_title host "New match started" 30
wait_title guest "New match started" 30

# score NAME: "own opponent" from the last score line game NAME spoke.
score() {
  titles_of "$1" | grep -E ': [0-9]+ .* [0-9]+$' | tail -1 | sed -E 's/.*: ([0-9]+) .* ([0-9]+)$/\1 \2/'
}
# One point: whoever holds the serve serves (Up does nothing on the other side), nobody returns. Up is
# pressed again until a score is spoken (a press during the start's announcements is not seen), and the
# other side's score line is waited for.
H=""
G=""
for _ in $(seq 1 30); do
  [ -n "$(score host)$(score guest)" ] && break
  press host Up
  press guest Up
  sleep 1
done
for _ in $(seq 1 200); do
  H=$(score host)
  G=$(score guest)
  [ -n "$H" ] && [ -n "$G" ] && break
  sleep 0.05
done
[ -n "$H" ] && [ -n "$G" ] || fail "no score was spoken (host: '$H', guest: '$G')"
read -r h_me h_op <<<"$H"
read -r g_me g_op <<<"$G"
[ $((h_me + h_op)) -eq 1 ] || fail "the host counted $H after one point"
[ "$h_me" -eq "$g_op" ] && [ "$h_op" -eq "$g_me" ] || fail "the host counts $H, the guest $G"

# Escape until the guest leaves (a press during the point's announcements is not seen).
press_until guest "Disconnected" Escape
wait_title host "Disconnected" 15
wait_title guest "Disconnected" 15
running host || fail "the Windows host ended"
echo "PASS"
