#!/usr/bin/env bash
# The Windows game from the zip, unpacked into a folder with Polish letters and run by Wine: the loading
# line, the welcome and the main menu; a short match against the easiest computer opponent up to the
# serve; Escape back to the main menu; Polish chosen in the language menu; Quit with status 0. Started
# again, it greets in Polish: the settings were kept in config.dat beside korvel.exe.
# Usage: test_wine_play.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
. "$(dirname "$0")/lib.sh" "$1" "$2" "$3"

GAME_DIR="$WORK/Gry Michała"
unpack "$GAME_DIR"
DATA="$GAME_DIR/_internal"
line_of() { sed -n "${2}p" "$1" | tr -d '\r' | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }
items_of() { tail -n +2 "$1" | tr -d '\r' | grep -v '^[[:space:]]*$'; }
LOADING="$(line_of "$DATA/lang/en.lng" 1)"
WELCOME="$(line_of "$DATA/lang/en.lng" 20)"
SERVE_LINE="$(line_of "$DATA/lang/en.lng" 15)"
MAIN_TITLE="$(head -n 1 "$DATA/Menu/en/main.mnu" | tr -d '\r')"
WELCOME_PL="$(line_of "$DATA/lang/pl.lng" 20)"
MAIN_TITLE_PL="$(head -n 1 "$DATA/Menu/pl/main.mnu" | tr -d '\r')"
QUIT_PL="$(items_of "$DATA/Menu/pl/main.mnu" | sed -n 3p)"

start_display
start_wine_game first "$GAME_DIR/korvel.exe"
wait_title first "$WELCOME" 90  # start-up includes the update check
titles_of first | grep -qxF -- "$LOADING" || fail "the loading line \"$LOADING\" was not spoken before the welcome"
press first Return
wait_title first "$MAIN_TITLE" 20

# Down until the item is read (a key pressed while the game still speaks its menu may not be seen, and
# the menu wraps around).
press_until first "Play vs Bot" Down
press first Return
wait_title first "Match Mode" 10
press first Return  # Short
wait_title first "Match mode: Short (7)" 10
wait_title first "Difficulty" 10
press first Return  # Easy
[ -n "$SERVE_LINE" ] && wait_title first "$SERVE_LINE" 20

press_until first "$MAIN_TITLE" Escape


# Language, then Polski (the second item of the English language menu).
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
[ -f "$GAME_DIR/config.dat" ] || fail "no config.dat beside korvel.exe: $(ls "$GAME_DIR")"
[ -e "$WORK/first.cwd/config.dat" ] && fail "config.dat was written into the working folder"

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
echo "PASS"
