/*
 * Holds the settings the fetch benchmarks share, read from the arguments and the environment with
 * fixed fallbacks, and the bare fetch loop that sets the floor. That loop prepares the statement
 * on a handle of its own and describes the columns into an XSQLDA sized to the count the server
 * reports. It then points each column at its own buffer and times execute and every fetch, adding
 * up the bytes each row takes on the wire. PrepareProgramFolder writes the options file and copies
 * the language files, so a run can open the real main window against the benchmark database.
 */
#include "bare_fetch.h"

#include "model/TestingModel.h"
#include "model/TestingSql.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// An unset variable and an empty one both give fallback.
QString Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return QString::fromLocal8Bit(v && *v ? v : fallback);
}

// The select as the results dataset sends it: every line followed by CR LF.
const QByteArray& ResultsSelectText() {
    // Built once on first use, with each line converted to Latin-1. kResultsSelect points into
    // this static array, so the pointer stays valid for the whole run.
    static const QByteArray text = [] {
        QByteArray t;
        for (const QString& line : ResultatStatements().SelectSQL)
            t += line.toLatin1() + "\r\n";
        return t;
    }();
    return text;
}

} // namespace

const char* const kResultsSelect = ResultsSelectText().constData();

QString BenchDatabaseName(int argc, char** argv) {
    return argc > 1 ? QString::fromLocal8Bit(argv[1])
                    : QStringLiteral("127.0.0.1:/var/lib/firebird/3.0/data/veltor-bench.fdb");
}

QString BenchUser() {
    return Env("ISC_USER", "SYSDBA");
}

int BenchServerPort(const QString& database) {
    const qsizetype colon = database.indexOf(u':', 2);
    const QString host = colon < 0 ? QString() : database.left(colon);
    const qsizetype slash = host.indexOf(u'/');
    bool ok = false;
    const int port = slash < 0 ? 0 : host.mid(slash + 1).toInt(&ok);
    // A port that does not parse, or is 0 or negative, also gives 3050.
    return ok && port > 0 ? port : 3050;
}

QString BenchPassword() {
    return Env("ISC_PASSWORD", "tarnwheel");
}

// The database and transaction come from the testing model's configuration. Only the name is set
// here, and the user and password are appended to its parameters.
TBenchConnection::TBenchConnection(const QString& database) {
    const TModelConnection c = TTestingModel::MakeConnection(root);
    db = c.DataBase;
    tr = c.Transaction;
    db->SetDBName(database);
    db->SetDBParams(db->DBParams() + QStringList{QStringLiteral("user_name=") + BenchUser(),
                                                 QStringLiteral("password=") + BenchPassword()});
}

