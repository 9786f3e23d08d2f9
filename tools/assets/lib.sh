# Shared helpers for gen_assets.sh: sourced, not run.
#
# Every sound the game loads whole is rendered at the mixer's rate, 44.1 kHz,
# so none is converted at load. The music tracks, which the mixer streams
# (converting as it plays, across the loop too), stay at 22.05 kHz
# (TRACK_RATE): nothing in them needs more, and at twice the rate they would
# not fit the set's 25 MB. Intermediate files are 32-bit float WAV, so that
# quiet layers keep their detail through many passes; only final() writes the
# 16-bit files that ship. sox runs with -R (repeatable random numbers, so noise
# is the same on every run) and -D (no dither).

RATE=44100
TRACK_RATE=22050
ASSET_TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SOXQ=(sox -R -D -V2)
FLT=(-e floating-point -b 32)
# sox clips at full scale inside its effects chain, float files or not, so
# every synthesised layer starts 20 dB down and the mixes never come near 0 dB;
# final() sets the real level. A clipping warning stops the build.
HEADROOM=(vol -20dB)

die() { echo "gen_assets: $*" >&2; exit 1; }

# sx ARGS...                   run sox; fail on errors and on any clipping
# (no command substitution here: every fork counts when sox runs thousands
# of times)
sx() {
    if ! "${SOXQ[@]}" "$@" 2> "$WORK/sx.err" > /dev/null; then
        cat "$WORK/sx.err" >&2; die "sox failed: sox $*"
    fi
    local err=""
    IFS= read -r -d '' err < "$WORK/sx.err" || true
    if [[ $err == *clipped* ]]; then
        echo "$err" >&2; die "clipping in: sox $*"
    fi
}

# --- deterministic pseudo-random numbers -----------------------------------
# A plain LCG in shell arithmetic, so the numbers do not depend on the awk or
# bash implementation. rnd N sets RN to 0..N-1; rnd_range A B sets RN to A..B.
RNG_STATE=1
seed() { RNG_STATE=$1; }
rnd() {
    RNG_STATE=$(( (RNG_STATE * 1103515245 + 12345) % 2147483648 ))
    RN=$(( (RNG_STATE >> 8) % $1 ))
}
rnd_range() { rnd $(( $2 - $1 + 1 )); RN=$(( RN + $1 )); }

# Fixed-point helpers for sox arguments: centi 1234 -> 12.34, milli 1234 -> 1.234
centi() { local v=$1 s=""; (( v < 0 )) && { s=-; v=$(( -v )); }; printf '%s%d.%02d' "$s" $(( v / 100 )) $(( v % 100 )); }
milli() { local v=$1 s=""; (( v < 0 )) && { s=-; v=$(( -v )); }; printf '%s%d.%03d' "$s" $(( v / 1000 )) $(( v % 1000 )); }
# the same into a variable, without a subshell: centi_v VAR 1234
centi_v() { local v=$2 s=""; (( v < 0 )) && { s=-; v=$(( -v )); }; printf -v "$1" '%s%d.%02d' "$s" $(( v / 100 )) $(( v % 100 )); }
milli_v() { local v=$2 s=""; (( v < 0 )) && { s=-; v=$(( -v )); }; printf -v "$1" '%s%d.%03d' "$s" $(( v / 1000 )) $(( v % 1000 )); }

# --- temp files -------------------------------------------------------------
# tmpf sets TF to a fresh scratch file name. Helpers that take an output name
# may call tmpf themselves, so callers copy TF into a variable of their own
# before calling one: tmpf; x=$TF; helper "$x" ...
TMPN=0
tmpf() { TMPN=$(( TMPN + 1 )); TF="$WORK/t$TMPN.wav"; }

# --- generation primitives --------------------------------------------------
# gen OUT CHANNELS EFFECT...   synthesise from nothing
# The headroom goes in right after the synth stages, before any filter.
gen() {
    local out=$1 ch=$2; shift 2
    local args=() done=0 a
    for a in "$@"; do
        if (( ! done )); then
            case "$a" in
                sinc|equalizer|vol|fade|bandpass|bandreject|band|highpass|lowpass|tremolo|overdrive|pad|trim|\
                reverb|pitch|tempo|gain|remix|chorus|echo|echos|delay|speed|phaser|flanger|compand|bass|treble|\
                reverse|repeat|allpass|biquad|contrast|dcshift)
                    args+=("${HEADROOM[@]}"); done=1 ;;
            esac
        fi
        args+=("$a")
    done
    (( done )) || args+=("${HEADROOM[@]}")
    sx -r "$RATE" -c "$ch" -n "${FLT[@]}" "$out" "${args[@]}"
}
# fx IN OUT EFFECT...          process a file
fx() { local in=$1 out=$2; shift 2; sx "$in" "${FLT[@]}" "$out" "$@"; }
# silence OUT SAMPLES [CHANNELS]
silence() { gen "$1" "${3:-1}" trim 0 "${2}s"; }

