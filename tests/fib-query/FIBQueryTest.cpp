// Statement execution against the server: preparation, cursors, forced
// nulls, transaction texts, names and the errors of misuse.

#include "QueryFixture.h"

#include "fib/fib.h"

#include <gtest/gtest.h>

using namespace veltor::test;

namespace {

class FIBQueryTest : public ConnectedTest {};

// The first row is fetched by ExecQuery itself, so RecordCount counts rows fetched so far rather
// than the rows in the result: it is 1 after execution, 3 once two Next calls have reached F_ID 3
// and a third Next has returned null.
TEST_F(FIBQueryTest, SelectFetchesRowsThenEofWithoutAnotherServerCall) {
    auto q = c->Query(QStringLiteral("SELECT F_ID, NAZVA FROM FAKULTET ORDER BY F_ID"));
    EXPECT_SQL(q->ExecQuery());
    EXPECT_EQ(q->SQLType(), SQLSelect);
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->RecordCount(), 1) << "the first row comes with the execution";
    EXPECT_EQ(q->Fields(0).AsInteger(), 1);
    EXPECT_EQ(q->FieldByName(QStringLiteral("nazva")).AsWideString(),
              QString::fromUtf8("Факультет комп'ютерних наук"));
    ASSERT_NE(q->Next(), nullptr);
    ASSERT_NE(q->Next(), nullptr);
    EXPECT_EQ(q->Fields(0).AsInteger(), 3);
    EXPECT_EQ(q->Next(), nullptr);
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_FALSE(q->Fields(0).IsNull()) << "the end keeps the last row readable";
    EXPECT_EQ(q->Fields(0).AsInteger(), 3);
    // A server call would overwrite the status vector.
    StatusVector()[0] = 12345;
    // Next after Eof must return null from the client side alone, which the untouched sentinel in
    // the status vector proves.
    EXPECT_EQ(q->Next(), nullptr);
    EXPECT_EQ(StatusVector()[0], 12345);
    // Clears the sentinel before the cursor is used again.
    StatusVector()[0] = 0;
    // At Eof the cursor is still open; only Close ends it, and closing keeps the statement
    // prepared for the next execution.
    EXPECT_TRUE(q->Open());
    q->Close();
    EXPECT_TRUE(q->Eof());
    EXPECT_TRUE(q->Prepared());
}

// With GoToFirstRecordOnExecute off, ExecQuery opens the cursor but fetches nothing, so the query
// stands before the first row with every column null until Next.
TEST_F(FIBQueryTest, WithoutGoToFirstRecordNextBringsTheFirstRow) {
    auto q = c->Query(QStringLiteral("SELECT F_ID FROM FAKULTET WHERE F_ID = 2"));
    q->SetGoToFirstRecordOnExecute(false);
    EXPECT_SQL(q->ExecQuery());
    EXPECT_TRUE(q->Bof());
    EXPECT_TRUE(q->Fields(0).IsNull()) << "no row fetched yet";
    ASSERT_NE(q->Next(), nullptr);
    EXPECT_EQ(q->Fields(0).AsInteger(), 2);
    EXPECT_FALSE(q->Bof());
    // Executing an open select closes and reopens its cursor.
    EXPECT_SQL(q->ExecQuery());
    ASSERT_NE(q->Next(), nullptr);
    // The reopened cursor counts from zero again, and the single PrepareCount shows that
    // re-execution reused the prepared statement.
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->PrepareCount(), 1);
}

// An empty result reaches Eof during execution itself, because the fetch that ExecQuery makes
// finds no row.
TEST_F(FIBQueryTest, SelectWithoutRowsLeavesItsColumnsNull) {
    auto q = c->Query(QStringLiteral("SELECT F_ID FROM FAKULTET WHERE F_ID < 0"));
    EXPECT_SQL(q->ExecQuery());
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecordCount(), 0);
    EXPECT_TRUE(q->Fields(0).IsNull());
}

// A statement that is not a select returns no columns and opens no cursor, yet still reports Eof;
// RowsAffected gives its row count.
TEST_F(FIBQueryTest, InsertWithoutParametersOpensNoCursor) {
    auto q = c->Query(QStringLiteral("INSERT INTO DISCIPLINA (D_ID, NAZVA) VALUES (100, 'x')"));
    EXPECT_SQL(q->ExecQuery());
    EXPECT_EQ(q->SQLType(), SQLInsert);
    EXPECT_FALSE(q->Open());
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->FieldCount(), 0);
    EXPECT_EQ(q->RowsAffected(), 1);
    EXPECT_EQ(q->PrepareCount(), 1);
}

