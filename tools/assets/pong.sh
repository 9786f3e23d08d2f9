# Table sounds: the ball, the paddles, the strokes and the goal sounds.
# Sourced by gen_assets.sh after lib.sh.

# The rolling ball. It is the sound the player steers by, so it is broad-band
# (the stereo position is heard from 500 Hz to 7 kHz, not from bass) and made
# of a dense train of tiny impacts: a rattle that stays recognisable under the
# crowd murmur, which is smooth. Each impact decays to silence inside its own
# slot, so the slots concatenate into an exact loop; the hiss under them is
# crossfaded into itself.
pong_rolling() {
    local L=$(( RATE * 4 )) n=68 segs=() i len used=0 seg imp g f
    seed 4711
    for (( i = 0; i < n; i++ )); do
        if (( i == n - 1 )); then len=$(( L - used )); else rnd_range $(( 1150 * RATE / 22050 )) $(( 1450 * RATE / 22050 )); len=$RN; fi
        used=$(( used + len ))
        rnd_range 1700 3400; f=$RN
        rnd_range 0 500; g=$RN
        tmpf; imp=$TF
        local gdb; centi_v gdb "$g"
        noise_slice "$imp" whitenoise $(( 32 * RATE / 1000 )) synth exp amod 31.25 0 0 4 15 \
            sinc 600-7500 equalizer "$f" 1.2q +9 vol "-${gdb}dB" fade t 0 -0 0.008
        # a faint hollow ring of the celluloid ball on every touch
        tmpf; local ring=$TF
        rnd_range 3600 4400
        gen "$ring" 1 synth 0.032 sine "$RN" synth exp amod 31.25 0 0 2 30 vol -22dB
        tmpf; seg=$TF
        mix "$WORK/imp_mix.wav" "$imp" "$ring"
        fx "$WORK/imp_mix.wav" "$seg" pad 0 "$(( len - $(samples_of "$WORK/imp_mix.wav") ))s"
        segs+=("$seg")
    done
    local train hiss hissl all
    tmpf; train=$TF; cat_files "$train" "${segs[@]}"
    (( $(samples_of "$train") == L )) || die "rolling: train length"
    # the roll itself: band-limited noise breathing at 8 Hz (a whole number of
    # cycles in the loop, so the breathing also meets itself at the seam)
    tmpf; hiss=$TF
    gen "$hiss" 1 synth "$(( L + RATE / 4 ))s" pinknoise sinc 500-6500 tremolo 8 45 vol -15dB
    tmpf; hissl=$TF; loop_noise "$hiss" "$hissl" "$L" "$(( RATE / 4 ))"
    tmpf; all=$TF; mix "$all" "$train" "$hissl"
    final "$all" Pong/Rolling.wav -18.8
}

# The stroke: a crisp, bright "pock" (rubber and wood, then the ball). One file
# serves both players; the opponent's copy is placed in the stereo field. The
# partials die within a few tens of milliseconds, so it is a knock, not a tone:
# the low body (520 Hz) in 22 ms, the main mode in 35.
pong_hit() {
    local a b c d e all
    tmpf; a=$TF; gen "$a" 1 synth 0.006 whitenoise highpass 1800 fade t 0 -0 0.005
    tmpf; b=$TF; tone "$b" 35 sine 1420 50 1
    tmpf; c=$TF; tone "$c" 25 sine 2680 50 1; fx "$c" "$WORK/hc.wav" vol -4dB; c=$WORK/hc.wav
    tmpf; d=$TF; tone "$d" 22 sine 520 40 1;  fx "$d" "$WORK/hd.wav" vol -9dB; d=$WORK/hd.wav
    tmpf; e=$TF; tone "$e" 25 sine 4300 40 1; fx "$e" "$WORK/he.wav" vol -12dB; e=$WORK/he.wav
    # filtered noise around the main mode makes it a knock rather than a beep
    tmpf; local n=$TF; gen "$n" 1 synth 0.04 pinknoise synth exp amod 25 0 0 2 20 bandpass 1500 1.5q vol +2dB
    tmpf; all=$TF; mix "$all" "$a" "$b" "$c" "$d" "$e" "$n"
    fx "$all" "$WORK/hit.wav" highpass 150
    final "$WORK/hit.wav" Pong/Hit.wav -24.5
}

