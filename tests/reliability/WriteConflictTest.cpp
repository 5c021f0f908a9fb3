// Two administrators change the same value of one row: the second to post
// is shown the conflict (the row by its name; per column the value they
// began from, the colleague's saved value and their own) and chooses. Each
// choice does what it says and nothing else; no choice loses the typed
// value unless the user chose so. The same when the change is sent again
// after the server restarted.

#include "tests/reliability/Sitting.h"
#include "tests/support/PrintQString.h"

#include "app/conflict/ConflictDialog.h"

#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

using namespace veltor::test;

namespace {

// What the conflict dialog showed, and which button the user pressed.
struct Seen {
    QString row;
    QStringList lines; // per column: title | start | theirs | mine
    bool stayedOpenAfterCopy = false;
    QString clipboard;
};

enum class Answer { KeepMine, TakeTheirs, Cancel, CopyThenCancel };

class WriteConflict : public Sitting {
protected:
    // Answers every conflict dialog with the given choices in turn (the
    // last one again when they run out), recording what each showed.
    void AnswerConflicts(std::vector<Answer> answers) {
        dialogs.onModal = [this, answers](QDialog& shown) {
            auto* dialog = dynamic_cast<TConflictDialog*>(&shown);
            if (!dialog)
                return;
            const Answer a = answers[std::min(seen.size(), answers.size() - 1)];
            Seen s;
            s.row = dialog->RowLabel()->text();
            QTableWidget* table = dialog->Table();
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < table->columnCount(); ++c)
                    cells << table->item(r, c)->text();
                s.lines << cells.join(QStringLiteral(" | "));
            }
            if (a == Answer::CopyThenCancel) {
                QApplication::clipboard()->clear();
                dialog->CopyMineButton()->click();
                s.stayedOpenAfterCopy = dialog->isVisible();
                s.clipboard = QApplication::clipboard()->text();
            }
            seen.push_back(s);
            QPushButton* button = a == Answer::KeepMine     ? dialog->KeepMineButton()
                                  : a == Answer::TakeTheirs ? dialog->TakeTheirsButton()
                                                            : dialog->CancelButton();
            button->click();
        };
    }
    // The faculty's column title as the grid shows it.
    static QString Title(const char* field) {
        return main_frm->faculty_dataset->FieldByName(QString::fromLatin1(field))->DisplayName();
    }
    // The colleague's program saves a new name of a faculty.
    static void ColleagueRenames(ProgramCopy& other, int faculty, const QString& name) {
        TpFIBDataSet& theirs = other.Faculty(faculty);
        theirs.Edit();
        theirs.FieldByName("NAZVA")->SetAsString(name);
        theirs.Post();
        other.model->Transaction->Commit();
    }
    QString Faculty(const char* column, int id) const {
        return Query(QStringLiteral("select %1 from fakultet where f_id = %2")
                         .arg(QString::fromLatin1(column))
                         .arg(id));
    }
    std::vector<Seen> seen;
};

// Both change the first faculty's name; this user also its short name,
// which the colleague left alone.
struct Choice {
    const char* name;
    Answer answer;
    const char* nazvaShown; // the grid's row after the post
    TDataSetState state;
    const char* nazvaSaved; // the database after the next view switch
    const char* knazvaSaved;
};

void PrintTo(const Choice& c, std::ostream* os) {
    *os << c.name;
}

class WriteConflictChoices : public WriteConflict, public testing::WithParamInterface<Choice> {};

