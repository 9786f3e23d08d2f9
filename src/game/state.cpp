#include "game/state.h"

#include <algorithm>

#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "audio/volume.h"
#include "files/config_saver.h"
#include "files/lang.h"
#include "files/settings.h"
#include "game/random.h"
#include "io/input.h"
#include "io/speech.h"
#include "menus/menu_engine.h"
#include "menus/text_entry.h"
#include "net/chat.h"
#include "net/history.h"
#include "net/session_state.h"
#include "report/feedback.h"

MatchState M;
RunState R;

void reset_match_state() { M = MatchState{}; }
void reset_run_state() { R = RunState{}; }

void reset_all_state() {
  reset_match_state();
  reset_run_state();
  reset_settings();
  reset_lang_state();
  reset_input_state();
  reset_speech_state();
  reset_music_state();
  reset_mixer_state();
  reset_volume_state();
  reset_config_saver();
  reset_chat_state();
  reset_dialog_state();
  reset_menu_state();
  reset_history_state();
  reset_session_state();
  seed_game_rng(5489u);
  SND.clear();
  reset_feedback_state();
}

void apply_ball_preset(int level) {
  level = std::clamp(level, 1, 5);
  const BallPreset& p = kBallPresets[static_cast<std::size_t>(level - 1)];
  BallTuning& t = R.T;
  t.BallBaseSpeed = p.BallBaseSpeed;
  t.BallBaseSpeed2 = p.BallBaseSpeed2;
  t.BallIncMin = p.BallIncMin;
  t.BallIncMax = p.BallIncMax;
  t.BallLateralIncMin = p.BallLateralIncMin;
  t.BallLateralIncMax = p.BallLateralIncMax;
  t.BallLateralFactor = p.BallLateralFactor;
  t.BallLateralDamping = p.BallLateralDamping;
  t.LateralScaleMax = p.LateralScaleMax;
  t.LateralScaleStart = std::max(1.4, t.LateralScaleAbsThreshold / t.BallBaseSpeed);
}

void _reset_game_positions(bool reset_scores) {
  const double mid = static_cast<double>(Config_BoardWidth / 2);
  M.Me.x = mid;
  M.Oponent.x = mid;
  if (reset_scores) {
    M.Me.score = 0;
    M.Oponent.score = 0;
  }
  M.ball.x = mid;
  M.ball.y = 1;
  M.ball.speed = 0.1;
  M.ball.direction = 1;
  M.ball.going = 0;
  M.ReadyToStart = 0;
  M.ServeTurnUsed = 0;
}

int Distance(double X1, double X2) { return (X2 - 4 < X1 && X1 < X2 + 4) ? 1 : 0; }
