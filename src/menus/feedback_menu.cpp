/*
 * Shows the "feedback" menu and passes the chosen position straight back.
 */
#include "menus/feedback_menu.h"

#include "menus/menu_engine.h"

namespace korvel {

int feedback_menu_choice() { return ShowMenu("feedback"); }

}  // namespace korvel
