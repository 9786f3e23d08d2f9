# The crowd: murmur, chant, cheers, applause and reactions, from shaped noise,
# synthetic hand claps and synthetic people (a buzz through vowel formants,
# below); only the murmur's indistinct talk is espeak-ng babble, layered and
# scattered in pitch and time. Sourced by gen_assets.sh after lib.sh.
#
# The crowd must never cover the ball: the murmur loop plays at full volume
# through a whole match, so it is quiet and kept soft above 3 kHz, where the
# rolling ball's rattle lives.

# verb IN OUT PAD "REVERBERANCE DAMPING ROOM" EFFECT...
# Reverb with PAD seconds of tail, then further effects. sox's reverb turns
# mono into stereo inside the chain, which confuses a later fade to the end, so
# the two run as separate passes.
verb() {
    local in=$1 out=$2 pad=$3 rv=$4 t; shift 4
    tmpf; t=$TF
    # shellcheck disable=SC2086
    fx "$in" "$t" pad 0 "$pad" reverb $rv
    fx "$t" "$out" "$@"
}

CROWD_VARIANTS=(m1 m2 m3 m4 m5 m6 m7 f1 f2 f3 f4 f5)

# The murmur's talk comes from a small bank of espeak-ng renders (a random
# voice variant and pitch each), and every use of one is scattered again in
# pitch and time: a few dozen renders make a crowd of hundreds.
declare -A VLEN=()

