#pragma once
// An attachment of the results view's own, beside the one of the grids: a
// count or a summary runs there on a thread of its own, so that the window
// keeps answering and a stop of it never touches the grids' connection.
// Firebird's client calls on one attachment must not run from two threads
// at once; each of these attachments is used by one thread at a time.
//
// It attaches as the view's connection does (same database, user, password
// and character set) and reads in a read-only, read-committed transaction
// of its own, started when a request finds none.

#include "fib/FIBDatabase.h"
#include "fib/FIBTransaction.h"

class TResultsConnection {
public:
    // Takes like's settings; attaches at the first Open.
    explicit TResultsConnection(const TFIBDatabase& like);
    // Detaches; failures are swallowed.
    ~TResultsConnection();
    TResultsConnection(const TResultsConnection&) = delete;
    TResultsConnection& operator=(const TResultsConnection&) = delete;

    // Attaches when not attached (again after a lost or ended attachment)
    // and starts the transaction.
    void Open();
    // Commits, quietly: what was read is all that counted.
    void Close() noexcept;

    TFIBDatabase& Database() { return database_; }
    TFIBTransaction& Transaction() { return transaction_; }

private:
    TFIBDatabase database_;
    TFIBTransaction transaction_;
};
