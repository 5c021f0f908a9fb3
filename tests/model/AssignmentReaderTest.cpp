// The assignment editor's reader on the model's scratch dataset, against the
// demo database: its lists agree with the tables, a link it writes is read
// back and unlinked again, and a name with a quote travels whole. The
// transaction is rolled back when a case ends.

#include "ModelFixture.h"

#include "model/AssignmentReader.h"

namespace veltor::test {
namespace {

class AssignmentReaderTest : public ModelFixture {
protected:
    AssignmentReaderTest() : reader_(*model_->dataset) { Connect(); }

    long long Query(const QString& select) { return ModelTestDatabase().QueryInt(select); }
    // Links this transaction sees, through the program's own connection.
    int CountLinks(const QString& where);
    QString NewDiscipline();

    TAssignmentReader reader_;
};

int AssignmentReaderTest::CountLinks(const QString& where) {
    TpFIBDataSet& ds = *model_->dataset;
    ds.Close();
    ds.SetSelectSQLText(QStringLiteral("select count(*) as N from D_F_K where ") + where);
    ds.Open();
    const int n = ds.FieldByName(QStringLiteral("N"))->AsInteger();
    ds.Close();
    return n;
}

QString AssignmentReaderTest::NewDiscipline() {
    TpFIBDataSet& ds = *model_->dataset;
    ds.Close();
    ds.SetSelectSQLText(QStringLiteral("insert into disciplina (d_id, nazva) values "
                                       "(gen_id(gen_disciplina_id, 1), 'Reader test')"));
    ds.Open();
    ds.Close();
    ds.SetSelectSQLText(
        QStringLiteral("select max(d_id) as N from disciplina where nazva = 'Reader test'"));
    ds.Open();
    const QString d = ds.FieldByName(QStringLiteral("N"))->AsString();
    ds.Close();
    return d;
}

TEST_F(AssignmentReaderTest, ListsAgreeWithTheTablesAndLeaveTheDatasetClosed) {
    int opened = 0;
    const QStringList faculties = reader_.FacultyNames([&] { ++opened; });
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(model_->dataset->Active());
    ASSERT_FALSE(faculties.isEmpty());
    EXPECT_EQ(faculties.size(), Query(QStringLiteral("select count(*) from fakultet")));

    const QString first = faculties.first();
    const QStringList courses = reader_.Courses(first, [&] { ++opened; });
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(courses.size(),
              Query(QStringLiteral("select count(distinct kurs) from student s join fakultet f "
                                   "on s.f_id = f.f_id where f.nazva = '%1'")
                        .arg(TAssignmentReader::Quoted(first))));
    for (int i = 1; i < courses.size(); ++i)
        EXPECT_LT(courses[i - 1].toInt(), courses[i].toInt()) << "courses ascending";
    EXPECT_FALSE(model_->dataset->Active());
}

TEST_F(AssignmentReaderTest, ALinkWrittenIsReadBackAndUnlinkedAgain) {
    const QString faculty = reader_.FacultyNames().first();
    const QStringList courses = reader_.Courses(faculty);
    ASSERT_FALSE(courses.isEmpty());
    const QString course = courses.first();
    const QString f = reader_.FacultyKey(faculty);
    ASSERT_FALSE(f.isEmpty());
    // A discipline of this transaction's own, so that every link read is ours.
    const QString d = NewDiscipline();

    EXPECT_TRUE(reader_.LinkedFaculties(d).isEmpty());
    reader_.SetLinked(d, f, course, true);
    EXPECT_EQ(reader_.LinkedFaculties(d), QStringList{faculty});
    EXPECT_EQ(reader_.LinkedCourses(d, faculty), QStringList{course});
    EXPECT_EQ(CountLinks(QStringLiteral("d_id = %1 and f_id = %2").arg(d, f)), 1);

    reader_.SetLinked(d, f, course, false);
    EXPECT_TRUE(reader_.LinkedCourses(d, faculty).isEmpty());
    EXPECT_EQ(CountLinks(QStringLiteral("d_id = %1").arg(d)), 0);
    EXPECT_FALSE(model_->dataset->Active());
}

TEST_F(AssignmentReaderTest, QuotesInANameAreDoubledNotSentAsStatementText) {
    EXPECT_EQ(TAssignmentReader::Quoted(QStringLiteral("O'Neil's")), QStringLiteral("O''Neil''s"));
    // A name that would end the quoted text early finds nothing and breaks
    // nothing.
    const QString hostile = QStringLiteral("x' or '1'='1");
    EXPECT_TRUE(reader_.Courses(hostile).isEmpty());
    EXPECT_TRUE(reader_.FacultyKey(hostile).isEmpty());
    EXPECT_TRUE(reader_.LinkedCourses(QStringLiteral("0"), hostile).isEmpty());
}

} // namespace
} // namespace veltor::test
