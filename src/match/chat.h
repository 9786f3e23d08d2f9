// Chat messages and the in-window line editor that takes over when no dialog can be shown.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/media.h"

namespace korvel {

// The editor's state. Closed from start-up; each opening starts afresh.
// The in-window message editor: wiped whole each time it opens.
struct ChatState {
  int ChatInputActive = 0;
  std::u32string ChatInputText;      // by characters, so the caret counts characters
  int ChatCaret = 0;                 // 0 .. length: before the character of that index
  std::optional<int> ChatSelAnchor;  // where a selection began
};
extern ChatState CHAT;

void reset_chat_state();

// The editor takes no more characters than this.
inline constexpr std::size_t kChatMaxChars = 512;

// F2 in a network match: asks for a message and sends it.
void write_chat_message();

// Opens the in-window editor.
void _open_chat_input();

// The editor's key handling; the event pump hands it every key-down while the editor is open.
void _chat_keydown(const media::Event& ev);
// While a message is typed, every key press is the editor's: true when it took `ev` (the event pump's
// key_taken, installed by app/hooks.cpp).
bool chat_takes_key(const media::Event& ev);

// Whether a key's modifiers count as Ctrl in the editor: not while Right Alt is down (AltGr).
bool editor_ctrl(uint16_t mod);

// Sends a message written either way: trimmed, every "$" made a blank; nothing when that leaves it
// empty. True when something was sent.
bool send_chat_text(const std::string& text);

// The editor's text as UTF-8.
std::string chat_text();

// Whether a character belongs to a word: a letter or digit of any script (with its marks) or "_".
bool is_word_char(char32_t c);
// Start of the word left of `i`, and start of the next word from `i`, in `text`.
std::size_t word_left_start(const std::u32string& text, std::size_t i);
std::size_t next_word_start(const std::u32string& text, std::size_t i);

}  // namespace korvel
