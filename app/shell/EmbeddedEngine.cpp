/*
 * Gives the embedded engine lock and temp folders of the user's own. A base folder is picked and
 * is made or checked as owned by the effective user. Each of the two variables is exported only
 * when it is unset or empty and its folder passes the same check.
 */
#include "app/shell/EmbeddedEngine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of the user's alone: made 0700 when missing; one that is there
// must be a real folder of this user (in /tmp anyone may have made it first).
bool own_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat rather than stat: a symbolic link in the folder's place reports a link, not a folder,
    // and is refused.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A folder the user owns but others may open, e.g. mode 0755 (& 077 gives 055), is narrowed to
    // 0700, and the result is whether chmod succeeded.
    return (st.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0;
}

void set_unless_named(const char* variable, const std::string& folder) {
    const char* named = std::getenv(variable);
    if (named && *named)
        return;
    if (!own_folder(folder)) {
        std::fprintf(stderr,
                     "veltor-admin: cannot use %s for %s (%s); the engine keeps its default\n",
                     folder.c_str(), variable, std::strerror(errno ? errno : EPERM));
        return;
    }
    ::setenv(variable, folder.c_str(), 1);
}

} // namespace

std::string embedded_engine_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        return std::string(runtime) + "/veltor-admin";
    return "/tmp/veltor-admin-" + std::to_string(::geteuid());
}

void keep_embedded_engine_apart() {
    const char* lock = std::getenv("FIREBIRD_LOCK");
    const char* tmp = std::getenv("FIREBIRD_TMP");
    if (lock && *lock && tmp && *tmp)
        return;
    const std::string base = embedded_engine_folder();
    // Cleared so that, when no call inside own_folder set errno, the message below says EPERM.
    errno = 0;
    if (!own_folder(base)) {
        std::fprintf(stderr, "veltor-admin: cannot use %s for the embedded engine's files (%s)\n",
                     base.c_str(), std::strerror(errno ? errno : EPERM));
        return;
    }
    set_unless_named("FIREBIRD_LOCK", base + "/firebird-lock");
    set_unless_named("FIREBIRD_TMP", base + "/firebird-tmp");
}
