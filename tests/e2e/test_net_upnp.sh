#!/usr/bin/env bash
# Hosting from home against a stand-in router (tests/e2e/upnp_router.py), first checked with miniupnpc's
# own client, upnpc. Three hosts use it: one whose guest plays and leaves with a farewell, one whose
# guest's connection just drops, and one whose window is closed while it waits. Each says the address
# friends join at, has its port (only that port, TCP, named "Korvel", an hour's lease) forwarded, and
# has the forwarding removed when hosting ends. A fourth host meets a router that refuses, says so in
# one line, and still takes its guest.
. "$(dirname "$0")/lib.sh" "$1" "$2"
PEER="$SRC/tests/e2e/peer.py"
ROUTER="$SRC/tests/e2e/upnp_router.py"
start_display

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# start_router NAME [ARGS]: a stand-in router logging to $WORK/NAME.log; sets URL.
start_router() {
  local name="$1"
  shift
  : >"$WORK/$name.log"
  python3 "$ROUTER" "$WORK/$name.log" "$@" >"$WORK/$name.out" 2>&1 &
  ROUTER_PIDS+=($!)
  for _ in $(seq 1 200); do
    grep -q "router: listening on" "$WORK/$name.out" && break
    sleep 0.05
  done
  local port
  port=$(sed -n 's/^router: listening on //p' "$WORK/$name.out")
  [ -n "$port" ] || fail "the stand-in router $name did not start"
  URL="http://127.0.0.1:$port/rootDesc.xml"
}
ROUTER_PIDS=()
stop_routers() { for p in "${ROUTER_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap 'stop_routers; e2e_cleanup' EXIT

# logged NAME ACTION PORT [ANSWER]: how many requests of ACTION for PORT router NAME has answered so.
logged() {
  python3 - "$WORK/$1.log" "$2" "$3" "${4:-ok}" <<'PY'
import json, sys
log, action, port, answer = sys.argv[1:]
n = 0
for line in open(log, encoding="utf-8"):
    e = json.loads(line)
    if e.get("action") == action and e.get("NewExternalPort") == port and str(e.get("answer")) == answer:
        n += 1
print(n)
PY
}

# wait_logged NAME ACTION PORT SECONDS: waits until router NAME has done ACTION for PORT.
wait_logged() {
  for _ in $(seq 1 $(($4 * 20))); do
    [ "$(logged "$1" "$2" "$3")" -ge 1 ] && return 0
    sleep 0.05
  done
  cat "$WORK/$1.log" >&2
  fail "router $1 saw no $2 for port $3 within $4 s"
}

start_router home
# The stand-in speaks UPnP the way miniupnpc expects: its own client forwards, reads and removes a port.
CHECK_PORT=$(free_port)
upnpc -u "$URL" -e Korvel -a 127.0.0.1 "$CHECK_PORT" "$CHECK_PORT" TCP 3600 >"$WORK/upnpc.out" 2>&1 ||
  { cat "$WORK/upnpc.out" >&2; fail "upnpc could not forward a port on the stand-in router"; }
grep -q "external 203.0.113.7:$CHECK_PORT TCP is redirected to internal 127.0.0.1:$CHECK_PORT" "$WORK/upnpc.out" ||
  { cat "$WORK/upnpc.out" >&2; fail "upnpc did not read the forwarding back"; }
upnpc -u "$URL" -d "$CHECK_PORT" TCP >>"$WORK/upnpc.out" 2>&1
[ "$(logged home DeletePortMapping "$CHECK_PORT")" -eq 1 ] || fail "upnpc could not remove the forwarding"

export KORVEL_UPNP=1 KORVEL_UPNP_ROOT_URL="$URL"
declare -A PORT
for g in leaves drops closed; do
  PORT[$g]=$(free_port)
  start_named_game "$g" --auto-host "${PORT[$g]}"
done
for g in leaves drops closed; do
  wait_title "$g" "Friends on the internet can join at 203.0.113.7, port ${PORT[$g]}. The address is copied to the clipboard." 15
  wait_logged home AddPortMapping "${PORT[$g]}" 5
done
python3 - "$WORK/home.log" "${PORT[leaves]}" <<'PY' || fail "the forwarding was not the one asked for"
import json, sys
log, port = sys.argv[1:]
adds = [json.loads(l) for l in open(log, encoding="utf-8") if '"AddPortMapping"' in l]
mine = [e for e in adds if e.get("NewExternalPort") == port]
assert len(mine) == 1, mine
e = mine[0]
want = {"NewInternalPort": port, "NewProtocol": "TCP", "NewPortMappingDescription": "Korvel",
        "NewLeaseDuration": "3600", "NewInternalClient": "127.0.0.1", "answer": "ok"}
bad = {k: (e.get(k), v) for k, v in want.items() if e.get(k) != v}
assert not bad, bad
PY

# The guest plays (greets, takes the settings, starts the match) and leaves with a farewell.
python3 "$PEER" handshake "${PORT[leaves]}" >"$WORK/peer-leaves.log" 2>&1 || { cat "$WORK/peer-leaves.log" >&2; fail "the guest could not play"; }
wait_title leaves "Disconnected" 10
wait_logged home DeletePortMapping "${PORT[leaves]}" 5

# The guest's connection just drops in the middle of the match.
python3 "$PEER" vanish "${PORT[drops]}" >"$WORK/peer-drops.log" 2>&1 || { cat "$WORK/peer-drops.log" >&2; fail "the vanishing guest failed"; }
wait_title drops "Disconnected" 10
wait_logged home DeletePortMapping "${PORT[drops]}" 5

# The game is closed while it waits for a guest.
[ "$(logged home DeletePortMapping "${PORT[closed]}")" -eq 0 ] || fail "the waiting host's forwarding went too soon"
close_named_game closed || true
wait_logged home DeletePortMapping "${PORT[closed]}" 5

# A router that refuses: one line, and hosting goes on.
start_router refusing --refuse
export KORVEL_UPNP_ROOT_URL="$URL"
PORT[refused]=$(free_port)
start_named_game refused --auto-host "${PORT[refused]}"
wait_title refused "The port could not be opened automatically." 15
python3 "$PEER" handshake "${PORT[refused]}" >"$WORK/peer-refused.log" 2>&1 || { cat "$WORK/peer-refused.log" >&2; fail "the refused host took no guest"; }
wait_title refused "Disconnected" 10
! grep -q DeletePortMapping "$WORK/refusing.log" || fail "a forwarding the router refused was removed"

for g in leaves drops refused; do
  running "$g" || fail "host $g is no longer running"
  [ "$(count_title "$g" "Friends on the internet can join at 203.0.113.7, port ${PORT[$g]}. The address is copied to the clipboard.")" -le 1 ] ||
    fail "host $g said the address more than once"
done
echo "--- what the hosts said:"
for g in leaves drops closed refused; do
  grep -E "Friends on the internet|could not be opened|IPv6" "$WORK/$g.titles" | sed -e 's/|$//' -e "s/^/$g: /" || true
done
echo "PASS"
