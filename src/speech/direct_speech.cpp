#include "speech/direct_speech.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "files/settings.h"
#include "platform/os.h"
#include "report/diag.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace korvel {

namespace {

std::unique_ptr<DirectSpeech> g_client;
std::string g_language;  // the language last given to the client
int g_rate = 0;          // the voice rate last given to the client; 0 leaves the synthesizer's own

// The channel chosen for the run. Lives for the run; reset_speech_channels() puts it back. A client that a
// test installs with set_direct_speech is used as it is: nothing was chosen, so nothing is chosen again.
struct ChannelState {
  bool chosen = false;  // init_direct_speech chose the channel
  bool env_set = false;
  SpeechOutput env_output = SpeechOutput::Automatic;  // KORVEL_SPEECH, which wins for the run
  SpeechOutput output = SpeechOutput::Automatic;      // what the channel was chosen for
  RunningSpeech running;
  SpeechChannels failed = 0;  // dropped for the run
  SpeechChannel channel = SpeechChannel::Title;
  bool in_use = false;  // `channel` has been chosen (and opened) at least once
};
ChannelState g_channels;
SpeechSystem g_system;

SpeechOutput wanted_output() { return g_channels.env_set ? g_channels.env_output : speech_channel_prefs().output; }

std::string describe(const RunningSpeech& r) {
  auto on = [](bool b) { return b ? "on" : "off"; };
  return std::string("JAWS ") + on(r.jaws) + ", NVDA " + on(r.nvda) + ", Narrator " + on(r.narrator) +
         ", screen reader flag " + on(r.screen_reader_flag) + ", SAPI " + on(r.sapi);
}

// Opens the best channel that has not failed; each one that fails to open is dropped with one line.
void choose_channel() {
  g_channels.output = wanted_output();
  for (std::size_t tries = 0; tries < kSpeechChannelCount; ++tries) {
    const SpeechChannel c =
        choose_speech_channel(g_channels.output, g_channels.running,
                              g_system.windows ? g_system.windows() : os::is_windows(), g_channels.failed);
    if (g_channels.in_use && c == g_channels.channel && (g_client || c == SpeechChannel::Title)) return;
    g_client.reset();
    g_language.clear();
    g_rate = 0;
    g_channels.channel = c;
    g_channels.in_use = true;
    if (c == SpeechChannel::Title) {
      _diag("speech: through the window title");
      return;
    }
    std::unique_ptr<DirectSpeech> client;
    try {
      client = g_system.open(c);
    } catch (const std::exception& e) {
      diag_absorbed("speech: opening a channel", e.what());
    }
    if (client) {
      g_client = std::move(client);
      _diag(std::string("speech: through ") + speech_channel_name(c));
      return;
    }
    g_channels.failed |= channel_bit(c);
    _diag(std::string("speech: ") + speech_channel_name(c) + " is not available; dropped for the run");
  }
}

// The channel in use failed while speaking: dropped for the run, and the next one down takes over.
void channel_failed(const char* what) {
  const SpeechChannel c = g_channels.channel;
  g_channels.failed |= channel_bit(c);
  g_client.reset();
  _diag(std::string("speech: ") + speech_channel_name(c) + " failed (" + what + "); dropped for the run");
  choose_channel();
}

// The player changed the output in Options: the channel follows.
void follow_the_choice() {
  if (g_channels.chosen && wanted_output() != g_channels.output) choose_channel();
}

#if !defined(_WIN32)
// The few entry points of speech-dispatcher's client library the game uses, resolved at run time so the
// game starts where the library is absent.
class SpeechdClient final : public DirectSpeech {
 public:
  using OpenFn = void* (*)(const char*, const char*, const char*, int);
  using SayFn = int (*)(void*, int, const char*);
  using CancelFn = int (*)(void*);
  using LangFn = int (*)(void*, const char*);
  using CloseFn = void (*)(void*);
  using RateFn = int (*)(void*, int);

  static std::unique_ptr<SpeechdClient> open(const char* library) {
    void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    auto c = std::unique_ptr<SpeechdClient>(new SpeechdClient);
    c->lib_ = lib;
    auto open_fn = reinterpret_cast<OpenFn>(dlsym(lib, "spd_open"));
    c->say_ = reinterpret_cast<SayFn>(dlsym(lib, "spd_say"));
    c->cancel_ = reinterpret_cast<CancelFn>(dlsym(lib, "spd_cancel"));
    c->lang_ = reinterpret_cast<LangFn>(dlsym(lib, "spd_set_language"));
    c->close_ = reinterpret_cast<CloseFn>(dlsym(lib, "spd_close"));
    c->rate_ = reinterpret_cast<RateFn>(dlsym(lib, "spd_set_voice_rate"));  // optional
    if (!open_fn || !c->say_ || !c->cancel_ || !c->lang_ || !c->close_) return nullptr;
    constexpr int kModeSingle = 0;
    c->conn_ = open_fn("korvel", "main", nullptr, kModeSingle);
    if (!c->conn_) return nullptr;  // no daemon
    return c;
  }

  ~SpeechdClient() override {
    if (conn_ && close_) close_(conn_);
    if (lib_) dlclose(lib_);
  }

  bool cancel() override { return cancel_(conn_) == 0; }
  bool say(const std::string& utf8) override {
    // Messages of this priority wait for one another in the daemon's queue; the game cuts them off with
    // cancel() when the player presses a key.
    constexpr int kPriorityText = 3;
    return say_(conn_, kPriorityText, utf8.c_str()) >= 0;
  }
  bool set_language(const std::string& code) override { return lang_(conn_, code.c_str()) == 0; }
  // speech-dispatcher's rates run from -100 to 100.
  bool set_rate(int rate) override { return rate_ && rate_(conn_, rate * 10) == 0; }

