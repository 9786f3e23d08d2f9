#!/usr/bin/env bash
# Cross-builds the game's Windows libraries with mingw-w64 from Debian bookworm's own source packages
# and installs them into one prefix, kept in a cache outside the checkout:
#
#   tools/windows/build_deps.sh        prints the prefix (building it first when it is not cached)
#
# The prefix is named after the source package versions and this script's own hash, so a changed
# script or a new Debian upload builds a new one and an unchanged one is reused. Sources come only from
# Debian's archive, through apt-get source with a private apt configuration (the machine's own apt
# lists are left as they were). Everything is built in a work folder named by the same key and moved
# into place when complete, so a failed or interrupted build is never used (the next run goes on from
# where it stopped). Progress goes to stderr, the prefix alone to stdout. KORVEL_CACHE overrides the
# cache folder (default ~/.cache/korvel).
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
CACHE="${KORVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel}"
ROOT="$CACHE/windeps"
APT="$CACHE/apt"
HOST=x86_64-w64-mingw32
JOBS="$(nproc)"

# Source package name, in build order (later ones find the earlier ones in the prefix).
PACKAGES=(libsdl2 libsdl2-mixer openssl curl utf8proc googletest benchmark nlohmann-json3 miniupnpc)

say() { echo "windeps: $*" >&2; }
die() { echo "windeps: $*" >&2; exit 1; }

# The private apt configuration: bookworm's source lists only, in the cache.
apt_private() {
  apt-get -q -o Dir::Etc::sourcelist="$APT/sources.list" -o Dir::Etc::sourceparts="$APT/sources.list.d" \
    -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache" -o Dir::Etc::Preferences="$APT/preferences" \
    -o Dir::Etc::PreferencesParts="$APT/preferences.d" -o APT::Sandbox::User=root "$@"
}

setup_apt() {
  mkdir -p "$APT/sources.list.d" "$APT/lists/partial" "$APT/cache/archives/partial" "$APT/preferences.d"
  : >"$APT/preferences"
  local key=/usr/share/keyrings/debian-archive-keyring.gpg
  cat >"$APT/sources.list.new" <<EOF
deb-src [signed-by=$key] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$key] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$key] http://deb.debian.org/debian-security bookworm-security main
EOF
  mv "$APT/sources.list.new" "$APT/sources.list"
  # Refreshed at most once an hour: the versions it gives name the prefix.
  if [ -z "$(find "$APT/lists" -maxdepth 1 -name '*Sources*' -mmin -60 2>/dev/null | head -1)" ]; then
    say "reading Debian's source package lists"
    apt_private update >"$APT/update.log" 2>&1 ||
      die "step 'apt update' failed: could not read Debian's source lists; log: $APT/update.log"
  fi
}

apt_cache_private() {
  apt-cache -o Dir::Etc::sourcelist="$APT/sources.list" -o Dir::Etc::sourceparts="$APT/sources.list.d" \
    -o Dir::State::Lists="$APT/lists" -o Dir::Cache="$APT/cache" "$@"
}

# download PACKAGE VERSION: the source package's files in $APT/sources/PACKAGE/VERSION (kept: a later
# build unpacks them again without fetching). Fails when the archive does not serve all of them.
download() {
  local dir="$APT/sources/$1/$2"
  [ -f "$dir/.complete" ] && return 0
  rm -rf "$dir"
  mkdir -p "$dir"
  if (cd "$dir" && apt_private source --download-only "$1=$2") >"$dir.log" 2>&1; then
    touch "$dir/.complete"
    return 0
  fi
  rm -rf "$dir"
  return 1
}

# pick_source PACKAGE: downloads the newest version of the source package that the archive serves whole
# and prints it. (A mirror may list a security upload whose files it does not hold: the next newest is
# taken, with a warning.)
pick_source() {
  local p="$1" v first=""
  local versions
  versions="$(apt_cache_private showsrc "$p" 2>/dev/null |
    awk -v p="$p" '/^Package: / { ok = ($2 == p) } ok && /^Version: / { print $2 }' | sort -u -V -r)"
  [ -n "$versions" ] || die "step 'find source of $p' failed: no such source package in bookworm"
  for v in $versions; do
    [ -z "$first" ] && first="$v"
    if download "$p" "$v"; then
      [ "$v" = "$first" ] || say "warning: $p $first could not be fetched ($APT/sources/$p/$first.log); using $v"
      echo "$v"
      return 0
    fi
  done
  die "step 'fetch $p' failed: no version of the source package could be fetched from Debian's archive; log: $APT/sources/$p/$first.log"
}

