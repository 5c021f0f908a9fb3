/*
 * Creates and drops throwaway Firebird databases for tests by running outside programs:
 * db/make-demo to create one, isql-fb for statements and for the final DROP DATABASE. Server,
 * credentials, data folder and source folder come from environment variables, with fixed
 * fallbacks. Each database file is named from the data folder, the program's executable name, the
 * process id and a per-process counter, so concurrent programs and several objects in one program
 * get different files. Every set-up failure ends in FailSetUp's std::runtime_error.
 * ProgramDatabase keeps one shared instance in a static holder whose destructor drops it when the
 * program exits.
 */
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace veltor::test {

namespace {

// qgetenv gives an empty array both for an unset variable and for one set to nothing, so either
// case takes the fallback.
QString Env(const char* name, const char* fallback) {
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString::fromLatin1(fallback) : QString::fromLocal8Bit(v);
}

QString DataDir() {
    return Env("VELTOR_TEST_DATA_DIR", "/var/lib/firebird/3.0/data");
}

QString ProgramTag() {
    // /proc/self/exe links to the running executable. baseName drops the folders and everything
    // from the first dot. The result is empty when the link cannot be read.
    QString name = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).baseName();
    if (name.isEmpty())
        name = QStringLiteral("test");
    // Example: "ui-test.bin" gives baseName "ui-test", which becomes "ui_test", so the tag is
    // always safe inside a file name.
    return name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
}

// Runs args[0] with the rest as arguments and input on stdin. ISC_USER and ISC_PASSWORD are put in
// the child's environment so the tool can log in without arguments. A failure to start, a crash or
// a nonzero exit fails set-up with the merged output.
void RunChecked(const QStringList& args, const QString& input) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), TestUser());
    env.insert(QStringLiteral("ISC_PASSWORD"), TestPassword());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(args.first(), args.mid(1));
    if (!p.waitForStarted())
        FailSetUp(QStringLiteral("cannot start %1").arg(args.first()));
    p.write(input.toUtf8());
    // Closing stdin gives the child end-of-input, so a tool that reads to the end can finish even
    // with no input.
    p.closeWriteChannel();
    // Waits at most 300000 ms, that is five minutes.
    p.waitForFinished(300000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        FailSetUp(
            QStringLiteral("%1 failed: %2").arg(args.join(' '), QString::fromUtf8(p.readAll())));
}

// The program's database. The holder is made before main, so it goes after
// every static made later, those that hold connections to the database
// included.
struct ProgramDatabaseHolder {
    // Set only once the database and its setup both succeeded. The holder owns it from then on.
    TestDatabase* database = nullptr;
    // The first call's data and setup are kept so that later calls can be checked against them.
    TestData data = TestData::SchemaOnly;
    QString setup;
    ~ProgramDatabaseHolder() { delete database; }
} program_database;

} // namespace

// The new database stays in a unique_ptr until its setup has run. If setup throws, the half-made
// database is destroyed, and therefore dropped, and the holder stays empty, so the next call
// starts afresh.
TestDatabase& ProgramDatabase(TestData data, const QString& setup) {
    ProgramDatabaseHolder& h = program_database;
    if (!h.database) {
        auto made = std::make_unique<TestDatabase>(data);
        if (!setup.isEmpty())
            made->Isql(setup);
        h.data = data;
        h.setup = setup;
        h.database = made.release();
    } else if (h.data != data || h.setup != setup) {
        FailSetUp(QStringLiteral("the program's database was made with other data or setup"));
    }
    return *h.database;
}

QString TestHost() {
    return Env("VELTOR_TEST_HOST", "127.0.0.1");
}
QString TestUser() {
    return Env("VELTOR_TEST_USER", "SYSDBA");
}
QString TestPassword() {
    return Env("VELTOR_TEST_PASSWORD", "tarnwheel");
}
QString SourceDir() {
    return Env("VELTOR_SOURCE_DIR", VELTOR_SOURCE_DIR_DEFAULT);
}

