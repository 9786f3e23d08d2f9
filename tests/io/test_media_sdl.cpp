// The SDL media's own event translation: events go into SDL's real queue and come out as the game's
// events, the way the keyboard and the window manager deliver them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/media.h"

using namespace korvel;

namespace {

class SdlEvents : public ::testing::Test {
 protected:
  media::Media& md = media::sdl();

  void SetUp() override {
    std::string err;
    ASSERT_TRUE(md.init(err)) << err;
    ASSERT_TRUE(md.create_window("Korvel", 64, 48));
    // Whatever the driver queued for the new window is not what these tests send.
    drain();
  }
  void TearDown() override { md.shutdown(); }

  std::vector<media::Event> drain() {
    std::vector<media::Event> out;
    media::Event ev;
    while (md.poll_event(ev)) out.push_back(ev);
    return out;
  }
  // Only what the tests are about: what the window system adds along the way is left out.
  std::vector<media::Event> drain_keys_and_window() {
    std::vector<media::Event> out;
    for (const auto& ev : drain())
      if (ev.type != media::EventType::Other && ev.type != media::EventType::MouseMotion) out.push_back(ev);
    return out;
  }

  static void push_key(Uint32 type, SDL_Keycode key, bool repeat, Uint16 mod = 0) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.type = type;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.repeat = repeat ? 1 : 0;
    ev.key.keysym.sym = key;
    ev.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    ev.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
  }
  static void push_text(const char* utf8) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    ev.text.type = SDL_TEXTINPUT;
    std::strncpy(ev.text.text, utf8, sizeof ev.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
  }
  static void push_window(Uint8 what) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.type = SDL_WINDOWEVENT;
    ev.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
  }
};

TEST_F(SdlEvents, AutoRepeatedKeyDownsAreDropped) {
  push_key(SDL_KEYDOWN, SDLK_RIGHT, false);
  push_key(SDL_KEYDOWN, SDLK_RIGHT, true);
  push_key(SDL_KEYDOWN, SDLK_RIGHT, true);
  push_key(SDL_KEYUP, SDLK_RIGHT, false);
  push_key(SDL_KEYDOWN, SDLK_RIGHT, false);
  const auto evs = drain_keys_and_window();
  ASSERT_EQ(evs.size(), 3u);
  EXPECT_EQ(evs[0].type, media::EventType::KeyDown);
  EXPECT_EQ(evs[0].key, media::key::Right);
  EXPECT_EQ(evs[1].type, media::EventType::KeyUp);
  EXPECT_EQ(evs[1].key, media::key::Right);
  EXPECT_EQ(evs[2].type, media::EventType::KeyDown);
}

TEST_F(SdlEvents, TheTypedCharacterRidesOnItsKeyDown) {
  SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
  push_key(SDL_KEYDOWN, SDLK_a, false, KMOD_LSHIFT);
  push_text("A");
  push_key(SDL_KEYUP, SDLK_a, false);
  push_key(SDL_KEYDOWN, SDLK_z, false);
  push_text("\xC5\xBC");                  // ż, from a Polish layout
  push_key(SDL_KEYDOWN, SDLK_F2, false);  // no character of its own
  push_key(SDL_KEYDOWN, SDLK_e, false);
  push_text(
      "\xE2\x82\xAC"
      "x");  // one key, one character: the rest comes as keys of its own
  const auto evs = drain_keys_and_window();
  ASSERT_EQ(evs.size(), 6u) << "a character on its key-down is no event of its own";
  EXPECT_EQ(evs[0].key, media::key::A);
  EXPECT_EQ(evs[0].mod, media::mod::LShift);
  EXPECT_STREQ(evs[0].text, "A");
  EXPECT_EQ(evs[1].type, media::EventType::KeyUp);
  EXPECT_STREQ(evs[1].text, "");
  EXPECT_EQ(evs[2].key, media::key::Z);
  EXPECT_STREQ(evs[2].text, "\xC5\xBC");
  EXPECT_EQ(evs[3].key, media::key::F2);
  EXPECT_STREQ(evs[3].text, "");
  EXPECT_EQ(evs[4].key, media::key::E);
  EXPECT_STREQ(evs[4].text, "\xE2\x82\xAC");
  EXPECT_EQ(evs[5].type, media::EventType::KeyDown);
  EXPECT_EQ(evs[5].key, media::key::Unknown);
  EXPECT_STREQ(evs[5].text, "x");
}

