#!/usr/bin/env bash
# With no screen reader running, the Windows game speaks with a SAPI voice: a stand-in voice (SAPI's
# SpVoice class) records the welcome, a menu walk and a match to its verdict, every message the title
# said, in order and once, each spoken asynchronously; keys purge what it is saying.
# Usage: test_wine_speech_sapi.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
. "$(dirname "$0")/speech_lib.sh" "$1" "$2" "$3"

GAME_DIR="$WORK/Gry Michała"
unpack "$GAME_DIR"
# The display first: the Wine processes the registration starts must have the one the game gets.
start_display
register_jaws  # installed but not running: not used
register_sapi
install_uia "$GAME_DIR"
start_wine_game bot "$GAME_DIR/korvel.exe"
play_to_verdict bot "$GAME_DIR"
check_channel bot sapi
channel_log_has $'^(Purge|Speak\tasync\+purge\t)' "no key purged the voice"
if grep -E $'^Speak\t' "$CHANNEL_LOG" | grep -qvE $'^Speak\tasync'; then
  fail "a message was spoken synchronously: $(grep -E $'^Speak\t' "$CHANNEL_LOG" | grep -vE $'^Speak\tasync' | head -n 2)"
fi
if grep -qE '^(SayString|Notify|StopString)' "$CHANNEL_LOG"; then
  fail "another channel spoke as well: $(grep -E '^(SayString|Notify|StopString)' "$CHANNEL_LOG" | head -n 3)"
fi
echo "PASS"
