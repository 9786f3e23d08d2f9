// Chat messages and the in-window line editor.
#pragma once

#include "platform/media.h"

struct ChatState {
  int ChatInputActive = 0;
};
extern ChatState CHAT;

void reset_chat_state();
void _chat_keydown(const media::Event& ev);
