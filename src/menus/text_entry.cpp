// Placeholder until the text entry lands: InputRequester returns its default, the report dialog returns
// the empty text (as if cancelled) and the message box shows nothing.
#include "menus/text_entry.h"

std::string InputRequester(const std::string&, const std::string&, const std::string& default_text) {
  return default_text;
}

std::string FeedbackMessageDialog(const std::string&, const std::string&) { return {}; }

void FeedbackInfoDialog(const std::string&, const std::string&) {}
