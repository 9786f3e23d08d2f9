#!/usr/bin/env bash
# Checks that the settings file stays readable both ways between this tree and the previous release (1.25,
# commit eb590b1, by default): builds that release's own settings reader and writer
# (src/files/config_format.cpp and settings.cpp, taken from the history) beside this tree's, each around
# tools/config_compat_driver.cpp, and asserts:
#   1. a file this tree writes with every setting and every newer option changed is opened by the release,
#      which applies each of its settings exactly (music, intro and master volume, language, device, host,
#      port);
#   2. the file the release saves from it, and the files the release writes from its defaults and from
#      changed settings, are read by this tree with each of those settings kept and every newer option
#      at its default;
#   3. the release writes the same body from this tree's file as from its own changed settings, and this
#      tree, saving what it read from a release's file, writes that release's body again byte for byte.
# Any difference ends the check with a line naming the setting, the side and the file. Where the history
# or the revision is not there (a shallow clone, a tarball), the check says so and is skipped (status 77).
# Needs a built tree: the libraries of src/files and below, and the generated headers.
#
#   tools/config_compat.sh BUILD_DIR [REVISION]     REVISION defaults to eb590b1 (1.25)
# CXX is the compiler (default g++), KORVEL_COMPAT_FLAGS more flags for it (a sanitizer build's).
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
REV="${2:-eb590b1}"
SRC="$(cd "$(dirname "$0")/.." && pwd)"

skip() {
  echo "config_compat: skipped: $*"
  exit 77
}
die() {
  echo "config_compat: FAIL: $*" >&2
  exit 1
}

command -v git >/dev/null || skip "git is not installed, so the release's sources cannot be read"
git -C "$SRC" rev-parse --git-dir >/dev/null 2>&1 || skip "$SRC is not a git checkout (no history to take $REV from)"
if ! git -C "$SRC" cat-file -e "$REV^{commit}" 2>/dev/null; then
  if [ "$(git -C "$SRC" rev-parse --is-shallow-repository 2>/dev/null)" = true ]; then
    skip "$REV is not in this shallow clone's history (git fetch --unshallow brings it)"
  fi
  skip "$REV is not in this checkout's history"
fi

LIBS=()
for lib in files report platform; do
  [ -f "$BUILD/libkorvel_$lib.a" ] || die "$BUILD/libkorvel_$lib.a is missing: build the tree first"
  LIBS+=("$BUILD/libkorvel_$lib.a")
done
[ -f "$BUILD/generated/korvel_build.h" ] || die "$BUILD/generated/korvel_build.h is missing: configure the build first"

# A fixed folder inside the build, so that ccache (where installed) finds the objects of the last run.
W="$BUILD/config_compat"
rm -rf "$W"
mkdir -p "$W/old/src/files" "$W/files"
for f in src/files/config_format.cpp src/files/config_format.h src/files/settings.cpp src/files/settings.h; do
  git -C "$SRC" show "$REV:$f" >"$W/old/$f" || die "$f is not in $REV"
done

CXX="${CXX:-g++}"
launcher=()
command -v ccache >/dev/null && [[ "$CXX" != *ccache* ]] && launcher=(ccache)
read -r -a extra <<<"${KORVEL_COMPAT_FLAGS:-}"
FLAGS=(-std=c++20 -O0 -Wall -Wextra "${extra[@]}")
compile() {  # OUT SOURCE INCLUDE_DIRS...
  local out="$1" source="$2"
  shift 2
  local includes=()
  for d in "$@"; do includes+=(-I"$d"); done
  "${launcher[@]}" "$CXX" "${FLAGS[@]}" "${includes[@]}" -I"$BUILD/generated" -c "$source" -o "$out"
}
# The release's side: its own format and settings (its headers first), the helpers below them (text,
# strings) from this tree's libraries. This tree's side: everything from its libraries.
OLD_INC=("$W/old/src" "$SRC/src")
pids=()
compile "$W/old_driver.o" "$SRC/tools/config_compat_driver.cpp" "${OLD_INC[@]}" &
pids+=($!)
compile "$W/old_format.o" "$W/old/src/files/config_format.cpp" "${OLD_INC[@]}" &
pids+=($!)
compile "$W/old_settings.o" "$W/old/src/files/settings.cpp" "${OLD_INC[@]}" &
pids+=($!)
FLAGS+=(-DNEW_SIDE)
compile "$W/new_driver.o" "$SRC/tools/config_compat_driver.cpp" "$SRC/src" &
pids+=($!)
for p in "${pids[@]}"; do wait "$p" || die "a side did not compile (see above)"; done
LINK=("${LIBS[@]}" -lssl -lcrypto -lpthread)
"$CXX" "${extra[@]}" "$W/old_driver.o" "$W/old_format.o" "$W/old_settings.o" "${LINK[@]}" -o "$W/old_side" ||
  die "the release's side did not link"
"$CXX" "${extra[@]}" "$W/new_driver.o" "${LINK[@]}" -o "$W/new_side" || die "this tree's side did not link"

F="$W/files"
same_body() {  # A B WHAT
  cmp -s "$1.body" "$2.body" ||
    die "$3: $(cat "$1.body") and $(cat "$2.body") differ ($1.body, $2.body)"
}
echo "== this tree writes every setting and option changed; the release reads it and saves it again"
"$W/new_side" write changed "$F/new_changed.dat"
"$W/new_side" check-own "$F/new_changed.dat"
"$W/old_side" check changed "$F/new_changed.dat" "$F/rel_resaved.dat"
echo "== this tree reads the release's save of its file"
"$W/new_side" check changed "$F/rel_resaved.dat"
echo "== the release writes its defaults and its changed settings; this tree reads them and saves them again"
for kind in defaults changed; do
  "$W/old_side" write "$kind" "$F/rel_$kind.dat"
  "$W/new_side" check "$kind" "$F/rel_$kind.dat" "$F/new_from_rel_$kind.dat"
  same_body "$F/rel_$kind.dat" "$F/new_from_rel_$kind.dat" \
    "this tree does not write the release's $kind body again as it was"
done
same_body "$F/rel_changed.dat" "$F/rel_resaved.dat" \
  "the release saves this tree's file otherwise than its own changed settings"
echo "config_compat: the settings file reads both ways between this tree and $REV"
