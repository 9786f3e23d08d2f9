// Ball flight and rally: the local player's stroke and one frame of the ball.
#pragma once

#include <array>
#include <string>

namespace korvel {

// The local player's stroke: serves, returns a ball that has come close enough, or does nothing.
void ShootBall();

// One frame of the ball: flight, side borders, the computer's return or miss, the points.
void HandleBall();

// The point sequences: A when the local player misses, B when the opponent does.
void point_for_opponent();
void point_for_me();

// Plays the rolling loop silently and places it at the ball, so it never starts at full volume.
void start_rolling_sound();
// Placed at the opponent's paddle, played, and placed again.
void play_at_opponent(const std::string& name);
// Pan 0, volume 100, play.
void play_centred(const std::string& name);

// The protocol lines of a stroke, in the order they are sent: a serve sends direction, lateral speed,
// speed, end; a return sends direction, speed, lateral speed, end. Speeds travel as whole thousandths.
std::array<std::string, 4> serve_lines(int direction, double speed, double speed2);
std::array<std::string, 4> return_lines(int direction, double speed, double speed2);

}  // namespace korvel
