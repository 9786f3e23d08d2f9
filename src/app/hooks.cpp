#include "app/hooks.h"

#include "audio/volume.h"
#include "game/state.h"
#include "io/input.h"
#include "match/chat.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "menus/text_entry.h"
#include "net/port_forward.h"
#include "net/transport.h"
#include "report/diag.h"
#include "speech/speech.h"

namespace korvel {

void install_hooks() {
  TransportHooks& transport = transport_hooks();
  // A match against the computer keeps the transport quiet whatever the game core asks of it.
  transport.offline = [] { return g_match.VsBot != 0; };
  // A peer that closed the connection or stopped taking lines ends the session as a closed one does.
  transport.peer_lost = [] { ClearGame(0); };
  transport.chat_too_long = say_chat_too_long;

  PumpHooks& pump = pump_hooks();
  // While a message is typed, every key press is the editor's.
  pump.key_taken = chat_takes_key;
  // A paddle step or a stroke in a match leaves speech alone.
  pump.key_is_silent = match_key_is_silent;
  // Text typed into the editor is an answer like any key; elsewhere a keyless character is not.
  pump.typing = [] { return CHAT.ChatInputActive != 0; };
  // The host's start-of-match timer goes off in the event pump, under whatever screen is running.
  pump.start_countdown = server_start_match;

  // The log and the language file reader sit below speech: their last words are said through here.
  set_final_notice(say_final_words);

  // Every orderly exit finishes the settings' last save first, then takes the router's forwardings back.
  set_before_exit(save_settings_before_exit);
  set_before_exit(remove_port_forwards_before_exit);

  // Read once at start-up, like every other switch from the environment.
  reset_dialog_state();
}

}  // namespace korvel
