// The generic dataset: state, open and close, the window of record buffers,
// navigation and notification of the data sources.

#include "dataset/DB.h"

#include "base/Format.h"
#include "base/TextCodec.h"

#include <algorithm>
#include <exception>

namespace {

// Runs cleanup on every exit, after the body's exception was taken.
template <typename Body, typename Finally> void TryFinally(Body&& body, Finally&& finally) {
    // The cleanup runs exactly once on either path, and the body's exception is rethrown unchanged
    // after it.
    try {
        body();
    } catch (...) {
        finally();
        throw;
    } finally();
}

} // namespace

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
    // Destroying is marked first: with it set, CloseDataSet skips BeforeClose and AfterClose,
    // DetachField sends no layout change, and DetachSource leaves the window alone.
    MarkDestroying();
    IgnoreFailure("destruction goes on: a close that fails leaves nothing to keep",
                  [this] { SetActive(false); });
    // The loop ends only once each source's detach has removed it from dataSources_.
    while (!dataSources_.empty())
        dataSources_.back()->SetDataSet(nullptr);
    // The dataset's own default fields are deleted first; the fields left after that are detached
    // one by one.
    DestroyDefaultFields();
    while (!fields_.empty())
        fields_.back()->SetDataSet(nullptr);
    FreeBuffers();
}

void TDataSet::CheckActive() const {
    if (state_ == stInactive)
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"), Name());
}

void TDataSet::CheckInactive() const {
    if (state_ != stInactive)
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"), Name());
}

// ---------------------------------------------------------------------------
// Open and close

void TDataSet::SetActive(bool active) {
    // opening_ makes calls that arrive during OpenCursor return without effect.
    if (active == Active() || opening_)
        return;
    if (active)
        OpenDataSet();
    else
        CloseDataSet();
}

void TDataSet::OpenDataSet() {
    // BeforeOpen runs before anything opens, so an exception from it leaves the dataset closed and
    // untouched.
    DoBeforeOpen();
    opening_ = true;
    try {
        OpenCursor();
    } catch (...) {
        opening_ = false;
        // CloseCursor releases whatever the failed open left behind; its own failure is ignored,
        // so the open's exception is the one that propagates.
        IgnoreFailure("the open's own error is the one to report", [this] { CloseCursor(); });
        throw;
    }
    opening_ = false;
    ClearBuffers();
    try {
        // Filling the window reads the first rows, which can fail as the
        // open itself can (a connection that went meanwhile).
        UpdateWindowSize();
    } catch (...) {
        IgnoreFailure("the read's own error is the one to report", [this] { CloseCursor(); });
        throw;
    }
    // The dataset opens positioned at its beginning.
    atBegin_ = true;
    try {
        // SetState tells every source of the new state (dnUpdateState), and a control may throw
        // while it is told.
        SetState(stBrowse);
    } catch (...) {
        // A control refused the open dataset: it does not stay half open
        // behind the error, with some controls told and others not.
        IgnoreFailure("the control's refusal is the one to report",
                      [this] { SetState(stInactive); });
        IgnoreFailure("the control's refusal is the one to report", [this] { CloseCursor(); });
        throw;
    }
    DoAfterOpen();
    // AfterScroll runs only when there is a current record.
    if (!IsEmpty())
        DoAfterScroll();
}

void TDataSet::CloseDataSet() {
    if (!Destroying())
        DoBeforeClose();
    // The cursor goes even when a control fails at the news: a dataset
    // that shows as closed with its cursor still open refuses every later
    // statement.
    try {
        // SetState assigns state_ before it notifies, so the dataset already reads as inactive
        // when a control throws, and the cursor is still closed.
        SetState(stInactive); // (the state is set before the controls hear of it)
    } catch (...) {
        IgnoreFailure("the control's error is the one to report", [this] { CloseCursor(); });
        throw;
    }
    CloseCursor();
    if (!Destroying())
        DoAfterClose();
}

