# Menu sounds, history and chat sounds, updater notifications.
# Sourced by gen_assets.sh after lib.sh.
#
# Menus free their sounds 200 to 300 ms after a choice, so the selection
# sounds are over by 200 ms; the click repeats as fast as the keys do and
# stays short.

# mallet NOTE_SEMITONES MS [PARTIAL_SEMITONES PARTIAL_DB]...   a struck bar:
# a fundamental and optional partials, all decaying; result in TF
mallet() {
    local s=$1 ms=$2 parts=() p; shift 2
    tmpf; p=$TF; tone "$p" "$ms" sine "%$s" 44 1; parts+=("$p")
    while (( $# >= 2 )); do
        local q; tmpf; q=$TF; tone "$q" $(( ms * 2 / 3 )) sine "%$(( s + $1 ))" 44 1
        local r; tmpf; r=$TF; fx "$q" "$r" vol "$2dB"; parts+=("$r")
        shift 2
    done
    local m; tmpf; m=$TF; mix "$m" "${parts[@]}"
    TF=$m
}

ui_menu() {
    local a b c n all
    # open: a soft rising two-note chime over a breath of air
    mallet 7 260 12 -12 24 -20; a=$TF           # E5
    mallet 14 300 12 -12 24 -20; b=$TF          # B5
    tmpf; n=$TF; gen "$n" 1 synth 0.12 pinknoise bandpass 3000 1q fade h 0.06 -0 0.06 vol -14dB
    tmpf; all=$TF; place "$all" "$n@0@0" "$a@$(( 20 * RATE / 1000 ))@0" "$b@$(( 95 * RATE / 1000 ))@-1"
    final "$all" menu/Open.wav -19

    # click: a small dry tick
    tmpf; a=$TF; tone "$a" 28 sine 2300 40 1
    tmpf; b=$TF; gen "$b" 1 synth 0.003 whitenoise highpass 2000 fade t 0 -0 0.003 vol -6dB
    tmpf; all=$TF; mix "$all" "$a" "$b"
    final "$all" menu/Click.wav -33

    # select: a bright two-note ding, over by 200 ms
    mallet 10 190 12 -10 19 -18; a=$TF          # G5
    mallet 17 190 12 -10; b=$TF                 # D6
    tmpf; all=$TF; mix "$all" "$a" "$b"
    final "$all" menu/Select.wav -25

    # the CharSelect set: the same roles in wood instead of glass
    mallet 3 240 24 -16; a=$TF                  # C5
    mallet 10 260 24 -16; b=$TF                 # G5
    tmpf; all=$TF; place "$all" "$a@0@0" "$b@$(( 80 * RATE / 1000 ))@0"
    fx "$all" "$WORK/cse.wav" lowpass 4000
    final "$WORK/cse.wav" CharSelect/csenter.wav -20

    tmpf; a=$TF; tone "$a" 35 sine 950 40 1
    tmpf; b=$TF; tone "$b" 25 sine 2600 40 1; fx "$b" "$WORK/csm.wav" vol -12dB
    tmpf; all=$TF; mix "$all" "$a" "$WORK/csm.wav"
    final "$all" CharSelect/csmove.wav -33

    mallet 3 190 24 -16; a=$TF                  # C5
    mallet 7 190 24 -16; b=$TF                  # E5
    mallet 10 190 24 -16; c=$TF                 # G5
    tmpf; all=$TF; place "$all" "$a@0@0" "$b@$(( 15 * RATE / 1000 ))@-1" "$c@$(( 30 * RATE / 1000 ))@-2"
    fx "$all" "$WORK/csx.wav" lowpass 4000 trim 0 0.2 fade t 0 -0 0.03
    final "$WORK/csx.wav" CharSelect/csexit.wav -23
}

ui_misc() {
    local a b c d all
    # switching between the histories: two quick rising blips
    tmpf; a=$TF; gen "$a" 1 synth 0.055 square %12 lowpass 2500 fade t 0.003 -0 0.02
    tmpf; b=$TF; gen "$b" 1 synth 0.07 square %19 lowpass 2500 fade t 0.003 -0 0.03
    tmpf; all=$TF; place "$all" "$a@0@0" "$b@$(( 65 * RATE / 1000 ))@0"
    final "$all" Misc/buffernext.ogg -16

    # one step within a history: a single soft blip
    tmpf; a=$TF; gen "$a" 1 synth 0.05 triangle 1320 fade t 0.003 -0 0.035
    final "$a" Misc/bufferitemnext.ogg -25

    # a chat message arrives: squelch, two beeps, squelch
    tmpf; a=$TF; gen "$a" 1 synth 0.09 whitenoise bandpass 1600 0.7q fade t 0.005 -0 0.02 vol -4dB
    tmpf; b=$TF; gen "$b" 1 synth 0.06 sine 1050 fade t 0.004 -0 0.01
    tmpf; c=$TF; gen "$c" 1 synth 0.05 whitenoise bandpass 1600 0.7q fade t 0.003 -0 0.04 vol -8dB
    tmpf; all=$TF; place "$all" "$a@0@0" "$b@$(( 100 * RATE / 1000 ))@0" "$b@$(( 190 * RATE / 1000 ))@0" \
        "$c@$(( 260 * RATE / 1000 ))@0"
    tmpf; d=$TF; fx "$all" "$d" highpass 300 lowpass 3400 overdrive 4
    final "$d" Misc/radio.ogg -14

    # a chat message goes out: a rising chirp, then the squelch tail
    tmpf; a=$TF; gen "$a" 1 synth 0.09 sine 800/1700 fade t 0.004 -0 0.01
    tmpf; b=$TF; gen "$b" 1 synth 0.14 whitenoise bandpass 1600 0.7q fade t 0.002 -0 0.12 vol -6dB
    tmpf; all=$TF; place "$all" "$a@0@0" "$b@$(( 100 * RATE / 1000 ))@0"
    tmpf; d=$TF; fx "$all" "$d" highpass 300 lowpass 3400 overdrive 4
    final "$d" Misc/radiosend.ogg -16
}

ui_update() {
    local specs=() i s all
    # an update was found: a bright bell arpeggio
    i=0
    for s in 3 7 10 15; do                      # C5 E5 G5 C6
        mallet $(( s + 12 )) 700 12 -12 24 -22; specs+=("$TF@$(( i * 110 * RATE / 1000 ))@0"); i=$(( i + 1 ))
    done
    tmpf; all=$TF; place "$all" "${specs[@]}"
    final "$all" Music/updatefound.ogg -14

    # the download is done: a resolved two-note figure and a chord
    specs=()
    mallet 10 260 12 -12; specs+=("$TF@0@0")                              # G5
    local c; for s in 15 19 22; do                                         # C6 E6 G6
        mallet "$s" 900 12 -14; specs+=("$TF@$(( 180 * RATE / 1000 ))@-3")
    done
    tmpf; all=$TF; place "$all" "${specs[@]}"
    final "$all" Music/done.ogg -19
}

gen_ui() {
    ui_menu
    ui_misc
    ui_update
}
