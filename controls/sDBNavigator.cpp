/*
 * Lays out, paints and drives the navigator's buttons. The data link's three notifications all end
 * in UpdateEnabled, which recomputes the moving group, the editing group or both from the
 * dataset's state. Every click goes through ClickButton into ButtonAction, which calls the
 * matching dataset method and then OnClick. Prior and Next click again from a timer while held,
 * until the mouse is released, the button is disabled or an action fails. The navigator holds the
 * keyboard focus itself and marks one focused button: Left and Right move that mark, and Space
 * presses it.
 */
#include "controls/sDBNavigator.h"

#include "controls/ControlDialogs.h"
#include "ui/DesignScale.h"
#include "ui/UserDialogs.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <algorithm>
#include <qdrawutil.h>

namespace {

// The smallest width and height of a button; it sets the bar's minimum size.
constexpr int kMinButton = 6;

// Button numbers run from 0 to kNavigateBtnCount - 1 in button order, and the constructor,
// SetVisibleButtons and MoveFocus walk them by index.
TNavigateBtn ButtonAt(int index) {
    return static_cast<TNavigateBtn>(index);
}

} // namespace

// Example with width 240, height 25, border 1 and ten visible buttons: minWidth 62, minHeight 8,
// inner 238, buttonWidth 23, buttonHeight 23, barWidth 232. The 8 pixels left over by the integer
// division are what trimming the bar removes. With no visible button, buttonWidth is 0 and
// barWidth is the given width.
TNavigatorLayout NavigatorLayout(int width, int height, int border, int visibleCount) {
    TNavigatorLayout l;
    const int count = std::max(visibleCount, 1);
    l.minWidth = visibleCount * kMinButton + 2 * border;
    l.minHeight = kMinButton + 2 * border;
    // A width below the minimum is laid out as if it were the minimum, so a visible button is
    // never narrower than kMinButton.
    const int inner = std::max(width, l.minWidth) - 2 * border;
    l.buttonWidth = visibleCount > 0 ? inner / count : 0;
    l.buttonHeight = std::max(height, l.minHeight) - 2 * border;
    l.barWidth = visibleCount > 0 ? visibleCount * l.buttonWidth + 2 * border : width;
    return l;
}

// ApplyHints indexes this list by button number, so its order must match the button order.
QStringList DefaultNavigatorHints() {
    return {QStringLiteral("First record"),  QStringLiteral("Prior record"),
            QStringLiteral("Next record"),   QStringLiteral("Last record"),
            QStringLiteral("Insert record"), QStringLiteral("Delete record"),
            QStringLiteral("Edit record"),   QStringLiteral("Post edit"),
            QStringLiteral("Cancel edit"),   QStringLiteral("Refresh data")};
}

// --- data link ----------------------------------------------------------------

TsNavDataLink::TsNavDataLink(TsDBNavigator* navigator) : navigator_(navigator) {
    SetVisual(true);
}

TsNavDataLink::~TsNavDataLink() = default;

void TsNavDataLink::LinkActiveChange() {
    navigator_->UpdateEnabled(TsDBNavigator::TRecompute::All);
}

void TsNavDataLink::LinkDataSetChange() {
    // A move or a change of the data recomputes only First, Prior, Next, Last and Delete. A change
    // of edit state recomputes only Insert, Edit, Post, Cancel and Refresh. A change of activity
    // recomputes both groups.
    navigator_->UpdateEnabled(TsDBNavigator::TRecompute::Moving);
}

void TsNavDataLink::LinkEditingChange() {
    navigator_->UpdateEnabled(TsDBNavigator::TRecompute::Editing);
}

// --- button -------------------------------------------------------------------

