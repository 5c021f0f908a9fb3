// Bringing 30,000 students in from CSV, against a bare loop of the same rows:
//  1. the whole import (the file read, the faculties and students read for
//     the check, every row checked, the good rows written with the grid's
//     insert statement) against a bare prepared INSERT of the same rows'
//     values, already in the connection's character set, keys drawn in one
//     generator call as the import draws them;
//  2. the import dialog's preview of the file: read, checked and shown;
//  3. the peak resident memory the import adds.
// Every insert is rolled back.
//
//   import_bench [host:database] [rows] [--runs N]
//   (default: the local veltor-edit-bench.fdb; create it with
//    db/make-demo 127.0.0.1:/var/lib/firebird/3.0/data/veltor-edit-bench.fdb)
// User and password come from ISC_USER / ISC_PASSWORD (SYSDBA / tarnwheel).
// Output: figures.h.

#include "app/import/StudentImportWindow.h"
#include "bare_fetch.h"
#include "base/TextCodec.h"
#include "fib/FIBDatabase.h"
#include "fib/FIBQuery.h"
#include "fib/FIBTransaction.h"
#include "figures.h"
#include "model/StudentImportReader.h"
#include "settings/Language.h"
#include "settings/ProgramState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Prints the message and ends the whole benchmark at once with exit status 2, so no figure is ever
// printed from a half-finished run.
[[noreturn]] void Fail(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(2);
}

// Reports the step that failed with sv[1], the first error code of the client library's status
// vector (sv[0] is its argument tag).
[[noreturn]] void Fail(const char* what, const ISC_STATUS* sv) {
    Fail(QStringLiteral("%1 failed (%2)").arg(QLatin1String(what)).arg(sv[1]));
}

// Returns a /proc/self/status entry in bytes, or 0 when no line starts with "key:". For example,
// "VmRSS:   123456 kB" gives 123456 * 1024: atoll skips the spaces and stops at " kB".
long long StatusBytes(const char* key) {
    // Reopened on every call so that each reading is fresh.
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(key) + ':';
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::atoll(line.c_str() + prefix.size()) * 1024;
    return 0;
}

// Writing "5" to clear_refs makes the Linux kernel reset the peak resident size (VmHWM) to the
// current one, so a later VmHWM reading counts only what happened after this call.
void ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The client library alone: INSERT prepared once, its parameters described
// by the server and filled in place.
class BareInsert {
public:
    // Prepares the INSERT once and binds seven parameter slots to buffers owned by this object.
    // Int and Text then only overwrite those buffers before each Execute, so the loop sends no
    // statement text and makes no allocation.
    BareInsert(TFIBDatabase& db, TFIBTransaction& tr) : lib_(db.ClientLibrary()), tr_(tr) {
        static const char sql[] = "INSERT INTO STUDENT(S_ID, FAMILIYA, IMYA, OTCHESTVO, F_ID, "
                                  "KURS, GRUPA) VALUES(?, ?, ?, ?, ?, ?, ?)";
        if (lib_.isc_dsql_alloc_statement2(sv_, db.Handle(), &stmt_))
            Fail("isc_dsql_alloc_statement2", sv_);
        // Dialect 3, and no output descriptor, because an INSERT returns no columns.
        if (lib_.isc_dsql_prepare(sv_, tr_.Handle(), &stmt_, 0, sql, 3, nullptr))
            Fail("isc_dsql_prepare", sv_);
        // XSQLDA_LENGTH(7) sizes the header plus seven XSQLVARs. The zero fill leaves every field
        // that describe_bind does not set at zero.
        memory_.assign(XSQLDA_LENGTH(7), 0);
        da_ = reinterpret_cast<XSQLDA*>(memory_.data());
        da_->version = SQLDA_VERSION1;
        da_->sqln = 7;
        // The server fills in each parameter's declared type. Int and Text then replace sqltype
        // and sqllen with what they actually send, and the server converts the value.
        if (lib_.isc_dsql_describe_bind(sv_, &stmt_, 3, da_))
            Fail("isc_dsql_describe_bind", sv_);
        for (int i = 0; i < 7; ++i) {
            // Int writes 4 bytes and Text writes text.size() bytes into these fixed 64-byte
            // buffers.
            buffers_[i].resize(64);
            da_->sqlvar[i].sqldata = buffers_[i].data();
            da_->sqlvar[i].sqlind = &nulls_[i];
        }
    }
    // DSQL_drop frees the statement on the server. This runs at the end of BareOnce's inner block,
    // before the rollback.
    ~BareInsert() { lib_.isc_dsql_free_statement(sv_, &stmt_, DSQL_drop); }

