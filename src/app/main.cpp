#include "app/zentaro.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  // Before anything (SDL, the dialog module, a screen reader's library) can load a library.
  os::restrict_library_search();
  return program_entry(os::command_line_args(argc, argv));
}
