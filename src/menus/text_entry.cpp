/*
 * Gets typed text or an acknowledgement from the player by trying one way of entry after another:
 * native dialog, overlay in the game window, console, then the default or an empty text. An
 * exception moves a request on to the next way; a cancel counts as an answer and ends it there.
 * The overlay edits a LineBuffer with key presses taken from the game's own event queue. The
 * fallbacks are reached through TEXT_ENTRY, while g_dialog holds the native switch and the
 * cancelled flag, so reset_dialog_state must run before KORVEL_USE_WX has an effect.
 */
#include "menus/text_entry.h"

#include <cstdlib>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <stdio.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "audio/volume.h"
#include "game/state.h"
#include "io/input.h"
#include "menus/wx_module.h"
#include "platform/media.h"
#include "platform/strings.h"
#include "report/diag.h"
#include "speech/speech.h"
#include "speech/speech_pacer.h"

namespace korvel {

DialogState g_dialog;

namespace {

// The key that closed a dialog must not act again in the screen behind it.
void reset_return_escape() {
  // The requesters call this inside their try blocks, after the text is taken. An exception
  // escaping from here would discard that text and open the next fallback, so the player would be
  // asked twice.
  absorb_failure("dialog: key reset", [] { ResetInputEdges({media::key::Return, media::key::Escape}); });
}

// Tests that standard output is open, not that it is a terminal: output redirected to a file
// passes too.
bool has_console() {
#if defined(_WIN32)
  int fd = _fileno(stdout);
  if (fd < 0) return false;
  intptr_t h = _get_osfhandle(fd);
  // _get_osfhandle gives -1 for a bad descriptor and -2 for one with no stream behind it, as in a
  // program started without a console.
  return h != -1 && h != -2;
#else
  return fcntl(STDOUT_FILENO, F_GETFD) != -1;
#endif
}

// ---- the overlay ----

// The text being typed, one entry per character (a whole UTF-8 sequence), and the caret before entry `caret`.
struct LineBuffer {
  std::vector<std::string> chars;
  std::size_t caret = 0;

  // Splits by the lead byte alone. "aé" is the bytes 61 C3 A9: 0x61 gives one entry of 1 byte,
  // 0xC3 >> 5 is 6 and gives one of 2, so chars has 2 entries and the caret starts at 2, behind
  // the text. A stray continuation byte becomes an entry of its own, and a sequence cut off at the
  // end a shorter one, so text() gives back the same bytes.
  explicit LineBuffer(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
      const auto lead = static_cast<unsigned char>(text[i]);
      std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
      if (i + n > text.size()) n = text.size() - i;
      chars.push_back(text.substr(i, n));
      i += n;
    }
    caret = chars.size();
  }
  // The old caret is the insert position and the caret then moves behind the new entry, which
  // keeps caret <= chars.size().
  void insert(const std::string& c) { chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(caret++), c); }
  // With "abc" and the caret at 2, the caret drops to 1 first and entry 1 is erased, leaving "ac"
  // with the caret between the two.
  void backspace() {
    if (caret == 0) return;
    chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(--caret));
  }
  void del() {
    if (caret < chars.size()) chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(caret));
  }
  void left() {
    if (caret > 0) --caret;
  }
  void right() {
    if (caret < chars.size()) ++caret;
  }
  std::string text() const {
    std::string out;
    for (const auto& c : chars) out += c;
    return out;
  }
};

// The character a key press produced, when it is one that can be typed (no control characters).
std::optional<std::string> typed_character(const media::Event& ev) {
  const char* t = ev.text;
  if (!t[0]) return std::nullopt;
  const auto lead = static_cast<unsigned char>(t[0]);
  // Testing the first byte is enough for ASCII controls, since the lead bytes of longer UTF-8
  // sequences are above 0x7F. Return, Tab and Backspace have their own cases in overlay().
  if (lead < 0x20 || lead == 0x7F) return std::nullopt;
  return std::string(t);
}

// One drain of the event queue, the game's usual one (window, closing, volume keys, the host's countdown),
// with every key press handed to the overlay as well. Stops as soon as the overlay is done; events behind
// that stay queued for the next screen.
template <typename OnKey>
bool drain_into(OnKey&& on_key) {
  media::Media& m = media::get();
  media::Event ev;
  while (m.poll_event(ev)) {
    // Must come before the latch is erased below, or a press recorded during dispatch would stay
    // behind.
    dispatch_event(ev);
    if (ev.type == media::EventType::KeyDown) {
      // The overlay took this key: it must not count as a press in the screen behind it as well.
      g_input._key_tap_latch.erase(ev.key);
      if (on_key(ev)) return true;
    }
  }
  // Reached only once the queue is empty; the key that finishes the overlay returns before this.
  run_pump_steps();
  return false;
}

