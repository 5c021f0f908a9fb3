// Executing, fetching, closing and freeing a statement; its parameter and
// column access; blob values.

#include "fib/FIBDatabase.h"
#include "fib/FIBQuery.h"
#include "fib/FIBTransaction.h"
#include "fib/StatementCells.h"
#include "fib/fib.h"

#include <QElapsedTimer>
#include <cstring>

namespace {

// These codes steer the methods below: an unknown cursor during a fetch counts as the end of the
// rows, a bad handle or a cursor-close error is tolerated when a statement is closed or dropped,
// and the two segment codes drive the blob read loop.
constexpr ISC_STATUS kCursorUnknown = isc_dsql_cursor_err;
constexpr ISC_STATUS kBadStatementHandle = isc_bad_stmt_handle;
constexpr ISC_STATUS kCursorCloseError = isc_dsql_cursor_close_err;
constexpr ISC_STATUS kSegmentStringEof = isc_segstr_eof;
constexpr ISC_STATUS kSegment = isc_segment; // a partial segment

// Close asks the server to close a cursor only for these two statement types.
bool HasCursor(TFIBSQLTypes type) {
    return type == SQLSelect || type == SQLSelectForUpdate;
}

// An empty list is passed to the client library as nullptr instead of its descriptor.
XSQLDA* Descriptor(TFIBXSQLDA& list) {
    return list.Count() > 0 ? list.Data() : nullptr;
}

} // namespace

void TFIBQuery::ExecQuery() {
    // Sets executing_ for the length of the call and clears it on every way out, a raised error
    // included.
    struct Mark {
        bool& flag;
        explicit Mark(bool& f) : flag(f) { flag = true; }
        ~Mark() { flag = false; }
    } executing(executing_);
    // DDL does not use the prepared handle; it goes through execute immediate.
    if (parser_.Kind() == stkDDL) {
        ExecuteImmediate();
        return;
    }
    TFIBTransaction* tr = Transaction();
    if (!tr)
        FIBError(fibeTransactionNotAssigned, {FullComponentName(this)});
    row_.ResetValues();
    if ((options_ & qoStartTransaction) && !tr->Active())
        tr->StartTransaction();
    // The transaction is told of the statement with 0 before it runs; FinishExecution tells it
    // again with 1 once it has run.
    tr->SQLExecuteNotify(this, sqlType_, 0);
    // With ParamCheck on and at least one parameter, Prepare is called on every execution;
    // otherwise it is called only while the statement is unprepared.
    if ((paramCheck_ && userParams_.Count() > 0) || !prepared_)
        Prepare();

    // When the text was rewritten for the server, the server's own list is what gets executed:
    // values are copied into it by name from the user's list. Otherwise the user's list goes out
    // directly, after its deferred values are applied.
    TFIBXSQLDA* input = &userParams_;
    if (rewritten_) {
        serverParams_.CopyValuesByName(userParams_);
        input = &serverParams_;
    } else {
        userParams_.ApplyDeferred();
    }
    // Blob values held in memory become server blobs first, so the descriptor carries their ids
    // when the statement runs.
    WriteBlobParams(*input);
    QElapsedTimer timer;
    // The timer starts after the blobs are written. With GoToFirstRecordOnExecute, the time of a
    // select includes its first fetch.
    timer.start();

    IIBClientLibrary& lib = *lib_;
    ISC_STATUS* sv = StatusVector();
    const unsigned short dialect = static_cast<unsigned short>(XSQLDialect());
    switch (sqlType_) {
    case SQLSelect:
    case SQLSelectForUpdate:
        // An open cursor is closed before the same handle is executed again.
        if (open_)
            Close();
        Check(lib.isc_dsql_execute(sv, tr->Handle(), &handle_, dialect, Descriptor(*input)));
        open_ = true;
        bof_ = true;
        eof_ = false;
        recordCount_ = 0;
        rowAvailable_ = false;
        // Fetching the first row here lets a single-row select be read straight after ExecQuery;
        // Bof becomes false once that row arrives.
        if (goToFirst_)
            Next();
        break;
    case SQLExecProcedure:
        // A procedure returns its output row in the same call, with no cursor, so rowAvailable_ is
        // set and the columns can be read at once.
        Check(lib.isc_dsql_execute2(sv, tr->Handle(), &handle_, dialect, Descriptor(*input),
                                    Descriptor(row_)));
        rowAvailable_ = true;
        break;
    // Commit and rollback statements are carried out through the transaction object, so its phase,
    // timer and listeners follow.
    case SQLCommit:
        tr->Commit();
        break;
    case SQLRollback:
        tr->Rollback();
        break;
    default:
        Check(lib.isc_dsql_execute(sv, tr->Handle(), &handle_, dialect, Descriptor(*input)));
        break;
    }
    executeMs_ = static_cast<int>(timer.elapsed());
    FinishExecution();
    // A statement left without an open cursor frees its handle here. For an open cursor, Close
    // does this when the same option is set.
    if (!open_ && (options_ & qoFreeHandleAfterExecute))
        FreeHandle();
}

