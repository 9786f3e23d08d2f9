/*
 * Moves the ball through a rally and turns hits and misses into sounds, points and messages to the
 * peer. ball.going carries the state: 0 for no flight, 1 for a ball coming to the local player, 2
 * for one going away; directions 1, 2 and 3 mean x falling, x rising and straight. ShootBall
 * serves or returns and sets 2, HandleBall advances the flight frame by frame, and the computer's
 * return sets 1. A miss runs point_sequence, which outside practice sets going back to 0. Without
 * the computer, a ball at the far end waits there for the other side.
 */
#include "game/ball.h"

#include <algorithm>
#include <cmath>

#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "files/settings.h"
#include "game/bot.h"
#include "game/crowd.h"
#include "game/history.h"
#include "game/match_records.h"
#include "game/practice.h"
#include "game/random.h"
#include "game/rules.h"
#include "game/state.h"
#include "game/table_sounds.h"
#include "io/input.h"
#include "net/transport.h"
#include "net/wire.h"
#include "speech/speech.h"

namespace korvel {

namespace {

// What every return adds: a random gain of speed, then of lateral speed.
void gain_speed() {
  const BallTuning& t = g_run.T;
  g_match.ball.speed += rand_real(t.BallIncMin, t.BallIncMax);
  g_match.ball.speed2 += rand_real(t.BallLateralIncMin, t.BallLateralIncMax);
}

void send_all(const std::array<std::string, 4>& lines) {
  for (const auto& l : lines) SendString(l);
}

// Shared by both point sequences; `lost` is A (the local player missed).
// A point the peer reports (match/protocol.cpp, on_point_won) runs a sequence of its own: it speaks the
// score before the crowd, writes no history entry and sends nothing back, since the peer sent the news.
void point_sequence(bool lost) {
  // Practice takes the point over completely: this function then adds no score, plays no goal
  // sound and sends nothing to the peer.
  if (practice_active()) {
    practice_point(lost);
    return;
  }
  g_match.ball.going = 0;
  StopSound(SFX_Ballsound);
  play_centred(SFX_Goal[static_cast<std::size_t>(rand_int(1, g_run.T.Config_GoalSounds))]);
  CrowdControl("reset");
  CrowdControl(lost ? "epicfail" : "cheer");
  VoiceControl("score" + std::to_string(rand_int(1, 4)), 0);
  if (lost)
    g_match.Oponent.score += 1;
  else
    g_match.Me.score += 1;
  _speak_score();
  CustomSleep(120);
  // Only the side that missed tells the peer; a point won here sends nothing.
  if (lost) {
    _push_event(tr("Gol dla przeciwnika", "Goal for opponent"), false);
    SendString(wire::point_won());
  } else {
    _push_event(tr("Gol dla Ciebie", "Goal for you"), false);
  }
  CustomSleep(3000);
  VoiceControl("scores", 500);
  VoiceControl(std::to_string(g_match.Me.score), 500);
  VoiceControl(std::to_string(g_match.Oponent.score), lost ? 300 : 500);
  _advance_serve_rotation();
}

// The computer at the far end: returns the ball when its paddle is near enough, else loses the point.
void computer_return_or_miss() {
  if (std::fabs(g_match.Oponent.x - g_match.ball.x) < g_run.BotHitThreshold) {
    const BallTuning& t = g_run.T;
    const double delta = g_match.ball.x - g_match.Oponent.x;
    // A hit within 0.3 of the paddle's centre goes straight. Beyond that the ball leaves towards
    // the side it struck, with a lateral speed taken from the distance and capped at
    // BallMaxLateral.
    if (std::fabs(delta) < 0.3) {
      g_match.ball.direction = 3;
      g_match.ball.speed2 = 0;
    } else {
      g_match.ball.direction = delta > 0 ? 2 : 1;
      g_match.ball.speed2 = std::min(t.BallMaxLateral, t.BallMinLateral + std::fabs(delta) * t.BallLateralFactor);
    }
    play_at_opponent(SFX_Hit_Op);
    start_rolling_sound();
    g_match.ball.going = 1;
    // Comes after the cap, so speed2 may end above BallMaxLateral; HandleBall limits the step
    // again as it moves the ball.
    gain_speed();
    records_note_return();
    CrowdControl("increase");
  } else {
    point_for_me();
  }
}

}  // namespace

void play_centred(const std::string& name) {
  SoundPan(name, 0);
  SoundVolume(name, 100);
  PlaySound(name);
}

void play_at_opponent(const std::string& name) {
  place_at_opponent(name);
  PlaySound(name);
  place_at_opponent(name);
}

void start_rolling_sound() {
  PlaySound(SFX_Ballsound, true, 0);
  place_rolling_sound();
}

std::array<std::string, 4> serve_lines(int direction, double speed, double speed2) {
  return {wire::ball_direction(direction), wire::ball_lateral(speed2), wire::ball_speed(speed), wire::ball_launch()};
}

std::array<std::string, 4> return_lines(int direction, double speed, double speed2) {
  return {wire::ball_direction(direction), wire::ball_speed(speed), wire::ball_lateral(speed2), wire::ball_launch()};
}

void ShootBall() {
  Ball& b = g_match.ball;
  const BallTuning& t = g_run.T;
  if (b.going == 0 && g_match.ServeActive == 1) {
    play_centred(SFX_Hit_Me);
    start_rolling_sound();
    const bool left = KeyboardPushed(media::key::Left) || KeyboardPushed(media::key::J);
    const bool right = KeyboardPushed(media::key::Right) || KeyboardPushed(media::key::L);
    // Left alone gives 1, right alone 2, and neither or both 3, straight.
    b.direction = left && !right ? 1 : right && !left ? 2 : 3;
    b.speed = t.BallBaseSpeed + t.BallBaseSpeed * t.ServeSpeedBoostFactor;
    if (b.direction == 3) {
      b.speed2 = 0;
    } else {
      const double half = Config_BoardWidth / 2.0;
      // Serving from off the middle adds lateral speed: 10 units out adds 0.2 before the cap.
      b.speed2 = std::min(t.BallMaxLateral, t.BallMinLateral + std::fabs(g_match.Me.x - half) * 0.02);
    }
    b.x = g_match.Me.x;
    b.y = 0;
    b.going = 2;
    records_note_serve();
    send_all(serve_lines(b.direction, b.speed, b.speed2));
    CrowdControl("chant");
    return;
  }
  // A ball can be struck only while coming in and below y 6; HandleBall gives the point away once
  // it finds y under 1.
  if (b.going == 1 && b.y < 6 && Distance(g_match.Me.x, b.x) == 1) {
    const double delta = b.x - g_match.Me.x;
    if (std::fabs(delta) < 0.15) {
      b.direction = 3;
      b.speed2 = 0;
    } else {
      b.direction = delta > 0 ? 2 : 1;
      b.speed2 = std::min(t.BallMaxLateral, t.BallMinLateral + std::fabs(delta) * t.BallLateralFactor * 1.6);
    }
    play_centred(SFX_Hit_Me);
    start_rolling_sound();
    b.going = 2;
    gain_speed();
    records_note_return();
    // Sent after gain_speed, so the peer gets the speeds with the random gain in them.
    send_all(return_lines(b.direction, b.speed, b.speed2));
    CrowdControl("increase");
    practice_returned();
    return;
  }
  practice_no_ball();
}

void point_for_opponent() { point_sequence(true); }
void point_for_me() { point_sequence(false); }

void HandleBall() {
  if (g_match.paused) return;
  practice_frame();
  Ball& b = g_match.ball;
  const BallTuning& t = g_run.T;
  if (b.going > 0) {
    if (b.going == 1 && b.y < 1) point_for_opponent();
    // A return sets going to 1 before the move below, so the ball starts back in this same frame.
    if (g_match.VsBot && b.going == 2 && b.y >= Config_BoardDepth) computer_return_or_miss();

    // The flight goes on in the frame that ended a rally too.
    if (b.going == 1)
      b.y -= b.speed;
    else if (b.y < Config_BoardDepth)
      b.y += b.speed;  // a ball going away waits at the far end

    // Works on a copy, so the scaling for one frame does not build up in speed2. At twice the base
    // speed a lateral of 0.1 becomes 0.2, if LateralScaleStart is below 2 and the caps allow it.
    double lat = b.speed2;
    if (t.LateralScaleWithSpeed) {
      const double ratio = b.speed / t.BallBaseSpeed;
      if (ratio > t.LateralScaleStart) {
        lat = std::min(lat * std::min(ratio, t.LateralScaleMax), t.BallMaxLateral * t.LateralScaleMax);
      } else {
        lat = std::min(lat, t.BallMaxLateral);
      }
    } else {
      lat = std::min(lat, t.BallMaxLateral);
    }

    if (b.direction == 1)
      b.x -= lat;
    else if (b.direction == 2)
      b.x += lat;

    // A bounce needs the ball to be heading for that border. x is not pulled back inside, so a
    // ball turned at 0.6 may still be below 1 in the next frame, and the direction test stops it
    // flipping again.
    const bool bounce = (b.x < 1 && b.direction == 1) || (b.x > Config_BoardWidth - 1 && b.direction == 2);
    if (bounce) {
      b.direction = b.direction == 1 ? 2 : 1;
      b.speed2 = std::min(b.speed2 * t.BallLateralWallAttenuation, t.BallMaxLateral);
      // A ball that waits at the far end for the other side is heard resting: no bounce off a border.
      if (!ball_waits_at_far_end()) {
        place_at_ball(SFX_BallBorder);
        PlaySound(SFX_BallBorder);
      }
    }

    if ((b.direction == 1 || b.direction == 2) && b.speed2 > 0)
      b.speed2 = std::min(b.speed2 * t.BallLateralDamping, t.BallMaxLateral);
  }
  // going may have become 0 just above, so the computer can serve in the very frame that ended a
  // rally.
  if (b.going == 0 && g_match.VsBot && g_match.GameActive && !g_match.ServeActive) bot_serve();
}

}  // namespace korvel
