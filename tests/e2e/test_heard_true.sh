#!/usr/bin/env bash
# Every word heard true, as a player hears it through the title: a paddle key (L) held through a match
# start cuts none of its news short; a held End says the volume it reached; the other player's
# 2000-character message is said whole, and control characters in one are blanks; the other player's
# last words with the farewell come before "Disconnected"; the final score stands its time when the other
# player leaves right after the verdict. Prints the titles with their times.
. "$(dirname "$0")/lib.sh" "$1" "$2"
PEER="$SRC/tests/e2e/peer.py"
start_display

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# show NAME FROM TO: the titles of game NAME from the first one that is FROM up to the first TO after it,
# each with the milliseconds since FROM and how long it stood.
show() {
  awk -F'\t' -v a="$2" -v b="$3" '
    { t = $0; sub(/^[0-9]+\t/, "", t); sub(/\|$/, "", t); sub(/ $/, "", t); ms[NR] = $1; title[NR] = t }
    END {
      for (i = 1; i <= NR; i++) if (title[i] == a) { at = i; break }
      if (!at) exit
      for (i = at; i <= NR; i++) {
        shown = length(title[i]) > 90 ? substr(title[i], 1, 60) "... (" length(title[i]) " characters)" : title[i]
        if (i < NR) printf "  +%5d ms  stood %5d ms  %s\n", ms[i] - ms[at], ms[i + 1] - ms[i], shown
        else printf "  +%5d ms                %s\n", ms[i] - ms[at], shown
        if (title[i] == b) break
      }
    }' "$WORK/$1.times"
}

# stood NAME TITLE: how many milliseconds the first TITLE of game NAME stood before the next title.
stood() {
  awk -F'\t' -v a="$2" '
    { t = $0; sub(/^[0-9]+\t/, "", t); sub(/\|$/, "", t); sub(/ $/, "", t) }
    found { print $1 - at; exit }
    t == a { found = 1; at = $1 }' "$WORK/$1.times"
}

# at_least NAME TITLE MS: the first TITLE of game NAME stood at least MS (2 ms of slack for the clocks).
at_least() {
  local ms
  ms=$(stood "$1" "$2")
  [ -n "$ms" ] || fail "game $1: \"$2\" was not followed by anything"
  [ "$ms" -ge $(($3 - 2)) ] || fail "game $1: \"$2\" stood only $ms ms; its hold is $3 ms"
}

# hold_l NAME SECONDS: holds L on game NAME as a keyboard does: its press, then a repeat every 40 ms (the
# key is already down, so SDL sees repeats, each bringing its character), then its release.
hold_l() {
  local end=$(($(date +%s%N) / 1000000 + $2 * 1000))
  xdotool windowfocus --sync "${NGAME_WIN[$1]}" 2>/dev/null || xdotool windowfocus "${NGAME_WIN[$1]}"
  while [ $(($(date +%s%N) / 1000000)) -lt "$end" ]; do
    xdotool keydown l
    sleep 0.04
  done
  xdotool keyup l
}

# 1. A host and a scripted guest: L held through the match start; End held; then the guest's messages.
PORT=$(free_port)
start_named_game host --auto-host "$PORT"
mkfifo "$WORK/go"
python3 "$PEER" talker "$PORT" <"$WORK/go" >"$WORK/peer-talker.log" 2>&1 &
P_TALK=$!
exec 7>"$WORK/go"
wait_title host "Client connected" 20
hold_l host 7
wait_title host "New match started" 10
echo "host, L held from \"Client connected\" through the match start:"
show host "Client connected" "Host settings: difficulty Normal, length Standard (11)"
at_least host "New match started" 765
serve=$(titles_of host | grep -xE 'text 1[45]' | head -1)
[ -n "$serve" ] || fail "the host did not say who serves"
at_least host "$serve" 300

