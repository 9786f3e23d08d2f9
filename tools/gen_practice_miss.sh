#!/usr/bin/env bash
# The soft miss of practice (assets/Sounds/Pong/miss.wav): a stroke that finds no ball. A short, quiet
# puff of air, well below the stroke it stands in for, so that it tells "nothing there" without
# sounding like a hit. Made apart from tools/gen_assets.sh and, like it, byte-for-byte repeatable
# (sox's fixed random seed, no dither).
#
#     tools/gen_practice_miss.sh
set -euo pipefail
export LC_ALL=C
command -v sox > /dev/null || { echo "gen_practice_miss: install sox" >&2; exit 1; }
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$ROOT/assets/Sounds/Pong/miss.wav"
mkdir -p "$(dirname "$out")"
# 90 ms of band-limited noise, quickly in and slowly out, with a little downward sweep of its centre.
sox -R -D -n -r 44100 -c 1 -b 16 -e signed-integer "$out" \
    synth 0.09 pinknoise sinc 300-2500 bandpass 900 1.5q fade q 0.008 0.09 0.07 norm -20
echo "gen_practice_miss: wrote $out" >&2
