#!/usr/bin/env bash
# Builds the Windows game on Linux and packages it (what `./korvel.sh windows` runs):
#
#   tools/windows/build_windows.sh zip     korvel.exe, packaged, into dist/korvel-VERSION-windows.zip
#   tools/windows/build_windows.sh tests   korvel_tests.exe and the probes, in build-windows-test/
#   tools/windows/build_windows.sh bench   korvel_bench.exe, run by Wine: the frame period of a match
#
# The libraries come from tools/windows/build_deps.sh (built once, then cached). The zip holds one folder,
# Korvel-VERSION (the version of project() in CMakeLists.txt), with korvel.exe and every DLL it needs (the mingw-w64 runtime included), readme.txt, the licence
# of every library compiled in or shipped in licenses/ (checked: see check_licences), and the game data in
# _internal/, the packaged layout. Programs and libraries are shipped without their debug sections; those go
# to dist/korvel-VERSION-windows-symbols.zip, so
# that a crash's memory dump can still be read.
#
# With KORVEL_SIGN_PKCS12 (and KORVEL_SIGN_PASSWORD) given, or a key on a token (KORVEL_SIGN_PKCS11_MODULE
# and the rest: tools/windows/sign.sh), korvel.exe and every DLL are signed.
#
# A packaged build needs configuration secrets of its own. Whoever ships a release passes them in
# KORVEL_CONFIG_SECRET_V2 and KORVEL_CONFIG_SECRET_V1 (and the other build settings as KORVEL_CMAKE_ARGS);
# without them this machine's own pair is used, made up at random once and kept in the cache, so the
# zips built here keep reading each other's settings but no one else's.
set -euo pipefail
cd "$(dirname "$0")/../.."
SRC="$(pwd)"
CACHE="${KORVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel}"
HOST=x86_64-w64-mingw32
what="${1:-zip}"
VERSION="$(sed -n -E 's/^project\(korvel VERSION ([0-9][0-9.]*) .*/\1/p' CMakeLists.txt)"
[ -n "$VERSION" ] || { echo "windows: no version in CMakeLists.txt" >&2; exit 1; }
ZIP="dist/korvel-$VERSION-windows.zip"
SYMBOLS_ZIP="dist/korvel-$VERSION-windows-symbols.zip"

DEPS="$(bash tools/windows/build_deps.sh)" || exit 1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

configure() {  # configure BUILD_DIR [cmake options...]
  local dir="$1"
  shift
  mkdir -p "$dir"
  # CMake remembers where it found each library: when the prefix is another one (the cache key changed),
  # the build folder starts afresh.
  if [ "$(cat "$dir/.windeps" 2>/dev/null)" != "$DEPS" ]; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    echo "$DEPS" >"$dir/.windeps"
  fi
  if ! cmake -S "$SRC" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$SRC/tools/windows/mingw-w64.cmake" -DKORVEL_WIN_DEPS="$DEPS" \
      "${launcher[@]}" "$@" >"$dir/configure.log" 2>&1; then
    tail -n 30 "$dir/configure.log" >&2
    echo "windows: step 'configure $dir' failed; log: $dir/configure.log" >&2
    exit 1
  fi
}

secrets_file() {
  local f="$CACHE/windows-secrets.cmake"
  if [ -n "${KORVEL_CONFIG_SECRET_V2:-}" ] || [ -n "${KORVEL_CONFIG_SECRET_V1:-}" ]; then
    f="$(mktemp)"
    printf 'set(KORVEL_CONFIG_SECRET_V2 "%s" CACHE STRING "")\nset(KORVEL_CONFIG_SECRET_V1 "%s" CACHE STRING "")\n' \
      "${KORVEL_CONFIG_SECRET_V2:-}" "${KORVEL_CONFIG_SECRET_V1:-}" >"$f"
  elif [ ! -f "$f" ]; then
    mkdir -p "$CACHE"
    local v2 v1
    v2="$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
    v1="$(head -c 13 /dev/urandom | od -An -tx1 | tr -d ' \n')"
    printf '# This machine'"'"'s own configuration secrets for the Windows zips built here (not a release).\n' >"$f.new"
    printf 'set(KORVEL_CONFIG_SECRET_V2 "%s" CACHE STRING "")\nset(KORVEL_CONFIG_SECRET_V1 "%s" CACHE STRING "")\n' \
      "$v2" "$v1" >>"$f.new"
    mv "$f.new" "$f"
  fi
  echo "$f"
}

