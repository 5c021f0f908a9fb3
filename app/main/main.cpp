#include "app/shell/Application.h"
#include "app/shell/CommandLine.h"
#include "app/shell/EmbeddedEngine.h"
#include "app/shell/ExitSignals.h"
#include "app/shell/startup.h"

#include <QIcon>
#include <cstdio>

int main(int argc, char* argv[]) {
    // Before the application object, which needs a display: --help and
    // --version are asked for from terminals and scripts that have none.
    if (const std::optional<int> answered = answer_command_line(argc, argv, stdout, stderr))
        return *answered;
    // Before anything starts a thread (Qt, the client library): the threads
    // inherit the blocked signals, which then reach the program only through
    // its own watcher; and the environment is set while nobody else reads it.
    BlockExitSignals();
    keep_embedded_engine_apart();
    TApplication app(argc, argv);
    // The installed desktop entry and icon: the desktop matches the windows
    // to the entry by this name, and the icon comes from the icon theme.
    TApplication::setDesktopFileName(QStringLiteral("org.veltor.admin"));
    TApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.veltor.admin")));
    return run_program();
}