TEST_F(FIBQueryTest, StartTransactionAndAutoCommitOptionsWrapTheExecution) {
    // Commits first so that qoStartTransaction has to start the transaction itself; the insert is
    // then counted from outside the query's connection, and the row is removed the same way.
    c->Tr().Commit();
    auto q = c->Query(QStringLiteral("INSERT INTO DISCIPLINA (D_ID, NAZVA) VALUES (:ID, 'auto')"));
    q->SetOptions(qoStartTransaction | qoAutoCommit);
    q->ParamByName(QStringLiteral("ID")).SetAsInteger(101);
    EXPECT_SQL(q->ExecQuery());
    EXPECT_FALSE(c->Tr().Active()) << "committed after the execution";
    EXPECT_EQ(QueryTestDatabase().QueryInt(
                  QStringLiteral("select count(*) from DISCIPLINA where D_ID = 101")),
              1);
    EXPECT_SQL(QueryTestDatabase().Isql(
        QStringLiteral("DELETE FROM DISCIPLINA WHERE D_ID = 101;\nCOMMIT;\n")));
}

// The FOR UPDATE clause sets the statement kind apart from a plain select; the row is still
// fetched on execution.
TEST_F(FIBQueryTest, SelectForUpdateGetsACursorName) {
    auto q = c->Query(QStringLiteral("SELECT F_ID FROM FAKULTET WHERE F_ID = 1 FOR UPDATE"));
    EXPECT_SQL(q->ExecQuery());
    EXPECT_EQ(q->SQLType(), SQLSelectForUpdate);
    EXPECT_EQ(q->Fields(0).AsInteger(), 1);
}

// KURS = KURS changes no value, yet every row the WHERE matches is counted; the fixture has three
// students in faculty 1.
TEST_F(FIBQueryTest, RowsAffectedCountsUpdatedRows) {
    auto q = c->Query(QStringLiteral("UPDATE STUDENT SET KURS = KURS WHERE F_ID = :F"));
    q->ParamByName(QStringLiteral("F")).SetAsInteger(1);
    EXPECT_SQL(q->ExecQuery());
    EXPECT_EQ(q->RowsAffected(), 3);
}

// A statement that runs a few texts in turn (the assignment editor's
// dataset does, at every discipline) takes back the statement it prepared
// for a text it is given again: each prepare is a round trip to the server.
TEST_F(FIBQueryTest, ATextGivenAgainTakesBackItsPreparedStatement) {
    const QString faculty = QStringLiteral("SELECT F_ID FROM FAKULTET WHERE F_ID = 2");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM STUDENT WHERE F_ID = 1");
    const QString course = QStringLiteral("SELECT MAX(KURS) FROM STUDENT WHERE F_ID = :F");
    const int courseOf[] = {0, 3, 4}; // the fixture's highest course by faculty
    // One execution: the text to run, the value of :F (0 leaves it unset), the expected first
    // column and the expected running total of PrepareCount after that step.
    struct Step {
        const QString* text;
        int param; // for the parameterised text
        int value; // the first column of its first row
        int prepares;
    };
    // Tracing the prepare counts: faculty 1, count 2, faculty again stays 2, course 3, count stays
    // 3, course with a new parameter value stays 3, faculty stays 3. Only a text never seen before
    // costs a preparation.
    const Step steps[] = {
        {&faculty, 0, 2, 1},          {&count, 0, 3, 2}, {&faculty, 0, 2, 2},
        {&course, 1, courseOf[1], 3}, {&count, 0, 3, 3}, {&course, 2, courseOf[2], 3},
        {&faculty, 0, 2, 3},
    };
    auto q = c->Query(faculty);
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++);
        // Sets the text only when it differs, so the steps that keep the text test re-execution
        // and not re-selection.
        if (q->SQLText().trimmed() != *step.text)
            q->SetSQLText(*step.text);
        if (step.param)
            q->ParamByName(QStringLiteral("F")).SetAsInteger(step.param);
        EXPECT_SQL(q->ExecQuery());
        EXPECT_EQ(q->Fields(0).AsInteger(), step.value);
        EXPECT_EQ(q->PrepareCount(), step.prepares);
        // Closing is required, because changing the text of an open query raises an error (see the
        // misuse test).
        q->Close();
    }

    // The statements kept go with the connection: after a new attachment
    // the text is prepared again, and runs.
    c->Tr().Commit();
    c->Db().Disconnect();
    c->Db().Connect();
    c->Tr().StartTransaction();
    q->SetSQLText(count);
    EXPECT_SQL(q->ExecQuery());
    EXPECT_EQ(q->Fields(0).AsInteger(), 3);
    // The old connection's statements are not reused, so count is prepared a fourth time.
    EXPECT_EQ(q->PrepareCount(), 4);
}

