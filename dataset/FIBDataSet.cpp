// The SQL-backed dataset: statements, open and close, the record layout, and
// the read-record primitive over the record cache.

#include "dataset/FIBDataSet.h"

#include "fib/FIBDatabase.h"
#include "fib/FIBTransaction.h"
#include "fib/fib.h"

#include <algorithm>
#include <cstring>

namespace {

// True when every line is empty after trimming. An empty list also counts as blank, because all_of
// over no elements is true, so Prepare refuses a select with no lines at all.
bool IsBlank(const QStringList& lines) {
    return std::all_of(lines.begin(), lines.end(),
                       [](const QString& l) { return l.trimmed().isEmpty(); });
}

// Creates a statement owned by the dataset and gives it a name. countQuery_ is built directly and
// stays unnamed.
TFIBQuery* MakeQuery(TFIBCustomDataSet* owner, const char* name) {
    auto* q = new TFIBQuery(owner);
    q->SetName(QString::fromLatin1(name));
    return q;
}

// Type classes that a declared field and its column must share.
int TypeClass(TFieldType t) {
    // Integers and booleans share class 2, so a persistent ftBoolean field still binds to an
    // SQLShort or SQLLong column typed ftInteger or ftSmallint. Every type not listed, ftBytes and
    // ftUnknown among them, falls into class 8, so any two of them count as matching.
    switch (t) {
    case ftString:
        return 1;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftBoolean:
        return 2;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return 3;
    case ftDate:
        return 4;
    case ftTime:
        return 5;
    case ftDateTime:
        return 6;
    case ftBlob:
    case ftMemo:
        return 7;
    default:
        return 8;
    }
}

} // namespace

TFIBCustomDataSet::TFIBCustomDataSet(TComponent* owner)
    : TWideDataSet(owner), base_(this), selectQuery_(MakeQuery(this, "SelectQuery")),
      insertQuery_(MakeQuery(this, "InsertQuery")), updateQuery_(MakeQuery(this, "UpdateQuery")),
      deleteQuery_(MakeQuery(this, "DeleteQuery")), refreshQuery_(MakeQuery(this, "RefreshQuery")),
      countQuery_(new TFIBQuery(this)), masterLink_(std::make_unique<TFIBDataLink>(this)) {
    // FetchNext reads every row itself through Next, the first row included, so executing the
    // statement must not step onto a row.
    selectQuery_->SetGoToFirstRecordOnExecute(false);
    countQuery_->SetGoToFirstRecordOnExecute(false);
    // A transaction that ends closes the dataset only in the phases TransactionEnding checks. A
    // disconnecting database, or a freed database or transaction, always closes it.
    base_.OnTransactionEnding = [this] { TransactionEnding(); };
    base_.OnDatabaseDisconnecting = [this] { Close(); };
    base_.OnDatabaseFree = [this] { Close(); };
    base_.OnTransactionFree = [this] { Close(); };
}

TFIBCustomDataSet::~TFIBCustomDataSet() {
    // IgnoreFailure keeps an exception from Close from escaping the destructor, so FreeBuffers and
    // the link reset below still run.
    MarkDestroying();
    IgnoreFailure("destruction goes on", [this] { Close(); });
    // The window's buffers go through this class's primitive, which the
    // generic destructor can no longer reach. Closing frees them, unless it
    // failed before it got there (a control told of the close, on a
    // connection that is gone): then they are freed here.
    FreeBuffers();
    masterLink_.reset();
}

// Only a commit or a rollback in progress closes the dataset; in any other phase it stays open.
void TFIBCustomDataSet::TransactionEnding() {
    TFIBTransaction* tr = Transaction();
    if (!tr)
        return;
    const TTransactionPhase phase = tr->Phase();
    if (phase == trCommitting || phase == trRollbacking)
        Close();
}

void TFIBCustomDataSet::SetDatabase(TFIBDatabase* database) {
    if (database == Database())
        return;
    // A change of database needs an inactive dataset. Clearing prepared_ makes the next open
    // prepare again and rebuild the field defs and the layout.
    CheckInactive();
    base_.SetDatabase(database);
    for (TFIBQuery* q :
         {selectQuery_, insertQuery_, updateQuery_, deleteQuery_, refreshQuery_, countQuery_})
        q->SetDatabase(database);
    prepared_ = false;
}

