// Placeholder until the chat editor lands.
#include "net/chat.h"

ChatState CHAT;

void reset_chat_state() { CHAT = ChatState{}; }
void _chat_keydown(const media::Event&) {}
void _write_chat_message() {}