TEST_F(SdlEvents, TextThatComesOnItsOwnIsTypedAsKeysWithoutAKey) {
  SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
  // An input method hands its text over later than the key that made it (the key-down has been taken
  // already), or with no key at all, and sometimes several characters at once.
  push_key(SDL_KEYDOWN, SDLK_a, false);
  auto evs = drain_keys_and_window();
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_STREQ(evs[0].text, "");
  push_text("\xC4\x85");  // ą
  push_key(SDL_KEYUP, SDLK_a, false);
  push_text("\xC5\xBC\xC3\xB3\xC5\x82w");  // żółw, committed whole
  evs = drain_keys_and_window();
  std::vector<std::string> typed;
  for (const auto& e : evs)
    if (e.type == media::EventType::KeyDown) {
      EXPECT_EQ(e.key, media::key::Unknown);
      typed.emplace_back(e.text);
    }
  EXPECT_EQ(typed, (std::vector<std::string>{"\xC4\x85", "\xC5\xBC", "\xC3\xB3", "\xC5\x82", "w"}));
}

TEST_F(SdlEvents, FocusMinimiseAndQuitAreMapped) {
  push_window(SDL_WINDOWEVENT_FOCUS_LOST);
  push_window(SDL_WINDOWEVENT_MINIMIZED);
  push_window(SDL_WINDOWEVENT_RESTORED);
  push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  const auto evs = drain_keys_and_window();
  std::vector<media::EventType> types;
  for (const auto& e : evs) types.push_back(e.type);
  EXPECT_EQ(types, (std::vector<media::EventType>{media::EventType::FocusLost, media::EventType::Minimized,
                                                  media::EventType::Restored, media::EventType::FocusGained,
                                                  media::EventType::Quit}));
}

TEST_F(SdlEvents, ATimerPostsItsUserEvent) {
  const uint32_t type = media::kFirstUserEvent + 3;
  ASSERT_NE(md.add_timer(1, type), 0);
  std::vector<media::Event> evs;
  // Bounded: the timer thread posts within a few milliseconds.
  for (int i = 0; i < 200 && evs.empty(); ++i) {
    md.delay(5);
    for (const auto& e : drain())
      if (e.type == media::EventType::User) evs.push_back(e);
  }
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_EQ(evs[0].user_type, type);
}

}  // namespace

// Every device change reloads every sound: a freed chunk's place is taken again, and an id that outlived
// its chunk names nothing, so it can neither play nor free the chunk that took its place.
TEST(SdlMixer, AFreedChunksIdNamesNothingOnceItsPlaceIsTakenAgain) {
  media::Media& md = media::sdl();
  std::string err;
  ASSERT_TRUE(md.init(err)) << err;
  if (!md.mix_open({44100, media::kAudioS16Sys, 2}, 512, nullptr, err)) {
    md.shutdown();
    GTEST_SKIP() << "no audio output: " << err;
  }
  md.mix_channels(8);
  const media::ChunkId old_id = md.mix_raw_chunk(4096);
  ASSERT_NE(old_id, media::kNoChunk);
  md.mix_free(old_id);
  std::vector<media::ChunkId> ids;
  for (int i = 0; i < 1000; ++i) {
    const media::ChunkId id = md.mix_raw_chunk(4096);
    ASSERT_NE(id, media::kNoChunk);
    ASSERT_NE(id, old_id);
    ids.push_back(id);
    if (i + 1 < 1000) md.mix_free(id);
  }
  const media::ChunkId live = ids.back();
  EXPECT_EQ(md.mix_play(-1, old_id, 0), -1);
  md.mix_free(old_id);  // names nothing: the live chunk stays
  EXPECT_GE(md.mix_play(-1, live, -1), 0);
  md.mix_close();
  md.shutdown();
}
