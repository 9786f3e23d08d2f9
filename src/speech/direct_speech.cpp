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

void init_direct_speech() {
  if (direct_speech_mode(std::getenv("KORVEL_SPEECH"), os::is_windows(), speech_channel_prefs().output) ==
      DirectSpeechMode::Off)
    return;
  try {
    set_direct_speech(open_speechd());
    _diag(g_client ? "speech: speech-dispatcher connected" : "speech: speech-dispatcher not available");
  } catch (const std::exception& e) {
    diag_absorbed("speech: speech-dispatcher", e.what());
  }
}

void refresh_direct_speech() {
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

DirectSpeech* direct_speech() { return g_client.get(); }

void set_direct_speech(std::unique_ptr<DirectSpeech> client) {
  g_client = std::move(client);
  g_language.clear();
  g_rate = 0;
}

void speak_direct(const std::string& text, bool cancel_first) noexcept {
  if (!g_client) return;
  try {
    const char* language = lang_is_pl() ? "pl" : "en";
    if (g_language != language) {
      g_language = language;
      g_client->set_language(g_language);  // a synthesizer without the voice keeps its own
    }
    if (const int rate = speech_channel_prefs().voice_rate; rate != g_rate) {
      g_rate = rate;
      g_client->set_rate(rate);
    }
    if (cancel_first) g_client->cancel();
    g_client->say(text);
  } catch (const std::exception& e) {
    diag_absorbed("speech: speech-dispatcher", e.what());
  }
}

void cancel_direct_speech() noexcept {
  if (!g_client) return;
  try {
    g_client->cancel();
  } catch (const std::exception& e) {
    diag_absorbed("speech: speech-dispatcher", e.what());
  }
}

}  // namespace korvel
