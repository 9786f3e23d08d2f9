#!/usr/bin/env bash
# The Windows game in a folder it cannot write (as Program Files is to a player): Polish is chosen in the
# language menu and kept across a restart, in config.dat under the player's %APPDATA%\Korvel, and with
# logs on the log goes to %LOCALAPPDATA%\Korvel; nothing is written into the game's folder, and the game
# starts, plays and quits with status 0 both times.
# Usage: test_wine_readonly.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
. "$(dirname "$0")/lib.sh" "$1" "$2" "$3"

GAME_DIR="$WORK/Program Files/Korvel"
unpack "$GAME_DIR"
DATA="$GAME_DIR/_internal"
line_of() { sed -n "${2}p" "$1" | tr -d '\r' | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }
items_of() { tail -n +2 "$1" | tr -d '\r' | grep -v '^[[:space:]]*$'; }
WELCOME="$(line_of "$DATA/lang/en.lng" 20)"
MAIN_TITLE="$(head -n 1 "$DATA/Menu/en/main.mnu" | tr -d '\r')"
WELCOME_PL="$(line_of "$DATA/lang/pl.lng" 20)"
MAIN_TITLE_PL="$(head -n 1 "$DATA/Menu/pl/main.mnu" | tr -d '\r')"
QUIT_PL="$(items_of "$DATA/Menu/pl/main.mnu" | sed -n 3p)"
before="$(cd "$GAME_DIR" && find . -printf '%p %s %T@\n' | sort)"

# Read-only for Wine: a user other than root loses the write permission; root, whom permissions do not
# stop, gets a read-only mount of the folder over itself.
MOUNTED=""
if [ "$(id -u)" -ne 0 ]; then
  chmod -R a-w "$GAME_DIR"
else
  mount --bind "$GAME_DIR" "$GAME_DIR" && MOUNTED=1 && mount -o remount,ro,bind "$GAME_DIR" ||
    fail "the game's folder could not be made read-only (a read-only bind mount needs the right to mount)"
fi
readonly_cleanup() {
  [ -n "$MOUNTED" ] && umount "$GAME_DIR" 2>/dev/null
  chmod -R u+w "$GAME_DIR" 2>/dev/null
  # The Wine prefix serves the tests after this one: the player's folders must not carry Polish into them.
  [ -n "${APPDATA_DIR:-}" ] && rm -rf "$APPDATA_DIR/Korvel"
  [ -n "${LOCAL_DIR:-}" ] && rm -rf "$LOCAL_DIR/Korvel"
  wine_cleanup
}
trap readonly_cleanup EXIT
touch "$GAME_DIR/probe" 2>/dev/null && fail "the game's folder can still be written"

# The player's folders, as the game sees them.
win_var() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
APPDATA_DIR="$(wine winepath -u "$(win_var APPDATA)" 2>/dev/null | tr -d '\r')"
LOCAL_DIR="$(wine winepath -u "$(win_var LOCALAPPDATA)" 2>/dev/null | tr -d '\r')"
[ -d "$APPDATA_DIR" ] && [ -d "$LOCAL_DIR" ] || fail "no AppData folders in the Wine prefix ($APPDATA_DIR, $LOCAL_DIR)"
rm -rf "$APPDATA_DIR/Korvel" "$LOCAL_DIR/Korvel"

export KORVEL_ENABLE_LOGS=1
start_display
start_wine_game first "$GAME_DIR/korvel.exe"
wait_title first "$WELCOME" 90  # start-up includes the update check
press first Return
wait_title first "$MAIN_TITLE" 20
press_until first "Language" Down
press first Return
wait_title first "Please select a language" 10
press first Down
wait_title first "Polski" 10
press first Return
wait_title first "$MAIN_TITLE_PL" 15
press_until first "$QUIT_PL" Down
press first Return
status=0
wait_game_exit first 30 || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after quitting"
[ -f "$APPDATA_DIR/Korvel/config.dat" ] || fail "no config.dat in %APPDATA%\\Korvel: $(ls -la "$APPDATA_DIR" 2>&1)"
[ -e "$WORK/first.cwd/config.dat" ] && fail "config.dat was written into the working folder"
[ -s "$LOCAL_DIR/Korvel/zt_diag.log" ] || fail "no zt_diag.log in %LOCALAPPDATA%\\Korvel: $(ls -la "$LOCAL_DIR/Korvel" 2>&1)"
[ -e "$WORK/first.cwd/zt_diag.log" ] && fail "the log was written into the working folder"

start_wine_game second "$GAME_DIR/korvel.exe"
wait_title second "$WELCOME_PL" 90
titles_of second | grep -qxF -- "$WELCOME" && fail "the second start greeted in English"
press second Return
wait_title second "$MAIN_TITLE_PL" 20
press_until second "$QUIT_PL" Down
press second Return
status=0
wait_game_exit second 30 || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after quitting the second time"
after="$(cd "$GAME_DIR" && find . -printf '%p %s %T@\n' | sort)"
[ "$before" = "$after" ] || fail "the game's folder changed: $(diff <(echo "$before") <(echo "$after") | head)"
echo "PASS"
