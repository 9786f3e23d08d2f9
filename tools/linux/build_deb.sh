#!/usr/bin/env bash
# Builds the Linux package, dist/korvel_<version>_<arch>.deb, from a release build (optimised, with debug
# information that is stripped from the package, as Debian builds its own packages), laid out the Debian
# way: the game in /usr/games, its data in /usr/share/games/korvel, the dialog module in /usr/lib/korvel,
# the desktop entry, the AppStream data, the icon, the manual page, the copyright and the changelog.
# Its dependencies come from dpkg-shlibdeps: the game's own as Depends, the dialog module's as Recommends
# (the game asks in its own window without it), and speech-dispatcher recommended.
#
# Usage: tools/linux/build_deb.sh [BUILD_DIR [OUT_DIR]]   (defaults: build-deb and dist in the source tree)
# Prints the path of the package on its last line.
#
# A packaged build needs configuration secrets of its own: a release passes them in
# KORVEL_CONFIG_SECRET_V2 and KORVEL_CONFIG_SECRET_V1 (other settings in KORVEL_CMAKE_ARGS, the
# maintainer in KORVEL_DEB_MAINTAINER); without them this machine's own random pair, made once and kept in
# ~/.cache/korvel/linux-secrets.cmake, is used, so a package built that way is for testing only.
set -euo pipefail
umask 022
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
HERE="$SRC/tools/linux"
BUILD="$(realpath -m "${1:-$SRC/build-deb}")"
OUT="$(realpath -m "${2:-$SRC/dist}")"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/korvel"
MAINTAINER="${KORVEL_DEB_MAINTAINER:-Korvel maintainers <maintainers@korvel.invalid>}"

VERSION="$(sed -n -E 's/^project\(korvel VERSION ([0-9][0-9.]*) .*/\1/p' "$SRC/CMakeLists.txt")"
[ -n "$VERSION" ] || { echo "deb: no version in CMakeLists.txt" >&2; exit 1; }
LOGGED="$(sed -n -E '1s/^korvel \(([^)]*)\).*/\1/p' "$HERE/changelog")"
[ "$LOGGED" = "$VERSION" ] || {
  echo "deb: tools/linux/changelog starts at version '$LOGGED', the game is $VERSION: add its entry first" >&2
  exit 1
}
ARCH="$(dpkg --print-architecture)"
mkdir -p "$BUILD"

secrets_file() {
  local f="$CACHE/linux-secrets.cmake"
  if [ -n "${KORVEL_CONFIG_SECRET_V2:-}" ] || [ -n "${KORVEL_CONFIG_SECRET_V1:-}" ]; then
    f="$BUILD/secrets.cmake"
    printf 'set(KORVEL_CONFIG_SECRET_V2 "%s" CACHE STRING "")\nset(KORVEL_CONFIG_SECRET_V1 "%s" CACHE STRING "")\n' \
      "${KORVEL_CONFIG_SECRET_V2:-}" "${KORVEL_CONFIG_SECRET_V1:-}" >"$f"
  elif [ ! -f "$f" ]; then
    mkdir -p "$CACHE"
    local v2 v1
    v2="$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
    v1="$(head -c 13 /dev/urandom | od -An -tx1 | tr -d ' \n')"
    printf '# This machine'"'"'s own configuration secrets for the Linux packages built here (not a release).\n' >"$f.new"
    printf 'set(KORVEL_CONFIG_SECRET_V2 "%s" CACHE STRING "")\nset(KORVEL_CONFIG_SECRET_V1 "%s" CACHE STRING "")\n' \
      "$v2" "$v1" >>"$f.new"
    mv "$f.new" "$f"
  fi
  echo "$f"
}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$SRC" CCACHE_NOHASHDIR=1
fi

# Debian's hardening that costs no recompiling: relocations read-only and bound at start-up. (Fortified
# functions would need every file compiled again, apart from the other builds' objects in ccache.)
hardening=(-DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" -DCMAKE_MODULE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now")
# shellcheck disable=SC2086  # KORVEL_CMAKE_ARGS is a list of options
cmake -S "$SRC" -B "$BUILD" -G Ninja "${launcher[@]}" -C "$(secrets_file)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_LINUX_PACKAGE=ON -DKORVEL_BUILD_TESTS=OFF "${hardening[@]}" ${KORVEL_CMAKE_ARGS:-} >"$BUILD/configure.log" 2>&1 || {
  tail -n 30 "$BUILD/configure.log" >&2
  echo "deb: configuring $BUILD failed" >&2
  exit 1
}
targets=(korvel)
cmake --build "$BUILD" --target help | grep -q '^korvel_wx:' && targets+=(korvel_wx)
cmake --build "$BUILD" -j "$(nproc)" --target "${targets[@]}"

