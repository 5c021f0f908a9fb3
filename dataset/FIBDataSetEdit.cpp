// Record editing through SQL: the capability gates, the old values, posting
// with the insert or update statement, deleting, refreshing a record, and
// the parameter fill they share.

#include "dataset/FIBDataSetEdit.h"

#include "dataset/FIBDataSet.h"
#include "dataset/PostJournal.h"
#include "fib/FIBDatabase.h"
#include "fib/FIBQuery.h"
#include "fib/SqlTxtRtns.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// Shared rules.

EFIBRecordChangedError::EFIBRecordChangedError(const TComponent* dataSet, bool deleting)
    : EFIBClientError(-1, nullptr) {
    // The wording depends on deleting: true picks the delete message, false the update message.
    // The dataset is named by its full component name in the (%s) slot.
    SetBaseText(FormatText(
        deleting ? QStringLiteral("Can't delete: the record was changed or deleted by another "
                                  "user. (%s)")
                 : QStringLiteral("Can't update: the record was changed or deleted by another "
                                  "user. (%s)"),
        {FullComponentName(dataSet)}));
}

// A statement is blank when each line is empty or whitespace only. An empty list is blank too, so
// a dataset whose UpdateSQL has no lines cannot edit.
bool IsBlankSQL(const QStringList& sql) {
    for (const QString& line : sql)
        if (!line.trimmed().isEmpty())
            return false;
    return true;
}

bool IsNoActionSQL(const QStringList& sql) {
    // Only the first line is compared, exactly, with "No Action", and an empty list is never No
    // Action. Such a statement is not blank, so it still grants the capability while Executes
    // skips running it.
    return !sql.isEmpty() && sql.front() == QStringLiteral("No Action");
}

// ---------------------------------------------------------------------------
// Cache slots

void TFIBCustomDataSet::WriteRecordToCache(int cacheIndex, const char* buffer) {
    // Both the slot's current packed size and the buffer's packed size go to Resize, so a record
    // whose long text grew or shrank gets storage of the new size; the buffer is then packed into
    // what Resize returns.
    const int oldSize = layout_.RecordSize(cache_.Record(cacheIndex));
    const int newSize = layout_.PackedSize(buffer);
    layout_.Pack(buffer, cache_.Resize(cacheIndex, oldSize, newSize));
}

void TFIBCustomDataSet::InsertCacheRecord(int cacheIndex, const char* buffer) {
    // A slot of exactly the buffer's packed size opens at cacheIndex, and the buffer is packed
    // straight into it.
    layout_.Pack(buffer, cache_.InsertAt(cacheIndex, layout_.PackedSize(buffer)));
}

void TFIBCustomDataSet::RemoveCacheRecord(int cacheIndex) {
    cache_.RemoveAt(cacheIndex);
}

void TFIBCustomDataSet::SetRecordStatus(int cacheIndex, TCachedUpdateStatus status) {
    // The status is written into the cached record itself, not into any window buffer, so it is
    // what RecordStatus and the visibility filter see.
    TRecordLayout::SetStatus(cache_.Record(cacheIndex), status);
}

TFIBEditState& TFIBCustomDataSet::EditState() {
    // The edit state is made on first use, so a dataset that never fills parameters never
    // allocates it.
    if (!edit_)
        edit_ = std::make_shared<TFIBEditState>();
    return *edit_;
}

bool TFIBCustomDataSet::CanEdit() const {
    // Editing needs both a non-blank UpdateSQL and ukModify in AllowedUpdateKinds; either one
    // alone is not enough. Insert and delete below follow the same rule with their own statement
    // and kind.
    return !IsBlankSQL(UpdateSQL()) && (AllowedUpdateKinds & ukModify);
}

bool TFIBCustomDataSet::CanInsert() const {
    return !IsBlankSQL(InsertSQL()) && (AllowedUpdateKinds & ukInsert);
}

