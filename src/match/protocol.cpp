#include "match/protocol.h"

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "audio/catalogue.h"
#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "files/lang.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/crowd.h"
#include "game/history.h"
#include "game/match_records.h"
#include "game/numbers.h"
#include "game/random.h"
#include "game/rules.h"
#include "game/state.h"
#include "game/table_sounds.h"
#include "io/input.h"
#include "match/chat.h"
#include "match/netdiff.h"
#include "match/runner.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "net/wire.h"
#include "platform/media.h"
#include "platform/strings.h"
#include "report/diag.h"
#include "speech/speech.h"

namespace korvel {

namespace {

// A peer's line that is not a number we could have sent: ignored, the session goes on. The log
// notes the first of each tag, then only counts them (a peer can send thousands a second).
void log_malformed(std::string_view tag) {
  if (!DIAG_ENABLED) return;
  diag_peer("malformed " + std::string(tag),
            "net: ignored \"" + std::string(tag) + "\" line with a field that is not a whole number",
            media::get().ticks());
}

// A field that must be a whole number fitting an int; a missing one reads as 0.
std::optional<int> int_field(std::string_view tag, std::string_view field) {
  if (field.empty()) return 0;
  auto n = parse_whole_number(field);
  if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) {
    log_malformed(tag);
    return std::nullopt;
  }
  return static_cast<int>(*n);
}

// What a handler leaves for the rest of the buffer.
enum class Then {
  Go,    // the next line follows in this frame
  Wait,  // the handler held the game in a pause: the rest waits for the next frame, so that the
         // frame's keys and the window are served between two such pauses
  Stop,  // the session has been cleared: nothing more is parsed
};

const std::string& lang() { return CFG.config_Language; }

// Who serves first, said at once and kept in the event history: nothing else tells the player.
void announce_first_serve() {
  Speak(L_Text[g_match.ServeActive ? 15 : 14], say::kFirstServe);
  _push_event(g_match.ServeActive ? tr("Start meczu – Twój serw", "Match start – your serve")
                                  : tr("Start meczu – serw przeciwnika", "Match start – opponent's serve"),
              false);
}

}  // namespace

void append_chat_text(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The received text is valid UTF-8: a C1 control is the two bytes C2 80 to C2 9F.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += ' ';
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
}

void say_chat_too_long() {
  _push_chat(
      tr("Drugi gracz wysłał wiadomość zbyt długą do odczytania.", "The other player sent a message too long to read."),
      true, true, false);
}

