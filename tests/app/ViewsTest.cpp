// The main window's views and the discipline assignment editor, each test one
// sitting of a user from start to exit: the real program against a fresh
// demo database on the local server, driven with key and mouse events. What
// the database holds is read back through isql, a second connection, after
// the program has committed.

#include "tests/app/ShellFixture.h"
#include "tests/app/UserActions.h"
#include "tests/support/GridProbe.h"
#include "tests/support/TestDatabase.h"

#include "base/FormatSettings.h"
#include "controls/DBGrids.h"
#include "controls/sDBNavigator.h"
#include "dataset/pFIBDataSet.h"
#include "fib/pFIBDatabase.h"
#include "model/AssignmentReader.h"
#include "ui/AnchoredPanel.h"
#include "ui/CheckListBox.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace veltor::test;

namespace {

// The database outlives the windows, whose connection must go first.
struct DemoDatabase {
    // A fresh demo database is built for each test, since gtest makes a new fixture object per
    // test; the tests change its rows freely.
    std::unique_ptr<TestDatabase> db = std::make_unique<TestDatabase>(TestData::Demo);
};

// DemoDatabase is listed first among the bases, so it is constructed before ShellFixture and
// destroyed after it: the windows and their connection are torn down while the server's database
// still exists.
class Sitting : public DemoDatabase, public ShellFixture {
protected:
    // Base constructors have run by now, so main_frm exists and can be switched from test steps to
    // the real database link before Start.
    Sitting() {
        main_frm->SetDatabaseLinkSteps(nullptr); // the real connection, transaction and datasets
    }
    // Runs before the base destructors. A window still shown is hidden with No queued as the
    // answer, so any question asked while hiding gets a reply instead of waiting for a user.
    ~Sitting() override {
        if (main_frm && main_frm->isVisible()) {
            dialogs.answers = {TMsgResult::No};
            main_frm->hide();
        }
    }

    // Starts the program as its entry does, up to the event loop.
    void Start() {
        // The options file must be written before StartAndShow, which reads it; it points the
        // program at this test's database with the test account.
        folder.WriteFile("options.ini",
                         ProgramOptions(db->ConnectionString(), TestUser(), TestPassword()));
        StartAndShow();
    }

    // The click goes to the viewport, where CellRect's coordinates apply, at the centre of the
    // cell in column col and shown row row.
    static void Click(TDBGrid* grid, int col, int row) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(col, row).center());
    }
    // Unlike Keys, this sends to the given widget itself and never redirects to a grid's editor;
    // the check lists use it.
    static void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
    }

    // Only error dialogs count; the tests compare the running total, so each expected size
    // includes every earlier error of the sitting.
    QStringList Errors() const { return dialogs.ErrorTexts(); }
};

TEST_F(Sitting, StartShowsTheFirstFacultysStudentsAndFollowsTheChosenFaculty) {
    Start();
    EXPECT_TRUE(main_frm->students_mnu->isChecked());
    EXPECT_TRUE(main_frm->student_pnl->isVisible());
    EXPECT_FALSE(main_frm->discipline_pnl->isVisible());
    EXPECT_FALSE(main_frm->resultat_pnl->isVisible());
    EXPECT_FALSE(main_frm->tests_online_mnu->isEnabled());
    EXPECT_FALSE(main_frm->help_mnu->isEnabled());
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();

    // Shown gives one value per row in the grid, in display order; the first faculty shown must be
    // F_ID 1.
    const QStringList faculties = Shown(main_frm->faculty_db, "F_ID");
    ASSERT_GE(faculties.size(), 2);
    EXPECT_EQ(faculties[0], "1");
    const QStringList students = Shown(main_frm->student_db, "S_ID");
    ASSERT_FALSE(students.isEmpty());
    for (const QString& s : students)
        EXPECT_EQ(db->QueryInt("select f_id from student where s_id = " + s), 1) << s.toStdString();
    // With headings off, isql prints only the value; trimmed drops the blank lines and padding
    // around it.
    EXPECT_EQ(Shown(main_frm->student_db, "FAMILIYA").first(),
              db->Isql("set heading off; select familiya from student where s_id = " +
                       students.first() + ";")
                  .trimmed());

    // Shown row 1 is the second faculty, so after the click the student grid must hold only that
    // faculty's students.
    Click(main_frm->faculty_db, 1, 1);
    EXPECT_EQ(Current(main_frm->faculty_db, "F_ID"), faculties[1]);
    const QStringList second = Shown(main_frm->student_db, "S_ID");
    ASSERT_FALSE(second.isEmpty());
    for (const QString& s : second)
        EXPECT_EQ(db->QueryInt("select f_id from student where s_id = " + s), faculties[1].toInt());
}

