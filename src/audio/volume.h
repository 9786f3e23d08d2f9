// Master, music and title-music volumes.
#pragma once

#include "platform/media.h"

void adjust_master_volume(int step, bool speak = true, bool persist = true, int save_delay_ms = 0);
void _start_volume_hold(media::Keycode key);
void _stop_volume_hold(media::Keycode key, bool announce = false);
bool _volume_hold_running(media::Keycode key);
void _process_volume_hold();
void _maybe_commit_master_volume();
