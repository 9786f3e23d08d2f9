#include "menus/menu_engine.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "audio/catalogue.h"
#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "audio/volume.h"
#include "files/assets.h"
#include "files/lang.h"
#include "files/settings.h"
#include "files/text.h"
#include "io/input.h"
#include "menus/menu_help.h"
#include "platform/fileio.h"
#include "platform/strings.h"
#include "report/diag.h"
#include "speech/speech.h"

namespace korvel {

MenuState MENU;

void reset_menu_state() { MENU = MenuState{}; }

// Filled by counting up from the first letter key and the first digit key, which needs both runs
// of key codes to be consecutive: 'c' gets A + 2. The 26 letters and 10 digits fill the 36 places
// exactly.
const std::array<JumpKey, 36> LETTER_NAV_KEYS = [] {
  std::array<JumpKey, 36> keys{};
  std::size_t i = 0;
  for (char c = 'a'; c <= 'z'; ++c) keys[i++] = {static_cast<media::Keycode>(media::key::A + (c - 'a')), c};
  for (char c = '0'; c <= '9'; ++c) keys[i++] = {static_cast<media::Keycode>(media::key::Digit0 + (c - '0')), c};
  return keys;
}();

namespace {

std::string lower_ascii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool sound_loaded(const std::string& name) {
  const SoundMgr::Entry* e = SND.entry(name);
  return e && e->has_sound && !e->missing;
}

// The first file if it is there, else its stand-in.
std::string menu_sound_file(const char* file, const char* fallback) {
  std::string primary = pjoin(pjoin("Sounds", "menu"), file);
  if (path_exists_utf8(pjoin(ROOT, primary))) return primary;
  return pjoin(pjoin("Sounds", "CharSelect"), fallback);
}

void pump_and_sleep() {
  WaitWindowEvent(1);
  CustomSleep(16);
}

// Page Down and Page Up held: the music volume, one step per pass.
void music_volume_keys() {
  if (KeyboardPushed(media::key::PageDown)) ChangeMusicVolume("Down");
  if (KeyboardPushed(media::key::PageUp)) ChangeMusicVolume("Up");
}

int count(const MenuLoop& m) { return static_cast<int>(m.items.size()); }

// Wraps at both ends: with three entries, Down from 3 gives 4 and so 1, Up from 1 gives 0 and so
// 3. Sound and speech come after the move, so they belong to the new entry.
void move(MenuLoop& m, int dir) {
  const int n = count(m);
  if (dir > 0)
    m.pos = m.pos + 1 > n ? 1 : m.pos + 1;
  else
    m.pos = m.pos - 1 < 1 ? n : m.pos - 1;
  if (dir < 0 && m.click_after_speech_on_up) {
    ReadMenu(m.items, m.pos);
    PlaySound(m.sounds.click);
  } else {
    PlaySound(m.sounds.click);
    ReadMenu(m.items, m.pos);
  }
}

void arrow(MenuLoop& m, media::Keycode key, int dir) {
  if (!KeyboardPressed(key)) return;
  if (m.swallow_arrow && m.swallow_arrow(m)) return;
  move(m, dir);
}

MenuStep escape(MenuLoop& m) { return m.on_escape ? m.on_escape(m) : MenuStep::Leave; }

MenuStep one_pass(MenuLoop& m) {
  if (m.before_poll) m.before_poll(m);
  ExamineKeyboard();
  if (m.after_poll) m.after_poll(m);
  if (m.leave) return MenuStep::Leave;
  music_volume_keys();
  if (m.escape_first && KeyboardPressed(media::key::Escape)) return escape(m);
  arrow(m, media::key::Down, +1);
  arrow(m, media::key::Up, -1);
  if (m.escape_before_jumps && KeyboardPressed(media::key::Escape)) return escape(m);
  if (std::optional<char> ch = pressed_jump_key()) {
    if (m.on_jump_key) m.on_jump_key(m);
    int np = _jump_to_letter_simple(m.items, m.pos, std::string(1, *ch));
    if (np != m.pos) {
      m.pos = np;
      PlaySound(m.sounds.click);
      ReadMenu(m.items, m.pos);
    }
    return m.jump_skips_pump ? MenuStep::NextAtOnce : MenuStep::EndPass;
  }
  if (KeyboardPressed(media::key::F1)) {
    std::string sentence = m.help ? m.help(m) : std::string();
    Speak(sentence.empty() ? general_item_help() : sentence);
  }
  if (!m.escape_first && !m.escape_before_jumps && KeyboardPressed(media::key::Escape)) return escape(m);
  if (KeyboardPressed(media::key::Return)) {
    if (!m.return_selects || m.return_selects(m)) {
      PlaySound(m.sounds.select);
      CustomSleep(m.return_pause_ms);
    } else {
      PlaySound(m.sounds.click);
    }
    return m.on_return ? m.on_return(m) : MenuStep::Leave;
  }
  return MenuStep::EndPass;
}

// Runs an opened menu: the title, then passes until a hook leaves.
void loop_menu(MenuLoop& m) {
  m.speak_title();
  m.pos = m.start;
  for (;;) {
    MenuStep step = one_pass(m);
    if (step == MenuStep::Leave) break;
    if (step == MenuStep::EndPass) pump_and_sleep();
  }
  close_menu_sounds(m.sounds);
}

// ---- menu files ----

struct BuiltinMenu {
  std::string title;
  std::vector<std::string> items;
};

// The menus the game can offer without their files. The feedback menu's texts are the ones players know;
// main and connect stand in only when an installation has lost its files, so that the game can still be
// played and left.
std::optional<BuiltinMenu> builtin_menu(const std::string& lname) {
  // The order of the entries matters as much as their texts, because callers act on the position:
  // feedback's third entry is the way back.
  if (lname == "feedback")
    return BuiltinMenu{
        tr("Kontakt z twórcą", "Contact developer"),
        {tr("Zgłoś błąd", "Report a bug"), tr("Napisz sugestię", "Send a suggestion"), tr("Powrót", "Go Back")}};
  if (lname == "main")
    return BuiltinMenu{tr("Menu główne", "Main menu"),
                       {tr("Utwórz grę", "Host a game"), tr("Dołącz do gry", "Join a game"), tr("Wyjście", "Quit")}};
  if (lname == "connect")
    return BuiltinMenu{
        tr("Dołącz do gry", "Join a game"),
        {tr("Adres hosta", "Host address"), tr("Port", "Port"), tr("Połącz", "Connect"), tr("Powrót", "Back")}};
  return std::nullopt;
}

// note_entries records the number of these entries as a plain 4, so the two must be changed
// together.
std::vector<std::string> appended_main_entries() {
  return {tr("Graj z botem", "Play vs Bot"), tr("Język", "Language"), tr("Karta dźwiękowa", "Sound device"),
          tr("Zgłoś błąd lub sugestię", "Report bug or suggestion")};
}

bool blank(const std::string& s) { return s.find_first_not_of(kAsciiBlanks) == std::string::npos; }

}  // namespace

void MenuLoop::speak_title() const { Speak(title); }

MenuSoundSet open_menu_sounds(const std::string& suffix) {
  MenuSoundSet s{"MOpen" + suffix, "MClick" + suffix, "MSelect" + suffix};
  try {
    SND.load(s.open, menu_sound_file("Open.wav", "csenter.wav"));
    PlaySound(s.open);
    SND.load(s.click, menu_sound_file("Click.wav", "csmove.wav"));
    SND.load(s.select, menu_sound_file("Select.wav", "csexit.wav"));
  } catch (const std::exception& e) {
    diag_absorbed("menu: sounds failed", e.what());
  }
  return s;
}

void close_menu_sounds(const MenuSoundSet& s) {
  for (const std::string* name : {&s.open, &s.click, &s.select}) {
    SND.free(*name);
  }
}

void run_menu(MenuLoop& m) {
  m.sounds = open_menu_sounds(m.sound_suffix);
  loop_menu(m);
}

std::optional<char> pressed_jump_key() {
  for (const JumpKey& k : LETTER_NAV_KEYS)
    if (KeyboardPressed(k.key)) return k.ch;
  return std::nullopt;
}

void ReadMenu(const std::vector<std::string>& items, int pos) {
  if (pos >= 1 && pos <= static_cast<int>(items.size())) Speak(items[static_cast<std::size_t>(pos - 1)]);
}

// Pressing one letter repeatedly walks through its entries. With "Host", "Join", "Help" and
// position 1, "h" tries 2 and then finds 3; from 3 it tries 1 first and goes back to "Host".
int _jump_to_letter_simple(const std::vector<std::string>& labels, int current, const std::string& ch) {
  if (labels.empty() || ch.empty()) return current;
  const std::string want = lower_ascii(ch);
  const int n = static_cast<int>(labels.size());
  const int start = (current >= 1 && current <= n) ? current : 1;
  for (int step = 1; step <= n; ++step) {
    const int p = (start - 1 + step) % n + 1;  // the start item itself comes last
    if (lower_ascii(trim_ascii_blanks(labels[static_cast<std::size_t>(p - 1)])).rfind(want, 0) == 0) return p;
  }
  return current;
}

namespace {

// A menu's file in the player's language, as lines (the first is the title); a Polish file in an older
// encoding is turned into UTF-8. False when the file cannot be read.
bool read_menu_file(const std::string& name, std::vector<std::string>& lines) {
  const std::string path = pjoin(pjoin(pjoin(ROOT, "Menu"), lower_ascii(CFG.config_Language)), name + ".mnu");
  try {
    lines = _read_text_lines(path);
  } catch (const std::exception& e) {
    diag_absorbed("menu: cannot read", path + ": " + e.what());
    return false;
  }
  if (lang_is_pl()) _normalize_to_utf8(path, lines);
  return true;
}

// The title and entries: the built-in ones of a menu whose file is missing (or of an empty feedback
// file), else the file's. Blank entries are left out.
void fill_entries(MenuLoop& m, const std::string& lname, bool read, const std::vector<std::string>& lines) {
  std::optional<BuiltinMenu> builtin;
  // An unreadable file leaves `lines` empty, and if the menu has no built-in form either, title
  // and items stay empty too. A file that can be read but is empty gets built-in entries for
  // feedback alone.
  if ((lname == "feedback" && lines.empty()) || !read) builtin = builtin_menu(lname);
  if (builtin) {
    m.title = builtin->title;
    m.items = builtin->items;
  } else {
    if (!lines.empty()) m.title = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) m.items.push_back(lines[i]);
  }
  // Blanks go out before anything is counted or numbered, so positions refer to the entries on
  // offer and not to lines of the file.
  m.items.erase(std::remove_if(m.items.begin(), m.items.end(), blank), m.items.end());
}

// The main menu gets the game's own entries after the file's; what was shown is kept for the caller,
// which tells the file's entries from those.
void note_entries(MenuLoop& m, const std::string& name, bool is_main, const std::vector<std::string>& game_entries) {
  MENU.Menu_Last_File = name;
  MENU.Menu_Last_Orig = static_cast<int>(m.items.size());
  MENU.Menu_Last_Augmented = 0;
  if (is_main) {
    for (std::string& e : appended_main_entries()) m.items.push_back(std::move(e));
    MENU.Menu_Last_Augmented = 4;
    m.items.insert(m.items.end(), game_entries.begin(), game_entries.end());
  }
  MENU.Menu_Last_Total = static_cast<int>(m.items.size());
}

// The player's choice: Return takes the entry under the cursor, Escape the last entry (its number);
// the main menu is never left with Escape.
int choose_entry(MenuLoop& m, bool is_main) {
  int result = 0;
  m.escape_first = true;
  m.click_after_speech_on_up = true;
  m.return_pause_ms = 1000;
  // Both hooks capture local names by reference, so they are valid only while this function runs;
  // loop_menu below must finish before it returns.
  m.on_escape = [&](MenuLoop& self) {
    if (is_main) {
      // The press is forgotten so it cannot linger.
      ResetInputEdges({media::key::Escape});
      return MenuStep::EndPass;
    }
    result = count(self);
    return MenuStep::Leave;
  };
  m.on_return = [&](MenuLoop& self) {
    result = self.pos;
    return MenuStep::Leave;
  };
  loop_menu(m);
  return result;
}

}  // namespace

