#!/usr/bin/env bash
# With Narrator running, the Windows game raises UI Automation notifications from its window: a stand-in
# UI Automation library, loaded in place of Wine's, records the welcome, a menu walk and a match to its
# verdict, every message the title said, in order and once. The window gives UI Automation its provider
# (WM_GETOBJECT), whose name stays "Korvel" so that the changing title is not read as well; news no key
# can bring back (the verdict) queues, the rest replaces what came before.
# Usage: test_wine_speech_uia.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
. "$(dirname "$0")/speech_lib.sh" "$1" "$2" "$3"

GAME_DIR="$WORK/Gry Michała"
unpack "$GAME_DIR"
# The display first: the Wine processes the registration starts must have the one the game gets.
start_display
register_jaws  # installed but not running: not used
register_sapi
install_uia "$GAME_DIR"
start_reader Narrator.exe NarratorStandIn "Narrator"
start_wine_game bot "$GAME_DIR/korvel.exe"
play_to_verdict bot "$GAME_DIR"
check_channel bot uia
channel_log_has $'^Provider\tKorvel$' "the window gave UI Automation no provider named Korvel"
channel_log_has $'^Notify\tMostRecent\tKorvel.Message\t' "no message replaced the one before"
EN="$GAME_DIR/_internal/lang/en.lng"
verdicts="$(line_of "$EN" 16)|$(line_of "$EN" 17)"
grep -E $'^Notify\t' "$CHANNEL_LOG" | grep -E -- "$verdicts" | grep -qE $'^Notify\tAll\tKorvel.News\t' ||
  fail "the verdict did not queue as news ($(grep -E -- "$verdicts" "$CHANNEL_LOG"))"
if grep -qE '^(SayString|Speak|StopString)' "$CHANNEL_LOG"; then
  fail "another channel spoke as well: $(grep -E '^(SayString|Speak|StopString)' "$CHANNEL_LOG" | head -n 3)"
fi
echo "PASS"
