#include "match/chat.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstring>

#include "files/settings.h"
#include "game/history.h"
#include "io/input.h"
#include "menus/text_entry.h"
#include "net/transport.h"
#include "net/wire.h"
#include "platform/strings.h"
#include "report/diag.h"
#include "speech/speech.h"

namespace korvel {

ChatState CHAT;

void reset_chat_state() { CHAT = ChatState{}; }

namespace {

std::string utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    utf8proc_uint8_t buf[4];
    utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
  }
  return out;
}

// The one character a key produced, if it produced a printable one.
std::optional<char32_t> typed_character(const media::Event& ev) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(ev.text);
  const auto len = static_cast<utf8proc_ssize_t>(strnlen(ev.text, sizeof ev.text));
  if (len == 0) return std::nullopt;
  utf8proc_int32_t cp = 0;
  if (utf8proc_iterate(p, len, &cp) <= 0) return std::nullopt;
  if (cp < 0x20 || cp == 0x7F) return std::nullopt;
  return static_cast<char32_t>(cp);
}

}  // namespace

bool editor_ctrl(uint16_t mod) {
  // Windows sends AltGr as Left Ctrl together with Right Alt: a Polish typist's AltGr+A ("ą") must not
  // select everything, nor AltGr+Backspace delete a whole word.
  return (mod & media::mod::Ctrl) != 0 && (mod & media::mod::RAlt) == 0;
}

namespace {

std::size_t length() { return CHAT.ChatInputText.size(); }

void clamp_positions() {
  const int n = static_cast<int>(length());
  CHAT.ChatCaret = std::clamp(CHAT.ChatCaret, 0, n);
  if (CHAT.ChatSelAnchor) CHAT.ChatSelAnchor = std::clamp(*CHAT.ChatSelAnchor, 0, n);
}

bool has_selection() { return CHAT.ChatSelAnchor && *CHAT.ChatSelAnchor != CHAT.ChatCaret; }

std::pair<std::size_t, std::size_t> selection() {
  auto a = static_cast<std::size_t>(*CHAT.ChatSelAnchor);
  auto c = static_cast<std::size_t>(CHAT.ChatCaret);
  return {std::min(a, c), std::max(a, c)};
}

// A deleted character is spoken with names for the invisible ones.
std::string deleted_name(char32_t c) {
  if (c == U' ') return tr("spacja", "space");
  if (c == U'\t') return tr("tabulator", "tab");
  return utf8(std::u32string_view(&c, 1));
}

void speak_selection() {
  if (!has_selection()) return;
  auto [from, to] = selection();
  const std::size_t count = to - from;
  if (count <= 20) {
    const std::u32string_view text(CHAT.ChatInputText);
    Speak(std::string(tr("Zaznaczone: ", "Selected: ")) + utf8(text.substr(from, count)));
  } else {
    Speak(std::string(tr("Zaznaczono ", "Selected ")) + std::to_string(count) + tr(" znaków", " characters"));
  }
}

// Removes [from, to) with the caret at `from`, speaking the last character removed.
void erase_range(std::size_t from, std::size_t to) {
  CHAT.ChatSelAnchor.reset();
  if (to <= from) return;
  char32_t last = CHAT.ChatInputText[to - 1];
  CHAT.ChatInputText.erase(from, to - from);
  CHAT.ChatCaret = static_cast<int>(from);
  Speak(deleted_name(last));
}

// After a caret move: with Shift the selection grows from where the caret was, else it is dropped and
// the character now at the caret is spoken.
void after_move(int old_caret, bool shift, const char* at_end_pl, const char* at_end_en) {
  if (shift) {
    if (!CHAT.ChatSelAnchor) CHAT.ChatSelAnchor = old_caret;
    speak_selection();
    return;
  }
  CHAT.ChatSelAnchor.reset();
  if (static_cast<std::size_t>(CHAT.ChatCaret) < length()) {
    Speak(utf8(std::u32string_view(CHAT.ChatInputText).substr(static_cast<std::size_t>(CHAT.ChatCaret), 1)));
  } else {
    Speak(tr(at_end_pl, at_end_en));
  }
}

void close_editor(media::Keycode key) {
  CHAT.ChatInputActive = 0;
  // The key that closed the editor must not act again in the game.
  _wait_for_keys_release({key});
  ResetInputEdges({key});
}

}  // namespace

bool is_word_char(char32_t c) {
  if (c == U'_') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO: return true;
    default: return false;
  }
}

std::size_t word_left_start(const std::u32string& text, std::size_t i) {
  i = std::min(i, text.size());
  while (i > 0 && !is_word_char(text[i - 1])) --i;
  while (i > 0 && is_word_char(text[i - 1])) --i;
  return i;
}

std::size_t next_word_start(const std::u32string& text, std::size_t i) {
  const std::size_t n = text.size();
  i = std::min(i, n);
  while (i < n && is_word_char(text[i])) ++i;
  while (i < n && !is_word_char(text[i])) ++i;
  return i;
}

std::string chat_text() { return utf8(CHAT.ChatInputText); }

