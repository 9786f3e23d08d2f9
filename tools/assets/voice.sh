# The announcer: one clear espeak-ng voice, a little slower than its default.
# Sourced by gen_assets.sh after lib.sh.

ANN_VOICE=en-us
ANN_SPEED=160   # words per minute; espeak-ng's default is 175
ANN_PITCH=42

# The score is announced as "Score", a pause, one number, a pause, the other
# number, with the next word started 500 ms after the previous one and cutting
# it off. So "Score" and every number must be over within that time, with a
# little air: they are spoken faster only as far as needed to fit.
ANN_FIT_MS=460

# speak_raw OUT SPEED TEXT     espeak-ng, trimmed of its leading and trailing
# silence, padded with a few milliseconds so the word starts at once
speak_raw() {
    local out=$1 speed=$2 text=$3 raw cut
    tmpf; raw=$TF
    espeak-ng -v "$ANN_VOICE" -s "$speed" -p "$ANN_PITCH" -w "$raw" "$text"
    tmpf; cut=$TF
    fx "$raw" "$cut" silence 1 0.004 0.25% reverse silence 1 0.004 0.25% reverse "${HEADROOM[@]}" highpass 90
    fx "$cut" "$out" fade t 0.004 -0 0.012 pad 0.004 0.01
}

# announce REL TEXT [FIT]      with FIT set, the word must last at most
# ANN_FIT_MS: try faster speech until it fits, and time-compress the rest
announce() {
    local rel=$1 text=$2 fit=${3:-} s out ms
    tmpf; out=$TF
    s=$ANN_SPEED
    while :; do
        speak_raw "$out" "$s" "$text"
        [[ -z $fit ]] && break
        ms=$(( $(samples_of "$out") * 1000 / RATE ))
        (( ms <= ANN_FIT_MS )) && break
        if (( s >= 300 )); then
            local t; tmpf; t=$TF
            fx "$out" "$t" tempo -s "$(awk -v a="$ms" -v b="$ANN_FIT_MS" 'BEGIN{printf "%.4f", a/(b-5)}')"
            fx "$t" "$out" trim 0 "$(( ANN_FIT_MS * RATE / 1000 ))s" fade t 0 -0 0.01
            break
        fi
        s=$(( s + 10 ))
    done
    # a touch of presence for small speakers, no reverb: clarity comes first
    tmpf; fx "$out" "$TF" equalizer 3000 1.2q +2 equalizer 180 1q -2
    final "$TF" "announcer/$rel" -1
}

voice_words() {
    announce gamestart.wav "Game start!"
    announce score1.wav "Point!"
    announce score2.wav "Goal!"
    announce score3.wav "And that's a point!"
    announce score4.wav "What a rally!"
    announce scores.wav "Score" fit
    announce youwin.wav "You win!"
    announce theywin.wav "Opponent wins!"
}

voice_numbers() {
    local n
    for (( n = $1; n <= $2; n++ )); do
        announce "$n.wav" "$n" fit
    done
}

gen_voice() {
    par words voice_words
    par low voice_numbers 0 13
    par mid voice_numbers 14 27
    par high voice_numbers 28 40
    par_wait
}
