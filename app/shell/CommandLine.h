#pragma once
// What the program answers on its command line before any window exists: a
// terminal, a package check or a script asks for --help or --version without
// a display, and a mistyped option must not start the program silently.

#include <cstdio>
#include <optional>

// Reads argv. --help (-h) and --version print to out and give 0; any other
// argument is named on err and gives 2; no argument gives nothing, and the
// program starts.
std::optional<int> answer_command_line(int argc, const char* const* argv, std::FILE* out,
                                       std::FILE* err);
