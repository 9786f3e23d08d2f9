/*
 * Puts the program's global state back to its start-up values by running the subsystems' resets in
 * one fixed sequence. The speech preferences, the sound registry and the root folder have no reset
 * function called for them and are cleared directly. A subsystem that gains new global state needs
 * it covered by one of these steps, or it carries over into the next test.
 */
#include "app/all_state.h"

#include "app/main_menu.h"
#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "audio/volume.h"
#include "files/assets.h"
#include "files/config_saver.h"
#include "files/lang.h"
#include "files/records.h"
#include "files/settings.h"
#include "game/history.h"
#include "game/practice.h"
#include "game/random.h"
#include "game/state.h"
#include "game/table_sounds.h"
#include "io/input.h"
#include "match/chat.h"
#include "match/lan_host.h"
#include "match/round_trip.h"
#include "match/runner.h"
#include "match/session.h"
#include "menus/feedback.h"
#include "menus/menu_engine.h"
#include "menus/text_entry.h"
#include "menus/wx_module.h"
#include "net/port_forward.h"
#include "net/session_state.h"
#include "report/diag_state.h"
#include "speech/speech.h"
#include "speech/speech_output.h"
#include "update/kv_update.h"

namespace korvel {

void reset_all_state() {
  reset_match_state();
  reset_run_state();
  reset_practice_state();
  reset_settings();
  reset_lang_state();
  reset_input_state();
  reset_speech_state();
  speech_channel_prefs() = SpeechChannelPrefs{};  // Options, Speech: the output and the voice rate
  reset_music_state();
  reset_mixer_state();
  reset_volume_state();
  reset_config_saver();
  reset_chat_state();
  // Also reads the dialogs' start-up switch from the environment again, as install_hooks does
  // through this same call.
  reset_dialog_state();  // with the text entry's steps
  reset_menu_state();
  reset_history_state();
  reset_records_state();
  reset_session_state();
  reset_hosting_state();  // with the address the host listens on
  reset_lan_host_state();
  reset_round_trip_state();
  reset_rolling_sound_state();
  // A fixed seed makes the random draws after each reset repeatable, whereas korvel_main seeds
  // every run differently.
  seed_game_rng(5489u);
  SND.clear();
  reset_feedback_state();
  reset_frame_state();
  // A count left above zero would make the next HandleMenus return at once without showing a menu.
  reset_main_menu_state();
  reset_update_seams();
  reset_update_state();
  set_router_client_factory(nullptr);
  set_wx_module_candidates_for_tests(std::nullopt);
  forget_absorbed_places();
  // Found by the program entry (init_asset_root); until then the working folder.
  ROOT.clear();
}

}  // namespace korvel
