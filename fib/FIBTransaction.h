#pragma once
// The server transaction over one or more connections (TFIBTransaction), and
// the scope a piece of work runs a transaction in (TTransactionScope).
// Statements and datasets hang on a transaction through their TFIBBase links.

#include "base/Component.h"
#include "base/Listeners.h"
#include "fib/FIBBase.h"
#include "fib/FIBTypes.h"
#include "fib/IB_Intf.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TFIBDatabase;
class TFIBQuery;

class TFIBTransaction : public TComponent {
public:
    explicit TFIBTransaction(TComponent* owner = nullptr);
    ~TFIBTransaction() override;

    // --- published properties ---
    bool Active() const { return handle_ != 0; }
    // True while inactive starts; False while active rolls back.
    void SetActive(bool active);
    TFIBDatabase* DefaultDatabase() const { return defaultDatabase_; }
    void SetDefaultDatabase(TFIBDatabase* database);
    uint32_t Timeout() const { return timeout_; }
    void SetTimeout(uint32_t milliseconds);
    TTransactionAction TimeoutAction() const { return timeoutAction_; }
    void SetTimeoutAction(TTransactionAction action) { timeoutAction_ = action; }
    const QStringList& TRParams() const { return trParams_; }
    void SetTRParams(const QStringList& params);
    const QString& UserKindTransaction() const { return userKind_; }
    void SetUserKindTransaction(const QString& kind) { userKind_ = kind; }

    std::function<void(TFIBTransaction*)> OnTimeout;

    // Listeners of other objects (datasets register their transaction events
    // here). The end listeners receive the action and the force flag.
    using StartListeners = TListenerList<TFIBTransaction*>;
    using EndListeners = TListenerList<TFIBTransaction*, TTransactionAction, bool>;
    StartListeners& BeforeStartListeners() { return beforeStart_; }
    StartListeners& AfterStartListeners() { return afterStart_; }
    EndListeners& BeforeEndListeners() { return beforeEnd_; }
    EndListeners& AfterEndListeners() { return afterEnd_; }
    StartListeners& DestroyListeners() { return destroyed_; }

    // --- operations ---
    virtual void StartTransaction();
    void Commit() { EndTransaction(TACommit, false); }
    void CommitRetaining() { EndTransaction(TACommitRetaining, false); }
    void Rollback() { EndTransaction(TARollback, false); }
    void RollbackRetaining() { EndTransaction(TARollbackRetaining, false); }
    // With force a refused hard end is rolled back and the transaction ends
    // without an error.
    virtual void EndTransaction(TTransactionAction action, bool force);
    // Client error 15 when not active.
    void CheckInTransaction() const;

    // Connections the transaction spans; the first of them (or
    // DefaultDatabase) is its main connection.
    int DatabaseCount() const { return static_cast<int>(databases_.size()); }
    TFIBDatabase* Databases(int index) const { return databases_.at(index); }
    int IndexOfDatabase(const TFIBDatabase* database) const;
    // Adds a connection; one using another client library is refused.
    void AddDatabase(TFIBDatabase* database);
    TFIBDatabase* MainDatabase() const;

    // --- for statements and datasets ---
    isc_tr_handle* Handle() { return &handle_; }
    isc_tr_handle HandleValue() const { return handle_; }
    TTransactionPhase Phase() const { return phase_; }
    // Whether a client call has been made in the transaction since it
    // started: a statement prepared, run or fetched, a blob, a question.
    bool Used() const { return used_; }
    // The main connection's client library.
    IIBClientLibrary& ClientLibrary() const;
    // After every client call made in this transaction: restores the
    // floating-point state, clears the idle mark, runs each connection's
    // status check and, when raiseError is set, raises a non-zero status with
    // the transaction as sender.
    void StatusCheck(ISC_STATUS status, bool raiseError);
    // Told before (phase 0) and after (phase 1) a statement executes.
    virtual void SQLExecuteNotify(TComponent* statement, int statementType, int phase);
    int SQLObjectCount() const { return links_.Count(); }
    TFIBBase* SQLObjects(int index) const { return links_.At(index); }
    // The TPB as it will be sent, rebuilt first if TRParams changed.
    const QByteArray& TPB();
    bool IdleTimerRunning() const;

private:
    friend class TFIBBase;
    friend class TFIBDatabase;

    void BeforeEndNotify(TTransactionAction action, bool force);
    void AfterEndNotify(TTransactionAction action, bool force);
    void IdleTick();
    void ForgetDatabase(TFIBDatabase* database);
    // The connection broke: roll back on a private status vector, ignore the
    // outcome, and become inactive without telling the statements and
    // datasets (an edit being typed stays in its dataset).
    void ReleaseLostHandle();

    isc_tr_handle handle_ = 0;
    TTransactionPhase phase_ = trInactive;
    bool used_ = false;
    TFIBDatabase* defaultDatabase_ = nullptr;
    uint32_t timeout_ = 0;
    TTransactionAction timeoutAction_ = TARollback;
    QStringList trParams_;
    QString userKind_ = QStringLiteral("NoUserKind");
    QByteArray tpb_;
    bool tpbOutdated_ = true;
    std::vector<TFIBDatabase*> databases_;
    TFIBLinkList links_;
    std::unique_ptr<QTimer> idleTimer_;
    bool idleMark_ = false;

    StartListeners beforeStart_;
    StartListeners afterStart_;
    EndListeners beforeEnd_;
    EndListeners afterEnd_;
    StartListeners destroyed_;
};

// A transaction that a piece of work starts only when it is not running yet.
// Leaving the scope without Commit or Keep (the work failed) rolls back a
// transaction started here, quietly, so that the work's own error is the one
// reported. One that was already running holds its owner's uncommitted work
// and is never ended here.
class TTransactionScope {
public:
    explicit TTransactionScope(TFIBTransaction* transaction);
    ~TTransactionScope();
    TTransactionScope(const TTransactionScope&) = delete;
    TTransactionScope& operator=(const TTransactionScope&) = delete;

    bool Started() const { return started_; }
    // The work is done: a transaction started here is committed, after the
    // cursor of the statement given is closed. Nothing is rolled back from
    // here on, also when the close or the commit fails.
    void Commit(TFIBQuery* cursor = nullptr);
    // The work is done and the transaction stays as it is: one started here
    // runs on, for the caller to end.
    void Keep() { done_ = true; }

private:
    TFIBTransaction* transaction_;
    bool started_ = false;
    bool done_ = false;
};
