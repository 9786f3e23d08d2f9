#!/usr/bin/env bash
# What the striker hears while its ball waits at the far end of a network match: the game hosts (level
# 2, 21 points) under Xvfb, a scripted guest plays it through a proxy that delays every byte DELAY_MS
# each way (bench/far_end_peer.py), and every placement of the rolling sound is logged (bench/panlog.c).
# For each of the game's strokes it prints how long the ball waited at the far end, how far its sound
# moved sideways meanwhile, and, when the return came, the largest change between two frames and the
# whole change over 150 ms, in pan points (-100 left to 100 right).
#   bench/far_end_pans.sh GAME_EXE [SECONDS] [DELAY_MS]
set -u
SRC="$(cd "$(dirname "$0")/.." && pwd)"
GAME_EXE="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
SECS="${2:-120}"
DELAY="${3:-150}"
. "$SRC/tests/e2e/lib.sh" "$GAME_EXE" "$SRC"
start_display
cc -shared -fPIC -o "$WORK/panlog.so" "$SRC/bench/panlog.c" -ldl || fail "panlog.c did not build"
make_game_data "$WORK/root"
mkdir -p "$WORK/root/Sounds/Pong"
for f in Rolling Ballborder border move Hit; do
  sox -n -r 44100 -c 1 "$WORK/root/Sounds/Pong/$f.wav" synth 1 sine 440 vol 0.3 2>/dev/null || fail "sox"
done
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
VERSION="$(sed -n 's/.*kGameVersion = "\([0-9.]*\)".*/\1/p' "$SRC/src/files/settings.h")"
(cd "$WORK/root" && KORVEL_SPEECH=title SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy PANLOG="$WORK/pans.txt" \
  LD_PRELOAD="$WORK/panlog.so" exec "$GAME_EXE" --auto-host "$PORT" --auto-gamemode 3 --auto-netdiff 2 \
  >"$WORK/game.out" 2>&1) &
GAME_PID=$!
WIN=$("$XWIN" findpid "$GAME_PID" 30000) || fail "the game's window did not appear"
python3 "$SRC/bench/far_end_peer.py" "$PORT" "$DELAY" "$WORK/proto.txt" "$SECS" "$VERSION" &
PEER=$!
while kill -0 "$PEER" 2>/dev/null; do
  xdotool windowfocus "$WIN" 2>/dev/null
  xdotool key Up 2>/dev/null
  sleep 0.2
done
python3 - "$WORK" "$DELAY" <<'PY'
import statistics, sys
work, delay = sys.argv[1], float(sys.argv[2])
pans = []
for line in open(work + "/pans.txt"):
    t, l, r = (float(x) for x in line.split())
    if max(l, r) > 0:
        pans.append((t, (r - l) / max(l, r) * 100, max(l, r)))
ev = [l.split() for l in open(work + "/proto.txt")]
rows = []
for i, e in enumerate(ev):
    if e[0] != "game_stroke_at_peer":
        continue
    t0 = float(e[1]) - delay
    t1 = next((float(x[1]) for x in ev[i + 1:] if x[0] == "return_delivered"), None)
    if t1 is None or t1 > pans[-1][0] - 500:
        continue  # the run ended before this stroke came back
    seg = [p for p in pans if t0 <= p[0] <= t1 + 400]
    floor = min(p[2] for p in seg if p[0] < t1)  # at the far end the ball is at its quietest
    wait = [p for p in seg if p[0] < t1 and p[0] >= next(q[0] for q in seg if q[2] == floor)]
    moved = sum(abs(b[1] - a[1]) for a, b in zip(wait, wait[1:]))
    after = [p for p in seg if t1 - 20 <= p[0] <= t1 + 250]
    step = max((abs(b[1] - a[1]) for a, b in zip([wait[-1]] + after, after)), default=0)
    later = [p for p in seg if p[0] >= t1 + 150]
    change = abs(later[0][1] - wait[-1][1]) if later else 0
    rows.append((t1 - wait[0][0], moved, step, change))
    print("far_end: waited %5.0f ms, sideways meanwhile %5.1f; at the return: largest step between frames "
          "%5.1f, change over 150 ms %5.1f" % rows[-1])
if rows:
    far = [r for r in rows if r[3] >= 20]
    print("far_end: %d strokes; median wait %.0f ms; sideways during the wait: median %.1f, most %.1f" % (
        len(rows), statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows),
        max(r[1] for r in rows)))
    if far:
        print("far_end: %d returns that moved the sound 20 pan points or more: largest step between frames "
              "median %.1f, most %.1f" % (len(far), statistics.median(r[2] for r in far), max(r[2] for r in far)))
PY
