#include "menus/options_menu.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "audio/catalogue.h"
#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "files/config.h"
#include "files/settings.h"
#include "game/crowd.h"
#include "io/input.h"
#include "menus/menu_engine.h"
#include "menus/settings_menus.h"
#include "platform/media.h"
#include "platform/os.h"
#include "report/diag.h"
#include "speech/speech.h"
#include "speech/speech_options.h"

namespace korvel {

namespace {

const char* output_text(SpeechOutput output) {
  switch (output) {
    case SpeechOutput::Automatic: break;
    case SpeechOutput::ScreenReader: return tr("czytnik ekranu", "Screen reader");
    case SpeechOutput::SapiVoice: return tr("głos SAPI", "SAPI voice");
    case SpeechOutput::SpeechDispatcher: return "speech-dispatcher";
    case SpeechOutput::WindowTitle: return tr("tytuł okna", "Window title");
  }
  return tr("automatycznie", "Automatic");
}

const char* pacing_text(SpeechPacing pacing) {
  switch (pacing) {
    case SpeechPacing::Normal: break;
    case SpeechPacing::Faster: return tr("szybsze", "Faster");
    case SpeechPacing::Slower: return tr("wolniejsze", "Slower");
    case SpeechPacing::Off: return tr("wyłączone", "Off");
  }
  return tr("normalne", "Normal");
}

const char* stereo_text(StereoMode stereo) {
  switch (stereo) {
    case StereoMode::Normal: break;
    case StereoMode::Swapped: return tr("zamienione", "Swapped");
    case StereoMode::Narrow: return tr("zawężone", "Narrow");
  }
  return tr("normalne", "Normal");
}

// The value after (dir 1) or before (dir -1) `current` among `values`, wrapping; the first one when
// `current` is not among them.
template <typename T>
T step_through(const std::vector<T>& values, T current, int dir) {
  auto it = std::find(values.begin(), values.end(), current);
  if (it == values.end()) return values.front();
  const auto n = static_cast<std::ptrdiff_t>(values.size());
  const std::ptrdiff_t i = ((it - values.begin()) + dir + n) % n;
  return values[static_cast<std::size_t>(i)];
}

std::string percent_label(const char* pl, const char* en, int percent) {
  return std::string(tr(pl, en)) + std::to_string(percent) + tr(" procent", " percent");
}

// One options menu. Its items are rebuilt from the settings after every change; `change` gets the
// position and the direction (1 for Enter and Right, -1 for Left) and whether Enter asked; `sample` plays
// what lets the player hear the change, after its new label is said.
struct OptionsMenuLayout {
  const char* sound_suffix;
  std::string title;
  std::function<std::vector<std::string>()> items;
  std::function<void(int pos, int dir, bool enter)> change;
  std::function<void(int pos)> sample;
};

void run_options_menu(const OptionsMenuLayout& layout) {
  bool back_chosen = false;
  MenuLoop m;
  m.sound_suffix = layout.sound_suffix;
  m.title = layout.title;
  m.items = layout.items();
  const auto is_back = [](const MenuLoop& self) { return self.pos == static_cast<int>(self.items.size()); };
  const auto changed = [&layout](MenuLoop& self, int dir, bool enter) {
    layout.change(self.pos, dir, enter);
    self.items = layout.items();
    ReadMenu(self.items, self.pos);
    if (layout.sample) layout.sample(self.pos);
  };
  m.after_poll = [&](MenuLoop& self) {
    if (is_back(self)) return;
    if (KeyboardPressed(media::key::Left)) changed(self, -1, false);
    if (KeyboardPressed(media::key::Right)) changed(self, 1, false);
  };
  // Enter on a value is answered at once, with the click; only "Back" is a choice that leaves.
  m.return_selects = is_back;
  m.on_return = [&](MenuLoop& self) {
    if (is_back(self)) {
      back_chosen = true;
      return MenuStep::Leave;
    }
    changed(self, 1, true);
    return MenuStep::EndPass;
  };
  run_menu(m);
  release_leaving_key(back_chosen);
}

// ---- Speech ----

void change_speech(int pos, int dir, bool enter) {
  switch (pos) {
    case 1: {
      const SpeechOutput next =
          step_through(speech_outputs_offered(os::is_windows()), speech_output_from_name(CFG.speech_output), dir);
      CFG.speech_output = speech_output_name(next);
      break;
    }
    case 2:
      CFG.speech_pacing =
          step_through({SpeechPacing::Normal, SpeechPacing::Faster, SpeechPacing::Slower, SpeechPacing::Off},
                       CFG.speech_pacing, dir);
      break;
    case 3: CFG.keys_cut_speech = !CFG.keys_cut_speech; break;
    case 4:
      // Enter goes round from the fastest to the slowest; Left and Right stop at the ends.
      CFG.voice_rate =
          enter ? (CFG.voice_rate >= 10 ? -10 : CFG.voice_rate + 1) : std::clamp(CFG.voice_rate + dir, -10, 10);
      break;
    default: return;
  }
  // The new label is then said the way the player has just chosen.
  apply_speech_options();
  save_config();
}

// ---- Sound ----

void change_sound(int pos, int dir, bool enter) {
  const auto volume = [&](int& percent) {
    if (enter) return false;  // Enter says the value and plays the sample again
    const int before = percent;
    percent = std::clamp(percent + 10 * dir, 0, 100);
    return percent != before;
  };
  bool changed = false;
  switch (pos) {
    case 1: changed = volume(CFG.effects_volume); break;
    case 2: changed = volume(CFG.crowd_volume); break;
    case 3: changed = volume(CFG.announcer_volume); break;
    case 4:
      if (!enter) {
        const double before = CFG.Config_MusicVolume;
        CFG.Config_MusicVolume = std::clamp(CFG.Config_MusicVolume + dir, 0.0, 10.0);
        changed = CFG.Config_MusicVolume != before;
      }
      break;
    case 5:
      CFG.stereo = step_through({StereoMode::Normal, StereoMode::Swapped, StereoMode::Narrow}, CFG.stereo, dir);
      changed = true;
      break;
    default: return;
  }
  if (!changed) return;
  SND.apply_master_volume();  // every sound's gains again, with its group's volume and the stereo field
  if (pos == 4) _apply_music_volume_for_context();
  save_config();
}

void play_at(const std::string& name, double pan) {
  SoundVolume(name, 100);
  SoundPan(name, pan);
  PlaySound(name);
}

void sample_sound(int pos) {
  switch (pos) {
    case 1: play_at(SFX_Hit_Me, 0); break;
    case 2: PlaySound(SFX_Crowd_cheer[1]); break;
    // The announcer says the tens of its own volume: "7" at 70 percent.
    case 3: VoiceControl(std::to_string(CFG.announcer_volume / 10), 0); break;
    // The ball against the left border: heard on the right when swapped, nearer the middle when narrow.
    case 5: play_at(SFX_BallBorder, -100); break;
    default: break;  // the music plays on under the menu
  }
}

}  // namespace

std::string options_entry_label() { return tr("Opcje", "Options"); }

std::vector<SpeechOutput> speech_outputs_offered(bool windows) {
  if (windows)
    return {SpeechOutput::Automatic, SpeechOutput::ScreenReader, SpeechOutput::SapiVoice, SpeechOutput::WindowTitle};
  return {SpeechOutput::Automatic, SpeechOutput::SpeechDispatcher, SpeechOutput::WindowTitle};
}

std::vector<std::string> speech_option_items() {
  return {
      std::string(tr("Wyjście mowy: ", "Speech output: ")) + output_text(speech_output_from_name(CFG.speech_output)),
      std::string(tr("Tempo komunikatów: ", "Pacing: ")) + pacing_text(CFG.speech_pacing),
      std::string(tr("Klawisze przerywają mowę: ", "Keys cut speech: ")) +
          (CFG.keys_cut_speech ? tr("tak", "On") : tr("nie", "Off")),
      std::string(tr("Tempo głosu: ", "Voice rate: ")) + std::to_string(CFG.voice_rate), tr("Powrót", "Back")};
}

int music_volume_percent() { return static_cast<int>(std::lround(CFG.Config_MusicVolume * 10)); }

std::vector<std::string> sound_option_items() {
  return {percent_label("Efekty: ", "Effects: ", CFG.effects_volume),
          percent_label("Publiczność: ", "Crowd: ", CFG.crowd_volume),
          percent_label("Komentator: ", "Announcer: ", CFG.announcer_volume),
          percent_label("Muzyka: ", "Music: ", music_volume_percent()),
          std::string("Stereo: ") + stereo_text(CFG.stereo),
          tr("Powrót", "Back")};
}

void SpeechOptionsMenu() { run_options_menu({"Speech", tr("Mowa", "Speech"), speech_option_items, change_speech, {}}); }

void SoundOptionsMenu() {
  run_options_menu({"Sound", tr("Dźwięk", "Sound"), sound_option_items, change_sound, sample_sound});
}

void OptionsMenu() {
  bool back_chosen = false;
  MenuLoop m;
  m.sound_suffix = "Options";
  m.title = tr("Opcje", "Options");
  m.items = {tr("Mowa", "Speech"), tr("Dźwięk", "Sound"), tr("Powrót", "Back")};
  m.on_return = [&](MenuLoop& self) {
    switch (self.pos) {
      case 1: SpeechOptionsMenu(); break;
      case 2: SoundOptionsMenu(); break;
      default: back_chosen = true; return MenuStep::Leave;
    }
    // Back from a sub-menu: the player hears where they are.
    self.speak_title();
    return MenuStep::EndPass;
  };
  run_menu(m);
  release_leaving_key(back_chosen);
}

}  // namespace korvel
