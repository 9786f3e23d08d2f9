// One side of tools/config_compat.sh, built twice: against the release's own settings reader and writer,
// and with NEW_SIDE against this tree's. Every check ends the program with a line saying what differs.
//
//   write defaults|changed OUT     OUT is the file this side saves for those settings (and OUT.body its body)
//   check defaults|changed IN [OUT]
//                                  IN opens, and applying it gives exactly the release's settings of that
//                                  kind (this tree: with every newer option at its default); OUT, when
//                                  given, is what this side then saves (and OUT.body its body)
//   check-own IN                   (this tree) IN gives the changed release settings and every newer option
//                                  changed
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "files/config_format.h"
#include "files/settings.h"
#include "korvel_build.h"

using namespace korvel;

namespace {

#ifdef NEW_SIDE
const char* const kSide = "this tree";
#else
const char* const kSide = "the release";
#endif

std::string g_file;  // the file being checked, for the messages

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "config_compat: FAIL: " << kSide << ", reading " << g_file << ": " << what << "\n";
  std::exit(1);
}

template <typename T>
void expect_eq(const char* name, const T& got, const T& want) {
  if (got == want) return;
  std::ostringstream o;
  o << name << " is " << got << ", expected " << want;
  fail(o.str());
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The settings the release knows, at their defaults or each one changed. They are the same members on
// both sides, so one definition serves both.
Settings release_settings(const std::string& kind) {
  Settings s;
  if (kind == "changed") {
    s.Config_MusicVolume = 3.25;
    s.Config_IntroVolume = 7.5;
    s.Config_MasterVolume = 61;
    s.config_Language = "pl";
    s.PreferredAudioDevice = "USB Headset";
    s.ip = "127.0.0.42";
    s.port = 4321;
  } else if (kind != "defaults") {
    std::cerr << "config_compat: unknown kind of settings '" << kind << "'\n";
    std::exit(2);
  }
  return s;
}

#ifdef NEW_SIDE
// Every option the release does not know, away from its default.
void change_new_options(Settings& s) {
  s.speech_output = "title";
  s.speech_pacing = SpeechPacing::Slower;
  s.keys_cut_speech = false;
  s.voice_rate = -3;
  s.effects_volume = 70;
  s.crowd_volume = 40;
  s.announcer_volume = 90;
  s.stereo = StereoMode::Swapped;
}

void expect_new_options(const Settings& got, const Settings& want) {
  expect_eq("speech output", got.speech_output, want.speech_output);
  expect_eq("speech pacing", static_cast<int>(got.speech_pacing), static_cast<int>(want.speech_pacing));
  expect_eq("keys cut speech", got.keys_cut_speech, want.keys_cut_speech);
  expect_eq("voice rate", got.voice_rate, want.voice_rate);
  expect_eq("effects volume", got.effects_volume, want.effects_volume);
  expect_eq("crowd volume", got.crowd_volume, want.crowd_volume);
  expect_eq("announcer volume", got.announcer_volume, want.announcer_volume);
  expect_eq("stereo", static_cast<int>(got.stereo), static_cast<int>(want.stereo));
}
#endif

void expect_release_settings(const Settings& got, const Settings& want) {
  expect_eq("music volume", got.Config_MusicVolume, want.Config_MusicVolume);
  expect_eq("intro volume", got.Config_IntroVolume, want.Config_IntroVolume);
  expect_eq("master volume", got.Config_MasterVolume, want.Config_MasterVolume);
  // The file keeps the code in lower case (the default "EN" is written "en"); either case means the same.
  expect_eq("language", lower(got.config_Language), lower(want.config_Language));
  expect_eq("audio device", got.PreferredAudioDevice.value_or("(none)"), want.PreferredAudioDevice.value_or("(none)"));
  expect_eq("host", got.ip, want.ip);
  expect_eq("port", got.port, want.port);
}

ConfigKey key() { return config_key(build::kConfigSecretV2); }

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) fail("cannot open the file");
  return {std::istreambuf_iterator<char>(f), {}};
}

void save(const Settings& s, const std::string& path) {
  const std::string body = config_body(s);
  const auto file = seal_config(body, key(), ConfigNonce{7, 7, 7});
  if (!file) fail("sealing " + path + " failed");
  std::ofstream(path, std::ios::binary) << *file;
  std::ofstream(path + ".body", std::ios::binary) << body;
  std::cout << kSide << " writes " << path << ": " << body << "\n";
}

Settings load(const std::string& path) {
  g_file = path;
  const auto body = open_config(slurp(path), {key()});
  if (!body) fail("the file does not open (its MAC, UTF-8 or JSON is refused)");
  std::cout << kSide << " reads " << path << ": " << *body << "\n";
  Settings s;
  const ApplyResult r = apply_config_body(*body, s, [] { return std::vector<std::string>{"en", "pl"}; });
  if (r != ApplyResult::Applied)
    fail("the body is not applied whole (result " + std::to_string(static_cast<int>(r)) + ")");
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string cmd = argv[1];
  if (cmd == "write" && argc == 4) {
    Settings s = release_settings(argv[2]);
#ifdef NEW_SIDE
    if (std::string(argv[2]) == "changed") change_new_options(s);
#endif
    save(s, argv[3]);
    return 0;
  }
  if (cmd == "check" && (argc == 4 || argc == 5)) {
    const Settings s = load(argv[3]);
    expect_release_settings(s, release_settings(argv[2]));
#ifdef NEW_SIDE
    expect_new_options(s, Settings{});
#endif
    if (argc == 5) save(s, argv[4]);
    return 0;
  }
#ifdef NEW_SIDE
  if (cmd == "check-own" && argc == 3) {
    const Settings s = load(argv[2]);
    Settings want = release_settings("changed");
    change_new_options(want);
    expect_release_settings(s, want);
    expect_new_options(s, want);
    return 0;
  }
#endif
  std::cerr << "config_compat_driver: unknown command\n";
  return 2;
}
