#!/usr/bin/env bash
# On Linux the game also speaks through speech-dispatcher: a private daemon with its dummy output
# module logs every request, and the welcome line and the main menu's title must reach it. The voice
# follows the title's rules: a host refusing a guest of another version replaces the countdown it had
# just announced by the reason at once, and the voice is cancelled before the reason is said, so it
# never goes on about a countdown that will not happen.
. "$(dirname "$0")/lib.sh" "$1" "$2"
command -v speech-dispatcher >/dev/null || { echo "SKIP: speech-dispatcher is not installed"; exit 77; }

SD="$WORK/speechd"
mkdir -p "$SD/conf" "$SD/log"
cp -r /etc/speech-dispatcher/modules "$SD/conf/" 2>/dev/null || true
cat >"$SD/conf/speechd.conf" <<CONF
LogLevel 5
LogDir "$SD/log"
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
AudioOutputMethod "libao"
CONF
speech-dispatcher -s -t 30 -C "$SD/conf" -S "$SD/sock" -c unix_socket -l 5 -L "$SD/log" >"$SD/daemon.out" 2>&1 &
SD_PID=$!
trap 'kill $SD_PID 2>/dev/null; e2e_cleanup' EXIT
for _ in $(seq 1 100); do [ -S "$SD/sock" ] && break; sleep 0.05; done
[ -S "$SD/sock" ] || fail "speech-dispatcher did not start"

start_display
export SPEECHD_ADDRESS="unix_socket:$SD/sock"
KORVEL_SPEECH=speechd start_game
welcome="$(sed -n 20p "$SRC/assets/lang/en.lng")"
title="$(sed -n 1p "$SRC/assets/Menu/en/main.mnu")"
for _ in $(seq 1 100); do grep -qF "$welcome" "$WORK/titles" && break; sleep 0.05; done
grep -qF "$welcome" "$WORK/titles" || fail "the welcome line was not spoken"
xdotool key --window "$WIN" Return
for _ in $(seq 1 100); do grep -qF "$title" "$WORK/titles" && break; sleep 0.05; done
grep -qF "$title" "$WORK/titles" || fail "the main menu was not reached"
log="$SD/log/speech-dispatcher.log"
# The service logs what it queues a moment after it gets it.
for _ in $(seq 1 200); do grep -qF "Queueing message |$title|" "$log" 2>/dev/null && break; sleep 0.05; done
grep -qF "Queueing message |$welcome|" "$log" || fail "speech-dispatcher never got the welcome line"
grep -qF "Queueing message |$title|" "$log" || fail "speech-dispatcher never got the main menu's title"
close_game || fail "exit status $?"

# A host whose guest has another version, speaking through the same daemon.
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
KORVEL_SPEECH=speechd start_named_game mm --auto-host "$PORT"
python3 "$SRC/tests/e2e/peer.py" mismatch "$PORT" >"$WORK/peer-mm.log" 2>&1 ||
  { cat "$WORK/peer-mm.log" >&2; fail "the scripted guest failed"; }
error="Error: opponent's game version is incompatible. Connection closed."
countdown="$(sed -n 7p "$WORK/mm/lang/en.lng")"
wait_title mm "$error" 15
wait_title mm "Disconnected" 15
for _ in $(seq 1 200); do grep -qF "Queueing message |Disconnected|" "$log" 2>/dev/null && break; sleep 0.05; done
# From the countdown on: what the daemon was asked, in order.
asked="$(grep -E 'Queueing message \||Command caught: "cancel"' "$log" |
  sed -n "/Queueing message |$countdown|/,\$p" | sed -e 's/.*Queueing message |\(.*\)| with.*/say \1/' -e 's/.*Command caught.*/cancel/')"
echo "speech-dispatcher, from the countdown on:"
echo "$asked"
[ -n "$asked" ] || fail "the countdown never reached speech-dispatcher"
# The countdown, then a cancel, then the reason: the voice drops the countdown as the title does.
[ "$(sed -n 2p <<<"$asked")" = "cancel" ] || fail "the countdown was not cancelled when the reason replaced it"
[ "$(sed -n 3p <<<"$asked")" = "say $error" ] || fail "the reason did not follow the cancel"
grep -qxF "say Disconnected" <<<"$asked" || fail "\"Disconnected\" never reached speech-dispatcher"
close_named_game mm || fail "the host's exit status $?"
echo "PASS"
