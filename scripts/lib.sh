# Shared by scripts/run and scripts/test: package installation and the build.
# Sourced, not run.

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

say() { printf '==> %s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

as_root() {
    if [ "$(id -u)" = 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        die "need root to run: $* (install sudo or run as root)"
    fi
}

# What the program needs to build and run, and what its tests need besides.
build_packages=(cmake ninja-build g++ qt6-base-dev libgl-dev firebird-dev libfbclient2
                firebird3.0-server-core firebird3.0-utils)
# The Firebird server binary comes from firebird3.0-server where it is
# installed; elsewhere scripts/test-server takes it out of the package file
# without installing it (installing it would start the machine's service).
test_packages=(libgtest-dev libgmock-dev clang libclang-rt-14-dev lld xvfb xauth ccache)
# What the accessibility tests need besides: a session bus, the AT-SPI
# accessibility bus and registry, and a screen reader's client library.
test_packages+=(dbus-daemon dbus-bin at-spi2-core python3-pyatspi)
# And Qt's GTK platform theme, through which the program takes a desktop's
# dark theme.
test_packages+=(qt6-gtk-platformtheme)
# And the tool that tells a test's X server the desktop's font resolution,
# as a desktop does, for the 2x screen.
test_packages+=(x11-utils)
# What scripts/screenshots needs besides the build: an X server, a way to
# click and type into the program, and the screenshot tool.
screenshot_packages=(xvfb xauth xdotool imagemagick)
# What the benchmarks need besides: Qt's own Firebird driver for the peer.
bench_packages=(libqt6sql6-ibase)
# What scripts/package needs besides the build: the icon renderer, CPack's
# dependency finder and the checks of the package.
package_packages=(librsvg2-bin dpkg-dev file desktop-file-utils appstream lintian)

ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -q </dev/null
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" </dev/null
}

# use_compiler_cache: with VELTOR_CCACHE=1, compiles through ccache where it
# is installed. Off by default: the precompiled headers hold their build
# folder's paths, so only a folder deleted and made again in the same place
# finds its objects in the cache, while an empty cache makes a first build
# about a quarter slower (it hashes each 150 MB header per file). The setting
# counts at a build folder's first configure; settings already in the
# environment win.
use_compiler_cache() {
    [ "${VELTOR_CCACHE:-0}" = 1 ] || return 0
    command -v ccache >/dev/null || return 0
    export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
    export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
    export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root_dir}
    # The included files come from the compiler's own dependency file, not a
    # second run of the preprocessor: with the precompiled headers, the way a
    # build folder made again in the same place finds its objects in the cache
    # (118 of 120 compiles). A clone in another folder finds few: each
    # precompiled header holds its folder's paths.
    export CCACHE_DEPEND=${CCACHE_DEPEND:-true}
}

# The two test trees' options, shared by every script that builds in them so
# that none reconfigures (and rebuilds) a tree another one made.
# ASan's own advice is -O1, and its reports need no more debug information
# than line tables and function names (-g1): together they cut the sanitized
# tree's compile time by about a third. The benchmarks compile in the plain
# tree. Nobody debugs the plain tree's programs, so it spends no compile time
# on debug information.
sanitized_tree_options=(-DVELTOR_SANITIZE=ON -DVELTOR_TESTS=ON -DVELTOR_BENCH=OFF -DVELTOR_LLD=ON
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
plain_tree_options=(-DVELTOR_TESTS=ON -DVELTOR_BENCH=ON -DVELTOR_LLD=ON
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG")

# test_server_dir: the folder of the tests' own Firebird server
# (scripts/test-server).
test_server_dir() {
    echo "${VELTOR_TEST_SERVER_DIR:-$root_dir/build-server}"
}

# start_test_server [--demo]: starts the tests' own Firebird server and stops
# it again when the calling script ends, however it ends.
start_test_server() {
    "$root_dir/scripts/test-server" start "$@"
    trap '"$root_dir/scripts/test-server" stop' EXIT
}

# test_environment: credentials and places the test fixtures use, all of the
# tests' own server (scripts/test-server), and the sanitizers' settings.
# FIREBIRD names that server's folder, so that a client in a test reads its
# firebird.conf: "127.0.0.1:" without a port reaches that server, never the
# machine's own. The client's embedded engine gets lock and temporary
# folders of its own there too: the default (/tmp/firebird) is the machine's
# server's.
# LeakSanitizer looks for pointers in threads' storage too; the storage of a
# library loaded after start (libjpeg, which Qt's image plugin brings in) is
# recorded wrongly by the gcc 12 runtime on this glibc, and reading it crashes
# the leak check's tracer at exit after every test has passed. Without that
# storage as a root, a block kept only there would be reported, never hidden,
# so the check loses nothing.
test_environment() {
    local server
    server=$(test_server_dir)
    eval "$("$root_dir/scripts/test-server" env)"
    mkdir -p "$server/client-lock" "$server/client-tmp"
    export FIREBIRD_LOCK=$server/client-lock
    export FIREBIRD_TMP=$server/client-tmp
    export VELTOR_SOURCE_DIR=$root_dir
    export QT_QPA_PLATFORM=offscreen
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=0
    export LSAN_OPTIONS=suppressions=$root_dir/tests/lsan.supp:print_suppressions=0:use_tls=0
    export UBSAN_OPTIONS=print_stacktrace=1:suppressions=$root_dir/tests/ubsan.supp
}

# machine_server_state: what the tests must leave as it was on the machine's
# own Firebird server: whether its service runs (a server of the firebird
# user; the tests' servers run as whoever runs the tests), a digest of its
# SYSDBA password file (never the password), one of its databases.conf, and
# the names in its data folder. What is not installed shows as absent.
machine_server_state() {
    local conf=/etc/firebird/3.0 data=/var/lib/firebird/3.0/data f
    if ! id firebird >/dev/null 2>&1; then
        echo "service: no firebird user"
    elif pgrep -u firebird -x firebird >/dev/null; then
        echo "service: running"
    else
        echo "service: not running"
    fi
    for f in "$conf/SYSDBA.password" "$conf/databases.conf"; do
        if as_root test -e "$f"; then
            printf '%s %s\n' "$(as_root sha256sum "$f" | cut -d' ' -f1)" "$f"
        else
            printf 'absent %s\n' "$f"
        fi
    done
    if as_root test -d "$data"; then
        as_root find "$data" -mindepth 1 -maxdepth 1 -printf 'data folder: %f\n' | LC_ALL=C sort
    else
        printf 'absent %s\n' "$data"
    fi
}

# build DIR [cmake options...]
build() {
    local dir=$1
    shift
    cmake -S "$root_dir" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir"
}
