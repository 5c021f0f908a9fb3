/*
 * Shows the records of a dataset in a scrolling grid of columns and keeps a one-line editor over
 * the current cell. TGridDataLink forwards each of the dataset's notifications to a grid hook
 * (LinkActive, DataSetChanged, DataSetScrolled, RecordChanged and others). Those hooks rebuild the
 * columns, scroll bars and paint, and reload the editor. Layout is always built in the same order:
 * columns from the visible fields, then row and title heights, then how many rows the link
 * buffers. The editor's state lives in editorMode_, editModified_ and editText_, and typed text
 * reaches the field only through UpdateData. That write has to happen before the current column or
 * record changes, or the text goes to the wrong field.
 */
#include "controls/DBGrids.h"

#include "base/Exception.h"
#include "controls/DBGridAccessible.h"
#include "controls/DBGridActions.h"
#include "ui/DesignScale.h"
#include "ui/UserDialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

// Adds dgAlwaysShowEditor to the usual options only when the system locale's language is Korean.
TDBGridOptions DefaultGridOptions() {
    TDBGridOptions o{dgEditing,  dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                     dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
    if (QLocale::system().language() == QLocale::Korean)
        o = o.With(dgAlwaysShowEditor);
    return o;
}

// Sizes a column for displayWidth zero digits plus 4 pixels, widened to fit its title when titles
// show. With a '0' 7 pixels wide, width 10 and a title 90 pixels wide, the result is max(74, 94) =
// 94. The overhang of 0 changes nothing.
int GridColumnWidth(const QFontMetrics& font, int displayWidth, const QFontMetrics* titleFont,
                    const QString& title) {
    const int overhang = 0;
    int width = (font.horizontalAdvance(QLatin1Char('0')) - overhang) * displayWidth + overhang + 4;
    if (titleFont)
        width = std::max(width, titleFont->horizontalAdvance(title) + 4);
    return width;
}

// Turns pixels back into characters, rounding to the nearest average character width after taking
// off 3 pixels. With an average of 7, 74 pixels give (74 + 3 - 3) / 7 = 10. The average is at
// least 1 so the division can never be by zero.
int DisplayWidthForPixels(const QFontMetrics& font, int pixels) {
    const int overhang = 0;
    const int average = std::max(font.averageCharWidth(), 1);
    return (pixels + average / 2 - overhang - 3) / average;
}

// --- data link ----------------------------------------------------------------

TGridDataLink::TGridDataLink(TDBGrid* grid) : grid_(grid) {
    SetVisual(true);
}

TGridDataLink::~TGridDataLink() = default;

// Each link notification below only calls the matching grid hook; the grid does all the work.
void TGridDataLink::LinkActiveChange() {
    grid_->LinkActive();
}

void TGridDataLink::LinkDataSetChange() {
    grid_->DataSetChanged();
}

void TGridDataLink::LinkDataSetScroll(int distance) {
    grid_->DataSetScrolled(distance);
}

void TGridDataLink::LinkEditingChange() {
    grid_->EditingChanged();
}

void TGridDataLink::LinkFocusControl(TField* field) {
    grid_->FocusField(field);
}

void TGridDataLink::LinkLayoutChange() {
    grid_->LayoutChanged();
}

void TGridDataLink::LinkRecordChange(TField* field) {
    grid_->RecordChanged(field);
}

void TGridDataLink::LinkUpdateData() {
    grid_->UpdateData();
}

// --- grid: set-up -------------------------------------------------------------

TDBGrid::TDBGrid(QWidget* parent)
    : QAbstractScrollArea(parent), link_(this), editor_(new TInplaceEdit(this)),
      options_(DefaultGridOptions()), titleFont_(font()) {
    InstallGridAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Until UpdateVerticalBar knows the record count, the bar starts in its three-position form
    // (start, between, end).
    verticalScrollBar()->setRange(0, 2);
    verticalScrollBar()->setPageStep(1);
    horizontalScrollBar()->setSingleStep(1);
    // Listening to actionTriggered rather than valueChanged means only the user's actions move the
    // dataset, not the values the grid sets itself.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { VerticalBarAction(action); });
    actions_ = std::make_unique<TDBGridActions>(*this);
    resize(320, 120);
    // With no data source yet, this builds the single placeholder column, so col_ and leftCol_ are
    // valid from the start.
    LayoutChanged();
}

TDBGrid::~TDBGrid() {
    // Detaches from the data source so that no notification reaches the grid while it is being
    // destroyed.
    link_.SetDataSource(nullptr);
}

void TDBGrid::SetDataSource(TDataSource* source) {
    if (source == link_.DataSource())
        return;
    // The editor is hidden before the switch, so it never holds text for a field of the old
    // dataset.
    HideEditor();
    link_.SetDataSource(source);
    LayoutChanged();
}

void TDBGrid::SetOptions(TDBGridOptions options) {
    options_ = options;
    // Marks are dropped as soon as multi-select is turned off, so they cannot come back when it is
    // turned on again.
    if (!MultiSelect())
        selected_.clear();
    if (options_.Contains(dgAlwaysShowEditor) && CanEditShow())
        ShowEditor();
    LayoutChanged();
}

void TDBGrid::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (readOnly_)
        HideEditor();
    LayoutChanged();
}

