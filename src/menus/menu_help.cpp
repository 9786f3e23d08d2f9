/*
 * Answers F1 in the menus by looking up a sentence in constant tables that hold Polish beside
 * English. Items that come from a menu file are found by position, entries the game adds itself by
 * their label. The language is picked by tr at each call, so the tables hold no language state. A
 * failed lookup gives an empty string and leaves the choice of another sentence to the caller.
 */
#include "menus/menu_help.h"

#include <array>

#include "files/settings.h"

namespace korvel {

namespace {

// A row carries no label: its index is its only link to the item, so the rows must keep the order
// of the menu file's items.
struct PlaceHelp {
  const char* pl;
  const char* en;
};

// The menu files' items are told by their place: their wording is the installation's own.
constexpr std::array<PlaceHelp, 3> kMainFileHelp{{
    {"Utwórz grę sieciową i poczekaj, aż dołączy drugi gracz.",
     "Host a network game and wait for another player to join."},
    {"Dołącz do gry sieciowej innego gracza, podając jego adres i port.",
     "Join another player's network game by its address and port."},
    {"Zamknij grę.", "Close the game."},
}};

// The first row is the address item, so the position looked up here must count from the file's own
// first item, not from an entry placed before it.
constexpr std::array<PlaceHelp, 4> kConnectHelp{{
    {"Wpisz adres komputera, który utworzył grę.", "Type the address of the computer that hosts the game."},
    {"Wpisz port, na którym host czeka na graczy.", "Type the port the host listens on."},
    {"Połącz się z hostem pod tym adresem i portem.", "Connect to the host at this address and port."},
    {"Wróć do menu głównego.", "Go back to the main menu."},
}};

constexpr std::array<PlaceHelp, 3> kFeedbackHelp{{
    {"Opisz znaleziony błąd; opis trafi do twórcy gry.",
     "Describe a fault you found; it goes to the game's developer."},
    {"Napisz twórcy gry, co można ulepszyć.", "Tell the game's developer what could be better."},
    {"Wróć do menu głównego.", "Go back to the main menu."},
}};

// N comes from the table, so the range check follows when a row is added. With four rows, position
// 3 reads index 2, while 0 and 5 give an empty string.
template <std::size_t N>
std::string by_place(const std::array<PlaceHelp, N>& table, int pos) {
  if (pos < 1 || pos > static_cast<int>(N)) return {};
  const PlaceHelp& h = table[static_cast<std::size_t>(pos - 1)];
  return tr(h.pl, h.en);
}

}  // namespace

// Built on the first call and then shared by reference. Lookups go by label, so the order of the
// rows does not matter to them, but a label must match the menu's text exactly.
const std::vector<EntryHelp>& main_entry_help() {
  static const std::vector<EntryHelp> table{
      {"Graj z botem", "Play vs Bot", "Zagraj mecz z komputerem: wybierz długość meczu i poziom przeciwnika.",
       "Play a match against the computer: choose the match length and the opponent's level."},
      {"Język", "Language", "Wybierz język gry.", "Choose the game's language."},
      {"Karta dźwiękowa", "Sound device", "Wybierz kartę dźwiękową, na której gra brzmi.",
       "Choose the sound device the game plays on."},
      {"Zgłoś błąd lub sugestię", "Report bug or suggestion", "Wyślij twórcy gry zgłoszenie błędu lub sugestię.",
       "Send the game's developer a bug report or a suggestion."},
      {"Trening", "Practice", "Ćwicz odbicia z komputerem, który serwuje każdą piłkę, bez punktów i bez końca.",
       "Practise returns against the computer, which serves every ball, with no score and no end."},
      {"Poznaj dźwięki", "Learn the sounds",
       "Posłuchaj każdego dźwięku meczu tam, gdzie słychać go w grze, i dowiedz się, co znaczy.",
       "Hear every sound of a match where it is heard in play, and what it means."},
      {"Opcje", "Options", "Zmień ustawienia mowy i dźwięku.", "Change speech and sound settings."},
      {"Rekordy", "Records", "Posłuchaj swoich wyników z komputerem i przez sieć.",
       "Hear your results against the computer and over the network."},
  };
  return table;
}

std::string menu_item_help(const std::string& lname, int pos, int file_items, const std::string& label) {
  if (lname == "connect") return by_place(kConnectHelp, pos);
  if (lname == "feedback") return by_place(kFeedbackHelp, pos);
  if (lname != "main") return {};
  // The place decides before the label does: with three file items, position 2 reads the table and
  // position 4 goes on to the labels. A file item beyond the table's end gets an empty string and
  // is not looked up by label.
  if (pos <= file_items) return by_place(kMainFileHelp, pos);
  for (const EntryHelp& e : main_entry_help())
    if (label == e.label_en || label == e.label_pl) return tr(e.help_pl, e.help_en);
  return {};
}

std::string leading_item_help(const std::string& label) {
  static const EntryHelp kLeading[] = {
      {"Gry w tej sieci", "Games on this network",
       "Znajdź gry w tej sieci, które czekają na gracza, i dołącz do jednej z nich.",
       "Find the games on this network that wait for a player, and join one."},
  };
  // Either label finds the row, while the sentence returned follows the language in use now.
  for (const EntryHelp& e : kLeading)
    if (label == e.label_en || label == e.label_pl) return tr(e.help_pl, e.help_en);
  return {};
}

std::string title_screen_keys_line() {
  return tr("Naciśnij Enter, aby zacząć. W każdym menu F1 mówi, do czego służy pozycja.",
            "Press Enter to start. In any menu, F1 tells what the item does.");
}

}  // namespace korvel
