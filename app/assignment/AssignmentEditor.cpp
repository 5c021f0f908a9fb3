/*
 * Keeps the faculty and course check lists in step with the current discipline's row and the link
 * rows the reader reads and writes. DisciplineChanged fills the faculty list and then calls
 * FacultySelected for the first faculty, which fills the course list; CourseToggled writes one
 * link, then recomputes the selected faculty's mark from the course marks. Names from the lists
 * are matched against the reader's link lists regardless of letter case.
 */
#include "app/assignment/AssignmentEditor.h"

#include "dataset/DB.h"
#include "ui/CheckListBox.h"

namespace {

// A name counts as linked when it matches in any letter case, so "Physics" is marked by a link to
// "PHYSICS".
bool ContainsIgnoringCase(const QStringList& values, const QString& text) {
    return values.contains(text, Qt::CaseInsensitive);
}

} // namespace

TAssignmentEditor::TAssignmentEditor(TDataSet& discipline, TFIBCustomDataSet& scratch,
                                     TCheckListBox& faculties, TCheckListBox& courses)
    : discipline_(discipline), reader_(scratch), faculties_(faculties), courses_(courses) {}

QString TAssignmentEditor::DisciplineKey() const {
    // A closed or empty dataset gives an empty key instead of reading a field of no row.
    if (!discipline_.Active() || discipline_.IsEmpty())
        return QString();
    return discipline_.FieldByName(QStringLiteral("D_ID"))->AsString();
}

QString TAssignmentEditor::SelectedFaculty() const {
    const int index = faculties_.ItemIndex();
    // With nothing selected (index -1) the faculty is the empty string.
    return index < 0 ? QString() : faculties_.Item(index);
}

void TAssignmentEditor::DisciplineChanged() {
    const QString d = DisciplineKey();
    // The list is cleared by the callback handed to the reader, not here; the names the reader
    // returns are then appended.
    const QStringList names = reader_.FacultyNames([this] { faculties_.Clear(); });
    for (const QString& name : names)
        faculties_.Add(name);

    const QStringList linked = reader_.LinkedFaculties(d);
    for (int i = 0; i < faculties_.Count(); ++i)
        faculties_.SetChecked(i, ContainsIgnoringCase(linked, faculties_.Item(i)));

    if (faculties_.Count() > 0) {
        // The course list is rebuilt by calling FacultySelected directly once index 0 is selected.
        faculties_.SetItemIndex(0);
        FacultySelected();
    }
}

void TAssignmentEditor::FacultySelected() {
    const QString d = DisciplineKey();
    const QString faculty = SelectedFaculty();
    const QStringList courses = reader_.Courses(faculty, [this] { courses_.Clear(); });
    for (const QString& course : courses)
        courses_.Add(course);

    const QStringList linked = reader_.LinkedCourses(d, faculty);
    for (int i = 0; i < courses_.Count(); ++i)
        courses_.SetChecked(i, ContainsIgnoringCase(linked, courses_.Item(i)));
}

void TAssignmentEditor::CourseToggled() {
    const int index = courses_.ItemIndex();
    // No selected course means there is nothing to write.
    if (index < 0)
        return;
    // The mark as it stands after the toggle decides: marked inserts the link, unmarked deletes
    // it.
    const bool marked = courses_.Checked(index);
    try {
        const QString f = reader_.FacultyKey(SelectedFaculty());
        reader_.SetLinked(DisciplineKey(), f, courses_.Item(index), marked);
    } catch (...) {
        // The mark shows what the database holds.
        courses_.SetChecked(index, !marked);
        throw;
    }
    const int faculty = faculties_.ItemIndex();
    if (faculty < 0)
        return;
    bool any = false;
    // The loop stops at the first marked course; marks [off, on, off] stop at i = 1 and mark the
    // faculty.
    for (int i = 0; i < courses_.Count() && !any; ++i)
        any = courses_.Checked(i);
    faculties_.SetChecked(faculty, any);
}
