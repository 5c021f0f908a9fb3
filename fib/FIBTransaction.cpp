/*
 * Runs one server transaction over one or more connections, all of which must use the same client
 * library. The TPB is built lazily from the parameter strings. StartTransaction starts the
 * transaction on every connection at once. EndTransaction commits or rolls back, plainly or
 * retaining, with link and listener notices before and after. StatusCheck records activity, and an
 * optional idle timer ends the transaction after a full interval passes with no activity.
 * TTransactionScope starts a transaction when none is active and rolls back what it started unless
 * Commit was called.
 */
#include "fib/FIBTransaction.h"

#include "base/Exception.h"
#include "fib/FIBDatabase.h"
#include "fib/FIBQuery.h"
#include "fib/fib.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

// One entry of the transaction existence block of isc_start_multiple.
struct TransactionExistenceBlock {
    // One entry per connection, in the layout isc_start_multiple reads: the address of the
    // connection's handle, then the TPB length and bytes, shared by all entries.
    isc_db_handle* database;
    int tpbLength;
    const char* tpb;
};

// The idle timer belongs to the user-interface thread; a start or stop asked
// for from elsewhere is carried out there. Without an application there is
// no message loop to drive it, so it is not started.
void RunOnTimerThread(QTimer* timer, std::function<void()> action) {
    // Without an application, the action is skipped; SetTimeout then sets the interval directly.
    if (!timer || !QCoreApplication::instance())
        return;
    if (QThread::currentThread() == timer->thread())
        action();
    else
        QMetaObject::invokeMethod(timer, std::move(action), Qt::QueuedConnection);
}

} // namespace

TFIBTransaction::TFIBTransaction(TComponent* owner) : TComponent(owner) {}

TFIBTransaction::~TFIBTransaction() {
    MarkDestroying();
    // An active transaction ends with the hard form of its timeout action, forced. A failure there
    // only forgets the handle, since a destructor cannot throw.
    if (Active()) {
        try {
            TFIBTransaction::EndTransaction(HardForm(timeoutAction_), true);
        } catch (...) {
            handle_ = 0;
        }
    }
    IgnoreFailure("a destructor does not throw; every listener is still told",
                  [this] { destroyed_.CallReversed(this); });
    links_.Release(&TFIBBase::OnTransactionFree, [](TFIBBase& link) { link.ForgetTransaction(); });
    // The loop iterates over a copy, so changes made to databases_ during a call do not disturb
    // it.
    for (TFIBDatabase* db : std::vector<TFIBDatabase*>(databases_))
        db->RemoveTransaction(this);
    databases_.clear();
    defaultDatabase_ = nullptr;
    TFIBDatabase::TransactionDestroyed(this);
    idleTimer_.reset();
    DestroyComponents();
}

// --- properties ----------------------------------------------------------------

void TFIBTransaction::SetActive(bool active) {
    if (active && !Active())
        StartTransaction();
    else if (!active && Active())
        Rollback();
}

void TFIBTransaction::SetDefaultDatabase(TFIBDatabase* database) {
    if (Active())
        FIBError(fibeInTransaction, {FullComponentName(this)});
    if (database == defaultDatabase_)
        return;
    TFIBDatabase* old = defaultDatabase_;
    // The database being replaced is skipped in the library check.
    if (database) {
        for (TFIBDatabase* other : databases_)
            if (other != old && other->LibraryName() != database->LibraryName())
                throw Exception(FormatText(
                    QStringLiteral("%s.\r\nTransaction can't work with different client library."),
                    {FullComponentName(this)}));
        database->AddTransaction(this);
    }
    const int oldIndex = IndexOfDatabase(old);
    if (old) {
        old->RemoveTransaction(this);
        if (oldIndex >= 0)
            databases_.erase(databases_.begin() + oldIndex);
    }
    // The new database takes the old one's position, so MainDatabase keeps its order. For example,
    // [A, B] with A replaced by C becomes [C, B].
    if (database && IndexOfDatabase(database) < 0) {
        if (oldIndex >= 0)
            databases_.insert(databases_.begin() + oldIndex, database);
        else
            databases_.push_back(database);
    }
    defaultDatabase_ = database;
}

void TFIBTransaction::SetTimeout(uint32_t milliseconds) {
    timeout_ = milliseconds;
    if (timeout_ == 0) {
        idleTimer_.reset();
        return;
    }
    // The timer is moved to the application's thread and its slot runs in the timer's own context,
    // so IdleTick always runs on that thread.
    if (!idleTimer_) {
        idleTimer_ = std::make_unique<QTimer>();
        if (QCoreApplication::instance() &&
            QCoreApplication::instance()->thread() != QThread::currentThread())
            idleTimer_->moveToThread(QCoreApplication::instance()->thread());
        QObject::connect(idleTimer_.get(), &QTimer::timeout, idleTimer_.get(),
                         [this] { IdleTick(); });
    }
    // QTimer takes an int, so 3,000,000,000 ms is clamped to 2,147,483,647.
    const int interval = static_cast<int>(std::min<uint32_t>(timeout_, INT32_MAX));
    QTimer* timer = idleTimer_.get();
    RunOnTimerThread(timer, [timer, interval] { timer->setInterval(interval); });
    if (QCoreApplication::instance() == nullptr)
        timer->setInterval(interval);
    // An inactive transaction does not start its timer here; StartTransaction starts it.
    if (Active())
        RunOnTimerThread(timer, [timer] { timer->start(); });
}