    // The low bit of sqltype marks the slot as nullable, so the library reads sqlind. A 0 there
    // sends the value.
    void Int(int i, int32_t value) {
        XSQLVAR& v = da_->sqlvar[i];
        v.sqltype = SQL_LONG | 1;
        v.sqllen = 4;
        std::memcpy(v.sqldata, &value, 4);
        nulls_[i] = 0;
    }
    // Sent as fixed-length SQL_TEXT of exactly the encoded byte count, with no conversion on the
    // client. An empty text is sent as NULL (indicator -1), not as ''.
    void Text(int i, const QByteArray& text) {
        XSQLVAR& v = da_->sqlvar[i];
        v.sqltype = SQL_TEXT | 1;
        v.sqllen = static_cast<ISC_SHORT>(text.size());
        std::memcpy(v.sqldata, text.constData(), text.size());
        nulls_[i] = text.isEmpty() ? -1 : 0;
    }
    // Any failure ends the process through Fail, so a bare figure always stands for every row
    // inserted.
    void Execute() {
        if (lib_.isc_dsql_execute(sv_, tr_.Handle(), &stmt_, 3, da_))
            Fail("isc_dsql_execute", sv_);
    }

private:
    IIBClientLibrary& lib_;
    TFIBTransaction& tr_;
    isc_stmt_handle stmt_ = 0;
    ISC_STATUS_ARRAY sv_{};
    std::vector<char> memory_;
    XSQLDA* da_ = nullptr;
    // One buffer per parameter. da_'s sqldata pointers stay valid because these vectors are never
    // resized after the constructor.
    std::vector<char> buffers_[7];
    ISC_SHORT nulls_[7] = {};
};

// Values already encoded by EncodeText in main, so the timed loop does no character conversion,
// just as the comparison requires.
struct BareRow {
    QByteArray last, first, patronymic, group;
    int32_t faculty;
    int32_t course;
};

// A registrar's file: every faculty by name in turn, six years, groups.
QByteArray MakeFile(const std::vector<TImportFaculty>& faculties, int rows) {
    // A UTF-8 byte order mark, then a semicolon-separated header and CRLF line ends, like the file
    // a registrar would export.
    QByteArray out("\xEF\xBB\xBF"
                   "Прізвище;Ім’я;По батькові;Курс;Група;Факультет\r\n");
    for (int i = 0; i < rows; ++i) {
        // Row i takes faculty i mod the faculty count, course 1 + i mod 6 and group i mod 40. For
        // example, with 3 faculties row 7 is Імпортенко7, course 2, ГР-7, second faculty. main
        // stops before this when there are no faculties, so the modulo never divides by zero.
        const TImportFaculty& f = faculties[i % faculties.size()];
        const QString line = QStringLiteral("Імпортенко%1;Олена;Петрівна;%2;ГР-%3;%4\r\n")
                                 .arg(i)
                                 .arg(1 + i % 6)
                                 .arg(i % 40)
                                 .arg(f.name);
        out += line.toUtf8();
    }
    return out;
}

