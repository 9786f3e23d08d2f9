// One call puts every global the game changes back to its start-up value, one call fills every hook, and
// the sound and speech calls cannot throw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>

#include "app/all_state.h"
#include "app/hooks.h"
#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "audio/volume.h"
#include "files/assets.h"
#include "files/records.h"
#include "files/settings.h"
#include "game/state.h"
#include "io/input.h"
#include "match/runner.h"
#include "match/session.h"
#include "menus/text_entry.h"
#include "net/port_forward.h"
#include "net/transport.h"
#include "speech/direct_speech.h"
#include "speech/speech.h"
#include "speech/speech_output.h"
#include "speech/speech_pacer.h"
#include "support/sim_fixture.h"

namespace korvel {
namespace {

void no_step() {}
std::string typed(const std::string&, const std::string&, const std::string&) { return "typed"; }
bool a_console() { return true; }

// A global a test (or a run) may change, how it changes it, and whether it is back at its start-up value.
struct Leak {
  const char* name;
  void (*change)();
  bool (*at_start)();
};

const Leak kLeaks[] = {
    {"FRAME", [] { FRAME.HandleBall = no_step; }, [] { return FRAME.HandleBall == default_frame_steps().HandleBall; }},
    {"FRAME whole", [] { FRAME = FrameSteps{no_step, no_step, no_step, no_step, no_step, no_step, no_step}; },
     [] { return FRAME.UpdateSounds == default_frame_steps().UpdateSounds; }},
    {"TEXT_ENTRY", [] { TEXT_ENTRY.overlay_single = typed; },
     [] { return TEXT_ENTRY.overlay_single == default_text_entry_steps().overlay_single; }},
    {"TEXT_ENTRY console", [] { TEXT_ENTRY.has_console = a_console; },
     [] { return TEXT_ENTRY.has_console == default_text_entry_steps().has_console; }},
    {"ROOT", [] { ROOT = "/elsewhere/assets"; }, [] { return ROOT.empty(); }},
    {"HOST_BIND_ADDRESS", [] { HOST_BIND_ADDRESS = "127.0.0.1"; }, [] { return HOST_BIND_ADDRESS.empty(); }},
    {"speech_channel_prefs",
     [] {
       speech_channel_prefs().output = SpeechOutput::WindowTitle;
       speech_channel_prefs().voice_rate = 4;
     },
     [] { return speech_channel_prefs().output == SpeechOutput::Automatic && speech_channel_prefs().voice_rate == 0; }},
    {"PACE options",
     [] {
       PACE.hold_scale_percent = 140;
       PACE.keys_cut = false;
     },
     [] { return PACE.hold_scale_percent == 100 && PACE.keys_cut; }},
    {"CFG options",
     [] {
       CFG.stereo = StereoMode::Swapped;
       CFG.effects_volume = 10;
     },
     [] { return CFG.stereo == StereoMode::Normal && CFG.effects_volume == 100; }},
    {"RECS", [] { RECS.records.practice_best = 3; }, [] { return RECS.records == Records{}; }},
    {"RECS path", [] { RECS.path = "records.json"; }, [] { return RECS.path.empty(); }},
};

class StateReset : public SimTest, public ::testing::WithParamInterface<Leak> {};

TEST_P(StateReset, OneCallPutsTheGlobalBack) {
  const Leak& leak = GetParam();
  reset_all_state();
  ASSERT_TRUE(leak.at_start()) << leak.name << " is not at its start-up value after a reset";
  leak.change();
  ASSERT_FALSE(leak.at_start()) << leak.name << ": the change did not take";
  reset_all_state();
  EXPECT_TRUE(leak.at_start()) << leak.name << " is left as the last test set it";
}

INSTANTIATE_TEST_SUITE_P(Globals, StateReset, ::testing::ValuesIn(kLeaks), [](const ::testing::TestParamInfo<Leak>& p) {
  std::string name;
  for (const char* c = p.param.name; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
});

class Hooks : public SimTest {};

TEST_F(Hooks, OneCallFillsEveryHookAndAResetLeavesThem) {
  transport_hooks() = TransportHooks{};
  pump_hooks() = PumpHooks{};
  install_hooks();
  reset_all_state();
  const TransportHooks& transport = transport_hooks();
  const PumpHooks& pump = pump_hooks();
  ASSERT_NE(transport.offline, nullptr);
  ASSERT_NE(transport.peer_lost, nullptr);
  ASSERT_NE(pump.key_taken, nullptr);
  ASSERT_NE(pump.key_is_silent, nullptr);
  ASSERT_NE(pump.start_countdown, nullptr);
  // Each is the game's own: a match against the computer is offline, and no chat editor takes a key.
  g_match.VsBot = 0;
  EXPECT_FALSE(transport.offline());
  g_match.VsBot = 1;
  EXPECT_TRUE(transport.offline());
  media::Event key;
  key.type = media::EventType::KeyDown;
  key.key = 'a';
  EXPECT_FALSE(pump.key_taken(key));
  EXPECT_FALSE(pump.key_is_silent(key));
}

// The work before an exit is registered by the wiring too, not by a static initialiser, which a static
// library would leave out with its object file; a second wiring adds nothing.
TEST_F(Hooks, TheWiringRegistersTheWorkBeforeAnExitOnceInOrder) {
  install_hooks();
  install_hooks();
  const std::vector<BeforeExit> steps = before_exit_steps();
  const auto at = [&](BeforeExit fn) { return std::find(steps.begin(), steps.end(), fn) - steps.begin(); };
  ASSERT_LT(at(save_settings_before_exit), static_cast<long>(steps.size()));
  ASSERT_LT(at(remove_port_forwards_before_exit), static_cast<long>(steps.size()));
  EXPECT_LT(at(save_settings_before_exit), at(remove_port_forwards_before_exit));
  EXPECT_EQ(std::count(steps.begin(), steps.end(), save_settings_before_exit), 1);
}

TEST_F(Hooks, TheLastWordsAreSaidThroughTheSpeechAfterTheWiring) {
  install_hooks();
  speak_final_notice("Language file not found!");
  ASSERT_FALSE(spoken().empty());
  EXPECT_EQ(spoken().back(), "Language file not found!");
}

// The sound and speech calls report by their return value; their callers wrap nothing around them, so
// none of them may throw.
static_assert(noexcept(PlaySound(std::declval<const std::string&>())));
static_assert(noexcept(StopSound(std::declval<const std::string&>())));
static_assert(noexcept(StopSound(-1)));
static_assert(noexcept(SoundVolume(std::declval<const std::string&>(), 50.0)));
static_assert(noexcept(SoundPan(std::declval<const std::string&>(), 0.0)));
static_assert(noexcept(SND.load(std::declval<const std::string&>(), std::declval<const std::string&>())));
static_assert(noexcept(SND.reserve(std::declval<const std::string&>())));
static_assert(noexcept(SND.free(std::declval<const std::string&>())));
static_assert(noexcept(SND.reload_all()));
static_assert(noexcept(ChangeMusicTrack(std::declval<const std::string&>(), 1)));
static_assert(noexcept(Speak(std::declval<const std::string&>())));
static_assert(noexcept(Speak(std::declval<const std::string&>())));
static_assert(noexcept(speak_direct(std::declval<const std::string&>(), true)));

}  // namespace
}  // namespace korvel