std::string general_item_help() {
  return tr("Enter wybiera tę pozycję, strzałki w górę i w dół przechodzą do innych.",
            "Enter chooses this item; Up and Down move to the others.");
}

int ShowMenu(const std::string& name, const std::vector<std::string>& game_entries,
             const std::vector<std::string>& leading) {
  MenuLoop m;
  m.sounds = open_menu_sounds("");
  ResetInputEdges({media::key::Return, media::key::Up, media::key::Down, media::key::Escape});
  const std::string lname = lower_ascii(name);
  const bool is_main = lname == "main";
  std::vector<std::string> lines;
  const bool read = read_menu_file(name, lines);
  fill_entries(m, lname, read, lines);
  note_entries(m, name, is_main, game_entries);
  m.items.insert(m.items.begin(), leading.begin(), leading.end());
  MENU.Menu_Last_Total = static_cast<int>(m.items.size());
  const int file_items = MENU.Menu_Last_Orig;
  const int lead = static_cast<int>(leading.size());
  m.help = [lname, file_items, lead](const MenuLoop& self) {
    if (self.pos < 1 || self.pos > count(self)) return std::string();
    const std::string& label = self.items[static_cast<std::size_t>(self.pos - 1)];
    if (self.pos <= lead) return leading_item_help(label);
    return menu_item_help(lname, self.pos - lead, file_items, label);
  };
  return choose_entry(m, is_main);
}

