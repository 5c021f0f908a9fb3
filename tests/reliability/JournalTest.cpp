// Rows the grids show as saved, posted before the server restarted: the
// server rolled them back with the connection, and the program sends them
// again once it has attached anew, before the row still being typed and
// before the commit, saying how many. A change that no longer fits the row
// (gone) is refused and shown; one whose column another user changed
// meanwhile is asked about; a commit leaves nothing to send again.

#include "tests/reliability/Sitting.h"
#include "tests/support/PrintQString.h"

#include "ui/CheckListBox.h"

#include <algorithm>

using namespace veltor::test;

namespace {

class Journal : public Sitting {
protected:
    // The server restarts: every attachment and transaction on it is gone.
    void RestartServer() {
        server.Kill();
        server.Start();
    }
    static QString Restored(int changes) {
        return translate(QStringLiteral("_CHANGES_RESTORED_")) + u' ' + QString::number(changes);
    }
    // The plain information boxes shown (neither questions nor errors).
    QStringList Notices() const {
        QStringList texts;
        for (const TMessage& m : dialogs.messages)
            if (m.icon == TMsgIcon::None && m.buttons == TMsgButtons::Ok)
                texts << m.text;
        return texts;
    }
    static void TypeAndPost(TDBGrid* grid, TsDBNavigator* navigator, const char* column,
                            const QString& text) {
        EditCell(grid, column);
        Type(grid, text);
        Press(navigator, TNavigateBtn::nbPost);
    }
    void PostFacultyName(int id, const QString& name) {
        ASSERT_TRUE(main_frm->faculty_dataset->Locate(QStringLiteral("F_ID"), Variant(id), {}));
        TypeAndPost(main_frm->faculty_db, main_frm->faculty_navigator, "NAZVA", name);
        ASSERT_EQ(main_frm->faculty_dataset->State(), stBrowse) << ErrorList();
    }
    // Marks or unmarks a course of a faculty of the current discipline.
    void ToggleCourse(int faculty, const QString& course) {
        TCheckListBox* faculties = main_frm->d_faculty_lb;
        TCheckListBox* courses = main_frm->d_course_lb;
        const int f = faculties->Items().indexOf(Faculty("nazva", faculty));
        ASSERT_GE(f, 0);
        QTest::mouseClick(faculties->viewport(), Qt::LeftButton, {},
                          faculties->visualItemRect(faculties->item(f)).center());
        const int k = courses->Items().indexOf(course);
        ASSERT_GE(k, 0) << course.toStdString();
        QTest::mouseClick(courses->viewport(), Qt::LeftButton, {},
                          courses->visualItemRect(courses->item(k)).center());
        QTest::keyClick(courses, Qt::Key_Space);
    }
    // The rows linking the course to discipline 1.
    long long Links(int faculty, int course) const {
        return db->QueryInt(
            QStringLiteral("select count(*) from d_f_k where d_id = 1 and f_id = %1 and kurs = %2")
                .arg(faculty)
                .arg(course));
    }
    QString Faculty(const char* column, int id) const {
        return Query(QStringLiteral("select %1 from fakultet where f_id = %2")
                         .arg(QLatin1String(column))
                         .arg(id));
    }
};

TEST_F(Journal, PostsLostWithTheServerAreSentAgainBeforeTheTypedRow) {
    Start();
    PostFacultyName(1, QStringLiteral("Змінено до збою"));
    main_frm->student_db->setFocus();
    Keys(main_frm->student_db, Qt::Key_Insert);
    ASSERT_EQ(main_frm->student_dataset->State(), stInsert);
    const QString student = Current(main_frm->student_db, "S_ID");
    TypeAndPost(main_frm->student_db, main_frm->student_navigator, "FAMILIYA",
                QStringLiteral("Новенька"));
    ASSERT_EQ(main_frm->student_dataset->State(), stBrowse) << ErrorList();
    ASSERT_TRUE(Errors().isEmpty()) << ErrorList();

    RestartServer();
    TypeAndPost(main_frm->faculty_db, main_frm->faculty_navigator, "KNAZVA",
                QStringLiteral("Після збою"));
    ASSERT_EQ(Errors().size(), 1) << "the post finds the connection gone";
    ASSERT_EQ(main_frm->faculty_dataset->State(), stEdit);

    ShowDisciplines();
    EXPECT_EQ(Errors().size(), 1) << ErrorList();
    EXPECT_EQ(Notices(), QStringList{Restored(2)});
    EXPECT_TRUE(main_frm->discipline_pnl->isVisible());
    EXPECT_EQ(Faculty("nazva", 1), QStringLiteral("Змінено до збою"));
    EXPECT_EQ(Faculty("knazva", 1), QStringLiteral("Після збою"));
    EXPECT_EQ(Query("select familiya from student where s_id = " + student),
              QStringLiteral("Новенька"));
    EXPECT_EQ(Query("select f_id from student where s_id = " + student), QStringLiteral("1"));

    ShowStudents();
    EXPECT_EQ(Current(main_frm->faculty_db, "NAZVA"), QStringLiteral("Змінено до збою"));
    EXPECT_EQ(Errors().size(), 1) << ErrorList();
    EXPECT_EQ(Notices().size(), 1) << "nothing is sent twice";
}

TEST_F(Journal, TheFirstSwitchAfterARestartAttachesAgainSendsThePostsAndSavesThem) {
    Start();
    PostFacultyName(1, QStringLiteral("Збережено першим перемиканням"));
    ASSERT_TRUE(Errors().isEmpty()) << ErrorList();

    RestartServer();
    ShowDisciplines();
    EXPECT_TRUE(Errors().isEmpty()) << ErrorList();
    EXPECT_EQ(Notices(), QStringList{Restored(1)}) << "one message, saying what was sent again";
    EXPECT_TRUE(main_frm->discipline_pnl->isVisible());
    EXPECT_TRUE(main_frm->DataBase->Connected());
    EXPECT_EQ(Faculty("nazva", 1), QStringLiteral("Збережено першим перемиканням"))
        << "committed by that switch";

    ShowStudents();
    EXPECT_TRUE(Errors().isEmpty()) << ErrorList();
    EXPECT_EQ(Notices().size(), 1) << "nothing is sent twice";
    EXPECT_EQ(Current(main_frm->faculty_db, "NAZVA"),
              QStringLiteral("Збережено першим перемиканням"));
}

// What another user did to a row between the restart and the reconnection.
struct OtherUser {
    const char* what;
    const char* sql;
    bool refused;      // the re-sent change conflicts with it
    bool asked;        // the user was asked (and closed the dialog: nothing is sent)
    const char* nazva; // faculty 3 afterwards; nullptr: no such row
    const char* knazva;
};

void PrintTo(const OtherUser& c, std::ostream* os) {
    *os << c.what;
}

const OtherUser kOtherUsers[] = {
    {"deleted the row", "delete from fakultet where f_id = 3", true, false, nullptr, nullptr},
    {"changed the same column", "update fakultet set nazva = 'Чужа назва' where f_id = 3", true,
     true, "Чужа назва", "ІФ"},
    {"changed another column", "update fakultet set knazva = 'Чуже' where f_id = 3", false, false,
     "Моя назва", "Чуже"},
};

class JournalConflicts : public Journal, public testing::WithParamInterface<OtherUser> {};

TEST_P(JournalConflicts, AChangeThatNoLongerFitsItsRowIsShownOnceAndTheOthersGoIn) {
    const OtherUser& c = GetParam();
    Start();
    PostFacultyName(3, QStringLiteral("Моя назва"));
    PostFacultyName(2, QStringLiteral("Моя друга назва"));
    RestartServer();
    db->Isql(QString::fromUtf8(c.sql) + ";\ncommit;\n");

    // The switch's commit finds the connection gone, attaches again and
    // sends the changes in the same switch.
    ShowDisciplines();
    EXPECT_EQ(dialogs.modals.count(QStringLiteral("conflict_frm")), c.asked ? 1 : 0);
    ASSERT_EQ(Errors().size(), c.refused && !c.asked ? 1 : 0) << ErrorList();
    if (c.refused && !c.asked) {
        EXPECT_EQ(Errors()[0], QStringLiteral("Can't update: the record was changed or deleted by "
                                              "another user. (main_frm.faculty_dataset)"));
    }
    EXPECT_EQ(Notices(), QStringList{Restored(c.refused ? 1 : 2)});
    EXPECT_EQ(Faculty("nazva", 2), QStringLiteral("Моя друга назва"));
    if (c.nazva) {
        EXPECT_EQ(Faculty("nazva", 3), QString::fromUtf8(c.nazva));
        EXPECT_EQ(Faculty("knazva", 3), QString::fromUtf8(c.knazva));
    } else {
        EXPECT_EQ(db->QueryInt("select count(*) from fakultet where f_id = 3"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(OtherUsers, JournalConflicts, testing::ValuesIn(kOtherUsers),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(Journal, CourseMarksSetBeforeTheRestartAreStoredAfterIt) {
    Start();
    ShowDisciplines();
    ASSERT_EQ(Current(main_frm->discipline_grid, "D_ID"), QStringLiteral("1"));
    ToggleCourse(2, QStringLiteral("2")); // a new link
    ToggleCourse(1, QStringLiteral("1")); // a link removed
    ASSERT_TRUE(Errors().isEmpty()) << ErrorList();
    const auto links = [this](int faculty, int course) { return Links(faculty, course); };
    ASSERT_EQ(links(2, 2), 0) << "not committed yet";

    RestartServer();
    ShowDisciplines();
    EXPECT_TRUE(Errors().isEmpty()) << ErrorList();
    EXPECT_EQ(Notices(), QStringList{Restored(2)});
    EXPECT_EQ(links(2, 2), 1);
    EXPECT_EQ(links(1, 1), 0);
    EXPECT_EQ(links(1, 3), 1);
}

// A colleague marks the same course while the server is back and the
// program not yet attached again, on a database with the unique rule on the
// links and on an older one without it.
class JournalSameMark : public Journal, public testing::WithParamInterface<bool> {};

TEST_P(JournalSameMark, AMarkAColleagueStoredMeanwhileIsStoredOnce) {
    if (!GetParam())
        db->Isql(QStringLiteral("alter table d_f_k drop constraint uq_d_f_k;\ncommit;\n"));
    Start();
    ShowDisciplines();
    ASSERT_EQ(Current(main_frm->discipline_grid, "D_ID"), QStringLiteral("1"));
    ToggleCourse(2, QStringLiteral("2"));
    ASSERT_TRUE(Errors().isEmpty()) << ErrorList();

    RestartServer();
    db->Isql(QStringLiteral("insert into d_f_k values (gen_id(gen_d_f_k_id, 1), 1, 2, 2);\n"
                            "commit;\n"));
    ShowDisciplines();
    EXPECT_TRUE(Errors().isEmpty()) << ErrorList();
    EXPECT_EQ(Notices(), QStringList{Restored(1)});
    EXPECT_EQ(Links(2, 2), 1);
}

INSTANTIATE_TEST_SUITE_P(Rule, JournalSameMark, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "with_the_rule" : "without_the_rule");
});

TEST_F(Journal, ACommitLeavesNothingToSendAgain) {
    Start();
    PostFacultyName(1, QStringLiteral("Збережено перемиканням"));
    ShowDisciplines(); // commits
    db->Isql(QStringLiteral("update fakultet set nazva = 'Чужа назва' where f_id = 1;\ncommit;\n"));
    ShowStudents();
    PostFacultyName(2, QStringLiteral("Після коміту"));

    RestartServer();
    ShowDisciplines();
    EXPECT_TRUE(Errors().isEmpty()) << ErrorList();
    EXPECT_EQ(Notices(), QStringList{Restored(1)});
    EXPECT_EQ(Faculty("nazva", 1), QStringLiteral("Чужа назва"));
    EXPECT_EQ(Faculty("nazva", 2), QStringLiteral("Після коміту"));
}

TEST_F(Journal, LeavingAfterTheRestartSendsThePostsAgainAndSavesThem) {
    Start();
    PostFacultyName(1, QStringLiteral("Збережено при виході"));
    RestartServer();
    // The first try commits on the dead connection: leaving without saving
    // is offered, and declined.
    dialogs.answers = {TMsgResult::Yes, TMsgResult::No};
    EXPECT_FALSE(main_frm->close());
    ASSERT_EQ(Errors().size(), 1) << ErrorList();
    dialogs.answers = {TMsgResult::Yes};
    EXPECT_TRUE(main_frm->close()) << ErrorList();
    EXPECT_EQ(Errors().size(), 1) << ErrorList();
    EXPECT_EQ(Notices(), QStringList{Restored(1)});
    EXPECT_EQ(Faculty("nazva", 1), QStringLiteral("Збережено при виході"));
}

} // namespace