void TDataSet::OpenCursor() {
    InternalOpen();
}

void TDataSet::CloseCursor() {
    // Buffers go first, then the storage's cursor. Field numbers are then cleared, and default
    // fields are deleted so that the next open creates them from the field definitions again.
    FreeBuffers();
    InternalClose();
    BindFields(false);
    if (defaultFields_)
        DestroyDefaultFields();
}

void TDataSet::SetState(TDataSetState state) {
    // Setting the same state sends no notification and keeps modified_.
    if (state_ == state)
        return;
    state_ = state;
    // Every state change clears modified_.
    modified_ = false;
    DataEvent(dnUpdateState);
}

// ---------------------------------------------------------------------------
// Fields

TField* TDataSet::FindField(const QString& name) const {
    // Names match case-insensitively, either by locale-aware uppercase comparison or by plain
    // case-insensitive comparison. When names repeat, the first field in order wins.
    for (TField* f : fields_)
        if (QString::localeAwareCompare(f->FieldName().toUpper(), name.toUpper()) == 0 ||
            f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const {
    TField* f = FindField(name);
    // FieldByName throws where FindField returns null.
    if (!f)
        DatabaseError(FormatText(QStringLiteral("Field '%s' not found"), {name}), Name());
    return f;
}

void TDataSet::AttachField(TField* field) {
    fields_.push_back(field);
    // Sources hear of a layout change only while the dataset is open.
    if (Active())
        DataEvent(dnLayoutChange);
}

void TDataSet::DetachField(TField* field) {
    auto it = std::find(fields_.begin(), fields_.end(), field);
    if (it == fields_.end())
        return;
    fields_.erase(it);
    if (Active() && !Destroying())
        DataEvent(dnLayoutChange);
}

void TDataSet::MoveField(TField* field, int index) {
    auto it = std::find(fields_.begin(), fields_.end(), field);
    if (it == fields_.end())
        return;
    fields_.erase(it);
    // The index is clamped after the field is removed: with three fields, moving one to index 10
    // places it at index 2, the end.
    index = std::clamp(index, 0, FieldCount());
    fields_.insert(fields_.begin() + index, field);
    if (Active())
        DataEvent(dnLayoutChange);
}

TField* TDataSet::CreateFieldFor(const TFieldDef& def) {
    TField* f = nullptr;
    // ftWord shares the integer field and ftCurrency the float field; every type not listed here,
    // including ftUnknown, gets a blob field.
    switch (def.DataType) {
    case ftString:
        f = new TStringField(this);
        break;
    case ftSmallint:
        f = new TSmallintField(this);
        break;
    case ftInteger:
    case ftWord:
        f = new TIntegerField(this);
        break;
    case ftLargeint:
        f = new TLargeintField(this);
        break;
    case ftBoolean:
        f = new TBooleanField(this);
        break;
    case ftFloat:
    case ftCurrency:
        f = new TFloatField(this);
        break;
    case ftBCD:
        f = new TBCDField(this);
        break;
    case ftDate:
        f = new TDateField(this);
        break;
    case ftTime:
        f = new TTimeField(this);
        break;
    case ftDateTime:
        f = new TDateTimeField(this);
        break;
    case ftMemo:
        f = new TMemoField(this);
        break;
    default:
        f = new TBlobField(this);
        break;
    }
    return f;
}

void TDataSet::CreateFields() {
    // Fields that already exist stay as they are: no default fields are created, and
    // defaultFields_ is not set.
    if (!fields_.empty())
        return;
    for (const TFieldDef& def : fieldDefs_) {
        if (def.DataType == ftUnknown)
            continue;
        TField* f = CreateFieldFor(def);
        // Only string and BCD fields take their size from the definition.
        if (def.DataType == ftString || def.DataType == ftBCD)
            f->SetSize(def.Size);
        f->SetFieldName(def.Name);
        f->SetDataSet(this);
    }
    // This marks the created set as the dataset's own, so that CloseCursor and the destructor
    // delete it.
    defaultFields_ = true;
}

void TDataSet::BindFields(bool binding) {
    // Binding does nothing here; unbinding resets every field number to 0.
    for (TField* f : fields_)
        if (!binding)
            f->SetFieldNo(0);
}

void TDataSet::DestroyDefaultFields() {
    if (!defaultFields_)
        return;
    defaultFields_ = false;
    // The owned fields are collected first, so that the deletions do not walk fields_ while it may
    // change; fields with another owner stay.
    std::vector<TField*> own;
    for (TField* f : fields_)
        if (f->Owner() == this)
            own.push_back(f);
    for (TField* f : own)
        delete f;
}

// The generic dataset holds no field data: every read here reports no value, a blob read also
// empties its output, and the writes and the text check do nothing.
bool TDataSet::GetFieldData(const TField*, void*) const {
    return false;
}

void TDataSet::SetFieldData(TField*, const void*) {}

bool TDataSet::GetBlobData(const TField*, QByteArray* data) const {
    data->clear();
    return false;
}

void TDataSet::SetBlobData(TField*, const QByteArray&) {}

void TDataSet::CheckFieldText(const TField*, const QString&) const {}

void TDataSet::GetCalcFields(TRecordBuffer) {
    // Calculated fields come only from the OnCalcFields handler here.
    DoOnCalcFields();
}

// ---------------------------------------------------------------------------
// Notification

void TDataSet::DataEventStep(TDataEvent& event, TDataEventInfo& info) {
    // The event and its info may be rewritten here before delivery.
    switch (event) {
    case dnFieldChange: {
        TField* field = InfoField(info);
        // Only changes to data or internal calculated fields mark the record modified and
        // recompute the calculated fields.
        if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)) {
            modified_ = true;
            GetCalcFields(ActiveBuffer());
        }
        break;
    }
    case dnLayoutChange:
        // While controls are disabled, a layout change is remembered and sent again on
        // EnableControls instead of the whole-dataset change.
        if (disableCount_ > 0)
            enableEvent_ = dnLayoutChange;
        break;
    case dnUpdateState:
        // While controls are disabled, a state change is still delivered as dnDisabledStateChange,
        // with info 1 when the dataset is open and 0 when it is closed, and a layout change is
        // queued.
        if (disableCount_ > 0) {
            event = dnDisabledStateChange;
            info = Active() ? 1 : 0;
            enableEvent_ = dnLayoutChange;
        }
        break;
    default:
        break;
    }
}

