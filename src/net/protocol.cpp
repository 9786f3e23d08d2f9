#include "net/protocol.h"

#include <array>
#include <limits>
#include <optional>
#include <string>

#include "audio/catalogue.h"
#include "audio/music.h"
#include "audio/positional.h"
#include "audio/sound_mgr.h"
#include "files/lang.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/crowd.h"
#include "game/random.h"
#include "game/rules.h"
#include "game/numbers.h"
#include "game/state.h"
#include "io/input.h"
#include "io/speech.h"
#include "net/netdiff.h"
#include "net/history.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "platform/media.h"
#include "report/diag.h"

namespace {

media::Media& md() { return media::get(); }

std::string_view trim_blanks(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  std::size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// A field that must be a whole number fitting an int; a missing one reads as 0.
std::optional<int> int_field(std::string_view tag, std::string_view field) {
  if (field.empty()) return 0;
  auto n = parse_whole_number(field);
  if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) {
    // Not a number we could have sent: the line is ignored, the session goes on.
    _diag("net: ignored \"" + std::string(tag) + "\" line with a field that is not a whole number");
    return std::nullopt;
  }
  return static_cast<int>(*n);
}

const std::string& lang() { return CFG.config_Language; }

template <typename F>
void quietly(F&& f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

// ---- the handlers: each returns false when the parse must stop ----

bool on_hi(std::string_view field) {
  std::string_view theirs = trim_blanks(field);
  if (!theirs.empty() && theirs == trim_blanks(R.Version)) return true;
  _push_event(tr("Błąd: wersja gry przeciwnika jest niezgodna. Połączenie przerwane.",
                 "Error: opponent's game version is incompatible. Connection closed."));
  SendString("_P_BYE");
  ClearGame(0);
  return false;
}

bool on_nd(std::string_view field) {
  long long level = 2;
  if (!field.empty()) {
    auto n = parse_whole_number(field);
    if (!n) {
      _diag("net: ignored \"ND\" line with a field that is not a whole number");
      return true;
    }
    level = *n;
  }
  set_net_difficulty(level);
  _push_event(std::string(tr("Trudność sieciowa gospodarza: ", "Host net difficulty: ")) +
              _net_difficulty_label(lang(), R.NetDifficulty));
  return true;
}

bool on_ready(std::string_view) {
  M.ReadyToStart = 1;
  M.GameStartTimer = md().ticks();
  CrowdControl("clap");
  if (SESS.AmServer) arm_start_countdown(kStartCountdownMs);
  return true;
}

// The host's start notice: the field tells whether the host serves first.
bool on_start(std::string_view field) {
  auto host_serves = int_field("S", field);
  if (!host_serves) return true;
  M.Me.score = 0;
  M.Oponent.score = 0;
  M.GameActive = 1;
  M.ServeActive = *host_serves == 1 ? 0 : 1;
  M.ServeTurnUsed = 0;
  _push_event(tr("Rozpoczęto nowy mecz", "New match started"));
  CustomSleep(120);
  quietly([] { Speak(L_Text[M.ServeActive ? 15 : 14]); });
  _push_event(M.ServeActive ? tr("Start meczu – Twój serw", "Match start – your serve")
                            : tr("Start meczu – serw przeciwnika", "Match start – opponent's serve"),
              false);
  _announce_network_match_settings(true, false);
  return true;
}

bool on_voice_start(std::string_view) {
  VoiceControl("gamestart", 0);
  return true;
}

bool on_paddle(std::string_view field) {
  if (field.empty()) return true;  // nothing that reads as a number: the paddle stays
  auto n = parse_whole_number(field);
  if (!n) return true;
  M.Oponent.x = static_cast<double>(*n);
  const std::string& sound =
      (M.Oponent.x > 1 && M.Oponent.x < Config_BoardWidth - 1) ? SFX_OpMove : SFX_OpBorder;
  quietly([&] {
    place_at_opponent(sound);
    PlaySound(sound);
  });
  return true;
}

bool on_ball_direction(std::string_view field) {
  if (auto n = int_field("BD", field)) M.ball.direction = *n;
  return true;
}

bool on_ball_speed(std::string_view field) {
  if (auto n = int_field("BS", field)) M.ball.speed = *n / 1000.0;
  return true;
}

bool on_ball_lateral(std::string_view field) {
  if (auto n = int_field("BQ", field)) M.ball.speed2 = *n / 1000.0;
  return true;
}

// The peer's stroke: the ball comes from the opponent's paddle towards us.
bool on_ball_launch(std::string_view) {
  play_at_opponent(SFX_Hit_Op);
  start_rolling_sound();
  M.ball.going = 1;
  M.ball.x = M.Oponent.x;
  M.ball.y = Config_BoardDepth;
  CrowdControl("chant");
  CrowdControl("increase");
  return true;
}

// The ball passed the peer's paddle: our point.
bool on_point_won(std::string_view) {
  M.Me.score += 1;
  M.ball.going = 0;
  quietly([] { StopSound(SFX_Ballsound); });
  play_centred(SFX_Goal[static_cast<std::size_t>(rand_int(1, R.T.Config_GoalSounds))]);
  quietly([] { Speak(_score_line()); });
  CustomSleep(120);
  CrowdControl("reset");
  CrowdControl("cheer");
  VoiceControl("score" + std::to_string(rand_int(1, 4)), 0);
  CustomSleep(3000);
  VoiceControl("scores", 500);
  VoiceControl(std::to_string(M.Me.score), 500);
  VoiceControl(std::to_string(M.Oponent.score), 500);
  _advance_serve_rotation();
  return true;
}

bool on_game_mode(std::string_view field) {
  long long mode = 0;
  if (!field.empty()) {
    auto n = parse_whole_number(field);
    if (!n) {
      _diag("net: ignored \"GM\" line with a field that is not a whole number");
      return true;
    }
    mode = *n;
  }
  mode = std::clamp<long long>(mode, 1, 3);
  _apply_match_length(_match_length_points_for_mode(mode), true, false);
  return true;
}

bool on_chat(std::string_view field) {
  _push_chat(std::string(tr("Twój przeciwnik: ", "Opponent: ")) + std::string(field), true, true, false);
  return true;
}

bool on_pause(std::string_view) {
  _pause_toggle(true, true);
  return true;
}
bool on_resume(std::string_view) {
  _pause_toggle(false, true);
  return true;
}
bool on_stop(std::string_view) {
  _stop_current_match(true);
  return true;
}
bool on_reset_scores(std::string_view) {
  _reset_scores(true, true);
  return true;
}
bool on_start_request(std::string_view) {
  server_start_match();
  return true;
}

bool our_count_has_winner() {
  return _has_match_winner(M.Me.score, M.Oponent.score, R.Config_PointsToWin);
}

// The guest's count shows a winner: the host confirms when its own count agrees.
bool on_end_request(std::string_view) {
  if (SESS.AmServer && M.GameActive && our_count_has_winner()) {
    SendString("_P_D");
    ShowScores();
  }
  return true;
}

// The host's verdict. Only a running match has one to give: a late notice after the guest already
// ended the match itself must not announce a second verdict.
bool on_end(std::string_view) {
  if (M.GameActive) ShowScores();
  return true;
}

bool on_bye(std::string_view) {
  quietly([] { ChangeMusicTrack("", 1); });
  ClearGame(0);
  return false;
}

struct Tag {
  std::string_view name;
  bool (*handle)(std::string_view field);
};

// Longest first, so that a tag is never taken for a shorter one it begins with ("GM" / "G",
// "DRQ" / "D"). "VARIFIED" is read only while the guest waits for the settings.
constexpr std::array<Tag, 22> kTags{{
    {"CMDRESETSCORE", on_reset_scores},
    {"VARIFIED", nullptr},
    {"CMDRESUME", on_resume},
    {"CMDPAUSE", on_pause},
    {"CMDSTART", on_start_request},
    {"CMDSTOP", on_stop},
    {"CHAT", on_chat},
    {"BYE", on_bye},
    {"DRQ", on_end_request},
    {"BD", on_ball_direction},
    {"BE", on_ball_launch},
    {"BQ", on_ball_lateral},
    {"BS", on_ball_speed},
    {"GM", on_game_mode},
    {"HI", on_hi},
    {"ND", on_nd},
    {"VG", on_voice_start},
    {"D", on_end},
    {"G", on_point_won},
    {"P", on_paddle},
    {"R", on_ready},
    {"S", on_start},
}};

const Tag* find_tag(std::string_view payload) {
  for (const Tag& t : kTags) {
    if (payload.substr(0, t.name.size()) != t.name) continue;
    // "PD..." is no paddle line.
    if (t.name == "P" && payload.size() > 1 && payload[1] == 'D') return nullptr;
    return &t;
  }
  return nullptr;
}

}  // namespace

std::string_view protocol_tag(std::string_view payload) {
  const Tag* t = find_tag(payload);
  return t ? t->name : std::string_view{};
}

bool handle_payload(std::string_view payload) {
  const Tag* t = find_tag(payload);
  if (!t || !t->handle) return true;
  return t->handle(payload.substr(t->name.size()));
}

void HandleStrings() {
  std::string payload;
  while (take_line(payload)) {
    net_log("recv line: ", payload);
    if (!handle_payload(payload)) break;
  }
}

void server_start_match() {
  if (!SESS.AmServer || M.VsBot || M.GameActive) return;
  // Its pause pumps events, and the countdown's timer event may arrive in it: one start at a time.
  if (SESS.StartingMatch) return;
  SESS.StartingMatch = true;
  struct Done {
    ~Done() { SESS.StartingMatch = false; }
  } done;

  M.Me.score = 0;
  M.Oponent.score = 0;
  _reset_game_positions(false);
  M.ServeActive = static_cast<int>((md().ticks() / 1000) % 2);
  M.ServeTurnUsed = 0;
  _push_event(tr("Rozpoczęto nowy mecz", "New match started"));
  _announce_network_match_settings(true, false);
  CustomSleep(120);
  quietly([] { Speak(L_Text[M.ServeActive ? 15 : 14]); });
  SendString("_P_S" + std::to_string(M.ServeActive));
  SendString("_P_VG");
  M.GameActive = 1;
  _apply_match_length(_match_length_points_for_mode(R.GameMode), false, false);
  VoiceControl("gamestart", 0);
  cancel_start_countdown();
}

void HandleServer() {
  if (M.VsBot) {
    if (M.GameActive && our_count_has_winner()) ShowScores();
    return;
  }
  const uint32_t now = md().ticks();
  if (SESS.AmServer) {
    if (!M.GameActive && M.ReadyToStart && now - M.GameStartTimer > kStartCountdownMs) server_start_match();
    if (M.GameActive && our_count_has_winner()) {
      SendString("_P_D");
      ShowScores();
    }
    return;
  }
  if (!M.GameActive) {
    M.EndWaitTick = 0;
    return;
  }
  if (!our_count_has_winner()) return;
  if (M.EndWaitTick == 0) {
    // 0 means "not waiting"; a request at tick 0 is marked 1.
    M.EndWaitTick = now == 0 ? 1 : now;
    SendString("_P_DRQ");
  } else if (now - M.EndWaitTick > kGuestEndWaitMs) {
    M.EndWaitTick = 0;
    ShowScores();
  }
}