// Parameters are built for execution and every prepared handle, including the kept ones, is
// dropped. The freshly encoded text is then sent in one call, with the database and transaction
// handles and the server parameter list.
void TFIBQuery::ExecuteImmediate() {
    TFIBTransaction* tr = Transaction();
    if (!tr)
        FIBError(fibeTransactionNotAssigned, {FullComponentName(this)});
    CheckDatabase();
    row_.ResetValues();
    if ((options_ & qoStartTransaction) && !tr->Active())
        tr->StartTransaction();
    tr->SQLExecuteNotify(this, sqlType_, 0);
    BuildServerParams(true);
    FreeHandle();
    RefreshEncodedSQL();
    QElapsedTimer timer;
    timer.start();
    Check(lib_->isc_dsql_execute_immediate(
        StatusVector(), Database()->Handle(), tr->Handle(), 0, encodedSQL_.constData(),
        static_cast<unsigned short>(XSQLDialect()), Descriptor(serverParams_)));
    executeMs_ = static_cast<int>(timer.elapsed());
    FinishExecution();
}

void TFIBQuery::FinishExecution() {
    // Only the null state of a parameter's last value is consulted later
    // (and, for macros, the text the server text was built with).
    for (int i = 0; i < userParams_.Count(); ++i) {
        TFIBXSQLVAR& v = userParams_[i];
        if (!v.IsMacro())
            v.SetOldValue(v.IsNull() ? Variant::Null() : Variant(true));
    }
    if (TFIBTransaction* tr = Transaction())
        tr->SQLExecuteNotify(this, sqlType_, 1);
    // Clearing macroChanged_ here means FindParam rebuilds the server list only after a macro
    // changes again.
    userParams_.ClearModified();
    serverParams_.ClearModified();
    macroChanged_ = false;
    // The in-memory blob content of each parameter is dropped once execution is over.
    for (TFIBXSQLDA* list : {&userParams_, &serverParams_})
        for (int i = 0; i < list->Count(); ++i)
            (*list)[i].DropBlobContent();
    TFIBTransaction* tr = Transaction();
    // AutoCommit ends an active transaction after each execution. CommitRetaining as the timeout
    // action keeps the transaction's context; any other action gets a full commit.
    if ((options_ & qoAutoCommit) && tr && tr->Active()) {
        if (tr->TimeoutAction() == TACommitRetaining)
            tr->CommitRetaining();
        else
            tr->Commit();
    }
}

// Each parameter holding blob content gets a new blob, written in segments of at most 32768 bytes,
// and the blob's id is then stored in the parameter. For example, 70000 bytes go out as 32768,
// 32768 and 4464.
void TFIBQuery::WriteBlobParams(TFIBXSQLDA& list) {
    for (int i = 0; i < list.Count(); ++i) {
        TFIBXSQLVAR& v = list[i];
        if (!v.HasBlobContent())
            continue;
        ISC_STATUS* sv = StatusVector();
        TBlobHandle blob(*lib_);
        ISC_QUAD id{};
        Check(lib_->isc_create_blob2(sv, Database()->Handle(), Transaction()->Handle(),
                                     blob.Handle(), &id, 0, nullptr));
        const QByteArray& content = v.BlobContent();
        for (qsizetype at = 0; at < content.size(); at += 32768) {
            const auto n =
                static_cast<unsigned short>(std::min<qsizetype>(32768, content.size() - at));
            Check(lib_->isc_put_segment(sv, blob.Handle(), n, content.constData() + at));
        }
        Check(blob.Close(sv));
        v.SetWrittenBlobId(id);
    }
}