// The client library zeroes the place a statement was allocated into when
// the statement is dropped. A statement put aside and dropped with the query
// zeroed the handle of the one in use, which then stayed on the server, and
// after a lost connection the library wrote into a query long gone.
TEST_F(FIBQueryTest, StatementsPutAsideAndTheOneInUseAreAllFreedWithTheQuery) {
    // Several counts of texts check that both the statement in use and all the ones put aside are
    // freed when the query goes out of scope at the inner closing brace.
    for (int texts : {2, 3, 10}) {
        SCOPED_TRACE(texts);
        {
            auto q = c->Query(QStringLiteral("SELECT 0 AS KEEPMARK FROM RDB$DATABASE"));
            for (int i = 0; i < texts; ++i) {
                q->SetSQLText(QStringLiteral("SELECT %1 AS KEEPMARK FROM RDB$DATABASE").arg(i));
                EXPECT_SQL(q->ExecQuery());
                EXPECT_EQ(q->Fields(0).AsInteger(), i);
                q->Close();
            }
        }
        // In a transaction of its own: the server's monitoring is a snapshot
        // taken once per transaction.
        c->Tr().Commit();
        c->Tr().StartTransaction();
        // The marker is split into 'KEEP' || 'MARK' so that the probe's own text, which monitoring
        // also lists, does not contain KEEPMARK and is not counted.
        auto probe = c->Query(QStringLiteral(
            "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION "
            "AND MON$SQL_TEXT CONTAINING 'KEEP' || 'MARK'"));
        EXPECT_SQL(probe->ExecQuery());
        EXPECT_EQ(probe->Fields(0).AsInteger(), 0) << "statements left on the server";
    }
}

// A null master parameter makes the query rewrite "= ?" into IS NULL, which needs a new
// preparation. The trace is 1 with a key, 2 when it turns null, still 2 when null again, and still
// 2 back on a key, since the first statement was put aside.
TEST_F(FIBQueryTest, NullMasterParameterReprepresWithIsNullOnlyWhenItsNullStateChanges) {
    auto q = c->Query(QStringLiteral("SELECT S_ID FROM STUDENT WHERE F_ID = :MAS_F_ID"));
    TFIBXSQLVAR& p = q->ParamByName(QStringLiteral("MAS_F_ID"));
    p.SetAsInteger(2);
    EXPECT_SQL(q->ExecQuery());
    EXPECT_EQ(q->PrepareCount(), 1);
    EXPECT_TRUE(q->ProcessedText().contains(QStringLiteral("F_ID = ?")));
    EXPECT_FALSE(q->Eof());

    p.SetIsNull(true);
    EXPECT_SQL(q->ExecQuery());
    EXPECT_EQ(q->PrepareCount(), 2);
    EXPECT_TRUE(q->ProcessedText().contains(QStringLiteral(" IS NULL ")))
        << q->ProcessedText().toStdString();
    // IS NULL on F_ID matches nothing, because no student is without a faculty.
    EXPECT_TRUE(q->Eof()) << "every student has a faculty";

    EXPECT_SQL(q->ExecQuery());
    EXPECT_EQ(q->PrepareCount(), 2) << "null again: no new preparation";

    // Back to a key: the statement prepared for it was put aside, not
    // dropped, and is taken again without a round trip.
    p.SetAsInteger(1);
    EXPECT_SQL(q->ExecQuery());
    EXPECT_EQ(q->PrepareCount(), 2);
    EXPECT_TRUE(q->ProcessedText().contains(QStringLiteral("F_ID = ?")));
    EXPECT_EQ(q->Fields(0).AsInteger(), 1);
}

// Prepare on its own always uses the text with "?", even for a null parameter; the IS NULL rewrite
// happens only in ExecQuery.
TEST_F(FIBQueryTest, ExplicitPrepareNeverForcesNulls) {
    auto q = c->Query(QStringLiteral("SELECT S_ID FROM STUDENT WHERE F_ID = :MAS_F_ID"));
    q->ParamByName(QStringLiteral("MAS_F_ID")).SetIsNull(true);
    EXPECT_SQL(q->Prepare());
    EXPECT_FALSE(q->ProcessedText().contains(QStringLiteral("IS NULL")));
    EXPECT_SQL(q->ExecQuery());
    EXPECT_TRUE(q->ProcessedText().contains(QStringLiteral(" IS NULL ")));
}

