#include "model/StudentImportReader.h"

#include "fib/FIBDatabase.h"
#include "fib/FIBErrorKinds.h"
#include "fib/FIBQuery.h"
#include "fib/FIBTransaction.h"
#include "fib/fib.h"
#include "model/TestingSql.h"

#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <QThread>

namespace {

void ExecText(TFIBDatabase& database, TFIBTransaction& transaction, const QString& sql) {
    TFIBQuery q;
    q.SetDatabase(&database);
    q.SetTransaction(&transaction);
    q.SetParamCheck(false);
    q.SetSQLText(sql);
    q.ExecQuery();
}

QString MessageOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromLocal8Bit(e.what());
}

const char kSavepoint[] = "VELTOR_IMPORT";
// Another import's write of 30,000 rows takes seconds; without a user to
// cancel, a lock held longer than this is someone else's long transaction.
constexpr qint64 kLockPatienceMs = 60000;
constexpr unsigned long kLockRetryMs = 50;

} // namespace

EImportRowError::EImportRowError(int line, const QString& serverMessage)
    : Exception(QStringLiteral("Line %1: %2").arg(line).arg(serverMessage)), line_(line),
      serverMessage_(serverMessage) {}

TStudentImportReader::TStudentImportReader(TFIBDatabase& database, TFIBTransaction& transaction)
    : database_(database), transaction_(transaction) {}

TImportReference TStudentImportReader::Reference() const {
    if (!transaction_.Active())
        transaction_.StartTransaction();
    TImportReference ref;
    // A query of its own for each text. One query given the second text
    // keeps the first statement aside, and dropping it at the end clears the
    // query's current handle through the place the client library remembers,
    // so the second statement is never freed: the library clears that place
    // again when the connection goes, long after the query and its stack
    // frame are gone, and a lost connection during a later write broke the
    // write's own query that way.
    TFIBQuery faculties;
    faculties.SetDatabase(&database_);
    faculties.SetTransaction(&transaction_);
    faculties.SetSQLText(QStringLiteral("SELECT F_ID, NAZVA, KNAZVA FROM FAKULTET"));
    // The first row comes with the execution.
    for (faculties.ExecQuery(); !faculties.Eof(); faculties.Next())
        ref.AddFaculty({faculties.Fields(0).AsInteger(), faculties.Fields(1).AsWideString(),
                        faculties.Fields(2).AsWideString()});
    faculties.Close();
    TFIBQuery students;
    students.SetDatabase(&database_);
    students.SetTransaction(&transaction_);
    students.SetSQLText(
        QStringLiteral("SELECT F_ID, FAMILIYA, IMYA, OTCHESTVO, GRUPA FROM STUDENT"));
    for (students.ExecQuery(); !students.Eof(); students.Next())
        ref.AddStudent(students.Fields(0).AsInteger(), students.Fields(1).AsWideString(),
                       students.Fields(2).AsWideString(), students.Fields(3).AsWideString(),
                       students.Fields(4).AsWideString());
    students.Close();
    return ref;
}