// Reads the whole blob into one array. A status of 0 or a partial segment appends the bytes
// received, the end of the segments stops the loop, and any other status raises through Check.
QByteArray TFIBQuery::XSQLReadBlob(const ISC_QUAD& id) {
    TFIBDatabase* db = Database();
    TFIBTransaction* tr = Transaction();
    if (!db || !tr || !lib_)
        FIBError(fibeBlobCannotBeRead);
    ISC_STATUS* sv = StatusVector();
    TBlobHandle blob(*lib_);
    ISC_QUAD blobId = id;
    Check(lib_->isc_open_blob2(sv, db->Handle(), tr->Handle(), blob.Handle(), &blobId, 0, nullptr));
    QByteArray content;
    // A segment longer than this buffer arrives in several pieces, each flagged as partial.
    char segment[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS status =
            lib_->isc_get_segment(sv, blob.Handle(), &got, sizeof segment, segment);
        if (status == 0 || StatusContains({kSegment})) {
            content.append(segment, got);
            continue;
        }
        if (StatusContains({kSegmentStringEof}))
            break;
        Check(status);
    }
    Check(blob.Close(sv));
    return content;
}

TFIBXSQLDA* TFIBQuery::Next() {
    // Past the end, Next answers nullptr without asking the server again.
    if (eof_)
        return nullptr;
    if (!open_) {
        // On a lost connection, CheckConnected reports that. Otherwise the error names a closed
        // statement.
        if (TFIBDatabase* db = Database(); db && db->ConnectionLost())
            db->CheckConnected();
        FIBError(fibeSQLClosed, {"fetch next record", FullComponentName(this)});
    }
    // A stop asked for between two fetches: the server's cancel reaches only
    // a request it is running, and a long read spends its time here.
    if (TFIBDatabase* db = Database(); db && db->StopRequested())
        db->RaiseCancelled(this);
    // The fetch writes straight into the row buffers allocated at preparation.
    const ISC_STATUS status = lib_->isc_dsql_fetch(
        StatusVector(), &handle_, static_cast<unsigned short>(XSQLDialect()), row_.Data());
    FetchStatusCheck(status);
    if (status == 0) {
        ++recordCount_;
        bof_ = false;
        rowAvailable_ = true;
        return &row_;
    }
    // 100 is the client API's end-of-cursor status.
    if (status == 100 || StatusContains({kCursorUnknown})) {
        // The end leaves the buffers alone: the last row fetched stays
        // readable, and a cursor that gave no row keeps its columns null.
        eof_ = true;
        return nullptr;
    }
    // Closing overwrites the status vector: keep the fetch's error.
    ISC_STATUS_ARRAY saved;
    std::memcpy(saved, StatusVector(), sizeof saved);
    IgnoreFailure("the fetch's error is the one to report", [this] { Close(); });
    std::memcpy(StatusVector(), saved, sizeof saved);
    // IBError reports the fetch's error restored just above.
    IBError(*lib_, this);
}

void TFIBQuery::Close() {
    // The flags are cleared before the server call, so the query counts as closed even when that
    // call raises.
    const bool wasOpen = open_;
    open_ = false;
    bof_ = false;
    eof_ = false;
    rowAvailable_ = false;
    if (wasOpen && HasCursor(sqlType_) && handle_) {
        const ISC_STATUS status =
            lib_->isc_dsql_free_statement(StatusVector(), &handle_, DSQL_close);
        // A bad handle or a cursor-close error from the server is accepted as closed.
        Check(status, {kBadStatementHandle, kCursorCloseError});
    }
    // This also drops the kept handles, because FreeHandle frees both.
    if (options_ & qoFreeHandleAfterExecute)
        FreeHandle();
}

void TFIBQuery::DropLostHandle() noexcept {
    if (lib_) {
        // A private zeroed status vector keeps these drops from overwriting the query's own status
        // vector.
        ISC_STATUS_ARRAY own{};
        for (TKeptHandle& k : kept_)
            DropStatement(own, k.handle, k.cell);
        if (handle_)
            DropStatement(own, handle_, cell_);
        RestoreFloatingPointControl();
    }
    kept_.clear();
    handle_ = 0;
    cell_ = nullptr;
    prepared_ = false;
    // An open cursor is not at its end: it was cut off. Fetching from it
    // reports the lost connection instead of a short result.
    eof_ = false;
    open_ = false;
    rowAvailable_ = false;
}

void TFIBQuery::FreeHandle() {
    // The kept handles are dropped first, then the current one.
    DropKeptHandles();
    ReleaseHandle();
}

namespace {
// Enough for the texts one dataset runs in turn; the rest are dropped.
constexpr std::size_t kKeptHandles = 8;
} // namespace

