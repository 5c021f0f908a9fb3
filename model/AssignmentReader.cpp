#include "model/AssignmentReader.h"

#include "dataset/FIBDataSet.h"
#include "dataset/PostJournal.h"
#include "fib/FIBErrorKinds.h"
#include "fib/fib.h"

TAssignmentReader::TAssignmentReader(TFIBCustomDataSet& scratch) : dataset_(scratch) {}

QString TAssignmentReader::Quoted(const QString& value) {
    QString quoted = value;
    return quoted.replace(QLatin1Char('\''), QLatin1String("''"));
}

void TAssignmentReader::Run(const QString& sql) {
    dataset_.Close();
    dataset_.SetSelectSQLText(sql);
    dataset_.Open();
}

QStringList TAssignmentReader::ReadCounted(const QString& field, const TOpened& opened) {
    if (opened)
        opened();
    QStringList values;
    dataset_.First();
    TField* column = dataset_.FieldByName(field);
    // As many rows as the server counts for the select; a count that grew
    // since the select was opened (another user's commit) must not repeat
    // the last row.
    const int n = dataset_.CountRecordsOnServer();
    for (int i = 0; i < n && !dataset_.AtEnd(); ++i) {
        values << column->AsString();
        dataset_.Next();
    }
    dataset_.Close();
    return values;
}

QStringList TAssignmentReader::ReadAll(const QString& field) {
    // Which items are linked needs no count: the rows themselves say it.
    QStringList values;
    dataset_.First();
    TField* column = dataset_.FieldByName(field);
    for (; !dataset_.AtEnd(); dataset_.Next())
        values << column->AsString();
    dataset_.Close();
    return values;
}

QStringList TAssignmentReader::FacultyNames(const TOpened& opened) {
    Run(QStringLiteral("SELECT NAZVA FROM FAKULTET ORDER BY NAZVA"));
    return ReadCounted(QStringLiteral("NAZVA"), opened);
}

QStringList TAssignmentReader::LinkedFaculties(const QString& discipline) {
    Run(QStringLiteral("SELECT DISTINCT FAKULTET.nazva FROM D_F_K INNER JOIN FAKULTET ON "
                       "D_F_K.F_ID=FAKULTET.F_ID where D_ID='") +
        Quoted(discipline) + QStringLiteral("' ORDER BY FAKULTET.nazva"));
    return ReadAll(QStringLiteral("NAZVA"));
}

QStringList TAssignmentReader::Courses(const QString& faculty, const TOpened& opened) {
    Run(QStringLiteral("SELECT DISTINCT KURS FROM STUDENT INNER JOIN FAKULTET ON "
                       "STUDENT.F_ID=FAKULTET.F_ID WHERE FAKULTET.nazva = '") +
        Quoted(faculty) + QStringLiteral("' ORDER BY KURS"));
    return ReadCounted(QStringLiteral("KURS"), opened);
}

QStringList TAssignmentReader::LinkedCourses(const QString& discipline, const QString& faculty) {
    Run(QStringLiteral("SELECT KURS FROM D_F_K INNER JOIN FAKULTET ON "
                       "D_F_K.F_ID=FAKULTET.F_ID "
                       "where D_ID='") +
        Quoted(discipline) + QStringLiteral("' AND FAKULTET.NAZVA='") + Quoted(faculty) +
        QStringLiteral("' ORDER BY FAKULTET.nazva"));
    return ReadAll(QStringLiteral("KURS"));
}

QString TAssignmentReader::FacultyKey(const QString& faculty) {
    Run(QStringLiteral("select F_ID from fakultet where nazva = '") + Quoted(faculty) +
        QStringLiteral("'"));
    dataset_.First();
    const QString f =
        dataset_.IsEmpty() ? QString() : dataset_.FieldByName(QStringLiteral("F_ID"))->AsString();
    dataset_.Close();
    return f;
}

void TAssignmentReader::SetLinked(const QString& discipline, const QString& facultyKey,
                                  const QString& course, bool linked) {
    const QString& d = discipline;
    const QString& f = facultyKey;
    const QString sql =
        linked ? QStringLiteral("insert into d_f_k( DFK_ID, D_ID, F_ID, KURS )VALUES( "
                                "gen_id(gen_d_f_k_id,1),") +
                     d + QStringLiteral(", ") + f + QStringLiteral(", ") + course +
                     QStringLiteral(" )")
               : QStringLiteral("DELETE FROM D_F_K WHERE KURS = '") + Quoted(course) +
                     QStringLiteral("' AND D_ID = '") + Quoted(d) +
                     QStringLiteral("' AND F_ID = '") + Quoted(f) + QStringLiteral("'");
    try {
        Run(sql);
    } catch (const EFIBError& error) {
        // Another user linked the course first, and the database's rule
        // keeps one row: the mark is what the user asked for, and nothing of
        // ours is pending to send again.
        if (!linked || !IsKeyViolation(error))
            throw;
        dataset_.Close();
        return;
    }
    dataset_.Close();
    // The mark says stored; if the server loses the transaction before its
    // commit, the statement is sent again, a link only while no other user
    // has stored the same one and committed.
    TPostJournal* journal = dataset_.PostJournal();
    if (!journal)
        return;
    const QString done =
        linked ? QStringLiteral("select first 1 1 as done from d_f_k where d_id = '") + Quoted(d) +
                     QStringLiteral("' and f_id = '") + Quoted(f) +
                     QStringLiteral("' and kurs = '") + Quoted(course) + QStringLiteral("'")
               : QString();
    journal->Executed(dataset_, sql, done);
}
