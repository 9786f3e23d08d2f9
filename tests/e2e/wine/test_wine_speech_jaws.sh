#!/usr/bin/env bash
# With JAWS running, the Windows game speaks through JAWS's automation object: a stand-in JAWS (its
# window and its "FreedomSci.JawsApi" object) hears the welcome, a menu walk and a match to its verdict,
# every message the title said, in order and once; keys cut it short (StopString); the SAPI voice and
# UI Automation, though there, say nothing.
# Usage: test_wine_speech_jaws.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
. "$(dirname "$0")/speech_lib.sh" "$1" "$2" "$3"

GAME_DIR="$WORK/Gry Michała"
unpack "$GAME_DIR"
# The display first: the Wine processes the registration starts must have the one the game gets.
start_display
register_jaws
register_sapi
install_uia "$GAME_DIR"
start_reader jfw.exe JFWUI2 "JAWS"
start_wine_game bot "$GAME_DIR/korvel.exe"
play_to_verdict bot "$GAME_DIR"
check_channel bot jaws
channel_log_has $'^(StopString$|SayString\t1\t)' "no key cut JAWS short"
if grep -qE '^(Notify|Speak)' "$CHANNEL_LOG"; then
  fail "another channel spoke as well as JAWS: $(grep -E '^(Notify|Speak)' "$CHANNEL_LOG" | head -n 3)"
fi
echo "PASS"