void TDataSet::DataEvent(TDataEvent event, TDataEventInfo info) {
    DataEventStep(event, info);
    // While controls are disabled, only dnDisabledStateChange reaches the sources.
    if (disableCount_ > 0 && event != dnDisabledStateChange)
        return;
    // A handler may detach a source; deliver to the ones attached now.
    const TDeliverySnapshots<TDataSource>::Scope sources(sourceSnapshots_, dataSources_);
    for (TDataSource* s : sources.Items())
        if (std::find(dataSources_.begin(), dataSources_.end(), s) != dataSources_.end())
            s->DataEvent(event, info);
}

void TDataSet::DisableControls() {
    // Calls nest: only the first disable records the state and queues dnDataSetChange. Two
    // disables followed by one enable leave the controls disabled.
    if (disableCount_++ == 0) {
        disableState_ = state_;
        enableEvent_ = dnDataSetChange;
        DoControlsDisabledChange(true);
    }
}

void TDataSet::EnableControls() {
    // An enable without a matching disable is ignored.
    if (disableCount_ == 0)
        return;
    if (--disableCount_ > 0)
        return;
    DoControlsDisabledChange(false);
    // A state that changed while the controls were disabled is announced first.
    if (disableState_ != state_)
        DataEvent(dnUpdateState);
    // The queued event, dnDataSetChange or dnLayoutChange, is sent only when the dataset was open
    // both at the disable and now.
    if (disableState_ != stInactive && state_ != stInactive)
        DataEvent(enableEvent_);
}

