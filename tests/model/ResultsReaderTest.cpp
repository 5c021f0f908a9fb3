// The results reader against a small database on the local server: the
// filter bar's lists as the reference tables give them, the count and the
// summary under a filter compared with what isql (a second connection)
// reads, and the order of its calls: prepared before the stoppable part,
// nothing left on the server after it, stopped or not.

#include "model/ResultsReader.h"
#include "fib/FIBQuery.h"
#include "tests/support/ProgramConnection.h"
#include "tests/support/Raised.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace veltor::test {
namespace {

// Names that sort apart from their keys; two faculties of one name, one
// name with a trailing space; courses that sort apart as text; students
// without a course or a group and a test without a discipline (none of them
// with results); marks on the bins' edges, below 0 and missing; a group
// whose results have no mark.
const char* const kSetup = R"(
INSERT INTO FAKULTET VALUES (1, 'Physics', 'P');
INSERT INTO FAKULTET VALUES (2, 'History ', 'H');
INSERT INTO FAKULTET VALUES (3, 'Physics', 'P2');
INSERT INTO STUDENT VALUES (1, 'Kovalenko', 'Ann', 'B', 1, 10, 'P-10');
INSERT INTO STUDENT VALUES (2, 'Koval', 'Carl', 'D', 1, 2, 'P-2');
INSERT INTO STUDENT VALUES (3, 'Adams', 'Eve', 'F', 2, 1, 'H-1');
INSERT INTO STUDENT VALUES (4, 'Brown', 'Gus', 'H', 3, 2, NULL);
INSERT INTO STUDENT VALUES (5, 'Kim', 'Ivy', 'J', 3, NULL, 'P-2');
INSERT INTO STUDENT VALUES (6, 'Lee', 'Kai', 'L', 2, 3, 'H-3');
INSERT INTO STUDENT VALUES (7, 'Moss', 'Max', 'N', 3, 2, 'P-2');
INSERT INTO DISCIPLINA VALUES (1, 'Zoology', 'Z');
INSERT INTO DISCIPLINA VALUES (2, 'Algebra', 'A');
INSERT INTO TEST VALUES (1, 'Quiz', 'q.vlt', 1);
INSERT INTO TEST VALUES (2, 'Exam', 'e.vlt', 2);
INSERT INTO TEST VALUES (3, 'Essay', 's.vlt', NULL);
INSERT INTO RESULTAT VALUES (1, 1, 1, 100, TIMESTAMP '2025-10-01 08:00:00');
INSERT INTO RESULTAT VALUES (2, 1, 2, 9.99, TIMESTAMP '2025-10-31 23:30:00');
INSERT INTO RESULTAT VALUES (3, 2, 1, 10, TIMESTAMP '2025-11-01 00:00:00');
INSERT INTO RESULTAT VALUES (4, 2, 2, NULL, TIMESTAMP '2025-10-15 12:00:00');
INSERT INTO RESULTAT VALUES (5, 3, 2, 55.5, TIMESTAMP '2025-09-30 23:59:00');
INSERT INTO RESULTAT VALUES (6, 7, 2, 90, TIMESTAMP '2025-10-20 10:00:00');
INSERT INTO RESULTAT VALUES (7, 7, 1, -1, TIMESTAMP '2025-10-05 09:00:00');
INSERT INTO RESULTAT VALUES (8, 3, 1, 60.5, TIMESTAMP '2025-10-06 09:00:00');
INSERT INTO RESULTAT VALUES (9, 6, 2, NULL, TIMESTAMP '2025-10-07 09:00:00');
COMMIT;
)";

// Both the program's connection in SetUp and the isql checks through Db() call this, so both read
// the database built from the schema and kSetup's rows.
TestDatabase& ReaderDatabase() {
    return ProgramDatabase(TestData::SchemaOnly, QString::fromLatin1(kSetup));
}

// The results view's rows for isql: results with students and faculties.
const QString kFrom = QStringLiteral(
    " from resultat r join student s on s.s_id = r.s_id join fakultet f on f.f_id = s.f_id ");

// A run that does the work at once, as the cancellable call does when
// nobody stops it, and counts its calls.
struct Unstopped {
    // Counts how often the reader calls its run; every Count and Summary here is expected to call
    // it exactly once.
    int calls = 0;
    // The returned run captures this, so the Unstopped must outlive it. Returning true tells the
    // reader the work ran to its end; the stopped run further down returns false instead.
    TResultsReader::TRun Run() {
        return [this](const std::function<void()>& work) {
            ++calls;
            work();
            return true;
        };
    }
};