void TDBGrid::SetTitleFont(const QFont& font) {
    titleFont_ = font;
    LayoutChanged();
}

// Returns null for a column index out of range and for the placeholder column, which has no field.
TField* TDBGrid::SelectedField() const {
    if (col_ < 0 || col_ >= static_cast<int>(columns_.size()))
        return nullptr;
    return columns_[col_].Field;
}

// Never less than 1, so an empty or inactive grid still has one row to draw and place the editor
// in.
int TDBGrid::ShownRowCount() const {
    return std::max(1, Shows() ? link_.RecordCount() : 0);
}

// --- columns and layout -------------------------------------------------------

void TDBGrid::BuildColumns() {
    // The current field is remembered so that col_ follows it to its new index after the rebuild;
    // if it is gone, col_ falls back to 0.
    TField* current = SelectedField();
    columns_.clear();
    TDataSet* ds = Shows() ? link_.DataSet() : nullptr;
    const QFontMetrics fm(font());
    const QFontMetrics tfm(titleFont_);
    const bool titles = options_.Contains(dgTitles);
    if (ds) {
        for (TField* f : ds->FieldList()) {
            if (!f->Visible())
                continue;
            TColumn c;
            c.Field = f;
            c.Width =
                GridColumnWidth(fm, f->DisplayWidth(), titles ? &tfm : nullptr, f->DisplayName());
            c.ReadOnly = readOnly_ || f->ReadOnly();
            // A grid that cannot edit still moves column by column on Tab.
            c.TabStop = !c.ReadOnly && !f->IsCalculated();
            columns_.push_back(c);
        }
    }
    // A grid without visible fields still gets one column with no field, so every index stays
    // valid.
    if (columns_.empty())
        columns_.push_back(TColumn{nullptr, kDefaultColWidth, true, false});

    col_ = 0;
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i)
        if (current && columns_[i].Field == current)
            col_ = i;
    // If the rebuild leaves fewer columns, the first shown column is pulled back to the last one.
    leftCol_ = std::min(leftCol_, static_cast<int>(columns_.size()) - 1);
}

void TDBGrid::UpdateRowMetrics() {
    const QFontMetrics fm(font());
    const QFontMetrics tfm(titleFont_);
    // Measures "Wg" for its ascender and descender, takes the larger of that and the font height,
    // then adds 4 pixels.
    titleHeight_ = tfm.boundingRect(QStringLiteral("Wg")).height() + 4;
    titleHeight_ = std::max(titleHeight_, tfm.height() + 4);
    // With a font height of 16, rows are 19 pixels high, or 20 when a row line is drawn below each
    // row.
    rowHeight_ = fm.height() + 3 + (options_.Contains(dgRowLines) ? 1 : 0);
    const TDesignScale design(font());
    indicatorScale_ = design.Factor();
    indicatorWidth_ = design(kIndicatorWidth);
}

