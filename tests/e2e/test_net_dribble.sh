#!/usr/bin/env bash
# The game joins a scripted host (tests/e2e/peer.py dribble) that sends every line one byte at a time,
# each byte in a TCP segment of its own: the settings (21 points), the level and a Polish chat line all
# arrive whole, and F3 tells the settings the host plays with.
. "$(dirname "$0")/lib.sh" "$1" "$2"
PEER="$SRC/tests/e2e/peer.py"
start_display

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 "$PEER" dribble "$PORT" >"$WORK/peer.log" 2>&1 &
P_HOST=$!
for _ in $(seq 1 100); do
  grep -q "peer: listening" "$WORK/peer.log" && break
  sleep 0.05
done
grep -q "peer: listening" "$WORK/peer.log" || { cat "$WORK/peer.log" >&2; fail "the scripted host did not listen"; }

start_named_game guest --auto-client 127.0.0.1 "$PORT"
trap 'status=$?; [ "$status" -eq 0 ] || cat "$WORK/peer.log" >&2; e2e_cleanup' EXIT
wait_title guest "Host net difficulty: Impossible" 15
wait_title guest "Opponent: Zażółć gęślą jaźń" 15
press guest F3
# The settings, and the round trip where the system measures one.
wait_heard_matching guest 'Host settings: difficulty Impossible, length Long \(21\)(, round trip [0-9]+ ms)?' 5
kill $P_HOST 2>/dev/null
wait $P_HOST 2>/dev/null
wait_title guest "Disconnected" 10
echo "PASS"