// Credentials go as -user/-password arguments, and the ISC_* variables are removed so that they
// cannot interfere. -ch UTF8 matches the UTF-8 the input is written in. The output is stdout and
// stderr merged.
int RunIsql(const QString& database, const QString& input, QString* output) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"),
            {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"),
             QStringLiteral("UTF8"), QStringLiteral("-user"), TestUser(),
             QStringLiteral("-password"), TestPassword(), database});
    if (!p.waitForStarted())
        return -1;
    p.write(input.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(300000);
    if (output)
        *output = QString::fromUtf8(p.readAll());
    // Returns -1 when isql could not start or did not exit normally; otherwise it returns isql's
    // own exit code.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void FailSetUp(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

TestDatabase::TestDatabase(TestData data) : host_(TestHost()) {
    Create(data, DataDir());
}

TestDatabase::TestDatabase(TestData data, const QString& host, const QString& dataDir)
    : host_(host) {
    Create(data, dataDir);
}

// Example: dataDir "/data", tag "ui_test", pid 4711 and first use of the counter give
// "/data/veltor_test_ui_test_4711_0.fdb". The counter is atomic, so threads creating databases at
// once still get distinct numbers.
void TestDatabase::Create(TestData data, const QString& dataDir) {
    static std::atomic<int> counter{0};
    path_ = QStringLiteral("%1/veltor_test_%2_%3_%4.fdb")
                .arg(dataDir, ProgramTag())
                .arg(::getpid())
                .arg(counter++);
    const QString makeDemo = SourceDir() + QStringLiteral("/db/make-demo");
    QStringList args{makeDemo, ConnectionString()};
    // SchemaOnly and Fixture both have make-demo create empty tables. Only Demo runs it without
    // --empty to load the demo rows. Fixture then adds its own rows from fixture.sql.
    if (data == TestData::SchemaOnly || data == TestData::Fixture)
        args << QStringLiteral("--empty");
    RunChecked(args, QString());
    if (data == TestData::Fixture) {
        QFile f(SourceDir() + QStringLiteral("/tests/support/fixture.sql"));
        if (!f.open(QIODevice::ReadOnly))
            FailSetUp(QStringLiteral("cannot read %1").arg(f.fileName()));
        Isql(QString::fromUtf8(f.readAll()));
    }
}

// A failed drop only prints a warning, so that no exception escapes a destructor during unwinding
// or at exit.
TestDatabase::~TestDatabase() {
    try {
        Drop();
    } catch (const std::exception& e) {
        fprintf(stderr, "warning: test database %s not dropped: %s\n", qPrintable(path_), e.what());
    }
}

QString TestDatabase::ConnectionString() const {
    return host_ + QLatin1Char(':') + path_;
}

QString TestDatabase::Isql(const QString& sql) const {
    QString out;
    const int rc = RunIsql(ConnectionString(), sql, &out);
    if (rc != 0)
        FailSetUp(QStringLiteral("isql failed on %1:\n%2").arg(sql.left(200), out));
    return out;
}

long long TestDatabase::QueryInt(const QString& select) const {
    // "set heading off" removes isql's column header, so the trimmed output should be just the
    // value. For example, "\n   42\n" gives 42. Several rows or a non-number fail set-up.
    const QString out = Isql(QStringLiteral("set heading off;\n") + select + QStringLiteral(";\n"));
    bool ok = false;
    const long long v = out.trimmed().toLongLong(&ok);
    if (!ok)
        FailSetUp(QStringLiteral("not an integer from %1: %2").arg(select, out));
    return v;
}

// dropped_ is set before isql runs, so even a failed drop is not attempted again by the
// destructor.
void TestDatabase::Drop() {
    if (dropped_)
        return;
    dropped_ = true;
    Isql(QStringLiteral("DROP DATABASE;\n"));
}

} // namespace veltor::test
