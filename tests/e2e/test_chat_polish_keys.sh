#!/usr/bin/env bash
# A Polish typist writes a chat message in the game's own window (KORVEL_USE_WX=0) on the Polish keyboard
# layout: the keys pressed are the ones such a player presses (AltGr+A for "ą", AltGr+Z for "ż", Shift for
# capitals), and the line on the wire, read by a scripted guest (tests/e2e/peer.py chatguest), carries
# every letter.
. "$(dirname "$0")/lib.sh" "$1" "$2"
PEER="$SRC/tests/e2e/peer.py"
start_display
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
export KORVEL_USE_WX=0 KORVEL_UPNP=0
# Hosted through the menus, as a player does: an automatic host takes no typed text at all.
start_named_game host
# The layout is set while the game runs: Xvfb goes back to its own keymap whenever its last client leaves.
for _ in $(seq 1 20); do
  setxkbmap -display "$DISPLAY" pl 2>/dev/null && setxkbmap -display "$DISPLAY" -query | grep -qE '^layout: +pl$' && break
  sleep 0.25
done
setxkbmap -display "$DISPLAY" -query | grep -qE '^layout: +pl$' || fail "the Polish keyboard layout could not be set (x11-xkb-utils)"
for _ in $(seq 1 60); do
  titles_of host | grep -qxF "Main menu" && break
  press host Return
  sleep 1
done
wait_title host "Main menu" 5
press host Return            # the first item: Host a game
wait_title host "Port. Enter port number to host the game on" 10
press host BackSpace BackSpace BackSpace BackSpace $(echo "$PORT" | sed 's/./& /g') Return
wait_title host "Select match mode" 10
press host Return
wait_title host "Select difficulty" 10
press host Return
wait_title host "text 4" 10
python3 "$PEER" chatguest "$PORT" >"$WORK/peer.log" 2>&1 &
P_GUEST=$!
for _ in $(seq 1 200); do
  grep -q "peer: ready" "$WORK/peer.log" && break
  sleep 0.05
done
grep -q "peer: ready" "$WORK/peer.log" || { cat "$WORK/peer.log" >&2; fail "the scripted guest did not start the match"; }
wait_title host "New match started" 10

press host F2
wait_title host "Message. Type a message to send" 5
# "Cześć, zażółć gęślą jaźń!" as typed on the Polish (programmer's) layout, where AltGr is the level-three
# shift.
AG=ISO_Level3_Shift
press host shift+c z e $AG+s $AG+c comma space z a $AG+z $AG+o $AG+l $AG+c space g $AG+e $AG+s l $AG+a space \
  j a $AG+x $AG+n shift+1 Return
for _ in $(seq 1 200); do
  grep -q "peer: chat" "$WORK/peer.log" && break
  sleep 0.05
done
grep -qxF "peer: chat _P_CHATCześć, zażółć gęślą jaźń!$" "$WORK/peer.log" || {
  cat "$WORK/peer.log" >&2
  fail "the chat line lost letters"
}
wait_title host "Me: Cześć, zażółć gęślą jaźń!" 5

wait $P_GUEST || { cat "$WORK/peer.log" >&2; fail "the scripted guest failed"; }
echo "PASS"
