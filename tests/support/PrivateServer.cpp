/*
 * Runs a private database server for tests in a temporary folder. The constructor picks a free
 * loopback port and writes the server's configuration. It copies the installed message, plugin and
 * character-set files into the folder and creates a security database with the embedded engine. It
 * then forks the server and waits until the server accepts connections. pid_ tracks the child:
 * zero or less means no server. Start does nothing while one runs, and Stop, Kill and Reap set
 * pid_ back to zero once the child is collected. Freeze and Thaw suspend and resume the child with
 * SIGSTOP and SIGCONT. ProgramServer hands out one shared server, made on first use and deleted
 * with the program's statics.
 */
#include "tests/support/PrivateServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace veltor::test {

namespace {

// The Debian server binary; scripts/test-server names where it found it (a
// copy taken out of the package where the package is not installed).
QByteArray ServerBinary() {
    const QByteArray named = qgetenv("VELTOR_FIREBIRD_SERVER");
    // An unset or empty variable falls back to the installed path.
    return named.isEmpty() ? QByteArrayLiteral("/usr/sbin/firebird") : named;
}
// The folder whose message, plugin and character-set files are copied into each private server's
// folder.
const char* const kInstalled = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

// A port nobody listens on now: the kernel picks one for a socket bound to
// port 0, and the socket is closed again before the server takes it.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    // Binding to port 0, with a zeroed by a{}, lets the kernel choose a port, and getsockname
    // reads the chosen port back into a. A failed socket, bind or getsockname ends setup.
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        FailSetUp(QStringLiteral("no free port for the private server"));
    ::close(s);
    // sin_port is in network byte order, so it is converted before being returned.
    return ntohs(a.sin_port);
}

bool Accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A successful connect means something listens on the port. Each call opens a new socket and
    // closes it.
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

void Copy(const QString& from, const QString& to) {
    // The target is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(to);
    // Resolved first: the installed configuration files are links into /etc,
    // and the server must find real files in its own folder.
    if (!QFile::copy(QFileInfo(from).canonicalFilePath(), to))
        FailSetUp(QStringLiteral("cannot copy %1 to %2").arg(from, to));
}

} // namespace

PrivateServer::PrivateServer() : dir_(QDir::tempPath() + QStringLiteral("/veltor-server-XXXXXX")) {
    // Without a folder nothing else can be set up, so construction stops here before a port is
    // chosen or any file is written.
    if (!dir_.isValid())
        FailSetUp(QStringLiteral("no folder for the private server"));
    // The order is needed: the configuration names the port, and both the security database and
    // the server read that configuration.
    port_ = FreePort();
    WriteConfiguration();
    MakeSecurityDatabase();
    Start();
}

PrivateServer::~PrivateServer() {
    if (pid_ > 0) {
        // Thawed first because a stopped process does not act on SIGTERM until it is continued.
        // Without this, Stop would wait out its whole timeout and then kill.
        Thaw();
        Stop();
    }
}

QString PrivateServer::Host() const {
    return QStringLiteral("127.0.0.1/%1").arg(port_);
}

QString PrivateServer::DataDir() const {
    return dir_.filePath(QStringLiteral("data"));
}

