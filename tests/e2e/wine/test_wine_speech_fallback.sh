#!/usr/bin/env bash
# A channel that fails gives way for the run: the stand-in JAWS refuses every call after its first few
# messages, and UI Automation's notifications take over from the very message JAWS refused, so that the
# two together said every message the title said, in order and once, through the verdict. The game's
# log names the failure once.
# Usage: test_wine_speech_fallback.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
. "$(dirname "$0")/speech_lib.sh" "$1" "$2" "$3"

GAME_DIR="$WORK/Gry Michała"
unpack "$GAME_DIR"
start_display
register_jaws
install_uia "$GAME_DIR"
export KORVEL_STANDIN_JAWS_FAILS_AFTER=4
start_reader jfw.exe JFWUI2 "JAWS"
start_wine_game bot "$GAME_DIR/korvel.exe"
play_to_verdict bot "$GAME_DIR"
check_channel bot jaws+uia
[ "$(grep -cE $'^SayString\t' "$CHANNEL_LOG")" -eq 4 ] || fail "JAWS did not say exactly its first 4 messages"
channel_log_has 'refused' "the stand-in JAWS never refused"
channel_log_has $'^Notify\t' "UI Automation did not take over"
[ "$(grep -ac "speech: JAWS failed" "$GAME_DIR/zt_diag.log")" -eq 1 ] ||
  { game_speech_log; fail "the failure of JAWS was not logged exactly once"; }
# One refused call, and JAWS is never asked again.
[ "$(grep -c 'refused' "$CHANNEL_LOG")" -eq 1 ] || fail "JAWS was asked again after it failed: $(grep refused "$CHANNEL_LOG")"
awk '/refused/ { gone = 1; next } gone && /^(SayString|StopString)/ { exit 1 }' "$CHANNEL_LOG" ||
  fail "JAWS was used after it failed"
echo "PASS"
