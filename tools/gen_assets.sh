#!/usr/bin/env bash
# Regenerates every sound and music file under assets/Sounds from nothing but
# Debian's sox (with libsox-fmt-all), espeak-ng, flite, vorbis-tools and python3:
#
#     tools/gen_assets.sh            # all groups
#     tools/gen_assets.sh pong voice # only some groups
#
# Groups: pong (table), crowd, voice (announcer), ui (menus, history, chat,
# updater notifications), music (tracks and jingles).
#
# The output is byte-for-byte repeatable: sox runs with a fixed random seed
# (-R) and without dither, the pseudo-random choices come from a seeded LCG in
# the script, flite and espeak-ng are deterministic, the loudness that sets each
# file's level is plain Python floating point, and oggenc gets a fixed stream
# serial.
# The texts under assets/lang and assets/Menu are written by hand, not here.
set -euo pipefail
export LC_ALL=C

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
SOUNDS="$ROOT/assets/Sounds"

for tool in sox soxi espeak-ng flite oggenc awk python3; do
    command -v "$tool" > /dev/null || {
        echo "gen_assets: '$tool' is missing; install the Debian packages sox libsox-fmt-all espeak-ng flite vorbis-tools python3" >&2
        exit 1
    }
done

# scratch space in memory when there is some: thousands of small files
scratch=${TMPDIR:-/tmp}; [[ -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm
WORK=$(mktemp -d "$scratch/korvel-assets.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# shellcheck source=assets/lib.sh
. "$HERE/assets/lib.sh"
# shellcheck source=assets/pong.sh
. "$HERE/assets/pong.sh"
# shellcheck source=assets/crowd.sh
. "$HERE/assets/crowd.sh"
# shellcheck source=assets/voice.sh
. "$HERE/assets/voice.sh"
# shellcheck source=assets/ui.sh
. "$HERE/assets/ui.sh"
# shellcheck source=assets/music.sh
. "$HERE/assets/music.sh"

groups=("$@")
(( ${#groups[@]} )) || groups=(pong crowd voice ui music)

for g in "${groups[@]}"; do
    case "$g" in
        pong|crowd|voice|ui|music) ;;
        *) die "unknown group '$g' (pong, crowd, voice, ui, music)" ;;
    esac
done

# Each group has its own scratch folder and its own seeds, so one can be
# rebuilt alone and still come out identical. Inside a group, parts run two at
# a time (PAR_JOBS).
mkdir -p "$SOUNDS"
for g in "${groups[@]}"; do
    echo "gen_assets: $g" >&2
    mkdir -p "$WORK/$g"
    ( WORK="$WORK/$g"; "gen_$g" )
done

size=$(du -sk "$ROOT/assets" | awk '{print $1}')
echo "gen_assets: done, assets take ${size} KiB" >&2
