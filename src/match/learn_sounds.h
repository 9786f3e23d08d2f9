// Learn the sounds: a menu of every sound a match plays, each played where it is heard in play and then
// explained.
#pragma once

#include <string>
#include <vector>

namespace korvel {

// One entry: its name and its meaning in both languages, and the sounds it stands for (registry names;
// "announcer:" for the announcer's words and "menu:open", "menu:click", "menu:select" for a menu's own).
struct SoundEntry {
  const char* name_pl;
  const char* name_en;
  const char* meaning_pl;
  const char* meaning_en;
  std::vector<std::string> sounds;
};
const std::vector<SoundEntry>& sound_entries();

// Whether some entry stands for the sound: a registry name, "announcer:<word>" or "menu:<kind>".
bool sound_has_entry(const std::string& sound);

// The menu's title, which says how it is used.
std::string learn_sounds_title();

// The menu; from the main menu and from the match menu against the computer, which stands still meanwhile.
void LearnSoundsMenu();
// The same from a match against the computer: the rolling ball and the crowd are silenced meanwhile and
// come back as the match had them.
void LearnSoundsInMatch();

}  // namespace korvel