// Each case gets its own program connection and an open transaction. Rows a case inserts through
// that transaction are rolled back in TearDown, so the next case starts from kSetup's rows alone.
class ResultsReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If the connection cannot be made, connection stays null and the assertion below ends the
        // case before anything dereferences it.
        EXPECT_SQL(connection = std::make_unique<ProgramConnection>(ReaderDatabase()));
        ASSERT_TRUE(connection && connection->Db().Connected());
        // The transaction has to be started before CallTheServer, whose query runs in it.
        connection->Tr().StartTransaction();
        // The connection's number on the server is kept so that ReadsOnServer counts only this
        // connection's statements and not the monitoring query's own.
        attachment = CallTheServer();
    }
    void TearDown() override {
        if (connection && connection->Tr().Active())
            connection->Tr().Rollback();
    }

    // A new reader on the same connection and transaction each time, so no case relies on what an
    // earlier read left in a reader.
    TResultsReader Reader() { return TResultsReader(connection->Db(), connection->Tr()); }
    const TestDatabase& Db() const { return ReaderDatabase(); }

    // A round trip of the connection's own: the client library sends the
    // frees of statements with its next call, not at once. Gives the
    // connection's number on the server.
    long long CallTheServer() {
        TFIBQuery q;
        q.SetDatabase(&connection->Db());
        q.SetTransaction(&connection->Tr());
        q.SetSQLText(QStringLiteral("select current_connection from rdb$database"));
        q.ExecQuery();
        const long long id = q.Fields(0).AsInteger();
        // Closing frees this query's statement with a later call, as the comment above says, so it
        // does not show up in a later ReadsOnServer.
        q.Close();
        return id;
    }

    // The statements of a count or a summary this connection holds on the
    // server, prepared or running, as the server's monitoring sees them.
    long long ReadsOnServer() const {
        // The server compares the text case-sensitively, so the reader's count and summary
        // statements are recognised only by these exact upper-case openings or by ' AS GRP'.
        return Db().QueryInt(
            QStringLiteral("select count(*) from mon$statements where mon$attachment_id = %1 "
                           "and (mon$sql_text starting with 'SELECT COUNT(*)' "
                           "or mon$sql_text starting with 'SELECT BIN' "
                           "or mon$sql_text containing ' AS GRP')")
                .arg(attachment));
    }

    // isql's lines of a select, headings off.
    QStringList IsqlLines(const QString& select) const {
        // With headings off, only data lines remain; blank lines are dropped and each line is
        // trimmed, so the result holds one entry per row.
        QStringList lines;
        for (const QString& line : Db().Isql("set heading off; " + select + ";").split('\n'))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        return lines;
    }

    std::unique_ptr<ProgramConnection> connection;
    long long attachment = 0;
};

// The expected key, caption and discipline of one filter choice; 0 as the discipline means the
// choice has none.
struct ChoiceRow {
    QVariant key;
    const char* caption;
    int discipline;
};

void ExpectChoices(const QList<TFilterChoice>& got, const std::vector<ChoiceRow>& expected) {
    // The size is asserted first so the indexing below stays in range.
    ASSERT_EQ(got.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const TFilterChoice& c = got[static_cast<qsizetype>(i)];
        EXPECT_EQ(c.Key, expected[i].key);
        // Equal values are not enough: courses must come as integers and groups as text, since a
        // filter is built from the key as given.
        EXPECT_EQ(c.Key.typeId(), expected[i].key.typeId()) << "a filter takes the key's type";
        EXPECT_EQ(c.Caption, QString::fromLatin1(expected[i].caption));
        EXPECT_EQ(c.Discipline, expected[i].discipline);
    }
}

