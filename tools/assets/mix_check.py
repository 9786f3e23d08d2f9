#!/usr/bin/env python3
"""The mix at the moments where several sounds start together, measured from
the shipped files at the volumes the game plays them (every cue at 100, centred):

- every point: one of the eight goal sounds, one crowd reaction (a cheer when
  the player scores, a groan when the player misses) and one of the
  announcer's four remarks, all started at once;
- both ends of a match: the jingle, the crowd and the verdict's words.

It fails when any such sum goes over full scale (the mixer clips it), when the
words stand less than MARGIN_LU above the louder of the other two (loudest
400 ms, K-weighted), or when the goal sounds spread over more than SPREAD_LU
(by their loudest 400 ms, what meets the words at a point, or integrated).

    mix_check.py [SOUNDS_FOLDER]      (default: assets/Sounds beside tools/)
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loudness import Sound, db  # noqa: E402

MARGIN_LU = 3.0
SPREAD_LU = 4.0

GOALS = [f"Pong/Goal{i}.wav" for i in range(1, 9)]
REACTIONS = [f"Crowd/cheer{i}.wav" for i in range(1, 6)] + ["Crowd/EpicFail1.wav", "Crowd/EpicFail2.wav"]
REMARKS = [f"announcer/score{i}.wav" for i in range(1, 5)]
ENDS = [("Music/GAME_WON.wav", "Crowd/won.wav", "announcer/youwin.wav"),
        ("Music/GAME_LOST.wav", "Crowd/lost.wav", "announcer/theywin.wav")]


class Played:
    """A file as it reaches the two ears: 16-bit sample values, loudness as heard."""

    def __init__(self, folder, rel):
        s = Sound.from_wav(os.path.join(folder, rel))
        self.rel = rel
        self.rate = s.rate
        chans = [[round(v * 32768.0) for v in c] for c in s.channels]
        self.ears = chans if len(chans) == 2 else [chans[0], chans[0]]
        self.loudest = s.momentary_max() + s.as_played()
        self.integrated = s.integrated() + s.as_played()
        self.peak = s.peak()


def sum_peak(files):
    """The largest sample value of the files summed, started together."""
    peak = 0
    for ear in (0, 1):
        chans = sorted((f.ears[ear] for f in files), key=len, reverse=True)
        acc = list(chans[0])
        for c in chans[1:]:
            acc[: len(c)] = map(int.__add__, acc[: len(c)], c)
        peak = max(peak, max(acc), -min(acc))
    return peak


def dbfs(v):
    return db(v / 32768.0)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    folder = argv[0] if argv else os.path.join(here, "..", "..", "assets", "Sounds")
    names = sorted(set(GOALS + REACTIONS + REMARKS + [n for e in ENDS for n in e]))
    f = {n: Played(folder, n) for n in names}
    rates = sorted({p.rate for p in f.values()})

    print("mix check: the files (as heard, centred; loudest 400 ms / integrated, K-weighted)")
    for n in names:
        p = f[n]
        print(f"  {n:28s} {p.loudest:6.1f} / {p.integrated:6.1f} LUFS   peak {db(p.peak):6.1f} dBFS")

    cases = []  # (label, sum peak, margin of the words)
    for g in GOALS:
        for r in REACTIONS:
            for w in REMARKS:
                parts = (f[g], f[r], f[w])
                cases.append((f"{g} + {r} + {w}", sum_peak(parts), f[w].loudest - max(f[g].loudest, f[r].loudest)))
    points = len(cases)
    for jingle, crowd, words in ENDS:
        parts = (f[jingle], f[crowd], f[words])
        cases.append((f"{jingle} + {crowd} + {words}", sum_peak(parts),
                      f[words].loudest - max(f[jingle].loudest, f[crowd].loudest)))

    failures = []
    over = [c for c in cases if c[1] > 32767]
    worst_peak = max(cases, key=lambda c: c[1])
    worst_margin = min(cases, key=lambda c: c[2])
    margins = [c[2] for c in cases[:points]]
    loud = [f[g].loudest for g in GOALS]
    integ = [f[g].integrated for g in GOALS]
    spread = max(loud) - min(loud)
    spread_i = max(integ) - min(integ)

    print(f"mix check: {points} point combinations and {len(cases) - points} match ends, "
          f"at {', '.join(map(str, rates))} Hz")
    print(f"  sums over full scale: {len(over)} of {len(cases)}; largest sum {dbfs(worst_peak[1]):+.1f} dBFS"
          f" ({worst_peak[0]})")
    for c in cases[points:]:
        print(f"  match end {c[0]}: sum {dbfs(c[1]):+.1f} dBFS, words {c[2]:+.1f} LU")
    print(f"  the words above the louder of the rest: least {worst_margin[2]:+.1f} LU ({worst_margin[0]}),"
          f" median at a point {statistics.median(margins):+.1f} LU (at least {MARGIN_LU:+.1f})")
    print(f"  the goal sounds: spread {spread:.1f} LU by their loudest 400 ms, {spread_i:.1f} LU integrated"
          f" (at most {SPREAD_LU:.1f})")

    if over:
        failures.append(f"{len(over)} sums go over full scale, by up to {dbfs(worst_peak[1]):+.1f} dBFS")
    if worst_margin[2] < MARGIN_LU:
        n = sum(1 for c in cases if c[2] < MARGIN_LU)
        failures.append(f"in {n} cases the words stand less than {MARGIN_LU} LU above the rest"
                        f" (least {worst_margin[2]:+.1f} LU)")
    if spread > SPREAD_LU:
        failures.append(f"the goal sounds spread over {spread:.1f} LU (loudest 400 ms)")
    if spread_i > SPREAD_LU:
        failures.append(f"the goal sounds spread over {spread_i:.1f} LU (integrated)")
    for msg in failures:
        print(f"mix check: FAIL: {msg}", file=sys.stderr)
    if not failures:
        print("mix check: pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
