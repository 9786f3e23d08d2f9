# Music: four looping tracks, the updater's download loop and the two match
# jingles, all from sox's synthesiser. Sourced by gen_assets.sh after lib.sh.
#
# A track is written as voices, each a list of NOTE:EIGHTHS tokens (NOTE is a
# note name like C4 or F#3, "r" for a rest, or a chord like C4+E4+G4). Every
# note is rendered to exactly its length with its own envelope and the notes
# are concatenated, so the timing is sample-exact; the track is then folded
# at its loop length (the reverb tail of the last bar rings over the first, as
# it does when the track repeats), which makes the loop seamless.

# note_semi NAME                sets SEMI to semitones from A4 (C4 = -9)
note_semi() {
    local n=$1 l acc=0 oct idx
    l=${n:0:1}; n=${n:1}
    case "$n" in
        \#*) acc=1; n=${n:1} ;;
        b*) acc=-1; n=${n:1} ;;
    esac
    oct=$n
    case "$l" in
        C) idx=0 ;; D) idx=2 ;; E) idx=4 ;; F) idx=5 ;; G) idx=7 ;; A) idx=9 ;; B) idx=11 ;;
        *) die "bad note name $1" ;;
    esac
    SEMI=$(( (oct - 4) * 12 + idx - 9 + acc ))
}

# Instruments: inst_NAME OUT SAMPLES SEMI...  (a chord passes several SEMIs)
# Each writes exactly SAMPLES samples, starting and ending at silence.

inst_pluck() {          # a soft plucked string (sox plucks only at 44.1 kHz)
    local out=$1 n=$2; shift 2
    local args=() s first=1 hi
    for s in "$@"; do
        if (( first )); then args+=(synth "$(( 2 * n ))s" pluck "%$s" 0 0 60); first=0
        else args+=(synth "$(( 2 * n ))s" pluck mix "%$s" 0 0 60); fi
    done
    tmpf; hi=$TF
    sx -r 44100 -c 1 -n "${FLT[@]}" "$hi" "${args[@]}" "${HEADROOM[@]}" lowpass 2600 rate -v "$RATE" pad 0 8s
    fx "$hi" "$out" trim 0 "${n}s" fade t 0.002 -0 0.04
}

inst_bell() {           # a mellow electric-piano bell: fundamental and octave
    local out=$1 n=$2 s=$3 a b
    local ms=$(( n * 1000 / RATE ))
    tmpf; a=$TF; tone "$a" "$ms" sine "%$s" 34 1
    tmpf; b=$TF; tone "$b" "$ms" sine "%$(( s + 12 ))" 50 1
    local c; tmpf; c=$TF; fx "$b" "$c" vol -12dB
    mix "$out" "$a" "$c"
}

inst_pad() {            # a slow chord of sine and soft triangle, breathing
    local out=$1 n=$2; shift 2
    local args=() s first=1
    for s in "$@"; do
        if (( first )); then args+=(synth "${n}s" sine "%$s"); first=0
        else args+=(synth "${n}s" sine mix "%$s"); fi
        args+=(synth "${n}s" triangle mix "%$(( s + 12 ))")
    done
    local a=$(( n / 4 )) r=$(( n * 2 / 5 ))
    gen "$out" 1 "${args[@]}" lowpass 1400 tremolo 3 8 fade h "${a}s" -0 "${r}s"
}

inst_bass() {           # a round sine bass with a touch of triangle
    local out=$1 n=$2 s=$3
    gen "$out" 1 synth "${n}s" sine "%$s" synth "${n}s" triangle mix "%$s" lowpass 600 \
        fade t 0.008 -0 "$(( n / 4 ))s"
}

inst_lead() {           # a soft triangle voice
    local out=$1 n=$2 s=$3
    gen "$out" 1 synth "${n}s" triangle "%$s" lowpass 2200 tremolo 5 12 fade h 0.02 -0 "$(( n / 3 ))s"
}

inst_chip() {           # a gentle square lead for the download loop
    local out=$1 n=$2 s=$3
    gen "$out" 1 synth "${n}s" square "%$s" 0 0 30 lowpass 1800 fade t 0.004 -0 "$(( n / 3 ))s"
}