TNavButton::TNavButton(TsDBNavigator* navigator, TNavigateBtn kind)
    : QAbstractButton(navigator), navigator_(navigator), kind_(kind) {
    // The buttons never take focus; the navigator keeps it and paints the focus rectangle on the
    // button in focused_.
    setFocusPolicy(Qt::NoFocus);
    repeat_.setSingleShot(false);
    // A coarse timer may fire up to a twentieth early: a press held 380 ms
    // would already repeat.
    repeat_.setTimerType(Qt::PreciseTimer);
    connect(&repeat_, &QTimer::timeout, this, &TNavButton::RepeatTick);
    // A click goes through ClickButton so that an exception from the action is caught there and is
    // not thrown into Qt's event loop.
    connect(this, &QAbstractButton::clicked, this, [this] { navigator_->ClickButton(kind_); });
}

bool TNavButton::Repeats() const {
    return kind_ == TNavigateBtn::nbPrior || kind_ == TNavigateBtn::nbNext;
}

void TNavButton::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first so that isDown() reflects this press; the repeat starts only if
    // the press actually took the button down.
    QAbstractButton::mousePressEvent(event);
    if (Repeats() && isDown()) {
        held_ = true;
        // Each press starts again at the 400 ms first delay, because RepeatTick switches the
        // interval to 100 ms.
        repeat_.setInterval(kInitialRepeatMs);
        repeat_.start();
    }
}

void TNavButton::mouseReleaseEvent(QMouseEvent* event) {
    // The timer is stopped before the base class handles the release, so no tick comes after it.
    StopRepeat();
    QAbstractButton::mouseReleaseEvent(event);
}

void TNavButton::hideEvent(QHideEvent* event) {
    // A hidden button hears no release.
    StopRepeat();
    QAbstractButton::hideEvent(event);
}

void TNavButton::StopRepeat() {
    held_ = false;
    repeat_.stop();
}

void TNavButton::RepeatTick() {
    // This is set before the early returns, so every tick after the first one comes 100 ms apart,
    // including the ticks skipped while the pointer is off the button.
    repeat_.setInterval(kRepeatMs);
    if (!held_ || !isEnabled()) {
        // Disabled under the mouse (the end was reached): a disabled button
        // hears no release, so the repeat ends here.
        StopRepeat();
        return;
    }
    // The pointer slid off the held button: it clicks again once it is back.
    if (!isDown())
        return;
    // ClickButton returns false when the action threw; stopping here keeps a failing action from
    // repeating, and its error from being shown, every 100 ms.
    if (!navigator_->ClickButton(kind_))
        StopRepeat();
}

void TNavButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TNavButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TNavButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const QPalette& pal = palette();
    // A pressed button draws a sunken panel. A hovered, enabled button draws a raised one.
    // Otherwise the button stays flat on the bar.
    if (isDown()) {
        p.fillRect(r, pal.color(QPalette::Mid));
        qDrawShadePanel(&p, r, pal, true, 1);
    } else if (hovered_ && isEnabled()) {
        qDrawShadePanel(&p, r, pal, false, 1);
    }
    const QIcon icon = navigator_->ImageFor(kind_);
    // The content shifts one pixel right and down while the button is pressed.
    const QRect inner = r.adjusted(2, 2, -2, -2).translated(isDown() ? QPoint(1, 1) : QPoint());
    const double scale = TDesignScale(font()).Factor();
    // An image from SetImages replaces the drawn glyph; a disabled button uses the icon's Disabled
    // mode.
    if (!icon.isNull()) {
        const int side = NavigatorGlyphSide(r.size(), scale);
        icon.paint(&p, QRect(inner.center() - QPoint(side / 2, side / 2), QSize(side, side)),
                   Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    } else {
        const QColor ink =
            pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
        PaintNavigatorGlyph(p, kind_, inner, ink, scale);
    }
    // The rectangle shows only while the navigator has focus; focusInEvent and focusOutEvent
    // repaint the marked button so that it appears and disappears.
    if (navigator_->hasFocus() && navigator_->FocusedButton() == kind_) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = r.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

// --- navigator ----------------------------------------------------------------

TsDBNavigator::TsDBNavigator(QWidget* parent) : QWidget(parent), link_(this) {
    setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < kNavigateBtnCount; ++i)
        buttons_[i] = new TNavButton(this, ButtonAt(i));
    ApplyHints();
    resize(240, 25);
    // Layout is run directly: a widget that is not yet shown gets its resize event only later.
    LayoutButtons();
    // With no data source every button starts disabled.
    UpdateEnabled(TRecompute::All);
}

