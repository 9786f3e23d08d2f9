# Shared by the whole-process Wine tests: the Linux helpers of ../lib.sh (display, title watching, keys)
# and the Windows game from the zip, unpacked into a folder whose name has Polish letters and run by Wine.
# Usage: source lib.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
# LINUX_BUILD_DIR holds the native game (a Linux peer for the network test) and the xwin helper.
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh" "$1/korvel" "$2"
ZIP="$3"
XWIN="$1/xwin"
[ -f "$ZIP" ] || fail "no Windows zip at $ZIP"
# The zip's one folder: Korvel-VERSION, the version of project() in CMakeLists.txt.
ZIP_TOP="Korvel-$(sed -n -E 's/^project\(korvel VERSION ([0-9][0-9.]*) .*/\1/p' "$2/CMakeLists.txt")"
[ -x "$XWIN" ] || fail "no xwin helper at $XWIN"
command -v wine >/dev/null || fail "Wine is not installed"
export WINEDEBUG=-all
# Neither the .NET nor the HTML engine is wanted, and nothing may ask to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# A prefix of its own unless the caller (tests/e2e/wine/run.sh) shares one across the tests.
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="$WORK/wineprefix"
  OWN_PREFIX=1
fi

wine_cleanup() {
  [ -n "${OWN_PREFIX:-}" ] && wineserver -k 2>/dev/null
  e2e_cleanup
}
trap wine_cleanup EXIT

# unpack DIR: the zip's one folder, Korvel-VERSION, unpacked and become DIR (the player's "unzip anywhere").
unpack() {
  local tmp="$1.unzip"
  rm -rf "$tmp"
  mkdir -p "$tmp" "$1"
  unzip -q -o "$ZIP" -d "$tmp" || fail "the zip could not be unpacked into $tmp"
  [ "$(ls -A "$tmp")" = "$ZIP_TOP" ] || fail "the zip does not unpack into the one folder $ZIP_TOP: $(ls -A "$tmp")"
  cp -a "$tmp/$ZIP_TOP/." "$1/"
  rm -rf "$tmp"
  [ -f "$1/korvel.exe" ] || fail "no korvel.exe in the zip's folder $ZIP_TOP"
}

# start_wine_game NAME EXE ARGS...: runs EXE under Wine in Xvfb with SDL's dummy audio, from the folder
# $WORK/NAME.cwd (not the game's own, as a shortcut may start it); every title it sets goes to
# $WORK/NAME.titles in the same form as start_named_game's, so titles_of, wait_title and press work, and
# with its time into $WORK/NAME.times. The game speaks through the title alone unless WINE_GAME_SPEECH
# says otherwise (empty: the game chooses, as a player's does).
start_wine_game() {
  local name="$1" exe="$2"
  shift 2
  mkdir -p "$WORK/$name.cwd"
  : >"$WORK/$name.titles"
  (cd "$WORK/$name.cwd" && KORVEL_SPEECH="${WINE_GAME_SPEECH-title}" SDL_AUDIODRIVER=dummy exec wine "$exe" "$@" \
    >"$WORK/$name.out" 2>&1) &
  NGAME_PID[$name]=$!
  local win
  win=$("$XWIN" findpid "${NGAME_PID[$name]}" 90000) ||
    fail "no window of the Windows game $name appeared ($(cat "$WORK/$name.out"))"
  NGAME_WIN[$name]=$win
  XWIN_TIMES="$WORK/$name.times" "$XWIN" watch "$win" >>"$WORK/$name.titles" &
  NGAME_WATCH[$name]=$!
}

# wait_game_exit NAME SECONDS: the exit status of game NAME, or fails when it is still running.
wait_game_exit() {
  local pid="${NGAME_PID[$1]}"
  for _ in $(seq 1 $(($2 * 20))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      local status=0
      wait "$pid" || status=$?
      NGAME_PID[$1]=""
      return $status
    fi
    sleep 0.05
  done
  fail "game $1 did not end within $2 s"
}

# press_until NAME TEXT KEY...: presses the keys again (a second apart) until game NAME says TEXT once
# more; a key pressed while the game holds its frame loop for an announcement is not seen, as for a player.
press_until() {
  local name="$1" text="$2"
  shift 2
  local before
  before="$(count_title "$name" "$text")"
  for _ in $(seq 1 20); do
    press "$name" "$@"
    sleep 1
    [ "$(count_title "$name" "$text")" -gt "$before" ] && return 0
  done
  fail "game $name did not say \"$text\" again after $*"
}