bool TFIBCustomDataSet::CanDelete() const {
    return !IsBlankSQL(DeleteSQL()) && (AllowedUpdateKinds & ukDelete);
}

// ---------------------------------------------------------------------------
// Statements

int ColumnOfName(const TFIBCustomDataSet& ds, const QString& name) {
    // A data field with a positive FieldNo maps to column FieldNo - 1 (FieldNo 3 gives column 2).
    // Any other case, such as a calculated field or no field of that name, falls back to the
    // select column of that name, which may be -1.
    if (TField* f = ds.FindField(name))
        if (f->FieldKind() == fkData && f->FieldNo() > 0)
            return f->FieldNo() - 1;
    return ds.ColumnIndex(name);
}

TFIBXSQLDA* FirstRow(TFIBQuery& q) {
    // An executed procedure has its outputs in Current without a fetch. A query that moves to its
    // first record on execute has a row only when RecordCount is above 0; otherwise Next fetches
    // the first row and may return null.
    if (q.SQLType() == SQLExecProcedure)
        return &q.Current();
    if (q.GoToFirstRecordOnExecute())
        return q.RecordCount() > 0 ? &q.Current() : nullptr;
    return q.Next();
}

namespace {

// Decides where FillParams reads each parameter: OLD_ names from the old buffer, the new-value
// prefix and plain names from the record, MAS_ names from the master field. A MAS_ source returns
// early because its field is found in the master at fill time, not among this dataset's columns.
TParamSource ResolveParam(const TFIBCustomDataSet& ds, const QString& name) {
    TParamSource s;
    if (HasPrefixOld(name)) {
        s.kind = TParamSource::psOld;
        s.column = ColumnOfName(ds, PrefixedFieldName(name));
    } else if (HasPrefixNew(name)) {
        s.kind = TParamSource::psRecord;
        s.column = ColumnOfName(ds, PrefixedFieldName(name));
    } else if (HasPrefixMas(name)) {
        s.kind = TParamSource::psMaster;
        s.fieldName = PrefixedFieldName(name);
        return s;
    } else {
        s.kind = TParamSource::psRecord;
        s.column = ColumnOfName(ds, name);
    }
    // A name with no matching field or column, e.g. OLD_CODE when there is no CODE, becomes
    // psNone, and the parameter keeps whatever value it already had.
    if (s.column < 0)
        s.kind = TParamSource::psNone;
    return s;
}

bool Executes(const TFIBQuery& q) {
    return !IsBlankSQL(q.SQL()) && !IsNoActionSQL(q.SQL());
}

// An update that touched no row lost its record to another user.
void CheckRowTouched(TFIBCustomDataSet& ds, TFIBQuery& q) {
    // Only an UPDATE's RowsAffected is checked. A select or procedure used as UpdateSQL is not,
    // and deletes never call this, since InternalDelete accepts a row already gone.
    if (Executes(q) && q.SQLType() == SQLUpdate && q.RowsAffected() == 0)
        throw EFIBRecordChangedError(&ds, false);
}

} // namespace