TsDBNavigator::~TsDBNavigator() {
    // The source is detached while the buttons still exist, because any notification the detach
    // sends reaches UpdateEnabled.
    link_.SetDataSource(nullptr);
}

TDataSource* TsDBNavigator::DataSource() const {
    return link_.DataSource();
}

void TsDBNavigator::SetDataSource(TDataSource* source) {
    link_.SetDataSource(source);
    UpdateEnabled(TRecompute::All);
}

void TsDBNavigator::SetVisibleButtons(TNavButtonSet buttons) {
    visible_ = buttons;
    for (int i = 0; i < kNavigateBtnCount; ++i)
        buttons_[i]->setVisible(visible_.Contains(ButtonAt(i)));
    // If the focused button was hidden, the mark moves right to the next visible button. If no
    // visible button lies to its right, the mark stays where it is.
    if (!visible_.Contains(focused_))
        MoveFocus(1);
    LayoutButtons();
}

void TsDBNavigator::SetAlignedToParent(bool aligned) {
    aligned_ = aligned;
    LayoutButtons();
}

void TsDBNavigator::SetHints(const QStringList& hints) {
    // A list that reads exactly as the defaults is not kept as a custom list.
    hints_ = hints == DefaultNavigatorHints() ? QStringList() : hints;
    ApplyHints();
}

QString TsDBNavigator::ButtonHint(TNavigateBtn button) const {
    return Button(button)->toolTip();
}

void TsDBNavigator::ApplyHints() {
    const QStringList defaults = DefaultNavigatorHints();
    for (int i = 0; i < kNavigateBtnCount; ++i) {
        // A short list or an empty entry falls back to that button's default hint.
        const bool custom = i < hints_.size() && !hints_[i].isEmpty();
        buttons_[i]->setToolTip(custom ? hints_[i] : defaults[i]);
        // The buttons have no caption: a screen reader names them by the hint.
        buttons_[i]->setAccessibleName(buttons_[i]->toolTip());
    }
}

QIcon TsDBNavigator::ImageFor(TNavigateBtn button) const {
    // With FirstImageIndex 3, button number 2 reads image 5. An index outside the list returns a
    // null icon, and the button then paints its glyph.
    const int index = firstImageIndex_ + static_cast<int>(button);
    if (index < 0 || index >= images_.size())
        return QIcon();
    return images_[index];
}

void TsDBNavigator::LayoutButtons() {
    // The resize below triggers resizeEvent, which calls back in here; laying_ stops that nested
    // pass.
    if (laying_)
        return;
    laying_ = true;
    const TNavigatorLayout l = NavigatorLayout(width(), height(), kBorder, visible_.Count());
    setMinimumSize(l.minWidth, l.minHeight);
    int x = kBorder;
    for (TNavButton* b : buttons_) {
        if (visible_.Contains(b->Kind())) {
            b->setGeometry(x, kBorder, l.buttonWidth, l.buttonHeight);
            x += l.buttonWidth;
        } else {
            // Hidden buttons stay out of the panel.
            b->setGeometry(-l.buttonWidth - 100, kBorder, l.buttonWidth, l.buttonHeight);
        }
    }
    // Trimming turns a 240-pixel bar with ten buttons into 232 pixels. The trimmed width raises a
    // resize event, which the laying_ guard ignores.
    if (!aligned_ && visible_.Count() > 0 && width() != l.barWidth)
        resize(l.barWidth, height());
    laying_ = false;
}

void TsDBNavigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutButtons();
}

void TsDBNavigator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    qDrawShadePanel(&p, rect(), palette(), false, kBorder);
}

void TsDBNavigator::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Each button's state folds in the navigator's own isEnabled(), so a change to it recomputes
    // everything.
    if (event->type() == QEvent::EnabledChange)
        UpdateEnabled(TRecompute::All);
}

