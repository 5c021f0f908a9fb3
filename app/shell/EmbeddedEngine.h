#pragma once
// The client library's embedded engine, which opens a database given as a
// plain file path, keeps its lock files and sort files in the folders
// FIREBIRD_LOCK and FIREBIRD_TMP name, by default those of the machine's
// Firebird server (/tmp/firebird). Sharing them, one blocks the other: a lock
// folder made by the program belongs to its user and the server's user cannot
// use it, and the server's is closed to the program's user. So the program
// gives the engine folders of its own, unless the environment names some.

#include <string>

// Where the engine's folders go: $XDG_RUNTIME_DIR/veltor-admin, or
// /tmp/veltor-admin-UID without a runtime folder.
std::string embedded_engine_folder();

// Sets FIREBIRD_LOCK and FIREBIRD_TMP, each unless already set, to the
// folders firebird-lock and firebird-tmp below embedded_engine_folder(),
// made readable by the user only. Runs before the client library is loaded
// and before any thread starts: the environment is read by the library once
// and must not change under other threads. A folder that is not safely the
// user's (another owner, a link) is left alone and the defaults stay, which
// standard error tells.
void keep_embedded_engine_apart();