namespace {

// ---- the handlers ----

Then on_hi(std::string_view field) {
  std::string_view theirs = trim_chars_view(field, kAsciiBlanks);
  if (!theirs.empty() && theirs == trim_chars_view(g_run.Version, kAsciiBlanks)) return Then::Go;
  _push_event(tr("Błąd: wersja gry przeciwnika jest niezgodna. Połączenie przerwane.",
                 "Error: opponent's game version is incompatible. Connection closed."),
              true, say::kConnectionEnd);
  SendString(wire::bye());
  ClearGame(0);
  return Then::Stop;
}

Then on_nd(std::string_view field) {
  long long level = 2;
  if (!field.empty()) {
    auto n = parse_whole_number(field);
    if (!n) {
      log_malformed(wire::kNetDifficulty);
      return Then::Go;
    }
    level = *n;
  }
  set_net_difficulty(level);
  _push_event(std::string(tr("Trudność sieciowa gospodarza: ", "Host net difficulty: ")) +
              _net_difficulty_label(lang(), g_run.NetDifficulty));
  return Then::Go;
}

Then on_ready(std::string_view) {
  g_match.ReadyToStart = 1;
  g_match.GameStartTimer = media::get().ticks();
  CrowdControl("clap");
  if (SESS.AmServer) arm_start_countdown(kStartCountdownMs);
  return Then::Go;
}

// The host's start notice: the field tells whether the host serves first.
Then on_start(std::string_view field) {
  auto host_serves = int_field(wire::kMatchStart, field);
  if (!host_serves) return Then::Go;
  wipe_match_for_start();
  g_match.Me.score = 0;
  g_match.Oponent.score = 0;
  g_match.GameActive = 1;
  g_match.ServeActive = *host_serves == 1 ? 0 : 1;
  g_match.ServeTurnUsed = 0;
  _push_event(tr("Rozpoczęto nowy mecz", "New match started"), true, say::kMatchStart);
  CustomSleep(120);
  announce_first_serve();
  _announce_network_match_settings(true, false);
  SESS.AfterStart = true;  // the announcer's line comes next
  return Then::Wait;
}

Then on_voice_start(std::string_view) {
  VoiceControl("gamestart", 0);
  return Then::Go;
}

Then on_paddle(std::string_view field) {
  if (field.empty()) return Then::Go;  // nothing that reads as a number: the paddle stays
  auto n = parse_whole_number(field);
  if (!n) return Then::Go;
  g_match.Oponent.x = static_cast<double>(*n);
  const std::string& sound =
      (g_match.Oponent.x > 1 && g_match.Oponent.x < Config_BoardWidth - 1) ? SFX_OpMove : SFX_OpBorder;
  place_at_opponent(sound);
  PlaySound(sound);
  return Then::Go;
}

Then on_ball_direction(std::string_view field) {
  if (auto n = int_field(wire::kBallDirection, field)) g_match.ball.direction = *n;
  return Then::Go;
}

Then on_ball_speed(std::string_view field) {
  if (auto n = int_field(wire::kBallSpeed, field)) g_match.ball.speed = *n / 1000.0;
  return Then::Go;
}

Then on_ball_lateral(std::string_view field) {
  if (auto n = int_field(wire::kBallLateral, field)) g_match.ball.speed2 = *n / 1000.0;
  return Then::Go;
}

// The peer's stroke: the ball comes from the opponent's paddle towards us.
Then on_ball_launch(std::string_view) {
  play_at_opponent(SFX_Hit_Op);
  start_rolling_sound();
  // A ball that waited at the far end was returned; one that lay still was served.
  const bool returned = g_match.ball.going != 0;
  g_match.ball.going = 1;
  g_match.ball.x = g_match.Oponent.x;
  g_match.ball.y = Config_BoardDepth;
  if (returned)
    records_note_return();
  else
    records_note_serve();
  CrowdControl("chant");
  CrowdControl("increase");
  return Then::Go;
}

// The ball passed the peer's paddle: our point. Not the local sequence (game/ball.cpp, point_sequence):
// the peer already counted this point and sent the news, so nothing goes back and the order differs.
Then on_point_won(std::string_view) {
  g_match.Me.score += 1;
  g_match.ball.going = 0;
  StopSound(SFX_Ballsound);
  play_centred(SFX_Goal[static_cast<std::size_t>(rand_int(1, g_run.T.Config_GoalSounds))]);
  Speak(score_line(), say::kScore);
  CustomSleep(120);
  CrowdControl("reset");
  CrowdControl("cheer");
  VoiceControl("score" + std::to_string(rand_int(1, 4)), 0);
  CustomSleep(3000);
  VoiceControl("scores", 500);
  VoiceControl(std::to_string(g_match.Me.score), 500);
  VoiceControl(std::to_string(g_match.Oponent.score), 500);
  _advance_serve_rotation();
  return Then::Wait;
}

Then on_game_mode(std::string_view field) {
  long long mode = 0;
  if (!field.empty()) {
    auto n = parse_whole_number(field);
    if (!n) {
      log_malformed(wire::kGameMode);
      return Then::Go;
    }
    mode = *n;
  }
  mode = std::clamp<long long>(mode, 1, 3);
  _apply_match_length(_match_length_points_for_mode(mode), true, false);
  return Then::Go;
}

Then on_chat(std::string_view field) {
  std::string line = tr("Twój przeciwnik: ", "Opponent: ");
  append_chat_text(line, field);
  _push_chat(line, true, true, false);
  return Then::Go;
}

Then on_pause(std::string_view) {
  _pause_toggle(true, true);
  return Then::Go;
}
Then on_resume(std::string_view) {
  _pause_toggle(false, true);
  return Then::Go;
}
Then on_stop(std::string_view) {
  _stop_current_match(true);
  return Then::Go;
}
Then on_reset_scores(std::string_view) {
  _reset_scores(true, true);
  return Then::Go;
}
Then on_start_request(std::string_view) {
  const int before = g_match.GameActive;
  server_start_match();
  return g_match.GameActive != before ? Then::Wait : Then::Go;
}

bool our_count_has_winner() {
  return _has_match_winner(g_match.Me.score, g_match.Oponent.score, g_run.Config_PointsToWin);
}

// The guest's count shows a winner: the host confirms when its own count agrees.
Then on_end_request(std::string_view) {
  if (SESS.AmServer && g_match.GameActive && our_count_has_winner()) {
    SendString(wire::end());
    ShowScores();
    return Then::Wait;
  }
  return Then::Go;
}

// The host's verdict. Only a running match has one to give: a late notice after the guest already
// ended the match itself must not announce a second verdict.
Then on_end(std::string_view) {
  if (!g_match.GameActive) return Then::Go;
  ShowScores();
  return Then::Wait;
}

Then on_bye(std::string_view) {
  ChangeMusicTrack("", 1);
  ClearGame(0);
  return Then::Stop;
}

// Who sends a line.
enum class From { Host, Guest, Both };

// When a line can come, as this side sees its own copy of the match.
enum class When {
  Always,
  NoMatch,      // no match runs here (the host starts one only then; the guest is ready only before one)
  AfterStart,   // right after the host's match start
  PeerStrikes,  // a match runs and the next stroke is the peer's: the ball travels to it, or rests for its serve
  BallAtPeer,   // a match runs and the ball travels to the peer, the only side that can let it pass
};

// One line the peer can send: its tag, what we do with it, who sends it and when. A line from the wrong
// side or at a moment when the game that sent it could not have sent it is dropped: a well-behaved peer
// never sends one, and one that does must not score points nobody played, start matches, hold the game
// in pauses or act as the host.
struct Tag {
  std::string_view name;
  Then (*handle)(std::string_view field);
  From from;
  When when;
};

// Longest first, so that a tag is never taken for a shorter one it begins with ("GM" / "G",
// "DRQ" / "D"). The settings line is read only while the guest waits for them (take_host_settings).
constexpr std::array<Tag, 22> kTags{{
    {wire::kResetScores, on_reset_scores, From::Host, When::Always},
    {wire::kSettings, nullptr, From::Host, When::Always},
    {wire::kResume, on_resume, From::Host, When::Always},
    {wire::kPause, on_pause, From::Host, When::Always},
    {wire::kStartRequest, on_start_request, From::Guest, When::Always},
    {wire::kStop, on_stop, From::Host, When::Always},
    {wire::kChat, on_chat, From::Both, When::Always},
    {wire::kBye, on_bye, From::Both, When::Always},
    {wire::kEndRequest, on_end_request, From::Guest, When::Always},
    {wire::kBallDirection, on_ball_direction, From::Both, When::PeerStrikes},
    {wire::kBallLaunch, on_ball_launch, From::Both, When::PeerStrikes},
    {wire::kBallLateral, on_ball_lateral, From::Both, When::PeerStrikes},
    {wire::kBallSpeed, on_ball_speed, From::Both, When::PeerStrikes},
    {wire::kGameMode, on_game_mode, From::Host, When::Always},
    {wire::kHello, on_hi, From::Guest, When::Always},
    {wire::kNetDifficulty, on_nd, From::Host, When::Always},
    {wire::kVoiceStart, on_voice_start, From::Host, When::AfterStart},
    {wire::kEnd, on_end, From::Host, When::Always},
    {wire::kPointWon, on_point_won, From::Both, When::BallAtPeer},
    {wire::kPaddle, on_paddle, From::Both, When::Always},
    {wire::kReady, on_ready, From::Guest, When::NoMatch},
    {wire::kMatchStart, on_start, From::Host, When::NoMatch},
}};

// A tag that another begins with must come after it, or it would be taken for the longer one.
constexpr bool longer_tags_first() {
  for (std::size_t i = 0; i < kTags.size(); ++i)
    for (std::size_t j = i + 1; j < kTags.size(); ++j) {
      const std::string_view earlier = kTags[i].name, later = kTags[j].name;
      if (later.size() >= earlier.size() && later.substr(0, earlier.size()) == earlier) return false;
    }
  return true;
}
static_assert(longer_tags_first(), "a tag that begins another comes after it in kTags");

bool can_come(const Tag& a, bool follows_start) {
  const bool peer_is_host = !SESS.AmServer;
  if (a.from == From::Host && !peer_is_host) return false;
  if (a.from == From::Guest && peer_is_host) return false;
  const Ball& b = g_match.ball;
  switch (a.when) {
    case When::Always: return true;
    case When::NoMatch: return !g_match.GameActive;
    case When::AfterStart: return follows_start;
    case When::PeerStrikes: return g_match.GameActive && (b.going == 2 || (b.going == 0 && !g_match.ServeActive));
    case When::BallAtPeer: return g_match.GameActive && b.going == 2;
  }
  return false;
}

void log_dropped(std::string_view tag) {
  if (!DIAG_ENABLED) return;
  const char* peer = SESS.AmServer ? "guest" : "host";
  diag_peer("unexpected " + std::string(tag),
            "net: dropped a \"" + std::string(tag) + "\" line that the " + peer + " cannot send now",
            media::get().ticks());
}

std::size_t find_tag(std::string_view payload) {
  for (std::size_t i = 0; i < kTags.size(); ++i) {
    const std::string_view name = kTags[i].name;
    if (payload.substr(0, name.size()) != name) continue;
    // "PD..." is no paddle line.
    if (name == wire::kPaddle && payload.size() > 1 && payload[1] == 'D') return kTags.size();
    return i;
  }
  return kTags.size();
}

Then handle_line(std::string_view payload) {
  // Only the very next line may be the announcer's after a match start.
  const bool follows_start = std::exchange(SESS.AfterStart, false);
  const std::size_t i = find_tag(payload);
  if (i == kTags.size() || !kTags[i].handle) return Then::Go;
  if (!can_come(kTags[i], follows_start)) {
    log_dropped(kTags[i].name);
    return Then::Go;
  }
  return kTags[i].handle(payload.substr(kTags[i].name.size()));
}

}  // namespace

