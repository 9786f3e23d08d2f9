#!/usr/bin/env bash
# The Linux package as a player meets it. Builds dist/korvel_<version>_<arch>.deb (tools/linux/build_deb.sh)
# unless one is given, checks it with lintian (no error), desktop-file-validate and appstreamcli, then
# unpacks it with dpkg -x into a temporary folder and plays it under Xvfb with a scratch home:
#   - the welcome is heard: the game found its data from its own place (../share/games/korvel);
#   - Polish chosen in the language menu is kept across a restart in ~/.config/korvel/config.dat;
#   - the log is off unless asked for; with --logs it goes to ~/.local/state/korvel;
#   - the update check is left out (apt updates the package): not even a failed check is reported;
#   - nothing is written under the package's own folders, nor in the folder the game is started from.
# Usage: tests/e2e/deb_package.sh SOURCE_DIR XWIN [DEB]
set -euo pipefail
SRC="$(cd "$1" && pwd)"
XWIN_BIN="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
DEB="${3:-}"
if [ -z "$DEB" ]; then
  DEB="$(bash "$SRC/tools/linux/build_deb.sh" | tail -n 1)"
fi
[ -f "$DEB" ] || { echo "FAIL: no package at $DEB"; exit 1; }

# lintian: errors fail the test; warnings are printed (the README says which are kept and why).
lintian_out="$(lintian --tag-display-limit 0 "$DEB" 2>&1)" || true
[ -z "$lintian_out" ] || printf 'lintian:\n%s\n' "$lintian_out"
if grep -q '^E: ' <<<"$lintian_out"; then
  echo "FAIL: lintian reports errors"
  exit 1
fi

# A tool bin folder: the game is reached through a link (it finds itself through /proc, so its data is
# still looked for beside the real file), with the title tools beside the link, where lib.sh looks.
TOOLS="$(mktemp -d /tmp/korvel-deb-tools.XXXXXX)"
PKG="$(mktemp -d /tmp/korvel-deb-pkg.XXXXXX)"
trap 'rm -rf "$TOOLS" "$PKG"' EXIT
dpkg-deb -x "$DEB" "$PKG"
cp "$XWIN_BIN" "$TOOLS/xwin"
cp "$(dirname "$XWIN_BIN")/titlelog.so" "$TOOLS/titlelog.so"
ln -s "$PKG/usr/games/korvel" "$TOOLS/korvel"

desktop-file-validate "$PKG"/usr/share/applications/*.desktop || { echo "FAIL: desktop-file-validate"; exit 1; }
appstreamcli validate --no-net "$PKG"/usr/share/metainfo/*.metainfo.xml || { echo "FAIL: appstreamcli validate"; exit 1; }

# What the package holds, with every file's size, time and inode, to see that playing wrote nothing there.
snapshot() { (cd "$PKG" && find . -printf '%p %s %T@ %i %m\n' | LC_ALL=C sort); }
before="$(snapshot)"

. "$SRC/tests/e2e/lib.sh" "$TOOLS/korvel" "$SRC"
trap 'e2e_cleanup; rm -rf "$TOOLS" "$PKG"' EXIT
# lib.sh's helpers read titles through pipes whose reader may stop early, and count with grep, which fails
# on a count of 0: from here on every check fails the test itself.
set +e +o pipefail
export HOME="$WORK/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_STATE_HOME KORVEL_ENABLE_LOGS
export KORVEL_OWN_DATA=1

DATA="$PKG/usr/share/games/korvel"
line_of() { sed -n "${2}p" "$1" | tr -d '\r' | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//'; }
items_of() { tail -n +2 "$1" | tr -d '\r' | grep -v '^[[:space:]]*$'; }
MAIN_TITLE="$(head -n 1 "$DATA/Menu/en/main.mnu")"
MAIN_TITLE_PL="$(head -n 1 "$DATA/Menu/pl/main.mnu")"
QUIT_PL="$(items_of "$DATA/Menu/pl/main.mnu" | sed -n 3p)"

# press_until NAME TEXT KEY...: presses the keys again (a second apart) until game NAME says TEXT once more.
press_until() {
  local name="$1" text="$2" before_count
  shift 2
  before_count="$(count_title "$name" "$text")"
  for _ in $(seq 1 20); do
    press "$name" "$@"
    sleep 1
    [ "$(count_title "$name" "$text")" -gt "$before_count" ] && return 0
  done
  fail "game $name did not say \"$text\" again after $*"
}

start_display
start_named_game first
wait_title first "Welcome to Korvel!" 60
press first Return
wait_title first "$MAIN_TITLE" 15
press_until first "Language" Down
press first Return
wait_title first "Please select a language" 10
press first Down
wait_title first "Polski" 10
press first Return
wait_title first "$MAIN_TITLE_PL" 15
press_until first "$QUIT_PL" Down
press first Return
status=0
wait_named_exit first 30 || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after quitting"
[ -f "$HOME/.config/korvel/config.dat" ] || fail "no ~/.config/korvel/config.dat: $(cd "$HOME" && find . | head)"
[ "$(stat -c %a "$HOME/.config/korvel")" = 700 ] || fail "~/.config/korvel is not the player's alone"
[ -e "$HOME/.local/state/korvel" ] && fail "a log was written though none was asked for"
grep -q "version server\|serwerem wersji" "$WORK/first.out" && fail "the update check ran: $(cat "$WORK/first.out")"

# Started again, with --logs: it greets in Polish, and its log is in ~/.local/state/korvel.
start_named_game second --logs
wait_title second "Witaj w Korvel!" 60
titles_of second | grep -qxF "Welcome to Korvel!" && fail "the second start greeted in English"
press second Return
wait_title second "$MAIN_TITLE_PL" 15
press_until second "$QUIT_PL" Down
press second Return
status=0
wait_named_exit second 30 || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after quitting the second time"
log="$HOME/.local/state/korvel/zt_diag.log"
[ -f "$log" ] || fail "no log in ~/.local/state/korvel with --logs: $(cd "$HOME" && find . | head)"
grep -q "main: entry" "$log" || fail "the log holds no start-up: $(cat "$log")"
grep -q "audio: loaded track .*share/games/korvel/Sounds/Music/title.wav" "$log" ||
  fail "the title music was not loaded from the package's data: $(cat "$log")"
! grep -q "audio: missing" "$log" || fail "a sound was missing: $(grep "audio: missing" "$log")"

for name in first second; do
  leftover="$(ls -A "$WORK/$name")"
  [ -z "$leftover" ] || fail "the game wrote into the folder it was started from ($name): $leftover"
done
after="$(snapshot)"
[ "$before" = "$after" ] || fail "the game wrote under the package's folders: $(diff <(echo "$before") <(echo "$after"))"
echo "PASS: the package passes lintian and the desktop checks; unpacked, it plays from a player's home, keeps the language in ~/.config/korvel, logs to ~/.local/state/korvel when asked, and writes nothing under its own folders"
