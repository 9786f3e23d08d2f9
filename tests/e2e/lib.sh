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

e2e_cleanup() {
  [ -n "$WATCH_PID" ] && kill "$WATCH_PID" 2>/dev/null
  [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/titles" ] && { echo "--- titles:" >&2; cat "$WORK/titles" >&2; }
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
  WIN=$("$XWIN" findpid "$GAME_PID" 15000) || fail "the game's window did not appear"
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
