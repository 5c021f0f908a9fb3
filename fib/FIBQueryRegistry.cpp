/*
 * Keeps a process-wide pool of TFIBQuery objects per connection, guarded by one mutex held only
 * around the map work. Acquire takes an idle query stored under the trimmed text, or creates and
 * configures a new one. For each new pool it registers a destroy listener on the database that
 * calls ForgetDatabase. Release closes the cursor and files the query as idle under the key it was
 * acquired with. ForgetDatabase removes the pool and deletes its idle queries; a query still in
 * use is deleted when it is released, because its pool is gone by then.
 */
#include "fib/FIBQueryRegistry.h"

#include "base/Exception.h"
#include "fib/FIBDatabase.h"
#include "fib/FIBQuery.h"

#include <QHash>
#include <QMultiHash>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct Pool {
    QMultiHash<QString, TFIBQuery*> idle;
    // In use, with the key it was asked for: the statement's own text may
    // differ in its line breaks.
    QHash<TFIBQuery*, QString> inUse;
    TListenerRegistration destroyListener;
};

struct Registry {
    std::mutex lock;
    std::unordered_map<TFIBDatabase*, Pool> pools;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry; // outlives every connection
    return *registry;
}

void CloseQuietly(TFIBQuery* q) {
    IgnoreFailure("the cursor counts as closed even when the server refuses", [q] { q->Close(); });
}

} // namespace

namespace TFIBQueryRegistry {

TFIBQuery* Acquire(TFIBDatabase* database, TFIBTransaction* transaction, const QString& text) {
    Registry& r = TheRegistry();
    const QString key = text.trimmed();
    TFIBQuery* query = nullptr;
    bool newPool = false;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        // Tested before operator[] creates the pool, so only the first caller for a connection
        // registers the listener.
        newPool = r.pools.find(database) == r.pools.end();
        Pool& pool = r.pools[database];
        auto it = pool.idle.find(key);
        if (it != pool.idle.end()) {
            query = it.value();
            pool.idle.erase(it);
        } else {
            query = new TFIBQuery(nullptr);
        }
        pool.inUse.insert(query, key);
    }
    if (newPool) {
        // The listener is registered outside the lock, and the pool is looked up again before the
        // registration is stored.
        TListenerRegistration forget =
            database->DestroyListeners().Add([](TFIBDatabase* db) { ForgetDatabase(db); });
        std::lock_guard<std::mutex> guard(r.lock);
        r.pools[database].destroyListener = std::move(forget);
    }
    // A freshly created query has no database yet, which is how a new one is recognised.
    if (query->Database() != database) { // a new one
        try {
            query->SetDatabase(database);
            query->SetTransaction(transaction);
            query->SetSQLText(text);
        } catch (...) {
            {
                std::lock_guard<std::mutex> guard(r.lock);
                r.pools[database].inUse.remove(query);
            }
            delete query;
            throw;
        }
        return query;
    }
    if (query->Transaction() != transaction)
        query->SetTransaction(transaction);
    // A reused query may still hold a cursor from its previous user; this closes it.
    CloseQuietly(query);
    return query;
}

void Release(TFIBQuery* query) {
    if (!query)
        return;
    CloseQuietly(query);
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.pools.find(query->Database());
    if (it == r.pools.end()) { // its connection went away meanwhile
        delete query;
        return;
    }
    const QString key = it->second.inUse.take(query);
    // An empty key means the query was not in inUse; it is then filed under its own trimmed text.
    it->second.idle.insert(key.isEmpty() ? query->SQLText().trimmed() : key, query);
}

void ForgetDatabase(TFIBDatabase* database) {
    Registry& r = TheRegistry();
    Pool pool;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.pools.find(database);
        if (it == r.pools.end())
            return;
        pool = std::move(it->second);
        r.pools.erase(it);
    }
    // The idle queries are deleted after the lock is released.
    for (TFIBQuery* q : pool.idle)
        delete q;
    // Statements in use are deleted when they are released.
}

int CachedCount(TFIBDatabase* database) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.pools.find(database);
    return it == r.pools.end() ? 0
                               : static_cast<int>(it->second.idle.size() + it->second.inUse.size());
}

} // namespace TFIBQueryRegistry
