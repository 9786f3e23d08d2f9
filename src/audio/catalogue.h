// The sound catalogue loaded at start-up.
#pragma once

void LoadSounds();