TEST_P(WriteConflictChoices, BothChangeTheSameNameAndTheChoiceDoesWhatItSays) {
    const Choice& c = GetParam();
    Start();
    const QString before = Faculty("nazva", 1);
    ProgramCopy other(*db, "second_frm");
    AnswerConflicts({c.answer});

    EditCell(main_frm->faculty_db, "KNAZVA");
    Type(main_frm->faculty_db, QStringLiteral("Моя"));
    EditCell(main_frm->faculty_db, "NAZVA");
    Type(main_frm->faculty_db, QStringLiteral("Моя назва"));
    ColleagueRenames(other, 1, QStringLiteral("Їхня назва"));
    Press(main_frm->faculty_navigator, TNavigateBtn::nbPost);

    EXPECT_TRUE(Errors().isEmpty()) << ErrorList();
    ASSERT_EQ(seen.size(), 1u) << "one dialog";
    EXPECT_EQ(seen[0].row, before) << "the row by its name as the user began";
    EXPECT_EQ(seen[0].lines,
              QStringList{Title("NAZVA") + " | " + before + " | Їхня назва | Моя назва"})
        << "only the column both changed";
    EXPECT_EQ(main_frm->faculty_dataset->State(), c.state);
    EXPECT_EQ(Current(main_frm->faculty_db, "NAZVA"), QString::fromUtf8(c.nazvaShown));
    EXPECT_EQ(Current(main_frm->faculty_db, "KNAZVA"), QStringLiteral("Моя"))
        << "the change the colleague did not meet stays";
    if (c.answer == Answer::CopyThenCancel) {
        EXPECT_TRUE(seen[0].stayedOpenAfterCopy);
        EXPECT_EQ(seen[0].clipboard, QStringLiteral("Моя назва"));
        QLineEdit* editor = main_frm->faculty_db->InplaceEditor();
        EXPECT_TRUE(editor->isVisible() && editor->text() == QStringLiteral("Моя назва"))
            << "the editor keeps the typed text: " << editor->text().toStdString();
        EXPECT_EQ(Faculty("nazva", 1), QStringLiteral("Їхня назва")) << "nothing written";
        // The view switch posts the row first: it asks again, and the
        // cancel stops the switch with the row still typed.
        ShowDisciplines();
        EXPECT_EQ(seen.size(), 2u);
        EXPECT_TRUE(main_frm->student_pnl->isVisible());
        EXPECT_EQ(main_frm->faculty_dataset->State(), stEdit);
        main_frm->faculty_dataset->Cancel();
    } else if (c.state == stEdit) {
        EXPECT_EQ(main_frm->faculty_db->InplaceEditor()->text(), QStringLiteral("Їхня назва"))
            << "the editor shows what is now saved";
        Press(main_frm->faculty_navigator, TNavigateBtn::nbPost);
        EXPECT_EQ(seen.size(), 1u) << "the colleague's value seen: nothing to ask";
        EXPECT_EQ(main_frm->faculty_dataset->State(), stBrowse) << ErrorList();
    }
    ShowDisciplines();
    EXPECT_TRUE(Errors().isEmpty()) << ErrorList();
    EXPECT_EQ(Faculty("nazva", 1), QString::fromUtf8(c.nazvaSaved));
    EXPECT_EQ(Faculty("knazva", 1), QString::fromUtf8(c.knazvaSaved));
}