double FetchBare(TFIBDatabase& db, TFIBTransaction& tr, const char* select, TBareFetch* result,
                 long maxRows) {
    IIBClientLibrary& lib = db.ClientLibrary();
    ISC_STATUS_ARRAY sv{};
    isc_stmt_handle stmt = 0;
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s failed (%ld)\n", what, static_cast<long>(sv[1]));
        std::exit(2);
    };
    if (lib.isc_dsql_alloc_statement2(sv, db.Handle(), &stmt))
        fail("isc_dsql_alloc_statement2");
    // The prepare described into a one-column area only to learn sqld, the real column count. The
    // area is rebuilt at that size, zeroed, and described again.
    std::vector<char> memory(XSQLDA_LENGTH(1));
    auto* da = reinterpret_cast<XSQLDA*>(memory.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 1;
    if (lib.isc_dsql_prepare(sv, tr.Handle(), &stmt, 0, select, 3, da))
        fail("isc_dsql_prepare");
    const int n = da->sqld;
    memory.assign(XSQLDA_LENGTH(n), 0);
    da = reinterpret_cast<XSQLDA*>(memory.data());
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(n);
    if (lib.isc_dsql_describe(sv, &stmt, 3, da))
        fail("isc_dsql_describe");
    std::vector<std::vector<char>> buffers(n);
    std::vector<ISC_SHORT> indicators(n);
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        const int type = v.sqltype & ~1;
        // A VARCHAR buffer holds a two-byte length before its data. Other types get sqllen bytes,
        // but never fewer than 8.
        buffers[i].resize(type == SQL_VARYING ? v.sqllen + 2 : std::max<int>(v.sqllen, 8));
        v.sqldata = buffers[i].data();
        // The library writes -1 to a column's indicator when that column is NULL in the fetched
        // row.
        v.sqlind = &indicators[i];
    }
    // Adding up the wire size costs a few additions per row, nothing beside
    // a fetch call.
    QElapsedTimer timer;
    // Timing starts here, so allocation, prepare and describe are not counted.
    timer.start();
    if (lib.isc_dsql_execute(sv, tr.Handle(), &stmt, 3, nullptr))
        fail("isc_dsql_execute");
    long count = 0;
    long long wire = 0;
    ISC_STATUS status = 0;
    // A negative maxRows means no limit. The limit is checked before each fetch, so no row beyond
    // maxRows is fetched.
    while ((maxRows < 0 || count < maxRows) &&
           (status = lib.isc_dsql_fetch(sv, &stmt, 3, da)) == 0) {
        ++count;
        for (int i = 0; i < n; ++i) {
            const XSQLVAR& v = da->sqlvar[i];
            const bool nullable = v.sqltype & 1;
            // A nullable column counts its two-byte indicator even when NULL, but a NULL sends no
            // data. For example, a nullable VARCHAR holding 5 bytes counts 2 + 2 + 5 = 9.
            if (nullable)
                wire += 2;
            if (nullable && indicators[i] == -1)
                continue;
            wire += (v.sqltype & ~1) == SQL_VARYING
                        ? 2 + *reinterpret_cast<const ISC_SHORT*>(v.sqldata)
                        : v.sqllen;
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // A fetch returns 100 at the end of the cursor. Status stays 0 when maxRows ended the loop, so
    // both count as success.
    if (status != 0 && status != 100)
        fail("isc_dsql_fetch");
    lib.isc_dsql_free_statement(sv, &stmt, DSQL_drop);
    result->Rows = count;
    // With no rows the average is 0 instead of a division by zero.
    result->WireBytesPerRow = count ? static_cast<double>(wire) / count : 0;
    return seconds;
}

// Fetches every row, since maxRows takes its default of -1.
double FetchBare(TFIBDatabase& db, TFIBTransaction& tr, const char* select, long* rows) {
    TBareFetch result;
    const double seconds = FetchBare(db, tr, select, &result);
    *rows = result.Rows;
    return seconds;
}

bool PrepareProgramFolder(const QString& folder, const QString& database) {
    const QString ini = QStringLiteral("[General]\nLanguage=English\nSave_Forms_Position=0\n"
                                       "[Main_Form]\nX=0\nY=0\n"
                                       "[DataBase]\nDBName=%1\nUserName=%2\nUserPass=%3\n")
                            .arg(database, BenchUser(), BenchPassword());
    const QByteArray data = ini.toUtf8();
    QFile file(folder + QStringLiteral("/options.ini"));
    // A failed open and a short write both count as failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    const QDir languages(QStringLiteral(VELTOR_LANGUAGES_DIR));
    // mkpath also succeeds when the folder already exists.
    if (!QDir(folder).mkpath(QStringLiteral("Languages")))
        return false;
    // Only *.olg files directly in the languages directory are copied. QFile::copy does not
    // overwrite, so a file of the same name already in the folder makes this return false.
    for (const QString& name : languages.entryList({QStringLiteral("*.olg")}, QDir::Files))
        if (!QFile::copy(languages.filePath(name), folder + QStringLiteral("/Languages/") + name))
            return false;
    return true;
}
