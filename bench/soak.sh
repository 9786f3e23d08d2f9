#!/usr/bin/env bash
# The soak: two real games under Xvfb play each other over loopback for MINUTES (default 10), driven
# through their menus like players: the host hosts from its main menu, the guest joins from its own;
# both serve and strike, both chat, the host pauses and resumes from its in-game menu, stops the match
# and starts a new one; meanwhile a third connection knocks. Between matches the guest leaves, and a
# scripted peer (tests/e2e/peer.py flood) joins the host in its place and floods it with malformed lines.
#   bench/soak.sh GAME_EXE [MINUTES]        (./korvel.sh soak [MINUTES] builds and runs it)
# Passes when neither game crashes, neither game's resident memory grows after the first minute (by
# more than SOAK_RSS_SLACK_KB, default 3072), no frame of a match is held up for more than 100 ms (the
# pauses the game makes on purpose keep its events pumping and do not count), and both games end
# cleanly when their windows are closed. Every game's spoken titles, memory samples and stalls are kept
# in the folder it prints.
set -u
SRC="$(cd "$(dirname "$0")/.." && pwd)"
GAME_EXE="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
MINUTES="${2:-10}"
SLACK_KB="${SOAK_RSS_SLACK_KB:-3072}"
. "$SRC/tests/e2e/lib.sh" "$GAME_EXE" "$SRC"
trap - EXIT
BIN="$(dirname "$GAME_EXE")"
PEER="$SRC/tests/e2e/peer.py"
[ -e "$BIN/stallwatch.so" ] && [ -e "$BIN/titlelog.so" ] || fail "stallwatch.so and titlelog.so must be built beside the game"
KEEP="${SOAK_DIR:-$(mktemp -d /tmp/korvel-soak.XXXXXX)}"
mkdir -p "$KEEP"
SAMPLER_PID=""
FLOOD_PID=""