void TFIBCustomDataSet::FillParams(TFIBQuery& query, const char* buffer, const char* oldBuffer) {
    // Without an old buffer the record is its own old record, so OLD_ and plain parameters read
    // the same values.
    const char* old = oldBuffer ? oldBuffer : buffer;
    TFIBXSQLDA& params = query.Params();
    // Where each name reads is looked up once per statement text and
    // remembered until the dataset closes.
    TFIBEditState::Resolved& r = EditState().params[&query];
    // The remembered entry is reused only when it lists the statement's current parameter names in
    // the same order. For example, UpdateSQL going from (ID, NAME) to (ID, NAME, CODE) fails the
    // count check, and every source is resolved again.
    bool valid = static_cast<int>(r.names.size()) == params.Count();
    for (int i = 0; valid && i < params.Count(); ++i)
        valid = r.names[i] == params[i].Name();
    if (!valid) {
        r.names.clear();
        r.sources.clear();
        for (int i = 0; i < params.Count(); ++i) {
            r.names.push_back(params[i].Name());
            // Macro parameters are not matched to columns; they get a default-constructed source.
            r.sources.push_back(params[i].IsMacro() ? TParamSource{}
                                                    : ResolveParam(*this, params[i].Name()));
        }
    }
    // The master is looked up on each fill. A detail with no data source, or a source without a
    // dataset, leaves its MAS_ parameters as they were.
    TDataSource* source = DataSource();
    TDataSet* master = source ? source->DataSet() : nullptr;
    for (int i = 0; i < params.Count(); ++i) {
        const TParamSource& s = r.sources[i];
        switch (s.kind) {
        case TParamSource::psNone:
            break;
        case TParamSource::psOld:
            ColumnToParam(old, s.column, params[i]);
            break;
        case TParamSource::psRecord:
            ColumnToParam(buffer, s.column, params[i]);
            break;
        case TParamSource::psMaster:
            if (!master)
                break;
            if (TField* f = master->FindField(s.fieldName))
                MasterFieldToParam(*f, MasterEmpty(*master), params[i]);
            break;
        }
    }
}

bool TFIBCustomDataSet::ExecuteForRecord(TFIBQuery& query, char* buffer, const char* oldBuffer) {
    // A skipped statement reports true, so a "No Action" RefreshSQL counts as found and the record
    // is left as it is.
    if (!Executes(query))
        return true;
    // The transaction is started before parameters are filled. A result set still open from an
    // earlier run is closed so that ExecQuery starts fresh.
    StartTransactionIfNeeded();
    FillParams(query, buffer, oldBuffer);
    if (query.Open())
        query.Close();
    query.ExecQuery();
    const TFIBSQLTypes type = query.SQLType();
    bool found = true;
    // Only row-returning statements are read back, matched to select columns by name. For example,
    // a procedure returning ID writes its value into the record's ID column, and outputs with no
    // column of the same name are dropped.
    if (type == SQLSelect || type == SQLSelectForUpdate || type == SQLExecProcedure) {
        TFIBXSQLDA* row = FirstRow(query);
        found = row != nullptr;
        if (row)
            for (int i = 0; i < row->Count(); ++i)
                if (const int col = ColumnIndex((*row)[i].Name()); col >= 0)
                    ParamToColumn((*row)[i], buffer, col);
        // Only the first row is used; the cursor is closed before any further row is fetched.
        if (query.Open())
            query.Close();
    }
    return found;
}

// ---------------------------------------------------------------------------
// The editing primitives

void TFIBCustomDataSet::DoBeforeEdit() {
    if (!CanEdit())
        throw EAbort();
    TWideDataSet::DoBeforeEdit();
}

void TFIBCustomDataSet::InternalEdit() {
    const char* b = ActiveBuffer();
    // The whole active buffer is copied before any field changes, and this copy supplies the old
    // values when the edit is posted or the row is deleted.
    oldValues_.assign(b, b + layout_.BufferSize());
}

void TFIBCustomDataSet::DoBeforeInsert() {
    if (!CanInsert())
        throw EAbort();
    TWideDataSet::DoBeforeInsert();
}

void TFIBCustomDataSet::DoBeforeDelete() {
    if (!CanDelete())
        throw EAbort();
    // A row being edited keeps where its edit began (other users' changes
    // the user has seen included): a delete that is refused leaves the edit
    // as it was, and the key as read is there as well.
    if (State() != stEdit || oldValues_.size() != static_cast<size_t>(layout_.BufferSize())) {
        oldValues_.assign(static_cast<size_t>(layout_.BufferSize()), 0);
        ReadRecordFromCache(GetBookmarkData(ActiveBuffer()), oldValues_.data());
    }
    TWideDataSet::DoBeforeDelete();
}

