#!/usr/bin/env bash
# Builds the Windows game on Linux and packages it (what `./korvel.sh windows` runs):
#
#   tools/windows/build_windows.sh zip     korvel.exe, packaged, into dist/korvel-windows.zip
#   tools/windows/build_windows.sh tests   korvel_tests.exe and the probes, in build-windows-test/
#   tools/windows/build_windows.sh bench   korvel_bench.exe, run by Wine: the frame period of a match
#
# The libraries come from tools/windows/build_deps.sh (built once, then cached). The zip holds korvel.exe
# at the top with every DLL it needs beside it (the mingw-w64 runtime included) and the game data in
# _internal/, the packaged layout.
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

# dll_closure FILE...: every DLL the files need that this build supplies (the system's own are left out).
dll_closure() {
  local search=("$DEPS/bin" "$(dirname "$("$HOST-g++-posix" -print-libgcc-file-name)")" "/usr/$HOST/lib")
  local -A seen=()
  local queue=("$@") f name d
  while [ ${#queue[@]} -gt 0 ]; do
    f="${queue[0]}"
    queue=("${queue[@]:1}")
    while read -r name; do
      [ -n "$name" ] && [ -z "${seen[${name,,}]:-}" ] || continue
      seen[${name,,}]=1
      for d in "${search[@]}"; do
        if [ -f "$d/$name" ]; then
          echo "$d/$name"
          queue+=("$d/$name")
          break
        fi
      done
    done < <("$HOST-objdump" -p "$f" | sed -n 's/^\s*DLL Name: //p')
  done
}

case "$what" in
  zip)
    dir=build-windows
    secrets="$(secrets_file)"
    # shellcheck disable=SC2086
    configure "$dir" -C "$secrets" -DKORVEL_PACKAGED=ON -DKORVEL_BUILD_TESTS=OFF ${KORVEL_CMAKE_ARGS:-}
    cmake --build "$dir" -j "$(nproc)" --target korvel
    stage="$dir/stage"
    rm -rf "$stage"
    cmake --install "$dir" --prefix "$stage" >/dev/null
    [ -f "$stage/korvel.exe" ] || { echo "windows: no korvel.exe was installed" >&2; exit 1; }
    [ -f "$stage/_internal/lang/en.lng" ] || { echo "windows: no game data in _internal/" >&2; exit 1; }
    for f in "$stage"/*.exe "$stage"/*.dll; do
      [ -f "$f" ] && dll_closure "$f"
    done | sort -u | while read -r dll; do cp "$dll" "$stage/"; done
    mkdir -p dist
    rm -f dist/korvel-windows.zip.new
    (cd "$stage" && zip -q -r -X "$SRC/dist/korvel-windows.zip.new" .)
    mv dist/korvel-windows.zip.new dist/korvel-windows.zip
    echo "windows: dist/korvel-windows.zip ($(du -k dist/korvel-windows.zip | cut -f1) KiB):"
    (cd "$stage" && ls -1 ./*.exe ./*.dll | sed 's|^\./|  |')
    ;;
  tests)
    dir=build-windows-test
    configure "$dir" -DKORVEL_BUILD_TESTS=ON
    cmake --build "$dir" -j "$(nproc)" --target korvel_tests korvel crash_probe handoff_probe dialog_probe
    for f in "$dir"/*.exe "$dir"/tests/*.exe; do
      [ -f "$f" ] && dll_closure "$f"
    done | sort -u | while read -r dll; do cp "$dll" "$dir/"; cp "$dll" "$dir/tests/"; done
    ;;
  bench)
    dir=build-windows-bench
    configure "$dir" -DKORVEL_BUILD_TESTS=OFF
    cmake --build "$dir" -j "$(nproc)" --target korvel_bench
    dll_closure "$dir/bench/korvel_bench.exe" | sort -u | while read -r dll; do cp "$dll" "$dir/bench/"; done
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
