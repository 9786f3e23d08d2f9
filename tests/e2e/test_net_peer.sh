#!/usr/bin/env bash
# A scripted guest (tests/e2e/peer.py) against real hosts started with --auto-host: the handshake bytes
# and their timing, a second guest refused, a version mismatch, a flood of malformed input, a flood of
# points nobody played, and a guest that vanishes in the middle of a match. Five hosts run side by side
# on their own ports.
. "$(dirname "$0")/lib.sh" "$1" "$2"
PEER="$SRC/tests/e2e/peer.py"
start_display

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

declare -A PORT
for g in hs mm fl gf va; do
  PORT[$g]=$(free_port)
  start_named_game "$g" --auto-host "${PORT[$g]}"
done

python3 "$PEER" handshake "${PORT[hs]}" >"$WORK/peer-hs.log" 2>&1 &
P_HS=$!
python3 "$PEER" mismatch "${PORT[mm]}" >"$WORK/peer-mm.log" 2>&1 &
P_MM=$!
python3 "$PEER" flood "${PORT[fl]}" >"$WORK/peer-fl.log" 2>&1 &
P_FL=$!
python3 "$PEER" vanish "${PORT[va]}" >"$WORK/peer-va.log" 2>&1 &
P_VA=$!
python3 "$PEER" gflood "${PORT[gf]}" >"$WORK/peer-gf.log" 2>&1 &
P_GF=$!

check_peer() {  # check_peer PID NAME
  wait "$1" || { cat "$WORK/peer-$2.log" >&2; fail "scripted peer $2 failed"; }
}

check_peer $P_HS hs
wait_title hs "Client connected" 5
wait_title hs "New match started" 5
wait_title hs "Disconnected" 10

check_peer $P_MM mm
wait_title mm "Error: opponent's game version is incompatible. Connection closed." 10
wait_heard mm "Disconnected" 5
wait_heard mm "Main menu" 5

wait_title fl "Opponent: still here" 40
kill $P_FL 2>/dev/null
wait $P_FL 2>/dev/null

# The points flood: once it is sent, the chat after it is spoken within 2 s of the moment the lines said
# before it (the match start's settings line among them) have been read, and no point was counted.
for _ in $(seq 1 400); do
  grep -q "gflood sent" "$WORK/peer-gf.log" && break
  kill -0 $P_GF 2>/dev/null || { cat "$WORK/peer-gf.log" >&2; fail "scripted peer gf failed"; }
  sleep 0.05
done
grep -q "gflood sent" "$WORK/peer-gf.log" || fail "the points flood was never sent"
wait_heard gf "Opponent: after the flood" 2
# The score asked for with S comes after everything the flood could have set off: once it is spoken, no
# point may have been counted, neither in it nor in any line before it.
ask_score gf
read -r gf_me gf_op <<<"$(score gf)"
[ "$gf_me" -eq 0 ] || fail "the host says it has $gf_me points after a flood of points nobody played"
if titles_of gf | grep -qE '^Your score: [1-9]'; then fail "the host counted points nobody played"; fi
kill $P_GF 2>/dev/null
wait $P_GF 2>/dev/null

check_peer $P_VA va
wait_title va "Disconnected" 10
# Back in the main menu, the session is over: a second report could only have come before it.
wait_title va "Main menu" 10
wait_title hs "Main menu" 10
[ "$(count_title va "Disconnected")" -eq 1 ] || fail "the vanished guest was reported more than once"
[ "$(count_title hs "Disconnected")" -eq 1 ] || fail "the departed guest was reported more than once"

for g in hs mm fl gf va; do
  running "$g" || fail "host $g is no longer running"
done
echo "PASS"