void TFIBCustomDataSet::DoAfterClose() {
    // Parameter sources and old values belong to one open, so the next open resolves parameters
    // against its own columns.
    if (edit_)
        edit_->params.clear();
    oldValues_.clear();
    TWideDataSet::DoAfterClose();
}

void TFIBCustomDataSet::InternalPost() {
    // Every check (active, state, capability, required fields) runs before any statement is
    // executed.
    CheckActive();
    const bool inserting = State() == stInsert;
    if (State() == stEdit) {
        if (!CanEdit())
            FIBError(fibeCannotUpdate, {FullComponentName(this)});
    } else if (inserting) {
        if (!CanInsert())
            FIBError(fibeCannotInsert, {FullComponentName(this)});
    } else {
        FIBError(fibeNotEditing, {FullComponentName(this)});
    }
    // Only data fields that are required, writable and null are checked. The first such field gets
    // focus, and the error then stops the post.
    for (TField* f : FieldList())
        if (f->FieldKind() == fkData && f->Required() && !f->ReadOnly() && f->IsNull()) {
            DataEvent(dnFocusControl, FieldInfo(f));
            DatabaseError(
                FormatText(QStringLiteral("Field '%s' must have a value"), {f->DisplayName()}));
        }

    // Nothing reaches the cache before the statement succeeded: a failed
    // post leaves the record, the state and the typed values as they were.
    char* buffer = ActiveBuffer();
    // An insert uses its own buffer as old values. An update uses the copy taken in InternalEdit,
    // or the buffer when no copy was taken.
    TFIBQuery& q = inserting ? *insertQuery_ : *updateQuery_;
    const char* old = inserting || oldValues_.empty() ? buffer : oldValues_.data();
    // The found result is not used: a row-returning statement that finds no row still completes
    // the post.
    ExecuteForRecord(q, buffer, old);
    if (!inserting)
        CheckRowTouched(*this, q);
    // The journal is reached only after the statement ran without an exception, with its
    // parameters still filled.
    if (postJournal_)
        postJournal_->Posted(*this, inserting ? TPostKind::pkInsert : TPostKind::pkUpdate, q,
                             buffer, old);

    // The status is reset in the buffer before packing, so the cached copy reads as unmodified.
    TRecordLayout::SetStatus(TRecordLayout::Fixed(buffer), cusUnmodified);
    TRecordLayout::Header& h = TRecordLayout::HeaderOf(buffer);
    if (inserting) {
        // An inserted buffer that already carries a slot (flag bfInserted, index at least 0) goes
        // there; otherwise it is appended. For example, with 10 fetched records and no slot, it
        // goes to slot 10 and becomes current.
        const int index = h.Flag == bfInserted && h.CacheIndex >= 0 ? h.CacheIndex : FetchedCount();
        InsertCacheRecord(index, buffer);
        h.CacheIndex = index;
        h.Flag = bfCurrent;
        cachePos_ = index;
    } else {
        WriteRecordToCache(h.CacheIndex, buffer);
        cachePos_ = h.CacheIndex;
    }
    SetModified(false);
    // The refresh runs only with poRefreshAfterPost set and a non-blank RefreshSQL. The values it
    // reads replace the buffer and cached record.
    if ((options_ & poRefreshAfterPost) && !IsBlankSQL(RefreshSQL())) {
        try {
            DoBeforeRefresh();
            RefreshRecord(buffer);
            DoAfterRefresh();
        } catch (...) {
            // The row is on the server and in the cache: the insert is done.
            if (inserting)
                SetState(stBrowse);
            throw;
        }
    }
    // Only an insert is switched to browse here.
    if (inserting)
        SetState(stBrowse);
}

