#!/usr/bin/env python3
"""Waits for a title the way a listener waits for it: behind whatever the game is still saying.

    paced_wait.py TIMES MARGIN_MS CAP_S title TEXT
    paced_wait.py TIMES MARGIN_MS CAP_S matching REGEX
    paced_wait.py TIMES MARGIN_MS CAP_S score-after TEXT...

TIMES is a game's timed title log (milliseconds of the monotonic clock, a tab, the title and "|").
`title` waits until TEXT has been said; `matching` until a whole title matches REGEX; `score-after` until a score line follows the first of the TEXTs.

The game lets a title out only when the one before it has stood its reading time (45 ms a character,
300 to 2000 ms), so a fixed wait races it: a line queued behind a long one comes late on any machine. The
wait here allows, from the later of its own start and the moment the last title said so far has been read,
MARGIN_MS more; every title said meanwhile moves that moment on. CAP_S bounds the whole wait. On failure
it prints the last titles with their times.
"""
import re
import sys
import time

SCORE = re.compile(r"^[^:]+: [0-9]+ .* [0-9]+$")


def now_ms():
    return int(time.monotonic() * 1000)


def hold_ms(text):
    return min(max(len(text) * 45, 300), 2000)


def read_titles(path):
    titles = []
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                stamp, _, title = line.rstrip("\n").partition("\t")
                if not stamp.isdigit():
                    continue
                if title.endswith("|"):
                    title = title[:-1]
                if title.endswith(" "):
                    title = title[:-1]
                titles.append((int(stamp), title))
    except FileNotFoundError:
        pass
    return titles


def found(titles, mode, texts):
    if mode == "title":
        return any(t == texts[0] for _, t in titles)
    if mode == "matching":
        return any(re.fullmatch(texts[0], t) for _, t in titles)
    for i, (_, t) in enumerate(titles):
        if t in texts:
            return any(SCORE.match(u) for _, u in titles[i + 1:])
    return False


def main():
    if len(sys.argv) < 6 or sys.argv[4] not in ("title", "matching", "score-after"):
        print(__doc__)
        sys.exit(2)
    path, margin, cap, mode, texts = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4], sys.argv[5:]
    start = now_ms()
    while True:
        titles = read_titles(path)
        if found(titles, mode, texts):
            return
        free_at = start
        if titles:
            free_at = max(free_at, titles[-1][0] + hold_ms(titles[-1][1]))
        t = now_ms()
        if t > free_at + margin or t > start + cap * 1000:
            what = texts[0] if mode != "score-after" else "a score line after " + " or ".join(texts)
            print("not said: %s (waited %d ms; %d ms after the last title could be read)"
                  % (what, t - start, t - free_at), file=sys.stderr)
            for ms, title in titles[-12:]:
                print("  %+7d ms  %s" % (ms - start, title), file=sys.stderr)
            sys.exit(1)
        time.sleep(0.05)


if __name__ == "__main__":
    main()
