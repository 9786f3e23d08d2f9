# The announcer: flite's built-in "slt" voice (Debian's flite), the clearest of
# the voices at hand once squeezed into the score's slots; espeak-ng's numbers
# are easily misheard there (13 as "thirty", 18 and 19 swapped). Polish words,
# should the announcer ever get any, take espeak-ng's Polish voice (speak_pl):
# flite has no Polish.
# Sourced by gen_assets.sh after lib.sh.

ANN_VOICE=slt
ANN_STRETCH=100      # flite's duration_stretch in percent: 100 is its own pace
ANN_STRETCH_MIN=72   # faster than this flite slurs; time compression does the rest
ANN_PL_VOICE=pl

# The score is announced as "Score", a pause, one number, a pause, the other
# number, with the next word started 500 ms after the previous one and cutting
# it off. So "Score" and every number must be over within that time, with a
# little air: they are spoken faster only as far as needed to fit.
ANN_FIT_MS=460

# trim_word RAW OUT            trimmed of leading and trailing silence, at the
# set's rate, padded with a few milliseconds so the word starts at once
trim_word() {
    local raw=$1 out=$2 cut
    tmpf; cut=$TF
    fx "$raw" "$cut" rate -v "$RATE" silence 1 0.004 0.25% reverse silence 1 0.004 0.25% reverse "${HEADROOM[@]}" \
        highpass 90
    fx "$cut" "$out" fade t 0.004 -0 0.012 pad 0.004 0.01
}

# speak_raw OUT STRETCH TEXT   flite at STRETCH percent of its own durations
speak_raw() {
    local out=$1 stretch=$2 text=$3 raw st
    tmpf; raw=$TF
    milli_v st $(( stretch * 10 ))
    flite -voice "$ANN_VOICE" --setf duration_stretch="$st" -t "$text" -o "$raw" > /dev/null
    trim_word "$raw" "$out"
}

# speak_pl OUT TEXT            a Polish word, in espeak-ng's Polish voice
speak_pl() {
    local out=$1 text=$2 raw
    tmpf; raw=$TF
    espeak-ng -v "$ANN_PL_VOICE" -s 160 -w "$raw" "$text"
    trim_word "$raw" "$out"
}

# announce REL TEXT [FIT]      with FIT set, the word must last at most
# ANN_FIT_MS: try faster speech until it fits, and time-compress the rest
announce() {
    local rel=$1 text=$2 fit=${3:-} s out ms
    tmpf; out=$TF
    s=$ANN_STRETCH
    while :; do
        speak_raw "$out" "$s" "$text"
        [[ -z $fit ]] && break
        ms=$(( $(samples_of "$out") * 1000 / RATE ))
        (( ms <= ANN_FIT_MS )) && break
        if (( s <= ANN_STRETCH_MIN )); then
            local t; tmpf; t=$TF
            fx "$out" "$t" tempo -s "$(awk -v a="$ms" -v b="$ANN_FIT_MS" 'BEGIN{printf "%.4f", a/(b-5)}')"
            fx "$t" "$out" trim 0 "$(( ANN_FIT_MS * RATE / 1000 ))s" fade t 0 -0 0.01
            break
        fi
        s=$(( s - 4 ))
    done
    # a touch of presence for small speakers and a gentle compressor, so the
    # words reach their loudness without their peaks touching full scale; no
    # reverb: clarity comes first
    tmpf; local eq=$TF; fx "$out" "$eq" equalizer 3000 1.2q +2 equalizer 180 1q -2
    tmpf; fx "$eq" "$TF" compand 0.002,0.08 6:-40,-40,-30,-24,-10,-16 0 -90 0.002
    final "$TF" "announcer/$rel" "$LUFS_WORDS"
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
