#include "app/zentaro.h"
#include "platform/os.h"

// The entry point stays global; everything it calls is the game's own.
int main(int argc, char** argv) {
  // Before anything (SDL, the dialog module, a screen reader's library) can load a library.
  korvel::os::restrict_library_search();
  return korvel::program_entry(korvel::os::command_line_args(argc, argv));
}