xdotool windowfocus --sync "${NGAME_WIN[host]}" 2>/dev/null || true
xdotool keydown End
sleep 1.5
xdotool keyup End
for _ in $(seq 1 40); do
  [ "$(titles_of host | grep -c '^Game volume [0-9]* percent$')" -ge 2 ] && break
  sleep 0.05
done
echo "host, End held for 1.5 s:"
titles_of host | grep -E '^(Game volume [0-9]+ percent|Minimum volume)$' | sed 's/^/  /'
[ "$(titles_of host | grep -cE '^Game volume [0-9]+ percent$')" -ge 2 ] || fail "the volume reached was not said"
first=$(titles_of host | grep -E '^Game volume [0-9]+ percent$' | head -1)
last=$(titles_of host | grep -E '^Game volume [0-9]+ percent$' | tail -1)
[ "$first" != "$last" ] || fail "the held End said only its first step"

echo go >&7
for _ in $(seq 1 200); do
  grep -q "peer: talked" "$WORK/peer-talker.log" && break
  kill -0 $P_TALK 2>/dev/null || { cat "$WORK/peer-talker.log" >&2; fail "the scripted guest failed"; }
  sleep 0.05
done
LONG="Opponent: $(python3 -c 'print(("".join("%04d " % i for i in range(400)))[:1999] + "!")')"
wait_heard host "$LONG" 5
wait_heard host "Opponent: tab here bell esc  line after nul" 5
echo "host, a 2000-character message and one with control characters:"
show host "$LONG" "Opponent: tab here bell esc  line after nul"
exec 7>&-
kill $P_TALK 2>/dev/null
wait $P_TALK 2>/dev/null

# 2. A guest whose scripted host says its last words and goodbye in one segment while the settings line
# is read.
PORT2=$(free_port)
python3 "$PEER" lastwords "$PORT2" >"$WORK/peer-lastwords.log" 2>&1 &
P_LAST=$!
for _ in $(seq 1 100); do
  grep -q "peer: listening" "$WORK/peer-lastwords.log" && break
  sleep 0.05
done
start_named_game guest --auto-client 127.0.0.1 "$PORT2"
wait_title guest "Disconnected" 20
wait $P_LAST || { cat "$WORK/peer-lastwords.log" >&2; fail "the scripted host failed"; }
echo "guest, the host's last words and farewell while the settings line is read:"
show guest "New match started" "Disconnected"
words=$(titles_of guest | grep -nxF "Opponent: thanks for the game, bye" | head -1 | cut -d: -f1)
gone=$(titles_of guest | grep -nxF "Disconnected" | head -1 | cut -d: -f1)
[ -n "$words" ] || fail "the last words were never said"
[ "$words" -lt "$gone" ] || fail "\"Disconnected\" came before the last words"
at_least guest "Opponent: thanks for the game, bye" 1530

# 3. A guest whose scripted host declares the end after one point and leaves 1.1 s later: the final score
# stands its time before "Disconnected".
PORT3=$(free_port)
python3 "$PEER" verdict "$PORT3" >"$WORK/peer-verdict.log" 2>&1 &
P_VERDICT=$!
for _ in $(seq 1 100); do
  grep -q "peer: listening" "$WORK/peer-verdict.log" && break
  sleep 0.05
done
start_named_game last --auto-client 127.0.0.1 "$PORT3"
wait_title last "Disconnected" 40
wait $P_VERDICT || { cat "$WORK/peer-verdict.log" >&2; fail "the scripted host failed"; }
echo "guest, the host leaving 1.1 s after the verdict:"
show last "text 16" "Disconnected"
final="Your score: 0 Opponent's score 1"
at_least last "$final" 1440
final_at=$(titles_of last | grep -nxF "$final" | tail -1 | cut -d: -f1)
gone=$(titles_of last | grep -nxF "Disconnected" | head -1 | cut -d: -f1)
[ -n "$final_at" ] && [ "$final_at" -lt "$gone" ] || fail "the final score did not come before \"Disconnected\""

running host || fail "the host ended"
echo "PASS"
