/*
 * Keeps the state of one database connection: its name and parameter lines, the client library
 * binding, the registered transactions and links, the idle timer, and a registry of every live
 * connection in the process. TConnectParams edits the name=value lines through SetDBParams, which
 * marks the DPB to be rebuilt by the next DPB() call. Client calls report through StatusCheck,
 * which restarts the idle timer and, when the connection is lost, releases every handle of the
 * attachment. The registry lets a destroyed transaction be cleared from every connection, and lets
 * DisconnectAllAtExit detach whatever is still attached when the process ends.
 */
#include "fib/FIBDatabase.h"
#include "fib/FIBTransaction.h"

#include "fib/FIBErrorKinds.h"
#include "fib/fib.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

// Every live connection, so that those still attached at the end of the
// process are detached and transactions can drop references to themselves.
struct ConnectionRegistry {
    // Guards connections; the constructor, the destructor, TransactionDestroyed and
    // DisconnectAllAtExit all take it, and it is not recursive.
    std::mutex lock;
    std::vector<TFIBDatabase*> connections;
};
ConnectionRegistry& Registry() {
    static ConnectionRegistry* registry = new ConnectionRegistry; // outlives exit handlers
    return *registry;
}

} // namespace

// --- TConnectParams ----------------------------------------------------------

int TConnectParams::FindLine(const QString& itemName) const {
    // A match is a case-insensitive prefix test, either on the whole line or on the line without
    // its first eight characters, and the first matching line wins, so a name that begins a longer
    // name can find that longer line.
    const QString name = itemName.toUpper();
    const QStringList& lines = database_->DBParams();
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].toUpper();
        if (line.startsWith(name) || line.mid(8).startsWith(name))
            return i;
    }
    return -1;
}

