#pragma once
// The statements of the discipline assignment editor: which faculties and
// courses there are, which of them study a discipline (rows of D_F_K), and
// the link and unlink of a course. Every statement is built as text, its
// quoted values with their quotes doubled, and run through the view's
// scratch dataset, which is closed again before each call returns. The
// editor's lists stay with the window; this reads and writes only.

#include <QString>
#include <QStringList>

#include <functional>

class TFIBCustomDataSet;

class TAssignmentReader {
public:
    explicit TAssignmentReader(TFIBCustomDataSet& scratch);

    // A text placed between single quotes in a statement.
    static QString Quoted(const QString& value);

    // Lists read as many rows as the server counts for their select (never
    // more than the select gives). opened runs once the select is open and
    // before the count, where the window empties the list it fills: a count
    // that fails then leaves no stale items, a select that fails leaves them.
    using TOpened = std::function<void()>;
    // Every faculty's name, in order of name.
    QStringList FacultyNames(const TOpened& opened = {});
    // The courses in which the faculty named has students, ascending.
    QStringList Courses(const QString& faculty, const TOpened& opened = {});

    // Which items are linked; every row the select gives.
    // The names of the faculties with a course linked to discipline (its
    // D_ID as text).
    QStringList LinkedFaculties(const QString& discipline);
    // The courses of the faculty named that are linked to discipline.
    QStringList LinkedCourses(const QString& discipline, const QString& faculty);

    // The F_ID of the first faculty of that name, as text; empty when none.
    QString FacultyKey(const QString& faculty);
    // Inserts or deletes the link rows of the course; the change is told to
    // the scratch dataset's journal, so that a lost transaction sends it
    // again.
    void SetLinked(const QString& discipline, const QString& facultyKey, const QString& course,
                   bool linked);

private:
    void Run(const QString& sql);
    QStringList ReadCounted(const QString& field, const TOpened& opened);
    QStringList ReadAll(const QString& field);

    TFIBCustomDataSet& dataset_;
};
