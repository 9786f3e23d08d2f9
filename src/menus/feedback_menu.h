// The feedback menu: the spoken menu "feedback" (or its built-in fallback) shown through the menu engine.
#pragma once

namespace korvel {

// Shows the feedback menu and returns the chosen 1-based position: 1 a bug report, 2 a suggestion,
// 3 back (Escape chooses the last item).
int feedback_menu_choice();

}  // namespace korvel
