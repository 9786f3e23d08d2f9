// The real media: SDL2 and SDL2_mixer.
#include "platform/media.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <exception>

#if !defined(_WIN32)
#include <langinfo.h>

#include <clocale>
#endif

namespace korvel {

namespace media {

// The game names keys, modifiers, key places and sample formats by SDL2's own numbers, so the driver
// passes them through unchanged; these prove each name against SDL's.
static_assert(kPhysicalKeyBit == SDLK_SCANCODE_MASK);
static_assert(key::Unknown == SDLK_UNKNOWN);
static_assert(key::Backspace == SDLK_BACKSPACE);
static_assert(key::Tab == SDLK_TAB);
static_assert(key::Return == SDLK_RETURN);
static_assert(key::Escape == SDLK_ESCAPE);
static_assert(key::Space == SDLK_SPACE);
static_assert(key::Comma == SDLK_COMMA);
static_assert(key::Period == SDLK_PERIOD);
static_assert(key::LeftBracket == SDLK_LEFTBRACKET);
static_assert(key::RightBracket == SDLK_RIGHTBRACKET);
static_assert(key::Delete == SDLK_DELETE);
static_assert(key::CapsLock == SDLK_CAPSLOCK);
static_assert(key::ScrollLock == SDLK_SCROLLLOCK);
static_assert(key::Home == SDLK_HOME);
static_assert(key::PageUp == SDLK_PAGEUP);
static_assert(key::End == SDLK_END);
static_assert(key::PageDown == SDLK_PAGEDOWN);
static_assert(key::Right == SDLK_RIGHT);
static_assert(key::Left == SDLK_LEFT);
static_assert(key::Down == SDLK_DOWN);
static_assert(key::Up == SDLK_UP);
static_assert(key::NumLock == SDLK_NUMLOCKCLEAR);
static_assert(key::LCtrl == SDLK_LCTRL);
static_assert(key::LShift == SDLK_LSHIFT);
static_assert(key::LAlt == SDLK_LALT);
static_assert(key::LGui == SDLK_LGUI);
static_assert(key::RCtrl == SDLK_RCTRL);
static_assert(key::RShift == SDLK_RSHIFT);
static_assert(key::RAlt == SDLK_RALT);
static_assert(key::RGui == SDLK_RGUI);
static_assert(key::Mode == SDLK_MODE);
static_assert(key::Digit0 == SDLK_0);
static_assert(key::Digit1 == SDLK_1);
static_assert(key::Digit2 == SDLK_2);
static_assert(key::Digit3 == SDLK_3);
static_assert(key::Digit4 == SDLK_4);
static_assert(key::Digit5 == SDLK_5);
static_assert(key::Digit6 == SDLK_6);
static_assert(key::Digit7 == SDLK_7);
static_assert(key::Digit8 == SDLK_8);
static_assert(key::Digit9 == SDLK_9);
static_assert(key::F1 == SDLK_F1);
static_assert(key::F2 == SDLK_F2);
static_assert(key::F3 == SDLK_F3);
static_assert(key::F4 == SDLK_F4);
static_assert(key::F5 == SDLK_F5);
static_assert(key::F6 == SDLK_F6);
static_assert(key::F7 == SDLK_F7);
static_assert(key::F8 == SDLK_F8);
static_assert(key::F9 == SDLK_F9);
static_assert(key::F10 == SDLK_F10);
static_assert(key::F11 == SDLK_F11);
static_assert(key::F12 == SDLK_F12);
static_assert(key::A == SDLK_a);
static_assert(key::B == SDLK_b);
static_assert(key::C == SDLK_c);
static_assert(key::D == SDLK_d);
static_assert(key::E == SDLK_e);
static_assert(key::F == SDLK_f);
static_assert(key::G == SDLK_g);
static_assert(key::H == SDLK_h);
static_assert(key::I == SDLK_i);
static_assert(key::J == SDLK_j);
static_assert(key::K == SDLK_k);
static_assert(key::L == SDLK_l);
static_assert(key::M == SDLK_m);
static_assert(key::N == SDLK_n);
static_assert(key::O == SDLK_o);
static_assert(key::P == SDLK_p);
static_assert(key::Q == SDLK_q);
static_assert(key::R == SDLK_r);
static_assert(key::S == SDLK_s);
static_assert(key::T == SDLK_t);
static_assert(key::U == SDLK_u);
static_assert(key::V == SDLK_v);
static_assert(key::W == SDLK_w);
static_assert(key::X == SDLK_x);
static_assert(key::Y == SDLK_y);
static_assert(key::Z == SDLK_z);
static_assert(place::Unknown == SDL_SCANCODE_UNKNOWN);
static_assert(place::A == SDL_SCANCODE_A);
static_assert(place::Return == SDL_SCANCODE_RETURN);
static_assert(place::Escape == SDL_SCANCODE_ESCAPE);
static_assert(place::Backspace == SDL_SCANCODE_BACKSPACE);
static_assert(place::Tab == SDL_SCANCODE_TAB);
static_assert(place::Space == SDL_SCANCODE_SPACE);
static_assert(place::LeftBracket == SDL_SCANCODE_LEFTBRACKET);
static_assert(place::RightBracket == SDL_SCANCODE_RIGHTBRACKET);
static_assert(place::Comma == SDL_SCANCODE_COMMA);
static_assert(place::Period == SDL_SCANCODE_PERIOD);
static_assert(place::CapsLock == SDL_SCANCODE_CAPSLOCK);
static_assert(place::F1 == SDL_SCANCODE_F1);
static_assert(place::ScrollLock == SDL_SCANCODE_SCROLLLOCK);
static_assert(place::Home == SDL_SCANCODE_HOME);
static_assert(place::PageUp == SDL_SCANCODE_PAGEUP);
static_assert(place::Delete == SDL_SCANCODE_DELETE);
static_assert(place::End == SDL_SCANCODE_END);
static_assert(place::PageDown == SDL_SCANCODE_PAGEDOWN);
static_assert(place::Right == SDL_SCANCODE_RIGHT);
static_assert(place::Left == SDL_SCANCODE_LEFT);
static_assert(place::Down == SDL_SCANCODE_DOWN);
static_assert(place::Up == SDL_SCANCODE_UP);
static_assert(place::NumLock == SDL_SCANCODE_NUMLOCKCLEAR);
static_assert(place::LCtrl == SDL_SCANCODE_LCTRL);
static_assert(place::LShift == SDL_SCANCODE_LSHIFT);
static_assert(place::LAlt == SDL_SCANCODE_LALT);
static_assert(place::LGui == SDL_SCANCODE_LGUI);
static_assert(place::RCtrl == SDL_SCANCODE_RCTRL);
static_assert(place::RShift == SDL_SCANCODE_RSHIFT);
static_assert(place::RAlt == SDL_SCANCODE_RALT);
static_assert(place::RGui == SDL_SCANCODE_RGUI);
static_assert(place::Mode == SDL_SCANCODE_MODE);
static_assert(place::Digit0 == SDL_SCANCODE_0);
static_assert(place::Digit1 == SDL_SCANCODE_1);
static_assert(place::Digit2 == SDL_SCANCODE_2);
static_assert(place::Digit3 == SDL_SCANCODE_3);
static_assert(place::Digit4 == SDL_SCANCODE_4);
static_assert(place::Digit5 == SDL_SCANCODE_5);
static_assert(place::Digit6 == SDL_SCANCODE_6);
static_assert(place::Digit7 == SDL_SCANCODE_7);
static_assert(place::Digit8 == SDL_SCANCODE_8);
static_assert(place::Digit9 == SDL_SCANCODE_9);
static_assert(mod::LShift == KMOD_LSHIFT);
static_assert(mod::RShift == KMOD_RSHIFT);
static_assert(mod::LCtrl == KMOD_LCTRL);
static_assert(mod::RCtrl == KMOD_RCTRL);
static_assert(mod::LAlt == KMOD_LALT);
static_assert(mod::RAlt == KMOD_RALT);
static_assert(mod::LGui == KMOD_LGUI);
static_assert(mod::RGui == KMOD_RGUI);
static_assert(mod::Num == KMOD_NUM);
static_assert(mod::Caps == KMOD_CAPS);
static_assert(mod::Mode == KMOD_MODE);
static_assert(mod::Shift == KMOD_SHIFT);
static_assert(mod::Ctrl == KMOD_CTRL);
static_assert(mod::Alt == KMOD_ALT);
static_assert(mod::Gui == KMOD_GUI);
static_assert(sample_format::U8 == AUDIO_U8);
static_assert(sample_format::S8 == AUDIO_S8);
static_assert(sample_format::U16LSB == AUDIO_U16LSB);
static_assert(sample_format::S16LSB == AUDIO_S16LSB);
static_assert(sample_format::U16MSB == AUDIO_U16MSB);
static_assert(sample_format::S16MSB == AUDIO_S16MSB);
static_assert(sample_format::S32LSB == AUDIO_S32LSB);
static_assert(sample_format::S32MSB == AUDIO_S32MSB);
static_assert(sample_format::F32LSB == AUDIO_F32LSB);
static_assert(sample_format::F32MSB == AUDIO_F32MSB);
static_assert(kAudioS16Sys == AUDIO_S16SYS);

namespace {

// One key press produces one character: keep the first UTF-8 sequence of the text (at most 4 bytes).
void copy_first_character(char (&dst)[8], const char* src) {
  const auto lead = static_cast<unsigned char>(src[0]);
  std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  std::size_t len = std::strlen(src);
  if (n > len) n = len;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

#if !defined(_WIN32)
bool character_type_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// SDL's X11 driver writes each title into the window's name properties through Xlib, which converts the
// text by the C library's character-type locale. A program that never chooses one runs in "C", where Xlib
// cannot convert characters such as U+2013 and U+2014: the whole title change then fails and the screen
// reader hears nothing (a lone dash even leaves an empty name). The game's texts are UTF-8, so the
// character type is the environment's where that is UTF-8 and C.UTF-8 otherwise; everything else (numbers,
// messages) stays in the C locale.
void use_utf8_character_type() {
  if (std::setlocale(LC_CTYPE, "") && character_type_is_utf8()) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") && character_type_is_utf8()) return;
  if (std::setlocale(LC_CTYPE, "C.utf8") && character_type_is_utf8()) return;
  std::setlocale(LC_CTYPE, "C");  // no UTF-8 locale installed: as before
}
#endif

class SdlMedia final : public Media {
 public:
  bool init(std::string& error) override {
#if !defined(_WIN32)
    use_utf8_character_type();  // before SDL opens the display: Xlib reads the locale then
#endif
    // The window carries speech only; a compositor must not be disabled for it.
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A plain software surface: the window only ever shows black, and an accelerated one makes SDL
    // replace the window the first time it is filled.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
      error = SDL_GetError();
      return false;
    }
    return true;
  }

  void shutdown() override {
    mix_close();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
  }

  uint32_t ticks() override { return SDL_GetTicks(); }
  void delay(uint32_t ms) override { SDL_Delay(ms); }
  double wall_seconds() override {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
  }

  bool poll_event(Event& out) override {
    if (pending_.empty()) fill_pending();
    if (pending_.empty()) return false;
    out = pending_.front();
    pending_.pop_front();
    return true;
  }

  void pump_events() override { SDL_PumpEvents(); }

  bool key_down(Keycode key) override {
    int n = 0;
    const Uint8* state = SDL_GetKeyboardState(&n);
    // Keys that type nothing carry their place in their code; so does a physical_key().
    const SDL_Scancode sc =
        (key & kPhysicalKeyBit) ? static_cast<SDL_Scancode>(key & ~kPhysicalKeyBit) : SDL_GetScancodeFromKey(key);
    return state && sc > 0 && sc < n && state[sc];
  }

  uint16_t mod_state() override { return static_cast<uint16_t>(SDL_GetModState()); }

  void mouse_state(int& rel_dx, bool& left_down) override {
    int dx = 0;
    Uint32 buttons = SDL_GetRelativeMouseState(&dx, nullptr);
    rel_dx = dx;
    left_down = (buttons & SDL_BUTTON_LMASK) != 0;
  }

  // SDL's user events are passed through by number.
  static_assert(SDL_USEREVENT == kFirstUserEvent);

  int add_timer(uint32_t ms, uint32_t user_type) override {
    auto cb = [](Uint32, void* param) -> Uint32 {
      SDL_Event ev{};
      ev.type = static_cast<Uint32>(reinterpret_cast<uintptr_t>(param));
      SDL_PushEvent(&ev);
      return 0;  // one shot
    };
    return SDL_AddTimer(ms, cb, reinterpret_cast<void*>(static_cast<uintptr_t>(user_type)));
  }

  void remove_timer(int id) override {
    if (id) SDL_RemoveTimer(id);
  }

  bool desktop_size(int& w, int& h) override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    w = mode.w;
    h = mode.h;
    return true;
  }

