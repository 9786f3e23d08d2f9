#!/usr/bin/env bash
# Compiles the game's Windows code with the mingw-w64 cross compiler, so that a break in it shows up on
# a Linux machine: every src/**/*_win32.cpp, and the platform-neutral files with Windows branches that
# need no SDL. Nothing is linked; SDL and the other libraries are not there for Windows here.
#
#   tools/check_win32_build.sh SOURCE_DIR GENERATED_DIR
#
# Exits 77 (skipped) when no cross compiler is installed.
set -euo pipefail

src="${1:?source folder}"
gen="${2:?folder of the generated korvel_build.h}"

# Files with Windows branches that compile without SDL; add to this list when you write one.
NEUTRAL_FILES=(
  src/report/diag.cpp
  src/update/kv_handoff.cpp
  src/menus/win32/win32_dialogs.cpp
  src/platform/fileio.cpp
  src/platform/user_dirs.cpp
  src/net/socket_common.cpp
)

cxx=""
for c in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++; do
  if command -v "$c" >/dev/null 2>&1; then
    cxx="$c"
    break
  fi
done
if [ -z "$cxx" ]; then
  echo "check_win32_build: no mingw-w64 cross compiler; skipped" >&2
  exit 77
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

mapfile -t files < <(cd "$src" && find src -name '*_win32.cpp' | sort)
files+=("${NEUTRAL_FILES[@]}")

failed=0
for f in "${files[@]}"; do
  echo "win32: $f"
  if ! "$cxx" -std=c++20 -Wall -Wextra -Werror -DUNICODE -D_UNICODE -I"$src/src" -I"$gen" \
      -c "$src/$f" -o "$out/$(basename "$f").o"; then
    failed=1
  fi
done
exit "$failed"
