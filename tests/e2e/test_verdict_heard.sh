#!/usr/bin/env bash
# The verdict is heard: a short match against the computer at Impossible, the stroke key pressed every
# 0.4 s as a player keeps trying, ends with the verdict standing as the title for at least its hold time,
# and no serve notice comes between the last score line and the verdict.
. "$(dirname "$0")/lib.sh" "$1" "$2"
ASSETS="$SRC/assets"
MAIN_MNU="$ASSETS/Menu/en/main.mnu"
[ -f "$MAIN_MNU" ] || fail "no shipped main menu file at $MAIN_MNU"
line_of() { sed -n "${2}p" "$1" | tr -d '\r' | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }
EN="$ASSETS/lang/en.lng"
start_display

mkdir -p "$WORK/bot"
for d in Sounds lang Menu; do ln -s "$ASSETS/$d" "$WORK/bot/$d"; done
KORVEL_TITLE_TIMES="$WORK/bot.times" start_named_game bot
MAIN_TITLE="$(head -n 1 "$MAIN_MNU" | tr -d '\r')"
FILE_ITEMS="$(tail -n +2 "$MAIN_MNU" | tr -d '\r' | grep -cv '^[[:space:]]*$')"

wait_title bot "Welcome to Korvel!" 60  # start-up includes the update check
press bot Return
wait_title bot "$MAIN_TITLE" 10
for _ in $(seq 1 "$FILE_ITEMS"); do press bot Down; done
wait_title bot "Play vs Bot" 10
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
wait_title bot "$(line_of "$EN" 15)" 10
stroke_until_said bot 150 "$(line_of "$EN" 16)" "$(line_of "$EN" 17)"
wait_final_score bot "$(line_of "$EN" 16)" "$(line_of "$EN" 17)"
verdict_heard bot "$(line_of "$EN" 14)" "$(line_of "$EN" 15)" "$(line_of "$EN" 16)" "$(line_of "$EN" 17)"
running bot || fail "the game ended"
echo "PASS"