void TDataSet::AttachSource(TDataSource* source) {
    dataSources_.push_back(source);
    // A new source can change how many rows the window must hold.
    UpdateWindowSize();
}

void TDataSet::DetachSource(TDataSource* source) {
    auto it = std::find(dataSources_.begin(), dataSources_.end(), source);
    if (it != dataSources_.end())
        dataSources_.erase(it);
    if (!Destroying())
        UpdateWindowSize();
}

// ---------------------------------------------------------------------------
// Event hooks

#define VELTOR_HOOK(hook, event)                                                                   \
    void TDataSet::hook() {                                                                        \
        if (event)                                                                                 \
            event(*this);                                                                          \
    }
// Each hook calls its handler only when one is set.
VELTOR_HOOK(DoAfterCancel, AfterCancel)
VELTOR_HOOK(DoAfterClose, AfterClose)
VELTOR_HOOK(DoAfterDelete, AfterDelete)
VELTOR_HOOK(DoAfterEdit, AfterEdit)
VELTOR_HOOK(DoAfterInsert, AfterInsert)
VELTOR_HOOK(DoAfterOpen, AfterOpen)
VELTOR_HOOK(DoAfterPost, AfterPost)
VELTOR_HOOK(DoAfterRefresh, AfterRefresh)
VELTOR_HOOK(DoAfterScroll, AfterScroll)
VELTOR_HOOK(DoBeforeCancel, BeforeCancel)
VELTOR_HOOK(DoBeforeClose, BeforeClose)
VELTOR_HOOK(DoBeforeDelete, BeforeDelete)
VELTOR_HOOK(DoBeforeEdit, BeforeEdit)
VELTOR_HOOK(DoBeforeInsert, BeforeInsert)
VELTOR_HOOK(DoBeforeOpen, BeforeOpen)
VELTOR_HOOK(DoBeforePost, BeforePost)
VELTOR_HOOK(DoBeforeRefresh, BeforeRefresh)
VELTOR_HOOK(DoBeforeScroll, BeforeScroll)
VELTOR_HOOK(DoOnCalcFields, OnCalcFields)
VELTOR_HOOK(DoOnNewRecord, OnNewRecord)
#undef VELTOR_HOOK

void TDataSet::RunWithErrorEvent(const std::function<void()>& step,
                                 const TDataSetErrorEvent& event) {
    // The step runs again after each handled EDatabaseError. It ends by succeeding, by rethrowing
    // the error when there is no handler or the action is daFail, or by throwing EAbort for
    // daAbort; any other action runs the step again. Exceptions of other types pass straight
    // through.
    for (;;) {
        try {
            step();
            return;
        } catch (const EDatabaseError& e) {
            if (!event)
                throw;
            TDataAction action = daFail;
            event(*this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                throw EAbort();
        }
    }
}

// ---------------------------------------------------------------------------
// Editing: the generic state changes around the storage's primitives.

void TDataSet::UpdateRecord() {
    if (state_ != stEdit && state_ != stInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"), Name());
    // dnUpdateRecord lets the controls write the values they still hold into the record.
    DataEvent(dnUpdateRecord);
}

void TDataSet::EnsureBrowse() {
    CheckActive();
    DataEvent(dnCheckBrowseMode);
    if (state_ == stEdit || state_ == stInsert) {
        UpdateRecord();
        // A record that was inserted and left untouched is cancelled, unless a detail holds a
        // typed row; any modified record is posted.
        if (modified_ || (state_ == stInsert && DetailsHoldTypedRows()))
            Post();
        else
            Cancel();
    }
}

// A new record left untouched is dropped when the user moves on, but not
// when a row was typed under it in a detail: dropping it would silently take
// that row too, so it is stored (or refused with the server's message). What
// a detail's controls still hold (an open cell editor) counts as typed, so
// they write it into the row first.
bool TDataSet::DetailsHoldTypedRows() {
    // The search walks every link of every source, but only detail links whose detail dataset is
    // open and in edit or insert count. Each such detail is first told to update its record, and
    // the first modified one ends the search.
    for (TDataSource* source : dataSources_)
        for (TDataLink* link : source->DataLinks())
            if (const auto* detailLink = dynamic_cast<const TDetailDataLink*>(link))
                if (TDataSet* detail = detailLink->DetailDataSet();
                    detail && detail->Active() &&
                    (detail->State() == stEdit || detail->State() == stInsert)) {
                    detail->UpdateRecord();
                    if (detail->Modified())
                        return true;
                }
    return false;
}

void TDataSet::Edit() {
    if (state_ == stEdit || state_ == stInsert)
        return;
    // On an empty window, Edit starts an insert.
    if (windowCount_ == 0) {
        Insert();
        return;
    }
    EnsureBrowse();
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), Name());
    DoBeforeEdit();
    // InternalEdit runs under OnEditError, so the handler can retry it or abort.
    RunWithErrorEvent([this] { InternalEdit(); }, OnEditError);
    GetCalcFields(ActiveBuffer());
    SetState(stEdit);
    DataEvent(dnRecordChange);
    DoAfterEdit();
}