void TFIBCustomDataSet::InternalDelete() {
    if (!CanDelete())
        FIBError(fibeCannotDelete, {FullComponentName(this)});
    char* buffer = ActiveBuffer();
    const int index = TRecordLayout::HeaderOf(buffer).CacheIndex;
    // When no copy of the current buffer size exists, the active buffer itself serves as the old
    // record.
    if (oldValues_.size() != static_cast<size_t>(layout_.BufferSize()))
        oldValues_.assign(buffer, buffer + layout_.BufferSize());
    // The delete runs on a copy, so values a row-returning delete statement writes back never
    // reach the old values.
    std::vector<char> record = oldValues_;
    // A delete that touched no row found the row already gone (another user
    // deleted it or changed its key): what the user asked for holds, so the
    // row leaves the dataset as if this delete had removed it.
    ExecuteForRecord(*deleteQuery_, record.data(), oldValues_.data());
    if (postJournal_)
        postJournal_->Posted(*this, TPostKind::pkDelete, *deleteQuery_, record.data(),
                             oldValues_.data());
    // The slot stays in the cache, marked cusDeletedApplied and counted. RecordCount (fetched
    // minus deleted) drops by one, and later slot indexes keep their meaning.
    SetRecordStatus(index, cusDeletedApplied);
    ++deletedCount_;
    cachePos_ = index;
}

void TFIBCustomDataSet::InternalCancel() {
    // Only a canceled insert in a non-empty window is handled. When it sat on the BOF or EOF
    // crack, cachePos_ steps back one, never going below -1.
    if (State() != stInsert || WindowCount() == 0)
        return;
    const TBookmarkFlag flag = GetBookmarkFlag(ActiveBuffer());
    if ((flag == bfBOF || flag == bfEOF) && cachePos_ > -1)
        --cachePos_;
}

void TFIBCustomDataSet::InternalRefresh() {
    // An empty dataset returns before the RefreshSQL check, so a blank RefreshSQL raises an error
    // only when there is a record.
    if (IsEmpty())
        return;
    if (IsBlankSQL(RefreshSQL()))
        FIBError(fibeCannotRefresh, {FullComponentName(this)});
    char* buffer = ActiveBuffer();
    if (RefreshRecord(buffer))
        return;
    // The row is no longer there (or no longer under this dataset's master):
    // showing it would offer a record that cannot be edited or deleted.
    const int index = TRecordLayout::HeaderOf(buffer).CacheIndex;
    // A buffer without a valid cache slot, e.g. a row not yet stored, is left as it is.
    if (index < 0 || index >= FetchedCount())
        return;
    SetRecordStatus(index, cusDeletedApplied);
    ++deletedCount_;
    cachePos_ = index;
}

bool TFIBCustomDataSet::RefreshRecord(char* buffer) {
    // The refresh statement's transaction is checked before anything changes.
    if (!refreshQuery_->Transaction())
        FIBError(fibeTransactionNotAssigned, {FullComponentName(refreshQuery_)});
    // The old values are now the record as it stands (after a post: the
    // values just posted).
    oldValues_.assign(buffer, buffer + layout_.BufferSize());
    bool found = false;
    try {
        // The statement reads its parameters from the old-value copy and writes the returned row
        // into the buffer.
        found = ExecuteForRecord(*refreshQuery_, buffer, oldValues_.data());
    } catch (...) {
        if (refreshQuery_->Open())
            IgnoreFailure("the refresh's own error is the one to report",
                          [this] { refreshQuery_->Close(); });
        throw;
    }
    const int index = TRecordLayout::HeaderOf(buffer).CacheIndex;
    // The cache is written only when a row came back and the buffer's slot is in range. A refresh
    // that finds nothing leaves the buffer and the cache untouched.
    if (found && index >= 0 && index < FetchedCount())
        WriteRecordToCache(index, buffer);
    return found;
}

void TFIBCustomDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) {
    // An append goes to the end. Otherwise the record goes to the current position, where -1
    // (before the first record) becomes slot 0.
    const int index = append ? FetchedCount() : std::max(cachePos_, 0);
    InsertCacheRecord(index, buffer);
    cachePos_ = index;
}