// Everything after the first '='; an empty string when no line matches or the line has no '='.
QString TConnectParams::Value(const QString& itemName) const {
    const int i = FindLine(itemName);
    if (i < 0)
        return QString();
    const QString& line = database_->DBParams()[i];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// Works on a copy that goes through SetDBParams, so an unchanged list does nothing, a changed one
// marks the DPB outdated, and a change while attached raises.
void TConnectParams::SetValue(const QString& itemName, const QString& value) {
    QStringList lines = database_->DBParams();
    const int i = FindLine(itemName);
    if (value.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
    } else if (i >= 0) {
        // A found line is rewritten as itemName=value, whatever case or prefix it had before.
        lines[i] = itemName + QLatin1Char('=') + value;
    } else {
        lines.append(itemName + QLatin1Char('=') + value);
    }
    database_->SetDBParams(lines);
}

void TConnectParams::SetCharSet(const QString& v) {
    // Only a to z are changed; other letters pass as they are, and an empty value still deletes
    // the line.
    QString upper = v;
    for (QChar& c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    SetValue(QStringLiteral("lc_ctype"), upper);
}

// --- construction and destruction ---------------------------------------------

TFIBDatabase::TFIBDatabase(TComponent* owner) : TComponent(owner) {
    // Created without an owner and deleted by this connection's destructor; its name follows this
    // connection's name through SetName and Loaded.
    internalTransaction_ = new TFIBTransaction(nullptr);
    internalTransaction_->SetName(Name() + QStringLiteral("_InternalTransaction"));
    internalTransaction_->SetDefaultDatabase(this);
    internalTransaction_->SetTimeoutAction(TACommit);
    internalTransaction_->SetTimeout(1000);
    internalTransaction_->SetTRParams({QStringLiteral("write"), QStringLiteral("isc_tpb_nowait"),
                                       QStringLiteral("read_committed"),
                                       QStringLiteral("rec_version")});
    // Registered last, so a failure earlier in the constructor leaves no pointer to a half-built
    // object in the registry.
    std::lock_guard<std::mutex> guard(Registry().lock);
    Registry().connections.push_back(this);
}

TFIBDatabase::~TFIBDatabase() {
    // Marked first, so an event that fails during the disconnect below gets the error text meant
    // for destruction.
    MarkDestroying();
    // An active internal transaction is committed; if Commit raises, EndTransaction is tried
    // instead and any failure of that is swallowed.
    if (internalTransaction_->Active()) {
        try {
            internalTransaction_->Commit();
        } catch (...) {
            IgnoreFailure("a destructor does not throw",
                          [this] { internalTransaction_->EndTransaction(TACommit, true); });
        }
    }
    delete internalTransaction_;
    internalTransaction_ = nullptr;
    // The timer's slot captures this, so the timer is stopped and freed before the connection goes
    // away.
    StopIdleTimer();
    idleTimer_.reset();
    if (Connected()) {
        try {
            // Forced; if it still raises, the handle and socket are only forgotten, so Connected()
            // is false for the rest of destruction.
            Disconnect(true);
        } catch (...) {
            handle_ = 0;
            socket_ = -1;
        }
    }
    IgnoreFailure("a destructor does not throw; every listener is still told",
                  [this] { destroyListeners_.Call(this); });
    // Each link gives up both its transaction and its database.
    links_.Release(&TFIBBase::OnDatabaseFree, [](TFIBBase& link) {
        link.SetTransaction(nullptr);
        link.ForgetDatabase();
    });
    // Walks a copy, since a transaction that forgets this connection may also take itself out of
    // transactions_.
    for (TFIBTransaction* t : std::vector<TFIBTransaction*>(transactions_))
        t->ForgetDatabase(this);
    transactions_.clear();
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        auto& all = Registry().connections;
        // Removed from the registry before the components are destroyed.
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    DestroyComponents();
}

void TFIBDatabase::SetName(const QString& name) {
    TComponent::SetName(name);
    if (internalTransaction_)
        internalTransaction_->SetName(name + QStringLiteral("_InternalTransaction"));
}

// Order matters: the name first, then the connect that SetConnected deferred during loading, then
// the default transaction, which needs the attachment.
void TFIBDatabase::Loaded() {
    if (internalTransaction_)
        internalTransaction_->SetName(Name() + QStringLiteral("_InternalTransaction"));
    if (!streamedConnected_)
        return;
    // Cleared before Connect, so a connect that raises does not leave a pending connect behind.
    streamedConnected_ = false;
    Connect(true);
    if (defaultTransaction_ && !defaultTransaction_->Active())
        defaultTransaction_->StartTransaction();
}

// Clears the transaction from the default and default-update slots of every registered connection,
// under the registry lock.
void TFIBDatabase::TransactionDestroyed(TFIBTransaction* transaction) {
    std::lock_guard<std::mutex> guard(Registry().lock);
    for (TFIBDatabase* db : Registry().connections) {
        if (db->defaultTransaction_ == transaction)
            db->defaultTransaction_ = nullptr;
        if (db->defaultUpdateTransaction_ == transaction)
            db->defaultUpdateTransaction_ = nullptr;
    }
}

void TFIBDatabase::DisconnectAllAtExit() {
    // Copied under the lock and walked without it: Disconnect runs handlers that may create or
    // destroy connections, and those take the same non-recursive lock.
    std::vector<TFIBDatabase*> all;
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        all = Registry().connections;
    }
    for (TFIBDatabase* db : all) {
        // One connection failing to detach does not stop the others.
        IgnoreFailure("the process is ending: every other connection is still closed", [db] {
            if (db->Connected())
                db->Disconnect(false);
        });
    }
}

// --- properties ----------------------------------------------------------------

QString TFIBDatabase::DBName() const {
    return QString::fromLocal8Bit(dbName_);
}

void TFIBDatabase::SetDBName(const QString& name) {
    const QByteArray bytes = name.toLocal8Bit();
    // Compared in the local 8-bit form that is sent to the server, so an unchanged name is
    // accepted even while attached.
    if (bytes == dbName_)
        return;
    if (Connected())
        FIBError(fibeDatabaseOpen);
    dbName_ = bytes;
}

void TFIBDatabase::SetDBParams(const QStringList& params) {
    if (params == dbParams_)
        return;
    if (Connected())
        FIBError(fibeDatabaseOpen);
    dbParams_ = params;
    // Only marked; the block is rebuilt on the next DPB() call.
    dpbOutdated_ = true;
}

void TFIBDatabase::SetDefaultTransaction(TFIBTransaction* transaction) {
    defaultTransaction_ = transaction;
}

void TFIBDatabase::SetDefaultUpdateTransaction(TFIBTransaction* transaction) {
    defaultUpdateTransaction_ = transaction;
}

void TFIBDatabase::SetSQLDialect(int32_t dialect) {
    // The dialect must be at least 1 and, while attached, no higher than the database's: on a
    // dialect-1 database 3 is refused and 1 accepted.
    if (dialect < 1 || (Connected() && dialect > databaseDialect_))
        FIBError(fibeSQLDialectInvalid);
    sqlDialect_ = dialect;
}

void TFIBDatabase::SetTimeout(uint32_t milliseconds) {
    timeout_ = milliseconds;
    // Zero turns the idle disconnect off and frees the timer.
    if (timeout_ == 0) {
        StopIdleTimer();
        idleTimer_.reset();
        return;
    }
    // Created once and single-shot; StatusCheck restarts it after each client call, and because
    // the timer is the connection's context object, deleting it also cuts the connection to the
    // slot.
    if (!idleTimer_) {
        idleTimer_ = std::make_unique<QTimer>();
        idleTimer_->setSingleShot(true);
        QObject::connect(idleTimer_.get(), &QTimer::timeout, idleTimer_.get(),
                         [this] { IdleTimerFired(); });
    }
    // Clamped because QTimer takes an int: 3000000000 ms becomes 2147483647.
    idleTimer_->setInterval(static_cast<int>(std::min<uint32_t>(timeout_, INT32_MAX)));
    // Started now only when attached and a Qt application object exists; otherwise the next
    // StatusCheck, including the one in Connect, starts it.
    if (Connected() && QCoreApplication::instance())
        idleTimer_->start();
}

void TFIBDatabase::SetLibraryName(const QString& name) {
    // Refused while attached, even for the same name, because the check comes before the
    // comparison.
    if (Connected())
        FIBError(fibeDatabaseOpen);
    if (name == libraryName_)
        return;
    // The binding is dropped, and the next Client() call loads the library under the new name.
    client_.reset();
    libraryName_ = name;
}

void TFIBDatabase::SetConnected(bool connected) {
    // While the owner is being built the other properties (name, parameters,
    // default transaction) may not be set yet: the attach waits for Loaded.
    if (IsLoading()) {
        streamedConnected_ = connected;
        return;
    }
    if (connected)
        Connect(true);
    else if (Connected())
        Disconnect(false);
}

IIBClientLibraryPtr TFIBDatabase::Client() {
    // Loaded on first request and then kept until SetLibraryName drops it.
    if (!client_) {
        client_ = LoadClientLibrary(libraryName_);
        // Registered after the library's own exit handlers, so it runs
        // before them while the library is still whole.
        static std::once_flag atExit;
        // Registered once per process, however many connections load a library.
        std::call_once(atExit, [] { std::atexit(&TFIBDatabase::DisconnectAllAtExit); });
    }
    return client_;
}

const QByteArray& TFIBDatabase::DPB() {
    // The flag is cleared before building and set again if BuildDPB raises, so the next call
    // retries instead of returning an old block; BuildDPB also stores the lines back into
    // dbParams_ trimmed.
    if (dpbOutdated_) {
        dpbOutdated_ = false;
        try {
            dpb_ = BuildDPB(dbParams_);
        } catch (...) {
            dpbOutdated_ = true;
            throw;
        }
    }
    return dpb_;
}

// --- registration ----------------------------------------------------------------

void TFIBDatabase::AddTransaction(TFIBTransaction* transaction) {
    // A transaction that is already registered is not added twice.
    if (IndexOfTransaction(transaction) < 0)
        transactions_.push_back(transaction);
}

void TFIBDatabase::RemoveTransaction(TFIBTransaction* transaction) {
    // Removes every entry for the transaction and clears the default slots that point to it.
    transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), transaction),
                        transactions_.end());
    if (defaultTransaction_ == transaction)
        defaultTransaction_ = nullptr;
    if (defaultUpdateTransaction_ == transaction)
        defaultUpdateTransaction_ = nullptr;
}