soak_cleanup() {
  [ -n "$SAMPLER_PID" ] && kill "$SAMPLER_PID" 2>/dev/null
  [ -n "$FLOOD_PID" ] && kill "$FLOOD_PID" 2>/dev/null
  # What the run left behind stays for a look.
  cp "$WORK"/*.titles "$WORK"/*.stalls "$WORK"/*.out "$KEEP"/ 2>/dev/null
  e2e_cleanup
}
trap soak_cleanup EXIT

now() { python3 -c 'import time; print("%.3f" % time.monotonic())'; }
log() { echo "soak: [$(date +%T)] $*"; }

# start_soak_game NAME: a game in $WORK/NAME on the real game data, with the titles logged and its
# stalls watched. The dialogs are the game's own overlay, typed into like the game window.
start_soak_game() {
  local name="$1"
  mkdir -p "$WORK/$name"
  for d in Sounds Menu lang; do ln -s "$SRC/assets/$d" "$WORK/$name/$d"; done
  : >"$WORK/$name.titles"
  (cd "$WORK/$name" && KORVEL_USE_WX=0 KORVEL_SPEECH=title SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    KORVEL_TITLE_LOG="$WORK/$name.titles" KORVEL_STALL_LOG="$WORK/$name.stalls" \
    LD_PRELOAD="$BIN/titlelog.so $BIN/stallwatch.so" exec "$GAME" en >"$WORK/$name.out" 2>&1) &
  NGAME_PID[$name]=$!
  NGAME_WIN[$name]=$("$XWIN" findpid "${NGAME_PID[$name]}" 15000) || fail "no window of game $name appeared"
}

type_into() {  # type_into NAME TEXT
  xdotool windowfocus --sync "${NGAME_WIN[$1]}" 2>/dev/null || xdotool windowfocus "${NGAME_WIN[$1]}"
  xdotool type --delay 50 "$2"
}

rss_kb() { awk '$1 == "VmRSS:" { print $2 }' "/proc/${NGAME_PID[$1]}/status" 2>/dev/null; }

# Each a count of how often it has been said so far, so that a wait finds the next saying.
said_count() { count_title "$1" "$2"; }
wait_more() {  # wait_more NAME TEXT COUNT_BEFORE SECONDS
  for _ in $(seq 1 $(($4 * 20))); do
    [ "$(said_count "$1" "$2")" -gt "$3" ] && return 0
    running "$1" || fail "game $1 ended"
    sleep 0.05
  done
  echo "--- last titles of $1:" >&2
  titles_of "$1" | tail -20 >&2
  fail "game $1 did not say \"$2\" within $4 s"
}

# until_said NAME TEXT TRIES KEYS...: presses the keys until game NAME says TEXT anew (a key pressed while
# the game holds a pause, say for the announcements after a point, is not seen: the player presses again).
until_said() {
  local name="$1" text="$2" tries="$3" n
  shift 3
  n=$(said_count "$name" "$text")
  for _ in $(seq 1 "$tries"); do
    press "$name" "$@"
    for _ in $(seq 1 30); do
      [ "$(said_count "$name" "$text")" -gt "$n" ] && return 0
      sleep 0.05
    done
  done
  echo "--- last titles of $name:" >&2
  titles_of "$name" | tail -20 >&2
  fail "game $name did not say \"$text\" after $* ($tries tries)"
}

# host_game fast|normal: from the host's main menu to waiting for a guest on $PORT, with the fastest ball
# or the one the menu offers first (the scripted peer expects that one).
host_game() {
  local waiting="Waiting for a player to join. Press Escape to cancel." n
  n=$(said_count host "$waiting")
  until_said host "Port. Enter port number to host the game on" 3 Return   # Host a game
  press host BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
  type_into host "$PORT"
  local modes levels
  modes=$(said_count host "Select match mode")
  press host Return
  wait_more host "Select match mode" "$modes" 10
  levels=$(said_count host "Select difficulty")
  press host Down Return                   # a match to 11
  wait_more host "Select difficulty" "$levels" 10
  if [ "$1" = fast ]; then press host Down Down Down Return; else press host Return; fi
  wait_more host "$waiting" "$n" 15
}

# host_control DOWNS TEXT: the host's in-game menu (F1), DOWNS steps down, Return; TEXT is what follows.
host_control() {
  local downs=() i n
  for ((i = 0; i < $1; i++)); do downs+=(Down); done
  n=$(said_count host "$2")
  until_said host "Match control" 10 F1
  press host "${downs[@]}" Return
  wait_more host "$2" "$n" 10
}

# chat NAME TEXT: F2, the message typed into the editor, Return; the writer hears it recorded. F2 is
# pressed again only until the editor's title answers: a press after that would cut its prompt short,
# as any key cuts speech short, and the editor would wait for a prompt nobody says again.
chat() {
  local prompts
  prompts=$(said_count "$1" "Message. Type a message to send")
  until_said "$1" "Message" 10 F2
  wait_more "$1" "Message. Type a message to send" "$prompts" 5
  type_into "$1" "$2"
  local n
  n=$(said_count "$1" "Me: $2")
  press "$1" Return
  wait_more "$1" "Me: $2" "$n" 10
}

# join_game: from the guest's main menu into the host's match.
join_game() {
  local menus
  menus=$(said_count guest "Join a game")
  press guest Down Return                  # Join a game: the item is read, then the menu's title
  wait_more guest "Join a game" "$((menus + 1))" 10
  until_said guest "Port. Enter port to connect on" 3 Down Return
  press guest BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
  type_into guest "$PORT"
  menus=$(said_count guest "Join a game")
  press guest Return
  wait_more guest "Join a game" "$menus" 10
  press guest Down Down Return             # Connect
}

# A match window: its start and end on the monotonic clock, for the stalls inside matches.
MATCHES="$WORK/matches"
: >"$MATCHES"
match_begins() { MATCH_T0=$(now); }
match_ends() { echo "$MATCH_T0 $(now)" >>"$MATCHES"; }

# The players: serves and strokes on both sides, steps to either side, now and then a chat message.
play_for() {  # play_for SECONDS
  local end=$(( $(date +%s) + $1 )) i=0
  while [ "$(date +%s)" -lt "$end" ]; do
    i=$((i + 1))
    press host Up
    press guest Up
    case $((i % 7)) in
      1) press host Left Left ;;
      3) press guest Right ;;
      5) press host Right Right; press guest Left ;;
    esac
    [ $((i % 25)) -eq 12 ] && chat guest "guest says hello $i"
    [ $((i % 25)) -eq 24 ] && chat host "host answers $i"
    sleep 0.3
  done
}

# --- start ------------------------------------------------------------------------------------------
start_display
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
start_soak_game host
start_soak_game guest
for g in host guest; do
  wait_title "$g" "Welcome to Korvel!" 60
  press "$g" Return
  wait_title "$g" "Main menu" 15
done
T_START=$(date +%s)
log "games up (host pid ${NGAME_PID[host]}, guest pid ${NGAME_PID[guest]}), port $PORT, $MINUTES min"

# Memory, every 5 s: seconds since the start, then each game's resident kilobytes.
(
  while :; do
    echo "$(( $(date +%s) - T_START )) $(rss_kb host) $(rss_kb guest)"
    sleep 5
  done
) >"$WORK/rss" &
SAMPLER_PID=$!

cycle=0
while [ $(( $(date +%s) - T_START )) -lt $((MINUTES * 60)) ]; do
  cycle=$((cycle + 1))
  log "cycle $cycle: hosting and joining"
  host_game fast
  started=$(said_count host "New match started")
  join_game
  wait_more host "New match started" "$started" 30
  match_begins

  log "cycle $cycle: playing, with a knock at the door"
  python3 "$PEER" knock "$PORT" >"$WORK/knock-$cycle.log" 2>&1 || fail "the knock was answered: $(cat "$WORK/knock-$cycle.log")"
  play_for 25

  log "cycle $cycle: pause and resume from the host's menu"
  host_control 0 "Paused"
  sleep 3
  host_control 0 "Resumed"
  play_for 20

  log "cycle $cycle: stop, and a new match"
  host_control 1 "Match stopped"
  sleep 2
  host_control 0 "New match started"
  play_for 25

  log "cycle $cycle: the guest leaves"
  gone=$(said_count host "Disconnected")
  until_said guest "Disconnected" 10 Escape
  wait_more host "Disconnected" "$gone" 20
  match_ends
  wait_title guest "Main menu" 15
  sleep 1

  log "cycle $cycle: a flood from a scripted peer"
  host_game normal
  heard=$(said_count host "Opponent: still here")
  python3 "$PEER" flood "$PORT" >"$WORK/flood-$cycle.log" 2>&1 &
  FLOOD_PID=$!
  wait_more host "Opponent: still here" "$heard" 60
  gone=$(said_count host "Disconnected")
  kill "$FLOOD_PID" 2>/dev/null
  wait "$FLOOD_PID" 2>/dev/null
  FLOOD_PID=""
  wait_more host "Disconnected" "$gone" 20
  sleep 2
  for g in host guest; do running "$g" || fail "game $g ended"; done
done

# --- verdict ----------------------------------------------------------------------------------------
kill "$SAMPLER_PID" 2>/dev/null
SAMPLER_PID=""
for g in host guest; do running "$g" || fail "game $g ended"; done
log "closing both windows after $cycle cycles"
status=0
# ended NAME SECONDS: waits until game NAME has ended.
ended() {
  for _ in $(seq 1 $(($2 * 20))); do kill -0 "${NGAME_PID[$1]}" 2>/dev/null || return 0; sleep 0.05; done
  return 1
}
for g in ${SOAK_CLOSE_ORDER:-host guest}; do
  "$XWIN" close "${NGAME_WIN[$g]}"
  if ! ended "$g" 10; then
    # Now and then (about one run in five here) a close request sent to an idle, unfocused window under
    # Xvfb never reaches SDL: SDL's own event log (SDL_EVENT_LOGGING=1) shows no close event at all, while
    # the game keeps reading its keys. The request is sent again, as a player would click again, and said.
    echo "soak: game $g did not see the first close request; closing again" >&2
    "$XWIN" close "${NGAME_WIN[$g]}"
    ended "$g" 10 || { "$XWIN" close "${NGAME_WIN[$g]}"; ended "$g" 10; }
  fi
  if kill -0 "${NGAME_PID[$g]}" 2>/dev/null; then
    echo "soak: game $g still runs: $(tr '\0' ' ' <"/proc/${NGAME_PID[$g]}/wchan" 2>/dev/null)" >&2
    command -v gdb >/dev/null && gdb -p "${NGAME_PID[$g]}" -batch -ex "thread apply all bt" 2>&1 | grep '^#\|^Thread' >&2
    echo "stored window ${NGAME_WIN[$g]}, found now: $("$XWIN" findpid "${NGAME_PID[$g]}" 1000)" >&2
    cp "$WORK/$g/zt_diag.log" "$KEEP/$g.diag.log" 2>/dev/null
    fail "game $g did not end when its window was closed three times"
  fi
  wait "${NGAME_PID[$g]}"
  rc=$?
  NGAME_PID[$g]=""
  [ "$rc" -eq 0 ] || { echo "soak: game $g ended with status $rc" >&2; status=1; }
done
cp "$WORK/rss" "$WORK/matches" "$KEEP"/

# Memory: from the first sample after a minute to the largest one after it.
for col in 2 3; do
  name=$([ $col -eq 2 ] && echo host || echo guest)
  read -r base top last < <(awk -v c=$col '$1 >= 60 && $c != "" { if (base == "") base = $c; if ($c > top) top = $c; last = $c }
    END { print base, top, last }' "$WORK/rss")
  [ -n "$base" ] || fail "no memory samples after the first minute"
  echo "soak: $name resident after 1 min ${base} kB, largest later ${top} kB, at the end ${last} kB"
  [ $((top - base)) -le "$SLACK_KB" ] || { echo "soak: FAIL: $name grew by $((top - base)) kB" >&2; status=1; }
done

# Stalls: gaps between two waits longer than 100 ms inside a match window.
for g in host guest; do
  long=$(awk 'NR == FNR { s[NR] = $1; e[NR] = $2; n = NR; next }
    $1 == "gap_ms" && $2 > 100 { for (i = 1; i <= n; i++) if ($4 >= s[i] && $4 <= e[i]) print $2 " ms at " $4 }' \
    "$WORK/matches" "$WORK/$g.stalls")
  echo "soak: $g: $(awk '$1 == "max_gap_ms" { print "longest time between two waits " $2 " ms" }' "$WORK/$g.stalls")"
  [ -z "$long" ] || { echo "soak: FAIL: $g held a match frame up: $long" >&2; status=1; }
done

cp "$WORK"/*.titles "$WORK"/*.stalls "$KEEP"/ 2>/dev/null
echo "soak: records in $KEEP"
[ "$status" -eq 0 ] && echo "soak: PASS" || echo "soak: FAIL"
exit "$status"
