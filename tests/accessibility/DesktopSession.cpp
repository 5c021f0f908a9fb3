/*
 * Builds a private desktop for tests that drive the program from outside: an Xvfb server and a
 * session bus, each started as a child process that reports its display number or bus address on
 * its first output line, with the accessibility bus started and switched on before any program
 * runs. All children share one environment, env_, stripped of the caller's display, bus and
 * scaling settings and pointed at a private runtime folder; Run and StartProgram launch with
 * copies of it. StartProgram runs a copy of the program from a prepared folder, ProgramOutput
 * collects its merged output, and the destructor stops the program, then the bus, then the X
 * server.
 */
#include "tests/accessibility/DesktopSession.h"

#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>
#include <stdexcept>

namespace veltor::test {

namespace {

// Reads the first line a starting process writes (a display number, a bus
// address).
QString FirstLine(QProcess& p, const char* what) {
    // Polls up to 100 times for 200 ms each, so a starter gets about twenty seconds; output is
    // appended because the line may arrive in pieces, and polling stops early once the process has
    // exited with nothing left to read.
    QByteArray line;
    for (int i = 0; i < 100 && !line.contains('\n'); ++i) {
        if (!p.waitForReadyRead(200) && p.state() == QProcess::NotRunning)
            break;
        line += p.readAllStandardOutput();
    }
    if (!line.contains('\n'))
        FailSetUp(QStringLiteral("%1 did not start: %2")
                      .arg(QLatin1String(what), QString::fromUtf8(p.readAllStandardError())));
    // Only the text before the first newline counts; for Xvfb with -displayfd 1 that is a bare
    // display number such as 99, which the constructor prefixes with a colon.
    return QString::fromUtf8(line.left(line.indexOf('\n'))).trimmed();
}

void Stop(std::unique_ptr<QProcess>& p) {
    if (!p || p->state() == QProcess::NotRunning)
        return;
    // Asks the process to end first, allowing ten seconds, and kills only one that ignores the
    // request.
    p->terminate();
    if (!p->waitForFinished(10000)) {
        p->kill();
        p->waitForFinished(5000);
    }
}

} // namespace

QString ProgramPath() {
    return QStringLiteral(VELTOR_PROGRAM_PATH);
}

// Returns the missing prerequisites as one comma-separated string, empty when all are present;
// pyatspi counts as present only if python3 imports it and exits normally with code zero within
// thirty seconds.
QString DesktopSession::Missing() {
    QStringList missing;
    for (const char* tool : {"Xvfb", "dbus-daemon", "dbus-send"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    if (!QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
        missing << QStringLiteral("at-spi2-core");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0)
        missing << QStringLiteral("python3-pyatspi");
    if (!QFileInfo::exists(ProgramPath()))
        missing << ProgramPath();
    return missing.join(QStringLiteral(", "));
}

DesktopSession::DesktopSession(const QString& screen, int dpi)
    : env_(QProcessEnvironment::systemEnvironment()) {
    if (!runtime_.isValid())
        FailSetUp(QStringLiteral("no runtime folder"));
    // XDG_RUNTIME_DIR must be accessible to its owner alone under the XDG base directory rules.
    QFile::setPermissions(runtime_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Nothing of the caller's desktop or session may leak in.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                             "AT_SPI_BUS_ADDRESS", "QT_SCALE_FACTOR", "QT_FONT_DPI"})
        env_.remove(QLatin1String(name));
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());

    xserver_ = std::make_unique<QProcess>();
    xserver_->setProcessEnvironment(env_);
    xserver_->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), screen, QStringLiteral("-dpi"), QString::number(dpi),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // DISPLAY is set only after Xvfb reports it, so the bus started next and everything launched
    // later inherit it.
    env_.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + FirstLine(*xserver_, "Xvfb"));

    bus_ = std::make_unique<QProcess>();
    bus_->setProcessEnvironment(env_);
    bus_->start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), FirstLine(*bus_, "dbus-daemon"));

    // The accessibility bus starts on demand; a program looks for it only
    // when it starts, so it is asked for first, and switched on as a
    // screen reader switches it on.
    QString out;
    QString err;
    const QStringList bus = {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                             QStringLiteral("--dest=org.a11y.Bus"),
                             QStringLiteral("/org/a11y/bus")};
    if (Run(QStringLiteral("dbus-send"),
            bus + QStringList{QStringLiteral("org.a11y.Bus.GetAddress")}, 30000, &out, &err) != 0)
        FailSetUp(QStringLiteral("no accessibility bus: ") + err);
    if (Run(QStringLiteral("dbus-send"),
            bus + QStringList{QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                              QStringLiteral("string:org.a11y.Status"),
                              QStringLiteral("string:IsEnabled"),
                              QStringLiteral("variant:boolean:true")},
            30000, &out, &err) != 0)
        FailSetUp(QStringLiteral("accessibility not switched on: ") + err);
}

// The program goes first because it uses both the bus and the display.
DesktopSession::~DesktopSession() {
    Stop(program_);
    Stop(bus_);
    Stop(xserver_);
}

void DesktopSession::StartProgram(const QString& database, const QStringList& extraEnvironment) {
    const QString program = folder_.FilePath(QStringLiteral("veltor-admin"));
    if (!QFile::copy(ProgramPath(), program))
        FailSetUp(QStringLiteral("cannot copy the program to ") + program);
    QFile english(SourceDir() + QStringLiteral("/settings/languages/English.olg"));
    if (!english.open(QIODevice::ReadOnly))
        FailSetUp(QStringLiteral("no English language file"));
    folder_.WriteFile(QStringLiteral("Languages/English.olg"), english.readAll());
    folder_.WriteFile(
        QStringLiteral("options.ini"),
        ProgramOptions(database, TestUser(), TestPassword(), QStringLiteral("English")));

    // A copy of env_, so the program's own settings never reach the tools started through Run.
    QProcessEnvironment env = env_;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A sanitized program's leak report at its end is not this test's subject.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    for (const QString& assignment : extraEnvironment) {
        // Splits at the first '=', so "A=b=c" sets A to "b=c".
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        env.insert(assignment.left(eq), assignment.mid(eq + 1));
    }
    program_ = std::make_unique<QProcess>();
    program_->setProcessEnvironment(env);
    // Merged channels put the program's error output into the stream that ProgramOutput reads.
    program_->setProcessChannelMode(QProcess::MergedChannels);
    program_->setWorkingDirectory(folder_.Path());
    program_->start(program, {});
    if (!program_->waitForStarted(30000))
        FailSetUp(QStringLiteral("the program did not start: ") + program_->errorString());
}

QString DesktopSession::ProgramOutput() {
    // readAll consumes what it returns, so the text is kept in programOutput_ and each call
    // returns everything seen so far.
    if (program_)
        programOutput_ += QString::fromUtf8(program_->readAll());
    return programOutput_;
}

bool DesktopSession::ProgramRunning() const {
    return program_ && program_->state() == QProcess::Running;
}

// Returns the tool's exit code, or -1 when it crashes or outlives timeoutMs; a timed-out tool is
// killed, its partial output is still handed back, and its error text is marked as timed out.
int DesktopSession::Run(const QString& tool, const QStringList& arguments, int timeoutMs,
                        QString* output, QString* error) {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.start(tool, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput());
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError()) + QStringLiteral(" (timed out)");
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    if (error)
        *error = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace veltor::test