int TDBGrid::TitleHeight() const {
    return options_.Contains(dgTitles) ? titleHeight_ : 0;
}

// Works out how many whole rows fit under the titles, at least 1. A 120-pixel viewport with
// 20-pixel titles and rows gives 100 / 20 = 5.
void TDBGrid::UpdateBufferRows() {
    const int room = viewport()->height() - TitleHeight();
    visibleRows_ = std::max(1, room / std::max(rowHeight_, 1));
    // The link is told only when the count changes, since a new buffer size makes it refetch.
    if (link_.BufferRows() != visibleRows_)
        link_.SetBufferRows(visibleRows_);
}

// layingOut_ stops the nested call when building columns or resizing the buffer sets off another
// layout change through the link.
void TDBGrid::LayoutChanged() {
    if (layingOut_)
        return;
    // Taken before the rebuild so that ReloadEditorText can keep the typed text if the same field
    // is still current.
    const TField* editing = SelectedField();
    layingOut_ = true;
    HandleEvent([&] {
        BuildColumns();
        UpdateRowMetrics();
        UpdateBufferRows();
    });
    layingOut_ = false;
    MakeColumnVisible(col_);
    UpdateScrollBars();
    // The new layout may have made the current column read-only or removed its field.
    if (editorMode_ && !CanEditShow())
        HideEditor();
    ReloadEditorText(editing);
    PlaceEditor();
    viewport()->update();
}

// The bars' signals stay connected: the scroll area shows or hides a bar when
// its range changes, and a value set here scrolls to where the grid already is.
void TDBGrid::UpdateScrollBars() {
    // The horizontal bar counts columns, not pixels: its value is leftCol_, and its range is 0
    // when every column fits and none is scrolled away.
    QScrollBar* h = horizontalScrollBar();
    const int line = options_.Contains(dgColLines) ? 1 : 0;
    int total = 0;
    for (const TColumn& c : columns_)
        total += c.Width + line;
    // Three columns 80 pixels wide with lines take 243 pixels; in a 300-pixel viewport with a
    // 13-pixel indicator strip they fit.
    const bool fits = total <= viewport()->width() - DataLeft() && leftCol_ == 0;
    h->setRange(0, fits ? 0 : std::max(0, static_cast<int>(columns_.size()) - 1));
    h->setPageStep(1);
    h->setValue(leftCol_);

    UpdateVerticalBar();
}

// Once every row is fetched the record number says where the current record
// stands, and the bar shows it (the thumb a page of rows long). Before that
// nobody knows how many rows follow: the bar has three positions, at the
// first record, somewhere between, at the end.
void TDBGrid::UpdateVerticalBar() {
    QScrollBar* v = verticalScrollBar();
    TDataSet* ds = Shows() ? link_.DataSet() : nullptr;
    const int count = ds ? ds->RecordCount() : 0;
    const int number = ds && ds->State() != stInsert ? ds->RecordNumber() : 0;
    // The exact form needs more than one record, a known record number and no insert in progress;
    // a new row has no number yet.
    sequenced_ = ds && !ds->IsEmpty() && ds->IsSequenced() && number > 0 && count > 1;
    if (sequenced_) {
        v->setRange(0, count - 1);
        v->setPageStep(std::max(1, visibleRows_));
        v->setSingleStep(1);
        // Record 10 of 50 shows as value 9 in a range of 0 to 49, with the thumb visibleRows_
        // long.
        v->setValue(std::clamp(number - 1, 0, count - 1));
        return;
    }
    v->setRange(0, 2);
    v->setPageStep(1);
    // An empty dataset and the first record show at 0, the end at 2, and anything else in the
    // middle.
    if (!ds || ds->IsEmpty())
        v->setValue(0);
    else if (ds->AtEnd())
        v->setValue(2);
    else if (ds->AtBegin() || ds->RecordNumber() == 1)
        v->setValue(0);
    else
        v->setValue(1);
}

