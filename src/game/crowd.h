// Crowd and announcer cues.
#pragma once

// A per-frame hook that does nothing.
void HandleSpecials();