void TFIBCustomDataSet::SetTransaction(TFIBTransaction* transaction) {
    if (transaction == Transaction())
        return;
    CheckInactive();
    // The update statements follow the read transaction when no separate update transaction is
    // set, or when it is the current read transaction. Example: update transaction T2 and read
    // transaction T1; switching the read transaction to T3 leaves insert, update, delete and
    // refresh on T2.
    const bool followed = updateTransaction_ == nullptr || updateTransaction_ == Transaction();
    base_.SetTransaction(transaction);
    selectQuery_->SetTransaction(transaction);
    countQuery_->SetTransaction(transaction);
    if (followed) {
        updateTransaction_ = nullptr;
        for (TFIBQuery* q : {insertQuery_, updateQuery_, deleteQuery_, refreshQuery_})
            q->SetTransaction(transaction);
    }
    prepared_ = false;
}

TFIBTransaction* TFIBCustomDataSet::UpdateTransaction() const {
    return updateTransaction_ ? updateTransaction_ : Transaction();
}

void TFIBCustomDataSet::SetUpdateTransaction(TFIBTransaction* transaction) {
    // Storing nullptr when the update transaction equals the read one lets the update statements
    // follow later SetTransaction calls. The refresh statement is not moved here.
    updateTransaction_ = transaction == Transaction() ? nullptr : transaction;
    for (TFIBQuery* q : {insertQuery_, updateQuery_, deleteQuery_})
        q->SetTransaction(UpdateTransaction());
}

void TFIBCustomDataSet::SetSelectSQL(const QStringList& lines) {
    // The statement refuses while its cursor is open (client error 28).
    if (cursorOpen_ && !selectQuery_->Open())
        FIBError(fibeSQLOpen, {" change SelectSQL ", FullComponentName(this)});
    // Clearing the field defs and prepared_ forces the next open to prepare the new text and
    // rebuild defs and layout.
    selectQuery_->SetSQL(lines);
    prepared_ = false;
    MutableFieldDefs().clear();
}