TEST_F(ResultsReaderTest, ListsHoldEachKeyAndCaptionInTheOrderShown) {
    TFilterLists lists;
    EXPECT_SQL(lists = Reader().Lists());
    // The cases hold references into lists, which lives to the end of the case.
    const struct {
        const char* name;
        const QList<TFilterChoice>& got;
        std::vector<ChoiceRow> expected;
    } cases[] = {
        {"faculties by name, then key; captions trimmed",
         lists.Faculties,
         {{2, "History", 0}, {1, "Physics", 0}, {3, "Physics", 0}}},
        {"courses as numbers, without the missing one",
         lists.Courses,
         {{1, "1", 0}, {2, "2", 0}, {3, "3", 0}, {10, "10", 0}}},
        {"groups keyed by their text, each once",
         lists.Groups,
         {{QStringLiteral("H-1"), "H-1", 0},
          {QStringLiteral("H-3"), "H-3", 0},
          {QStringLiteral("P-10"), "P-10", 0},
          {QStringLiteral("P-2"), "P-2", 0}}},
        {"disciplines by name", lists.Disciplines, {{2, "Algebra", 0}, {1, "Zoology", 0}}},
        {"tests by name with their discipline",
         lists.Tests,
         {{3, "Essay", 0}, {2, "Exam", 2}, {1, "Quiz", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectChoices(c.got, c.expected);
    }
}

// A filter and the same condition for isql.
struct FilterCase {
    const char* name;
    TResultsFilter filter;
    const char* where;
};

// Lets the constant table below set only the fields a case needs, starting from a default filter.
TResultsFilter Filter(const std::function<void(TResultsFilter&)>& fill) {
    TResultsFilter f;
    fill(f);
    return f;
}

const FilterCase kFilters[] = {
    {"none", {}, "1 = 1"},
    {"start of a last name in small letters, to the whole of the last day",
     Filter([](TResultsFilter& f) {
         // Matches both Kovalenko and Koval despite the small letters. With To set to October 31,
         // result 2 at 23:30 on that day is counted, while result 3 at midnight on November 1 is
         // not, which the isql condition writes as < '2025-11-01'. That leaves results 1, 2 and 4:
         // three.
         f.NamePrefix = QStringLiteral("koval");
         f.To = QDate(2025, 10, 31);
     }),
     "s.familiya in ('Kovalenko', 'Koval') and r.vrema < '2025-11-01'"},
    {"discipline and a range of marks, both ends in", Filter([](TResultsFilter& f) {
         // Discipline 1 holds only test 1, whose results have marks 100, 10, -1 and 60.5. Both
         // ends are in and -1 is out, so three results remain.
         f.Discipline = 1;
         f.MarkMin = 10;
         f.MarkMax = 100;
     }),
     "r.t_id in (select t_id from test where d_id = 1) and r.ocinka between 10 and 100"},
};

TEST_F(ResultsReaderTest, CountIsTheNumberOfResultsUnderTheFilter) {
    for (const FilterCase& c : kFilters) {
        SCOPED_TRACE(c.name);
        Unstopped run;
        std::optional<qint64> count;
        EXPECT_SQL(count = Reader().Count(c.filter, run.Run()));
        const long long expected =
            Db().QueryInt("select count(*)" + kFrom + "where " + QString::fromLatin1(c.where));
        // Each filter has to match some rows, or an equal count of zero would prove nothing.
        ASSERT_GT(expected, 0);
        EXPECT_EQ(count, expected);
        EXPECT_EQ(run.calls, 1);
    }
}

// A grouping of the summary and the same grouping for isql.
struct GroupingCase {
    // caption is the grouped column, joins adds the tables it needs, and groupBy keeps rows apart,
    // by key as well as name where two share a name.
    TResultsGrouping grouping;
    const char* caption;
    const char* joins;
    const char* groupBy;
};

const GroupingCase kGroupings[] = {
    {TResultsGrouping::Faculty, "f.nazva", "", "f.nazva, f.f_id"},
    {TResultsGrouping::Course, "s.kurs", "", "s.kurs"},
    {TResultsGrouping::Group, "s.grupa", "", "s.grupa"},
    {TResultsGrouping::Discipline, "d.nazva",
     "join test t on t.t_id = r.t_id left join disciplina d on d.d_id = t.d_id ",
     "d.nazva, d.d_id"},
    {TResultsGrouping::Test, "t.nazva", "join test t on t.t_id = r.t_id ", "t.nazva, t.t_id"},
};

// The isql query prints a missing value as empty text, which is read back as no value.
std::optional<double> MarkText(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<double>(text.toDouble());
}

TEST_F(ResultsReaderTest, SummaryRowsAndBinsAreTheServersFiguresForEveryGrouping) {
    for (const FilterCase& f : kFilters) {
        // The bins from the marks themselves: tens, below 0 in the first,
        // 100 in the last, none for a missing mark.
        std::array<qint64, kHistogramBins> bins{};
        for (const QString& mark :
             IsqlLines("select r.ocinka" + kFrom + "where " + QString::fromLatin1(f.where) +
                       " and r.ocinka is not null"))
            ++bins[std::clamp(static_cast<int>(std::floor(mark.toDouble() / 10)), 0,
                              kHistogramBins - 1)];
        for (const GroupingCase& g : kGroupings) {
            SCOPED_TRACE(QStringLiteral("filter %1, grouping by %2")
                             .arg(QLatin1String(f.name), QLatin1String(g.caption))
                             .toStdString());
            Unstopped run;
            std::optional<TResultsSummary> summary;
            EXPECT_SQL(summary = Reader().Summary(f.filter, g.grouping, run.Run()));
            ASSERT_TRUE(summary);
            EXPECT_EQ(run.calls, 1);
            EXPECT_EQ(summary->Bins, bins);
            // Each row becomes one line of five fields joined by '|', with a missing value printed
            // empty. Ordering by the grouping's columns gives the order the reader is expected to
            // use.
            const QStringList expected = IsqlLines(
                QStringLiteral(
                    "select coalesce(%1 || '', '') || '|' || count(*) || '|' || "
                    "coalesce(avg(r.ocinka) || '', '') || '|' || "
                    "coalesce(min(r.ocinka) || '', '') || '|' || "
                    "coalesce(max(r.ocinka) || '', '')%2%3where %4 group by %5 order by %5")
                    .arg(QLatin1String(g.caption), kFrom, QLatin1String(g.joins),
                         QLatin1String(f.where), QLatin1String(g.groupBy)));
            ASSERT_EQ(summary->Rows.size(), static_cast<std::size_t>(expected.size()));
            for (int i = 0; i < expected.size(); ++i) {
                SCOPED_TRACE(expected[i].toStdString());
                const QStringList e = expected[i].split('|');
                ASSERT_EQ(e.size(), 5);
                const TSummaryRow& row = summary->Rows[static_cast<std::size_t>(i)];
                // The caption is trimmed here, so the History faculty's trailing space is expected
                // gone from the reader's group name.
                EXPECT_EQ(row.Group, e[0].trimmed());
                EXPECT_EQ(row.Count, e[1].toLongLong());
                const std::optional<double> average = MarkText(e[2]);
                ASSERT_EQ(row.Average.has_value(), average.has_value());
                if (average) {
                    // The server prints the average as text, so it is compared with a small
                    // tolerance rather than exactly.
                    EXPECT_NEAR(*row.Average, *average, 1e-9);
                }
                // Under no filter, group H-3 has one result without a mark, so its count is 1 and
                // its average, lowest and highest are all missing.
                EXPECT_EQ(row.Lowest, MarkText(e[3]));
                EXPECT_EQ(row.Highest, MarkText(e[4]));
            }
        }
    }
}

// A summary by course, group or discipline failed with "Invalid data
// conversion" as soon as one result had no such name; the lists, as soon as a
// faculty had no name.
TEST_F(ResultsReaderTest, NamelessGroupsAndCaptionsAreShownEmptyNotRefused) {
    // Faculty 4 has no name, and student 8 has no course or group; the result is on test 3, which
    // has no discipline. Under each grouping tested, that single result with mark 70 makes the
    // nameless row. Grouping by test is left out because Essay has a name.
    for (const char* sql : {
             "INSERT INTO FAKULTET VALUES (4, NULL, NULL)",
             "INSERT INTO STUDENT VALUES (8, 'Nil', 'Ada', 'C', 4, NULL, NULL)",
             "INSERT INTO RESULTAT VALUES (30, 8, 3, 70, TIMESTAMP '2025-10-08 09:00:00')",
         }) {
        TFIBQuery q;
        q.SetDatabase(&connection->Db());
        q.SetTransaction(&connection->Tr());
        q.SetSQLText(QString::fromLatin1(sql));
        // These rows go through the case's own transaction, so the reader sees them and TearDown's
        // rollback removes them.
        EXPECT_SQL(q.ExecQuery());
    }
    Unstopped unstopped;
    for (const TResultsGrouping grouping :
         {TResultsGrouping::Faculty, TResultsGrouping::Course, TResultsGrouping::Group,
          TResultsGrouping::Discipline}) {
        SCOPED_TRACE(static_cast<int>(grouping));
        std::optional<TResultsSummary> summary;
        EXPECT_SQL(summary = Reader().Summary({}, grouping, unstopped.Run()));
        ASSERT_TRUE(summary);
        const auto nameless = std::find_if(summary->Rows.begin(), summary->Rows.end(),
                                           [](const TSummaryRow& r) { return r.Group.isEmpty(); });
        ASSERT_NE(nameless, summary->Rows.end());
        EXPECT_EQ(nameless->Count, 1);
        EXPECT_EQ(nameless->Average, 70.0);
    }
    TFilterLists lists;
    EXPECT_SQL(lists = Reader().Lists());
    const auto faculty = std::find_if(lists.Faculties.begin(), lists.Faculties.end(),
                                      [](const TFilterChoice& c) { return c.Key == QVariant(4); });
    ASSERT_NE(faculty, lists.Faculties.end());
    // A faculty with no name is listed with an empty caption, not left out.
    EXPECT_TRUE(faculty->Caption.isEmpty());
}

TEST_F(ResultsReaderTest, StatementsArePreparedBeforeTheStoppablePartAndFreedAfter) {
    TResultsFilter discipline;
    discipline.Discipline = 1;
    const struct {
        const char* name;
        long long prepared;
        std::function<bool(TResultsReader&, const TResultsReader::TRun&)> read;
    } cases[] = {
        {"count", 1,
         [](TResultsReader& r, const TResultsReader::TRun& run) {
             return r.Count({}, run).has_value();
         }},
        {"summary whose groups hold the histogram", 1,
         [](TResultsReader& r, const TResultsReader::TRun& run) {
             return r.Summary({}, TResultsGrouping::Faculty, run).has_value();
         }},
        {"summary by test of every result, with a histogram of its own", 2,
         [](TResultsReader& r, const TResultsReader::TRun& run) {
             return r.Summary({}, TResultsGrouping::Test, run).has_value();
         }},
        {"summary by test under a discipline", 1,
         [&discipline](TResultsReader& r, const TResultsReader::TRun& run) {
             return r.Summary(discipline, TResultsGrouping::Test, run).has_value();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The -1 start makes a reader that never calls its run fail the comparison.
        long long before = -1;
        bool read = false;
        TResultsReader reader = Reader();
        EXPECT_SQL(read = c.read(reader, [&](const std::function<void()>& work) {
            // Read inside the run, before the work, so the count shows the statements prepared
            // ahead of the stoppable part.
            before = ReadsOnServer();
            work();
            return true;
        }));
        EXPECT_TRUE(read);
        EXPECT_EQ(before, c.prepared);
        // This round trip delivers the reader's frees to the server before the count below.
        CallTheServer();
        EXPECT_EQ(ReadsOnServer(), 0);
    }
}

TEST_F(ResultsReaderTest, AStoppedReadGivesNothingLeavesNothingAndTheNextOneCounts) {
    // This run never calls the work and reports a stop. The results start out set, so nullopt
    // afterwards can only come from the reader.
    const TResultsReader::TRun stopped = [](const std::function<void()>&) { return false; };
    std::optional<qint64> count = 0;
    std::optional<TResultsSummary> summary = TResultsSummary{};
    EXPECT_SQL(count = Reader().Count(kFilters[1].filter, stopped));
    EXPECT_SQL(summary = Reader().Summary(kFilters[1].filter, TResultsGrouping::Test, stopped));
    EXPECT_EQ(count, std::nullopt);
    EXPECT_EQ(summary.has_value(), false);
    // The stopped reads prepared statements too; after the round trip, none of them may remain on
    // the server.
    CallTheServer();
    EXPECT_EQ(ReadsOnServer(), 0);

    Unstopped run;
    // A later read on a fresh reader with the same filter is not affected by the stopped ones and
    // counts its three results.
    EXPECT_SQL(count = Reader().Count(kFilters[1].filter, run.Run()));
    EXPECT_EQ(count, Db().QueryInt("select count(*)" + kFrom + "where " +
                                   QString::fromLatin1(kFilters[1].where)));
}

} // namespace
} // namespace veltor::test