for tool in $HOST-gcc-posix $HOST-g++-posix $HOST-windres cmake ninja make perl dpkg-source; do
  command -v "$tool" >/dev/null || die "step 'tools' failed: $tool is missing (korvel.sh windows installs it)"
done

mkdir -p "$ROOT"
exec 9>"$ROOT/.lock"
flock 9
setup_apt

declare -A VERSION
ident=""
for p in "${PACKAGES[@]}"; do
  v="$(pick_source "$p")"
  VERSION[$p]="$v"
  ident+="$p=$v;"
done
# Comment lines do not change what is built.
ident+="script=$(cat "$0" "$HERE/mingw-w64.cmake" | grep -v '^[[:space:]]*#' | sha256sum | cut -c1-16);"
ident+="compiler=$($HOST-g++-posix -dumpfullversion)"
KEY="$(sha256sum <<<"$ident" | cut -c1-16)"
FINAL="$ROOT/$KEY"
if [ -f "$FINAL/.korvel-windeps" ]; then
  echo "$FINAL"
  exit 0
fi

say "building the Windows libraries into $FINAL (a few minutes; later runs reuse it)"
# The work folder is named by the key too: a run that failed or was stopped leaves the libraries it
# finished there, and the next run with the same sources and script goes on from the first unfinished one.
WORK="$ROOT/build-$KEY"
LOGS="$ROOT/logs-$KEY"
mkdir -p "$LOGS"
PREFIX="$WORK/prefix"
SRC="$WORK/src"
mkdir -p "$PREFIX" "$SRC"
TIMES="$PREFIX/build-times.txt"
touch "$TIMES"
# Work folders of other keys are older builds that will never finish.
for old in "$ROOT"/build-* "$ROOT"/build.*; do
  [ -e "$old" ] && [ "$old" != "$WORK" ] && rm -rf "$old"
done

# step NAME COMMAND...: runs COMMAND with its output in the step's log; a failure names both.
step() {
  local name="$1"
  shift
  local log="$LOGS/$name.log"
  if ! "$@" >>"$log" 2>&1; then
    tail -n 25 "$log" >&2
    die "step '$name' failed; log: $log"
  fi
}

