#!/usr/bin/env bash
# Every character reaches the window title: dashes, the ellipsis, Polish quotes and letters, the euro, an
# emoji and a 512-character line, each set through SDL's real X11 driver and read back from the X server.
# Run in the C locale (the environment of many a desktop session and service) and in the environment as
# it is.
. "$(dirname "$0")/lib.sh" "$1" "$2"
PROBE="$(dirname "$GAME")/title_probe"
[ -x "$PROBE" ] || fail "title_probe was not built"
start_display

run_probe() {
  local what="$1"
  shift
  if ! (cd "$WORK" && env "$@" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$PROBE" >"$WORK/probe.out" 2>&1); then
    cat "$WORK/probe.out" >&2
    fail "a title did not arrive whole ($what)"
  fi
  echo "$what:"
  cat "$WORK/probe.out"
}

run_probe "C locale" -u LANG -u LANGUAGE -u LC_CTYPE LC_ALL=C
run_probe "no locale set" -u LANG -u LANGUAGE -u LC_CTYPE -u LC_ALL
run_probe "the environment as it is"
echo "PASS: every title arrived whole"
