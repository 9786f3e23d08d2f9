/*
 * Lists the stored records with "Back" after them; without hooks of its own, the menu leaves on
 * any item.
 */
#include "menus/records_menu.h"

#include "files/records.h"
#include "files/settings.h"
#include "game/match_records.h"
#include "menus/menu_engine.h"

namespace korvel {

void RecordsMenu() {
  MenuLoop m;
  m.sound_suffix = "Records";
  m.title = tr("Rekordy", "Records");
  m.items = records_menu_lines(RECS.records);
  m.items.push_back(tr("Powrót", "Back"));
  m.return_pause_ms = 200;
  run_menu(m);
}

}  // namespace korvel
