/*
 * Answers the command line before any window is made: one pass checks every argument, and then
 * either the usage text or the version line is printed, with an exit code returned.
 */
#include "app/shell/CommandLine.h"

#include <cstring>

namespace {

// The program's settings live in its options file; the options are only
// what can be answered without starting it.
const char* const kUsage =
    "Usage: veltor-admin [--help | --version]\n"
    "\n"
    "Kestrin Veltor, the administration client of the Veltor testing database.\n"
    "It takes no other arguments: the database path, user name and password are\n"
    "set in Program > Options and kept in options.ini.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "A failed connection's reason is written to standard error and to\n"
    "$XDG_STATE_HOME/veltor-admin/veltor-admin.log (~/.local/state by default).\n"
    "See veltor-admin(1).\n";

} // namespace

std::optional<int> answer_command_line(int argc, const char* const* argv, std::FILE* out,
                                       std::FILE* err) {
    if (argc < 2)
        return std::nullopt;
    bool help = false;
    // Every argument is checked before anything is printed, so 'veltor-admin --help -x' names -x
    // on err and gives 2 without printing the usage.
    for (int i = 1; i < argc; ++i) {
        const char* const argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            help = true;
        } else if (std::strcmp(argument, "--version") != 0) {
            std::fprintf(err,
                         "veltor-admin: unknown option '%s'\n"
                         "Try 'veltor-admin --help'.\n",
                         argument);
            return 2;
        }
    }
    if (help)
        std::fputs(kUsage, out);
    else
        std::fprintf(out, "veltor-admin %s\n", VELTOR_VERSION);
    return 0;
}
