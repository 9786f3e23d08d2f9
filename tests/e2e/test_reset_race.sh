#!/usr/bin/env bash
# The host's "Reset scores" while its ball travels to the guest, whose report of that point reaches the
# host while the menu is open: both counts end 0 : 0. A scripted guest (tests/e2e/peer.py resetrace)
# misses every stroke of the host; it reports the point of the host's second stroke 1.5 s late, by when
# the host has its F1 menu open. Prints the host's titles with their times and the guest's own count.
. "$(dirname "$0")/lib.sh" "$1" "$2"
PEER="$SRC/tests/e2e/peer.py"
start_display

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
start_named_game host --auto-host "$PORT"
python3 "$PEER" resetrace "$PORT" >"$WORK/peer.log" 2>&1 &
P_GUEST=$!
trap 'status=$?; [ "$status" -eq 0 ] || cat "$WORK/peer.log" >&2; e2e_cleanup' EXIT
wait_title host "New match started" 20

# The host strikes whenever it can (its serves, and the guest's serves in reach) until its second stroke.
xdotool windowfocus --sync "${NGAME_WIN[host]}" 2>/dev/null || xdotool windowfocus "${NGAME_WIN[host]}"
end=$(($(date +%s) + 90))
until grep -q "the host's second stroke" "$WORK/peer.log"; do
  [ "$(date +%s)" -lt "$end" ] || fail "the host never struck twice"
  kill -0 $P_GUEST 2>/dev/null || fail "the scripted guest ended"
  xdotool key Up
  sleep 0.3
done
press host F1
for _ in $(seq 1 10); do
  titles_of host | grep -qxF "Reset scores" && break
  press host Down
  sleep 0.3
done
wait_title host "Reset scores" 3
# The guest's report now waits in the host's socket, behind the open menu.
for _ in $(seq 1 100); do
  grep -q "reported the point late" "$WORK/peer.log" && break
  sleep 0.05
done
grep -q "reported the point late" "$WORK/peer.log" || fail "the guest never reported the point"
press host Return
wait_heard host "Scores reset" 10
ask_score host
read -r h_me h_op <<<"$(score host)"
echo "host, from the menu to the score asked for with S:"
awk -F'\t' '
  { t = $0; sub(/^[0-9]+\t/, "", t); sub(/\|$/, "", t); sub(/ $/, "", t); ms[NR] = $1; title[NR] = t }
  END {
    for (i = 1; i <= NR; i++) if (title[i] == "Match control") at = i
    for (i = at; i <= NR; i++) printf "  +%5d ms  %s\n", ms[i] - ms[at], title[i]
  }' "$WORK/host.times"
echo "guest:"
sed 's/^/  /' "$WORK/peer.log"
[ "$h_me" -eq 0 ] && [ "$h_op" -eq 0 ] || fail "the host counts $h_me:$h_op after the reset"
grep -q "scores reset, counting 0:0 (late report sent before)" "$WORK/peer.log" ||
  fail "the guest's count was reset before its report reached the host"
press host Escape
wait $P_GUEST 2>/dev/null
grep -q "the host left, counting 0:0" "$WORK/peer.log" || fail "the guest's count is not 0:0 at the end"
echo "PASS"
