#pragma once
// The discipline assignment editor of the disciplines view: which courses of
// which faculties study the current discipline, that is, the rows of D_F_K.
// The faculty list holds every faculty, marked when any of its courses
// studies the discipline; the course list holds the courses in which the
// selected faculty has students, marked when linked. Toggling a course's mark
// inserts or deletes its link row in the open transaction.
//
// The statements are TAssignmentReader's, on the view's scratch dataset;
// the editor keeps the lists and what a click or a toggle does to them.

#include "model/AssignmentReader.h"

#include <QString>

class TCheckListBox;
class TDataSet;
class TFIBCustomDataSet;

class TAssignmentEditor {
public:
    TAssignmentEditor(TDataSet& discipline, TFIBCustomDataSet& scratch, TCheckListBox& faculties,
                      TCheckListBox& courses);

    // The discipline's data changed: rebuild the faculty list, then select
    // the first faculty and rebuild the course list. With no faculty the
    // course list keeps what it showed.
    void DisciplineChanged();
    // The user selected a faculty: rebuild the course list for it.
    void FacultySelected();
    // The user toggled the selected course's mark: insert or delete the link
    // row, then mark the faculty when any of its courses is marked. When the
    // statement fails the mark returns to what it was and the error goes on.
    void CourseToggled();

private:
    QString DisciplineKey() const;
    QString SelectedFaculty() const;

    TDataSet& discipline_;
    TAssignmentReader reader_;
    TCheckListBox& faculties_;
    TCheckListBox& courses_;
};