// Runs the overlay until on_key says it is done. Between drains it pauses 10 ms with the pump running,
// so a key that arrives during the pause is taken as well.
template <typename OnKey>
void run_overlay(OnKey&& on_key) {
  media::Media& m = media::get();
  struct Typing {
    // Counted down by the destructor, so the count is also right when a drain throws and the
    // requester goes on to the console.
    Typing() { ++g_input._typing; }
    ~Typing() { --g_input._typing; }
  } typing;
  for (;;) {
    if (drain_into(on_key)) return;
    const uint32_t start = m.ticks();
    while (m.ticks() - start < 10) {
      m.delay(1);
      if (drain_into(on_key)) return;
    }
  }
}

// Waits through WaitWindowEvent rather than spinning, so that the key's release can be processed;
// returns at once if the key is already up.
void wait_release(media::Keycode key) {
  while (KeyboardPushed(key)) WaitWindowEvent(1);
}

enum class Finish { None, Confirm, Cancel };

// Shared by both overlay entries. With the default "abc", Backspace then confirming gives "ab",
// while Backspace then Escape gives "abc" again. Confirmed text is returned untrimmed and may be
// empty, unlike the console's.
std::string overlay(const std::string& title, const std::string& prompt, const std::string& def, bool multiline) {
  Speak(title + ". " + prompt);
  LineBuffer buf(def);
  Finish finish = Finish::None;
  run_overlay([&](const media::Event& ev) {
    switch (ev.key) {
      case media::key::Return:
        if (multiline) {
          buf.insert("\n");
          return false;
        }
        finish = Finish::Confirm;
        return true;
      case media::key::Tab:
        if (!multiline) return false;
        finish = Finish::Confirm;
        return true;
      case media::key::Escape: finish = Finish::Cancel; return true;
      case media::key::Backspace: buf.backspace(); return false;
      case media::key::Delete: buf.del(); return false;
      case media::key::Left: buf.left(); return false;
      case media::key::Right: buf.right(); return false;
      default:
        if (auto c = typed_character(ev)) buf.insert(*c);
        return false;
    }
  });
  // Set for single-line entries as well, so a caller must read it before another entry opens.
  g_dialog.EntryCancelled = finish == Finish::Cancel;
  if (multiline) {
    // Tab or Escape finished it; neither waits for the key to come up.
    ResetInputEdges({finish == Finish::Confirm ? media::key::Tab : media::key::Escape});
    return finish == Finish::Confirm ? buf.text() : def;
  }
  const media::Keycode key = finish == Finish::Confirm ? media::key::Return : media::key::Escape;
  wait_release(key);
  ResetInputEdges({key});
  return finish == Finish::Confirm ? buf.text() : def;
}

std::string console_single(const std::string& title, const std::string& prompt, const std::string& def) {
  Speak(title + ": " + prompt);
  std::ostream& out = *TEXT_ENTRY.console_out;
  std::istream& in = *TEXT_ENTRY.console_in;
  out << title << " - " << prompt << " [" << def << "]: " << std::flush;
  std::string line;
  // Fails only when nothing could be read; a last line without a line end still counts.
  if (!std::getline(in, line)) {
    if (in.bad()) throw std::runtime_error("console input failed");
    return def;  // end of input
  }
  std::string t = trim_ascii_blanks(line);
  // A blank line means the default, so an empty text cannot be given here when there is a default.
  return t.empty() ? def : t;
}

// Takes everything up to the end of input as the report, line breaks included, so a single Enter
// does not finish it.
std::string console_multi(const std::string& title, const std::string& prompt) {
  Speak(title + ": " + prompt);
  std::ostream& out = *TEXT_ENTRY.console_out;
  std::istream& in = *TEXT_ENTRY.console_in;
  out << title << " - " << prompt << ":\n" << std::flush;
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("console input failed");
  return trim_ascii_blanks(all);
}

constexpr TextEntrySteps kDefaultTextEntry{_overlay_text_input, _overlay_multiline_input, has_console, &std::cin,
                                           &std::cout};

}  // namespace

// Constant-initialized from a constexpr value, so it is usable even while other globals are being
// constructed.
TextEntrySteps TEXT_ENTRY = kDefaultTextEntry;
const TextEntrySteps& default_text_entry_steps() { return kDefaultTextEntry; }

