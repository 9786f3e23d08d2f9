#!/usr/bin/env python3
"""Keeps the folders of src/ depending one way.

Each folder may include its own headers and those of the folders below it in LAYERS, never one above:
a lower layer that must reach up offers a hook that the upper one fills in. Nothing outside
src/platform includes SDL's headers or names SDL's keys (SDLK_*, KMOD_*, SDL_SCANCODE_*): the game has
its own key names in platform/keys.h.

    tools/check_layers.py [SRC_DIR]     exit 0 when every include keeps the order; else names each one
"""
import pathlib
import re
import sys

# Bottom first. This list is the rule; the README's "How the code is laid out" explains it.
LAYERS = [
    "platform",  # the seams to the outside world: media (SDL), the operating system, file opening
    "report",    # the diagnostic log, the crash guard, the HTTPS client
    "files",     # the asset root, text and language files, the settings and their file
    "speech",    # the window title, the speech pacer, speech-dispatcher
    "audio",     # sounds, music, volumes, the mixer and its devices
    "io",        # the keyboard state and the event pump every screen runs
    "net",       # sockets, the line transport, the session's connection
    "game",      # the table: ball, paddles, computer opponent, rules, crowd, the spoken history
    "update",    # the update check and the hand-off
    "menus",     # the menu engine, typed answers and dialogs, the settings and feedback menus
    "match",     # the frame loop and what runs a match: hosting, joining, the protocol, chat, in-game menus
    "app",       # the program entry, start-up, the main menu
]

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SDL = re.compile(r"^SDL2?/|^SDL[_.]")
SDL_KEY = re.compile(r"\b(SDLK_|KMOD_|SDL_SCANCODE_)\w*")


def check(src: pathlib.Path) -> list[str]:
    rank = {name: i for i, name in enumerate(LAYERS)}
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(src)
        folder = rel.parts[0] if len(rel.parts) > 1 else None
        if folder not in rank:
            problems.append(f"{rel}: the folder '{folder}' has no place in the layer order (tools/check_layers.py)")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            key = SDL_KEY.search(line)
            if key and folder != "platform":
                problems.append(f"{rel}:{number}: names {key.group(0)}: SDL's keys stay in src/platform (platform/keys.h)")
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if SDL.match(target) and folder != "platform":
                problems.append(f"{rel}:{number}: includes {target}: only src/platform talks to SDL")
                continue
            top = target.split("/", 1)[0]
            if "/" in target and top in rank and rank[top] > rank[folder]:
                problems.append(f"{rel}:{number}: includes {target}: '{top}' is above '{folder}'")
    return problems


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    problems = check(src)
    for p in problems:
        print("layers: " + p, file=sys.stderr)
    if problems:
        print(f"layers: {len(problems)} include(s) against the order " + " < ".join(LAYERS), file=sys.stderr)
        return 1
    print("layers: every include keeps the order " + " < ".join(LAYERS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
