#!/usr/bin/env bash
# Checks that the settings file stays readable both ways between this tree and an earlier release:
# builds that release's own settings reader and writer (src/files/config_format.cpp and settings.cpp at
# the git revision given) beside this tree's, then
#   1. this tree writes a file with every option changed; the release reads it, prints what it applied,
#      and saves it again as it would;
#   2. this tree reads the release's file back.
# Prints both bodies and what each side read. Needs a configured build (for the library and the
# generated header with the settings secrets).
#
#   tools/config_compat.sh BUILD_DIR [REVISION]     REVISION defaults to main
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
REV="${2:-main}"
SRC="$(cd "$(dirname "$0")/.." && pwd)"
TMP="$(mktemp -d /tmp/korvel-config-compat.XXXXXX)"
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$TMP/old/src/files"
for f in src/files/config_format.cpp src/files/config_format.h src/files/settings.cpp src/files/settings.h; do
  git -C "$SRC" show "$REV:$f" >"$TMP/old/$f"
done

cat >"$TMP/driver.cpp" <<'CPP'
// One side of the check: `read IN` prints what this side applies from IN; `save IN OUT` applies IN over
// the defaults and writes OUT as this side's save would; `new OUT` (this tree only) writes every option
// changed.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "files/config_format.h"
#include "files/settings.h"
#include "korvel_build.h"

using namespace korvel;

static std::string slurp(const char* p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}
static bool load(const char* p, Settings& s) {
  auto body = open_config(slurp(p), {config_key(build::kConfigSecretV2)});
  if (!body) return false;
  std::cout << "body read: " << *body << "\n";
  apply_config_body(*body, s, [] { return std::vector<std::string>{"en", "pl"}; });
  return true;
}
static void save(const Settings& s, const char* p) {
  const std::string body = config_body(s);
  std::cout << "body written: " << body << "\n";
  auto file = seal_config(body, config_key(build::kConfigSecretV2), ConfigNonce{7, 7, 7});
  std::ofstream(p, std::ios::binary) << *file;
}
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string cmd = argv[1];
  Settings s;
#ifdef NEW_SIDE
  if (cmd == "new") {
    s.Config_MusicVolume = 3.25;
    s.Config_MasterVolume = 61;
    s.config_Language = "pl";
    s.PreferredAudioDevice = "USB";
    s.ip = "10.0.0.9";
    s.port = 4321;
    s.speech_output = "title";
    s.speech_pacing = SpeechPacing::Slower;
    s.keys_cut_speech = false;
    s.voice_rate = -3;
    s.effects_volume = 70;
    s.crowd_volume = 40;
    s.announcer_volume = 90;
    s.stereo = StereoMode::Swapped;
    save(s, argv[2]);
    return 0;
  }
#endif
  if (!load(argv[2], s)) {
    std::cout << "not opened\n";
    return 1;
  }
  std::cout << "applied: music " << s.Config_MusicVolume << " intro " << s.Config_IntroVolume << " master "
            << s.Config_MasterVolume << " lang " << s.config_Language << " device "
            << s.PreferredAudioDevice.value_or("(none)") << " host " << s.ip << " port " << s.port << "\n";
#ifdef NEW_SIDE
  std::cout << "options: output " << s.speech_output << " pacing " << static_cast<int>(s.speech_pacing)
            << " keys_cut " << s.keys_cut_speech << " rate " << s.voice_rate << " effects " << s.effects_volume
            << " crowd " << s.crowd_volume << " announcer " << s.announcer_volume << " stereo "
            << static_cast<int>(s.stereo) << "\n";
#endif
  if (cmd == "save" && argc > 3) save(s, argv[3]);
  return 0;
}
CPP

CXX="${CXX:-g++}"
FLAGS=(-std=c++20 -O0 -I"$BUILD/generated")
LIBS=(-lssl -lcrypto)
# The release's side: its own format and settings, the rest (text helpers) from this tree's library.
"$CXX" "${FLAGS[@]}" -I"$TMP/old/src" -I"$SRC/src" "$TMP/driver.cpp" "$TMP/old/src/files/config_format.cpp" \
  "$TMP/old/src/files/settings.cpp" "$BUILD/libkorvel_core.a" "${LIBS[@]}" -o "$TMP/old_side"
"$CXX" "${FLAGS[@]}" -DNEW_SIDE -I"$SRC/src" "$TMP/driver.cpp" "$BUILD/libkorvel_core.a" "${LIBS[@]}" -o "$TMP/new_side"

echo "== this tree writes every option changed"
"$TMP/new_side" new "$TMP/new.dat"
echo "== $REV reads it and saves it again"
"$TMP/old_side" save "$TMP/new.dat" "$TMP/old.dat"
echo "== this tree reads $REV's save"
"$TMP/new_side" read "$TMP/old.dat"
