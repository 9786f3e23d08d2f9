// The media seam: everything the game asks of SDL2 and SDL2_mixer goes through this interface,
// so the game runs on the real libraries or on the simulated media of the tests unchanged.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace korvel {

namespace media {

enum class EventType : uint8_t {
  Nothing,
  KeyDown,
  KeyUp,
  Quit,
  FocusGained,
  FocusLost,
  Minimized,
  Restored,
  User,
  MouseMotion,
  MouseButtonDown,
  MouseButtonUp,
  AudioDeviceRemoved,  // the output device the mixer is open on was unplugged; the mixer now plays to nothing
  Other,
};

// User events are numbered from here; each driver maps its own numbering onto it.
inline constexpr uint32_t kFirstUserEvent = 0x8000;

// One event off the queue. Fixed size: the drain runs every millisecond and must not allocate.
struct Event {
  EventType type = EventType::Nothing;
  uint32_t raw_type = 0;   // the platform's own event number, for log lines
  Keycode key = 0;         // KeyDown / KeyUp
  Scancode scancode = 0;   // KeyDown / KeyUp: where the key sits; 0 when unknown
  Keymod mod = 0;          // the modifiers held (mod::*) when the key event happened
  uint32_t user_type = 0;  // User: the user event number (kFirstUserEvent + n)
  int32_t dx = 0;          // MouseMotion: horizontal motion
  uint8_t button = 0;      // MouseButton*: 1 = left
  char text[8] = {};       // KeyDown: the UTF-8 character the key produced, if any
};

// A decoded sound held by the mixer. -1 is no chunk.
using ChunkId = int;
inline constexpr ChunkId kNoChunk = -1;

// Sample formats by the numbers the mixer reports: the low byte is the bits per sample; 0x8000 marks
// signed samples, 0x1000 big-endian ones, 0x0100 floating point.
namespace sample_format {
inline constexpr uint16_t U8 = 0x0008;
inline constexpr uint16_t S8 = 0x8008;
inline constexpr uint16_t U16LSB = 0x0010;
inline constexpr uint16_t S16LSB = 0x8010;
inline constexpr uint16_t U16MSB = 0x1010;
inline constexpr uint16_t S16MSB = 0x9010;
inline constexpr uint16_t S32LSB = 0x8020;
inline constexpr uint16_t S32MSB = 0x9020;
inline constexpr uint16_t F32LSB = 0x8120;
inline constexpr uint16_t F32MSB = 0x9120;
}  // namespace sample_format

// Signed 16-bit samples in the machine's byte order.
inline constexpr uint16_t kAudioS16Sys =
    std::endian::native == std::endian::big ? sample_format::S16MSB : sample_format::S16LSB;

struct MixerFormat {
  int frequency = 0;
  uint16_t format = 0;  // a sample_format (kAudioS16Sys ...)
  int channels = 0;
};

class Media {
 public:
  virtual ~Media() = default;

  // --- lifetime ---
  virtual bool init(std::string& error) = 0;  // video, audio, timers, events
  virtual void shutdown() = 0;

  // --- time ---
  virtual uint32_t ticks() = 0;  // milliseconds since start-up
  virtual void delay(uint32_t ms) = 0;
  virtual double wall_seconds() = 0;  // wall clock, for rate limits of log lines

  // --- events and input ---
  virtual bool poll_event(Event& out) = 0;  // pumps, then takes one event off the queue
  virtual void pump_events() = 0;           // refreshes the keyboard state; events stay queued
  // Keyboard state as of the last pump; a physical_key() asks for the key at that place.
  virtual bool key_down(Keycode key) = 0;
  virtual Keymod mod_state() = 0;
  virtual void mouse_state(int& rel_dx, bool& left_down) = 0;  // motion since the last call
  virtual int add_timer(uint32_t ms, uint32_t user_type) = 0;  // one-shot; posts a User event; 0 = failed
  virtual void remove_timer(int id) = 0;

  // --- window ---
  virtual bool desktop_size(int& w, int& h) = 0;
  virtual bool create_window(const std::string& title, int w, int h) = 0;
  virtual void present_black() = 0;
  virtual void set_title(const std::string& utf8) = 0;
  virtual void* native_window_handle() = 0;  // HWND on Windows, X11 Window id elsewhere; null when none
  // Puts text on the system's clipboard, for the player to paste elsewhere. False when it could not.
  virtual bool set_clipboard_text(const std::string& utf8) = 0;

  // --- mixer ---
  virtual bool mix_open(const MixerFormat& want, int buffer, const char* device, std::string& error) noexcept = 0;
  virtual void mix_close() noexcept = 0;
  virtual bool mix_query(MixerFormat& out) noexcept = 0;  // false while closed
  virtual int mix_channels(int want) noexcept = 0;        // want < 0: query; returns the count in force
  virtual ChunkId mix_load(const std::string& path, std::string& error) noexcept = 0;
  virtual ChunkId mix_raw_chunk(std::size_t bytes) noexcept = 0;  // that many zero bytes in the output format
  virtual void mix_free(ChunkId chunk) noexcept = 0;
  virtual int mix_play(int channel, ChunkId chunk,
                       int loops) noexcept = 0;     // -1 channel: any free; returns channel or -1
  virtual void mix_halt(int channel) noexcept = 0;  // -1: every channel
  virtual bool mix_playing(int channel) noexcept = 0;
  virtual int mix_free_channel() noexcept = 0;  // lowest channel not playing, -1 when none
  virtual bool mix_panning(int channel, uint8_t left, uint8_t right) noexcept = 0;
  virtual void mix_volume(int channel, int volume) noexcept = 0;  // 0..128

  virtual bool music_load(const std::string& path, std::string& error) noexcept = 0;
  virtual bool music_play_loop(std::string& error) noexcept = 0;
  virtual void music_halt() noexcept = 0;
  virtual bool music_playing() noexcept = 0;
  virtual void music_pause() noexcept = 0;
  virtual void music_resume() noexcept = 0;
  virtual void music_volume(int volume) noexcept = 0;  // 0..128

  virtual std::vector<std::string> audio_devices() = 0;  // playback devices by name
};

// The media the game runs on. Start-up installs the SDL media; tests install a simulated one.
Media& get();
void set(Media* m);

// The SDL2 implementation.
Media& sdl();

}  // namespace media

}  // namespace korvel