 private:
  SpeechdClient() = default;
  void* lib_ = nullptr;
  void* conn_ = nullptr;
  SayFn say_ = nullptr;
  CancelFn cancel_ = nullptr;
  LangFn lang_ = nullptr;
  CloseFn close_ = nullptr;
  RateFn rate_ = nullptr;
};
#endif

}  // namespace

DirectSpeechMode direct_speech_mode(const char* env_value, bool windows, SpeechOutput output) {
  std::string v = env_value ? env_value : "";
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  if (v == "title") return DirectSpeechMode::Off;
  if (v == "speechd") return DirectSpeechMode::On;
  if (output == SpeechOutput::WindowTitle) return DirectSpeechMode::Off;
  if (output == SpeechOutput::SpeechDispatcher) return DirectSpeechMode::On;
  return windows ? DirectSpeechMode::Off : DirectSpeechMode::On;
}

std::unique_ptr<DirectSpeech> open_speechd(const char* library) {
#if defined(_WIN32)
  (void)library;
  return nullptr;
#else
  return SpeechdClient::open(library);
#endif
}

#if !defined(_WIN32)
RunningSpeech detect_running_speech() {
  RunningSpeech r;
  r.speechd = true;  // whether the library and its daemon are there is found by connecting
  return r;
}

std::unique_ptr<DirectSpeech> open_speech_channel(SpeechChannel c) {
  if (c != SpeechChannel::Speechd) return nullptr;
  return open_speechd();
}
#endif

void init_direct_speech() {
  try {
    const char* env = std::getenv("KORVEL_SPEECH");
    // A value the variable knows gives the same answer whatever the player chose.
    g_channels.env_output = speech_output_from_env(env, SpeechOutput::Automatic);
    g_channels.env_set = g_channels.env_output == speech_output_from_env(env, SpeechOutput::WindowTitle);
    g_channels.running = g_system.detect();
    if (g_system.windows ? g_system.windows() : os::is_windows())
      _diag("speech: found " + describe(g_channels.running));
    g_channels.chosen = true;
    choose_channel();
  } catch (const std::exception& e) {
    diag_absorbed("speech: choosing the channel", e.what());
  }
}

void refresh_direct_speech() {
  if (g_channels.chosen) {
    try {
      follow_the_choice();
    } catch (const std::exception& e) {
      diag_absorbed("speech: following the choice", e.what());
    }
    return;
  }
  // A client a test installed by hand: let go or connected as the choice says.
  if (os::is_windows()) return;
  const bool on =
      direct_speech_mode(std::getenv("KORVEL_SPEECH"), false, speech_channel_prefs().output) == DirectSpeechMode::On;
  if (on && !g_client) {
    init_direct_speech();
  } else if (!on && g_client) {
    cancel_direct_speech();
    set_direct_speech(nullptr);
    _diag("speech: speech-dispatcher let go; the window title speaks alone");
  }
}

void speech_window_focused() noexcept {
  if (!g_channels.chosen) return;
  try {
    const RunningSpeech now = g_system.detect();
    if (now == g_channels.running) return;
    g_channels.running = now;
    _diag("speech: what runs changed: " + describe(now));
    choose_channel();
  } catch (const std::exception& e) {
    diag_absorbed("speech: finding the screen reader", e.what());
  }
}

SpeechChannel speech_channel_in_use() { return g_channels.channel; }

void reset_speech_channels() {
  g_client.reset();
  g_language.clear();
  g_rate = 0;
  g_channels = ChannelState{};
  g_system = SpeechSystem{};
}

void set_speech_system(const SpeechSystem& system) { g_system = system; }

DirectSpeech* direct_speech() { return g_client.get(); }

void set_direct_speech(std::unique_ptr<DirectSpeech> client) {
  g_client = std::move(client);
  g_language.clear();
  g_rate = 0;
}

void speak_direct(const std::string& text, bool cancel_first, bool keep) noexcept {
  try {
    follow_the_choice();
    // A failed channel gives the message to the next one, which says it in place of whatever the failed
    // one was saying.
    for (std::size_t tries = 0; g_client && tries < kSpeechChannelCount; ++tries) {
      const char* language = lang_is_pl() ? "pl" : "en";
      if (g_language != language) {
        g_language = language;
        g_client->set_language(g_language);  // a synthesizer without the voice keeps its own
      }
      if (const int rate = speech_channel_prefs().voice_rate; rate != g_rate) {
        g_rate = rate;
        g_client->set_rate(rate);
      }
      if (g_client->speak(text, cancel_first || tries > 0, keep) || !g_channels.chosen) return;
      channel_failed("a message was refused");
    }
  } catch (const std::exception& e) {
    diag_absorbed("speech: direct speech", e.what());
    if (g_channels.chosen && g_client) channel_failed(e.what());
  }
}

void cancel_direct_speech() noexcept {
  if (!g_client) return;
  try {
    if (!g_client->cancel() && g_channels.chosen) channel_failed("stopping was refused");
  } catch (const std::exception& e) {
    diag_absorbed("speech: direct speech", e.what());
    try {
      if (g_channels.chosen) channel_failed(e.what());
    } catch (const std::exception&) {
    }
  }
}

}  // namespace korvel