void TDataSet::Insert() {
    BeginInsertAppend(false);
}

void TDataSet::Append() {
    BeginInsertAppend(true);
}

void TDataSet::BeginInsertAppend(bool append) {
    EnsureBrowse();
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), Name());
    DoBeforeInsert();
    DoBeforeScroll();
    if (!append) {
        // When the window is empty, the new record becomes row 0 with a bfBOF mark and no
        // bookmark.
        const bool empty = windowCount_ == 0;
        // -1 stands for no record to insert before; it is used only when the window is empty.
        const int before = empty ? -1 : GetBookmarkData(buffers_[activeRow_]);
        if (empty)
            activeRow_ = 0;
        // The unused buffer at windowCount_ is brought to the active row. With [A, B, C] and B
        // active, the window becomes [A, new, B, C]; the new record keeps B's bookmark and is
        // marked bfInserted.
        MoveBuffer(windowCount_, activeRow_);
        TRecordBuffer buffer = buffers_[activeRow_];
        InternalInitRecord(buffer);
        ClearCalcFields(buffer);
        if (empty) {
            SetBookmarkFlag(buffer, bfBOF);
        } else {
            SetBookmarkFlag(buffer, bfInserted);
            SetBookmarkData(buffer, before);
        }
        if (windowCount_ < windowSize_)
            ++windowCount_;
        atBegin_ = atEnd_ = false;
    } else {
        // Append makes the new record the only row, marked bfEOF, and GetPriorRecords then fills
        // the rows before it.
        ClearBuffers();
        TRecordBuffer buffer = buffers_[0];
        InternalInitRecord(buffer);
        ClearCalcFields(buffer);
        SetBookmarkFlag(buffer, bfEOF);
        windowCount_ = 1;
        activeRow_ = 0;
        atBegin_ = atEnd_ = false;
        GetPriorRecords();
    }
    cursorRow_ = -1;
    InternalInsert();
    SetState(stInsert);
    // If OnNewRecord throws, the insert is undone: the field buffers are freed, the state returns
    // to browse and the window is read again. AfterInsert and AfterScroll do not run.
    try {
        DoOnNewRecord();
    } catch (...) {
        cursorRow_ = -1;
        FreeFieldBuffers();
        SetState(stBrowse);
        Resync(false, false);
        throw;
    }
    // Values set by OnNewRecord do not count as modified, so a record carrying only those defaults
    // is cancelled by EnsureBrowse when the user moves on.
    modified_ = false;
    DataEvent(dnDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Post() {
    // UpdateRecord throws unless the dataset is in edit or insert state.
    UpdateRecord();
    DataEvent(dnCheckBrowseMode);
    DoBeforePost();
    try {
        RunWithErrorEvent([this] { InternalPost(); }, OnPostError);
    } catch (...) {
        // An insert whose row reached the server ends in browse state even
        // when a later step (the refresh after it) failed: the post finishes
        // before its error is shown, so the window holds the stored row.
        if (state_ != stBrowse)
            throw;
        // The error is kept while FinishPost runs and rethrown after it; an exception from
        // FinishPost itself propagates instead.
        const std::exception_ptr error = std::current_exception();
        FinishPost();
        std::rethrow_exception(error);
    }
    FinishPost();
}

void TDataSet::FinishPost() {
    FreeFieldBuffers();
    // The row is stored once we are here: a failure while the window is read
    // again (a detail refusing the row typed under this new record) is shown
    // after AfterPost, which must still hear of the stored row.
    std::exception_ptr error;
    try {
        SetState(stBrowse);
        Resync(false, false);
    } catch (...) {
        error = std::current_exception();
    }
    // AfterPost runs even when resyncing the window failed, and that failure is rethrown
    // afterwards.
    DoAfterPost();
    if (error)
        std::rethrow_exception(error);
}

void TDataSet::Cancel() {
    // Outside edit and insert, Cancel does nothing.
    if (state_ != stEdit && state_ != stInsert)
        return;
    DataEvent(dnCheckBrowseMode);
    DoBeforeCancel();
    const bool wasInsert = state_ == stInsert;
    // Only cancelling an insert changes the current record, so only it raises the scroll hooks.
    if (wasInsert) // the new record leaves: the current record changes
        DoBeforeScroll();
    cursorRow_ = -1;
    if (windowCount_ > 0)
        SetCurrentRecord(activeRow_);
    InternalCancel();
    FreeFieldBuffers();
    SetState(stBrowse);
    // The reverse of the insert's move: [A, new, B, C] with row 1 active becomes [A, B, C] with B
    // active. When the new record was the last row, the active row steps back one.
    if (wasInsert && windowCount_ > 0) {
        // The new record leaves the window; the cursor is on the record it
        // was inserted before.
        MoveBuffer(activeRow_, windowCount_);
        --windowCount_;
        if (activeRow_ >= windowCount_ && activeRow_ > 0)
            --activeRow_;
    }
    Resync(false, false);
    DoAfterCancel();
    if (wasInsert)
        DoAfterScroll();
}

void TDataSet::Delete() {
    CheckActive();
    // Deleting during an insert cancels the new record.
    if (state_ == stInsert) {
        Cancel();
        return;
    }
    if (windowCount_ == 0)
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"), Name());
    DataEvent(dnCheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    // The cursor is positioned on the active record again on each attempt that OnDeleteError asks
    // to retry.
    RunWithErrorEvent(
        [this] {
            cursorRow_ = -1;
            SetCurrentRecord(activeRow_);
            InternalDelete();
        },
        OnDeleteError);
    FreeFieldBuffers();
    SetState(stBrowse);
    Resync(false, false);
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::Refresh() {
    // BeforeRefresh runs before any pending edit is posted or cancelled by EnsureBrowse.
    DoBeforeRefresh();
    EnsureBrowse();
    cursorRow_ = -1;
    if (windowCount_ > 0)
        SetCurrentRecord(activeRow_);
    InternalRefresh();
    Resync(false, false);
    DoAfterRefresh();
}

// The generic dataset finds nothing, but it still refuses to search while closed.
bool TDataSet::Locate(const QString&, const Variant&, TLocateOptions) {
    CheckActive();
    return false;
}

// Navigation and the window are in DBWindow.cpp.

QString TDataSet::DecodeFieldText(const QByteArray& bytes) const {
    return DecodeText(bytes);
}

QByteArray TDataSet::EncodeFieldText(const QString& text) const {
    return EncodeText(text);
}