int TFIBDatabase::IndexOfTransaction(const TFIBTransaction* transaction) const {
    auto it = std::find(transactions_.begin(), transactions_.end(), transaction);
    return it == transactions_.end() ? -1 : static_cast<int>(it - transactions_.begin());
}

TFIBTransaction* TFIBDatabase::FirstActiveTransaction() const {
    for (TFIBTransaction* t : transactions_)
        if (t->Active())
            return t;
    return nullptr;
}

// --- client calls ----------------------------------------------------------------

void TFIBDatabase::StatusCheck(ISC_STATUS status, bool raiseError) {
    // Success or failure, each call stamps lastCallTime_ and restarts the idle timer, so the
    // timeout counts from the last client call.
    RestoreFloatingPointControl();
    lastCallTime_ = std::chrono::steady_clock::now();
    // Only a failure on an attached connection is tested for a lost link; ReleaseLostConnection
    // clears handle_, so the timer restart below is then skipped, and IBError still reads the
    // server's own status.
    if (status != 0 && Connected() && StatusSaysConnectionLost())
        ReleaseLostConnection();
    if (timeout_ && idleTimer_ && Connected() && QCoreApplication::instance())
        idleTimer_->start();
    if (raiseError && status != 0)
        IBError(ClientLibrary(), this);
}

bool TFIBDatabase::StatusSaysConnectionLost() {
    return StatusContains(LostConnectionCodes());
}