// Works with a 0-based index and answers Escape with nothing, so leaving cannot be mistaken for
// choosing the last entry.
std::optional<int> _inline_choice_menu(const std::string& title, const std::vector<std::string>& entries, int start) {
  if (entries.empty()) return std::nullopt;
  const int n = static_cast<int>(entries.size());
  // Brings the start into range: with three entries 7 becomes 2 and -1 becomes 0. The empty list
  // had to be turned away first, because std::clamp needs an upper bound that is not below the
  // lower one.
  int idx = std::clamp(start, 0, n - 1);
  auto speak_entry = [&] { Speak(entries[static_cast<std::size_t>(idx)]); };
  Speak(title);
  speak_entry();
  for (;;) {
    ExamineKeyboard();
    if (KeyboardPressed(media::key::Down)) {
      idx = idx + 1 >= n ? 0 : idx + 1;
      PlaySound(SFX_Buffer_ItemNext);
      speak_entry();
    }
    if (KeyboardPressed(media::key::Up)) {
      idx = idx - 1 < 0 ? n - 1 : idx - 1;
      PlaySound(SFX_Buffer_ItemNext);
      speak_entry();
    }
    if (std::optional<char> ch = pressed_jump_key()) {
      // The search counts from 1, so the index goes in as idx + 1 and the answer is brought back
      // by 1.
      int np = std::clamp(_jump_to_letter_simple(entries, idx + 1, std::string(1, *ch)), 1, n) - 1;
      if (np != idx) {
        idx = np;
        PlaySound(SFX_Buffer_ItemNext);
        speak_entry();
      }
      pump_and_sleep();
      // A pass with a jump key does not look at Escape or Return.
      continue;
    }
    if (KeyboardPressed(media::key::Escape)) return std::nullopt;
    if (KeyboardPressed(media::key::Return)) {
      PlaySound(SFX_Buffer_Next);
      CustomSleep(200);
      return idx;
    }
    pump_and_sleep();
  }
}

