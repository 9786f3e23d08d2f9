# Shared by the Windows speech channel tests (test_wine_speech_*.sh): the stand-ins of
# tests/e2e/wine/standins (built by tools/windows/build_windows.sh tests into build-windows-test/standins)
# put in place in the Wine prefix, a game that chooses its channel itself, and the check of what the
# channel said against what the title said.
# Usage: source speech_lib.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1" "$2" "$3"
STANDINS="$2/build-windows-test/standins"
for f in jaws_standin.dll sapi_standin.dll uiautomationcore.dll reader_window.exe; do
  [ -f "$STANDINS/$f" ] || fail "no stand-in $STANDINS/$f (tools/windows/build_windows.sh tests builds them)"
done
command -v python3 >/dev/null || fail "python3 is not installed"
# Every call into a stand-in goes to this file.
CHANNEL_LOG="$WORK/channel.log"
: >"$CHANNEL_LOG"
# A Windows path by Wine's drive Z: (the Linux root), not by winepath: a Wine process started before the
# test's display would give the Wine desktop no display, and no window of the game would appear.
windows_path() { local p="$1"; echo "Z:${p//\//\\}"; }
KORVEL_STANDIN_LOG="$(windows_path "$CHANNEL_LOG")"
export KORVEL_STANDIN_LOG
# The game chooses its channel from what runs, as for a player.
export WINE_GAME_SPEECH=""
# Its log says which channel it chose and what failed (the packaged game keeps none unless asked).
export KORVEL_ENABLE_LOGS=1
JAWS_CLSID="{6A1E3C55-7F2B-4C1D-9A0E-5B4F2D8C9E11}"
SPVOICE_CLSID="{96749377-3391-11D2-9EE3-00C04F797396}"
declare -a READER_PIDS=()
declare -a REG_UNDO=()

speech_cleanup() {
  local p undo
  for p in "${READER_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  # The prefix serves the tests after this one: what was registered is put back as it was.
  for undo in "${REG_UNDO[@]}"; do eval "$undo" >/dev/null 2>&1 || true; done
  wine_cleanup
}
trap speech_cleanup EXIT

# register_class CLSID DLL: the class served in-process by DLL, in place of the prefix's own server of it
# (Wine looks at the machine's classes first), which comes back after the test.
register_class() {
  local key="HKLM\\Software\\Classes\\CLSID\\$1\\InprocServer32" old tm
  old="$(wine reg query "$key" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p')"
  tm="$(wine reg query "$key" /v ThreadingModel 2>/dev/null | tr -d '\r' | sed -n 's/^ *ThreadingModel *REG_SZ *//p')"
  if [ -n "$old" ]; then
    REG_UNDO+=("wine reg add '$key' /ve /d '$old' /f; wine reg add '$key' /v ThreadingModel /d '${tm:-Both}' /f")
  else
    REG_UNDO+=("wine reg delete 'HKLM\\Software\\Classes\\CLSID\\$1' /f")
  fi
  wine reg add "$key" /ve /d "$(windows_path "$2")" /f >/dev/null 2>&1 || fail "the stand-in $2 could not be registered"
  wine reg add "$key" /v ThreadingModel /d Apartment /f >/dev/null 2>&1
}

register_jaws() {
  register_class "$JAWS_CLSID" "$STANDINS/jaws_standin.dll"
  wine reg add 'HKLM\Software\Classes\FreedomSci.JawsApi\CLSID' /ve /d "$JAWS_CLSID" /f >/dev/null 2>&1 ||
    fail "JAWS's ProgID could not be registered"
  REG_UNDO+=("wine reg delete 'HKLM\\Software\\Classes\\FreedomSci.JawsApi' /f")
}

register_sapi() { register_class "$SPVOICE_CLSID" "$STANDINS/sapi_standin.dll"; }

# install_uia GAME_DIR: the stand-in UI Automation library beside the game, loaded in place of Wine's.
install_uia() {
  cp "$STANDINS/uiautomationcore.dll" "$1/" || fail "the stand-in UI Automation library could not be copied"
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;uiautomationcore=n"
}

# start_reader EXE_NAME CLASS TITLE: a screen reader's stand-in runs (its window; its process as EXE_NAME).
start_reader() {
  local exe="$WORK/readers/$1"
  mkdir -p "$WORK/readers"
  cp "$STANDINS/reader_window.exe" "$exe"
  wine "$exe" "$2" "$3" >"$WORK/reader-$1.out" 2>&1 &
  READER_PIDS+=($!)
  for _ in $(seq 1 600); do
    grep -q ready "$WORK/reader-$1.out" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the stand-in $1 did not start ($(cat "$WORK/reader-$1.out"))"
}

line_of() { sed -n "${2}p" "$1" | tr -d '\r' | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }

# play_to_verdict NAME GAME_DIR: the welcome, a walk through the main menu and the match settings, and a
# short match at Impossible under the stroke key until the verdict and the final score are said.
play_to_verdict() {
  local name="$1" data="$2/_internal"
  local en="$data/lang/en.lng" main_title
  main_title="$(head -n 1 "$data/Menu/en/main.mnu" | tr -d '\r')"
  wait_title "$name" "$(line_of "$en" 20)" 90
  press "$name" Return
  wait_title "$name" "$main_title" 20
  press_until "$name" "Play vs Bot" Down
  press "$name" Return
  wait_title "$name" "Match Mode" 10
  press "$name" Return
  wait_title "$name" "Difficulty" 10
  for _ in $(seq 1 12); do
    titles_of "$name" | grep -qxF "Impossible" && break
    press "$name" Down
    sleep 0.5
  done
  wait_title "$name" "Impossible" 5
  press "$name" Return
  wait_title "$name" "$(line_of "$en" 15)" 20
  stroke_until_said "$name" 150 "$(line_of "$en" 16)" "$(line_of "$en" 17)"
  sleep 4  # the final score and "Match stopped" follow, each within its hold time
}

# check_channel NAME KIND: what the channel (jaws, uia or sapi) was given is every message the title
# said, in the same order, each once.
check_channel() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/speech_check.py" "$WORK/$1.titles" "$CHANNEL_LOG" "$2" || {
    game_speech_log
    fail "the $2 channel did not say what the title said"
  }
}

# game_speech_log: what the game's log says about its speech (which channel, what failed).
game_speech_log() {
  echo "--- the game's speech log lines:"
  find "$WORK" "$WINEPREFIX/drive_c/users" -name zt_diag.log -print0 2>/dev/null | xargs -0 -r grep -h "speech:" | tr -d '\r'
}

# channel_log_has PATTERN WHY: a line of the channel log matches the extended regular expression.
channel_log_has() {
  grep -qE -- "$1" "$CHANNEL_LOG" || fail "$2 (channel log: $(head -c 2000 "$CHANNEL_LOG"))"
}
