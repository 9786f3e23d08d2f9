#!/usr/bin/env bash
# The verdict is heard in the Windows game too: a short match against the computer at Impossible, the
# stroke key pressed every 0.4 s, ends with the verdict standing as the title for at least its hold time,
# and no serve notice comes between the last score line and the verdict.
# Usage: test_wine_verdict.sh LINUX_BUILD_DIR SOURCE_DIR ZIP
. "$(dirname "$0")/lib.sh" "$1" "$2" "$3"

GAME_DIR="$WORK/Gry Michała"
unpack "$GAME_DIR"
DATA="$GAME_DIR/_internal"
line_of() { sed -n "${2}p" "$1" | tr -d '\r' | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }
EN="$DATA/lang/en.lng"
MAIN_TITLE="$(head -n 1 "$DATA/Menu/en/main.mnu" | tr -d '\r')"

start_display
start_wine_game bot "$GAME_DIR/korvel.exe"
wait_title bot "$(line_of "$EN" 20)" 90  # start-up includes the update check
press bot Return
wait_title bot "$MAIN_TITLE" 20
press_until bot "Play vs Bot" Down
press bot Return
wait_title bot "Match Mode" 10
press bot Return  # Short
wait_title bot "Difficulty" 10
# Down until the last level is read (a key pressed while the menu still speaks may not be seen).
for _ in $(seq 1 12); do
  titles_of bot | grep -qxF "Impossible" && break
  press bot Down
  sleep 0.5
done
wait_title bot "Impossible" 5
press bot Return
wait_title bot "$(line_of "$EN" 15)" 20
stroke_until_said bot 150 "$(line_of "$EN" 16)" "$(line_of "$EN" 17)"
wait_final_score bot "$(line_of "$EN" 16)" "$(line_of "$EN" 17)"
verdict_heard bot "$(line_of "$EN" 14)" "$(line_of "$EN" 15)" "$(line_of "$EN" 16)" "$(line_of "$EN" 17)"
echo "PASS"