// Times everything the import does for one file: read, reference lookup, column guess, check and
// write. It rolls back afterwards, so every call inserts the same surnames into an unchanged
// table.
double ImportOnce(TFIBDatabase& db, TFIBTransaction& tr, const QString& path, int expected) {
    // The dialog's run in main may leave the transaction open, so it is started only when needed.
    if (!tr.Active())
        tr.StartTransaction();
    QElapsedTimer timer;
    timer.start();
    const TCsvTable table = ReadCsvFile(path);
    const TStudentImportReader reader(db, tr);
    const TImportReference reference = reader.Reference();
    // Columns are guessed from the file's first record, which MakeFile always writes as the
    // header.
    const std::vector<TImportColumn> mapping = GuessImportColumns(table.records.first());
    std::vector<TImportRow> rows = CheckImportRows(table, mapping, reference, std::nullopt);
    const std::optional<TImportWritten> written =
        reader.Write(rows, [&](const TImportReference& fresh) {
            return CheckImportRows(table, mapping, fresh, std::nullopt);
        });
    const double seconds = timer.nsecsElapsed() / 1e9;
    // A write that was refused (no result) reports -1. Any count other than every row also ends
    // the benchmark, so a timing is never taken from a partial import.
    if (!written || written->written != expected)
        Fail(QStringLiteral("the import wrote %1 of %2 rows")
                 .arg(written ? written->written : -1)
                 .arg(expected));
    // Outside the timed span, as in BareOnce.
    tr.Rollback();
    return seconds;
}

