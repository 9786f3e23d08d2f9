#!/usr/bin/env bash
# A Windows host hosts again at once on the same port: the Windows game from the zip hosts under Wine
# (--auto-host), a Linux guest joins and leaves, the host is back in the main menu, chooses Host a game
# at once, and a second Linux guest joins on the same port. The listener's exclusive use of its port
# must not keep the port from the next listener of the same game. On the first listen of the run the
# host explains the firewall's question; it does not repeat it on the second.
# Usage: test_wine_host_again.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
. "$(dirname "$0")/lib.sh" "$1" "$2" "$3"

GAME_DIR="$WORK/Gry Michała"
unpack "$GAME_DIR"
start_display
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
FIREWALL='Windows may ask whether Korvel may accept connections: choose "Allow access", and tick public networks where it asks.'

export KORVEL_UPNP=0
start_wine_game host "$GAME_DIR/korvel.exe" --auto-host "$PORT"
WAITING="$(sed -n 4p "$GAME_DIR/_internal/lang/en.lng" | tr -d '\r')"
wait_title host "$WAITING" 90
wait_title host "$FIREWALL" 5

start_named_game first --auto-client 127.0.0.1 "$PORT"
wait_title host "Client connected" 30
wait_title first "New match started" 30
press_until first "Disconnected" Escape
wait_title host "Disconnected" 15
wait_title host "Main menu" 15

# At once, on the same port.
press host Return
for _ in $(seq 1 600); do
  [ "$(count_title host "$WAITING")" -ge 2 ] && break
  titles_of host | grep -q "^Error: cannot listen on port" && fail "the host could not listen on port $PORT again"
  sleep 0.05
done
[ "$(count_title host "$WAITING")" -ge 2 ] || fail "the host did not wait for a player a second time"
start_named_game second --auto-client 127.0.0.1 "$PORT"
wait_title second "Connected to server" 30
for _ in $(seq 1 600); do
  [ "$(count_title host "Client connected")" -ge 2 ] && break
  sleep 0.05
done
[ "$(count_title host "Client connected")" -ge 2 ] || fail "the second guest was not taken"
[ "$(count_title host "$FIREWALL")" -eq 1 ] || fail "the firewall's question was explained more than once"
press_until second "Disconnected" Escape
running host || fail "the Windows host ended"
echo "PASS"
