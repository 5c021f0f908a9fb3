// A course is linked to a discipline once, however many times it is marked:
// by two programs, or by the journal sending a lost mark again after another
// user stored the same link. Each case has a small database of its own,
// some of them without the unique rule that older databases lack.

#include "dataset/PostJournal.h"
#include "fib/fib.h"
#include "model/AssignmentReader.h"
#include "model/TestingModel.h"
#include "tests/support/Raised.h"
#include "tests/support/TestDatabase.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace veltor::test {
namespace {

// One program's model on the database, with its assignment reader.
class Program {
public:
    Program(const TestDatabase& db, const char* name) {
        form_.SetName(QString::fromLatin1(name));
        form_.BeginLoading();
        model = std::make_unique<TTestingModel>(form_);
        form_.EndLoading();
        TpFIBDatabase& connection = *model->DataBase;
        connection.SetDBName(db.ConnectionString());
        connection.SetDBParams(connection.DBParams() +
                               QStringList{QStringLiteral("user_name=") + TestUser(),
                                           QStringLiteral("password=") + TestPassword()});
        connection.SetConnected(true);
        reader = std::make_unique<TAssignmentReader>(*model->dataset);
    }
    ~Program() {
        if (model->Transaction->Active())
            model->Transaction->Rollback();
        reader.reset();
        model.reset();
        form_.DestroyComponents();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void Mark(bool linked) {
        reader->SetLinked(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2"), linked);
    }
    void Commit() { model->Transaction->Commit(); }

    std::unique_ptr<TTestingModel> model;
    std::unique_ptr<TAssignmentReader> reader;

private:
    TComponent form_;
};

class CourseLinks : public testing::Test {
protected:
    // Discipline 1, faculty 2, course 2: not linked in the fixture.
    long long Links() const {
        return db.QueryInt(
            QStringLiteral("select count(*) from d_f_k where d_id = 1 and f_id = 2 and kurs = 2"));
    }
    void DropTheRule() const {
        db.Isql(QStringLiteral("alter table d_f_k drop constraint uq_d_f_k;\ncommit;\n"));
    }

    TestDatabase db{TestData::Fixture};
};

TEST_F(CourseLinks, TwoProgramsMarkingTheSameCourseStoreOneLinkAndClearingItTwiceIsQuiet) {
    Program first(db, "main_frm");
    Program second(db, "other_frm");
    first.Mark(true);
    first.Commit();
    EXPECT_NO_THROW(second.Mark(true)) << "already linked is what the mark asks";
    second.Commit();
    EXPECT_EQ(Links(), 1);

    first.Mark(false);
    first.Commit();
    EXPECT_NO_THROW(second.Mark(false));
    second.Commit();
    EXPECT_EQ(Links(), 0);
}

TEST_F(CourseLinks, AMarkRefusedForAnotherReasonIsStillRaised) {
    Program program(db, "main_frm");
    // No faculty 99: a foreign key, not the link's own rule, refuses it.
    EXPECT_THROW(program.reader->SetLinked(QStringLiteral("1"), QStringLiteral("99"),
                                           QStringLiteral("2"), true),
                 EFIBError);
    EXPECT_EQ(db.QueryInt(QStringLiteral("select count(*) from d_f_k where f_id = 99")), 0);
}

// The mark was sent, the transaction lost before its commit; meanwhile
// another user may have stored the same link.
struct Resend {
    const char* what;
    bool rule;      // the database has the unique rule on the links
    bool colleague; // another user linked the same course and committed
};

void PrintTo(const Resend& r, std::ostream* os) {
    *os << r.what;
}

const Resend kResends[] = {
    {"rule_and_a_colleague", true, true},
    {"no_rule_and_a_colleague", false, true},
    {"no_rule_nobody_else", false, false},
};

class CourseLinksResent : public CourseLinks, public testing::WithParamInterface<Resend> {};

TEST_P(CourseLinksResent, TheJournalSendingAMarkAgainLeavesOneLink) {
    const Resend& r = GetParam();
    if (!r.rule)
        DropTheRule();
    Program program(db, "main_frm");
    TPostJournal journal(*program.model->Transaction);
    program.model->dataset->SetPostJournal(&journal);
    program.Mark(true);
    ASSERT_EQ(journal.Entries().size(), 1u);
    const std::vector<TPostJournalEntry> lost = journal.Entries();
    program.model->Transaction->Rollback(); // what the server does to a lost transaction
    ASSERT_EQ(Links(), 0);
    if (r.colleague)
        db.Isql(QStringLiteral("insert into d_f_k values (gen_id(gen_d_f_k_id, 1), 1, 2, 2);\n"
                               "commit;\n"));

    for (const TPostJournalEntry& e : lost)
        EXPECT_NO_THROW(TPostJournal::Reapply(e));
    program.Commit();
    EXPECT_EQ(Links(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, CourseLinksResent, testing::ValuesIn(kResends),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(CourseLinks, TheUpgradeKeepsTheOldestOfEachLinkAndAddsTheRule) {
    DropTheRule();
    // Links 1 and 3 stored again later; a link without a course twice, which
    // the rule refuses as well (a key partly empty is compared whole).
    db.Isql(QStringLiteral("insert into d_f_k values (10, 1, 1, 1);\n"
                           "insert into d_f_k values (11, 2, 2, 2);\n"
                           "insert into d_f_k values (12, 1, 1, 1);\n"
                           "insert into d_f_k values (13, 2, 2, null);\n"
                           "insert into d_f_k values (14, 2, 2, null);\n"
                           "commit;\n"));
    QFile script(SourceDir() + QStringLiteral("/db/upgrade-course-links.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << script.fileName().toStdString();
    QString out;
    ASSERT_EQ(RunIsql(db.ConnectionString(), QString::fromUtf8(script.readAll()), &out), 0)
        << out.toStdString();

    EXPECT_EQ(db.QueryInt(QStringLiteral("select count(*) from d_f_k")), 4);
    EXPECT_EQ(
        db.QueryInt(QStringLiteral("select count(*) from d_f_k where dfk_id in (1, 2, 3, 13)")), 4);
    EXPECT_NE(RunIsql(db.ConnectionString(),
                      QStringLiteral("insert into d_f_k values (20, 1, 1, 3);\ncommit;\n"), &out),
              0)
        << "a link stored again is refused";
}

} // namespace
} // namespace veltor::test