# bank_render OUT TEXT SPEED PMIN PMAX   one trimmed render
bank_render() {
    local out=$1 text=$2 speed=$3 pmin=$4 pmax=$5 v p sp raw
    rnd ${#CROWD_VARIANTS[@]}; v=${CROWD_VARIANTS[$RN]}
    rnd_range "$pmin" "$pmax"; p=$RN
    rnd_range -12 12; sp=$(( speed + speed * RN / 100 ))
    tmpf; raw=$TF
    espeak-ng -v "en-us+$v" -s "$sp" -p "$p" -w "$raw" "$text"
    # 12 dB more headroom than usual: dozens of these are summed in step
    fx "$raw" "$out" rate -v "$RATE" silence 1 0.004 0.3% reverse silence 1 0.004 0.3% reverse vol -32dB
    VLEN[$out]=$(samples_of "$out")
}

# voice_use SRC OUT START_SAMPLES GAIN_DB BEND_CENTS
# One member of the crowd: a render scattered in pitch, optionally sliding
# over the middle of the utterance (groans fall, surprised "oh"s rise),
# placed at START.
voice_use() {
    local src=$1 out=$2 st=$3 g=$4 bend=$5 c
    rnd_range -120 120; c=$RN
    if (( bend != 0 )); then
        local n=${VLEN[$src]} b0 b1
        milli_v b0 $(( n * 150 / RATE )); milli_v b1 $(( n * 700 / RATE ))
        fx "$src" "$out" pitch "$c" bend "$b0,$bend,$b1" sinc 140-4200 fade t 0.01 -0 0.04 vol "${g}dB" pad "${st}s" 0
    else
        fx "$src" "$out" pitch "$c" sinc 140-4200 fade t 0.01 -0 0.04 vol "${g}dB" pad "${st}s" 0
    fi
}

# One hand clap: a short band of noise with a sharp attack.
HAND_BANK=()
HAND_LEN=()
make_hand_bank() {
    local i f d hz
    HAND_BANK=(); HAND_LEN=()
    for (( i = 0; i < 12; i++ )); do
        rnd_range 800 2300; f=$RN
        rnd_range 25 55; d=$RN
        tmpf
        milli_v hz $(( 1000000 / d ))
        noise_slice "$TF" whitenoise $(( d * RATE / 1000 )) synth exp amod "$hz" 0 0 3 18 \
            bandpass "$f" 0.8q highpass 300 fade t 0 -0 0.005 vol -12dB
        HAND_BANK+=("$TF"); HAND_LEN+=($(( d * RATE / 1000 )))
    done
}

# A crowd clapping once together: HANDS claps within 35 ms.
crowd_clap_once() {
    local out=$1 hands=$2 specs=() i
    for (( i = 0; i < hands; i++ )); do
        rnd ${#HAND_BANK[@]}; local h=${HAND_BANK[$RN]}
        rnd_range 0 35; local st=$(( RN * RATE / 1000 ))
        rnd_range 0 800; local g; centi_v g "$RN"
        specs+=("$h@$st@-$g")
    done
    place "$out" "${specs[@]}"
}

# applause OUT MS CLAPPERS     free applause: each clapper claps at a rate of
# its own, slightly unsteady; the whole fades out over its last 40 %.
applause() {
    local out=$1 ms=$2 n=$3 streams=() i
    local total=$(( ms * RATE / 1000 ))
    for (( i = 0; i < n; i++ )); do
        local segs=() pos iv base
        rnd_range 170 280; base=$RN
        rnd_range 1 "$base"; pos=$(( RN * RATE / 1000 ))
        tmpf; silence "$TF" "$pos"; segs+=("$TF")
        while (( pos < total )); do
            rnd ${#HAND_BANK[@]}; local h=${HAND_BANK[$RN]} hl=${HAND_LEN[$RN]}
            rnd_range $(( base - 25 )) $(( base + 25 )); iv=$(( RN * RATE / 1000 ))
            rnd_range 0 600; local g; centi_v g "$RN"
            tmpf; fx "$h" "$TF" vol "-${g}dB" pad 0 "$(( iv - hl ))s"
            segs+=("$TF"); pos=$(( pos + iv ))
        done
        local st; tmpf; st=$TF; cat_files "$st" "${segs[@]}"; streams+=("$st")
    done
    local m; tmpf; m=$TF; mix_many "$m" "${streams[@]}"
    local fo; fo=$(( ms * 4 / 10 ))
    fx "$m" "$out" trim 0 "${total}s" fade q 0.03 -0 "$(milli "$fo")"
}

# --- people ----------------------------------------------------------------------
# A crowd that sounds like people, not like a speech synthesiser said "yeah"
# forty times: every member is a voice of its own, a glottal buzz (a sawtooth
# with the pitch of a man's or a woman's shout, sliding up in a cheer and down
# in a groan) shaped by the formants of an open vowel, a little rough, with
# its own length, loudness and start. Dozens of them, scattered over hundreds
# of milliseconds and put in a room, make the roar of a hall.

# Formants (F1 F2 F3, Hz) of the vowels a crowd shouts: "ah", "eh" (yeah,
# hey), "oh", "oo" (whoo) and the "aw" of disappointment.
declare -A VOWEL=([a]="760 1220 2550" [e]="560 1750 2500" [o]="520 920 2400" [u]="350 820 2300" [aw]="640 1000 2450")

# person OUT MS F0_START F0_END VOWEL FORMANT_SCALE_PERCENT START_SAMPLES GAIN_DB
person() {
    local out=$1 ms=$2 f0=$3 f1=$4 v=$5 sc=$6 st=$7 g=$8
    local fa fb fc rate depth att
    read -r fa fb fc <<< "${VOWEL[$v]}"
    fa=$(( fa * sc / 100 )); fb=$(( fb * sc / 100 )); fc=$(( fc * sc / 100 ))
    rnd_range 5 9; rate=$RN
    rnd_range 10 35; depth=$RN
    rnd_range 25 70; milli_v att "$RN"
    gen "$out" 1 synth "$(milli "$ms")" sawtooth "$f0:$f1" vol -14dB \
        equalizer "$fa" 2.5q +18 equalizer "$fb" 3q +14 equalizer "$fc" 4q +9 lowpass 3600 highpass 140 \
        tremolo "$rate" "$depth" fade h "$att" -0 "$(milli $(( ms * 45 / 100 )))" vol "${g}dB" pad "${st}s" 0
}

# people OUT N SPREAD_MS MS_MIN MS_MAX BEND_PERCENT VOWEL...
# N voices, a third of them women's, each shouting one of the VOWELs once,
# started within SPREAD_MS; the pitch ends BEND_PERCENT (+-15) of where it
# began (above 100: a cheer rises; below: a groan falls).
people() {
    local out=$1 n=$2 spread=$3 mmin=$4 mmax=$5 bend=$6; shift 6
    local vowels=("$@") parts=() i f0 f1 sc ms st g b
    for (( i = 0; i < n; i++ )); do
        rnd 3
        if (( RN == 0 )); then rnd_range 270 420; f0=$RN; rnd_range 112 120; sc=$RN
        else rnd_range 150 250; f0=$RN; rnd_range 95 104; sc=$RN; fi
        rnd_range $(( bend - 15 )) $(( bend + 15 )); b=$RN; f1=$(( f0 * b / 100 ))
        rnd_range "$mmin" "$mmax"; ms=$RN
        rnd_range 0 "$spread"; st=$(( RN * RATE / 1000 ))
        rnd_range 0 900; centi_v g "$RN"
        rnd ${#vowels[@]}
        tmpf; person "$TF" "$ms" "$f0" "$f1" "${vowels[$RN]}" "$sc" "$st" "-$g"; parts+=("$TF")
    done
    mix_many "$out" "${parts[@]}"
}

# A swell of crowd noise: voiced band of noise shaped like a roar.
roar() {
    local out=$1 ms=$2 attack=$3 release=$4
    gen "$out" 1 synth "$(milli "$ms")" pinknoise sinc 250-3200 equalizer 700 1q +4 equalizer 2000 1q +2 \
        tremolo 5.5 20 fade h "$(milli "$attack")" -0 "$(milli "$release")"
}

BABBLE_SYL=(ba la mo ri ta ne so ku de pa li ro na mi te go ha ve su lo da ke wi pe)
babble_text() {
    local n i w=""
    rnd_range 7 12; n=$RN
    for (( i = 0; i < n; i++ )); do
        rnd ${#BABBLE_SYL[@]}; w+=${BABBLE_SYL[$RN]}
        rnd 3; (( RN == 0 )) && w+=" "
    done
    BABBLE=$w
}

# The background murmur, stereo: two independent crowds left and right, talking
# softly under a bed of shaped noise; 12 s, crossfaded into itself.
crowd_loop() {
    local L=$(( RATE * 12 )) X=$RATE ch chans=() i
    BABBLE_BANK=()
    for (( i = 0; i < 24; i++ )); do
        babble_text
        local f; tmpf; f=$TF; bank_render "$f" "$BABBLE" 165 25 75; BABBLE_BANK+=("$f")
    done
    for (( ch = 0; ch < 2; ch++ )); do  # left, then right
        local parts=() i
        for (( i = 0; i < 46; i++ )); do
            rnd ${#BABBLE_BANK[@]}; local src=${BABBLE_BANK[$RN]}
            rnd $(( L + X )); local st=$RN
            rnd_range 600 1800; local g; centi_v g "$RN"
            tmpf; voice_use "$src" "$TF" "$st" "-$g" 0; parts+=("$TF")
        done
        local talk; tmpf; talk=$TF; mix_many "$talk" "${parts[@]}"
        local bed; tmpf; bed=$TF
        noise_slice "$bed" pinknoise $(( L + X + RATE )) sinc 180-2600 bass +6 tremolo 0.37 30 vol -9dB
        # now and then a few people somewhere in the hall call out together,
        # 12 dB under the talk's sum: the murmur lives, and its peaks let it
        # sit low without being lost
        local calls=() k
        for (( k = 0; k < 4; k++ )); do
            local cg; tmpf; cg=$TF; people "$cg" 3 150 250 500 110 e a o u
            rnd $(( L - RATE )); calls+=("$cg@$RN@-12")
        done
        local call; tmpf; call=$TF; place "$call" "${calls[@]}"
        local both; tmpf; both=$TF; mix "$both" "$talk" "$bed" "$call"
        local c; tmpf; c=$TF; fx "$both" "$c" trim 0 "$(( L + X ))s" reverb 40 50 70 lowpass 3000
        chans+=("$c")
    done
    local st; tmpf; st=$TF; sx -M "${chans[0]}" "${chans[1]}" "${FLT[@]}" "$st"
    local lp; tmpf; lp=$TF; loop_noise "$st" "$lp" "$L" "$X"
    final "$lp" Crowd/loop.wav "$LUFS_MURMUR"
}

# The chant, stereo, 120 beats a minute, four bars: "Kor-vel!" on the first two
# beats, three claps on the last two. The shouts and claps are rendered as
# events with their reverb and folded (the reverb of the last bar rings over
# the first when it loops); the noise bed under them is crossfaded.
crowd_chant() {
    local beat=$(( RATE / 2 )) bars=4 L ch chans=()
    L=$(( beat * 4 * bars ))
    local claps=() i
    local c
    for (( i = 0; i < 6; i++ )); do tmpf; c=$TF; crowd_clap_once "$c" 18; claps+=("$c"); done
    for (( ch = 0; ch < 2; ch++ )); do  # left, then right
        local specs=() b
        for (( b = 0; b < bars; b++ )); do
            local s0=$(( b * 4 * beat ))
            # "Kor-" on the beat, "-vel!" on the next: sixteen people who
            # never quite meet, their starts scattered over 90 ms
            local k v; tmpf; k=$TF; people "$k" 16 90 170 240 104 o
            tmpf; v=$TF; people "$v" 16 90 220 320 88 e
            specs+=("$k@$s0@0" "$v@$(( s0 + beat ))@-1")
            rnd 6; specs+=("${claps[$RN]}@$(( s0 + 2 * beat ))@-4")
            rnd 6; specs+=("${claps[$RN]}@$(( s0 + 5 * beat / 2 ))@-5")
            rnd 6; specs+=("${claps[$RN]}@$(( s0 + 3 * beat ))@-3")
        done
        local ev; tmpf; ev=$TF; place "$ev" "${specs[@]}"
        local evr; tmpf; evr=$TF; fx "$ev" "$evr" pad 0 1.5 reverb 50 50 80
        local evl; tmpf; evl=$TF; wrap "$evr" "$evl" "$L"
        local bed; tmpf; bed=$TF
        noise_slice "$bed" pinknoise $(( L + RATE )) sinc 200-2500 tremolo 0.5 30 vol -14dB
        local bedl; tmpf; bedl=$TF; loop_noise "$bed" "$bedl" "$L" "$RATE"
        local both; tmpf; both=$TF; mix "$both" "$evl" "$bedl"
        chans+=("$both")
    done
    local st; tmpf; st=$TF; sx -M "${chans[0]}" "${chans[1]}" "${FLT[@]}" "$st"
    # filters run over the loop twice in a row so their state at the seam is
    # the steady one; the second copy is kept
    # low-passed near 2 kHz, below the ball's rattle
    local lp; tmpf; lp=$TF; filter_loop "$st" "$lp" "$L" lowpass 2000 lowpass 2200 highpass 120
    final "$lp" Crowd/chant.wav "$LUFS_CHANT"
}

# cheer REL SEED MS VOWEL...   a roar, shouting people and applause together:
# a first wave of shouts at once, a second of longer ones a little later
cheer() {
    local rel=$1 s=$2 ms=$3; shift 3
    seed "$s"
    local r v w a all
    tmpf; r=$TF; roar "$r" "$ms" 120 $(( ms * 6 / 10 ))
    tmpf; v=$TF; people "$v" 34 260 260 700 125 "$@"
    tmpf; w=$TF; people "$w" 22 500 500 $(( ms / 2 )) 112 "$@"
    tmpf; a=$TF; applause "$a" "$ms" 18
    tmpf; all=$TF
    place "$all" "$r@0@-14" "$v@$(( 20 * RATE / 1000 ))@0" "$w@$(( 300 * RATE / 1000 ))@-3" \
        "$a@$(( 150 * RATE / 1000 ))@-4"
    local o; tmpf; o=$TF; verb "$all" "$o" 0.6 "45 50 75" highpass 100 trim 0 "$(milli $(( ms + 400 )))" fade t 0 -0 0.3
    final "$o" "Crowd/$rel" "$LUFS_CROWD"
}

crowd_cheers() {
    cheer cheer1.wav 2001 2600 e a u
    cheer cheer2.wav 2002 2400 u a e
    cheer cheer3.wav 2003 2800 e e a
    cheer cheer4.wav 2004 2200 e a
    cheer cheer5.wav 2005 3000 a u e
}

crowd_applause() {
    local a o
    seed 3001; tmpf; a=$TF; applause "$a" 2600 22
    tmpf; o=$TF; verb "$a" "$o" 0.4 "40 50 70" highpass 150 lowpass 5000 fade t 0 -0 0.3
    final "$o" Crowd/clap1.wav "$LUFS_CROWD"
    seed 3002; tmpf; a=$TF; applause "$a" 2200 16
    tmpf; o=$TF; verb "$a" "$o" 0.4 "40 50 70" highpass 150 lowpass 5000 fade t 0 -0 0.3
    final "$o" Crowd/clap2.wav "$LUFS_CROWD"
}

crowd_reactions() {
    local g r all o a
    # disappointment at a missed ball: a falling "aww" of many voices
    seed 4001; tmpf; g=$TF; people "$g" 36 180 800 1300 72 aw o
    tmpf; r=$TF; roar "$r" 1500 200 900
    tmpf; all=$TF; place "$all" "$g@0@0" "$r@0@-20"
    tmpf; o=$TF; verb "$all" "$o" 0.5 "40 50 70" highpass 100 fade t 0 -0 0.3; final "$o" Crowd/EpicFail1.wav "$LUFS_CROWD"
    seed 4002; tmpf; g=$TF; people "$g" 36 240 900 1500 66 aw o a
    tmpf; r=$TF; roar "$r" 1700 250 1000
    tmpf; all=$TF; place "$all" "$g@0@0" "$r@0@-20"
    tmpf; o=$TF; verb "$all" "$o" 0.5 "40 50 70" highpass 100 fade t 0 -0 0.3; final "$o" Crowd/EpicFail2.wav "$LUFS_CROWD"

    # approval during a long rally; ok1 also confirms an action in the menus,
    # so both are short
    seed 5001; tmpf; g=$TF; people "$g" 18 120 280 480 118 u e
    tmpf; o=$TF; verb "$g" "$o" 0.35 "30 50 50" highpass 120 fade t 0 -0 0.25; final "$o" Crowd/ok1.wav -24.5
    seed 5002; tmpf; g=$TF; people "$g" 18 140 280 480 110 e a
    tmpf; o=$TF; verb "$g" "$o" 0.35 "30 50 50" highpass 120 fade t 0 -0 0.25; final "$o" Crowd/ok2.wav -24.5

    # surprise: a rising "oh!"; oh1 is also the warning confirmation
    seed 6001; tmpf; g=$TF; people "$g" 20 90 320 560 130 o
    tmpf; o=$TF; verb "$g" "$o" 0.35 "30 50 50" highpass 120 fade t 0 -0 0.25; final "$o" Crowd/oh1.wav -24.5
    seed 6002; tmpf; g=$TF; people "$g" 20 110 320 600 138 o a
    tmpf; o=$TF; verb "$g" "$o" 0.35 "30 50 50" highpass 120 fade t 0 -0 0.25; final "$o" Crowd/oh2.wav -24.5
    seed 6003; tmpf; g=$TF; people "$g" 20 100 300 520 125 u o
    tmpf; o=$TF; verb "$g" "$o" 0.35 "30 50 50" highpass 120 fade t 0 -0 0.25; final "$o" Crowd/oh3.wav -24.5
}

crowd_end() {
    local g a all o
    cheer won.wav 7001 4200 e a u a
    seed 7002; tmpf; g=$TF; people "$g" 32 300 900 1600 70 aw o
    tmpf; a=$TF; applause "$a" 3000 10
    tmpf; all=$TF; place "$all" "$g@0@0" "$a@$(( 700 * RATE / 1000 ))@-6"
    tmpf; o=$TF; verb "$all" "$o" 0.5 "40 50 70" highpass 100 fade t 0 -0 0.3; final "$o" Crowd/lost.wav "$LUFS_CROWD"
}

gen_crowd() {
    # the hand claps are shared; every part below seeds itself
    seed 1001; make_hand_bank
    par loop eval 'seed 1003; crowd_loop'
    par chant eval 'seed 1002; crowd_chant'
    par cheers crowd_cheers
    par applause crowd_applause
    par reactions crowd_reactions
    par end crowd_end
    par_wait
}