bool TFIBTransaction::IdleTimerRunning() const {
    return idleTimer_ && idleTimer_->isActive();
}

void TFIBTransaction::SetTRParams(const QStringList& params) {
    if (Active())
        FIBError(fibeInTransaction, {FullComponentName(this)});
    trParams_ = params;
    tpbOutdated_ = true;
}

const QByteArray& TFIBTransaction::TPB() {
    if (tpbOutdated_) {
        // The flag is cleared before building and set again on failure, so the next call tries
        // once more.
        tpbOutdated_ = false;
        try {
            tpb_ = BuildTPB(trParams_);
        } catch (...) {
            tpbOutdated_ = true;
            throw;
        }
    }
    return tpb_;
}

// --- connections -----------------------------------------------------------------

int TFIBTransaction::IndexOfDatabase(const TFIBDatabase* database) const {
    auto it = std::find(databases_.begin(), databases_.end(), database);
    return it == databases_.end() ? -1 : static_cast<int>(it - databases_.begin());
}

void TFIBTransaction::AddDatabase(TFIBDatabase* database) {
    if (!database || IndexOfDatabase(database) >= 0)
        return;
    // Every connection is compared against the first one's library name.
    if (!databases_.empty() && databases_.front()->LibraryName() != database->LibraryName())
        throw Exception(FormatText(
            QStringLiteral("%s.\r\nTransaction can't work with different client library."),
            {FullComponentName(this)}));
    databases_.push_back(database);
    database->AddTransaction(this);
}

void TFIBTransaction::ForgetDatabase(TFIBDatabase* database) {
    // Only this side's records change; the database is not called back.
    const int index = IndexOfDatabase(database);
    if (index >= 0)
        databases_.erase(databases_.begin() + index);
    if (defaultDatabase_ == database)
        defaultDatabase_ = nullptr;
}

TFIBDatabase* TFIBTransaction::MainDatabase() const {
    if (defaultDatabase_)
        return defaultDatabase_;
    return databases_.empty() ? nullptr : databases_.front();
}

IIBClientLibrary& TFIBTransaction::ClientLibrary() const {
    TFIBDatabase* main = MainDatabase();
    if (!main)
        FIBError(fibeNoDatabasesInTransaction, {FullComponentName(this)});
    return main->ClientLibrary();
}

// --- links -------------------------------------------------------------------------

void TFIBTransaction::SQLExecuteNotify(TComponent*, int, int) {}

// --- start and end ---------------------------------------------------------------

void TFIBTransaction::CheckInTransaction() const {
    if (!Active())
        FIBError(fibeNotInTransaction, {FullComponentName(this)});
}

void TFIBTransaction::StatusCheck(ISC_STATUS status, bool raiseError) {
    // Each check clears the idle mark, so the idle timer starts its count over after any activity.
    RestoreFloatingPointControl();
    idleMark_ = false;
    used_ = true;
    // Indexed, not copied: this runs after every fetched row.
    for (size_t i = 0; i < databases_.size(); ++i)
        databases_[i]->StatusCheck(status, false);
    // Raises only when asked to and the status is nonzero.
    if (raiseError && status != 0)
        IBError(ClientLibrary(), this);
}

void TFIBTransaction::StartTransaction() {
    if (Active())
        FIBError(fibeInTransaction, {FullComponentName(this)});
    if (databases_.empty())
        FIBError(fibeNoDatabasesInTransaction, {FullComponentName(this)});
    const QByteArray& tpb = TPB();
    std::vector<TransactionExistenceBlock> block;
    for (TFIBDatabase* db : databases_) {
        db->CheckConnected();
        // The block stores pointers to each connection's handle and to the TPB bytes, which must
        // stay valid until the call.
        block.push_back({db->Handle(), static_cast<int>(tpb.size()), tpb.constData()});
    }
    links_.ForEach(&TFIBBase::OnBeforeTransactionStart, false);
    // Active is tested again after the before-start links run. If it has become active by then,
    // the server call and the start events are skipped, but the after-start links and the timer
    // still run.
    if (!Active()) {
        beforeStart_.Call(this);
        IIBClientLibrary& lib = ClientLibrary();
        const ISC_STATUS status = lib.isc_start_multiple(
            StatusVector(), &handle_, static_cast<short>(block.size()), block.data());
        StatusCheck(status, false);
        if (status != 0) {
            // The handle is zeroed before raising, so a failed start leaves the transaction
            // inactive.
            handle_ = 0;
            IBError(lib, this);
        }
        used_ = false;
        afterStart_.Call(this);
    }
    links_.ForEach(&TFIBBase::OnAfterTransactionStart, false);
    phase_ = trActive;
    idleMark_ = false;
    if (idleTimer_ && timeout_ > 0) {
        QTimer* timer = idleTimer_.get();
        RunOnTimerThread(timer, [timer] { timer->start(); });
    }
}

