/*
 * Teaches what the game's sounds mean: a menu lists them, Enter plays one and its meaning is
 * spoken when it ends. sound_entries is the table behind it; its indices drive length_ms, begin
 * and advance, which treat some entries specially. One Playing holds the running entry: begin
 * starts it, advance moves it along on each menu pass, and stop silences it when the player moves
 * on or leaves. LearnSoundsInMatch wraps the menu for use during a match and restores the match's
 * looping sounds afterwards.
 */
#include "match/learn_sounds.h"

#include <algorithm>

#include "audio/catalogue.h"
#include "audio/positional.h"
#include "audio/sound_mgr.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/crowd.h"
#include "game/practice.h"
#include "game/state.h"
#include "io/input.h"
#include "menus/menu_engine.h"
#include "platform/media.h"
#include "speech/speech.h"

namespace korvel {

namespace {

// A family's members, slot 0 (always empty) left out.
template <std::size_t N>
std::vector<std::string> members(const std::array<std::string, N>& fam) {
  return std::vector<std::string>(fam.begin() + 1, fam.end());
}

// Keeps the order of its parts: the first element of the first list becomes the sound that begin
// plays by default for the entry.
template <typename... V>
std::vector<std::string> join(V&&... parts) {
  std::vector<std::string> out;
  (out.insert(out.end(), parts.begin(), parts.end()), ...);
  return out;
}

}  // namespace

// The order matters: length_ms, begin and advance pick entries by number, counting from 0 (ball
// rolling 0, crowd chant 10, announcer 13), so a new entry anywhere but at the end shifts those
// numbers. The first sound in a list is the one played by default, while stop and sound_has_entry
// go through the whole list. "announcer:" and the "menu:" names are markers that the code below
// resolves, not sounds to play by name.
const std::vector<SoundEntry>& sound_entries() {
  static const std::vector<SoundEntry> entries{
      {"Toczenie piłki",
       "Ball rolling",
       "Piłka w grze. Słychać ją z lewej lub prawej, tam gdzie jest, i głośniej, im bliżej Ciebie.",
       "The ball in play. It is heard left or right where it is, and louder the nearer it comes to you.",
       {SFX_Ballsound}},
      {"Piłka uderza w lewą bandę",
       "Ball hits the left rail",
       "Piłka odbiła się od lewej bandy i leci teraz w prawo.",
       "The ball bounced off the left rail and now travels to the right.",
       {SFX_BallBorder}},
      {"Piłka uderza w prawą bandę",
       "Ball hits the right rail",
       "Piłka odbiła się od prawej bandy i leci teraz w lewo.",
       "The ball bounced off the right rail and now travels to the left.",
       {SFX_BallBorder}},
      {"Twoje uderzenie",
       "Your stroke",
       "Twoja rakietka trafiła piłkę: serw lub odbicie. Uderzasz strzałką w górę, Ctrl lub lewym przyciskiem myszy.",
       "Your paddle struck the ball: a serve or a return. Strike with Up, Ctrl or the left mouse button.",
       {SFX_Hit_Me}},
      {"Uderzenie przeciwnika",
       "Opponent's stroke",
       "Przeciwnik na drugim końcu stołu trafił piłkę; leci ona teraz do Ciebie.",
       "The opponent at the far end struck the ball; it now comes towards you.",
       {SFX_Hit_Op}},
      {"Ruch Twojej rakietki",
       "Your paddle moves",
       "Twoja rakietka przesunęła się o jeden krok: strzałki w lewo i w prawo albo J i L.",
       "Your paddle moved one step: Left and Right, or J and L.",
       {SFX_MeMove}},
      {"Twoja rakietka przy krawędzi",
       "Your paddle at the edge",
       "Twoja rakietka stoi przy krawędzi stołu i dalej nie pójdzie.",
       "Your paddle is at the edge of the table and goes no further.",
       {SFX_MeBorder}},
      {"Ruch rakietki przeciwnika",
       "Opponent's paddle moves",
       "Rakietka przeciwnika przesuwa się na drugim końcu stołu.",
       "The opponent's paddle moves at the far end of the table.",
       {SFX_OpMove}},
      {"Rakietka przeciwnika przy krawędzi",
       "Opponent's paddle at the edge",
       "Rakietka przeciwnika stoi przy krawędzi stołu na drugim końcu.",
       "The opponent's paddle is at the edge of the table at the far end.",
       {SFX_OpBorder}},
      {"Punkt", "Point", "Piłka minęła rakietkę i ktoś zdobył punkt. To jeden z ośmiu dźwięków punktu, wybrany losowo.",
       "The ball passed a paddle and a point is scored. This is one of the eight point sounds, chosen at random.",
       members(SFX_Goal)},
      {"Doping publiczności", "Crowd chant",
       "Publiczność dopinguje w czasie wymiany i coraz głośniej, im dłużej trwa; w długiej wymianie wiwatuje.",
       "The crowd chants during a rally, louder the longer it lasts; in a long rally it shouts its approval.",
       join(std::vector<std::string>{SFX_Crowd_Chant}, members(SFX_Crowd_OK))},
      {"Publiczność wiwatuje", "Crowd cheers", "Publiczność cieszy się z Twojego punktu.",
       "The crowd cheers a point you won.", join(members(SFX_Crowd_cheer), members(SFX_Crowd_Clap))},
      {"Publiczność jęczy", "Crowd groans", "Publiczność jęczy po Twoim pudle.",
       "The crowd groans: you missed the ball.", members(SFX_Crowd_EpicFail)},
      {"Spiker",
       "Announcer",
       "Spiker zapowiada początek meczu, każdy punkt i wynik, a na końcu zwycięzcę.",
       "The announcer calls the start of a match, every point and the score, and at the end the winner.",
       {"announcer:"}},
      {"Wygrana",
       "You won",
       "Mecz wygrany; publiczność świętuje razem z Tobą.",
       "You won the match; the crowd celebrates with you.",
       {SFX_Won, SFX_Crowd_Won}},
      {"Przegrana",
       "You lost",
       "Mecz przegrany; publiczność wzdycha.",
       "You lost the match; the crowd sighs.",
       {SFX_Lost, SFX_Crowd_Lost}},
      {"Gwar hali",
       "Crowd in the hall",
       "Szum publiczności przez cały mecz.",
       "The murmur of the crowd throughout a match.",
       {SFX_Crowd_Loop}},
      {"Potwierdzenie w menu meczu", "Match menu confirms",
       "Okrzyk potwierdza wybór w menu meczu; westchnienie potwierdza zatrzymanie lub wyjście.",
       "A shout confirms a choice in the match menu; a sigh confirms a stop or leaving.",
       join(members(SFX_Crowd_OK), members(SFX_Crowd_Oh))},
      {"Zmiana historii",
       "History switched",
       "Przełączenie między historią zdarzeń a historią czatu klawiszami nawiasów kwadratowych.",
       "You switched between the event history and the chat history, with the square bracket keys.",
       {SFX_Buffer_Next}},
      {"Wpis historii",
       "History entry",
       "Przejście do innego wpisu historii przecinkiem lub kropką.",
       "You moved to another history entry, with Comma or Full stop.",
       {SFX_Buffer_ItemNext}},
      {"Wiadomość przychodząca",
       "Chat message received",
       "Drugi gracz napisał wiadomość na czacie.",
       "The other player wrote a chat message.",
       {SFX_Chat_Incoming}},
      {"Wiadomość wysłana",
       "Chat message sent",
       "Twoja wiadomość na czacie została wysłana.",
       "Your chat message was sent.",
       {SFX_Chat_Sent}},
      {"Otwarcie menu",
       "Menu opens",
       "Otworzyło się menu; jego tytuł pada zaraz potem.",
       "A menu opened; its title is said right after.",
       {"menu:open"}},
      {"Ruch w menu",
       "Menu moves",
       "Przejście do innej pozycji menu.",
       "You moved to another menu item.",
       {"menu:click"}},
      {"Wybór w menu",
       "Menu choice",
       "Wybór pozycji menu Enterem.",
       "You chose a menu item with Enter.",
       {"menu:select"}},
      {"Pudło w treningu",
       "Miss in practice",
       "Tylko w treningu: uderzenie, gdy żadnej piłki nie było w zasięgu.",
       "In practice only: you struck, but no ball was within reach.",
       {kPracticeMissSound}},
  };
  return entries;
}

// "announcer:" covers any name that starts with it; everything else, the "menu:" names included,
// has to match exactly.
bool sound_has_entry(const std::string& sound) {
  for (const SoundEntry& e : sound_entries())
    for (const std::string& s : e.sounds)
      if (s == sound || (s == "announcer:" && sound.rfind("announcer:", 0) == 0)) return true;
  return false;
}

namespace {

// Where the player's own paddle stands while an entry plays: the middle of the near end.
constexpr double kListenerX = Config_BoardWidth / 2.0;

void place(const std::string& name, double x, double y) {
  // The listener stands at depth 0, so a sound at Config_BoardDepth comes from the far end.
  generate_pan(kListenerX, 0, x, y, Config_PanStep, Config_Volumestep, name);
}

void play_at(const std::string& name, double x, double y, bool loop = false) {
  // Placed before the start so that the first moment is not heard from an old position, and again
  // after it in case starting the sound resets its pan or volume.
  place(name, x, y);
  PlaySound(name, loop);
  place(name, x, y);
}

// One entry playing: started by Enter, animated by the menu's passes, explained when its sound is done.
struct Playing {
  int entry = -1;  // index into sound_entries(), -1 when nothing plays
  uint32_t started = 0;
  // Paddle steps already played for entries 5 and 7; for entry 17 it becomes 1 once the sigh has
  // sounded.
  int steps_done = 0;
  // Points into the running MenuLoop, which holds the names of the menu's own sounds; null until
  // the first pass.
  const MenuSoundSet* menu = nullptr;
};

// How long an entry runs before its meaning is spoken; the moving ball and the rising chant are
// stretched over this time.
uint32_t length_ms(int entry) {
  switch (entry) {
    case 0: return 2500;  // the roll across the table
    case 5:
    case 7: return 700;    // three paddle steps
    case 10: return 3000;  // the rising chant
    case 13: return 1500;  // the announcer's word
    case 14:
    case 15: return 2000;
    case 16: return 2000;  // the hall
    case 17: return 1600;  // shout, then sigh
    default: return 600;
  }
}

std::string menu_sound(const Playing& p, const std::string& kind) {
  if (!p.menu) return {};
  if (kind == "menu:open") return p.menu->open;
  if (kind == "menu:click") return p.menu->click;
  return p.menu->select;
}

// Goes through the entry's whole list, because which of its sounds was started is not recorded
// (entry 9 picks one of several). The meaning is not spoken. With no entry running it does
// nothing, so callers need not check.
void stop(Playing& p) {
  if (p.entry < 0) return;
  for (const std::string& s : sound_entries()[static_cast<std::size_t>(p.entry)].sounds) {
    if (s == "announcer:")
      StopSound(kVoiceHandle);
    else if (s.rfind("menu:", 0) == 0)
      StopSound(menu_sound(p, s));
    else
      StopSound(s);
  }
  p.entry = -1;
}

void begin(Playing& p, int entry) {
  stop(p);
  p.entry = entry;
  p.started = media::get().ticks();
  p.steps_done = 0;
  const SoundEntry& e = sound_entries()[static_cast<std::size_t>(entry)];
  switch (entry) {
    case 0: play_at(SFX_Ballsound, 1, Config_BoardDepth, true); break;
    case 1: play_at(SFX_BallBorder, 0, Config_BoardDepth / 3.0); break;
    case 2: play_at(SFX_BallBorder, Config_BoardWidth, Config_BoardDepth / 3.0); break;
    case 4: play_at(SFX_Hit_Op, kListenerX, Config_BoardDepth); break;
    case 5:
    case 7: break;  // stepped in the passes
    case 8: play_at(SFX_OpBorder, Config_BoardWidth - 1, Config_BoardDepth); break;
    case 9: {
      const auto n = static_cast<uint32_t>(g_run.T.Config_GoalSounds);
      // Slot 0 is empty, hence the + 1: with 8 sounds and 1003 ticks, 1003 % 8 is 3 and slot 4
      // plays. The count must be at least 1 and must not exceed the filled slots.
      play_centred(SFX_Goal[p.started % n + 1]);
      break;
    }
    // Starts at volume 10, the value advance gives at t = 0, so the rise begins without a jump.
    case 10: PlaySound(SFX_Crowd_Chant, true, 10); break;
    case 13: VoiceControl("gamestart", 0); break;
    case 16: PlaySound(SFX_Crowd_Loop, true); break;
    default: {
      // Only the first sound of the list is played; entry 14, for example, plays SFX_Won and not
      // SFX_Crowd_Won.
      const std::string& s = e.sounds.front();
      if (s.rfind("menu:", 0) == 0)
        PlaySound(menu_sound(p, s));
      else
        play_centred(s);
    }
  }
}

// Moves what moves; at its end stops what loops and says what the sound means.
void advance(Playing& p) {
  if (p.entry < 0) return;
  const uint32_t elapsed = media::get().ticks() - p.started;
  const uint32_t length = length_ms(p.entry);
  // Held at 1 so that a late pass cannot carry the ball or the volume past its end point.
  const double t = std::min(1.0, static_cast<double>(elapsed) / length);
  switch (p.entry) {
    // Rolls from x = 1 at the far end to one short of the right edge at the near end. After 1250
    // ms t is 0.5, and the ball is at the middle of the width and half the depth.
    case 0: place(SFX_Ballsound, 1 + (Config_BoardWidth - 2) * t, Config_BoardDepth * (1 - t)); break;
    case 5:
    case 7:
      // Steps fall due at 0, 250 and 500 ms, inside the entry's 700 ms. This is a loop rather than
      // a single test, so a late pass makes up the steps it missed. For entry 7, x runs from one
      // left of the middle to one right of it.
      while (p.steps_done < 3 && elapsed >= static_cast<uint32_t>(p.steps_done) * 250) {
        if (p.entry == 5)
          play_centred(SFX_MeMove);
        else
          play_at(SFX_OpMove, kListenerX - 1 + p.steps_done, Config_BoardDepth);
        ++p.steps_done;
      }
      break;
    // Volume 10 at the start, 55 after 1500 ms and 100 after 3000 ms.
    case 10: SoundVolume(SFX_Crowd_Chant, 10 + 90 * t); break;
    case 17:
      // steps_done keeps the sigh to one play. The check comes before the length test below, so a
      // pass that arrives only after 1600 ms still plays it.
      if (p.steps_done == 0 && elapsed >= 900) {
        PlaySound(SFX_Crowd_Oh[1]);
        p.steps_done = 1;
      }
      break;
    default: break;
  }
  if (elapsed < length) return;
  // Remembered because stop sets p.entry to -1, while the meaning still has to be looked up.
  const int done = p.entry;
  // These three entries loop and would go on for ever; the others are left to ring out.
  if (done == 0 || done == 10 || done == 16) stop(p);
  // The closing shout has to follow stop, which also stops the SFX_Crowd_OK sounds in entry 10's
  // list.
  if (done == 10) PlaySound(SFX_Crowd_OK[1]);
  p.entry = -1;
  const SoundEntry& e = sound_entries()[static_cast<std::size_t>(done)];
  Speak(tr(e.meaning_pl, e.meaning_en));
}

}  // namespace

std::string learn_sounds_title() {
  return tr("Poznaj dźwięki. Strzałki wybierają dźwięk, Enter go odtwarza, Escape wraca.",
            "Learn the sounds. Up and Down choose a sound, Enter plays it, Escape goes back.");
}

void LearnSoundsInMatch() {
  // The match stands still while the menu is open; what it had playing plays again when it goes on.
  const bool rolling = g_match.ball.going > 0;
  StopSound(SFX_Ballsound);
  LearnSoundsMenu();
  // Entries 10 and 16 stop the chant and the hall when they end, so the loops are started again
  // here. The chant gets the match's own volume back, since entry 10 has changed it.
  PlaySound(SFX_Crowd_Loop, true);
  if (g_match.crowd_going) PlaySound(SFX_Crowd_Chant, true, g_match.Crowd_ChantVol);
  if (rolling && !g_match.paused) start_rolling_sound();
}

void LearnSoundsMenu() {
  // The miss of practice is loaded on demand, as practice loads it; a menu's own sounds are this menu's.
  SND.load(kPracticeMissSound, kPracticeMissFile);
  Playing playing;
  MenuLoop m;
  m.sound_suffix = "Learn";
  m.title = learn_sounds_title();
  for (const SoundEntry& e : sound_entries()) m.items.push_back(tr(e.name_pl, e.name_en));
  m.start = 1;
  m.escape_first = true;
  m.after_poll = [&playing](MenuLoop& self) {
    // Set before begin and advance, which need it to find the menu's own sounds.
    playing.menu = &self.sounds;
    // Enter plays the entry itself, without the menu's choice sound in front of it.
    if (KeyboardPressed(media::key::Return) && self.pos >= 1 && self.pos <= static_cast<int>(self.items.size()))
      begin(playing, self.pos - 1);
    // Runs in the same pass as begin, so the first paddle step of entries 5 and 7 sounds at once.
    advance(playing);
  };
  // Used only for its timing: returning false lets the arrow move the menu as usual.
  m.swallow_arrow = [&playing](MenuLoop&) {
    stop(playing);  // moving on silences the entry that played
    return false;
  };
  m.help = [](const MenuLoop& self) {
    if (self.pos < 1 || self.pos > static_cast<int>(self.items.size())) return std::string();
    const SoundEntry& e = sound_entries()[static_cast<std::size_t>(self.pos - 1)];
    return std::string(tr(e.meaning_pl, e.meaning_en));
  };
  m.on_escape = [&playing](MenuLoop&) {
    stop(playing);
    return MenuStep::Leave;
  };
  run_menu(m);
  // Covers any way out other than Escape, after which no entry is running and this does nothing.
  // It comes before free, so that the practice sound is stopped before it is unloaded.
  stop(playing);
  SND.free(kPracticeMissSound);
}

}  // namespace korvel