std::string_view protocol_tag(std::string_view payload) {
  const std::size_t i = find_tag(payload);
  return i == kTags.size() ? std::string_view{} : kTags[i].name;
}

bool handle_payload(std::string_view payload) { return handle_line(payload) != Then::Stop; }

void HandleStrings() {
  std::string payload;
  while (take_line(payload)) {
    net_log("recv line: ", payload);
    if (handle_line(payload) != Then::Go) break;
  }
  diag_peer_flush(media::get().ticks());
}

// A match against the computer starts in match/ingame_menus.cpp (_start_vsbot_match): no draw, no peer.
void server_start_match() {
  if (!SESS.AmServer || g_match.VsBot || g_match.GameActive) return;
  // Its pause pumps events, and a countdown event queued before the timer is cancelled below may arrive
  // in it: one start at a time.
  if (SESS.StartingMatch) return;
  SESS.StartingMatch = true;
  struct Done {
    ~Done() { SESS.StartingMatch = false; }
  } done;

  wipe_match_for_start();
  g_match.Me.score = 0;
  g_match.Oponent.score = 0;
  _reset_game_positions(false);
  g_match.ServeActive = static_cast<int>((media::get().ticks() / 1000) % 2);
  g_match.ServeTurnUsed = 0;
  _push_event(tr("Rozpoczęto nowy mecz", "New match started"), true, say::kMatchStart);
  CustomSleep(120);
  // Who serves is what the player needs first; the long settings line follows (the history and F3 keep it).
  announce_first_serve();
  _announce_network_match_settings(true, false);
  SendString(wire::match_start(g_match.ServeActive));
  SendString(wire::voice_start());
  g_match.GameActive = 1;
  _apply_match_length(_match_length_points_for_mode(g_run.GameMode), false, false);
  VoiceControl("gamestart", 0);
  cancel_start_countdown();
}