// A COMMIT text is recognised as its own kind and ends the query's transaction instead of being
// sent as a statement.
TEST_F(FIBQueryTest, CommitTextCommitsTheTransaction) {
    auto q = c->Query(QStringLiteral("COMMIT"));
    EXPECT_SQL(q->ExecQuery());
    EXPECT_EQ(q->SQLType(), SQLCommit);
    EXPECT_FALSE(c->Tr().Active());
}

// Each occurrence of :ID is a parameter of its own, but ParamByName matches the name regardless of
// case and sets every occurrence, so 3 tests both conditions.
TEST_F(FIBQueryTest, RepeatedParameterNameTakesOneValue) {
    auto q =
        c->Query(QStringLiteral("SELECT COUNT(*) FROM STUDENT WHERE F_ID = :ID OR S_ID = :ID"));
    EXPECT_EQ(q->Params().Count(), 2);
    q->ParamByName(QStringLiteral("id")).SetAsInteger(3);
    EXPECT_SQL(q->ExecQuery());
    EXPECT_EQ(q->Fields(0).AsInteger(), 1) << "student 3 only; there is no faculty 3 student";
}

// Names are compared regardless of case: the quoted lowercase alias keeps its case but is still
// numbered as a duplicate. Here each suffix matches the column's position.
TEST_F(FIBQueryTest, DuplicateColumnNamesAreNumbered) {
    auto q = c->Query(
        QStringLiteral("SELECT NAZVA, NAZVA, NAZVA AS NAZVA, KNAZVA AS \"nazva\" FROM FAKULTET"));
    EXPECT_SQL(q->ExecQuery());
    ASSERT_EQ(q->FieldCount(), 4);
    EXPECT_EQ(q->Fields(0).Name(), QStringLiteral("NAZVA"));
    EXPECT_EQ(q->Fields(1).Name(), QStringLiteral("NAZVA1"));
    EXPECT_EQ(q->Fields(2).Name(), QStringLiteral("NAZVA2"));
    EXPECT_EQ(q->Fields(3).Name(), QStringLiteral("nazva3"));
}

// Error texts name the query by its owner chain, joined with dots. The checks follow a fixed
// order: no database, then empty text, unknown parameter, Next on a closed query, text change
// while open, bad field index and name, then Prepare after the commit.
TEST_F(FIBQueryTest, MisuseRaisesTheClientErrors) {
    TComponent mainForm;
    mainForm.SetName(QStringLiteral("main_frm"));
    auto* dataset = new TComponent(&mainForm);
    dataset->SetName(QStringLiteral("faculty_dataset"));
    auto* q = new TFIBQuery(dataset);
    q->SetName(QStringLiteral("SelectQuery"));
    EXPECT_EQ(MessageOf([&] { q->Prepare(); }),
              QStringLiteral("Database not assigned for main_frm.faculty_dataset.SelectQuery."));
    q->SetDatabase(&c->Db());
    q->SetTransaction(&c->Tr());
    EXPECT_EQ(MessageOf([&] { q->Prepare(); }),
              QStringLiteral("Can't Prepare , because  query is empty"));
    q->SetSQLText(QStringLiteral("SELECT * FROM FAKULTET WHERE F_ID = :F_ID"));
    EXPECT_EQ(MessageOf([&] { q->ParamByName(QStringLiteral("NOPE")); }),
              QStringLiteral(
                  "Parameter \"NOPE\" does not exist in main_frm.faculty_dataset.SelectQuery"));
    // The query has text but has not been executed, so Next finds it closed.
    EXPECT_EQ(MessageOf([&] { q->Next(); }),
              QStringLiteral("Can't fetch next record because "
                             "main_frm.faculty_dataset.SelectQuery dataset closed."));
    q->ParamByName(QStringLiteral("F_ID")).SetAsInteger(1);
    EXPECT_SQL(q->ExecQuery());
    EXPECT_EQ(MessageOf([&] { q->SetSQLText(QStringLiteral("SELECT 1 FROM RDB$DATABASE")); }),
              QStringLiteral("Can't change sql text because "
                             "main_frm.faculty_dataset.SelectQuery dataset open."));
    // An out-of-range index is reported as a field named "Field No:9".
    EXPECT_EQ(MessageOf([&] { q->Fields(9); }), QStringLiteral("Field \"Field No:9\" not found."));
    EXPECT_EQ(MessageOf([&] { q->FieldByName(QStringLiteral("X")); }),
              QStringLiteral("Field \"X\" not found."));
    q->Close();
    c->Tr().Commit();
    // Prepare needs an active transaction, and the commit above ended it.
    EXPECT_TRUE(
        MessageOf([&] { q->Prepare(); }).endsWith(QStringLiteral(" :Transaction is not active.")));
}