  bool create_window(const std::string& title, int w, int h) override {
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
    return window_ != nullptr;
  }

  void present_black() override {
    if (!window_) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
  }

  void set_title(const std::string& utf8) override {
    if (window_) SDL_SetWindowTitle(window_, utf8.c_str());
  }

  bool set_clipboard_text(const std::string& utf8) override { return SDL_SetClipboardText(utf8.c_str()) == 0; }

  void* native_window_handle() override {
    if (!window_) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info)) return nullptr;
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
    if (info.subsystem == SDL_SYSWM_WINDOWS) return info.info.win.window;
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return reinterpret_cast<void*>(info.info.x11.window);
#endif
    return nullptr;
  }

  // --- mixer ---
  bool mix_open(const MixerFormat& want, int buffer, const char* device, std::string& error) noexcept override {
    int allowed = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE;
    if (Mix_OpenAudioDevice(want.frequency, want.format, want.channels, buffer, device, allowed) != 0) {
      set_error(error, Mix_GetError());
      return false;
    }
    return true;
  }

  void mix_close() noexcept override {
    if (!Mix_QuerySpec(nullptr, nullptr, nullptr)) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    // Chunks decoded for one device format are useless on another: the registry reloads them.
    for (Slot& s : slots_) {
      if (s.chunk) Mix_FreeChunk(s.chunk);
      release(s);
    }
    if (music_) Mix_FreeMusic(music_);
    music_ = nullptr;
    Mix_CloseAudio();
  }