void host_reset_scores() {
  if (g_match.ball.going == 2) {
    g_match.ResetScoresHeld = 1;
    return;
  }
  g_match.ResetScoresHeld = 0;
  _reset_scores();
}

void HandleServer() {
  if (g_match.VsBot) {
    if (g_match.GameActive && our_count_has_winner()) ShowScores();
    return;
  }
  const uint32_t now = media::get().ticks();
  if (SESS.AmServer) {
    if (!g_match.GameActive && g_match.ReadyToStart && now - g_match.GameStartTimer > kStartCountdownMs)
      server_start_match();
    if (g_match.GameActive && our_count_has_winner()) {
      SendString(wire::end());
      ShowScores();
    }
    // A match that ended meanwhile has put the scores back itself.
    if (g_match.ResetScoresHeld && (!g_match.GameActive || g_match.ball.going != 2)) {
      g_match.ResetScoresHeld = 0;
      if (g_match.GameActive) _reset_scores();
    }
    return;
  }
  if (!g_match.GameActive) {
    g_match.EndWaitTick = 0;
    return;
  }
  if (!our_count_has_winner()) return;
  if (g_match.EndWaitTick == 0) {
    // 0 means "not waiting"; a request at tick 0 is marked 1.
    g_match.EndWaitTick = now == 0 ? 1 : now;
    SendString(wire::end_request());
  } else if (now - g_match.EndWaitTick > kGuestEndWaitMs) {
    g_match.EndWaitTick = 0;
    ShowScores();
  }
}

}  // namespace korvel