INSTANTIATE_TEST_SUITE_P(Dialog, WriteConflictChoices,
                         testing::Values(Choice{"KeepMine", Answer::KeepMine, "Моя назва", stBrowse,
                                                "Моя назва", "Моя"},
                                         Choice{"TakeTheirs", Answer::TakeTheirs, "Їхня назва",
                                                stEdit, "Їхня назва", "Моя"},
                                         Choice{"CopyMineThenCancel", Answer::CopyThenCancel,
                                                "Моя назва", stEdit, "Їхня назва", "ФКН"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The colleague saves again while the dialog is open: keeping this user's
// value then asks about the newer one rather than writing over it unseen.
TEST_F(WriteConflict, AChangeSavedWhileTheDialogIsOpenIsAskedAboutToo) {
    Start();
    ProgramCopy other(*db, "second_frm");
    int shown = 0;
    dialogs.onModal = [&](QDialog& d) {
        auto* dialog = dynamic_cast<TConflictDialog*>(&d);
        if (!dialog)
            return;
        if (++shown == 1) {
            ColleagueRenames(other, 2, QStringLiteral("Друга їхня"));
            EXPECT_EQ(dialog->Table()->item(0, 2)->text(), QStringLiteral("Перша їхня"));
        } else {
            EXPECT_EQ(dialog->Table()->item(0, 2)->text(), QStringLiteral("Друга їхня"));
        }
        dialog->KeepMineButton()->click();
    };
    ASSERT_TRUE(main_frm->faculty_dataset->Locate(QStringLiteral("F_ID"), Variant(2), {}));
    EditCell(main_frm->faculty_db, "NAZVA");
    Type(main_frm->faculty_db, QStringLiteral("Моя"));
    ColleagueRenames(other, 2, QStringLiteral("Перша їхня"));
    Press(main_frm->faculty_navigator, TNavigateBtn::nbPost);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(Errors().isEmpty()) << ErrorList();
    ShowDisciplines();
    EXPECT_EQ(Faculty("nazva", 2), QStringLiteral("Моя"));
}

// The same when the change is sent again after the server restarted.
TEST_F(WriteConflict, AChangeSavedWhileTheResendingDialogIsOpenIsAskedAboutToo) {
    Start();
    ASSERT_TRUE(main_frm->faculty_dataset->Locate(QStringLiteral("F_ID"), Variant(3), {}));
    EditCell(main_frm->faculty_db, "NAZVA");
    Type(main_frm->faculty_db, QStringLiteral("Моя"));
    Press(main_frm->faculty_navigator, TNavigateBtn::nbPost);
    ASSERT_TRUE(Errors().isEmpty()) << ErrorList();
    server.Kill();
    server.Start();
    db->Isql(QStringLiteral("update fakultet set nazva = 'Перша їхня' where f_id = 3;\ncommit;\n"));
    QStringList shown;
    dialogs.onModal = [&](QDialog& d) {
        auto* dialog = dynamic_cast<TConflictDialog*>(&d);
        if (!dialog)
            return;
        shown << dialog->Table()->item(0, 1)->text() + " -> " + dialog->Table()->item(0, 2)->text();
        if (shown.size() == 1)
            db->Isql(QStringLiteral(
                "update fakultet set nazva = 'Друга їхня' where f_id = 3;\ncommit;\n"));
        dialog->KeepMineButton()->click();
    };
    ShowDisciplines();
    EXPECT_TRUE(Errors().isEmpty()) << ErrorList();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Історичний факультет -> Перша їхня"),
                                  QStringLiteral("Перша їхня -> Друга їхня")}));
    EXPECT_EQ(Faculty("nazva", 3), QStringLiteral("Моя"));
}

// A student is named by last, first and father's names; the colleague
// emptied the group this user changed: shown as an empty text, and taken as
// the saved null, not as some converted value.
TEST_F(WriteConflict, AStudentIsNamedAsTheUserKnowsThemAndAnEmptiedValueIsTakenAsSaved) {
    Start();
    ASSERT_TRUE(main_frm->student_dataset->Locate(QStringLiteral("S_ID"), Variant(2), {}));
    const QString name = Query("select familiya || ' ' || imya || ' ' || otchestvo from "
                               "student where s_id = 2");
    const QString group = Query("select grupa from student where s_id = 2");
    AnswerConflicts({Answer::TakeTheirs});
    EditCell(main_frm->student_db, "GRUPA");
    Type(main_frm->student_db, QStringLiteral("Х-1"));
    db->Isql(QStringLiteral("update student set grupa = null where s_id = 2;\ncommit;\n"));
    Press(main_frm->student_navigator, TNavigateBtn::nbPost);
    ASSERT_EQ(seen.size(), 1u) << ErrorList();
    EXPECT_EQ(seen[0].row, name);
    EXPECT_EQ(seen[0].lines,
              QStringList{main_frm->student_dataset->FieldByName("GRUPA")->DisplayName() + " | " +
                          group + " |  | Х-1"});
    EXPECT_EQ(main_frm->student_dataset->State(), stEdit);
    EXPECT_TRUE(main_frm->student_dataset->FieldByName("GRUPA")->IsNull());
}