# The tree the package holds, as it will be under /.
ROOT="$BUILD/deb-root"
rm -rf "$ROOT"
DESTDIR="$ROOT" cmake --install "$BUILD" --prefix /usr >/dev/null
# Stripped as Debian strips: the symbol tables, comments and notes go, the dynamic symbols stay.
while IFS= read -r -d '' f; do
  if [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ]; then
    strip --remove-section=.comment --remove-section=.note --strip-unneeded "$f"
  fi
done < <(find "$ROOT/usr/games" "$ROOT/usr/lib" -type f -print0 2>/dev/null)
[ -x "$ROOT/usr/games/korvel" ] || { echo "deb: the install left no usr/games/korvel" >&2; exit 1; }

DOC="$ROOT/usr/share/doc/korvel"
install -d "$DOC" "$ROOT/usr/share/man/man6"
install -m 0644 "$HERE/copyright" "$DOC/copyright"
install -m 0644 "$SRC/CREDITS" "$DOC/CREDITS"
gzip -9n -c "$HERE/changelog" >"$DOC/changelog.gz"
sed "s/@VERSION@/$VERSION/" "$HERE/korvel.6" | gzip -9n >"$ROOT/usr/share/man/man6/korvel.6.gz"
chmod 0644 "$DOC/changelog.gz" "$ROOT/usr/share/man/man6/korvel.6.gz"
find "$ROOT" -type d -exec chmod 0755 {} +

# Dependencies: what the game needs to start, and what the dialog module needs, recommended.
shlib="$BUILD/shlibdeps"
rm -rf "$shlib"
mkdir -p "$shlib/debian"
printf 'Source: korvel\n\nPackage: korvel\nArchitecture: any\n' >"$shlib/debian/control"
args=(-e"$ROOT/usr/games/korvel")
module="$ROOT/usr/lib/korvel/libkorvel_wx.so"
[ -f "$module" ] && args+=(-dRecommends -e"$module")
substvars="$(cd "$shlib" && dpkg-shlibdeps -O "${args[@]}" 2>"$shlib/warnings")" || {
  cat "$shlib/warnings" >&2
  exit 1
}
depends="$(sed -n 's/^shlibs:Depends=//p' <<<"$substvars")"
recommends="$(sed -n 's/^shlibs:Recommends=//p' <<<"$substvars")"
# speech-dispatcher speaks for the game on Linux; its client library is loaded at run time, so no tool
# can see it.
recommends="speech-dispatcher, libspeechd2${recommends:+, $recommends}"

install -d "$ROOT/DEBIAN"
(cd "$ROOT" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$ROOT/DEBIAN/md5sums"
size="$(du -sk --exclude=DEBIAN "$ROOT" | cut -f1)"
cat >"$ROOT/DEBIAN/control" <<CONTROL
Package: korvel
Version: $VERSION
Architecture: $ARCH
Maintainer: $MAINTAINER
Installed-Size: $size
Depends: $depends
Recommends: $recommends
Section: games
Priority: optional
Description: table tennis played by ear, an audio game for blind players
 Korvel is table tennis you play by ear. Nothing is drawn: the table, the
 ball and the two paddles are sounds placed in the stereo field, and every
 message is spoken through speech-dispatcher (the speech service Orca uses)
 and written into the window title for screen readers.
 .
 Play to 7, 11 or 21 points against a computer opponent of five levels, or
 against a friend over the network (IPv4 or IPv6), in English or Polish,
 with the keyboard alone.
CONTROL
chmod 0644 "$ROOT/DEBIAN/control" "$ROOT/DEBIAN/md5sums"

mkdir -p "$OUT"
# gzip rather than xz: the sounds barely shrink either way, and xz takes minutes over them on a busy machine.
DEB="$OUT/korvel_${VERSION}_${ARCH}.deb"
dpkg-deb --root-owner-group -Zgzip --build "$ROOT" "$DEB" >/dev/null
echo "deb: Depends: $depends"
echo "deb: Recommends: $recommends"
echo "$DEB"