# The ball against a side rail: a woodier, lower "tack" than the stroke, so the
# two are never confused.
pong_ballborder() {
    local a b c d e all
    tmpf; a=$TF; gen "$a" 1 synth 0.004 whitenoise bandpass 3000 1.5q fade t 0 -0 0.004
    tmpf; b=$TF; tone "$b" 85 sine 820 46 1
    tmpf; c=$TF; tone "$c" 55 sine 1930 46 1; fx "$c" "$WORK/bc.wav" vol -5dB; c=$WORK/bc.wav
    tmpf; d=$TF; tone "$d" 90 triangle 310 40 1; fx "$d" "$WORK/bd.wav" vol -12dB; d=$WORK/bd.wav
    tmpf; e=$TF; tone "$e" 22 sine 3650 40 1; fx "$e" "$WORK/be.wav" vol -10dB; e=$WORK/be.wav
    tmpf; all=$TF; mix "$all" "$a" "$b" "$c" "$d" "$e"
    final "$all" Pong/Ballborder.wav -26.5
}

# A paddle step. Held keys repeat every third frame (54 ms or more), and a
# repeat restarts the sound on its channel, so it must be over by then.
pong_move() {
    local a b all
    tmpf; a=$TF; gen "$a" 1 synth 0.045 pinknoise bandpass 2600 0.9q fade q 0.008 -0 0.034
    tmpf; b=$TF; tone "$b" 20 sine 1900 40 2; fx "$b" "$WORK/mb.wav" vol -14dB; b=$WORK/mb.wav
    tmpf; all=$TF; mix "$all" "$a" "$b"
    final "$all" Pong/move.wav -27.5
}

# A paddle that cannot go further: a short dull knock, as short as a step.
pong_border() {
    local a b c all
    tmpf; a=$TF; tone "$a" 50 sine 240 30 2
    tmpf; b=$TF; tone "$b" 35 sine 690 40 2; fx "$b" "$WORK/kb.wav" vol -4dB; b=$WORK/kb.wav
    tmpf; c=$TF; gen "$c" 1 synth 0.012 brownnoise lowpass 1600 fade t 0 -0 0.011 vol -6dB
    tmpf; all=$TF; mix "$all" "$a" "$b" "$c"
    fx "$all" "$WORK/knock.wav" highpass 80 fade t 0 -0 0.004
    final "$WORK/knock.wav" Pong/border.wav -27
}