// CRLF becomes LF, the text is split on LF, and one trailing empty element is dropped. Examples:
// "a\r\nb\n" gives ["a","b"], "a\n\n" gives ["a",""], and "" gives an empty list. A lone CR stays
// inside its line.
QStringList SplitSQLLines(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TFIBCustomDataSet::SetSelectSQLText(const QString& text) {
    SetSelectSQL(SplitSQLLines(text));
}

void TFIBCustomDataSet::SetOptions(TpFIBDsOptions options) {
    options_ = options;
    // The new statement options start from the select statement's current options. The same set is
    // then written to all six statements, replacing whatever the other five held.
    TpFIBQueryOptions q = selectQuery_->Options();
    // The dataset cuts the trailing blanks of its texts itself; the
    // statements' own trimming would cut tabs and line breaks as well, and a
    // row read back after a post would then differ from what is stored.
    q = q & ~qoTrimCharFields;
    q = (options & poNoForceIsNull) ? (q | qoNoForceIsNull) : (q & ~qoNoForceIsNull);
    for (TFIBQuery* q2 :
         {selectQuery_, insertQuery_, updateQuery_, deleteQuery_, refreshQuery_, countQuery_})
        q2->SetOptions(static_cast<TpFIBQueryOptions>(q));
}

TDataSource* TFIBCustomDataSet::DataSource() const {
    return masterLink_ ? masterLink_->DataSource() : nullptr;
}

void TFIBCustomDataSet::SetDataSource(TDataSource* source) {
    // A source already linked to this dataset would make a master-detail cycle. A null source just
    // detaches the link.
    if (source && source->IsLinkedTo(this))
        FIBError(fibeCircularReference, {FullComponentName(this)});
    masterLink_->SetDataSource(source);
}

TDataSet* TFIBDataLink::DetailDataSet() const {
    return detail_;
}

// ---------------------------------------------------------------------------
// Open and close

void TFIBCustomDataSet::StartTransactionIfNeeded() {
    // A missing database is taken from the transaction's default before a missing transaction is
    // taken from the database's default. With poStartTransaction, an inactive transaction is then
    // started.
    if (!Database() && Transaction() && Transaction()->DefaultDatabase())
        SetDatabase(Transaction()->DefaultDatabase());
    if (!Transaction() && Database() && Database()->DefaultTransaction())
        SetTransaction(Database()->DefaultTransaction());
    if ((options_ & poStartTransaction) && Transaction() && !Transaction()->Active())
        Transaction()->StartTransaction();
}

void TFIBCustomDataSet::DoBeforeOpen() {
    StartTransactionIfNeeded();
    TDataSet::DoBeforeOpen();
}

void TFIBCustomDataSet::DoBeforeClose() {
    TDataSet::DoBeforeClose();
}

void TFIBCustomDataSet::Prepare() {
    StartTransactionIfNeeded();
    if (IsBlank(SelectSQL()))
        FIBError(fibeEmptyQuery, {QStringLiteral("Prepare ") + FullComponentName(this)});
    // The statement must be prepared before the next two calls, because both read the described
    // output row from selectQuery_->Current().
    if (!selectQuery_->Prepared())
        selectQuery_->Prepare();
    InternalInitFieldDefs();
    BuildLayout();
    prepared_ = true;
}

void TFIBCustomDataSet::InternalOpen() {
    if (!prepared_ || !selectQuery_->Prepared())
        Prepare();
    // Master values go into the parameters before ExecQuery, so the detail's rows match the
    // master's current row.
    if (DataSource() && DataSource()->DataSet())
        SetParamsFromMaster();
    const TFIBSQLTypes kind = selectQuery_->SQLType();
    // Select statements get fields and an open cursor, with rows fetched on demand. Any other
    // statement is executed once with no cursor and is marked fully fetched, so FetchNext returns
    // false at once.
    if (kind == SQLSelect || kind == SQLSelectForUpdate) {
        CreateFields();
        BindFields(true);
        // A cursor still open from an earlier execution is closed before executing again.
        if (selectQuery_->Open())
            selectQuery_->Close();
        selectQuery_->ExecQuery();
        cursorOpen_ = selectQuery_->Open();
        allFetched_ = false;
        // The cache restarts empty, with blocks sized from the largest record of the new layout.
        cache_.Reset(layout_.MaxRecordSize(), cacheModel_.EffectiveChunks());
        cachePos_ = -1;
        deletedCount_ = 0;
        if (prepareOptions_ & psGetOrderInfo)
            RecordOrderInfo();
    } else {
        selectQuery_->ExecQuery();
        cursorOpen_ = false;
        allFetched_ = true;
        cache_.Reset(layout_.MaxRecordSize(), cacheModel_.EffectiveChunks());
        cachePos_ = -1;
        deletedCount_ = 0;
    }
    internalOpen_ = true;
}

void TFIBCustomDataSet::InternalClose() {
    internalOpen_ = false;
    cursorOpen_ = false;
    allFetched_ = false;
    cachePos_ = -1;
    deletedCount_ = 0;
    // A reset with a record size of 0 drops every cached record and its blocks.
    cache_.Reset(0, cacheModel_.EffectiveChunks());
    if (selectQuery_->Open())
        selectQuery_->Close();
}

void TFIBCustomDataSet::RecordOrderInfo() {
    sortDescription_.clear();
    const QString text = selectQuery_->SQLText();
    // Everything after the last "ORDER BY" (8 characters), to the end of the text, with whitespace
    // collapsed. Example: "select * from t order by a,  b" gives "a, b". Without ORDER BY the
    // description stays empty.
    const int at = text.lastIndexOf(QStringLiteral("ORDER BY"), -1, Qt::CaseInsensitive);
    if (at >= 0)
        sortDescription_ = text.mid(at + 8).simplified();
}

void TFIBCustomDataSet::SetParamsFromMaster() {
    TDataSet* master = DataSource()->DataSet();
    TFIBXSQLDA& params = selectQuery_->Params();
    for (int i = 0; i < params.Count(); ++i) {
        TFIBXSQLVAR& p = params[i];
        QString name = p.Name();
        // A "MAS_" prefix is stripped case-insensitively when something follows it, so MAS_ID
        // looks up master field ID. A parameter with no matching master field is left as it was.
        if (name.size() >= 5 && name.startsWith(QStringLiteral("MAS_"), Qt::CaseInsensitive))
            name = name.mid(4);
        TField* f = master->FindField(name);
        if (!f)
            continue;
        // The master's field is read only when the master is active and has a row, or is inserting
        // one. Otherwise the parameter is set to null.
        const bool readable =
            master->Active() && (!master->IsEmpty() || master->State() == stInsert);
        if (!readable || f->IsNull())
            p.SetIsNull(true);
        else
            p.SetAsVariant(f->AsVariant());
    }
}

// ---------------------------------------------------------------------------
// Field definitions and the record layout

void TFIBCustomDataSet::InternalInitFieldDefs() {
    // Field defs, column names and bytes per character are three parallel vectors, indexed by
    // output column. FieldNo is the 1-based column index.
    std::vector<TFieldDef>& defs = MutableFieldDefs();
    defs.clear();
    columnNames_.clear();
    columnBytesPerChar_.clear();
    TFIBXSQLDA& row = selectQuery_->Current();
    for (int i = 0; i < row.Count(); ++i) {
        const TFIBXSQLVAR& v = row[i];
        TFieldDef def;
        def.Name = v.Name();
        def.FieldNo = i + 1;
        def.Required = !v.IsNullable();
        int perChar = 1;
        // Bytes per character come from the charset in the low byte of the subtype and are at
        // least 1. Example: SQLLen 40 in a 4-byte charset gives def.Size 10. With no database, the
        // size stays in bytes.
        if ((v.SQLType() == SQLText || v.SQLType() == SQLVarying) && Database())
            perChar = std::max(1, Database()->CharsetBytesPerChar(v.SQLSubtype() & 0xFF));
        const short scale = v.SQLScale();
        switch (v.SQLType()) {
        case SQLVarying:
        case SQLText:
            def.DataType = ftString;
            def.Size = v.SQLLen() / perChar;
            break;
        case SQLDouble:
        case SQLFloat:
        case SQLDFloat:
            def.DataType = ftFloat;
            break;
        case SQLLong:
            // A negative scale gives ftFloat, otherwise ftInteger. At scale 0, an existing
            // persistent boolean field keeps the column boolean.
            def.DataType = scale < 0 ? ftFloat : ftInteger;
            if (scale == 0)
                if (TField* f = FindField(def.Name); f && f->DataType() == ftBoolean)
                    def.DataType = ftBoolean;
            break;
        case SQLShort:
            if (scale < 0) {
                def.DataType = ftFloat;
            } else {
                TField* f = FindField(def.Name);
                // An existing boolean field keeps ftBoolean, any other existing field not of type
                // smallint widens the column to ftInteger, and no field or a smallint field gives
                // ftSmallint.
                def.DataType = f && f->DataType() == ftBoolean    ? ftBoolean
                               : f && f->DataType() != ftSmallint ? ftInteger
                                                                  : ftSmallint;
            }
            break;
        case SQLTimestamp:
            def.DataType = ftDateTime;
            break;
        case SQLBlob:
            def.DataType = v.SQLSubtype() == 1 ? ftMemo : ftBlob;
            def.Size = 8;
            break;
        case SQLArray:
            def.DataType = ftBytes;
            def.Size = 8;
            break;
        case SQLTime:
            def.DataType = ftTime;
            break;
        case SQLDate:
            def.DataType = ftDate;
            break;
        case SQLInt64:
            // Scales 0 to -4 give ftBCD with Size set to the number of decimal places. Example:
            // scale -2 gives ftBCD with Size 2, and scale -6 gives ftFloat.
            if (scale < -4) {
                def.DataType = ftFloat;
            } else {
                def.DataType = ftBCD;
                def.Size = -scale;
            }
            break;
        case SQLBoolean:
        case SQLBooleanOld:
            def.DataType = ftBoolean;
            break;
        default:
            def.DataType = ftUnknown;
            break;
        }
        defs.push_back(def);
        columnNames_.push_back(v.Name());
        columnBytesPerChar_.push_back(perChar);
    }
}

void TFIBCustomDataSet::BuildLayout() {
    layout_.Clear();
    TFIBXSQLDA& row = selectQuery_->Current();
    for (int i = 0; i < row.Count(); ++i) {
        const TFIBXSQLVAR& v = row[i];
        const int stored = v.StoredSize();
        const bool text = v.SQLType() == SQLText || v.SQLType() == SQLVarying;
        // A text column is long exactly when its stored size is 4 more than its declared byte
        // length. Its capacity in the window buffer is that declared length.
        const bool longText = text && stored == 4 + v.SQLLen();
        layout_.AddColumn(v.SQLType(), v.SQLScale(), stored, longText, v.SQLLen());
    }
    // Finish runs after every column is added, because offsets, buffer size and the largest record
    // size depend on all of them.
    layout_.Finish();
}

void TFIBCustomDataSet::BindFields(bool binding) {
    if (!binding) {
        TDataSet::BindFields(false);
        return;
    }
    // Only data fields are checked. Each is matched to a def by case-insensitive name and raises
    // an error when it is missing or in another type class.
    for (TField* f : FieldList()) {
        if (f->FieldKind() != fkData)
            continue;
        const TFieldDef* def = nullptr;
        for (const TFieldDef& d : FieldDefs())
            if (d.Name.compare(f->FieldName(), Qt::CaseInsensitive) == 0) {
                def = &d;
                break;
            }
        if (!def)
            DatabaseError(FormatText(QStringLiteral("Field '%s' not found"), {f->DisplayName()}),
                          Name());
        if (TypeClass(def->DataType) != TypeClass(f->DataType()))
            DatabaseError(
                FormatText(
                    QStringLiteral("Type mismatch for field '%s', expecting: %s actual: %s"),
                    {f->DisplayName(), FieldTypeName(f->DataType()), FieldTypeName(def->DataType)}),
                Name());
        // A writable string field longer than its column is shrunk to the column's character size.
        if (f->DataType() == ftString && f->Size() > def->Size && !f->ReadOnly())
            f->SetSize(def->Size);
        if (auto* s = dynamic_cast<TFIBStringField*>(f))
            s->TakeDataSetDefault(prepareOptions_ & psSetEmptyStrToNull);
        // FieldNo links the field to its output column; DoAfterOpen uses it to find the field's
        // origin.
        f->SetFieldNo(def->FieldNo);
    }
}

TField* TFIBCustomDataSet::CreateFieldFor(const TFieldDef& def) {
    // Types not listed, ftBytes and ftUnknown among them, get a blob field.
    switch (def.DataType) {
    case ftString:
        return new TFIBStringField(this);
    case ftSmallint:
        return new TFIBSmallIntField(this);
    case ftInteger:
    case ftWord:
        return new TFIBIntegerField(this);
    case ftLargeint:
        return new TFIBLargeIntField(this);
    case ftBoolean:
        return new TFIBBooleanField(this);
    case ftFloat:
    case ftCurrency:
        return new TFIBFloatField(this);
    case ftBCD:
        return new TFIBBCDField(this);
    case ftDate:
        return new TFIBDateField(this);
    case ftTime:
        return new TFIBTimeField(this);
    case ftDateTime:
        return new TFIBDateTimeField(this);
    case ftMemo:
        return new TFIBMemoField(this);
    default:
        return new TFIBBlobField(this);
    }
}

int TFIBCustomDataSet::ColumnIndex(const QString& name) const {
    QString key = name;
    // One pair of surrounding double quotes is removed, then the name is compared without regard
    // to case. Example: "\"Name\"" finds column NAME. An unknown name gives -1.
    if (key.size() >= 2 && key.startsWith(u'"') && key.endsWith(u'"'))
        key = key.mid(1, key.size() - 2);
    for (size_t i = 0; i < columnNames_.size(); ++i)
        if (columnNames_[i].compare(key, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Buffers and the cursor

TRecordBuffer TFIBCustomDataSet::AllocRecordBuffer() {
    // The buffer is zeroed, and a cache index of -1 marks it as not yet tied to a cached record.
    // FreeRecordBuffer releases it with delete[].
    auto* b = new char[static_cast<size_t>(layout_.BufferSize())];
    std::memset(b, 0, static_cast<size_t>(layout_.BufferSize()));
    TRecordLayout::HeaderOf(b).CacheIndex = -1;
    return b;
}

void TFIBCustomDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
    delete[] buffer;
    buffer = nullptr;
}

// A bookmark is simply the record's cache index.
int TFIBCustomDataSet::GetBookmarkData(TRecordBuffer buffer) const {
    return TRecordLayout::HeaderOf(buffer).CacheIndex;
}

void TFIBCustomDataSet::SetBookmarkData(TRecordBuffer buffer, int bookmark) {
    TRecordLayout::HeaderOf(buffer).CacheIndex = bookmark;
}

TBookmarkFlag TFIBCustomDataSet::GetBookmarkFlag(TRecordBuffer buffer) const {
    return static_cast<TBookmarkFlag>(TRecordLayout::HeaderOf(buffer).Flag);
}

void TFIBCustomDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
    TRecordLayout::HeaderOf(buffer).Flag = static_cast<uint8_t>(flag);
}

void TFIBCustomDataSet::InternalInitRecord(TRecordBuffer buffer) {
    // A new record starts with every column null and status cusInserted, tied to no cache index.
    std::memset(buffer, 0, static_cast<size_t>(layout_.BufferSize()));
    TRecordLayout::HeaderOf(buffer).CacheIndex = -1;
    char* fixed = TRecordLayout::Fixed(buffer);
    for (int c = 0; c < layout_.ColumnCount(); ++c)
        TRecordLayout::SetNull(fixed, c, true);
    TRecordLayout::SetStatus(fixed, cusInserted);
}

void TFIBCustomDataSet::InternalFirst() {
    // -1 is the position before the first record, so the next gmNext lands on index 0.
    cachePos_ = -1;
}

void TFIBCustomDataSet::InternalLast() {
    // Every remaining row is fetched, and the position ends one past the last record. If fetching
    // fails, fetchingAll_ is still cleared and the position set past the rows fetched so far
    // before the exception goes on.
    if (!AllFetched()) {
        fetchingAll_ = true;
        try {
            while (FetchNext()) {
            }
        } catch (...) {
            fetchingAll_ = false;
            cachePos_ = FetchedCount();
            throw;
        }
        fetchingAll_ = false;
    }
    cachePos_ = FetchedCount();
}

void TFIBCustomDataSet::FetchAll() {
    if (AllFetched())
        return;
    // Fetching the rest keeps the current position.
    const int pos = cachePos_;
    while (FetchNext()) {
    }
    cachePos_ = pos;
}

void TFIBCustomDataSet::InternalSetToRecord(TRecordBuffer buffer) {
    cachePos_ = TRecordLayout::HeaderOf(buffer).CacheIndex;
}

void TFIBCustomDataSet::InternalGotoBookmark(int bookmark) {
    cachePos_ = bookmark;
}

bool TFIBCustomDataSet::FetchNext() {
    if (!cursorOpen_ || allFetched_)
        return false;
    // The cursor went with a connection that was lost and has been attached
    // anew since (a view switch posting a typed row first): nothing more can
    // come from it, and the switch reads the view again. Still lost, the
    // fetch reports it as before.
    if (!selectQuery_->Open() && Database() && Database()->Connected() &&
        !Database()->ConnectionLost()) {
        allFetched_ = true;
        return false;
    }
    // A row taken from the server cannot be given back: the room for it is
    // found first, so that running out of memory stops the fetch between
    // rows and the next fetch goes on from the same place.
    cache_.ReserveNext(layout_.MaxRecordSize());
    TFIBXSQLDA* row = selectQuery_->Next();
    if (!row) {
        allFetched_ = true;
        return false;
    }
    // The record's size: the fixed part and the actual bytes of long texts.
    const int count = layout_.ColumnCount();
    int size = layout_.FixedSize();
    for (int c = 0; c < count; ++c) {
        const TColumnSlot& slot = layout_.Column(c);
        if (!slot.Long)
            continue;
        const XSQLVAR* x = (*row)[c].Data();
        // The low bit of sqltype marks a nullable column, and an indicator of -1 marks a null
        // value, which adds no tail bytes.
        if ((x->sqltype & 1) && x->sqlind && *x->sqlind == -1)
            continue;
        // Example: FixedSize 40, a VARCHAR holding 5 bytes and a long CHAR of 20 bytes give a
        // record of 65 bytes.
        size +=
            slot.SQLType == SQLVarying ? *reinterpret_cast<const int16_t*>(x->sqldata) : x->sqllen;
    }
    char* rec = cache_.Append(size);
    // Zeroing the fixed part clears the status byte and every null bit. Long text bytes then go
    // into the tail in column order, as Unpack expects.
    std::memset(rec, 0, static_cast<size_t>(layout_.FixedSize()));
    char* tail = rec + layout_.FixedSize();
    for (int c = 0; c < count; ++c) {
        const TColumnSlot& slot = layout_.Column(c);
        const TFIBXSQLVAR& v = (*row)[c];
        const XSQLVAR* x = v.Data();
        const bool null = (x->sqltype & 1) && x->sqlind && *x->sqlind == -1;
        if (null) {
            TRecordLayout::SetNull(rec, c, true);
            continue;
        }
        if (!slot.Long) {
            v.WriteStored(rec + slot.Offset);
            continue;
        }
        const bool varying = slot.SQLType == SQLVarying;
        // A varying value carries a 2-byte length before its bytes. That length is clamped to
        // 0..Capacity before copying, while a fixed text copies its full sqllen.
        const int len = varying ? std::clamp<int>(*reinterpret_cast<const int16_t*>(x->sqldata), 0,
                                                  slot.Capacity)
                                : x->sqllen;
        std::memcpy(tail, varying ? x->sqldata + 2 : x->sqldata, static_cast<size_t>(len));
        TRecordLayout::SetLongLength(rec, slot, len);
        tail += len;
    }
    return true;
}

bool TFIBCustomDataSet::RecordVisible(int cacheIndex) const {
    // A record is hidden when its status is cusDeletedApplied, or when its status bit is not in
    // UpdateRecordTypes.
    const auto status =
        static_cast<TCachedUpdateStatus>(TRecordLayout::Status(cache_.Record(cacheIndex)));
    return status != cusDeletedApplied && (UpdateRecordTypes & StatusBit(status));
}

void TFIBCustomDataSet::ReadRecordFromCache(int cacheIndex, TRecordBuffer buffer) const {
    layout_.Unpack(cache_.Record(cacheIndex), buffer);
    TRecordLayout::Header& h = TRecordLayout::HeaderOf(buffer);
    h.CacheIndex = cacheIndex;
    // Unpack fills the fixed part and the capacity area; the header then ties the buffer to the
    // cache index.
    h.Flag = bfCurrent;
}

TGetResult TFIBCustomDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool) {
    // gmNext and gmPrior repeat the move until they reach a visible record or an end. gmCurrent
    // returns grError for a hidden record instead of skipping it.
    for (;;) {
        const int fetched = FetchedCount();
        switch (mode) {
        case gmNext:
            if (cachePos_ >= fetched) {
                cachePos_ = fetched;
                SetBookmarkFlag(buffer, bfEOF);
                return grEOF;
            }
            // At the last fetched record one more row is fetched. Example: 3 rows fetched,
            // position 2, cursor exhausted: the position becomes 3 and the result is grEOF.
            if (cachePos_ == fetched - 1 && !FetchNext()) {
                cachePos_ = FetchedCount();
                SetBookmarkFlag(buffer, bfEOF);
                return grEOF;
            }
            ++cachePos_;
            break;
        case gmPrior:
            // A position past the end is pulled back to the fetched count first, so a step back
            // from 3 with 3 rows lands on index 2.
            if (cachePos_ > fetched)
                cachePos_ = fetched;
            if (cachePos_ <= 0) {
                cachePos_ = -1;
                SetBookmarkFlag(buffer, bfBOF);
                return grBOF;
            }
            --cachePos_;
            break;
        case gmCurrent:
            if (cachePos_ < 0) {
                SetBookmarkFlag(buffer, bfBOF);
                return grBOF;
            }
            // Rows are fetched until the position exists. If the cursor ends first, the last
            // fetched record is used; with none, the result is grBOF with no flag set.
            while (cachePos_ >= FetchedCount() && FetchNext()) {
            }
            if (cachePos_ >= FetchedCount()) {
                cachePos_ = FetchedCount() - 1;
                if (cachePos_ < 0)
                    return grBOF;
            }
            if (!RecordVisible(cachePos_))
                return grError;
            ReadRecordFromCache(cachePos_, buffer);
            GetCalcFields(buffer);
            return grOK;
        }
        if (RecordVisible(cachePos_)) {
            ReadRecordFromCache(cachePos_, buffer);
            GetCalcFields(buffer);
            return grOK;
        }
    }
}

int TFIBCustomDataSet::RecordCount() const {
    // Only rows fetched so far count, less those counted as deleted; rows still on the server are
    // not included.
    return FetchedCount() - deletedCount_;
}

int TFIBCustomDataSet::RecordNumber() const {
    const char* b = ActiveBuffer();
    if (!b || State() == stInsert)
        return 0;
    // The number is the cache index plus one, so hidden records before it still count. It is 0
    // while inserting or with no active buffer.
    return TRecordLayout::HeaderOf(b).CacheIndex + 1;
}

TCachedUpdateStatus TFIBCustomDataSet::RecordStatus(int cacheIndex) const {
    // An index outside the fetched range reports cusUnmodified.
    if (cacheIndex < 0 || cacheIndex >= FetchedCount())
        return cusUnmodified;
    return static_cast<TCachedUpdateStatus>(TRecordLayout::Status(cache_.Record(cacheIndex)));
}

TCachedUpdateStatus TFIBCustomDataSet::UpdateStatus() const {
    const char* b = ActiveBuffer();
    if (!b)
        return cusUnmodified;
    // The status is read from the active buffer's fixed part, not from the cached record.
    return static_cast<TCachedUpdateStatus>(TRecordLayout::Status(TRecordLayout::Fixed(b)));
}

void TFIBCustomDataSet::DataEventStep(TDataEvent& event, TDataEventInfo& info) {
    // OnFieldChange runs before the base class handles the event.
    if (event == dnFieldChange && OnFieldChange)
        if (TField* f = InfoField(info))
            OnFieldChange(*f);
    TDataSet::DataEventStep(event, info);
}

void TFIBCustomDataSet::DoControlsDisabledChange(bool disabled) {
    if (disabled && OnDisableControls)
        OnDisableControls(*this);
    if (!disabled && OnEnableControls)
        OnEnableControls(*this);
}

void TFIBCustomDataSet::DoAfterOpen() {
    // Each field's origin: its table and column.
    if (FieldOriginRule != forNoRule && ColumnCount() > 0) {
        TFIBXSQLDA& row = selectQuery_->Current();
        for (TField* f : FieldList()) {
            // Fields with no column, with FieldNo 0 and so -1 here, are skipped.
            // forClientFieldName uses the field's own name. Otherwise a column with a relation
            // name gives "table.column", for example EMP.NAME, and a column without one keeps its
            // Origin.
            const int col = f->FieldNo() - 1;
            if (col < 0 || col >= row.Count())
                continue;
            const XSQLVAR* x = row[col].Data();
            const QString table = QString::fromLatin1(x->relname, x->relname_length);
            const QString column = QString::fromLatin1(x->sqlname, x->sqlname_length);
            if (FieldOriginRule == forClientFieldName)
                f->Origin = f->FieldName();
            else if (!table.isEmpty())
                f->Origin = table + u'.' + column;
        }
    }
    TDataSet::DoAfterOpen();
}
