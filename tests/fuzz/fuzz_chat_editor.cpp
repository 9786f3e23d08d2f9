// Any sequence of key presses into the in-window chat line editor of a network match (editing keys with
// any modifiers, and keys that produced any bytes of text), on the simulated media. Nothing may crash;
// the caret and the selection stay inside the text, which never exceeds its limit and holds only
// printable characters; and a message goes out only on Return, as exactly one chat line.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/all_state.h"
#include "files/settings.h"
#include "files/text.h"
#include "fuzz_support.h"
#include "game/history.h"
#include "game/state.h"
#include "match/chat.h"
#include "net/session_state.h"
#include "net/socket.h"
#include "platform/media_sim.h"
#include "report/diag.h"

using namespace korvel;

namespace {

constexpr media::Keycode kKeys[] = {media::key::Left,      media::key::Right,  media::key::Home,  media::key::End,
                                    media::key::Backspace, media::key::Delete, media::key::Up,    media::key::Down,
                                    media::key::A,         media::key::B,      media::key::Space, media::key::Return,
                                    media::key::Escape,    media::key::F2,     media::key::Tab,   media::key::Digit1};
constexpr uint16_t kMods[] = {0,
                              media::mod::LShift,
                              media::mod::LCtrl,
                              media::mod::LCtrl | media::mod::LShift,
                              media::mod::RShift,
                              media::mod::LAlt};

void check_editor() {
  const int n = static_cast<int>(CHAT.ChatInputText.size());
  if (n > static_cast<int>(kChatMaxChars)) __builtin_trap();
  if (CHAT.ChatCaret < 0 || CHAT.ChatCaret > n) __builtin_trap();
  if (CHAT.ChatSelAnchor && (*CHAT.ChatSelAnchor < 0 || *CHAT.ChatSelAnchor > n)) __builtin_trap();
  for (char32_t c : CHAT.ChatInputText)
    if (c < 0x20 || c == 0x7F || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) __builtin_trap();
  if (!is_valid_utf8(chat_text())) __builtin_trap();
}

// What the host receives for a message written as `typed`: "_P_CHAT", the text trimmed of blanks at
// both ends and then every "$" made a blank, and "$"; nothing when trimming leaves nothing.
void check_sent(int peer, const std::string& typed) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  std::string expected;
  const std::size_t b = typed.find_first_not_of(kBlanks);
  if (b != std::string::npos) expected = typed.substr(b, typed.find_last_not_of(kBlanks) - b + 1);
  for (char& c : expected)
    if (c == '$') c = ' ';
  const std::string want = expected.empty() ? std::string() : "_P_CHAT" + expected + "$";

  char buf[8192];
  const ssize_t got = ::recv(peer, buf, sizeof buf, MSG_DONTWAIT);
  const std::string_view wire(buf, got > 0 ? static_cast<std::size_t>(got) : 0);
  if (wire != want) {
    std::fprintf(stderr, "sent [%.*s], wanted [%s]\n", static_cast<int>(wire.size()), wire.data(), want.c_str());
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reset_all_state();
  media::SimMedia sim;
  fuzz_bring_up(sim);
  CFG.config_Language = size > 0 && (data[0] & 1) ? "pl" : "en";

  // A guest in a network match: a message written here goes to the host.
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  SESS.AmServer = 0;
  SESS.ConnectionHND = netsock::Socket{fds[0]};
  g_match.VsBot = 0;
  g_match.GameActive = 1;
  _open_chat_input();

  // Each press: a key, its modifiers, and up to four bytes of the text it produced.
  try {
    for (std::size_t i = 1; i + 6 <= size; i += 6) {
      media::Event ev;
      ev.type = media::EventType::KeyDown;
      const uint8_t k = data[i];
      ev.key = k < 0xC0 ? kKeys[k % std::size(kKeys)] : static_cast<media::Keycode>(k);
      ev.mod = kMods[data[i + 1] % std::size(kMods)];
      std::memcpy(ev.text, data + i + 2, 4);
      const std::string before = chat_text();
      _chat_keydown(ev);
      check_editor();
      if (!CHAT.ChatInputActive) {
        check_sent(fds[1], ev.key == media::key::Return ? before : std::string());
        _open_chat_input();
      }
    }
    // The message as it stands goes out.
    media::Event enter;
    enter.type = media::EventType::KeyDown;
    enter.key = media::key::Return;
    const std::string before = chat_text();
    _chat_keydown(enter);
    check_sent(fds[1], before);
  } catch (const ProgramExit&) {
    __builtin_trap();
  }

  reset_all_state();
  ::close(fds[1]);
  set_exit_handler(nullptr);
  media::set(nullptr);
  return 0;
}
