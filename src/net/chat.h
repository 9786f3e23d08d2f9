// Chat messages and the in-window line editor.
#pragma once

#include "platform/media.h"

struct ChatState {
  int ChatInputActive = 0;
};
extern ChatState CHAT;

void reset_chat_state();
void _chat_keydown(const media::Event& ev);

// F2 in a network match: asks for a message and sends it.
void _write_chat_message();