# mix OUT IN...                sum the inputs at unity gain (aligned at 0)
mix() {
    local out=$1; shift
    if (( $# == 1 )); then fx "$1" "$out"; return; fi
    local args=() f
    for f in "$@"; do args+=(-v 1 "$f"); done
    sx -m "${args[@]}" "${FLT[@]}" "$out"
}

# cat_files OUT IN...          concatenate, in batches so argument lists stay short
cat_files() {
    local out=$1; shift
    if (( $# == 1 )); then fx "$1" "$out"; return; fi
    if (( $# <= 200 )); then sx "$@" "${FLT[@]}" "$out"; return; fi
    local parts=() batch=()
    while (( $# )); do
        batch+=("$1"); shift
        if (( ${#batch[@]} == 200 )); then tmpf; sx "${batch[@]}" "${FLT[@]}" "$TF"; parts+=("$TF"); batch=(); fi
    done
    if (( ${#batch[@]} )); then local last; tmpf; last=$TF; cat_files "$last" "${batch[@]}"; parts+=("$last"); fi
    cat_files "$out" "${parts[@]}"
}

# place OUT SPEC...            SPEC is FILE@START_SAMPLES@GAIN_DB; overlapping
# events are padded to their start and summed.
place() {
    local out=$1; shift
    local padded=() part f st g
    for part in "$@"; do
        IFS=@ read -r f st g <<< "$part"
        tmpf; fx "$f" "$TF" pad "${st}s" 0 vol "${g}dB"; padded+=("$TF")
    done
    mix_many "$out" "${padded[@]}"
}

# mix_many OUT IN...           mix any number of files in groups of 24
mix_many() {
    local out=$1; shift
    if (( $# <= 24 )); then mix "$out" "$@"; return; fi
    local parts=() batch=()
    while (( $# )); do
        batch+=("$1"); shift
        if (( ${#batch[@]} == 24 )); then tmpf; mix "$TF" "${batch[@]}"; parts+=("$TF"); batch=(); fi
    done
    if (( ${#batch[@]} )); then tmpf; mix "$TF" "${batch[@]}"; parts+=("$TF"); fi
    mix_many "$out" "${parts[@]}"
}

# samples_of FILE
samples_of() { soxi -s "$1"; }

# noise_slice OUT TYPE SAMPLES EFFECT...
# sox -R gives every noise generator the same seed, so two calls make the very
# same noise. Events that should differ take a slice at a random offset of one
# long noise render instead (TYPE is whitenoise or pinknoise).
noise_slice() {
    local out=$1 type=$2 n=$3; shift 3
    local src="$WORK/src_$type.wav"
    [[ -f $src ]] || gen "$src" 1 synth 60 "$type"
    rnd $(( 60 * RATE - n )); local off=$RN
    fx "$src" "$out" trim "${off}s" "${n}s" "$@"
}

# --- loops --------------------------------------------------------------------
# wrap IN OUT L                fold everything after sample L back onto the
# start: a render of one period plus its ring-out becomes a seamless loop of
# exactly L samples (the ring-out of the last bar sounds over the first, as it
# would when the loop repeats).
wrap() {
    local in=$1 out=$2 len=$3 n
    n=$(samples_of "$in")
    (( n >= len )) || die "wrap: $in is shorter than the loop"
    (( n - len <= len )) || die "wrap: ring-out of $in is longer than the loop"
    if (( n == len )); then fx "$in" "$out"; return; fi
    local h t
    tmpf; h=$TF; fx "$in" "$h" trim 0 "${len}s"
    tmpf; t=$TF; fx "$in" "$t" trim "${len}s"
    mix "$out" "$h" "$t"
}

# loop_noise IN OUT L X        IN holds L+X samples of a steady texture; an
# equal-power crossfade of its last X samples into its first X gives a loop of
# L samples with no seam.
loop_noise() {
    local in=$1 out=$2 len=$3 x=$4
    tmpf; fx "$in" "$TF" trim 0 "$(( len + x ))s" fade q "${x}s" -0 "${x}s"
    wrap "$TF" "$out" "$len"
}

# filter_loop IN OUT L EFFECT...  filter a loop without a seam: the filters
# run over two copies back to back and the second is kept, whose start has
# already heard the end of the first
filter_loop() {
    local in=$1 out=$2 len=$3; shift 3
    local d; tmpf; d=$TF; sx "$in" "$in" "${FLT[@]}" "$d" "$@"
    fx "$d" "$out" trim "${len}s" "${len}s"
}

# --- shapes -------------------------------------------------------------------
# Percussive tone: an exponential decay of DB decibels over the whole length,
# with the peak ATTACK percent into it. tone OUT MS TYPE FREQ DB [ATTACK]
tone() {
    local out=$1 ms=$2 type=$3 freq=$4 db=$5 att=${6:-1}
    local len=$(( ms * RATE / 1000 ))
    # the exp envelope has one period over the note: frequency = 1 / length
    local hz; hz=$(milli $(( 1000000 / ms )))
    gen "$out" 1 synth "${len}s" "$type" "$freq" synth exp amod "$hz" 0 0 "$att" "$(( db / 2 ))" fade t 0 -0 "$(( 3 * RATE / 1000 ))s"
}

# --- final output -------------------------------------------------------------
# Every file is set by its loudness as the ear weighs it (BS.1770 integrated,
# K-weighted, tools/assets/loudness.py), not by its peak: a peak says little
# about how loud a whistle, a voice or a crowd sounds, and the sounds that the
# game starts together must stand in a known order. The targets per group:
LUFS_GOAL=-23      # the eight goal sounds, by their loudest 400 ms (about -24 integrated)
LUFS_CROWD=-27     # the crowd's reactions to a point and to a match's end
LUFS_WORDS=-17     # the announcer: above the goal sound and the crowd at once
LUFS_JINGLE=-25    # the won and lost jingles, under the verdict's words
# The murmur plays at full volume all match long, the chant from a tenth of
# its volume at the serve up to full in a long rally; the rolling ball must
# stay above both, so the chant stands out of the murmur by the murmur's
# being low, not by the chant's being loud.
LUFS_MURMUR=-44
LUFS_CHANT=-32.2
PEAK_MAX=-1        # no file comes nearer to full scale than this

# final IN REL LUFS [PEAK_DB [loudest]]
# Writes assets/Sounds/REL as 16-bit PCM (an .ogg is encoded from that),
# scaled linearly so that its integrated loudness (with "loudest": its loudest
# 400 ms, for short sounds that decay, like a bell) is LUFS; if that would put
# the peak above PEAK_DB (default PEAK_MAX), the peak sets the level instead.
# Linear scaling keeps loops seamless.
final() {
    local in=$1 rel=$2 lufs=$3 peak=${4:-$PEAK_MAX} how=${5:-} out="$SOUNDS/$2"
    mkdir -p "$(dirname "$out")"
    local ch g
    ch=$(soxi -c "$in")
    g=$("${SOXQ[@]}" "$in" -t raw -e floating-point -b 32 - |
        python3 "$ASSET_TOOLS/loudness.py" --raw "$ch" "$RATE" --gain "$lufs" "$peak" $how) || die "final: loudness of $rel"
    case "$rel" in
        *.wav) sx "$in" -b 16 -e signed-integer -r "$RATE" "$out" vol "${g}dB" ;;
        *.ogg)
            tmpf; sx "$in" -b 16 -e signed-integer -r "$RATE" "$TF" vol "${g}dB"
            oggenc -Q -q 4 --serial 20240601 -o "$out" "$TF" ;;
        *) die "final: unknown extension in $rel" ;;
    esac
}

# --- running parts side by side -----------------------------------------------
# par NAME COMMAND...          run COMMAND in the background in a scratch
# folder of its own, at most PAR_JOBS at a time. It inherits the random
# generator's state at the moment it starts, so what it makes does not depend
# on what runs beside it.
# par_wait                     wait for all of them; fail if any failed.
PAR_JOBS=${PAR_JOBS:-2}
PAR_NAMES=()
par() {
    local name=$1; shift
    mkdir -p "$WORK/$name"
    while (( $(jobs -rp | wc -l) >= PAR_JOBS )); do wait -n || true; done
    (
        trap 'echo $? > "$WORK.rc"' EXIT
        WORK="$WORK/$name"; TMPN=0
        "$@"
    ) > "$WORK/$name.log" 2>&1 &
    PAR_NAMES+=("$name")
}
par_wait() {
    local n bad=0
    wait
    for n in "${PAR_NAMES[@]}"; do
        if [[ "$(cat "$WORK/$n.rc" 2> /dev/null)" != 0 ]]; then
            echo "gen_assets: part $n failed:" >&2
            cat "$WORK/$n.log" >&2
            bad=1
        fi
    done
    PAR_NAMES=()
    (( bad == 0 )) || die "some parts failed"
}