inst_kick() {           # a soft low thump, far below the ball's band
    local out=$1 n=$2
    local k; tmpf; k=$TF; gen "$k" 1 synth 0.16 sine 110/45 synth exp amod 6.25 0 0 2 20 lowpass 300
    fx "$k" "$out" pad 0 "$(( n - 16 * RATE / 100 ))s"
}

inst_shaker() {         # a quiet brushed tick (not used in the match music)
    local out=$1 n=$2
    local k; tmpf; k=$TF; gen "$k" 1 synth 0.05 whitenoise highpass 5000 fade q 0.015 -0 0.035
    fx "$k" "$out" pad 0 "$(( n - 5 * RATE / 100 ))s"
}

# voice OUT INSTRUMENT EIGHTH_SAMPLES TOKEN...   render one voice; repeated
# notes are rendered once (cache by instrument, pitch and length)
declare -A NOTE_CACHE=()
voice() {
    local out=$1 inst=$2 e=$3; shift 3
    local segs=() tok name len n key f sems s
    for tok in "$@"; do
        name=${tok%%:*}; len=${tok##*:}
        n=$(( len * e ))
        key="$inst|$name|$n"
        f=${NOTE_CACHE[$key]:-}
        if [[ -z $f ]]; then
            tmpf; f=$TF
            if [[ $name == r ]]; then
                silence "$f" "$n"
            elif [[ $name == x ]]; then
                "inst_$inst" "$f" "$n"
            else
                sems=()
                local IFS=+
                for s in $name; do note_semi "$s"; sems+=("$SEMI"); done
                unset IFS
                "inst_$inst" "$f" "$n" "${sems[@]}"
            fi
            NOTE_CACHE[$key]=$f
        fi
        segs+=("$f")
    done
    cat_files "$out" "${segs[@]}"
}

# repeat_tokens N TOKEN...      sets TOKS to the tokens repeated N times
repeat_tokens() {
    local k=$1 i; shift
    TOKS=()
    for (( i = 0; i < k; i++ )); do TOKS+=("$@"); done
}

# stereo OUT IN LEFT RIGHT      place a mono voice with two channel gains
stereo() { fx "$2" "$1" remix "1v$3" "1v$4"; }

# track REL LOOP_SAMPLES LUFS PEAK_DB REVERB_ARGS POST_EFFECTS -- STEREO_VOICES...
# Sum the placed voices, add reverb with room for its tail, fold at the loop
# length, then filter as a loop and write.
track() {
    local rel=$1 len=$2 lufs=$3 peak=$4 rv=$5 post=$6; shift 6
    local sum wet loop out
    tmpf; sum=$TF; mix "$sum" "$@"
    tmpf; wet=$TF
    # shellcheck disable=SC2086
    fx "$sum" "$wet" pad 0 3 reverb $rv
    tmpf; loop=$TF; wrap "$wet" "$loop" "$len"
    tmpf; out=$TF
    # shellcheck disable=SC2086
    filter_loop "$loop" "$out" "$len" highpass 35 $post
    final "$out" "$rel" "$lufs" "$peak"
}

# --- title: bright and welcoming, C major, 90 beats a minute, 16 bars --------
music_title() {
    local e=$(( RATE * 60 / 90 / 2 )) bars=16
    local chords=(C3+E3+G3 G2+B2+D3 A2+C3+E3 F2+A2+C3 C3+E3+G3 G2+B2+D3 F2+A2+C3 G2+B2+D3
                  A2+C3+E3 F2+A2+C3 C3+E3+G3 G2+B2+D3 F2+A2+C3 C3+E3+G3 D3+F3+A3 G2+B2+D3)
    local roots=(C2 G1 A1 F1 C2 G1 F1 G1 A1 F1 C2 G1 F1 C2 D2 G1)
    local fifths=(G2 D2 E2 C2 G2 D2 C2 D2 E2 C2 G2 D2 C2 G2 A2 D2)
    local arp=() pad=() bass=() b
    for (( b = 0; b < bars; b++ )); do
        local c=${chords[$b]} t1 t2 t3
        IFS=+ read -r t1 t2 t3 <<< "$c"
        # the arpeggio two octaves above the pad chord
        local u1=${t1%?}$(( ${t1: -1} + 2 )) u2=${t2%?}$(( ${t2: -1} + 2 )) u3=${t3%?}$(( ${t3: -1} + 2 ))
        local u4=${t1%?}$(( ${t1: -1} + 3 ))
        arp+=("$u1:1" "$u2:1" "$u3:1" "$u4:1" "$u3:1" "$u2:1" "$u1:1" "$u2:1")
        pad+=("$c:8")
        bass+=("${roots[$b]}:3" "r:1" "${fifths[$b]}:3" "r:1")
    done
    local mel=(E5:3 D5:1 C5:2 E5:2  D5:4 B4:2 D5:2  C5:3 B4:1 A4:2 C5:2  A4:6 r:2
               E5:3 F5:1 G5:2 E5:2  D5:3 E5:1 D5:2 B4:2  C5:2 A4:2 F5:4  D5:6 r:2
               E5:3 D5:1 C5:2 A4:2  F5:3 E5:1 C5:2 A4:2  G5:3 F5:1 E5:2 C5:2  D5:6 r:2
               A5:3 G5:1 F5:2 A5:2  G5:3 E5:1 C5:2 E5:2  F5:3 E5:1 D5:2 A4:2  B4:4 D5:2 r:2)
    local v1 v2 v3 v4 s1 s2 s3 s4
    tmpf; v1=$TF; voice "$v1" pluck "$e" "${arp[@]}"
    tmpf; v2=$TF; voice "$v2" pad "$e" "${pad[@]}"
    tmpf; v3=$TF; voice "$v3" bass "$e" "${bass[@]}"
    tmpf; v4=$TF; voice "$v4" bell "$e" "${mel[@]}"
    tmpf; s1=$TF; stereo "$s1" "$v1" 0.45 0.75
    tmpf; s2=$TF; stereo "$s2" "$v2" 0.5 0.5
    tmpf; s3=$TF; stereo "$s3" "$v3" 0.9 0.9
    tmpf; s4=$TF; stereo "$s4" "$v4" 0.8 0.55
    track Music/title.wav $(( e * 8 * bars )) -19 -3 "45 50 80" "" "$s1" "$s2" "$s3" "$s4"
}

# --- Menu: calm, F major, 75 beats a minute, 12 bars ---------------------------
music_menu() {
    local e=$(( RATE * 60 / 75 / 2 )) bars=12
    local chords=(F3+A3+C4+E4 D3+F3+A3+C4 Bb2+D3+F3+A3 C3+E3+G3+Bb3
                  F3+A3+C4+E4 A2+C3+E3+G3 G2+Bb2+D3+F3 C3+E3+G3+Bb3
                  D3+F3+A3+C4 Bb2+D3+F3+A3 G2+Bb2+D3+F3 C3+F3+G3+C4)
    local roots=(F1 D2 Bb1 C2 F1 A1 G1 C2 D2 Bb1 G1 C2)
    local arp=() pad=() bass=() b
    for (( b = 0; b < bars; b++ )); do
        local c=${chords[$b]} t1 t2 t3 t4
        IFS=+ read -r t1 t2 t3 t4 <<< "$c"
        local u1=${t1%?}$(( ${t1: -1} + 1 )) u2=${t2%?}$(( ${t2: -1} + 1 ))
        local u3=${t3%?}$(( ${t3: -1} + 1 )) u4=${t4%?}$(( ${t4: -1} + 1 ))
        arp+=("$u1:2" "$u3:2" "$u2:2" "$u4:2")
        pad+=("$c:8")
        bass+=("${roots[$b]}:8")
    done
    local mel=(r:4 A5:4  C6:6 r:2  D6:4 C6:2 A5:2  G5:8
               r:4 A5:4  E6:6 r:2  D6:4 Bb5:2 A5:2  G5:8
               r:4 F5:4  F5:4 G5:2 A5:2  G5:8  r:8)
    local v1 v2 v3 v4 s1 s2 s3 s4
    tmpf; v1=$TF; voice "$v1" pluck "$e" "${arp[@]}"
    tmpf; v2=$TF; voice "$v2" pad "$e" "${pad[@]}"
    tmpf; v3=$TF; voice "$v3" bass "$e" "${bass[@]}"
    tmpf; v4=$TF; voice "$v4" bell "$e" "${mel[@]}"
    tmpf; s1=$TF; stereo "$s1" "$v1" 0.7 0.4
    tmpf; s2=$TF; stereo "$s2" "$v2" 0.6 0.6
    tmpf; s3=$TF; stereo "$s3" "$v3" 0.8 0.8
    tmpf; s4=$TF; stereo "$s4" "$v4" 0.35 0.6
    track Music/Menu.wav $(( e * 8 * bars )) -21.5 -4 "60 60 90" "lowpass 5000" "$s1" "$s2" "$s3" "$s4"
}

# --- connection: waiting, A minor, 100 beats a minute, 16 bars ----------------
# A steady pulse like a clock, over a slow minor progression.
music_connection() {
    local e=$(( RATE * 60 / 100 / 2 )) bars=16
    local chords=(A2+C3+E3 F2+A2+C3 C3+E3+G3 G2+B2+D3 A2+C3+E3 F2+A2+C3 D3+F3+A3 E2+G#2+B2)
    local roots=(A1 F1 C2 G1 A1 F1 D2 E1)
    local pulse=() pad=() bass=() shk=() b
    for (( b = 0; b < bars; b++ )); do
        local i=$(( b % 8 ))
        local c=${chords[$i]} t1 t2 t3
        IFS=+ read -r t1 t2 t3 <<< "$c"
        local u1=${t1%?}$(( ${t1: -1} + 2 )) u3=${t3%?}$(( ${t3: -1} + 1 ))
        pulse+=("$u1:1" "$u3:1" "$u1:1" "$u3:1" "$u1:1" "$u3:1" "$u1:1" "$u3:1")
        pad+=("$c:8")
        bass+=("${roots[$i]}:2" "r:2" "${roots[$i]}:2" "r:2")
        shk+=("r:2" "x:2" "r:2" "x:2")
    done
    local v1 v2 v3 v4 s1 s2 s3 s4
    tmpf; v1=$TF; voice "$v1" pluck "$e" "${pulse[@]}"
    tmpf; v2=$TF; voice "$v2" pad "$e" "${pad[@]}"
    tmpf; v3=$TF; voice "$v3" bass "$e" "${bass[@]}"
    tmpf; v4=$TF; voice "$v4" shaker "$e" "${shk[@]}"
    tmpf; s1=$TF; stereo "$s1" "$v1" 0.55 0.55
    tmpf; s2=$TF; stereo "$s2" "$v2" 0.6 0.6
    tmpf; s3=$TF; stereo "$s3" "$v3" 0.8 0.8
    tmpf; s4=$TF; stereo "$s4" "$v4" 0.12 0.08
    # every voice but the faint shaker sits in the middle: mono, at half the
    # size (its loudness 3 LU lower on its one channel: heard in both ears,
    # it plays as loud as before)
    track Music/connection.wav $(( e * 8 * bars )) -26.5 -4 "50 50 70" "lowpass 4500 remix -" "$s1" "$s2" "$s3" "$s4"
}

# --- InGame: a quiet groove under the match, D dorian, 105 beats a minute ----
# Nothing above 1.8 kHz and no clicks or hats: the ball's rattle (2-8 kHz) and
# the strokes own that range, and the player steers by them. Three sections of
# eight bars (the groove, a turn to F and A, the groove varied), so a rally does
# not hear the same few bars over and over.
music_ingame() {
    local e=$(( RATE * 60 / 105 / 2 )) bars=24
    local chords=(D3+F3+A3+C4 G2+B2+D3+F3 D3+F3+A3+C4 G2+B2+D3+F3 F2+A2+C3+E3 E2+G2+B2+D3 D3+F3+A3+C4 A2+D3+E3+G3
                  F2+A2+C3+E3 G2+B2+D3+F3 E2+G2+B2+D3 A2+C3+E3+G3 F2+A2+C3+E3 G2+B2+D3+F3 A2+C#3+E3+G3 A2+C#3+E3+G3)
    local roots=(D2 G1 D2 G1 F1 E1 D2 A1 F1 G1 E1 A1 F1 G1 A1 A1)
    local fifths=(A2 D2 A2 D2 C2 B1 A2 E2 C2 D2 B1 E2 C2 D2 E2 E2)
    local pad=() bass=() kick=() arp=() b
    for (( b = 0; b < bars; b++ )); do
        local sec=$(( b / 8 )) i=$(( b % 16 ))
        local c=${chords[$i]} t1 t2 t3 t4
        IFS=+ read -r t1 t2 t3 t4 <<< "$c"
        pad+=("$c:8")
        local u2=${t2%?}$(( ${t2: -1} + 1 )) u3=${t3%?}$(( ${t3: -1} + 1 )) u4=${t4%?}$(( ${t4: -1} + 1 ))
        if (( sec == 2 )); then
            # the return: the bass walks, the figure climbs the other way
            bass+=("${roots[$i]}:2" "${fifths[$i]}:2" "${roots[$i]}:1" "r:1" "${fifths[$i]}:2")
            if (( b % 2 == 0 )); then arp+=("r:2" "$u4:2" "$u3:2" "$u2:2"); else arp+=("$u2:2" "r:2" "$u4:4"); fi
        else
            bass+=("${roots[$i]}:3" "${roots[$i]}:1" "r:1" "${fifths[$i]}:2" "r:1")
            if (( b % 2 == 0 )); then arp+=("r:2" "$u2:2" "$u3:2" "$u4:2"); else arp+=("r:4" "$u3:2" "$u2:2"); fi
        fi
        kick+=("x:4" "x:4")
    done
    local v1 v2 v3 v4 s1 s2 s3 s4
    tmpf; v1=$TF; voice "$v1" pad "$e" "${pad[@]}"
    tmpf; v2=$TF; voice "$v2" bass "$e" "${bass[@]}"
    tmpf; v3=$TF; voice "$v3" kick "$e" "${kick[@]}"
    tmpf; v4=$TF; voice "$v4" lead "$e" "${arp[@]}"
    tmpf; s1=$TF; stereo "$s1" "$v1" 0.6 0.6
    tmpf; s2=$TF; stereo "$s2" "$v2" 0.9 0.9
    tmpf; s3=$TF; stereo "$s3" "$v3" 0.5 0.5
    tmpf; s4=$TF; stereo "$s4" "$v4" 0.22 0.3
    # mono, like connection: the voices sit in the middle, and it halves the size
    track Music/InGame.wav $(( e * 8 * bars )) -36.5 -16 "40 60 60" "lowpass 1800 lowpass 1800 remix -" "$s1" "$s2" "$s3" "$s4"
}

# --- the updater's download loop: light and busy, 126 beats a minute ---------
music_download() {
    local e=$(( RATE * 60 / 126 / 2 )) bars=12
    local chords=(C3+E3+G3 A2+C3+E3 F2+A2+C3 G2+B2+D3)
    local roots=(C2 A1 F1 G1)
    local lead=(E5:1 G5:1 C6:2 G5:1 E5:1 G5:2  E5:1 A5:1 C6:2 A5:1 E5:1 A5:2
                F5:1 A5:1 C6:2 A5:1 F5:1 A5:2  G5:1 B5:1 D6:2 B5:2 G5:2
                C6:2 B5:1 A5:1 G5:2 E5:2  A5:2 G5:1 E5:1 C5:4
                F5:2 E5:1 D5:1 C5:2 A4:2  B4:2 D5:2 G5:4)
    local pad=() bass=() shk=() b
    for (( b = 0; b < bars; b++ )); do
        local i=$(( b % 4 ))
        pad+=("${chords[$i]}:8")
        bass+=("${roots[$i]}:1" "r:1" "${roots[$i]}:1" "r:1" "${roots[$i]}:1" "r:1" "${roots[$i]}:1" "r:1")
        shk+=("x:1" "x:1" "x:1" "x:1" "x:1" "x:1" "x:1" "x:1")
    done
    local full=("${lead[@]}" "${lead[@]:0:24}")
    local v1 v2 v3 v4 m
    tmpf; v1=$TF; voice "$v1" chip "$e" "${full[@]}"
    tmpf; v2=$TF; voice "$v2" pad "$e" "${pad[@]}"
    tmpf; v3=$TF; voice "$v3" bass "$e" "${bass[@]}"
    tmpf; v4=$TF; voice "$v4" shaker "$e" "${shk[@]}"
    local g3 g4; tmpf; g3=$TF; fx "$v3" "$g3" vol 2dB
    tmpf; g4=$TF; fx "$v4" "$g4" vol -16dB
    tmpf; m=$TF; mix "$m" "$v1" "$v2" "$g3" "$g4"
    local sum; tmpf; sum=$TF; fx "$m" "$sum" remix 1
    local wet; tmpf; wet=$TF; fx "$sum" "$wet" pad 0 2 reverb 30 50 50
    local loop; tmpf; loop=$TF; wrap "$wet" "$loop" $(( e * 8 * bars ))
    local out; tmpf; out=$TF; filter_loop "$loop" "$out" $(( e * 8 * bars )) highpass 35
    final "$out" Music/orange-current-music-orginal-high-quality.wav -20.5 -3
}

# --- the match jingles ------------------------------------------------------
inst_brass() {          # a bright, rounded brass stab
    local out=$1 n=$2; shift 2
    local args=() s first=1
    for s in "$@"; do
        if (( first )); then args+=(synth "${n}s" sawtooth "%$s"); first=0
        else args+=(synth "${n}s" sawtooth mix "%$s"); fi
    done
    gen "$out" 1 "${args[@]}" lowpass 1800 lowpass 2600 fade h 0.015 -0 "$(( n / 3 ))s"
}

music_jingles() {
    local e=$(( RATE * 60 / 140 / 2 ))
    local v1 v2 m o
    # won: a rising fanfare that lands on a bright major chord
    tmpf; v1=$TF; voice "$v1" brass "$e" G3+D4:1 C4+G4:1 E4+C5:1 G4+E5:2 E4+C5:1 G4+E5:1 C4+E4+G4+C5:9
    tmpf; v2=$TF; voice "$v2" bass "$e" C2:3 r:3 C2:2 G1:2 C2:6
    tmpf; m=$TF; mix "$m" "$v1" "$v2"
    tmpf; o=$TF; fx "$m" "$o" pad 0 0.8 reverb 40 50 60
    local f; tmpf; f=$TF; fx "$o" "$f" fade t 0 -0 0.5
    final "$f" Music/GAME_WON.wav "$LUFS_JINGLE" -2
    # lost: the classic falling "wah, wah, wah, waaah"
    local tb=() s i=0
    for s in G3 F#3 F3 E3; do
        local len=3; (( i == 3 )) && len=10
        tb+=("$s:$len"); i=$(( i + 1 ))
    done
    tmpf; v1=$TF; voice "$v1" trombone "$e" "${tb[@]}"
    tmpf; o=$TF; fx "$v1" "$o" pad 0 0.6 reverb 35 50 50
    tmpf; f=$TF; fx "$o" "$f" fade t 0 -0 0.4
    final "$f" Music/GAME_LOST.wav "$LUFS_JINGLE" -2
}

inst_trombone() {       # muted brass with a "wah" opening of the filter
    local out=$1 n=$2 s=$3
    local t; tmpf; t=$TF
    gen "$t" 1 synth "${n}s" sawtooth "%$s" synth "${n}s" sawtooth mix "%$(( s + 12 ))" \
        lowpass 900 tremolo 5.5 18 fade h 0.04 -0 "$(( n / 4 ))s"
    fx "$t" "$out" bass -4 equalizer 700 1q +5
}

# The tracks are streamed, at TRACK_RATE; the jingles are loaded whole, at RATE.
gen_music() {
    par title eval 'RATE=$TRACK_RATE; music_title'
    par menu eval 'RATE=$TRACK_RATE; music_menu'
    par connection eval 'RATE=$TRACK_RATE; music_connection'
    par ingame eval 'RATE=$TRACK_RATE; music_ingame'
    par download eval 'RATE=$TRACK_RATE; music_download'
    par jingles music_jingles
    par_wait
}
