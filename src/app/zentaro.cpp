#include "app/zentaro.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "app/hooks.h"
#include "app/main_menu.h"
#include "audio/catalogue.h"
#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/volume.h"
#include "files/assets.h"
#include "files/config.h"
#include "files/lang.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/crowd.h"
#include "game/match_records.h"
#include "game/numbers.h"
#include "game/paddle.h"
#include "game/random.h"
#include "game/rules.h"
#include "game/state.h"
#include "game/table_sounds.h"
#include "io/input.h"
#include "korvel_build.h"
#include "match/lan_host.h"
#include "match/netdiff.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "match/session.h"
#include "net/transport.h"
#include "platform/media.h"
#include "platform/os.h"
#include "platform/user_dirs.h"
#include "report/diag.h"
#include "speech/direct_speech.h"
#include "speech/speech.h"
#include "speech/speech_options.h"
#include "speech/speech_pacer.h"
#include "update/kv_update.h"

namespace korvel {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Where `option` stands in the list, or end.
std::vector<std::string>::const_iterator find_option(const std::vector<std::string>& args, const char* option) {
  return std::find(args.begin(), args.end(), option);
}

// The argument `offset` places after the option, if there is one.
const std::string* value_after(const std::vector<std::string>& args, std::vector<std::string>::const_iterator it,
                               std::ptrdiff_t offset = 1) {
  if (std::distance(it, args.end()) <= offset) return nullptr;
  return &*(it + offset);
}

}  // namespace

std::vector<std::string>& startup_args() {
  static std::vector<std::string> args;
  return args;
}

void parse_command_line(std::vector<std::string> args, const std::function<std::vector<std::string>()>& languages) {
  // The language code: the first argument that is not an option and names a language file.
  std::vector<std::string> codes;
  bool listed = false;
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (it->empty() || (*it)[0] == '-') continue;
    if (!listed) {
      codes = languages();
      listed = true;
    }
    if (std::find(codes.begin(), codes.end(), lower(*it)) != codes.end()) {
      CFG.config_Language = *it;
      args.erase(it);
      break;
    }
  }

  AutoStart& a = g_run.AUTO;
  if (auto it = find_option(args, "--auto-host"); it != args.end()) {
    a.mode = "host";
    if (auto v = value_after(args, it)) a.port = *v;
  }
  if (auto it = find_option(args, "--auto-client"); it != args.end()) {
    a.mode = "client";
    if (auto v = value_after(args, it)) a.ip = *v;
    if (auto v = value_after(args, it, 2)) a.port = *v;
  }
  if (auto it = find_option(args, "--auto-gamemode"); it != args.end()) {
    auto v = value_after(args, it);
    a.gamemode = _sanitize_match_mode(v ? std::optional<std::string_view>(*v) : std::nullopt);
  }
  if (auto it = find_option(args, "--auto-char"); it != args.end()) {
    if (auto v = value_after(args, it))
      if (auto n = parse_whole_number(*v); n && *n >= INT32_MIN && *n <= INT32_MAX) a.char_ = static_cast<int>(*n);
  }
  if (auto it = find_option(args, "--auto-end"); it != args.end()) {
    if (auto v = value_after(args, it))
      if (auto n = parse_whole_number(*v); n && *n >= INT32_MIN && *n <= INT32_MAX) a.end_ms = static_cast<int>(*n);
  }
  // A host that no one on this network should find.
  if (find_option(args, "--no-discovery") != args.end()) LAN_HOST.DiscoveryOff = true;
  // Hosting from home asks the router to forward the port; a player who does not want that says so here.
  if (find_option(args, "--no-upnp") != args.end()) HOSTING.NoPortForward = true;
  if (auto it = find_option(args, "--auto-netdiff"); it != args.end()) {
    if (auto v = value_after(args, it))
      if (auto n = parse_whole_number(*v)) set_net_difficulty(*n);
  }
}

void korvel_main(build::Kind kind) {
  _diag("main: entry");
  // Every run plays differently; the logged seed, given back as KORVEL_SEED, plays one again.
  _diag("main: random seed " + std::to_string(seed_game_rng_for_run()));
  delete_downloaded_build_on_start();
  try {
    load_config();
  } catch (const std::exception& e) {
    diag_absorbed("main: config load failed", e.what());
  }

  std::string err;
  if (!media::get().init(err)) throw std::runtime_error("media layer failed to start: " + err);

  audio_startup();
  wait_after_update_handoff();
  _open_window();
  load_speech_channel_prefs();  // the player's speech choices, before the channels open
  init_direct_speech();
  init_speech_pacing();
  parse_command_line(startup_args(), available_languages);
  apply_startup_music_volume();
  ReadLang(CFG.config_Language);
  LoadSounds();
  records_start(kind);
  if (self_update_included(kind)) {
    try {
      if (!ensure_version_or_exit(g_run.Version, CFG.config_Language)) return;
    } catch (const std::exception& e) {
      diag_absorbed("main: update check failed", e.what());
    }
  }

  if (g_run.AUTO.mode == "host") {
    CreateServer();
  } else if (g_run.AUTO.mode == "client") {
    ConnectToServer();
  } else {
    ShowTitleScreen();
  }
  // Hosting and joining return when their session ends; the main menu follows as after every activity.
  HandleMenus();
}

int program_entry(std::vector<std::string> args, build::Kind kind) {
  if (self_update_included(kind) && std::find(args.begin(), args.end(), "--apply-update") != args.end()) {
    // The hand-off guards itself and never runs the game.
    absorb_failure("update: hand-off", [&] { run_update_handoff(args); });
    return 0;
  }
  // Every hook up into the game, among them how the log says its last words, before the crash guard
  // needs them.
  install_hooks();
  const bool logs = take_logs_switch(args);
  set_diag_folder(per_user_folder(kind, UserFolder::state));
  init_diagnostics(kind != build::Kind::development, logs);
  // Off while the game runs; back at every exit, also one through std::terminate (the crash filter of
  // Windows restores it too).
  os::quiet_sticky_keys_shortcut();
  std::atexit([] { os::restore_sticky_keys_shortcut(); });
  static std::terminate_handler previous_terminate = std::set_terminate([] {
    os::restore_sticky_keys_shortcut();
    if (previous_terminate) previous_terminate();
    std::abort();
  });
  init_asset_root();
  startup_args() = std::move(args);
  return run_guarded([kind] {
    korvel_main(kind);
    return 0;
  });
}

}  // namespace korvel