void TDBGrid::VerticalBarAction(int action) {
    QScrollBar* v = verticalScrollBar();
    // The slider's position is read now, before the dataset moves and the bar is updated.
    const int target = v->sliderPosition();
    HandleEvent([&] {
        TDataSet* ds = Shows() ? link_.DataSet() : nullptr;
        if (!ds)
            return;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            ds->MoveBy(1);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            ds->MoveBy(-1);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            ds->MoveBy(visibleRows_);
            break;
        case QAbstractSlider::SliderPageStepSub:
            ds->MoveBy(-visibleRows_);
            break;
        case QAbstractSlider::SliderToMinimum:
            ds->First();
            break;
        case QAbstractSlider::SliderToMaximum:
            ds->Last();
            break;
        case QAbstractSlider::SliderMove:
            // Dragging the thumb means a record only where the bar counts them.
            if (sequenced_ && ds->RecordNumber() > 0) {
                if (target <= v->minimum())
                    ds->First();
                else if (target >= v->maximum())
                    ds->Last();
                else
                    ds->MoveBy(target + 1 - ds->RecordNumber());
            }
            break;
        default:
            break;
        }
    });
    // The bar shows where the dataset is, not where the slider was put.
    QTimer::singleShot(0, this, [this] { UpdateScrollBars(); });
}

// The pixel deltas are ignored: the bar's value is taken as the new first column, clamped to the
// columns there are.
void TDBGrid::scrollContentsBy(int, int) {
    const int wanted = horizontalScrollBar()->value();
    if (wanted != leftCol_) {
        leftCol_ = std::clamp(wanted, 0, static_cast<int>(columns_.size()) - 1);
        PlaceEditor();
        viewport()->update();
    }
}

// The extra pixel is the line between the indicator strip and the first column.
int TDBGrid::DataLeft() const {
    return options_.Contains(dgIndicator) ? indicatorWidth_ + 1 : 0;
}

// Gives a null rect for a column scrolled out to the left or past the end. A column to the right
// of the viewport gets a rect outside it. With a 13-pixel strip, 80-pixel columns and lines,
// column 2 starts at 13 + 81 + 81 = 175. With 20-pixel titles and rows, row 2 starts at 21 + 40 =
// 61 and is 19 pixels high.
QRect TDBGrid::CellRect(int col, int row) const {
    if (col < leftCol_ || col >= static_cast<int>(columns_.size()))
        return QRect();
    const int line = options_.Contains(dgColLines) ? 1 : 0;
    int x = DataLeft();
    for (int c = leftCol_; c < col; ++c)
        x += columns_[c].Width + line;
    const int rowLine = options_.Contains(dgRowLines) ? 1 : 0;
    const int y = TitleHeight() + (options_.Contains(dgTitles) ? 1 : 0) + row * rowHeight_;
    return QRect(x, y, columns_[col].Width, rowHeight_ - rowLine);
}

QRect TDBGrid::TitleRect(int col) const {
    QRect r = CellRect(col, 0);
    if (r.isNull())
        return r;
    return QRect(r.left(), 0, r.width(), TitleHeight());
}

// Gives -1 over the indicator strip and -2 beyond the last column; each column's span includes the
// line after it.
int TDBGrid::ColumnAt(int x) const {
    const int line = options_.Contains(dgColLines) ? 1 : 0;
    int left = DataLeft();
    if (x < left)
        return -1;
    for (int c = leftCol_; c < static_cast<int>(columns_.size()); ++c) {
        const int right = left + columns_[c].Width + line;
        if (x < right)
            return c;
        left = right;
    }
    return -2;
}

