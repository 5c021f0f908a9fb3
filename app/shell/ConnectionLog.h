#pragma once
// Why the connection at start-up failed. The user is shown only the
// translated connection message (and then the options dialog); whoever sets
// up the machine needs the server's own reason and the path that was tried,
// so they go to standard error and to a log file in the user's state folder.

#include <QString>
#include <exception>

// $XDG_STATE_HOME/veltor-admin/veltor-admin.log, ~/.local/state by default.
QString connection_log_file();

// One line naming the path and user tried and the error's full message (the
// server's reason with its codes), on standard error and appended to the log
// file. A log file or folder that cannot be written is said on standard
// error and otherwise left: start-up goes on as it would without the log.
void log_connection_failure(const QString& path, const QString& user,
                            std::exception_ptr error) noexcept;
