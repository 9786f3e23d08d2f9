// Typing text and acknowledging messages: native dialogs, the game's own overlay entry, the console,
// and finally the default, in that order. Callers always get a text back.
#pragma once

#include <string>

// One line of text; never absent (the default when nothing else works or the player cancels).
std::string InputRequester(const std::string& title, const std::string& text, const std::string& default_text);

// Several lines (a feedback report); possibly empty.
std::string FeedbackMessageDialog(const std::string& title, const std::string& text);

// A message the player acknowledges; returns once it is acknowledged.
void FeedbackInfoDialog(const std::string& title, const std::string& message);