  bool mix_query(MixerFormat& out) noexcept override {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&freq, &format, &channels)) return false;
    out = {freq, format, channels};
    return true;
  }

  int mix_channels(int want) noexcept override { return Mix_AllocateChannels(want); }

  // Both loaders open the file with SDL_RWFromFile, which takes UTF-8 and opens it with the system's
  // UTF-16 call on Windows: the game's UTF-8 paths go to SDL as they are.
  ChunkId mix_load(const std::string& path, std::string& error) noexcept override {
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (!c) {
      set_error(error, Mix_GetError());
      return kNoChunk;
    }
    return store(c);
  }

  ChunkId mix_raw_chunk(std::size_t bytes) noexcept override {
    auto* buf = static_cast<Uint8*>(SDL_calloc(1, bytes));
    if (!buf) return kNoChunk;
    Mix_Chunk* c = Mix_QuickLoad_RAW(buf, static_cast<Uint32>(bytes));
    if (!c) {
      SDL_free(buf);
      return kNoChunk;
    }
    c->allocated = 1;  // let Mix_FreeChunk release the buffer
    return store(c);
  }

  void mix_free(ChunkId id) noexcept override {
    if (Mix_Chunk* c = chunk(id)) {
      Mix_FreeChunk(c);
      release(slots_[static_cast<std::size_t>(id) & kSlotMask]);
    }
  }

  int mix_play(int channel, ChunkId id, int loops) noexcept override {
    Mix_Chunk* c = chunk(id);
    if (!c) return -1;
    return Mix_PlayChannel(channel, c, loops);
  }

  void mix_halt(int channel) noexcept override { Mix_HaltChannel(channel); }
  bool mix_playing(int channel) noexcept override { return Mix_Playing(channel) != 0; }
  int mix_free_channel() noexcept override { return Mix_GroupAvailable(-1); }

  bool mix_panning(int channel, uint8_t left, uint8_t right) noexcept override {
    return Mix_SetPanning(channel, left, right) != 0;
  }

  void mix_volume(int channel, int volume) noexcept override { Mix_Volume(channel, volume); }

  bool music_load(const std::string& path, std::string& error) noexcept override {
    Mix_Music* m = Mix_LoadMUS(path.c_str());
    if (!m) {
      set_error(error, Mix_GetError());
      return false;
    }
    if (music_) Mix_FreeMusic(music_);
    music_ = m;
    return true;
  }

  bool music_play_loop(std::string& error) noexcept override {
    if (!music_ || Mix_PlayMusic(music_, -1) != 0) {
      set_error(error, music_ ? Mix_GetError() : "no music loaded");
      return false;
    }
    return true;
  }

  void music_halt() noexcept override { Mix_HaltMusic(); }
  bool music_playing() noexcept override { return Mix_PlayingMusic() != 0; }
  void music_pause() noexcept override { Mix_PauseMusic(); }
  void music_resume() noexcept override { Mix_ResumeMusic(); }
  void music_volume(int volume) noexcept override { Mix_VolumeMusic(volume); }

  std::vector<std::string> audio_devices() override {
    std::vector<std::string> out;
    bool started = false;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return out;
      started = true;
    }
    int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i) {
      const char* name = SDL_GetAudioDeviceName(i, 0);
      if (name && *name) out.emplace_back(name);
    }
    if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return out;
  }

 private:
  void fill_pending() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      Event out;
      out.raw_type = ev.type;
      switch (ev.type) {
        case SDL_QUIT: out.type = EventType::Quit; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          // Auto-repeated key-downs are never presses.
          if (ev.key.repeat) continue;
          out.type = ev.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
          out.key = ev.key.keysym.sym;
          out.mod = ev.key.keysym.mod;
          out.scancode = static_cast<Scancode>(ev.key.keysym.scancode);
          break;
        case SDL_TEXTINPUT: take_text(ev.text.text); continue;
        case SDL_WINDOWEVENT:
          switch (ev.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED: out.type = EventType::FocusGained; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: out.type = EventType::FocusLost; break;
            case SDL_WINDOWEVENT_MINIMIZED: out.type = EventType::Minimized; break;
            case SDL_WINDOWEVENT_RESTORED: out.type = EventType::Restored; break;
            default: out.type = EventType::Other; break;
          }
          out.raw_type = ev.type;
          break;
        case SDL_MOUSEMOTION:
          out.type = EventType::MouseMotion;
          out.dx = ev.motion.xrel;
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          out.type = ev.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown : EventType::MouseButtonUp;
          out.button = ev.button.button;
          break;
        case SDL_AUDIODEVICEREMOVED:
          // SDL reports the loss of opened devices only, and the game opens one playback device: the
          // mixer's. It stays open, silent, until it is opened again.
          out.type = ev.adevice.iscapture ? EventType::Other : EventType::AudioDeviceRemoved;
          break;
        default:
          if (ev.type >= SDL_USEREVENT && ev.type < SDL_LASTEVENT) {
            out.type = EventType::User;
            out.user_type = ev.type;
          } else {
            out.type = EventType::Other;
          }
          break;
      }
      pending_.push_back(out);
    }
  }

  // SDL reports the characters typed as an event of their own, usually right after the key-down that
  // made them; the game wants a character on its key-down. Text that comes on its own (an input method
  // that commits it later, several characters at once, a held key's repeats) becomes key-downs with no
  // key, one a character, so that nothing typed is lost.
  void take_text(const char* text) {
    while (*text) {
      const std::size_t len = std::strlen(text);
      char one[8] = {};
      copy_first_character(one, text);
      const std::size_t n = std::max<std::size_t>(1, std::min(std::strlen(one), len));
      if (!pending_.empty() && pending_.back().type == EventType::KeyDown && !pending_.back().text[0] &&
          pending_.back().key != key::Unknown) {
        std::memcpy(pending_.back().text, one, sizeof one);
      } else {
        Event out;
        out.type = EventType::KeyDown;
        out.raw_type = SDL_TEXTINPUT;
        out.key = key::Unknown;
        out.mod = static_cast<uint16_t>(SDL_GetModState());
        std::memcpy(out.text, one, sizeof one);
        pending_.push_back(out);
      }
      text += n;
    }
  }

  // The mixer's calls promise not to throw: a message that finds no room is simply not kept.
  static void set_error(std::string& error, const char* text) noexcept {
    try {
      error = text ? text : "";
    } catch (const std::exception&) {
      error.clear();
    }
  }

  // A chunk id is its slot and the slot's generation: a freed slot is taken again (every device change
  // reloads every sound), and an id that outlived its chunk names an older generation, so it can never
  // free or play someone else's chunk.
  struct Slot {
    Mix_Chunk* chunk = nullptr;
    uint32_t generation = 0;
  };
  static constexpr std::size_t kSlotBits = 16;
  static constexpr std::size_t kSlotMask = (std::size_t{1} << kSlotBits) - 1;
  static constexpr uint32_t kGenerations = 1u << 15;  // ids stay positive ints

  static void release(Slot& s) noexcept {
    s.chunk = nullptr;
    s.generation = (s.generation + 1) % kGenerations;
  }

  ChunkId store(Mix_Chunk* c) noexcept {
    std::size_t i = 0;
    while (i < slots_.size() && slots_[i].chunk) ++i;
    if (i == slots_.size()) {
      bool room = i <= kSlotMask;
      try {
        if (room) slots_.emplace_back();
      } catch (const std::exception&) {
        room = false;
      }
      if (!room) {
        Mix_FreeChunk(c);
        return kNoChunk;
      }
    }
    slots_[i].chunk = c;
    return static_cast<ChunkId>((slots_[i].generation << kSlotBits) | i);
  }

  Mix_Chunk* chunk(ChunkId id) noexcept {
    if (id < 0) return nullptr;
    const auto raw = static_cast<std::size_t>(id);
    const std::size_t i = raw & kSlotMask;
    if (i >= slots_.size() || slots_[i].generation != (raw >> kSlotBits)) return nullptr;
    return slots_[i].chunk;
  }

  SDL_Window* window_ = nullptr;
  std::deque<Event> pending_;
  std::vector<Slot> slots_;
  Mix_Music* music_ = nullptr;
};

Media* g_media = nullptr;

}  // namespace

Media& sdl() {
  static SdlMedia instance;
  return instance;
}

Media& get() { return g_media ? *g_media : sdl(); }
void set(Media* m) { g_media = m; }

}  // namespace media

}  // namespace korvel
