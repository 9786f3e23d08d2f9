// Placeholder until the volume control lands: the event pump already calls these hooks.
#include "audio/volume.h"

void adjust_master_volume(int, bool, bool, int) {}
void _start_volume_hold(media::Keycode) {}
void _stop_volume_hold(media::Keycode, bool) {}
bool _volume_hold_running(media::Keycode) { return false; }
void _process_volume_hold() {}
void _maybe_commit_master_volume() {}
