#!/usr/bin/env python3
"""Checks that a speech channel said what the window title said: every message, in order, each once.

    speech_check.py TITLES CHANNEL_LOG jaws|uia|sapi|jaws+uia

(jaws+uia: JAWS's object until it failed, then the notifications that took over, as one channel.)

TITLES is the title watcher's file (one title a line, ending "|"); CHANNEL_LOG the stand-in's. The watcher
reads the title when told it changed, so a title replaced at once may be read twice as the one after it:
such repeats (a title is never set twice in a row, the game alternates a trailing blank) count as the
events they are, and the check is that the channel was given as many messages as the title had, from the
first one the watcher saw, with every title the watcher read among them in the same order.
"""
import sys


def channel_texts(path, kind):
    texts = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if "jaws" in kind and parts[0] == "SayString" and len(parts) >= 3:
                texts.append(parts[2])
            elif "uia" in kind and parts[0] == "Notify" and len(parts) >= 4:
                texts.append(parts[3])
            elif kind == "sapi" and parts[0] == "Speak" and len(parts) >= 3:
                texts.append(parts[2])
    return texts


def main():
    titles_path, log_path, kind = sys.argv[1:4]
    with open(titles_path, encoding="utf-8", errors="replace") as f:
        raw = [line.rstrip("\n").removesuffix("|") for line in f]
    while raw and raw[0].rstrip(" ") == "Korvel":
        raw.pop(0)  # the window's own title, before the game said anything
    events = len(raw)
    seen = []
    for i, t in enumerate(raw):
        if i == 0 or t != raw[i - 1]:
            seen.append(t.rstrip(" "))
    said = channel_texts(log_path, kind)
    if not seen:
        print("the watcher saw no title")
        return 1
    try:
        start = said.index(seen[0])
    except ValueError:
        print(f"the channel never said the first title {seen[0]!r}; it said {said[:20]!r}")
        return 1
    said = said[start:]
    j = 0
    for t in seen:
        while j < len(said) and said[j] != t:
            j += 1
        if j == len(said):
            print(f"the title said {t!r}, the channel did not (in order)")
            print("channel:", said)
            return 1
        j += 1
    if len(said) != events:
        print(f"the title changed {events} times, the channel was given {len(said)} messages")
        for k in range(max(len(said), len(raw))):
            a = raw[k].rstrip(" ") if k < len(raw) else ""
            b = said[k] if k < len(said) else ""
            print(f"  {'  ' if a == b else '!='} title {a!r:50} channel {b!r}")
        return 1
    print(f"{kind}: {len(said)} messages, the same as the title's, in order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