// Gives -1 over the titles; the row is not checked against the record count, so callers must do
// that.
int TDBGrid::RowAt(int y) const {
    const int top = TitleHeight() + (options_.Contains(dgTitles) ? 1 : 0);
    if (y < top)
        return -1;
    return (y - top) / std::max(rowHeight_, 1);
}

// Scrolling left puts the column first; scrolling right moves the first column on until the
// columns from it to col fit. In a 200-pixel room with 81-pixel columns, col 3 moves leftCol_ from
// 0 to 2 (324, then 243, then 162 pixels). A column wider than the room alone stops at leftCol_ ==
// col.
void TDBGrid::MakeColumnVisible(int col) {
    if (col < 0 || col >= static_cast<int>(columns_.size()))
        return;
    if (col < leftCol_) {
        leftCol_ = col;
    } else {
        const int line = options_.Contains(dgColLines) ? 1 : 0;
        const int room = viewport()->width() - DataLeft();
        while (leftCol_ < col) {
            int used = 0;
            for (int c = leftCol_; c <= col; ++c)
                used += columns_[c].Width + line;
            if (used <= room)
                break;
            ++leftCol_;
        }
    }
    UpdateScrollBars();
}

void TDBGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (actions_)
        actions_->PlaceFindBar();
    // A new height changes how many rows fit, and so how many the link buffers.
    HandleEvent([&] { UpdateBufferRows(); });
    MakeColumnVisible(col_);
    PlaceEditor();
    viewport()->update();
}

void TDBGrid::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The editor follows the grid's font, and the widths and heights are measured again.
        editor_->setFont(font());
        LayoutChanged();
    } else if (event->type() == QEvent::EnabledChange) {
        viewport()->update();
    }
}

// --- link hooks ---------------------------------------------------------------

void TDBGrid::LinkActive() {
    TDataSet* ds = link_.Active() ? link_.DataSet() : nullptr;
    // Rows that can be read only once cannot be scrolled back to.
    refused_ = ds && ds->IsUniDirectional();
    if (!Shows()) {
        HideEditor();
        selected_.clear();
    }
    // Starts the record count that SelectionMaybeStale compares against.
    lastCount_ = ds && !refused_ ? ds->RecordCount() : 0;
    inserting_ = false;
    LayoutChanged();
    if (refused_)
        throw EDatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
}

void TDBGrid::DataSetChanged() {
    // Runs first, while lastCount_ still holds the count from before this change.
    SelectionMaybeStale();
    UpdateScrollBars();
    // A post, a cancel or a move has taken the typed text or ended the edit
    // before this comes; what is left is a change of how fields show.
    ReloadEditorText(SelectedField());
    PlaceEditor();
    viewport()->update();
}

void TDBGrid::DataSetScrolled(int distance) {
    UpdateScrollBars();
    LoadEditorText();
    PlaceEditor();
    // A jump of a whole page or more, or a change without a distance, repaints everything.
    // Otherwise rows shift by distance × rowHeight_: 2 rows of 20 pixels move by 40.
    if (std::abs(distance) >= visibleRows_ || distance == 0) {
        viewport()->update();
        return;
    }
    // Only the rows the window moved past need new paint; the rest moves.
    const int top = TitleHeight() + (options_.Contains(dgTitles) ? 1 : 0);
    const QRect rows(0, top, viewport()->width(), visibleRows_ * rowHeight_);
    viewport()->scroll(0, distance * rowHeight_, rows);
    // The indicator and the highlight follow the current record.
    viewport()->update(QRect(0, top, viewport()->width(), visibleRows_ * rowHeight_));
}

