// The match runner: the frame loop every match runs, the start of a match against the computer, what a
// key does during a match, and the end of a match with its session.
#pragma once

#include "platform/media.h"

namespace korvel {

// The frame loop of every match.
void GameLoop();

// The frame's steps, in order. Tests may swap entries to watch the order; the game never does.
struct FrameSteps {
  void (*HandleReceived)();
  void (*HandleStrings)();
  void (*HandleBall)();
  void (*HandleServer)();
  void (*HandleInput)();
  void (*HandleSpecials)();
  void (*UpdateSounds)();
};
extern FrameSteps FRAME;
const FrameSteps& default_frame_steps();
// The frame's own steps again, and no frame reading its keys.
void reset_frame_state();

// One frame's steps, FRAME's entries in their order, without the frame's waits.
void RunFrameSteps();

// Starts a match against the computer and runs it; returns when the match is left.
void StartVsBotGame();

// The input step of one frame: the match's keys (leaving, the score, the history, chat, the in-game
// menus), then the paddle's keys and mouse, and at its end the computer opponent's movement.
void HandleInput();

// In a match the paddle steps and the strokes say nothing: a press of one leaves what the game is saying
// alone (the event pump's key_is_silent, installed by app/hooks.cpp).
bool match_key_is_silent(const media::Event& ev);

// Ends the session and the match and makes the frame loop stop. StillGoing 1: the peer is still there
// and gets the farewell.
void ClearGame(int StillGoing);

// Closes the session's connection, with the farewell first when asked, and says "Disconnected" when
// there was one.
void _close_network(bool send_bye);

}  // namespace korvel