void TFIBQuery::KeepHandle() {
    // A handle that is missing, unprepared, serving an open cursor or without recorded text cannot
    // be reused, so it is released instead.
    if (!handle_ || !prepared_ || open_ || preparedSQL_.isEmpty()) {
        ReleaseHandle();
        return;
    }
    kept_.push_back({preparedSQL_, handle_, cell_});
    // handle_ is cleared before ReleaseHandle, so that call only resets the state and drops
    // nothing. eof_ is then set by hand, because ReleaseHandle sets it only when it had a handle.
    handle_ = 0;
    cell_ = nullptr;
    ReleaseHandle();
    eof_ = true;
    // The vector holds at most kKeptHandles entries. A ninth kept text raises the size to 9 and
    // the front entry, the least recently left, is dropped.
    if (kept_.size() > kKeptHandles) {
        TKeptHandle oldest = kept_.front();
        kept_.erase(kept_.begin());
        Check(DropStatement(StatusVector(), oldest.handle, oldest.cell), {kBadStatementHandle});
    }
}

bool TFIBQuery::TakeKeptHandle() {
    // The match is on the exact encoded bytes, so a text that differs only in spacing does not
    // match. The entry is erased, so its handle is never dropped twice.
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->text == encodedSQL_) {
            handle_ = it->handle;
            cell_ = it->cell;
            kept_.erase(it);
            return true;
        }
    return false;
}

void TFIBQuery::DropKeptHandles() {
    // Taken out first: a failure leaves none behind to be dropped twice.
    std::vector<TKeptHandle> kept;
    kept.swap(kept_);
    for (TKeptHandle& k : kept)
        Check(DropStatement(StatusVector(), k.handle, k.cell), {kBadStatementHandle});
}

void TFIBQuery::ReleaseHandle() {
    // The row descriptor is emptied whether or not a handle existed.
    row_.SetCount(0);
    const bool hadHandle = handle_ != 0;
    prepared_ = false;
    open_ = false;
    rowAvailable_ = false;
    if (hadHandle) {
        eof_ = true;
        const ISC_STATUS status = DropStatement(StatusVector(), handle_, cell_);
        handle_ = 0;
        Check(status, {kBadStatementHandle});
    }
    handle_ = 0;
    cell_ = nullptr;
}

ISC_STATUS TFIBQuery::DropStatement(ISC_STATUS* status, isc_stmt_handle& handle,
                                    isc_stmt_handle*& cell) noexcept {
    // DSQL_drop frees the statement on the server; Close uses DSQL_close, which only ends its
    // cursor.
    const ISC_STATUS result = lib_->isc_dsql_free_statement(status, &handle, DSQL_drop);
    // A cell whose drop failed may still be known to the library.
    if (result == 0)
        ReturnStatementCell(cell);
    // Handle and cell are cleared whatever the outcome, so this query never retries a failed drop.
    cell = nullptr;
    handle = 0;
    return result;
}

int TFIBQuery::RowsAffected() {
    if (!prepared_)
        Prepare();
    // The answer is one item tag, a two-byte length and then clusters of code, two-byte length and
    // value. When the reported length plus those 3 bytes does not fit, the buffer grows to that
    // size and the request is repeated; a length of 40, for example, needs 43 bytes and fits in
    // the first 255.
    const char item = isc_info_sql_records;
    std::vector<char> answer(255);
    ISC_STATUS* sv = StatusVector();
    for (;;) {
        Check(lib_->isc_dsql_sql_info(sv, &handle_, 1, &item, static_cast<short>(answer.size()),
                                      answer.data()));
        if (answer[0] != isc_info_sql_records)
            FIBError(fibeUnknownError);
        const int length = lib_->isc_vax_integer(answer.data() + 1, 2);
        if (length + 3 <= static_cast<int>(answer.size()))
            break;
        answer.resize(length + 3);
    }
    int counts[4] = {}; // select, insert, update, delete
    const char* p = answer.data() + 3;
    const char* end = answer.data() + answer.size();
    // Parsing stops at isc_info_end or at the end of the buffer. The indexing relies on the four
    // count codes being consecutive, starting at the select count.
    while (p < end && *p != isc_info_end) {
        const int code = static_cast<unsigned char>(*p);
        const int length = lib_->isc_vax_integer(p + 1, 2);
        const int value = lib_->isc_vax_integer(p + 3, static_cast<short>(length));
        if (code < isc_info_req_select_count || code > isc_info_req_delete_count)
            FIBError(fibeUnknownError);
        counts[code - isc_info_req_select_count] = value;
        p += 3 + length;
    }
    // Types without a count of their own get the sum: a procedure that updated 2 rows and deleted
    // 1 gives 3.
    switch (sqlType_) {
    case SQLSelect:
        return counts[0];
    case SQLInsert:
        return counts[1];
    case SQLUpdate:
        return counts[2];
    case SQLDelete:
        return counts[3];
    default:
        return counts[0] + counts[1] + counts[2] + counts[3];
    }
}