// The server's error is prefixed with the owner-qualified query name, and the failed preparation
// leaves the query unprepared.
TEST_F(FIBQueryTest, ServerErrorNamesTheStatement) {
    TComponent mainForm;
    mainForm.SetName(QStringLiteral("main_frm"));
    auto* q = new TFIBQuery(&mainForm);
    q->SetName(QStringLiteral("SelectQuery"));
    q->SetDatabase(&c->Db());
    q->SetTransaction(&c->Tr());
    q->SetSQLText(QStringLiteral("SELECT NO_SUCH_COLUMN FROM FAKULTET"));
    const QString message = MessageOf([&] { q->ExecQuery(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("main_frm.SelectQuery:")))
        << message.toStdString();
    EXPECT_FALSE(q->Prepared());
}

// The values inside the server's message lines come in the connection's
// character set, WIN1251; read as UTF-8 they were lost.
TEST_F(FIBQueryTest, ServerMessagesShowCyrillicValuesOfTheConnectionsCharacterSet) {
    // The table and exception are created and committed before use, and the new transaction sees
    // them.
    EXPECT_SQL(c->Query(QStringLiteral("RECREATE TABLE UNIQUE_NAMES (NAME VARCHAR(50), "
                                       "CONSTRAINT UQ_UNIQUE_NAMES UNIQUE (NAME))"))
                   ->ExecQuery());
    EXPECT_SQL(
        c->Query(QStringLiteral("CREATE OR ALTER EXCEPTION E_NAME_TAKEN 'Назва вже зайнята'"))
            ->ExecQuery());
    c->Tr().Commit();
    c->Tr().StartTransaction();

    auto insert = c->Query(QStringLiteral("INSERT INTO UNIQUE_NAMES VALUES ('Факультет')"));
    EXPECT_SQL(insert->ExecQuery());
    // Running the same insert a second time breaks the unique constraint. The message has to carry
    // both the constraint name and the Cyrillic value, decoded from WIN1251.
    const QString duplicate = MessageOf([&] { insert->ExecQuery(); });
    EXPECT_TRUE(duplicate.contains(QStringLiteral("UQ_UNIQUE_NAMES"))) << duplicate.toStdString();
    EXPECT_TRUE(duplicate.contains(QStringLiteral("'Факультет'"))) << duplicate.toStdString();

    // The exception's own Cyrillic text must come through in the message as well.
    auto raise = c->Query(QStringLiteral("EXECUTE BLOCK AS BEGIN EXCEPTION E_NAME_TAKEN; END"));
    const QString raised = MessageOf([&] { raise->ExecQuery(); });
    EXPECT_TRUE(raised.contains(QStringLiteral("Назва вже зайнята"))) << raised.toStdString();
}

// DDL is executed at once and not kept prepared; the generator is then checked from outside after
// the commit.
TEST_F(FIBQueryTest, DdlRunsImmediately) {
    auto q = c->Query(QStringLiteral("CREATE GENERATOR GEN_QUERY_TEST"));
    EXPECT_SQL(q->ExecQuery());
    EXPECT_FALSE(q->Prepared());
    c->Tr().Commit();
    EXPECT_EQ(
        QueryTestDatabase().QueryInt(QStringLiteral(
            "select count(*) from rdb$generators where rdb$generator_name = 'GEN_QUERY_TEST'")),
        1);
}

// EXECUTE PROCEDURE returns its outputs with the execution, without a cursor, so Open is false
// while Fields(0) already holds 21 doubled, 42.
TEST_F(FIBQueryTest, ProcedureOutputsAreThereAtOnce) {
    auto q = c->Query(QStringLiteral("EXECUTE PROCEDURE DOUBLE_IT :X"));
    q->ParamByName(QStringLiteral("X")).SetAsInteger(21);
    EXPECT_SQL(q->ExecQuery());
    EXPECT_EQ(q->SQLType(), SQLExecProcedure);
    EXPECT_FALSE(q->Open());
    EXPECT_FALSE(q->Fields(0).IsNull());
    EXPECT_EQ(q->Fields(0).AsInteger(), 42);
    // For an EXECUTE text an output column answers to ParamByName as well.
    EXPECT_EQ(q->ParamByName(QStringLiteral("Y")).AsInteger(), 42);
    // An unknown name falls through to the field lookup, so the error speaks of a field, not a
    // parameter.
    EXPECT_EQ(MessageOf([&] { q->ParamByName(QStringLiteral("Z")); }),
              QStringLiteral("Field \"Z\" not found."));
}

} // namespace
