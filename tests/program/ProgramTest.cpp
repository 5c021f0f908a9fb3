// The built program as a user, a script or a package check starts it.

#include "tests/support/TempProgramFolder.h"
#include "tests/support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace veltor::test;

namespace {

// The environment of a terminal or a script without any display: nothing
// tells Qt where to draw.
QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    return env;
}

struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

Outcome RunProgram(const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELTOR_PROGRAM_PATH), arguments);
    Outcome r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

struct CommandLineCase {
    QStringList arguments;
    int code;
    // What standard output and standard error hold (empty: they are empty).
    QString out;
    QString err;
};

TEST(CommandLine, AnswersWithoutADisplayAndNamesAnUnknownOption) {
    const QString version = QStringLiteral("veltor-admin %1\n").arg(VELTOR_VERSION);
    const CommandLineCase cases[] = {
        {{"--help"}, 0, "Usage: veltor-admin [--help | --version]", ""},
        {{"-h"}, 0, "Usage: veltor-admin [--help | --version]", ""},
        {{"--version"}, 0, version, ""},
        {{"--version", "--help"}, 0, "Usage: veltor-admin [--help | --version]", ""},
        {{"--frobnicate"}, 2, "", "veltor-admin: unknown option '--frobnicate'"},
        {{"--help", "-x"}, 2, "", "veltor-admin: unknown option '-x'"},
        {{"some.fdb"}, 2, "", "veltor-admin: unknown option 'some.fdb'"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome r = RunProgram(c.arguments, WithoutDisplay());
        EXPECT_EQ(r.code, c.code);
        if (c.out.isEmpty())
            EXPECT_EQ(r.out, "");
        else
            EXPECT_TRUE(r.out.startsWith(c.out)) << r.out.toStdString();
        if (c.err.isEmpty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
    }
}

TEST(CommandLine, HelpNamesEveryOptionItAccepts) {
    const Outcome r = RunProgram({"--help"}, WithoutDisplay());
    ASSERT_EQ(r.code, 0);
    for (const char* option : {"--help", "-h", "--version"})
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(option))) << option;
    EXPECT_TRUE(r.out.contains("veltor-admin.log")) << "where a failed connection is told";
}

// Files of the engine's lock table for an attached database.
QStringList LockTables(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("fb_lock_*")}, QDir::Files);
}

// The program on a plain file path, as scripts/run starts it: its embedded
// engine keeps its locks in a folder of the program's own, and a server on the
// same machine goes on taking logins meanwhile.
TEST(EmbeddedEngine, KeepsItsLocksApartWhileAServerTakesLogins) {
    TestDatabase& server = ProgramDatabase();
    TempProgramFolder folder;
    QTemporaryDir runtime;
    QTemporaryDir state;
    ASSERT_TRUE(runtime.isValid() && state.isValid());
    const QString database = folder.FilePath("DB/VELTOR.FDB");
    QDir().mkpath(QFileInfo(database).absolutePath());
    {
        // Made by the embedded engine too, in folders of the test's own.
        QProcess make;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD_LOCK", runtime.filePath("make-lock"));
        env.insert("FIREBIRD_TMP", runtime.filePath("make-lock"));
        env.insert("ISC_USER", "SYSDBA");
        env.insert("ISC_PASSWORD", "unused-by-the-embedded-engine");
        QDir().mkpath(runtime.filePath("make-lock"));
        make.setProcessEnvironment(env);
        make.setProcessChannelMode(QProcess::MergedChannels);
        make.start(SourceDir() + "/db/make-demo", {database, "--empty"});
        ASSERT_TRUE(make.waitForFinished(120000));
        ASSERT_EQ(make.exitCode(), 0) << make.readAll().toStdString();
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELTOR_PROGRAM_PATH), folder.FilePath("veltor-admin")));
    QFile english(SourceDir() + "/settings/languages/English.olg");
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    folder.WriteFile("Languages/English.olg", english.readAll());
    folder.WriteFile("options.ini", ProgramOptions(database, "SYSDBA", "any", "English"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("FIREBIRD_LOCK");
    env.remove("FIREBIRD_TMP");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("XDG_STATE_HOME", state.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A sanitized program's leak report at its end is not this test's subject.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(folder.FilePath("veltor-admin"), {});
    ASSERT_TRUE(program.waitForStarted());

    const QString locks = runtime.filePath("veltor-admin/firebird-lock");
    const QDeadlineTimer deadline(90000);
    while (LockTables(locks).isEmpty() && program.state() == QProcess::Running &&
           !deadline.hasExpired())
        program.waitForFinished(200);
    ASSERT_FALSE(LockTables(locks).isEmpty())
        << "no attachment with its locks in " << locks.toStdString() << "\n"
        << program.readAll().toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(locks).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the user's own";
    EXPECT_TRUE(QFileInfo(runtime.filePath("veltor-admin/firebird-tmp")).isDir());

    // The server takes a login and a statement while the program holds its
    // database through the embedded engine.
    EXPECT_EQ(server.QueryInt("select count(*) from rdb$database"), 1);
    EXPECT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();
    EXPECT_TRUE(LockTables(locks).isEmpty()) << "the engine let go of the database at the end";
}

} // namespace