void TDBGrid::RecordChanged(TField* field) {
    // writing_ is set while UpdateData stores the editor's text, so the field's own echo of that
    // write is ignored here.
    if (writing_)
        return;
    TField* current = SelectedField();
    // Another field changed while text is typed for the current one: the typed text is written
    // first so it is not mixed up with the change.
    if (field && field != current && editModified_)
        UpdateData();
    if (field) {
        for (int c = 0; c < static_cast<int>(columns_.size()); ++c)
            if (columns_[c].Field == field) {
                const QRect r = CellRect(c, link_.ActiveRow());
                // One pixel is added around the cell to cover its grid lines.
                viewport()->update(r.adjusted(-1, -1, 1, 1));
            }
    } else {
        viewport()->update();
    }
    if (current && (!field || field == current)) {
        QString text;
        HandleEvent([&] { text = current->Text(); });
        // The editor is reloaded only when the field's text differs from what it last loaded.
        if (text != editText_)
            LoadEditorText();
    }
}

// Leaving edit mode clears the typed-text and appended flags. inserting_ remembers that this edit
// was an insert, so that the marks can be dropped when it ends.
void TDBGrid::EditingChanged() {
    if (!link_.Editing()) {
        editModified_ = false;
        appended_ = false;
        // A record inserted into the cache moves the marks of those after it.
        if (inserting_)
            selected_.clear();
        inserting_ = false;
    } else if (TDataSet* ds = link_.DataSet(); ds && ds->State() == stInsert) {
        inserting_ = true;
    }
    // Only the indicator strip is repainted, since that is where the edit state shows.
    viewport()->update(QRect(0, 0, indicatorWidth_ + 1, viewport()->height()));
    NotifyGridAccessibility(*this);
}

// If the field has no column, the current column stays; the grid still takes the focus.
void TDBGrid::FocusField(TField* field) {
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c)
        if (columns_[c].Field == field) {
            SetSelectedIndex(c);
            break;
        }
    setFocus();
}

// --- editing ------------------------------------------------------------------

bool TDBGrid::CanEditShow() const {
    // Editing needs the grid, its link, the column and the field all to allow it.
    if (!options_.Contains(dgEditing) || options_.Contains(dgRowSelect) || readOnly_)
        return false;
    if (!Shows() || link_.ReadOnly())
        return false;
    if (col_ < 0 || col_ >= static_cast<int>(columns_.size()))
        return false;
    const TColumn& c = columns_[col_];
    if (!c.Field || c.ReadOnly || !c.Field->CanModify())
        return false;
    const TFieldType t = c.Field->DataType();
    const bool textless = t == ftBlob || t == ftMemo || t == ftBytes || t == ftUnknown;
    // Blob, memo, bytes and unknown fields are edited as text only when they have an OnSetText
    // handler.
    return !textless || c.Field->OnSetText;
}

bool TDBGrid::CanEditModify() {
    if (!CanEditShow())
        return false;
    // The link's Edit result decides whether the record could go into edit mode; false means
    // typing must not change the text.
    return link_.Edit();
}

void TDBGrid::SetEditorMode(bool on) {
    if (on)
        ShowEditor();
    else
        HideEditor();
}

void TDBGrid::ShowEditor() {
    if (!CanEditShow())
        return;
    const bool wasShown = editorMode_;
    // Opening the editor asks the link to edit: where the data source edits
    // by itself the row goes into editing now, before anything is typed; where
    // it does not, the cell shows and cannot change.
    if (!wasShown)
        link_.Edit();
    editorMode_ = true;
    // Text is loaded only when the editor first opens; calling this again while it is open keeps
    // what was typed.
    if (!wasShown)
        LoadEditorText();
    PlaceEditor();
    editor_->show();
    // The editor takes the focus only when the grid or its editor has it, or nothing does, so it
    // never takes focus from another widget.
    if (hasFocus() || QApplication::focusWidget() == nullptr)
        editor_->setFocus();
    else if (IsFocusedGrid())
        editor_->setFocus();
    viewport()->update();
}

