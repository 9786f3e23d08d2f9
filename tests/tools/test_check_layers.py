#!/usr/bin/env python3
"""The layer check passes on the tree as it is, and fails, naming the file and the include, on a copy
with one include reaching up (and on one that includes SDL, or names one of SDL's keys or modifiers,
outside the platform folder)."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "tools" / "check_layers.py"


def run(src: pathlib.Path) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True, text=True)


def main() -> int:
    failures = []
    tree = run(ROOT / "src")
    if tree.returncode != 0:
        failures.append("the tree itself fails the check:\n" + tree.stderr)
    cases = [
        ("audio/volume.cpp", '#include "match/chat.h"', "audio/volume.cpp:1: includes match/chat.h: 'match' is above 'audio'"),
        ("game/ball.cpp", "#include <SDL.h>", "game/ball.cpp:1: includes SDL.h: only src/platform talks to SDL"),
        ("io/input.cpp", "int k = SDLK_ESCAPE;", "io/input.cpp:1: names SDLK_ESCAPE: SDL's keys stay in src/platform"),
        ("match/chat.cpp", "int m = KMOD_LCTRL;", "match/chat.cpp:1: names KMOD_LCTRL: SDL's keys stay in src/platform"),
        ("menus/menu_engine.cpp", "int s = SDL_SCANCODE_A;", "menus/menu_engine.cpp:1: names SDL_SCANCODE_A: SDL's keys"),
    ]
    for rel, line, expected in cases:
        with tempfile.TemporaryDirectory() as tmp:
            src = pathlib.Path(tmp) / "src"
            shutil.copytree(ROOT / "src", src)
            target = src / rel
            target.write_text(line + "\n" + target.read_text(encoding="utf-8"), encoding="utf-8")
            r = run(src)
            if r.returncode != 1 or expected not in r.stderr:
                failures.append(f"{rel} with {line}: status {r.returncode}, said:\n{r.stderr}")
    for f in failures:
        print("FAIL: " + f)
    if not failures:
        print("PASS")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