void _confirm(const std::string& kind) {
  // The item sound steps in when the crowd sound has no entry, is not loaded or is marked missing.
  const std::string& wanted = kind == "warn" ? SFX_Crowd_Oh[1] : SFX_Crowd_OK[1];
  PlaySound(sound_loaded(wanted) ? wanted : SFX_Buffer_ItemNext);
}

void ShowTitleScreen() {
  ChangeMusicTrack("title", 0);
  Speak(L_Text[20]);
  // The keys are told once the welcome has been heard; a player who already knows them is gone by then.
  const uint32_t keys_due = media::get().ticks() + speech_hold_ms(L_Text[20]);
  bool keys_told = false;
  for (;;) {
    ExamineKeyboard();
    if (!keys_told && media::get().ticks() >= keys_due) {
      keys_told = true;
      Speak(title_screen_keys_line());
    }
    WaitWindowEvent(1);
    if (KeyboardPushed(media::key::PageDown)) ChangeIntroVolume("Down");
    if (KeyboardPushed(media::key::PageUp)) ChangeIntroVolume("Up");
    if (KeyboardPressed(media::key::Return)) {
      while (KeyboardPushed(media::key::Return)) WaitWindowEvent(1);
      ResetInputEdges({media::key::Return});
      return;
    }
    CustomSleep(16);
  }
}

}  // namespace korvel