// " No " becomes "no" and switches the dialogs off; an unlisted value such as "off" leaves them
// on.
bool use_wx_from(const char* env_value) {
  if (!env_value) return true;
  std::string v = trim_ascii_blanks(env_value);
  // The unsigned char cast is needed because tolower is undefined for negative values other than
  // EOF.
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return !(v == "0" || v == "false" || v == "no");
}

void reset_dialog_state() {
  g_dialog = DialogState{};
  TEXT_ENTRY = kDefaultTextEntry;
  // Must follow the assignment of DialogState{}, which sets the switch back to true.
  g_dialog.USE_WX_DIALOGS = use_wx_from(std::getenv("KORVEL_USE_WX"));
}

std::string _overlay_text_input(const std::string& title, const std::string& prompt, const std::string& def) {
  return overlay(title, prompt, def, false);
}

std::string _overlay_multiline_input(const std::string& title, const std::string& prompt, const std::string& def) {
  return overlay(title, prompt, def, true);
}

// In AUTO mode the default comes back at once, with nothing spoken or opened. Otherwise a
// cancelled entry also gives the default, so callers cannot tell the two apart by the text.
std::string InputRequester(const std::string& title, const std::string& prompt, const std::string& def) {
  if (g_run.AUTO.mode) return def;
  if (g_dialog.USE_WX_DIALOGS) {
    try {
      std::optional<std::string> r = _wx_text_input(title, prompt, def);
      reset_return_escape();
      return r ? *r : def;
    } catch (const std::exception& e) {
      diag_absorbed("dialogs: native text entry unavailable", e.what());
    }
  }
  try {
    std::string r = TEXT_ENTRY.overlay_single(title, prompt, def);
    reset_return_escape();
    return r;
  } catch (const std::exception& e) {
    diag_absorbed("dialogs: overlay entry failed", e.what());
  }
  try {
    if (TEXT_ENTRY.has_console()) {
      std::string r = console_single(title, prompt, def);
      reset_return_escape();
      return r;
    }
  } catch (const std::exception& e) {
    diag_absorbed("dialogs: console entry failed", e.what());
  }
  Speak(title + ": using default " + def);
  // Not reached when the console merely hits end of input: console_single then returns the default
  // as a normal answer.
  g_dialog.ChatGUIAvailable = false;
  reset_return_escape();
  return def;
}

std::string FeedbackMessageDialog(const std::string& title, const std::string& prompt,
                                  const std::string& in_window_prompt) {
  // Cleared first because the AUTO and console paths never set it, and an earlier cancel would
  // otherwise show through.
  g_dialog.EntryCancelled = false;
  if (g_run.AUTO.mode) return {};
  if (g_dialog.USE_WX_DIALOGS) {
    try {
      std::optional<std::string> r = _wx_feedback_text_input(title, prompt, "");
      reset_return_escape();
      g_dialog.EntryCancelled = !r;
      return r ? *r : std::string();
    } catch (const std::exception& e) {
      diag_absorbed("dialogs: native report entry unavailable", e.what());
    }
  }
  try {
    // The default overlay sets EntryCancelled itself; a replaced step has to do the same for a
    // cancel to be noticed.
    std::string r = TEXT_ENTRY.overlay_multi(title, in_window_prompt.empty() ? prompt : in_window_prompt, "");
    reset_return_escape();
    return r;
  } catch (const std::exception& e) {
    diag_absorbed("dialogs: overlay report entry failed", e.what());
  }
  try {
    if (TEXT_ENTRY.has_console()) {
      std::string r = console_multi(title, prompt);
      reset_return_escape();
      return r;
    }
  } catch (const std::exception& e) {
    diag_absorbed("dialogs: console report entry failed", e.what());
  }
  // Unlike InputRequester, giving up here says nothing and leaves ChatGUIAvailable alone.
  reset_return_escape();
  return {};
}

// The fallback borrows a text entry as a message box: whatever is typed is dropped, and Return and
// Escape both acknowledge.
void FeedbackInfoDialog(const std::string& title, const std::string& message) {
  if (g_dialog.USE_WX_DIALOGS) {
    try {
      _wx_message_box(title, message);
      reset_return_escape();
      return;
    } catch (const std::exception& e) {
      diag_absorbed("dialogs: native message box unavailable", e.what());
    }
  }
  // The in-window entry says the title and the message itself.
  InputRequester(title, message, "");
}

}  // namespace korvel
