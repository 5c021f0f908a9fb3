#include "app/results/ResultsConnection.h"

#include <exception>

TResultsConnection::TResultsConnection(const TFIBDatabase& like) {
    database_.SetDBName(like.DBName());
    database_.SetDBParams(like.DBParams());
    database_.SetSQLDialect(like.SQLDialect());
    database_.SetLibraryName(like.LibraryName());
    database_.SetTimeout(0);
    database_.SetDefaultTransaction(&transaction_);
    transaction_.SetDefaultDatabase(&database_);
    // Reads only, and sees what is committed when it runs: it holds back
    // no garbage collection however long a summary takes.
    transaction_.SetTRParams({QStringLiteral("read"), QStringLiteral("read_committed"),
                              QStringLiteral("rec_version"), QStringLiteral("nowait")});
}

TResultsConnection::~TResultsConnection() {
    try {
        if (database_.Connected())
            database_.Disconnect(true);
    } catch (const std::exception&) {
        // Going anyway: the server ends what it held with the attachment.
    }
}

void TResultsConnection::Open() {
    if (!database_.Connected())
        database_.Connect();
    if (!transaction_.Active())
        transaction_.StartTransaction();
}

void TResultsConnection::Close() noexcept {
    try {
        if (transaction_.Active())
            transaction_.EndTransaction(TACommit, true);
    } catch (const std::exception&) {
        // A lost or ended attachment took the transaction with it.
    }
}