void PrivateServer::WriteConfiguration() {
    QDir root(dir_.path());
    // data is what DataDir returns, lock is the lock folder given to the engine and the server,
    // and intl receives the character-set files below.
    for (const char* sub : {"data", "lock", "intl"})
        root.mkpath(QString::fromLatin1(sub));
    const QString installed = QString::fromLatin1(kInstalled);
    Copy(installed + "/firebird.msg", root.filePath("firebird.msg"));
    Copy(installed + "/plugins.conf", root.filePath("plugins.conf"));
    // The character sets: a real copy, the server loads it from its own folder.
    Copy(installed + "/intl/libfbintl.so", root.filePath("intl/libfbintl.so"));
    Copy(installed + "/intl/fbintl.conf", root.filePath("intl/fbintl.conf"));

    const QString security = root.filePath("security3.fdb");
    QFile conf(root.filePath("firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        FailSetUp(QStringLiteral("cannot write %1").arg(conf.fileName()));
    // The server binds only to loopback on the chosen port and runs as a single process in Super
    // mode. It uses the security database in this folder and may open a database at any path.
    conf.write(QStringLiteral("RemoteServicePort = %1\n"
                              "RemoteBindAddress = 127.0.0.1\n"
                              "ServerMode = Super\n"
                              "SecurityDatabase = %2\n"
                              "UdfAccess = None\n"
                              "DefaultDbCachePages = 256\n"
                              "DatabaseAccess = Full\n")
                   .arg(port_)
                   .arg(security)
                   .toUtf8());
    conf.close();
    QFile aliases(root.filePath("databases.conf"));
    if (!aliases.open(QIODevice::WriteOnly))
        FailSetUp(QStringLiteral("cannot write %1").arg(aliases.fileName()));
    // The alias forbids remote access to the security database, so clients on the port cannot open
    // it.
    aliases.write(
        QStringLiteral("security.db = %1\n{\n\tRemoteAccess = false\n}\n").arg(security).toUtf8());
}

// Made by the embedded engine, with this folder's configuration: the user
// name needs no password there.
void PrivateServer::MakeSecurityDatabase() {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FIREBIRD points the embedded engine at this folder's configuration. The caller's ISC_USER
    // and ISC_PASSWORD are removed so they cannot change the user that isql-fb runs as.
    env.insert(QStringLiteral("FIREBIRD"), dir_.path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir_.filePath(QStringLiteral("lock")));
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"),
            {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    if (!p.waitForStarted())
        FailSetUp(QStringLiteral("cannot start isql-fb"));
    p.write(QStringLiteral("create database '%1';\n"
                           "create or alter user SYSDBA password '%2' using plugin Srp;\n"
                           "commit;\n")
                .arg(dir_.filePath(QStringLiteral("security3.fdb")), TestPassword())
                .toUtf8());
    p.closeWriteChannel();
    // The wait lasts up to one minute. A failed statement is caught both by the exit code and by
    // its text in the merged output.
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAll());
    if (p.exitCode() != 0 || out.contains(QStringLiteral("Statement failed")))
        FailSetUp(QStringLiteral("cannot make the private security database: ") + out);
}

void PrivateServer::Start() {
    // A running server is left as it is.
    if (pid_ > 0)
        return;
    const QByteArray root = QFile::encodeName(dir_.path());
    const QByteArray lock = QFile::encodeName(dir_.filePath(QStringLiteral("lock")));
    const QByteArray port = QByteArray::number(port_);
    const QByteArray log = QFile::encodeName(dir_.filePath(QStringLiteral("server.log")));
    const QByteArray server = ServerBinary();
    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls are allowed.
    std::vector<QByteArray> env;
    // The caller's environment is copied without its FIREBIRD and FIREBIRD_LOCK entries, which are
    // then set to this folder, so the child sees each name once.
    for (char** e = environ; *e; ++e)
        if (qstrncmp(*e, "FIREBIRD=", 9) != 0 && qstrncmp(*e, "FIREBIRD_LOCK=", 14) != 0)
            env.emplace_back(*e);
    env.push_back("FIREBIRD=" + root);
    env.push_back("FIREBIRD_LOCK=" + lock);
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    // execle needs a null-terminated array. envp points into the buffers of env, which the forked
    // child inherits.
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        FailSetUp(QStringLiteral("cannot fork the private server"));
    if (pid == 0) {
        // The server goes when the test program goes, even when it crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended before prctl took effect, the death signal would never come, so the
        // child leaves at once.
        if (::getppid() != parent)
            ::_exit(1);
        // The server's output is appended to server.log, which WaitUntilListening names when the
        // server ends early.
        const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execle(server.constData(), server.constData(), "-p", port.constData(),
                 static_cast<char*>(nullptr), envp.data());
        ::_exit(127);
    }
    pid_ = pid;
    WaitUntilListening();
}

void PrivateServer::WaitUntilListening() {
    // Polls every 50 ms for up to 20 seconds, checking first whether the child has already exited.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // pid_ is cleared before failing so that the destructor does not signal a process that
            // has already been collected.
            pid_ = 0;
            FailSetUp(QStringLiteral("the private server ended at start; see %1/server.log")
                          .arg(dir_.path()));
        }
        if (Accepts(port_))
            return;
        QThread::msleep(50);
    }
    FailSetUp(QStringLiteral("the private server does not listen on port %1").arg(port_));
}

void PrivateServer::Reap(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, which also counts as gone.
        if (r == pid_ || (r < 0 && errno == ECHILD)) {
            pid_ = 0;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = 0;
            return;
        }
        QThread::msleep(20);
    }
}

void PrivateServer::Stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    // Allows up to 15 seconds for an orderly exit, after which Reap kills the child.
    Reap(15000);
}

void PrivateServer::Kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    // SIGKILL cannot be caught, so the shorter wait only covers collecting the child.
    Reap(5000);
}

void PrivateServer::Freeze() {
    // The child stays in pid_ while stopped. Thaw, or the destructor through Thaw, continues it.
    if (pid_ > 0)
        ::kill(pid_, SIGSTOP);
}

void PrivateServer::Thaw() {
    if (pid_ > 0)
        ::kill(pid_, SIGCONT);
}

std::unique_ptr<TestDatabase> PrivateServer::MakeDatabase(TestData data) const {
    // Each call makes a new TestDatabase bound to this server's host and data folder.
    return std::make_unique<TestDatabase>(data, Host(), DataDir());
}

namespace {

// Made before main (see ProgramDatabase): the server goes after every static
// that holds a connection to it.
struct ProgramServerHolder {
    PrivateServer* server = nullptr;
    // Deleting the server at static destruction runs its destructor, which stops the process.
    ~ProgramServerHolder() { delete server; }
} program_server;

} // namespace

PrivateServer& ProgramServer() {
    // Made on first use, so a test program that never asks for the server starts none.
    if (!program_server.server)
        program_server.server = new PrivateServer;
    return *program_server.server;
}

} // namespace veltor::test
