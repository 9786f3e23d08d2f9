#!/usr/bin/env bash
# On Linux the game also speaks through speech-dispatcher: a private daemon with its dummy output
# module logs every request, and the welcome line and the main menu's title must reach it.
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
echo "PASS"
