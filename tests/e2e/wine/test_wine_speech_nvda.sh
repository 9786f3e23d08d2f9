#!/usr/bin/env bash
# With NVDA running, the Windows game speaks through its title alone, which NVDA reads: with JAWS's
# object, a SAPI voice and UI Automation all there, none of them is given a word, so nothing is heard
# twice.
# Usage: test_wine_speech_nvda.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
. "$(dirname "$0")/speech_lib.sh" "$1" "$2" "$3"

GAME_DIR="$WORK/Gry Michała"
unpack "$GAME_DIR"
# The display first: the Wine processes the registration starts must have the one the game gets.
start_display
register_jaws
register_sapi
install_uia "$GAME_DIR"
start_reader nvda.exe wxWindowClassNR "NVDA"
start_wine_game bot "$GAME_DIR/korvel.exe"
DATA="$GAME_DIR/_internal"
wait_title bot "$(line_of "$DATA/lang/en.lng" 20)" 90
press bot Return
wait_title bot "$(head -n 1 "$DATA/Menu/en/main.mnu" | tr -d '\r')" 20
press_until bot "Play vs Bot" Down
press bot Return
wait_title bot "Match Mode" 10
sleep 1
grep -aq "speech: found .*NVDA on" "$GAME_DIR/zt_diag.log" || { game_speech_log; fail "the game did not find NVDA"; }
grep -aq "speech: through the window title" "$GAME_DIR/zt_diag.log" || { game_speech_log; fail "the title is not the channel"; }
if [ -s "$CHANNEL_LOG" ]; then
  fail "a channel other than the title was used with NVDA: $(head -n 5 "$CHANNEL_LOG")"
fi
echo "PASS"