# Eight goal sounds, each of a different family so that any two are told apart
# at once: whistle, buzzer, bell, arcade run, gong, air horn, slide whistle and
# woodblock with cowbell. All eight are set to one loudness, so no point is
# louder than another and none covers the announcer.
pong_goals() {
    local a b c d all i

    # 1: referee whistle, two short blasts with the pea's flutter; pitched a
    # little lower, with a broader, breathier band and its top rolled off, so
    # it does not pierce on headphones
    tmpf; a=$TF; gen "$a" 1 synth 0.22 sine 2350 synth sine fmod 38 0 0 synth 0.22 pinknoise mix bandpass 2400 1.5q \
        lowpass 3200 fade q 0.02 -0 0.05
    tmpf; b=$TF; gen "$b" 1 synth 0.42 sine 2350 synth sine fmod 38 0 0 synth 0.42 pinknoise mix bandpass 2400 1.5q \
        lowpass 3200 fade q 0.02 -0 0.14
    tmpf; all=$TF; place "$all" "$a@0@0" "$b@$(( 300 * RATE / 1000 ))@0"
    final "$all" Pong/Goal1.wav "$LUFS_GOAL" "$PEAK_MAX" loudest

    # 2: arena buzzer
    tmpf; a=$TF; gen "$a" 1 synth 0.7 sawtooth 233 synth 0.7 sawtooth mix 277 synth square amod 30 \
        lowpass 1800 lowpass 2400 fade t 0.01 -0 0.06
    final "$a" Pong/Goal2.wav "$LUFS_GOAL" "$PEAK_MAX" loudest

    # 3: two strokes of a bright bell (inharmonic partials)
    local parts=() p f r
    for f in "1318 0" "3637 -9" "7120 -16" "2636 -12"; do
        read -r p r <<< "$f"
        tmpf; tone "$TF" 900 sine "$p" 48 1; fx "$TF" "$TF.v.wav" vol "${r}dB"; parts+=("$TF.v.wav")
    done
    tmpf; a=$TF; mix "$a" "${parts[@]}"
    tmpf; all=$TF; place "$all" "$a@0@0" "$a@$(( 180 * RATE / 1000 ))@-2"
    final "$all" Pong/Goal3.wav "$LUFS_GOAL" "$PEAK_MAX" loudest

    # 4: arcade score run, square waves up an arpeggio
    parts=(); i=0
    for f in C6 E6 G6 C7; do
        tmpf; gen "$TF" 1 synth 0.11 square "$f" lowpass 5000 fade t 0.002 -0 0.03 vol -3dB
        parts+=("$TF@$(( i * $(( 75 * RATE / 1000 )) ))@0"); i=$(( i + 1 ))
    done
    tmpf; gen "$TF" 1 synth 0.3 square C7 lowpass 5000 fade t 0.002 -0 0.25 vol -3dB
    parts+=("$TF@$(( 4 * $(( 75 * RATE / 1000 )) ))@0")
    tmpf; all=$TF; place "$all" "${parts[@]}"
    final "$all" Pong/Goal4.wav "$LUFS_GOAL" "$PEAK_MAX" loudest

    # 5: gong with a soft mallet
    parts=()
    for f in "98 0" "163 -4" "231 -7" "392 -11" "587 -15"; do
        read -r p r <<< "$f"
        tmpf; tone "$TF" 1400 sine "$p" 40 3; fx "$TF" "$TF.v.wav" vol "${r}dB"; parts+=("$TF.v.wav")
    done
    tmpf; gen "$TF" 1 synth 0.05 pinknoise lowpass 1200 fade t 0 -0 0.045 vol -8dB; parts+=("$TF")
    tmpf; a=$TF; mix "$a" "${parts[@]}"
    fx "$a" "$WORK/gong.wav" tremolo 3.5 25 highpass 60
    # a gong's long ring weighs little in its loudest 400 ms: 1 LU more, so it
    # also stands with the others over its whole length
    final "$WORK/gong.wav" Pong/Goal5.wav "$(awk -v g="$LUFS_GOAL" 'BEGIN { print g + 1 }')" "$PEAK_MAX" loudest

    # 6: air horn, two blasts of a detuned chord
    tmpf; a=$TF; gen "$a" 1 synth 0.26 sawtooth 440 synth 0.26 sawtooth mix 554 synth 0.26 sawtooth mix 659 \
        lowpass 2600 overdrive 6 fade t 0.012 -0 0.03
    tmpf; b=$TF; gen "$b" 1 synth 0.42 sawtooth 440 synth 0.42 sawtooth mix 554 synth 0.42 sawtooth mix 659 \
        lowpass 2600 overdrive 6 fade t 0.012 -0 0.12
    tmpf; all=$TF; place "$all" "$a@0@0" "$b@$(( 330 * RATE / 1000 ))@0"
    final "$all" Pong/Goal6.wav "$LUFS_GOAL" "$PEAK_MAX" loudest

    # 7: slide whistle falling away
    tmpf; a=$TF; gen "$a" 1 synth 0.65 sine 2200/480 synth sine fmod 6 0 0 synth 0.65 pinknoise mix \
        lowpass 4000 fade h 0.03 -0 0.15
    tmpf; b=$TF; gen "$b" 1 synth 0.65 sine 2200/480 fade h 0.03 -0 0.15
    tmpf; all=$TF; mix "$all" "$a" "$b"
    final "$all" Pong/Goal7.wav "$LUFS_GOAL" "$PEAK_MAX" loudest

    # 8: woodblock, woodblock, cowbell
    tmpf; a=$TF; tone "$a" 90 sine 1250 45 1
    tmpf; b=$TF; tone "$b" 90 sine 1760 45 1
    tmpf; c=$TF; tone "$c" 500 square 562 36 1; fx "$c" "$WORK/cb1.wav" bandpass 800 1q
    tmpf; d=$TF; tone "$d" 500 square 845 36 1; fx "$d" "$WORK/cb2.wav" bandpass 800 1q
    tmpf; mix "$TF" "$WORK/cb1.wav" "$WORK/cb2.wav"; c=$TF
    tmpf; all=$TF; place "$all" "$a@0@0" "$b@$(( 140 * RATE / 1000 ))@0" "$c@$(( 280 * RATE / 1000 ))@-1"
    final "$all" Pong/Goal8.wav "$LUFS_GOAL" "$PEAK_MAX" loudest
}

gen_pong() {
    pong_rolling
    pong_hit
    pong_ballborder
    pong_move
    pong_border
    pong_goals
}
