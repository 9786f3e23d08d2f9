#!/usr/bin/env bash
# Play on this network, on one computer over loopback only. A host waiting for a player says the address
# friends in the same house join at (here from a given interface list, so that the test does not depend
# on the machine) before the router's answer, and says its hosting lines again on K. A second copy,
# started as a player starts it, finds the host through "Games on this network" and joins it with Enter.
# In the match, F3 ends with the round trip. A host started with --no-discovery is not found. Every
# question goes to 127.0.0.1 only.
. "$(dirname "$0")/lib.sh" "$1" "$2"
start_display
export KORVEL_USE_WX=0
free_tcp() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
free_udp() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
PORT=$(free_tcp)
DEAD=$(free_tcp)  # no router answers here: hosting says the port could not be opened
export KORVEL_DISCOVERY_TARGETS=127.0.0.1 KORVEL_DISCOVERY_PORT="$(free_udp)"
export KORVEL_LOCAL_INTERFACES="127.0.0.1/8,169.254.3.4/16,192.168.1.20/24,10.0.0.5/8"
NAME="$(python3 -c 'import socket; print(socket.gethostname())')"
ADDRESS_LINE="On this network, friends can join at 192.168.1.20 or 10.0.0.5, port $PORT."

# line_no NAME TEXT: the number of the first title of game NAME that is TEXT.
line_no() { titles_of "$1" | grep -nxF -- "$2" | head -1 | cut -d: -f1; }
# wait_title_containing NAME TEXT SECONDS
wait_title_containing() {
  for _ in $(seq 1 $(($3 * 20))); do
    titles_of "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  fail "game $1 said nothing containing \"$2\" within $3 s"
}
# to_main_menu NAME: past the welcome to the main menu.
to_main_menu() {
  for _ in $(seq 1 60); do
    titles_of "$1" | grep -qxF "Main menu" && return 0
    press "$1" Return
    sleep 1
  done
  fail "game $1 did not reach the main menu"
}

KORVEL_UPNP=1 KORVEL_UPNP_ROOT_URL="http://127.0.0.1:$DEAD/rootDesc.xml" \
  start_named_game host --auto-host "$PORT" --auto-gamemode 1 --auto-netdiff 2
wait_title host "$ADDRESS_LINE" 30
wait_title host "The port could not be opened automatically." 20
[ "$(line_no host "$ADDRESS_LINE")" -lt "$(line_no host "The port could not be opened automatically.")" ] ||
  fail "the address on this network was not said before the router's answer"
press host k
wait_title_containing host "text 4 $ADDRESS_LINE The port could not be opened automatically." 10

start_named_game guest
to_main_menu guest
press guest Down Return  # Join a game
wait_title guest "Join" 10
press guest Return       # its first item: Games on this network
wait_title guest "Looking for games on this network…" 10
GAME_LINE="Game on $NAME, port $PORT, Short (7), Normal"
wait_title guest "Games on this network" 10
wait_title guest "$GAME_LINE" 10
# The list waited its two seconds before it spoke: the game line comes after the search line.
[ "$(line_no guest "Looking for games on this network…")" -lt "$(line_no guest "$GAME_LINE")" ] || fail "order"
press guest Return
wait_title guest "Connected to server" 20
wait_title host "Client connected" 20
wait_title host "New match started" 20
wait_title guest "New match started" 20
# F3 on either side: the settings line ends with the system's figure for the line (loopback: a few
# hundredths of a millisecond, said as 0 ms). A press made while the game holds its frame loop for an
# announcement is not seen, as for a player, so it is pressed again until the game answers.
for side in guest host; do
  for _ in $(seq 1 10); do
    press "$side" F3
    titles_of "$side" | grep -qxE 'Host settings: difficulty Normal, length Short \(7\), round trip [0-9]+ ms' && break
    sleep 1
  done
  titles_of "$side" | grep -xE 'Host settings: difficulty Normal, length Short \(7\), round trip [0-9]+ ms' ||
    fail "F3 on the $side did not end with the round trip"
done
close_named_game guest || fail "the guest did not end cleanly"
close_named_game host || fail "the host did not end cleanly"

# A host that does not want to be found.
PORT2=$(free_tcp)
KORVEL_UPNP=0 start_named_game hidden --auto-host "$PORT2" --no-discovery
wait_title hidden "On this network, friends can join at 192.168.1.20 or 10.0.0.5, port $PORT2." 30
start_named_game seeker
to_main_menu seeker
press seeker Down Return
wait_title seeker "Join" 10
press seeker Return
wait_title seeker "No games found on this network" 15
close_named_game seeker || fail "the seeker did not end cleanly"
close_named_game hidden || fail "the hidden host did not end cleanly"
echo "PASS: a host says its address on this network, is found through the list and joined; --no-discovery hides it"