std::optional<TImportWritten> TStudentImportReader::Write(std::vector<TImportRow>& rows,
                                                          const TImportCheck& check,
                                                          const TImportProgress& progress,
                                                          int progressEvery) const {
    TImportWritten result;
    QSet<int> faculties;
    for (const TImportRow& row : rows)
        if (row.Good())
            faculties.insert(row.facultyId);
    if (faculties.isEmpty())
        return result;
    if (!transaction_.Active())
        transaction_.StartTransaction();
    ExecText(database_, transaction_,
             QStringLiteral("SAVEPOINT %1").arg(QLatin1String(kSavepoint)));
    const auto takeBack = [&]() noexcept {
        try {
            ExecText(database_, transaction_,
                     QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(QLatin1String(kSavepoint)));
        } catch (...) {
            // The connection is gone and the server took back the whole
            // transaction already.
        }
    };

    // Two imports of one file must not both find its students missing: the
    // first to lock the faculties writes, the second waits for its commit
    // and then, reading committed rows, finds them there. The transaction
    // does not wait on a lock, so the wait is a retry, stoppable by the user.
    QStringList ids;
    for (const int id : std::as_const(faculties))
        ids << QString::number(id);
    const QString lockSql = QStringLiteral("SELECT F_ID FROM FAKULTET WHERE F_ID IN (%1) WITH LOCK")
                                .arg(ids.join(u','));
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            TFIBQuery lock;
            lock.SetDatabase(&database_);
            lock.SetTransaction(&transaction_);
            lock.SetSQLText(lockSql);
            // Each row is locked as it is fetched.
            for (lock.ExecQuery(); !lock.Eof(); lock.Next()) {
            }
            lock.Close();
            break;
        } catch (const EFIBError& e) {
            if (!IsRowConflict(e) || (!progress && waited.elapsed() > kLockPatienceMs)) {
                takeBack();
                throw;
            }
        }
        if (progress && !progress(0)) {
            takeBack();
            return std::nullopt;
        }
        QThread::msleep(kLockRetryMs);
    }

    int good = 0;
    try {
        result.skippedAtWrite = RecheckImportRows(rows, check(Reference()));
        for (const TImportRow& row : rows)
            good += row.Good();
    } catch (...) {
        takeBack();
        throw;
    }
    if (good == 0) {
        takeBack();
        return result;
    }

    int written = 0;
    const TImportRow* current = nullptr;
    try {
        // One generator call for the whole block: the keys are those that
        // as many single draws would have given.
        const int64_t last =
            database_.GeneratorValue(QStringLiteral("GEN_STUDENT_ID"), good, &transaction_);
        int64_t key = last - good + 1;
        TFIBQuery insert;
        insert.SetDatabase(&database_);
        insert.SetTransaction(&transaction_);
        insert.SetSQL(StudentStatements().InsertSQL);
        insert.Prepare();
        TFIBXSQLVAR& sId = insert.ParamByName(QStringLiteral("S_ID"));
        TFIBXSQLVAR& lastName = insert.ParamByName(QStringLiteral("FAMILIYA"));
        TFIBXSQLVAR& firstName = insert.ParamByName(QStringLiteral("IMYA"));
        TFIBXSQLVAR& patronymic = insert.ParamByName(QStringLiteral("OTCHESTVO"));
        TFIBXSQLVAR& faculty = insert.ParamByName(QStringLiteral("MAS_F_ID"));
        TFIBXSQLVAR& course = insert.ParamByName(QStringLiteral("KURS"));
        TFIBXSQLVAR& group = insert.ParamByName(QStringLiteral("GRUPA"));
        const auto setText = [](TFIBXSQLVAR& param, const QString& text) {
            if (text.isEmpty())
                param.SetIsNull(true); // as the grid stores an emptied text
            else
                param.SetAsWideString(text);
        };
        for (const TImportRow& row : rows) {
            if (!row.Good())
                continue;
            current = &row;
            sId.SetAsInt64(key++);
            setText(lastName, row.lastName);
            setText(firstName, row.firstName);
            setText(patronymic, row.patronymic);
            faculty.SetAsInteger(row.facultyId);
            if (row.course)
                course.SetAsInteger(*row.course);
            else
                course.SetIsNull(true);
            setText(group, row.group);
            insert.ExecQuery();
            ++written;
            if (progress && (written % progressEvery == 0 || written == good) &&
                !progress(written)) {
                current = nullptr;
                takeBack();
                return std::nullopt;
            }
        }
        current = nullptr;
    } catch (const std::exception& e) {
        takeBack();
        if (current)
            throw EImportRowError(current->line, MessageOf(e));
        throw;
    }
    ExecText(database_, transaction_,
             QStringLiteral("RELEASE SAVEPOINT %1").arg(QLatin1String(kSavepoint)));
    result.written = written;
    return result;
}