void TFIBQuery::FetchStatusCheck(ISC_STATUS status) {
    // Through the transaction, the check also clears its idle mark and passes the status to each
    // of its databases without raising. Without a transaction, only the floating-point state is
    // restored.
    if (TFIBTransaction* tr = Transaction())
        tr->StatusCheck(status, false);
    else
        RestoreFloatingPointControl();
}

// ---------------------------------------------------------------------------
// Parameters and columns

TFIBXSQLDA& TFIBQuery::Params() {
    // The text is scanned lazily, on the first access to the parameters.
    if (!scanned_)
        SQLChanged();
    return userParams_;
}

TFIBXSQLVAR* TFIBQuery::FindParam(const QString& name) {
    if (TFIBXSQLVAR* v = Params().ByName(name))
        return v;
    // When a name is missing and a macro has changed, the cursor is closed, the handles are freed
    // and the server list is rebuilt, so names that exist only in the rewritten text can be found.
    if (macroChanged_) {
        Close();
        FreeHandle();
        BuildServerParams(true);
    }
    if (TFIBXSQLVAR* v = serverParams_.ByName(name))
        return v;
    return nullptr;
}

TFIBXSQLVAR& TFIBQuery::ParamByName(const QString& name) {
    if (TFIBXSQLVAR* v = FindParam(name))
        return *v;
    const QString text = parser_.Text();
    const QString lead = text.trimmed();
    // For a text that starts with EXECUTE followed by whitespace, an unknown parameter name is
    // looked up among the output columns. For example, ParamByName("OUT_X") on "EXECUTE PROCEDURE
    // P" gives column OUT_X; "EXECUTEX" does not qualify.
    if (lead.startsWith(QStringLiteral("EXECUTE "), Qt::CaseInsensitive) ||
        lead.startsWith(QStringLiteral("EXECUTE\t"), Qt::CaseInsensitive) ||
        lead.startsWith(QStringLiteral("EXECUTE\r"), Qt::CaseInsensitive) ||
        lead.startsWith(QStringLiteral("EXECUTE\n"), Qt::CaseInsensitive))
        return FieldByName(name);
    throw Exception(FormatText(QStringLiteral("Parameter \"%s\" does not exist in %s"),
                               {name, FullComponentName(this)}));
}

TFIBXSQLVAR& TFIBQuery::Fields(int index) {
    if (index < 0 || index >= row_.Count())
        FIBError(fibeFieldNotFound, {QStringLiteral("Field No:") + QString::number(index)});
    return row_[index];
}

TFIBXSQLVAR* TFIBQuery::FindField(const QString& name) {
    return row_.ByName(name);
}

TFIBXSQLVAR& TFIBQuery::FieldByName(const QString& name) {
    if (TFIBXSQLVAR* v = FindField(name))
        return *v;
    FIBError(fibeFieldNotFound, {name});
}

// ---------------------------------------------------------------------------
// What the values ask of their statement

int TFIBQuery::XSQLDialect() const {
    TFIBDatabase* db = Database();
    // Without a database, dialect 3 is assumed.
    return db ? db->SQLDialect() : 3;
}

TTextCodec TFIBQuery::XSQLCodec(int) const {
    // The charset id is ignored: each column uses the connection's codec.
    return ConnectionCodec();
}

bool TFIBQuery::XSQLCharsetIsUnicode(int charsetId) const {
    TFIBDatabase* db = Database();
    return db && db->CharsetIsUnicode(charsetId);
}

int TFIBQuery::XSQLBytesPerChar(int charsetId) const {
    TFIBDatabase* db = Database();
    // Without a database, every charset counts as one byte per character.
    return db ? db->CharsetBytesPerChar(charsetId) : 1;
}

void TpFIBQuery::ExecQuery() {
    // BeforeExecute runs outside the try, so its failure never reaches OnExecuteError.
    // AfterExecute runs only after success, and the original exception travels on unchanged.
    if (BeforeExecute)
        BeforeExecute(*this);
    try {
        TFIBQuery::ExecQuery();
    } catch (const std::exception& e) {
        if (OnExecuteError)
            OnExecuteError(*this, e);
        throw;
    }
    if (AfterExecute)
        AfterExecute(*this);
}