// The server end of the attachment is gone, and so is every transaction and
// statement on it. Their handles are still held by the client library, which
// must be told to let go (it would otherwise tear them down at process exit,
// after the connection has died, and crash). Nothing here may raise or
// overwrite the error that is being reported.
void TFIBDatabase::ReleaseLostConnection() {
    // Set first, so ConnectionLost() is already true while the links and transactions are told
    // below.
    connectionLost_ = true;
    // A server that has shut the attachment down may stop reading its
    // socket while the client library waits for an answer to the release
    // calls below, for ever. With the socket closed, they fail at once and
    // release the handles all the same.
    CutLostSocket();
    links_.ForEach(&TFIBBase::OnConnectionLost, false, {}, true);
    // Walks a copy, since releasing a transaction's handle may change the list.
    for (TFIBTransaction* t : std::vector<TFIBTransaction*>(transactions_))
        t->ReleaseLostHandle();
    if (client_ && handle_) {
        ISC_STATUS_ARRAY own{};
        client_->isc_detach_database(own, &handle_);
        RestoreFloatingPointControl();
    }
    // Cleared even when there was no client or handle to detach, so Connected() is false
    // afterwards.
    handle_ = 0;
    StopIdleTimer();
}

QByteArray TFIBDatabase::DatabaseInfo(uint8_t item, int bufferSize) {
    CheckConnected();
    IIBClientLibrary& lib = ClientLibrary();
    QByteArray answer;
    // A prefetched item is served without a round trip, padded with zeros to bufferSize so the
    // length check below treats it like a server answer in a buffer of that size.
    if (const auto fact = attachmentFacts_.constFind(item); fact != attachmentFacts_.cend()) {
        answer = *fact;
        answer.resize(std::max<qsizetype>(answer.size(), bufferSize), '\0');
    } else {
        const char request[] = {static_cast<char>(item), static_cast<char>(isc_info_end)};
        answer = QByteArray(bufferSize, '\0');
        const ISC_STATUS status =
            lib.isc_database_info(StatusVector(), &handle_, short(sizeof request), request,
                                  static_cast<short>(bufferSize), answer.data());
        StatusCheck(status, true);
    }
    // The answer must start with the requested item; anything else, such as a truncation marker,
    // gives an empty result.
    if (static_cast<uint8_t>(answer[0]) != item)
        return QByteArray();
    const int length = static_cast<int>(lib.isc_vax_integer(answer.constData() + 1, 2));
    // The value must fit in the buffer: with the default 512 bytes, a 509-byte value fits (3 + 509
    // = 512) and a 510-byte value gives an empty result.
    if (length < 0 || 3 + length > bufferSize)
        return QByteArray();
    return answer.mid(3, length);
}

int32_t TFIBDatabase::DatabaseInfoInt(uint8_t item, int32_t fallback) {
    // An empty result, whether the item was not answered or the value has zero length, gives
    // fallback.
    const QByteArray data = DatabaseInfo(item);
    if (data.isEmpty())
        return fallback;
    // All bytes of the value are read as a single little-endian integer.
    return static_cast<int32_t>(
        ClientLibrary().isc_vax_integer(data.constData(), static_cast<short>(data.size())));
}

void TFIBDatabase::CheckConnected() const {
    if (!Connected())
        FIBError(fibeDatabaseClosed, {FullComponentName(this)});
}

// --- default transaction ------------------------------------------------------------

void TFIBDatabase::CommitDefaultTransaction() {
    if (!defaultTransaction_)
        FIBError(fibeTransactionNotAssigned, {FullComponentName(this)});
    defaultTransaction_->Commit();
}

void TFIBDatabase::RollbackDefaultTransaction() {
    if (!defaultTransaction_)
        FIBError(fibeTransactionNotAssigned, {FullComponentName(this)});
    defaultTransaction_->Rollback();
}

// --- idle timer ------------------------------------------------------------------------

void TFIBDatabase::StopIdleTimer() {
    if (idleTimer_)
        idleTimer_->stop();
}

void TFIBDatabase::IdleTimerFired() {
    // Runs from the event loop: nothing may escape into it; a failure goes to
    // the background error handler.
    try {
        if (!Connected())
            return;
        bool keep = false;
        // keep starts false, so when no handler is assigned the connection is disconnected.
        if (OnIdleConnect)
            OnIdleConnect(this, keep);
        if (keep) {
            // Kept: the timer runs again for a full interval.
            idleTimer_->start();
            return;
        }
        // Forced, and OnTimeout runs only after the detach.
        Disconnect(true);
        if (OnTimeout)
            OnTimeout(this);
    } catch (...) {
        ReportBackgroundError(std::current_exception());
    }
}
