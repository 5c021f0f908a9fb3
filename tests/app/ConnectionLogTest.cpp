// Why the connection at start-up failed: the user sees only the translated
// message and the options dialog, while the path tried and the server's own
// reason go to standard error and to the log in the user's state folder.

#include "tests/app/ShellFixture.h"
#include "tests/support/TestDatabase.h"

#include "app/shell/ConnectionLog.h"

#include <QTemporaryDir>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace veltor::test;

namespace {

// A port on the loopback where no server listens.
int ClosedPort() {
    // The port is left zero, so bind takes any free loopback port and getsockname reads back which
    // one; closing the socket then leaves that port with nothing listening.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        FailSetUp(QStringLiteral("no free port"));
    ::close(s);
    return ntohs(a.sin_port);
}

// What the process writes on standard error meanwhile.
class StandardErrorCapture {
public:
    // Standard error is pointed at a temporary file for as long as the object lives, or until Text
    // is called.
    StandardErrorCapture() {
        if (!file_.open())
            FailSetUp(QStringLiteral("no file for standard error"));
        // Flushed first so text buffered before the capture still goes to the real standard error
        // and not into the file.
        std::fflush(stderr);
        // A duplicate of the original descriptor, kept so Restore can put standard error back.
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { Restore(); }
    // Restores first, so whatever was buffered reaches the file before it is read; the seek is
    // needed because writing through the redirected descriptor leaves the file's position at its
    // end.
    QString Text() {
        Restore();
        file_.seek(0);
        return QString::fromLocal8Bit(file_.readAll());
    }

private:
    void Restore() {
        // A negative saved_ marks standard error as already restored, so the destructor after Text
        // does nothing.
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

class ConnectionLog : public ShellFixture {
protected:
    ConnectionLog() {
        main_frm->SetDatabaseLinkSteps(nullptr); // the real connection steps
        folder.WriteFile("Languages/English.olg",
                         "[WORDS]\n_DB_CONNECTION_ERROR_=Cannot reach the database.\n");
        // The old value is kept for the destructor; the log then lands under the temporary state
        // folder, which LogPath names.
        previous_ = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    }
    ~ConnectionLog() override { qputenv("XDG_STATE_HOME", previous_); }

    QString LogPath() const { return state.filePath("veltor-admin/veltor-admin.log"); }
    // A missing log reads as no lines; SkipEmptyParts drops the empty piece after the final
    // newline, so the count is one per logged line.
    QStringList LogLines() const {
        QFile f(LogPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Starts with these settings; the flow is the specified one throughout.
    void StartWith(const QString& dbName, const QString& password) {
        // Cleared so the checks below see only what this start showed.
        dialogs.messages.clear();
        dialogs.modals.clear();
        folder.WriteFile("options.ini", ProgramOptions(dbName, TestUser(), password, "English"));
        run_startup();
        EXPECT_EQ(dialogs.Texts(), QStringList{"Cannot reach the database."});
        EXPECT_EQ(dialogs.modals, QStringList{"options_frm"});
        EXPECT_TRUE(program_end_requested());
    }

    QTemporaryDir state;
    QByteArray previous_;
};

TEST_F(ConnectionLog, TheLogIsInTheUsersStateFolder) {
    EXPECT_EQ(connection_log_file(), LogPath());
    // A relative value falls back to the home folder's .local/state.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(connection_log_file(),
              QDir::homePath() + "/.local/state/veltor-admin/veltor-admin.log")
        << "only an absolute path counts";
}

TEST_F(ConnectionLog, EachFailureTellsThePathAndTheServersReason) {
    TestDatabase& db = ProgramDatabase(TestData::Fixture);
    struct Case {
        const char* what;
        QString dbName;
        QString password;
        // Part of the server's (or the client library's) own message.
        QString reason;
    };
    // A name beside the real database file, on the same host, that does not exist.
    const QString missing = QFileInfo(db.FilePath()).absolutePath() + "/no-such-veltor-log.fdb";
    const Case cases[] = {
        {"wrong path", TestHost() + ":" + missing, TestPassword(), "No such file or directory"},
        {"wrong password", db.ConnectionString(), "not-the-password",
         "Your user name and password are not defined"},
        {"server down", QStringLiteral("127.0.0.1/%1:%2").arg(ClosedPort()).arg(db.FilePath()),
         TestPassword(), "Unable to complete network request"},
    };
    // The log is appended across the three starts, so after the nth case it must hold n lines.
    int lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so said holds only this start's output.
        StandardErrorCapture err;
        StartWith(c.dbName, c.password);
        const QString said = err.Text();
        const QStringList log = LogLines();
        ASSERT_EQ(log.size(), ++lines) << "one line a failure";
        const QString line = log.last();
        const QString head = "cannot connect to " + c.dbName + " as " + TestUser() + ": ";
        EXPECT_TRUE(line.contains(head)) << line.toStdString();
        EXPECT_TRUE(line.contains(c.reason)) << line.toStdString();
        EXPECT_FALSE(line.contains(c.password)) << "never the password";
        // Standard error must carry the log line from head on; whatever comes before head in the
        // line is not compared.
        EXPECT_TRUE(said.contains(line.mid(line.indexOf(head)))) << said.toStdString();
    }
}

TEST_F(ConnectionLog, AStateFolderThatCannotBeWrittenLeavesTheStartAsItIs) {
    // A file where the folder should be: no user, root included, can make it.
    QTemporaryFile blocker;
    ASSERT_TRUE(blocker.open());
    // A regular file in place of the state folder, so the log's folder cannot be made under it.
    qputenv("XDG_STATE_HOME", QFile::encodeName(blocker.fileName()));
    StandardErrorCapture err;
    // The start still follows the same flow, which StartWith checks; only standard error also
    // tells that the log could not be written.
    StartWith(QStringLiteral("127.0.0.1/%1:/nowhere.fdb").arg(ClosedPort()), TestPassword());
    const QString said = err.Text();
    EXPECT_TRUE(said.contains("cannot connect to")) << said.toStdString();
    EXPECT_TRUE(said.contains("cannot write the log")) << said.toStdString();
}

} // namespace