void TFIBTransaction::BeforeEndNotify(TTransactionAction action, bool force) {
    links_.ForEach(&TFIBBase::OnTransactionEnding, true);
    beforeEnd_.Call(this, action, force);
}

void TFIBTransaction::AfterEndNotify(TTransactionAction action, bool force) {
    links_.ForEach(&TFIBBase::OnTransactionEnded, true);
    afterEnd_.Call(this, action, force);
}

void TFIBTransaction::EndTransaction(TTransactionAction action, bool force) {
    CheckInTransaction();
    IIBClientLibrary& lib = ClientLibrary();
    try {
        switch (action) {
        case TARollbackRetaining:
        case TACommitRetaining: {
            // The retaining forms keep the handle, so the phase returns to active afterwards.
            phase_ = action == TACommitRetaining ? trCommitRetaining : trRollbackRetaining;
            BeforeEndNotify(action, force);
            const ISC_STATUS status = action == TACommitRetaining
                                          ? lib.isc_commit_retaining(StatusVector(), &handle_)
                                          : lib.isc_rollback_retaining(StatusVector(), &handle_);
            StatusCheck(status, true);
            AfterEndNotify(action, force);
            break;
        }
        case TACommit:
        case TARollback: {
            phase_ = action == TACommit ? trCommitting : trRollbacking;
            BeforeEndNotify(action, force);
            ISC_STATUS status = action == TACommit
                                    ? lib.isc_commit_transaction(StatusVector(), &handle_)
                                    : lib.isc_rollback_transaction(StatusVector(), &handle_);
            StatusCheck(status, false);
            // A forced end follows a failed commit with a rollback and forgets the handle whatever
            // the outcome. The destructor and the idle timeout use this form.
            if (force) {
                if (status != 0)
                    StatusCheck(lib.isc_rollback_transaction(StatusVector(), &handle_), false);
                handle_ = 0;
            } else if (status != 0) {
                IBError(lib, this);
            }
            AfterEndNotify(action, force);
            break;
        }
        }
    } catch (...) {
        // A refused end leaves the transaction as the server left it; the
        // phase must not keep claiming that an end is under way.
        phase_ = handle_ ? trActive : trInactive;
        throw;
    }
    // The library clears handle_ when a commit or rollback succeeds, so the phase here follows
    // whether the transaction still exists.
    phase_ = handle_ ? trActive : trInactive;
    // The timer stops only when the transaction has really ended.
    if (!handle_ && idleTimer_) {
        QTimer* timer = idleTimer_.get();
        RunOnTimerThread(timer, [timer] { timer->stop(); });
    }
}

void TFIBTransaction::ReleaseLostHandle() {
    if (handle_) {
        // A rollback is tried on a private status vector, and only when the client library is
        // loaded; its outcome is ignored before the state is reset.
        ISC_STATUS_ARRAY own{};
        if (TFIBDatabase* main = MainDatabase(); main && main->ClientLoaded())
            main->ClientLibrary().isc_rollback_transaction(own, &handle_);
        RestoreFloatingPointControl();
    }
    handle_ = 0;
    phase_ = trInactive;
    idleMark_ = false;
    if (idleTimer_) {
        QTimer* timer = idleTimer_.get();
        RunOnTimerThread(timer, [timer] { timer->stop(); });
    }
}

void TFIBTransaction::IdleTick() {
    // Runs from the event loop: nothing may escape into it; a failure goes to
    // the background error handler.
    try {
        if (!Active()) {
            idleTimer_->stop();
            return;
        }
        // Two ticks are needed: the first sets the mark, and the second ends the transaction if no
        // StatusCheck cleared the mark meanwhile. With a 60000 ms timeout, an idle transaction
        // therefore ends 60 to 120 s after its last activity.
        if (!idleMark_) {
            idleMark_ = true;
            return;
        }
        EndTransaction(timeoutAction_, true);
        if (OnTimeout)
            OnTimeout(this);
    } catch (...) {
        ReportBackgroundError(std::current_exception());
    }
}

TTransactionScope::TTransactionScope(TFIBTransaction* transaction) : transaction_(transaction) {
    // started_ remembers whether this scope began the transaction, so it never ends one it found
    // already running.
    if (!transaction_->Active()) {
        transaction_->StartTransaction();
        started_ = true;
    }
}

TTransactionScope::~TTransactionScope() {
    // Only a transaction started here, not committed and still active is rolled back.
    if (!done_ && started_ && transaction_->Active())
        IgnoreFailure("the failure that ended the work is the one to report",
                      [this] { transaction_->Rollback(); });
}

void TTransactionScope::Commit(TFIBQuery* cursor) {
    // done_ is set even when the scope started nothing: the outer owner's transaction is left as
    // it is, and nothing is committed.
    done_ = true;
    if (!started_)
        return;
    if (cursor)
        cursor->Close();
    transaction_->Commit();
}