# fetch PACKAGE: unpacks the downloaded source package (Debian's patches applied) and prints its folder.
fetch() {
  local p="$1" dir="$SRC/$1/src"
  mkdir -p "$SRC/$1"
  dpkg-source -x "$APT/sources/$p/${VERSION[$p]}"/*.dsc "$dir" >>"$LOGS/unpack-$p.log" 2>&1 ||
    { tail -n 25 "$LOGS/unpack-$p.log" >&2; die "step 'unpack $p' failed; log: $LOGS/unpack-$p.log"; }
  echo "$dir"
}

TOOLCHAIN="$HERE/mingw-w64.cmake"
cmake_dep() {  # cmake_dep NAME SOURCE_DIR [options...]
  local name="$1" src="$2"
  shift 2
  step "$name-configure" cmake -S "$src" -B "$WORK/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DKORVEL_WIN_DEPS="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@"
  step "$name-build" cmake --build "$WORK/build-$name" -j "$JOBS"
  step "$name-install" cmake --install "$WORK/build-$name"
}

timed() {  # timed NAME FUNCTION: builds one dependency (unpacking too) unless an earlier run finished it, and records its wall time
  local name="$1" start end
  shift
  if [ -f "$WORK/.done-$name" ]; then
    say "$name ${VERSION[$name]}: built by an earlier run"
    return 0
  fi
  rm -rf "$SRC/$name" "$WORK/build-$name"
  start="$(date +%s)"
  "$@"
  end="$(date +%s)"
  echo "$name ${VERSION[$name]} $((end - start)) s" >>"$TIMES"
  touch "$WORK/.done-$name"
  say "$name ${VERSION[$name]}: $((end - start)) s"
}

build_sdl2() {
  local s
  s="$(fetch libsdl2)"
  cmake_dep libsdl2 "$s" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON
}

build_mixer() {
  local s
  s="$(fetch libsdl2-mixer)"
  # WAV and OGG Vorbis (its own stb_vorbis) only: the game ships no other kind of sound.
  cmake_dep libsdl2-mixer "$s" -DBUILD_SHARED_LIBS=ON -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_WAVE=ON -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_WAVPACK=OFF
}

build_openssl() {
  local s
  s="$(fetch openssl)"
  # libcrypto is what the game uses; build_libs skips the programs, tests and manuals. The library
  # reads its configuration file from OPENSSLDIR at start: on the player's machine that must be a folder
  # only an administrator can write to, never a path of this build machine (which Windows would read
  # on the current drive, where anyone may create it).
  step openssl-configure bash -c "cd '$s' && ./Configure mingw64 shared no-tests no-engine \
    no-module no-legacy --cross-compile-prefix=$HOST- --prefix='$PREFIX' --libdir=lib \
    '--openssldir=C:/Program Files/Common Files/SSL' CC=gcc-posix CXX=g++-posix"
  step openssl-build make -C "$s" -j "$JOBS" build_libs
  step openssl-install make -C "$s" install_dev
}

build_curl() {
  local s
  s="$(fetch curl)"
  # TLS through Windows' own Schannel, so the system's certificate store is used.
  cmake_dep curl "$s" -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=ON \
    -DCURL_DISABLE_LDAP=ON -DCURL_USE_GSSAPI=OFF -DENABLE_UNIX_SOCKETS=OFF
}

build_utf8proc() {
  local s
  s="$(fetch utf8proc)"
  cmake_dep utf8proc "$s" -DBUILD_SHARED_LIBS=ON -DUTF8PROC_ENABLE_TESTING=OFF
  # Its CMake build installs no pkg-config file; the game finds it through one.
  mkdir -p "$PREFIX/lib/pkgconfig"
  cat >"$PREFIX/lib/pkgconfig/libutf8proc.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libutf8proc
Description: UTF8 processing
Version: ${VERSION[utf8proc]%%-*}
Libs: -L\${libdir} -lutf8proc
Cflags: -I\${includedir}
EOF
}

build_googletest() {
  local s
  s="$(fetch googletest)"
  cmake_dep googletest "$s" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_benchmark() {
  local s
  s="$(fetch benchmark)"
  # For the Windows frame figures (korvel_bench.exe under Wine). Its version comes from git tags, which a
  # source package has none of (Debian's patch leaves it empty): "0.0.0" makes it take the version of its
  # project() line.
  cmake_dep benchmark "$s" -DGIT_VERSION=0.0.0 -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF
}

build_json() {
  local s
  s="$(fetch nlohmann-json3)"
  cmake_dep nlohmann-json3 "$s" -DJSON_BuildTests=OFF -DJSON_Install=ON -DJSON_MultipleHeaders=ON
}

build_miniupnpc() {
  local s
  s="$(fetch miniupnpc)"
  # The host asks the home router to forward its port (UPnP IGD). Linked statically: one DLL fewer to ship.
  cmake_dep miniupnpc "$s" -DUPNPC_BUILD_SHARED=OFF -DUPNPC_BUILD_STATIC=ON -DUPNPC_BUILD_TESTS=OFF \
    -DUPNPC_BUILD_SAMPLE=OFF
}

timed libsdl2 build_sdl2
timed libsdl2-mixer build_mixer
timed openssl build_openssl
timed curl build_curl
timed utf8proc build_utf8proc
timed googletest build_googletest
timed benchmark build_benchmark
timed nlohmann-json3 build_json
timed miniupnpc build_miniupnpc

# The prefix moves from the temporary folder to its own name: the paths written into its text files
# (pkg-config and CMake files) follow it.
grep -rlI --null -F "$PREFIX" "$PREFIX" | xargs -0 -r sed -i "s|$PREFIX|$FINAL|g"
printf '%s\n' "$ident" >"$PREFIX/.korvel-windeps"
rm -rf "$FINAL"
mv "$PREFIX" "$FINAL"
rm -rf "$WORK"
say "done: $FINAL"
cat "$FINAL/build-times.txt" >&2
echo "$FINAL"