bool send_chat_text(const std::string& text) {
  std::string t = trim_ascii_blanks(text);
  std::replace(t.begin(), t.end(), '$', ' ');
  if (t.empty()) return false;
  _push_chat(std::string(tr("Ja: ", "Me: ")) + t, true, false, true);
  SendString(wire::chat(t));
  return true;
}

void _open_chat_input() {
  CHAT = ChatState{};
  CHAT.ChatInputActive = 1;
  Speak(tr("Wpisz wiadomość. Pole edycji. Pusto.", "Type a message. Edit field. Empty."));
}

void write_chat_message() {
  // Every way of asking says its title itself (the native dialog is read as it opens, the in-window
  // entry speaks title and prompt together): said here too, the player would hear it twice.
  const std::string title = tr("Wiadomość", "Message");
  std::string answer;
  bool answered = true;
  try {
    answer = InputRequester(title, tr("Wpisz wiadomość do wysłania", "Type a message to send"), "");
  } catch (const std::exception& e) {
    diag_absorbed("chat: no way of typing", e.what());
    answered = false;
  }
  // When no way of typing works the entry can only hand back its empty default: the game's own line
  // editor takes the message then. A real answer is still sent, even after that has happened once.
  const bool only_default = !answered || answer.find_first_not_of(" \t\r\n") == std::string::npos;
  if (!g_dialog.ChatGUIAvailable && only_default) {
    _open_chat_input();
  } else if (!answered) {
    Speak(tr("Anulowano", "Cancelled"));
  } else {
    send_chat_text(answer);
  }
  ResetInputEdges({media::key::F2});
}

bool chat_takes_key(const media::Event& ev) {
  if (!CHAT.ChatInputActive) return false;
  _chat_keydown(ev);
  return true;
}

void _chat_keydown(const media::Event& ev) {
  if (!CHAT.ChatInputActive) return;
  clamp_positions();
  const bool shift = (ev.mod & media::mod::Shift) != 0;
  const bool ctrl = editor_ctrl(ev.mod);
  const int n = static_cast<int>(length());
  const int old = CHAT.ChatCaret;
  std::u32string& text = CHAT.ChatInputText;

  switch (ev.key) {
    case media::key::Return: {
      std::string message = chat_text();
      close_editor(media::key::Return);
      if (!send_chat_text(message)) Speak(tr("Puste", "Empty"));
      return;
    }
    case media::key::Escape:
      close_editor(media::key::Escape);
      Speak(tr("Anulowano", "Cancelled"));
      return;
    case media::key::Backspace:
      if (has_selection()) {
        auto [from, to] = selection();
        erase_range(from, to);
      } else if (ctrl) {
        erase_range(word_left_start(text, static_cast<std::size_t>(old)), static_cast<std::size_t>(old));
      } else if (old > 0) {
        erase_range(static_cast<std::size_t>(old - 1), static_cast<std::size_t>(old));
      } else {
        CHAT.ChatSelAnchor.reset();
      }
      return;
    case media::key::Delete:
      if (has_selection()) {
        auto [from, to] = selection();
        erase_range(from, to);
      } else if (ctrl) {
        const std::size_t end = next_word_start(text, static_cast<std::size_t>(old));
        erase_range(static_cast<std::size_t>(old), end);
        CHAT.ChatCaret = old;
      } else if (old < n) {
        erase_range(static_cast<std::size_t>(old), static_cast<std::size_t>(old + 1));
      } else {
        CHAT.ChatSelAnchor.reset();
      }
      return;
    case media::key::Left:
      if (ctrl)
        CHAT.ChatCaret = static_cast<int>(word_left_start(text, static_cast<std::size_t>(old)));
      else if (old > 0)
        CHAT.ChatCaret = old - 1;
      after_move(old, shift, "Koniec", "End");
      return;
    case media::key::Right:
      if (ctrl)
        CHAT.ChatCaret = static_cast<int>(next_word_start(text, static_cast<std::size_t>(old)));
      else if (old < n)
        CHAT.ChatCaret = old + 1;
      after_move(old, shift, "Koniec", "End");
      return;
    case media::key::Home:
      CHAT.ChatCaret = 0;
      after_move(old, shift, "Pusto", "Empty");
      return;
    case media::key::End:
      CHAT.ChatCaret = n;
      if (shift) {
        if (!CHAT.ChatSelAnchor) CHAT.ChatSelAnchor = old;
        speak_selection();
      } else {
        CHAT.ChatSelAnchor.reset();
        Speak(tr("Koniec", "End"));
      }
      return;
    case media::key::Up:
    case media::key::Down: Speak(text.empty() ? std::string(tr("Pusto", "Empty")) : chat_text()); return;
    default: break;
  }

  if (ctrl && ev.key == media::key::A) {
    CHAT.ChatSelAnchor = 0;
    CHAT.ChatCaret = n;
    speak_selection();
    return;
  }

  std::optional<char32_t> c = typed_character(ev);
  if (!c || length() >= kChatMaxChars) return;
  if (has_selection()) {
    auto [from, to] = selection();
    text.erase(from, to - from);
    CHAT.ChatCaret = static_cast<int>(from);
  }
  text.insert(static_cast<std::size_t>(CHAT.ChatCaret), 1, *c);
  CHAT.ChatCaret += 1;
  CHAT.ChatSelAnchor.reset();
}

}  // namespace korvel