// Posts that meet no colleague's change to their own columns are not asked
// about: the colleague changed another column, or the same to the same value.
TEST_F(WriteConflict, NoDialogWithoutAValueBothChangedDifferently) {
    Start();
    ProgramCopy other(*db, "second_frm");
    AnswerConflicts({Answer::Cancel});
    db->Isql(QStringLiteral("update fakultet set knazva = 'Інше' where f_id = 1;\n"
                            "update fakultet set nazva = 'Те саме' where f_id = 2;\ncommit;\n"));
    EditCell(main_frm->faculty_db, "NAZVA");
    Type(main_frm->faculty_db, QStringLiteral("Моя назва"));
    Press(main_frm->faculty_navigator, TNavigateBtn::nbPost);
    ASSERT_TRUE(main_frm->faculty_dataset->Locate(QStringLiteral("F_ID"), Variant(2), {}));
    EditCell(main_frm->faculty_db, "NAZVA");
    Type(main_frm->faculty_db, QStringLiteral("Те саме"));
    Press(main_frm->faculty_navigator, TNavigateBtn::nbPost);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(Errors().isEmpty()) << ErrorList();
    ShowDisciplines();
    EXPECT_EQ(Faculty("nazva", 1) + "|" + Faculty("knazva", 1), QStringLiteral("Моя назва|Інше"));
    EXPECT_EQ(Faculty("nazva", 2), QStringLiteral("Те саме"));
}

// The change was posted, then the server restarted before the commit; the
// colleague saved the same name meanwhile. The switch sending it again asks.
struct Resent {
    const char* name;
    Answer answer;
    const char* nazva;
    const char* knazva;
    int restored;
};

void PrintTo(const Resent& c, std::ostream* os) {
    *os << c.name;
}

class WriteConflictResent : public WriteConflict, public testing::WithParamInterface<Resent> {};

TEST_P(WriteConflictResent, AChangeSentAgainAfterARestartAsksTheSame) {
    const Resent& c = GetParam();
    Start();
    AnswerConflicts({c.answer});
    ASSERT_TRUE(main_frm->faculty_dataset->Locate(QStringLiteral("F_ID"), Variant(3), {}));
    const QString before = Faculty("nazva", 3);
    EditCell(main_frm->faculty_db, "NAZVA");
    Type(main_frm->faculty_db, QStringLiteral("Моя назва"));
    EditCell(main_frm->faculty_db, "KNAZVA");
    Type(main_frm->faculty_db, QStringLiteral("Моя"));
    Press(main_frm->faculty_navigator, TNavigateBtn::nbPost);
    ASSERT_TRUE(main_frm->faculty_dataset->Locate(QStringLiteral("F_ID"), Variant(2), {}));
    EditCell(main_frm->faculty_db, "NAZVA");
    Type(main_frm->faculty_db, QStringLiteral("Друга"));
    Press(main_frm->faculty_navigator, TNavigateBtn::nbPost);
    ASSERT_TRUE(Errors().isEmpty()) << ErrorList();
    ASSERT_TRUE(seen.empty());

    server.Kill();
    server.Start();
    db->Isql(QStringLiteral("update fakultet set nazva = 'Чужа назва' where f_id = 3;\ncommit;\n"));
    ShowDisciplines();
    EXPECT_TRUE(Errors().isEmpty()) << ErrorList();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].row, before);
    EXPECT_EQ(seen[0].lines,
              QStringList{Title("NAZVA") + " | " + before + " | Чужа назва | Моя назва"});
    if (c.answer == Answer::CopyThenCancel) {
        EXPECT_EQ(seen[0].clipboard, QStringLiteral("Моя назва"));
    }
    EXPECT_TRUE(main_frm->discipline_pnl->isVisible());
    EXPECT_EQ(Faculty("nazva", 3), QString::fromUtf8(c.nazva));
    EXPECT_EQ(Faculty("knazva", 3), QString::fromUtf8(c.knazva));
    EXPECT_EQ(Faculty("nazva", 2), QStringLiteral("Друга")) << "the other change goes in";
    QStringList notices;
    for (const TMessage& m : dialogs.messages)
        if (m.icon == TMsgIcon::None)
            notices << m.text;
    EXPECT_EQ(notices, QStringList{translate(QStringLiteral("_CHANGES_RESTORED_")) + u' ' +
                                   QString::number(c.restored)});
}

INSTANTIATE_TEST_SUITE_P(
    Journal, WriteConflictResent,
    testing::Values(Resent{"KeepMine", Answer::KeepMine, "Моя назва", "Моя", 2},
                    Resent{"TakeTheirs", Answer::TakeTheirs, "Чужа назва", "Моя", 2},
                    Resent{"CopyMineThenCancel", Answer::CopyThenCancel, "Чужа назва", "ІФ", 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