# Windows' own libraries, which every Windows has and no game ships (lower case; api-ms-win-* too).
SYSTEM_DLLS="advapi32.dll bcrypt.dll cfgmgr32.dll comctl32.dll comdlg32.dll crypt32.dll d3d11.dll d3d9.dll
  dbghelp.dll dinput8.dll dnsapi.dll dwmapi.dll dxgi.dll gdi32.dll hid.dll imm32.dll iphlpapi.dll kernel32.dll
  msvcrt.dll mswsock.dll ncrypt.dll normaliz.dll ntdll.dll ole32.dll oleaut32.dll opengl32.dll rpcrt4.dll
  secur32.dll setupapi.dll shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll winmm.dll
  wldap32.dll ws2_32.dll xinput1_4.dll"
declare -A IS_SYSTEM_DLL=()
for d in $SYSTEM_DLLS; do IS_SYSTEM_DLL[$d]=1; done

# dll_closure FILE...: every DLL the files need that this build supplies. The system's own are left out;
# any other that is not found stops the build with its name (a zip without it would not start).
dll_closure() {
  local search=("$DEPS/bin" "$(dirname "$("$HOST-g++-posix" -print-libgcc-file-name)")" "/usr/$HOST/lib")
  local -A seen=()
  local queue=("$@") f name d found
  while [ ${#queue[@]} -gt 0 ]; do
    f="${queue[0]}"
    queue=("${queue[@]:1}")
    while read -r name; do
      [ -n "$name" ] && [ -z "${seen[${name,,}]:-}" ] || continue
      seen[${name,,}]=1
      found=""
      for d in "${search[@]}"; do
        if [ -f "$d/$name" ]; then
          echo "$d/$name"
          queue+=("$d/$name")
          found=1
          break
        fi
      done
      [ -n "$found" ] && continue
      case "${name,,}" in api-ms-win-*|ext-ms-win-*) continue ;; esac
      [ -n "${IS_SYSTEM_DLL[${name,,}]:-}" ] && continue
      echo "windows: $(basename "$f") imports $name, which is neither built here nor part of Windows" >&2
      return 1
    done < <("$HOST-objdump" -p "$f" | sed -n 's/^\s*DLL Name: //p')
  done
}

# collect_dlls DIR FILE...: copies every DLL the files need into DIR; stops when one is missing.
collect_dlls() {
  local dir="$1" list f
  shift
  list="$(for f in "$@"; do [ ! -f "$f" ] || dll_closure "$f" || exit 1; done)" || exit 1
  [ -z "$list" ] && return 0
  sort -u <<<"$list" | while read -r dll; do cp "$dll" "$dir/"; done
}

# licence_texts DIR: the licence of every library the zip ships, from the Debian source packages the
# libraries were built from and from the documentation of the installed mingw-w64 runtime.
licence_texts() {
  local dir="$1" apt="$CACHE/apt/sources" tarball
  mkdir -p "$dir"
  # from_source PACKAGE PATH_IN_TARBALL OUTPUT: one file of the package's upstream source.
  from_source() {
    tarball="$(ls "$apt/$1"/*/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | sort -V | tail -n 1)"
    [ -n "$tarball" ] || { echo "windows: no source package of $1 in $apt" >&2; exit 1; }
    tar -xOf "$tarball" --wildcards "*/$2" >"$dir/$3" 2>/dev/null && [ -s "$dir/$3" ] ||
      { echo "windows: no $2 in $tarball" >&2; exit 1; }
  }
  from_source libsdl2 LICENSE.txt SDL2.txt
  from_source libsdl2-mixer LICENSE.txt SDL2_mixer.txt
  # SDL2_mixer reads Ogg Vorbis with stb_vorbis, built into it; its licence ends the header.
  from_source libsdl2-mixer src/codecs/stb_vorbis/stb_vorbis.h stb_vorbis.h.tmp
  sed -n '/This software is available under 2 licenses/,$p' "$dir/stb_vorbis.h.tmp" | sed 's/^\*\/$//' \
    >"$dir/stb_vorbis.txt"
  rm -f "$dir/stb_vorbis.h.tmp"
  [ -s "$dir/stb_vorbis.txt" ] || { echo "windows: stb_vorbis's licence was not found" >&2; exit 1; }
  from_source openssl LICENSE.txt OpenSSL.txt
  from_source curl COPYING curl.txt
  from_source utf8proc LICENSE.md utf8proc.txt
  from_source miniupnpc LICENSE miniupnpc.txt
  from_source nlohmann-json3 LICENSE.MIT nlohmann-json.txt
  local gcc_doc=/usr/share/doc/gcc-mingw-w64-base/copyright winpthreads_doc=/usr/share/doc/mingw-w64-common/copyright
  [ -f "$gcc_doc" ] && [ -f "$winpthreads_doc" ] && [ -f /usr/share/common-licenses/GPL-3 ] ||
    { echo "windows: the mingw-w64 runtime's licence texts are missing ($gcc_doc, $winpthreads_doc)" >&2; exit 1; }
  {
    echo "The GCC runtime libraries shipped with Korvel (libstdc++-6.dll, libgcc_s_seh-1.dll) are covered by"
    echo "the GNU General Public License, version 3, with the GCC Runtime Library Exception, version 3.1."
    echo "Both texts follow: Debian's copyright file of the compiler (which includes the exception), then the GPL."
    echo
    cat "$gcc_doc"
    echo
    echo "----------------------------------------------------------------------------------------------------"
    echo
    cat /usr/share/common-licenses/GPL-3
  } >"$dir/GCC-runtime.txt"
  {
    echo "libwinpthread-1.dll is winpthreads, part of mingw-w64. Its licence is in the section"
    echo "'Files: mingw-w64-libraries/winpthreads/*' of Debian's copyright file of mingw-w64, which follows."
    echo
    cat "$winpthreads_doc"
  } >"$dir/winpthreads.txt"
  {
    echo "Licences of the libraries shipped with Korvel:"
    echo
    echo "  SDL2.dll                                 SDL2.txt (zlib licence)"
    echo "  SDL2_mixer.dll                           SDL2_mixer.txt (zlib licence), stb_vorbis.txt (MIT or public domain)"
    echo "  libcrypto-3-x64.dll                      OpenSSL.txt (Apache License 2.0)"
    echo "  libcurl.dll                              curl.txt (curl licence)"
    echo "  libutf8proc.dll                          utf8proc.txt (MIT licence)"
    echo "  miniupnpc (inside korvel.exe)            miniupnpc.txt (BSD licence)"
    echo "  nlohmann/json (inside korvel.exe)        nlohmann-json.txt (MIT licence)"
    echo "  libstdc++-6.dll, libgcc_s_seh-1.dll      GCC-runtime.txt (GPL 3 with the GCC Runtime Library Exception)"
    echo "  libwinpthread-1.dll                      winpthreads.txt (MIT and ZPL licences)"
  } >"$dir/README.txt"
}

# Every library the zip ships (by its DLL) or korvel.exe compiles in (by its folder or header in the
# libraries' include/), with its licence files in licenses/. check_licences stops the build when a DLL in
# the zip or a library of the build has no row here, or a row's licence is missing or empty: a library
# added to build_deps.sh, or a DLL newly collected, needs its licence before a zip is made.
declare -A SHIPPED_LICENCES=(
  [SDL2.dll]="SDL2.txt" [SDL2_mixer.dll]="SDL2_mixer.txt stb_vorbis.txt" [libcrypto-3-x64.dll]="OpenSSL.txt"
  [libssl-3-x64.dll]="OpenSSL.txt" [libcurl.dll]="curl.txt" [libutf8proc.dll]="utf8proc.txt"
  [libstdc++-6.dll]="GCC-runtime.txt" [libgcc_s_seh-1.dll]="GCC-runtime.txt" [libwinpthread-1.dll]="winpthreads.txt"
)
declare -A COMPILED_LICENCES=(
  [SDL2]="SDL2.txt" [curl]="curl.txt" [openssl]="OpenSSL.txt" [utf8proc.h]="utf8proc.txt"
  [miniupnpc]="miniupnpc.txt" [nlohmann]="nlohmann-json.txt"
)
# Built for the test programs and benchmarks only, never part of the game.
TEST_ONLY_LIBRARIES="benchmark gmock gtest"
# The game's own files in the zip.
OWN_FILES="korvel.exe korvel_wx.dll"

# check_licences STAGE: every DLL in STAGE and every library in the libraries' include/ has its licence.
check_licences() {
  local stage="$1" f name l missing=0
  for f in "$stage"/*.dll "$DEPS"/include/*; do
    name="$(basename "$f")"
    case " $OWN_FILES $TEST_ONLY_LIBRARIES " in *" $name "*) continue ;; esac
    local files="${SHIPPED_LICENCES[$name]:-${COMPILED_LICENCES[$name]:-}}"
    if [ -z "$files" ]; then
      echo "windows: $name has no licence in licenses/ (add it to SHIPPED_LICENCES or COMPILED_LICENCES)" >&2
      missing=1
      continue
    fi
    for l in $files; do
      [ -s "$stage/licenses/$l" ] || { echo "windows: licenses/$l, the licence of $name, is missing" >&2; missing=1; }
      grep -qF "$l" "$stage/licenses/README.txt" || { echo "windows: licenses/README.txt does not name $l" >&2; missing=1; }
    done
  done
  [ "$missing" -eq 0 ] || exit 1
}

# split_symbols STAGE SYMBOLS: moves the debug sections and symbols of every program and library in STAGE into
# SYMBOLS/NAME.debug, each stripped file keeping a link to its symbols (by name and checksum).
split_symbols() {
  local stage="$1" symbols="$2" f name
  mkdir -p "$symbols"
  for f in "$stage"/*.exe "$stage"/*.dll; do
    [ -f "$f" ] || continue
    name="$(basename "$f")"
    "$HOST-objcopy" --only-keep-debug "$f" "$symbols/$name.debug"
    # The symbol table goes too: the .debug file holds it.
    "$HOST-objcopy" --strip-all "$f"
    f="$(realpath "$f")"
    (cd "$symbols" && "$HOST-objcopy" --add-gnu-debuglink="$name.debug" "$f")
  done
}

case "$what" in
  zip)
    dir=build-windows
    secrets="$(secrets_file)"
    # With debug information, which goes to the symbols zip (a crash's memory dump is read with it).
    # shellcheck disable=SC2086
    configure "$dir" -C "$secrets" -DKORVEL_PACKAGED=ON -DKORVEL_BUILD_TESTS=OFF -DCMAKE_C_FLAGS=-g \
      -DCMAKE_CXX_FLAGS=-g ${KORVEL_CMAKE_ARGS:-}
    cmake --build "$dir" -j "$(nproc)" --target korvel
    # The zip unpacks into one folder named after the version.
    top="Korvel-$VERSION"
    rm -rf "$dir/stage" "$dir/symbols"
    stage="$dir/stage/$top"
    cmake --install "$dir" --prefix "$stage" >/dev/null
    [ -f "$stage/korvel.exe" ] || { echo "windows: no korvel.exe was installed" >&2; exit 1; }
    [ -f "$stage/_internal/lang/en.lng" ] || { echo "windows: no game data in _internal/" >&2; exit 1; }
    # Without its manifest Windows would run the game in its oldest compatibility mode.
    "$HOST-windres" -i "$stage/korvel.exe" -O rc 2>/dev/null | grep -q 'PerMonitorV2' ||
      { echo "windows: korvel.exe carries no manifest" >&2; exit 1; }
    collect_dlls "$stage" "$stage"/*.exe "$stage"/*.dll
    # The readme in Windows' line ends, for every editor a player may open it with.
    sed 's/\r*$/\r/' resources/windows/readme.txt >"$stage/readme.txt"
    # Who made the sounds and with what, beside the licences of the libraries.
    sed 's/\r*$/\r/' CREDITS >"$stage/CREDITS.txt"
    licence_texts "$stage/licenses"
    check_licences "$stage"
    before_kib="$(du -sk --exclude=_internal "$stage" | cut -f1)"
    split_symbols "$stage" "$dir/symbols"
    after_kib="$(du -sk --exclude=_internal "$stage" | cut -f1)"
    if [ -n "${KORVEL_SIGN_PKCS12:-}" ] || [ -n "${KORVEL_SIGN_PKCS11_MODULE:-}" ]; then
      bash tools/windows/sign.sh "$stage"/*.exe "$stage"/*.dll
      echo "windows: korvel.exe and every DLL signed with ${KORVEL_SIGN_PKCS11_KEY:-$KORVEL_SIGN_PKCS12}"
    fi
    mkdir -p dist
    rm -f "$ZIP.new" "$SYMBOLS_ZIP.new"
    (cd "$dir/stage" && zip -q -r -X "$SRC/$ZIP.new" "$top")
    (cd "$dir/symbols" && zip -q -r -X "$SRC/$SYMBOLS_ZIP.new" .)
    mv "$ZIP.new" "$ZIP"
    mv "$SYMBOLS_ZIP.new" "$SYMBOLS_ZIP"
    echo "windows: programs and libraries $before_kib KiB with their debug sections, $after_kib KiB without"
    echo "windows: $ZIP ($(du -k "$ZIP" | cut -f1) KiB), $SYMBOLS_ZIP ($(du -k "$SYMBOLS_ZIP" | cut -f1) KiB):"
    (cd "$stage" && ls -1 ./*.exe ./*.dll | sed 's|^\./|  |')
    ;;
  tests)
    dir=build-windows-test
    configure "$dir" -DKORVEL_BUILD_TESTS=ON
    cmake --build "$dir" -j "$(nproc)" --target korvel_tests korvel crash_probe handoff_probe dialog_probe \
      speech_standins
    collect_dlls "$dir" "$dir"/*.exe "$dir"/tests/*.exe
    collect_dlls "$dir/tests" "$dir"/*.exe "$dir"/tests/*.exe
    ;;
  bench)
    dir=build-windows-bench
    configure "$dir" -DKORVEL_BUILD_TESTS=OFF
    cmake --build "$dir" -j "$(nproc)" --target korvel_bench
    collect_dlls "$dir/bench" "$dir/bench/korvel_bench.exe"
    prefix="$(mktemp -d /tmp/korvel-wine.XXXXXX)"
    trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null; rm -rf "$prefix"' EXIT
    (cd "$dir" && env -u DISPLAY WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
      wine bench/korvel_bench.exe --benchmark_filter="${KORVEL_BENCH_FILTER:-BM_FramePacing_WholeMatch}" \
      --benchmark_counters_tabular=false) 2>&1 | tr -d '\r'
    ;;
  *)
    echo "usage: $0 zip | tests | bench" >&2
    exit 2
    ;;
esac