// Starts the transaction unconditionally, so the caller must leave it inactive. main's loop
// ensures this by rolling back after the dialog.
double BareOnce(TFIBDatabase& db, TFIBTransaction& tr, const std::vector<BareRow>& rows) {
    tr.StartTransaction();
    QElapsedTimer timer;
    timer.start();
    {
        // One generator call reserves every key, as the import draws them. The keys then run from
        // last − n + 1 up to last: for example, a returned 31000 with 30000 rows gives 1001 to
        // 31000.
        const int64_t last = db.GeneratorValue(QStringLiteral("GEN_STUDENT_ID"),
                                               static_cast<int64_t>(rows.size()), &tr);
        int32_t key = static_cast<int32_t>(last - static_cast<int64_t>(rows.size()) + 1);
        // Scoped so that the statement is dropped inside the timed span and before the rollback.
        BareInsert insert(db, tr);
        for (const BareRow& r : rows) {
            insert.Int(0, key++);
            insert.Text(1, r.last);
            insert.Text(2, r.first);
            insert.Text(3, r.patronymic);
            insert.Int(4, r.faculty);
            insert.Int(5, r.course);
            insert.Text(6, r.group);
            insert.Execute();
        }
    }
    // The clock stops before the rollback, so only the inserts and the statement's preparation and
    // drop are counted.
    const double seconds = timer.nsecsElapsed() / 1e9;
    tr.Rollback();
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    // Takes "--runs N" out of argv before QApplication and the positional arguments see it; the
    // default is 3 runs.
    const int runs = TakeRunsOption(argc, argv, 3);
    QApplication app(argc, argv);
    const QString database =
        argc > 1 ? QString::fromLocal8Bit(argv[1])
                 : QStringLiteral("127.0.0.1:/var/lib/firebird/3.0/data/veltor-edit-bench.fdb");
    // A row count that is not a number gives 0 rows from atoi.
    const int count = argc > 2 ? std::atoi(argv[2]) : 30000;

    // A program folder for the dialog's captions and remembered mapping.
    QTemporaryDir folder;
    // The dialog reads its captions and remembered mapping relative to program_folder, so a
    // throwaway folder with copies of every .olg file keeps the benchmark's settings apart from
    // any real ones.
    QDir(folder.path()).mkdir(QStringLiteral("Languages"));
    const QDir languages(QStringLiteral(VELTOR_LANGUAGES_DIR));
    for (const QString& name : languages.entryList({QStringLiteral("*.olg")}, QDir::Files))
        QFile::copy(languages.filePath(name), folder.filePath(QStringLiteral("Languages/") + name));
    // The trailing slash is part of the value; the program appends file names to it directly.
    program_folder = folder.path() + u'/';
    if (!use_language(QStringLiteral("English")))
        Fail(QStringLiteral("no language file in %1").arg(program_folder));

    TBenchConnection c(database);
    // Faculties are read once, untimed, in their own committed transaction. Their ids feed the
    // bare rows and their names feed the CSV.
    c.db->SetConnected(true);
    c.tr->StartTransaction();
    std::vector<TImportFaculty> faculties;
    {
        TFIBQuery q;
        q.SetDatabase(c.db);
        q.SetTransaction(c.tr);
        q.SetSQLText(QStringLiteral("SELECT F_ID, NAZVA, KNAZVA FROM FAKULTET"));
        for (q.ExecQuery(); !q.Eof(); q.Next())
            faculties.push_back(
                {q.Fields(0).AsInteger(), q.Fields(1).AsWideString(), q.Fields(2).AsWideString()});
    }
    c.tr->Commit();
    // Without a faculty, MakeFile and the bare rows would take a modulo by zero.
    if (faculties.empty())
        Fail(QStringLiteral("the database has no faculty"));
    const QString path = folder.filePath(QStringLiteral("students.csv"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(MakeFile(faculties, count)) < 0)
            Fail(QStringLiteral("cannot write %1").arg(path));
    }
    // The same surname, name, patronymic, group, faculty and course as each CSV row, encoded
    // before any timing.
    std::vector<BareRow> bare;
    for (int i = 0; i < count; ++i)
        bare.push_back({EncodeText(QStringLiteral("Імпортенко%1").arg(i)),
                        EncodeText(QStringLiteral("Олена")), EncodeText(QStringLiteral("Петрівна")),
                        EncodeText(QStringLiteral("ГР-%1").arg(i % 40)),
                        faculties[i % faculties.size()].id, 1 + i % 6});

    TFigures figures;
    // Memory first, while the process has not yet held the rows.
    {
        // Measured before any timed run, so the baseline RSS does not already include rows held by
        // an earlier import. The figure is the new peak minus that baseline, in MB.
        const long long before = StatusBytes("VmRSS");
        ResetPeakResident();
        ImportOnce(*c.db, *c.tr, path, count);
        figures.Add("import_peak_rss_increase", "MB",
                    static_cast<double>(StatusBytes("VmHWM") - before) / (1024.0 * 1024.0));
    }
    for (int run = 0; run < runs; ++run) {
        // Each against the bare loop measured moments apart.
        const double bareCpu = ProcessCpuMs();
        const double bareSeconds = BareOnce(*c.db, *c.tr, bare);
        const double oursCpu = ProcessCpuMs();
        const double ours = ImportOnce(*c.db, *c.tr, path, count);
        const double endCpu = ProcessCpuMs();
        figures.Add("bare_inserts", "s", bareSeconds);
        figures.Add("import_check_and_write", "s", ours);
        // Above 1 means the import is slower than the bare loop by that factor.
        figures.Add("import_vs_bare", "ratio", ours / bareSeconds);
        // What the client process spends; the rest is the server's work.
        figures.Add("bare_inserts_cpu", "ms", oursCpu - bareCpu);
        figures.Add("import_cpu", "ms", endCpu - oursCpu);

        // The preview time covers building and showing the dialog, opening and checking the file,
        // one forced repaint and the events it caused. The row count is checked after the time is
        // taken.
        QElapsedTimer timer;
        timer.start();
        {
            TStudentImportWindow dialog(nullptr, *c.db, *c.tr, std::nullopt);
            dialog.show();
            if (!dialog.OpenFile(path))
                Fail(QStringLiteral("the dialog refused %1").arg(path));
            dialog.Preview()->viewport()->repaint();
            QCoreApplication::processEvents();
            figures.Add("import_preview", "ms", timer.nsecsElapsed() / 1e6);
            if (dialog.Preview()->model()->rowCount() != count)
                Fail(QStringLiteral("the preview shows %1 rows")
                         .arg(dialog.Preview()->model()->rowCount()));
        }
        // The dialog may leave the shared transaction open. The next BareOnce starts it
        // unconditionally, so it must be closed here.
        if (c.tr->Active())
            c.tr->Rollback();
    }
    std::printf("# import_bench: %d students from CSV checked and written, against a bare "
                "prepared INSERT of the same rows\n",
                count);
    figures.Print();
    return 0;
}