TEST_F(Sitting, FacultyAndStudentAddedFromTheKeyboardSurviveTwoSwitches) {
    Start();
    // A click on a cell of the first row puts the grid in use before the navigator's insert.
    QTest::mouseClick(main_frm->faculty_db->viewport(), Qt::LeftButton, {},
                      main_frm->faculty_db->CellRect(1, 0).center());
    Press(main_frm->faculty_navigator, TNavigateBtn::nbInsert);
    ASSERT_EQ(main_frm->faculty_dataset->State(), stInsert);
    main_frm->faculty_db->setFocus();
    // Typing starts in column 1; the Tab then moves on to the next column, which takes the short
    // name.
    main_frm->faculty_db->SetSelectedIndex(1);
    Type(main_frm->faculty_db, QStringLiteral("Факультет прикладної тиші"));
    Keys(main_frm->faculty_db, Qt::Key_Tab);
    Type(main_frm->faculty_db, QStringLiteral("ФПТ"));
    Press(main_frm->faculty_navigator, TNavigateBtn::nbPost);
    // On failure the message lists the error dialogs, which usually say why the post was refused.
    ASSERT_EQ(main_frm->faculty_dataset->State(), stBrowse) << Errors().join('\n').toStdString();
    const QString facultyId = Current(main_frm->faculty_db, "F_ID");
    ASSERT_FALSE(facultyId.isEmpty());
    // The student grid follows the new current faculty, which no student belongs to yet.
    EXPECT_TRUE(Shown(main_frm->student_db, "S_ID").isEmpty()) << "a new faculty has no students";

    // Down in the empty student grid appends a row.
    main_frm->student_db->setFocus();
    Keys(main_frm->student_db, Qt::Key_Down);
    ASSERT_EQ(main_frm->student_dataset->State(), stInsert);
    main_frm->student_db->SetSelectedIndex(1);
    Type(main_frm->student_db, QStringLiteral("Тихоненко"));
    Keys(main_frm->student_db, Qt::Key_Tab);
    Type(main_frm->student_db, QStringLiteral("Марта"));
    Keys(main_frm->student_db, Qt::Key_Tab);
    Type(main_frm->student_db, QStringLiteral("Олегівна"));
    Keys(main_frm->student_db, Qt::Key_Tab);
    // The course column; the later query checks it as kurs = 2.
    Type(main_frm->student_db, QStringLiteral("2"));
    Keys(main_frm->student_db, Qt::Key_Tab);
    Type(main_frm->student_db, QStringLiteral("ФПТ-21"));
    Press(main_frm->student_navigator, TNavigateBtn::nbPost);
    ASSERT_EQ(main_frm->student_dataset->State(), stBrowse) << Errors().join('\n').toStdString();

    // isql is a second connection and sees only committed rows, so the counts below prove the
    // switch committed both inserts.
    ShowDisciplines();
    EXPECT_TRUE(main_frm->discipline_pnl->isVisible());
    EXPECT_EQ(db->QueryInt("select count(*) from fakultet where f_id = " + facultyId +
                           " and nazva = 'Факультет прикладної тиші' and knazva = 'ФПТ'"),
              1);
    EXPECT_EQ(db->QueryInt("select count(*) from student where f_id = " + facultyId +
                           " and familiya = 'Тихоненко' and imya = 'Марта' and kurs = 2 "
                           "and grupa = 'ФПТ-21'"),
              1);
    ShowStudents();
    main_frm->faculty_db->setFocus();
    // Ctrl+End goes to the last faculty, where the new one is expected to be shown.
    Keys(main_frm->faculty_db, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Current(main_frm->faculty_db, "NAZVA"), "Факультет прикладної тиші");
    EXPECT_EQ(Shown(main_frm->student_db, "FAMILIYA"), QStringList{"Тихоненко"});
    EXPECT_EQ(Shown(main_frm->student_db, "GRUPA"), QStringList{"ФПТ-21"});
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(Sitting, PendingEditsAreSavedAtASwitchAndRefusedOnesStopIt) {
    Start();
    const QString student = Current(main_frm->student_db, "S_ID");
    // The group column; the editor keeps the text unposted.
    main_frm->student_db->setFocus();
    // ColumnOf returns -1 for an unknown field; the next assertion catches that before any typing.
    main_frm->student_db->SetSelectedIndex(ColumnOf(main_frm->student_db, "GRUPA"));
    ASSERT_EQ(main_frm->student_db->SelectedField()->FieldName(), "GRUPA");
    Keys(main_frm->student_db, Qt::Key_F2);
    QLineEdit* editor = main_frm->student_db->InplaceEditor();
    // Selecting all makes the typed text replace the group rather than add to it.
    editor->selectAll();
    Type(main_frm->student_db, QStringLiteral("ZZ-99"));
    // The dataset has left browse, but nothing has been posted yet.
    ASSERT_NE(main_frm->student_dataset->State(), stBrowse);

    ShowDisciplines();
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    EXPECT_TRUE(main_frm->discipline_pnl->isVisible());
    EXPECT_EQ(
        db->QueryInt("select count(*) from student where grupa = 'ZZ-99' and s_id = " + student), 1)
        << "posted and committed by the switch";

    // A test's number changed to another test's: the server refuses the key.
    const QString test = Current(main_frm->d_test_grid, "T_ID");
    ASSERT_FALSE(test.isEmpty());
    // Another existing test's number, so posting it would duplicate a key the server already
    // holds.
    const long long taken = db->QueryInt("select max(t_id) from test where t_id <> " + test);
    main_frm->d_test_grid->setFocus();
    main_frm->d_test_grid->SetSelectedIndex(0);
    Press(main_frm->test_navigator,
          TNavigateBtn::nbEdit); // its data source does not edit by itself
    Keys(main_frm->d_test_grid, Qt::Key_F2);
    main_frm->d_test_grid->InplaceEditor()->selectAll();
    Type(main_frm->d_test_grid, QString::number(taken));
    // The switch tries to post the row; the refusal is the single error, and the view, menu check
    // and edit state all stay.
    ShowResults();
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(main_frm->discipline_pnl->isVisible()) << "the view stays";
    EXPECT_FALSE(main_frm->resultat_pnl->isVisible());
    EXPECT_TRUE(main_frm->disciplines_mnu->isChecked());
    EXPECT_EQ(main_frm->test_dataset->State(), stEdit);
    EXPECT_EQ(main_frm->test_dataset->FieldByName("T_ID")->AsString(), QString::number(taken))
        << "the typed number is kept";
    // The refused row left the stored test under its old number.
    EXPECT_EQ(db->QueryInt("select count(*) from test where t_id = " + test), 1);

    // Escape gives the row back; the switch goes through.
    main_frm->d_test_grid->setFocus();
    // Two Escapes are needed before the dataset is back in browse.
    Keys(main_frm->d_test_grid, Qt::Key_Escape);
    Keys(main_frm->d_test_grid, Qt::Key_Escape);
    ASSERT_EQ(main_frm->test_dataset->State(), stBrowse);
    ShowStudents();
    // Still one error: the switch after the cancel adds none.
    ASSERT_EQ(Errors().size(), 1) << Errors().join('\n').toStdString();
    EXPECT_TRUE(main_frm->student_pnl->isVisible());

    // A student with results: the server refuses the delete and the row stays.
    const QString withResults = Current(main_frm->student_db, "S_ID");
    // This precondition is what makes the server refuse the delete below.
    ASSERT_GT(db->QueryInt("select count(*) from resultat where s_id = " + withResults), 0);
    main_frm->student_db->setFocus();
    // Ok answers the delete confirmation, so the refusal comes from the server and not from the
    // user.
    dialogs.answers = {TMsgResult::Ok};
    Keys(main_frm->student_db, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Errors().size(), 2);
    EXPECT_EQ(Current(main_frm->student_db, "S_ID"), withResults);
    // A switch to the shown view reloads it, so the count reads what the database kept.
    ShowStudents();
    EXPECT_EQ(db->QueryInt("select count(*) from student where s_id = " + withResults), 1);
}

TEST_F(Sitting, CtrlDeleteAsksAndDeletesOnlyOnOk) {
    // Written and committed through isql before Start, so the program reads 9001 among faculty 1's
    // students; Ctrl+End below expects it as the last row.
    db->Isql("insert into student values (9001, 'Видаленко', 'Ян', 'Петрович', 1, 1, 'X-1');"
             "commit;");
    Start();
    main_frm->student_db->setFocus();
    Keys(main_frm->student_db, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(Current(main_frm->student_db, "S_ID"), "9001");

    // Cancel answers the first confirmation; the row must stay.
    dialogs.answers = {TMsgResult::Cancel};
    Keys(main_frm->student_db, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(Current(main_frm->student_db, "S_ID"), "9001");

    dialogs.answers = {TMsgResult::Ok};
    Keys(main_frm->student_db, Qt::Key_Delete, Qt::ControlModifier);
    // Gone from the grid at once, yet still stored: the delete is only posted.
    EXPECT_FALSE(Shown(main_frm->student_db, "S_ID").contains("9001"));
    EXPECT_EQ(db->QueryInt("select count(*) from student where s_id = 9001"), 1)
        << "not committed before the switch";
    // The reload commits the delete, after which isql no longer finds the row.
    ShowStudents(); // the shown view reloads
    EXPECT_TRUE(main_frm->students_mnu->isChecked());
    EXPECT_EQ(db->QueryInt("select count(*) from student where s_id = 9001"), 0);
    EXPECT_FALSE(Shown(main_frm->student_db, "S_ID").contains("9001"));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

// The discipline with the fewest links and, within it, faculty 1 (the one
// whose name holds an apostrophe) unmarked.
TEST_F(Sitting, CourseMarksInsertAndDeleteLinkRowsAndTheFacultyFollows) {
    // Removes every link of discipline 1 with faculty 1, so that faculty starts unmarked.
    db->Isql("delete from d_f_k where d_id = 1 and f_id = 1; commit;");
    Start();
    ShowDisciplines();
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    ASSERT_EQ(Current(main_frm->discipline_grid, "D_ID"), "1");
    TCheckListBox* faculties = main_frm->d_faculty_lb;
    TCheckListBox* courses = main_frm->d_course_lb;
    EXPECT_EQ(faculties->Count(), db->QueryInt("select count(*) from fakultet"));
    EXPECT_EQ(faculties->ItemIndex(), 0);
    // A faculty is marked exactly when it has at least one link for discipline 1. The names go
    // through TAssignmentReader::Quoted because one of them holds an apostrophe inside the SQL
    // string.
    for (int i = 0; i < faculties->Count(); ++i)
        EXPECT_EQ(faculties->Checked(i),
                  db->QueryInt("select count(*) from d_f_k join fakultet f on f.f_id = d_f_k.f_id "
                               "where d_id = 1 and f.nazva = '" +
                               TAssignmentReader::Quoted(faculties->Item(i)) + "'") > 0)
            << faculties->Item(i).toStdString();

    const int apostrophe =
        faculties->Items().indexOf(QStringLiteral("Факультет комп'ютерних наук і кібернетики"));
    ASSERT_GE(apostrophe, 0);
    EXPECT_FALSE(faculties->Checked(apostrophe));
    QTest::mouseClick(faculties->viewport(), Qt::LeftButton, {},
                      faculties->visualItemRect(faculties->item(apostrophe)).center());
    ASSERT_EQ(faculties->ItemIndex(), apostrophe);
    QStringList expected;
    // The expected courses are faculty 1's distinct student courses in ascending order, split out
    // of isql's whitespace-separated output; none starts marked.
    const QString kursList = db->Isql("set heading off; select distinct kurs from student where "
                                      "f_id = 1 order by kurs;");
    for (const QString& k : kursList.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
        expected << k;
    EXPECT_EQ(courses->Items(), expected);
    for (int i = 0; i < courses->Count(); ++i)
        EXPECT_FALSE(courses->Checked(i));

    // Mark the second course: select it, then Space.
    ASSERT_GE(courses->Count(), 2);
    QTest::mouseClick(courses->viewport(), Qt::LeftButton, {},
                      courses->visualItemRect(courses->item(1)).center());
    // Space toggles the selected course's box; a marked course also marks its faculty.
    Key(courses, Qt::Key_Space);
    EXPECT_TRUE(courses->Checked(1));
    EXPECT_TRUE(faculties->Checked(apostrophe));
    ShowDisciplines();
    // After the committing switch exactly one link exists for that faculty, and it carries the
    // marked course.
    EXPECT_EQ(db->QueryInt("select count(*) from d_f_k where d_id = 1 and f_id = 1 and kurs = " +
                           expected[1]),
              1);
    EXPECT_EQ(db->QueryInt("select count(*) from d_f_k where d_id = 1 and f_id = 1"), 1);

    // The lists were rebuilt: the faculty is marked, and its course too.
    EXPECT_TRUE(faculties->Checked(apostrophe));
    // The lists were rebuilt by the switch, so the faculty is selected again before its course is
    // unmarked.
    QTest::mouseClick(faculties->viewport(), Qt::LeftButton, {},
                      faculties->visualItemRect(faculties->item(apostrophe)).center());
    ASSERT_TRUE(courses->Checked(1));
    QTest::mouseClick(courses->viewport(), Qt::LeftButton, {},
                      courses->visualItemRect(courses->item(1)).center());
    Key(courses, Qt::Key_Space);
    EXPECT_FALSE(courses->Checked(1));
    // With its last course unmarked the faculty loses its mark too, and the link row is deleted at
    // the switch.
    EXPECT_FALSE(faculties->Checked(apostrophe));
    ShowDisciplines();
    EXPECT_EQ(db->QueryInt("select count(*) from d_f_k where d_id = 1 and f_id = 1"), 0);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();

    // A faculty renamed meanwhile by someone else: the insert is refused, the
    // mark goes back and nothing is written.
    QTest::mouseClick(faculties->viewport(), Qt::LeftButton, {},
                      faculties->visualItemRect(faculties->item(apostrophe)).center());
    // Renamed and committed through the second connection while the program still shows the old
    // name.
    db->Isql("update fakultet set nazva = 'Перейменований' where f_id = 1; commit;");
    QTest::mouseClick(courses->viewport(), Qt::LeftButton, {},
                      courses->visualItemRect(courses->item(0)).center());
    Key(courses, Qt::Key_Space);
    // The refused insert is the sitting's only error; both marks revert.
    EXPECT_EQ(Errors().size(), 1);
    EXPECT_FALSE(courses->Checked(0));
    EXPECT_FALSE(faculties->Checked(apostrophe));
    ShowDisciplines();
    EXPECT_EQ(db->QueryInt("select count(*) from d_f_k where d_id = 1 and f_id = 1"), 0);
}

// A click on the faculty already selected is a selection like any other:
// its course list is read again (here with the course that another user's
// new student brought meanwhile).
TEST_F(Sitting, AClickOnTheSelectedFacultyReadsItsCoursesAgain) {
    Start();
    ShowDisciplines();
    TCheckListBox* faculties = main_frm->d_faculty_lb;
    TCheckListBox* courses = main_frm->d_course_lb;
    ASSERT_EQ(faculties->ItemIndex(), 0);
    const QString name = faculties->Item(0);
    ASSERT_FALSE(courses->Items().contains("9"));
    // A student in course 9 is added to the first listed faculty by another connection, after the
    // list was read.
    db->Isql("insert into student (s_id, familiya, imya, otchestvo, f_id, kurs, grupa) "
             "select first 1 900001, 'Новенький', 'Іван', 'Іванович', f_id, 9, 'Н-9' "
             "from fakultet where nazva = '" +
             TAssignmentReader::Quoted(name) + "'; commit;");

    QTest::mouseClick(faculties->viewport(), Qt::LeftButton, {},
                      faculties->visualItemRect(faculties->item(0)).center());
    EXPECT_EQ(faculties->ItemIndex(), 0);
    // The re-read list ends with the new course 9, which was absent before the click.
    EXPECT_EQ(courses->Items().value(courses->Count() - 1), "9");
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

// A click on a course's box while the disciplines grid holds a new row nobody
// typed in: the press takes the focus from the grid, which drops the row, and
// the lists turn to the discipline before it. The release must not change
// that discipline's link: the user aimed at the new row.
TEST_F(Sitting, ACourseBoxClickedFromAnUntouchedNewDisciplineChangesNoOtherDiscipline) {
    Start();
    ShowDisciplines();
    ASSERT_EQ(Current(main_frm->discipline_grid, "D_ID"), "1");
    TCheckListBox* courses = main_frm->d_course_lb;
    ASSERT_GE(courses->Count(), 1);
    // A point in the check box at the item's left: half the row height in from the left edge, e.g.
    // a row 20 pixels high gives left + 10. It is recomputed each time, as the lists may have been
    // rebuilt.
    const auto box = [courses] {
        const QRect r = courses->visualItemRect(courses->item(0));
        return QPoint(r.left() + r.height() / 2, r.center().y());
    };
    const QString links = "select count(*) from d_f_k where d_id = 1";

    // On a stored discipline the same click marks the course, and again
    // takes it back: the point is the box.
    const int stored = db->QueryInt(links);
    const bool was = courses->Checked(0);
    QTest::mouseClick(courses->viewport(), Qt::LeftButton, {}, box());
    ASSERT_NE(courses->Checked(0), was);
    QTest::mouseClick(courses->viewport(), Qt::LeftButton, {}, box());
    ASSERT_EQ(courses->Checked(0), was);
    ShowDisciplines();
    ASSERT_EQ(db->QueryInt(links), stored);
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();

    // Activating the window makes the grid's focus real, so the later click can take it away.
    QApplication::setActiveWindow(main_frm);
    main_frm->discipline_grid->setFocus();
    Keys(main_frm->discipline_grid, Qt::Key_Insert);
    ASSERT_EQ(main_frm->discipline_dataset->State(), stInsert);
    // Lets the insert finish its pending events before the click.
    QCoreApplication::processEvents();
    QTest::mouseClick(courses->viewport(), Qt::LeftButton, {}, box());
    QCoreApplication::processEvents();
    // The press took the focus from the grid, which dropped the untouched row and moved back to
    // discipline 1.
    EXPECT_EQ(main_frm->discipline_dataset->State(), stBrowse) << "the untouched row stays";
    EXPECT_EQ(Current(main_frm->discipline_grid, "D_ID"), "1");
    // The release toggled nothing: discipline 1's mark and its stored links are as before.
    EXPECT_EQ(courses->Checked(0), was) << "discipline 1's mark, as stored";
    ShowDisciplines();
    EXPECT_EQ(db->QueryInt(links), stored);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(Sitting, ResultsReachTheLastOfAHundredThousandInTheDisplayFormat) {
    Start();
    ShowResults();
    ASSERT_TRUE(main_frm->resultat_pnl->isVisible());
    EXPECT_TRUE(main_frm->results_mnu->isChecked());
    // Switching to results closes the student view's datasets.
    EXPECT_FALSE(main_frm->faculty_dataset->Active());
    EXPECT_FALSE(main_frm->student_dataset->Active());
    // Results are read-only here: only moving and refresh buttons are shown.
    const TNavButtonSet shown = main_frm->resultat_navigator->VisibleButtons();
    EXPECT_EQ(shown,
              (TNavButtonSet{TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                             TNavigateBtn::nbLast, TNavigateBtn::nbRefresh}));

    main_frm->resultat_grid->setFocus();
    // Ctrl+End reaches the last row, number 100000, which matches the table's count.
    Keys(main_frm->resultat_grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(main_frm->resultat_dataset->RecordNumber(), 100000);
    EXPECT_EQ(db->QueryInt("select count(*) from resultat"), 100000);
    EXPECT_EQ(static_cast<TFIBDateTimeField*>(main_frm->resultat_dataset->FieldByName("VREMA"))
                  ->DisplayFormat(),
              "dd.mm.yyyy hh:mm AMPM");
    // The 12-hour clock with the locale's designators, as the format asks.
    const TFormatSettings& locale = FormatSettings();
    // The pattern below needs both designators; an empty one would make its alternation match
    // nothing where the designator belongs.
    ASSERT_FALSE(locale.TimeAMString.isEmpty() || locale.TimePMString.isEmpty());
    // Two-digit day, month, four-digit year, then a captured two-digit hour, minutes and the
    // escaped AM or PM designator.
    const QRegularExpression format(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} (\\d\\d):\\d\\d (%1|%2)$")
            .arg(QRegularExpression::escape(locale.TimeAMString),
                 QRegularExpression::escape(locale.TimePMString)));
    const QStringList times = Shown(main_frm->resultat_grid, "VREMA");
    ASSERT_FALSE(times.isEmpty());
    for (const QString& t : times) {
        const QRegularExpressionMatch m = format.match(t);
        ASSERT_TRUE(m.hasMatch()) << t.toStdString();
        const int hour = m.captured(1).toInt();
        // A 12-hour clock shows hours 1 to 12: an entry at 13:05 appears as 01:05 with the PM
        // designator.
        EXPECT_TRUE(hour >= 1 && hour <= 12) << t.toStdString();
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(Sitting, AFailedSwitchCanBeRetriedAndExitAsksFirst) {
    Start();
    // An open the server refuses, after the switch's commit.
    const QStringList select = main_frm->resultat_dataset->SelectSQL();
    main_frm->resultat_dataset->SetSelectSQL({"SELECT NO_SUCH_COLUMN FROM RESULTAT"});
    ShowResults();
    ASSERT_EQ(Errors().size(), 1);
    // With the query restored the next switch succeeds and adds no error, and the student view's
    // datasets are open again.
    main_frm->resultat_dataset->SetSelectSQL(select);
    ShowStudents();
    EXPECT_EQ(Errors().size(), 1) << Errors().join('\n').toStdString();
    EXPECT_TRUE(main_frm->faculty_dataset->Active());

    // A faculty's short name edited and posted, then exit refused and confirmed.
    main_frm->faculty_db->setFocus();
    main_frm->faculty_db->SetSelectedIndex(ColumnOf(main_frm->faculty_db, "KNAZVA"));
    Keys(main_frm->faculty_db, Qt::Key_F2);
    main_frm->faculty_db->InplaceEditor()->selectAll();
    Type(main_frm->faculty_db, QStringLiteral("НОВА"));
    // Posted but not committed: the transaction stays active and isql does not see it.
    Press(main_frm->faculty_navigator, TNavigateBtn::nbPost);
    // No refuses the exit: close returns false, the window stays and nothing is committed.
    dialogs.answers = {TMsgResult::No};
    EXPECT_FALSE(main_frm->close());
    EXPECT_TRUE(main_frm->isVisible());
    EXPECT_TRUE(main_frm->Transaction->Active());
    EXPECT_EQ(db->QueryInt("select count(*) from fakultet where knazva = 'НОВА'"), 0);

    // Confirmed with a row still in the editor: both are saved.
    main_frm->faculty_db->setFocus();
    // Down moves to the second faculty, F_ID 2, whose short name is left unposted in the editor.
    Keys(main_frm->faculty_db, Qt::Key_Down);
    Keys(main_frm->faculty_db, Qt::Key_F2);
    main_frm->faculty_db->InplaceEditor()->selectAll();
    Type(main_frm->faculty_db, QStringLiteral("ЩЕ"));
    // Yes confirms the exit, which posts the open edit and commits it together with the earlier
    // one.
    dialogs.answers = {TMsgResult::Yes};
    EXPECT_TRUE(main_frm->close());
    EXPECT_EQ(db->QueryInt("select count(*) from fakultet where knazva = 'НОВА' and f_id = 1"), 1);
    EXPECT_EQ(db->QueryInt("select count(*) from fakultet where knazva = 'ЩЕ' and f_id = 2"), 1);
    // Still only the error from the refused open.
    EXPECT_EQ(Errors().size(), 1) << Errors().join('\n').toStdString();
}

// Rebuilding the lists counts only the lists it fills (the faculty names and
// the courses), and empties a list before its count: a count the server
// refuses leaves the list empty, not showing the last discipline's names.
TEST_F(Sitting, AssignmentListsCountOnlyWhatTheyFillAndEmptyBeforeCounting) {
    Start();
    int counts = 0;
    bool refuse = false;
    // Each count query the lists ask for is counted. Normally the dataset's own select is wrapped,
    // e.g. "select a from t" becomes "Select Count(*) from (select a from t)"; while refuse is
    // set, a query the server rejects is returned.
    main_frm->dataset->OnAskRecordCount = [&](TFIBCustomDataSet& ds) {
        ++counts;
        return refuse ? QStringLiteral("select count(*) from no_such_table")
                      : QStringLiteral("Select Count(*) from (") + ds.SelectSQL().join('\n') +
                            QStringLiteral(")");
    };
    ShowDisciplines();
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    // Only the faculty names and the courses are counted when the lists are built.
    EXPECT_EQ(counts, 2) << "the faculty names and the courses";
    ASSERT_GT(main_frm->d_faculty_lb->Count(), 0);

    refuse = true;
    // Selecting another discipline rebuilds the lists, whose first count is now refused.
    Click(main_frm->discipline_grid, 1, 1);
    EXPECT_EQ(Errors().size(), 1) << Errors().join('\n').toStdString();
    // The list was emptied before its count, so the refusal leaves it empty.
    EXPECT_EQ(main_frm->d_faculty_lb->Count(), 0);
    // The hook captures counts and refuse by reference, so it is removed before those locals go
    // out of scope.
    main_frm->dataset->OnAskRecordCount = nullptr;
}

} // namespace
