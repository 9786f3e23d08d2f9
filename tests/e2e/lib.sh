# Shared by the whole-process tests: a private X display, the game under it, and its spoken titles.
# Usage: source lib.sh GAME_EXE SOURCE_DIR
set -u
GAME="$1"
SRC="$2"
XWIN="$(dirname "$GAME")/xwin"
WORK="$(mktemp -d /tmp/korvel-e2e.XXXXXX)"
XVFB_PID=""
GAME_PID=""
WATCH_PID=""
# Games under test never ask a real router to forward their port; the test of that brings a stand-in.
export KORVEL_UPNP="${KORVEL_UPNP:-0}"
# Nor does a game under test ask or answer anyone but this computer about games on this network.
export KORVEL_DISCOVERY_TARGETS="${KORVEL_DISCOVERY_TARGETS:-127.0.0.1}" KORVEL_DISCOVERY_BIND="${KORVEL_DISCOVERY_BIND:-127.0.0.1}"

# Games started by name with start_named_game (several may run at once).
declare -A NGAME_PID NGAME_WIN NGAME_WATCH

e2e_cleanup() {
  # Whatever already ended cannot be killed: that is no failure, even in a script run with set -e.
  local n
  [ -z "$WATCH_PID" ] || kill "$WATCH_PID" 2>/dev/null || true
  [ -z "$GAME_PID" ] || kill -9 "$GAME_PID" 2>/dev/null || true
  for n in "${!NGAME_WATCH[@]}"; do kill "${NGAME_WATCH[$n]}" 2>/dev/null || true; done
  for n in "${!NGAME_PID[@]}"; do [ -z "${NGAME_PID[$n]}" ] || kill -9 "${NGAME_PID[$n]}" 2>/dev/null || true; done
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/titles" ] && { echo "--- titles:" >&2; cat "$WORK/titles" >&2; }
  local f
  for f in "$WORK"/*.titles; do
    [ -f "$f" ] || continue
    echo "--- last titles of $(basename "$f" .titles):" >&2
    tail -n 15 "$f" >&2
  done
  exit 1
}

start_display() {
  # Xvfb picks a free display itself, so parallel runs never share one.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 200); do
    if [ -s "$WORK/display" ]; then
      export DISPLAY=":$(head -n1 "$WORK/display")"
      return 0
    fi
    sleep 0.05
  done
  fail "no X display could be started"
}

# start_game ARGS...: runs the game in $WORK with SDL's dummy audio, finds its window and watches its titles.
start_game() {
  (cd "$WORK" && KORVEL_SPEECH="${KORVEL_SPEECH:-title}" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$GAME" "$@" >"$WORK/game.out" 2>&1) &
  GAME_PID=$!
  WIN=$("$XWIN" findpid "$GAME_PID" 30000) || fail "the game's window did not appear"
  # The title set at creation is "Korvel"; speech may have replaced it by now.
  "$XWIN" watch "$WIN" >"$WORK/titles" &
  WATCH_PID=$!
}

# wait_exit SECONDS: the game's exit status, or fails when it is still running.
wait_exit() {
  for _ in $(seq 1 $(($1 * 20))); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      wait "$GAME_PID"
      local status=$?
      GAME_PID=""
      return $status
    fi
    sleep 0.05
  done
  fail "the game did not end within $1 s"
}

# start_named_game NAME ARGS...: one more game, in its own folder $WORK/NAME (with the minimal game data of
# make_game_data unless the folder already has its own), every title it sets logged in
# $WORK/NAME.titles by the preloaded titlelog.so (no title is lost, however quickly the next one follows),
# and with its time in $WORK/NAME.times unless KORVEL_TITLE_TIMES names another file.
# Its window is found by process id, so several games can run side by side.
start_named_game() {
  local name="$1"
  shift
  mkdir -p "$WORK/$name"
  # A game that brings its own data (KORVEL_OWN_DATA=1, a packaged one) gets none in its folder.
  [ -n "${KORVEL_OWN_DATA:-}" ] || [ -d "$WORK/$name/Sounds" ] || make_game_data "$WORK/$name"
  : >"$WORK/$name.titles"
  (cd "$WORK/$name" && KORVEL_SPEECH="${KORVEL_SPEECH:-title}" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    KORVEL_TITLE_LOG="$WORK/$name.titles" KORVEL_TITLE_TIMES="${KORVEL_TITLE_TIMES:-$WORK/$name.times}" \
    LD_PRELOAD="$(dirname "$GAME")/titlelog.so" \
    exec "$GAME" "$@" >"$WORK/$name.out" 2>&1) &
  NGAME_PID[$name]=$!
  local win
  win=$("$XWIN" findpid "${NGAME_PID[$name]}" 15000) || fail "no window of game $name appeared"
  NGAME_WIN[$name]=$win
}

# wait_title NAME TEXT SECONDS: waits until game NAME has spoken TEXT (a whole title); fails otherwise.
wait_title() {
  local name="$1" text="$2"
  for _ in $(seq 1 $(($3 * 20))); do
    titles_of "$name" | grep -qxF -- "$text" && return 0
    sleep 0.05
  done
  echo "--- titles of $name:" >&2
  titles_of "$name" >&2
  fail "game $name did not say \"$text\" within $3 s"
}

# wait_heard NAME TEXT MARGIN: waits until game NAME has spoken TEXT, allowing MARGIN seconds beyond the
# moment the last title it said so far has had its reading time (the game lets a line out only then, so
# a line queued behind a long one comes late on any machine); fails otherwise. Needs $WORK/NAME.times.
wait_heard() {
  python3 "$SRC/tests/e2e/tools/paced_wait.py" "$WORK/$1.times" $(($3 * 1000)) 120 title "$2" ||
    fail "game $1 did not say \"$2\" within $3 s of being free to"
}

# wait_heard_matching NAME REGEX MARGIN: wait_heard for a title that matches the extended REGEX whole.
wait_heard_matching() {
  python3 "$SRC/tests/e2e/tools/paced_wait.py" "$WORK/$1.times" $(($3 * 1000)) 120 matching "$2" ||
    fail "game $1 said nothing matching \"$2\" within $3 s of being free to"
}

# wait_final_score NAME VERDICT...: waits until game NAME has said a score line after the first of the
# VERDICTs (the final score follows the verdict after a second's pause and the verdict's reading time).
wait_final_score() {
  local name="$1"
  shift
  python3 "$SRC/tests/e2e/tools/paced_wait.py" "$WORK/$name.times" 3000 30 score-after "$@" ||
    fail "game $name said no final score after the verdict"
}

# titles_of NAME: everything game NAME has spoken so far, one title a line, the speech toggle's blank removed.
titles_of() {
  sed -e 's/|$//' -e 's/ $//' "$WORK/$1.titles" 2>/dev/null
}

# count_title NAME TEXT: how many times game NAME has spoken TEXT.
count_title() {
  titles_of "$1" | grep -cxF -- "$2"
}

# press NAME KEY...: gives game NAME the keyboard focus and presses the keys (xdotool key names).
press() {
  local name="$1"
  shift
  xdotool windowfocus --sync "${NGAME_WIN[$name]}" 2>/dev/null || xdotool windowfocus "${NGAME_WIN[$name]}"
  xdotool key --delay 60 "$@"
}

# wait_named_exit NAME SECONDS: the exit status of game NAME, or fails when it is still running.
wait_named_exit() {
  local name="$1" pid="${NGAME_PID[$1]}"
  for _ in $(seq 1 $(($2 * 20))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      local status=$?
      NGAME_PID[$name]=""
      return $status
    fi
    sleep 0.05
  done
  fail "game $name did not end within $2 s"
}

# close_window_until_gone WIN PID WHAT: asks window WIN to close the way a window manager does until process
# PID has ended. Now and then a close request sent to a window under Xvfb with no window manager never
# reaches SDL (SDL's own event log, SDL_EVENT_LOGGING=1, shows no close event at all), so the request is
# repeated, as a player clicks again: three requests, 10 s apart, before the test fails.
close_window_until_gone() {
  local win="$1" pid="$2" what="$3" try
  for try in 1 2 3; do
    "$XWIN" close "$win" 2>/dev/null || true
    for _ in $(seq 1 200); do
      kill -0 "$pid" 2>/dev/null || return 0
      sleep 0.05
    done
    echo "$what did not see close request $try" >&2
  done
  fail "$what did not end when its window was closed three times"
}

# close_game: closes the game's window and returns the game's exit status.
close_game() {
  close_window_until_gone "$WIN" "$GAME_PID" "the game"
  wait_exit 1
}

# close_named_game NAME: closes game NAME's window and returns the game's exit status.
close_named_game() {
  close_window_until_gone "${NGAME_WIN[$1]}" "${NGAME_PID[$1]}" "game $1"
  wait_named_exit "$1" 1
}

# running NAME: whether game NAME is still running.
running() {
  kill -0 "${NGAME_PID[$1]}" 2>/dev/null
}

# score NAME: "own opponent" from the last score line game NAME spoke.
score() {
  titles_of "$1" | grep -E ': [0-9]+ .* [0-9]+$' | tail -1 | sed -E 's/.*: ([0-9]+) .* ([0-9]+)$/\1 \2/'
}

# score_lines NAME: how many score lines game NAME has spoken.
score_lines() {
  titles_of "$1" | grep -cE ': [0-9]+ .* [0-9]+$'
}

# ask_score NAME: presses S on game NAME and waits for the score line it answers with.
ask_score() {
  local before
  before=$(score_lines "$1")
  press "$1" s
  for _ in $(seq 1 200); do
    [ "$(score_lines "$1")" -gt "$before" ] && return 0
    sleep 0.05
  done
  fail "game $1 did not say the score when S was pressed"
}

# make_game_data DIR: a minimal asset root in DIR (the game takes the folder it starts in as its asset
# root when it has a "Sounds" folder): no sounds, English texts "text N" for every numbered line but
# the score labels ("Your score", "Opponent's score"), and the menus of the main screen.
make_game_data() {
  local dir="$1"
  mkdir -p "$dir/Sounds" "$dir/lang" "$dir/Menu/en"
  : >"$dir/lang/en.lng"
  local n
  for n in $(seq 1 100); do
    case $n in
      18) echo "Your score" ;;
      19) echo "Opponent's score" ;;
      *) echo "text $n" ;;
    esac >>"$dir/lang/en.lng"
  done
  printf 'Main menu\nHost a game\nJoin a game\nQuit\n' >"$dir/Menu/en/main.mnu"
  printf 'Join\nAddress\nPort\nConnect\nBack\n' >"$dir/Menu/en/connect.mnu"
  cp "$dir/Menu/en/main.mnu" "$dir/Menu/main.mnu"
  cp "$dir/Menu/en/connect.mnu" "$dir/Menu/connect.mnu"
}

# stroke_until_said NAME SECONDS TEXT...: presses the stroke key (Up) of game NAME every 0.4 s, as a
# player keeps trying to return the ball, until the game has said one of the TEXTs; fails after SECONDS.
stroke_until_said() {
  local name="$1" seconds="$2" text
  shift 2
  xdotool windowfocus --sync "${NGAME_WIN[$name]}" 2>/dev/null || xdotool windowfocus "${NGAME_WIN[$name]}"
  local end=$(($(date +%s) + seconds))
  while [ "$(date +%s)" -lt "$end" ]; do
    for text in "$@"; do
      titles_of "$name" | grep -qxF -- "$text" && return 0
    done
    xdotool key Up
    sleep 0.4
  done
  fail "game $name said none of: $* within $seconds s"
}

# verdict_heard NAME SERVE1 SERVE2 VERDICT...: in the timed titles of game NAME ($WORK/NAME.times), the
# verdict stood for at least its hold time (45 ms a character, 300 to 2000 ms; 2 ms of slack for the two
# clocks), and no serve notice came between the last score line and the verdict. Prints the match's last
# titles with the milliseconds since the last score line.
verdict_heard() {
  local name="$1" serve1="$2" serve2="$3"
  shift 3
  local verdicts
  verdicts="$(printf '%s\n' "$@")"
  awk -F'\t' -v s1="$serve1" -v s2="$serve2" -v verdicts="$verdicts" '
    BEGIN { n = split(verdicts, v, "\n"); for (i = 1; i <= n; i++) if (v[i] != "") isv[v[i]] = 1 }
    { t = $0; sub(/^[0-9]+\t/, "", t); sub(/\|$/, "", t); sub(/ $/, "", t); ms[NR] = $1; title[NR] = t }
    END {
      for (i = 1; i <= NR; i++) if (title[i] in isv) { at = i; break }
      if (!at) { print "no verdict among the titles"; exit 1 }
      for (i = at - 1; i >= 1; i--) if (title[i] ~ /^[^:]+: [0-9]+ .* [0-9]+$/) { score = i; break }
      if (!score) { print "no score line before the verdict"; exit 1 }
      for (i = score; i <= NR && i <= at + 3; i++) printf "  +%5d ms  %s\n", ms[i] - ms[score], title[i]
      for (i = score + 1; i < at; i++)
        if (title[i] == s1 || title[i] == s2) { print "serve notice \"" title[i] "\" before the verdict"; exit 1 }
      if (at == NR) { print "nothing followed the verdict"; exit 1 }
      chars = length(title[at]); hold = chars * 45; if (hold < 300) hold = 300; if (hold > 2000) hold = 2000
      stood = ms[at + 1] - ms[at]
      printf "  the verdict stood %d ms (hold %d ms)\n", stood, hold
      if (stood < hold - 2) { print "the verdict was cut short"; exit 1 }
    }' "$WORK/$name.times" || fail "game $name: the verdict was not heard as it should be"
}
