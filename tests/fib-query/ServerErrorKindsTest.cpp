// Failures the server reports, each provoked on the test database, and what
// kind each predicate takes it for.

#include "QueryFixture.h"

#include "fib/FIBDatabase.h"
#include "fib/FIBErrorKinds.h"
#include "fib/FIBTransaction.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace veltor::test;

namespace {

// A committed row the cases fight over, and a unique index for a duplicate
// that no constraint catches.
constexpr int kRow = 9300;

class ServerErrorKinds : public ::testing::Test {
protected:
    void SetUp() override {
        QueryTestDatabase().Isql(
            QStringLiteral("DELETE FROM TYPES WHERE ID >= %1;\n"
                           "INSERT INTO TYPES (ID) VALUES (%1);\nCOMMIT;\n"
                           "CREATE UNIQUE INDEX TYPES_BI_UNIQUE ON TYPES (BI);\n"
                           "COMMIT;\n")
                .arg(kRow));
    }
    void TearDown() override {
        QueryTestDatabase().Isql(QStringLiteral("DROP INDEX TYPES_BI_UNIQUE;\n"
                                                "DELETE FROM TYPES WHERE ID >= %1;\nCOMMIT;\n")
                                     .arg(kRow));
    }
};

void Run(Connection& c, TFIBTransaction& tr, const QString& sql) {
    if (!tr.Active())
        tr.StartTransaction();
    auto q = c.Query(sql);
    q->SetTransaction(&tr);
    q->ExecQuery();
}

void Run(Connection& c, const QString& sql) {
    Run(c, c.Tr(), sql);
}

// What the statement raised; the transaction is rolled back after it.
EFIBError Refused(Connection& c, TFIBTransaction& tr, const QString& sql) {
    EFIBError error = Raised<EFIBError>([&] { Run(c, tr, sql); });
    if (tr.Active())
        tr.Rollback();
    return error;
}

EFIBError Refused(Connection& c, const QString& sql) {
    return Refused(c, c.Tr(), sql);
}

QString UpdateRow(int value) {
    return QStringLiteral("UPDATE TYPES SET SI = %1 WHERE ID = %2").arg(value).arg(kRow);
}

EFIBError DuplicatePrimaryKey() {
    Connection c;
    return Refused(c, QStringLiteral("INSERT INTO TYPES (ID) VALUES (%1)").arg(kRow));
}

EFIBError DuplicateInUniqueIndex() {
    Connection c;
    Run(c, QStringLiteral("INSERT INTO TYPES (ID, BI) VALUES (%1, 7)").arg(kRow + 1));
    return Refused(c, QStringLiteral("INSERT INTO TYPES (ID, BI) VALUES (%1, 7)").arg(kRow + 2));
}

// The program's own transactions: read committed, no wait.
EFIBError RowHeldByAnotherTransaction() {
    Connection holder;
    Connection c;
    Run(holder, UpdateRow(1));
    EFIBError error = Refused(c, UpdateRow(2));
    holder.Tr().Rollback();
    return error;
}

EFIBError RowChangedSinceASnapshotBegan() {
    Connection other;
    Connection c;
    TFIBTransaction snapshot;
    snapshot.SetDefaultDatabase(&c.Db());
    snapshot.SetTRParams(
        {QStringLiteral("write"), QStringLiteral("isc_tpb_nowait"), QStringLiteral("concurrency")});
    snapshot.StartTransaction();
    Run(other, UpdateRow(1));
    other.Tr().Commit();
    return Refused(c, snapshot, UpdateRow(2));
}

EFIBError ForeignKeyStillPointing() {
    Connection c;
    return Refused(c, QStringLiteral("DELETE FROM FAKULTET WHERE F_ID = 1"));
}

EFIBError UnknownColumn() {
    Connection c;
    return Refused(c, QStringLiteral("select NOTHING from TYPES"));
}

// Another connection deletes this one's attachment, as an administrator
// does from the monitoring tables.
EFIBError AttachmentKilled() {
    Connection killer;
    Connection c;
    Run(c, QStringLiteral("select count(*) from TYPES"));
    const QString id =
        c.Db()
            .SelectValue(QStringLiteral("select current_connection from rdb$database"), 0, &c.Tr())
            .toString();
    Run(killer, QStringLiteral("delete from mon$attachments where mon$attachment_id = ") + id);
    killer.Tr().Commit();
    EFIBError error = Refused(c, QStringLiteral("select count(*) from TYPES"));
    EXPECT_TRUE(c.Db().ConnectionLost());
    return error;
}

// A long count stopped from another thread by the connection's cancel, as the
// progress box's Cancel stops one. Sending the cancel again until the request
// ends is also the wait for it, however late the helper thread starts.
EFIBError RequestCancelled() {
    Connection c;
    c.Tr().StartTransaction();
    auto q = c.Query(QStringLiteral("select count(*) from rdb$types a, rdb$types b, rdb$types c"));
    std::exception_ptr failure;
    std::atomic<bool> ended{false};
    std::thread request([&] {
        try {
            q->ExecQuery();
            q->Next();
        } catch (...) {
            failure = std::current_exception();
        }
        ended = true;
    });
    while (!ended) {
        c.Db().CancelOperation();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    request.join();
    c.Db().DropPendingCancel();
    EFIBError error = Raised<EFIBError>([&] {
        if (failure)
            std::rethrow_exception(failure);
    });
    if (c.Tr().Active())
        c.Tr().Rollback();
    return error;
}

// A grouping ended by ending its attachment from the client's side, from
// another thread, as the results summary's Esc ends its own. Firebird 3 sorts
// a GROUP BY to its end before it looks at a cancel; the ended attachment
// returns the waiting call at once, as a lost connection. Sending the end
// again until the request returns is also the wait for it.
EFIBError AttachmentAborted(double* returnedAfterMs = nullptr, Connection* connection = nullptr) {
    Connection own;
    Connection& c = connection ? *connection : own;
    c.Tr().StartTransaction();
    auto q = c.Query(
        QStringLiteral("select a.rdb$type_name, count(*) from rdb$types a, "
                       "rdb$types b, (select first 40 rdb$type from rdb$types) c group by 1"));
    q->Prepare();
    std::exception_ptr failure;
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    std::thread request([&] {
        try {
            started = true;
            q->ExecQuery();
            while (q->Next()) {
            }
        } catch (...) {
            failure = std::current_exception();
        }
        ended = true;
    });
    while (!started)
        std::this_thread::yield();
    // Into the sort before the end is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto sent = std::chrono::steady_clock::now();
    while (!ended) {
        c.Db().AbortAttachment();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (returnedAfterMs)
        *returnedAfterMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
                .count();
    request.join();
    q.reset();
    return Raised<EFIBError>([&] {
        if (failure)
            std::rethrow_exception(failure);
    });
}

EFIBError AttachmentAbortedKind() {
    return AttachmentAborted();
}

struct KindCase {
    const char* name;
    EFIBError (*provoke)();
    bool keyViolation;
    bool rowConflict;
    bool lostConnection;
    bool cancelled;
};

const KindCase kCases[] = {
    {"a duplicate primary key", DuplicatePrimaryKey, true, false, false, false},
    {"a duplicate in a unique index", DuplicateInUniqueIndex, true, false, false, false},
    {"a row another transaction holds", RowHeldByAnotherTransaction, false, true, false, false},
    {"a row changed since a snapshot began", RowChangedSinceASnapshotBegan, false, true, false,
     false},
    {"a foreign key still pointing at the row", ForeignKeyStillPointing, false, false, false,
     false},
    {"an unknown column", UnknownColumn, false, false, false, false},
    {"the attachment killed", AttachmentKilled, false, false, true, false},
    {"a request the connection's cancel stopped", RequestCancelled, false, false, false, true},
    {"the attachment ended from the client's side", AttachmentAbortedKind, false, false, true,
     false},
};

TEST_F(ServerErrorKinds, EachPredicateTakesOnlyItsOwnKind) {
    for (const KindCase& k : kCases) {
        SCOPED_TRACE(k.name);
        const EFIBError error = k.provoke();
        SCOPED_TRACE(error.Message().toStdString());
        EXPECT_EQ(IsKeyViolation(error), k.keyViolation);
        EXPECT_EQ(IsRowConflict(error), k.rowConflict);
        EXPECT_EQ(IsLostConnection(error), k.lostConnection);
        EXPECT_EQ(IsCancelled(error), k.cancelled);
    }
}

// The ended attachment gives the waiting call back at once, while the
// server would go on sorting for seconds, and the connection attaches again
// for its next request.
TEST_F(ServerErrorKinds, AnEndedAttachmentReturnsAtOnceAndAttachesAgain) {
    // The grouping takes about two and a half seconds here when nobody
    // stops it (isql); a call that ended by itself would not fail at all.
    Connection c;
    double returnedAfterMs = -1;
    const EFIBError error = AttachmentAborted(&returnedAfterMs, &c);
    EXPECT_TRUE(IsLostConnection(error)) << error.Message().toStdString();
    EXPECT_LT(returnedAfterMs, 200);
    EXPECT_FALSE(c.Db().Connected());

    c.Db().Connect();
    c.Tr().StartTransaction();
    EXPECT_EQ(c.Db().SelectValue(QStringLiteral("select 1 from rdb$database"), 0, &c.Tr()).toInt(),
              1);
    c.Tr().Commit();
}

} // namespace
