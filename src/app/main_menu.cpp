#include "app/main_menu.h"

#include <cctype>
#include <charconv>
#include <climits>

#include "audio/music.h"
#include "files/config.h"
#include "files/settings.h"
#include "io/input.h"
#include "match/game_menus.h"
#include "match/lan_join.h"
#include "match/learn_sounds.h"
#include "match/practice_run.h"
#include "match/session.h"
#include "menus/feedback.h"
#include "menus/feedback_menu.h"
#include "menus/options_menu.h"
#include "menus/records_menu.h"
#include "menus/settings_menus.h"
#include "menus/text_entry.h"
#include "platform/media.h"
#include "platform/strings.h"
#include "report/diag.h"

namespace korvel {

namespace {

int g_menus_running = 0;

struct RunningMenus {
  RunningMenus() { ++g_menus_running; }
  ~RunningMenus() { --g_menus_running; }
  RunningMenus(const RunningMenus&) = delete;
  RunningMenus& operator=(const RunningMenus&) = delete;
};

}  // namespace

void reset_main_menu_state() { g_menus_running = 0; }

namespace {

constexpr GameEntry kGameEntries[] = {GameEntry::Practice, GameEntry::LearnSounds, GameEntry::Options,
                                      GameEntry::Records};

std::string game_entry_label(GameEntry e) {
  switch (e) {
    case GameEntry::Practice: return tr("Trening", "Practice");
    case GameEntry::LearnSounds: return tr("Poznaj dźwięki", "Learn the sounds");
    case GameEntry::Options: return tr("Opcje", "Options");
    case GameEntry::Records: return tr("Rekordy", "Records");
  }
  return {};
}

}  // namespace

std::vector<std::string> game_main_entries() {
  std::vector<std::string> out;
  for (GameEntry e : kGameEntries) out.push_back(game_entry_label(e));
  return out;
}

int game_entry_place(GameEntry e) {
  for (std::size_t i = 0; i < std::size(kGameEntries); ++i)
    if (kGameEntries[i] == e) return static_cast<int>(i) + 1;
  return 0;
}

namespace {

bool is_main_record() {
  std::string f = MENU.Menu_Last_File;
  for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return f == "main";
}

void reset_return_escape() { ResetInputEdges({media::key::Return, media::key::Escape}); }

// A host name has at most 253 characters and an IPv6 literal with its zone far fewer.
constexpr std::size_t kMaxHostAddressBytes = 1024;

}  // namespace

std::optional<int> parse_port_answer(const std::string& answer) {
  const std::string_view text = trim_chars_view(answer, kAsciiBlanks);
  if (text.empty()) return std::nullopt;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (*first == '+') ++first;  // "+4000" reads as a number; "-" is left to from_chars
  if (first == last || *first == '+') return std::nullopt;
  long long v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last || v < INT_MIN || v > INT_MAX) return std::nullopt;
  return static_cast<int>(v);
}

void ConnectMenu() {
  for (;;) {
    // The list of games on this network comes first; the file's items follow it.
    const int choice = ShowMenu("connect", {}, {tr("Gry w tej sieci", "Games on this network")});
    if (choice == 1) {
      if (std::optional<JoinResult> joined = join_from_network_list()) {
        if (*joined != JoinResult::Cancelled) return;  // as after Connect
      }
      reset_return_escape();
      continue;
    }
    switch (choice - 1) {
      case 1: {
        // Taken as typed: an address is whatever the player says it is. Only an answer far longer than
        // any host name or IPv6 literal is refused, so that the settings file stays small enough to load.
        std::string answer = InputRequester(
            tr("Adres", "Host"), tr("Podaj adres hosta do połączenia", "Enter host address to connect to"), CFG.ip);
        if (answer.size() <= kMaxHostAddressBytes) CFG.ip = std::move(answer);
        save_config();
        reset_return_escape();
        break;
      }
      case 2:
        if (std::optional<int> p = parse_port_answer(
                InputRequester(tr("Port", "Port"), tr("Podaj port do połączenia", "Enter port to connect on"),
                               std::to_string(CFG.port))))
          CFG.port = *p;
        save_config();
        reset_return_escape();
        break;
      case 3:
        // A cancelled attempt leaves the player where the address and port can be put right; a session
        // played, or left while the host's settings were awaited, goes back to the main menu.
        if (ConnectToServer() == JoinResult::Cancelled) {
          reset_return_escape();
          break;
        }
        return;
      case 4: return;
      default: break;
    }
  }
}

void HandleMenus() {
  if (g_menus_running > 0) return;  // the running main menu shows itself again when this returns
  RunningMenus running;
  for (;;) {
    ChangeMusicTrack("Menu", 1);
    const int choice = ShowMenu("main", game_main_entries());
    if (is_main_record() && MENU.Menu_Last_Augmented > 0) {
      // The appended entries come first, so they win over the fixed positions of a short menu file.
      const int n = MENU.Menu_Last_Orig;
      if (choice == n + 1) {
        BotMenu();
        continue;
      }
      if (choice == n + 2) {
        LanguageMenu();
        continue;
      }
      if (choice == n + 3) {
        AudioSettingsMenu();
        continue;
      }
      if (choice == n + 4) {
        FeedbackMenu();
        continue;
      }
      // The game's own entries follow the four appended ones.
      const int own = choice - n - 4;
      if (own >= 1 && own <= static_cast<int>(std::size(kGameEntries))) {
        switch (kGameEntries[own - 1]) {
          case GameEntry::Practice: StartPractice(); break;
          case GameEntry::LearnSounds: LearnSoundsMenu(); break;
          case GameEntry::Options: OptionsMenu(); break;
          case GameEntry::Records: RecordsMenu(); break;
        }
        continue;
      }
    }
    switch (choice) {
      case 1: CreateServer(); break;
      case 2: ConnectMenu(); break;
      case 3:
        _diag("menu: quit");
        media::get().shutdown();
        exit_program(0);
      default: return;
    }
  }
}

}  // namespace korvel