void TDBGrid::HideEditor() {
    if (!editorMode_)
        return;
    const bool hadFocus = editor_->hasFocus();
    editorMode_ = false;
    // The grid takes the focus before its editor hides: a focused widget
    // that hides hands the focus on down the tab chain, and the grid would
    // take that as the user leaving it (and drop its untouched new row).
    if (hadFocus)
        setFocus();
    editor_->hide();
    viewport()->update();
}

void TDBGrid::PlaceEditor() {
    if (!editorMode_)
        return;
    const QRect cell = CellRect(col_, Shows() ? link_.ActiveRow() : 0);
    // The current column is scrolled out to the left: the editor stays open but is moved out of
    // sight, keeping its text.
    if (cell.isNull()) {
        editor_->setGeometry(-1000, -1000, 10, 10);
        return;
    }
    editor_->setGeometry(cell);
}

void TDBGrid::LoadEditorText() {
    TField* f = SelectedField();
    QString text;
    if (f && Shows())
        HandleEvent([&] { text = f->Text(); });
    editText_ = text;
    editModified_ = false;
    // A string field limits the editor to its size; other fields get 32767, which is QLineEdit's
    // own default limit.
    const int maxLength = f && f->DataType() == ftString && f->Size() > 0 ? f->Size() : 32767;
    editor_->setMaxLength(maxLength);
    editor_->setText(text);
    editor_->setAlignment(f && f->Alignment() == taRightJustify ? Qt::AlignRight : Qt::AlignLeft);
    // Selecting all means the first key typed replaces the text.
    if (editorMode_)
        editor_->selectAll();
    NotifyGridAccessibility(*this);
}

void TDBGrid::ReloadEditorText(const TField* before) {
    // Typed text survives only if it is still being edited in the same field; otherwise the
    // field's text replaces it.
    if (editModified_ && editorMode_ && before && SelectedField() == before)
        return;
    LoadEditorText();
}

void TDBGrid::UpdateData() {
    if (!editModified_)
        return;
    TField* f = SelectedField();
    if (!f || !Shows()) {
        editModified_ = false;
        return;
    }
    const QString text = editor_->text();
    if (text != f->Text()) {
        writing_ = true;
        // If SetText throws, writing_ is reset and editModified_ stays true, so the typed text
        // stays in the editor for another try.
        try {
            f->SetText(text);
        } catch (...) {
            writing_ = false;
            throw;
        }
        writing_ = false;
    }
    editModified_ = false;
    // Show the text as the field now gives it back.
    editText_ = f->Text();
    if (editor_->text() != editText_)
        editor_->setText(editText_);
    viewport()->update();
}

void TDBGrid::EditorTextEdited() {
    editModified_ = true;
}

bool TDBGrid::UntouchedInsert() const {
    TDataSet* ds = link_.DataSet();
    // True for a new record nobody has touched: not the dataset, not the editor, and no detail
    // rows typed under it.
    return ds && ds->State() == stInsert && !ds->Modified() && !editModified_ &&
           !ds->DetailsHoldTypedRows();
}

bool TDBGrid::AtEndOfData() const {
    TDataSet* ds = link_.DataSet();
    if (!ds)
        return false;
    // The dataset does not mark a record appended after the last as the end.
    return ds->AtEnd() || (ds->State() == stInsert && appended_);
}

void TDBGrid::SetSelectedIndex(int column) {
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return;
    if (column == col_) {
        MakeColumnVisible(col_);
        return;
    }
    // Written before col_ moves, so the typed text goes to the column it was typed in. If that
    // write throws, the column does not change.
    UpdateData();
    col_ = column;
    MakeColumnVisible(col_);
    // The editor closes when the new column cannot be edited.
    if (editorMode_ && !CanEditShow() && !options_.Contains(dgAlwaysShowEditor))
        HideEditor();
    else if (editorMode_ && !CanEditShow())
        HideEditor();
    LoadEditorText();
    PlaceEditor();
    viewport()->update();
}
