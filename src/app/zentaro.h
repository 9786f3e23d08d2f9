// The main module: program entry, start-up and the command line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "korvel_build.h"

namespace korvel {

// Fills AUTO (and the language code) from the arguments after the program name. `languages` lists
// the language codes that have a file; it is asked only when an argument could be one.
void parse_command_line(std::vector<std::string> args, const std::function<std::vector<std::string>()>& languages);

// The arguments after the program name, as program_entry received them.
std::vector<std::string>& startup_args();

// The start-up sequence and the menus, for the given kind of build. Returns when the program should end
// normally.
void korvel_main(build::Kind kind = build::kKind);

// The process entry: the hand-off dispatch, diagnostics (the log's folder, its switch), the crash guard.
// `args` are the arguments after the program's name, as UTF-8 (os::command_line_args). Returns the exit
// status.
int program_entry(std::vector<std::string> args, build::Kind kind = build::kKind);

}  // namespace korvel