void TsDBNavigator::UpdateEnabled(TRecompute what) {
    // ds is null when the link is inactive or has no source; every flag below is then false and
    // every button is disabled.
    TDataSet* ds = link_.Active() && link_.DataSource() ? link_.DataSource()->DataSet() : nullptr;
    const bool on = isEnabled() && ds;
    const bool canModify = on && ds->CanModify();
    const bool editing = on && link_.Editing();
    const bool atBegin = on && ds->AtBegin();
    const bool atEnd = on && ds->AtEnd();

    auto set = [this](TNavigateBtn b, bool enabled) { Button(b)->setEnabled(enabled); };
    if (what != TRecompute::Editing) {
        set(TNavigateBtn::nbFirst, on && !atBegin);
        set(TNavigateBtn::nbPrior, on && !atBegin);
        set(TNavigateBtn::nbNext, on && !atEnd);
        set(TNavigateBtn::nbLast, on && !atEnd);
        set(TNavigateBtn::nbDelete, canModify && !(atBegin && atEnd));
    }
    if (what != TRecompute::Moving) {
        set(TNavigateBtn::nbInsert, canModify);
        set(TNavigateBtn::nbEdit, canModify && !editing);
        set(TNavigateBtn::nbPost, canModify && editing);
        set(TNavigateBtn::nbCancel, canModify && editing);
        set(TNavigateBtn::nbRefresh, canModify);
    }
}

void TsDBNavigator::ButtonAction(TNavigateBtn button) {
    TDataSource* source = link_.DataSource();
    // With no source or an inactive one, no action runs, but OnClick is still called.
    if (source && source->State() != stInactive) {
        if (BeforeAction)
            BeforeAction(this, button);
        TDataSet* ds = source->DataSet();
        switch (button) {
        case TNavigateBtn::nbFirst:
            ds->First();
            break;
        case TNavigateBtn::nbPrior:
            ds->Prior();
            break;
        case TNavigateBtn::nbNext:
            ds->Next();
            break;
        case TNavigateBtn::nbLast:
            ds->Last();
            break;
        case TNavigateBtn::nbInsert:
            ds->Insert();
            break;
        case TNavigateBtn::nbDelete:
            // Declining the confirmation skips the delete, but OnClick still follows.
            if (confirmDelete_ && !AskDeleteRecord(this))
                break;
            ds->Delete();
            break;
        case TNavigateBtn::nbEdit:
            ds->Edit();
            break;
        case TNavigateBtn::nbPost:
            ds->Post();
            break;
        case TNavigateBtn::nbCancel:
            ds->Cancel();
            break;
        case TNavigateBtn::nbRefresh:
            ds->Refresh();
            break;
        }
    }
    // OnClick is reached only when BeforeAction and the action did not throw.
    if (OnClick)
        OnClick(this, button);
}

bool TsDBNavigator::ClickButton(TNavigateBtn button) {
    return HandleEvent([&] { ButtonAction(button); });
}

void TsDBNavigator::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
        // Space presses the marked button only when it is visible and enabled; click() emits
        // clicked, so the press also goes through ClickButton.
        if (visible_.Contains(focused_) && Button(focused_)->isEnabled())
            Button(focused_)->click();
        break;
    case Qt::Key_Left:
        MoveFocus(-1);
        break;
    case Qt::Key_Right:
        MoveFocus(1);
        break;
    default:
        // Other keys are passed to the base class and are not accepted here.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TsDBNavigator::MoveFocus(int step) {
    // The search skips hidden buttons. For example, with focus on First and Prior hidden, a step
    // of 1 lands on Next.
    int i = static_cast<int>(focused_);
    for (int n = 0; n < kNavigateBtnCount; ++n) {
        i += step;
        if (i < 0 || i >= kNavigateBtnCount)
            return; // no wrap: the focus stays on the outermost visible button
        if (visible_.Contains(ButtonAt(i))) {
            // The old and the new button are both repainted so that the focus rectangle moves.
            Button(focused_)->update();
            focused_ = ButtonAt(i);
            Button(focused_)->update();
            return;
        }
    }
}

void TsDBNavigator::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    Button(focused_)->update();
}

void TsDBNavigator::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    Button(focused_)->update();
}
