/*
 * Presents TCheckListBox to screen readers as a list whose items are check boxes. A factory,
 * installed once per process, builds a TCheckListAccessible for each such list. That list
 * interface creates an item interface per row on first request, registers it with QAccessible and
 * caches its id by row, and it deletes those ids when it goes. Items keep only the list pointer
 * and their row, and read text, mark, selection and geometry from the list at each query. A row
 * that no longer exists reports itself invalid. NotifyCheckListMark sends readers a checked-state
 * change for one row.
 */
#include "ui/CheckListBoxAccessible.h"

#include "ui/CheckListBox.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <utility>

namespace {

class TCheckItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TCheckItemAccessible(TCheckListBox* list, int index) : list_(list), index_(index) {}

    // Valid only while the list lives (the QPointer nulls on destruction) and the row is still
    // below the count, since a cached item can outlive removed rows.
    bool isValid() const override { return list_ && index_ < list_->Count(); }
    // An item is no QObject of its own; readers reach it through its parent list.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? list_->Item(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The item's rectangle is in viewport coordinates and is mapped to screen coordinates. An
    // empty one becomes a null rectangle, which state() reports as invisible.
    QRect rect() const override {
        if (!isValid())
            return QRect();
        const QRect r = list_->visualItemRect(list_->item(index_));
        if (r.isEmpty())
            return QRect();
        return QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    // A check box in a list: Qt's bridge to AT-SPI does not pass the
    // checkable state on, and a reader would announce a plain item.
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.checkable = true;
        s.checked = list_->Checked(index_);
        s.focusable = true;
        s.selectable = true;
        s.selected = list_->ItemIndex() == index_;
        s.focused = s.selected && list_->hasFocus();
        s.disabled = !list_->isEnabled();
        s.invisible = !list_->isVisible() || rect().isNull();
        return s;
    }
    // Only the action interface is offered; every other type gets nullptr.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }

    // Space is bound to the toggle, as it toggles the selected item from the keyboard.
    QStringList actionNames() const override { return {toggleAction(), setFocusAction()}; }
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList();
    }
    void doAction(const QString& name) override {
        // An invalid item or a disabled list ignores every action.
        if (!isValid() || !list_->isEnabled())
            return;
        QListWidgetItem* item = list_->item(index_);
        if (name == toggleAction()) {
            // As a click on the box: the list selects the item and runs the
            // handler of a user's toggle.
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        } else if (name == setFocusAction()) {
            list_->setFocus(Qt::OtherFocusReason);
            list_->setCurrentItem(item);
        }
    }

private:
    QPointer<TCheckListBox> list_;
    int index_;
};

class TCheckListAccessible : public QAccessibleWidget {
public:
    explicit TCheckListAccessible(TCheckListBox* list)
        : QAccessibleWidget(list, QAccessible::List) {}
    ~TCheckListAccessible() override {
        for (QAccessible::Id id : std::as_const(ids_))
            QAccessible::deleteAccessibleInterface(id);
    }
    // widget() is the TCheckListBox the factory passed in, so the cast holds.
    TCheckListBox& List() const { return *static_cast<TCheckListBox*>(widget()); }

    int childCount() const override { return List().Count(); }
    // Out-of-range rows get nullptr. A cached id is reused while QAccessible still resolves it;
    // otherwise a new item is registered and its id stored. ids_ is mutable, because this caching
    // happens in const calls.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= List().Count())
            return nullptr;
        if (auto it = ids_.constFind(index); it != ids_.constEnd())
            if (QAccessibleInterface* item = QAccessible::accessibleInterface(*it))
                return item;
        auto* item = new TCheckItemAccessible(&List(), index);
        ids_.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    // Looks up the child's registered id among the cached ones. A row at or past the current count
    // gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (auto it = ids_.constBegin(); it != ids_.constEnd(); ++it)
            if (it.value() == id)
                return it.key() < List().Count() ? it.key() : -1;
        return -1;
    }
    // x and y are screen coordinates, compared against each item's screen rectangle. This creates
    // interfaces for rows not yet asked for.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c->rect().contains(x, y))
                return c;
        return nullptr;
    }
    // When nothing is selected, ItemIndex is -1 and child returns nullptr.
    QAccessibleInterface* focusChild() const override {
        return List().hasFocus() ? child(List().ItemIndex()) : nullptr;
    }
    // With no name of its own, the list takes the text of a QLabel in the same window whose buddy
    // it is.
    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            for (const QLabel* label : List().window()->findChildren<QLabel*>())
                if (label->buddy() == &List())
                    return label->text();
        }
        return text;
    }

private:
    mutable QHash<int, QAccessible::Id> ids_;
};

// Only objects whose class name is TCheckListBox get this interface; for all others the factory
// returns nullptr.
QAccessibleInterface* CheckListFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TCheckListBox") && object && object->isWidgetType())
        return new TCheckListAccessible(static_cast<TCheckListBox*>(object));
    return nullptr;
}

} // namespace

// The static's initializer runs once per process, even when several threads try at once, so every
// list can call this and the factory is installed a single time.
void InstallCheckListAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(CheckListFactory);
        return true;
    }();
    (void)installed;
}

void NotifyCheckListMark(TCheckListBox& list, int index) {
    // Nothing is sent when no reader is active or the row is negative, for example row() of an
    // item not in the list.
    if (!QAccessible::isActive() || index < 0)
        return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
    QAccessibleInterface* item = iface ? iface->child(index) : nullptr;
    if (!item)
        return;
    QAccessible::State changed;
    // The flag names which state changed, not its new value; readers then ask the item's state()
    // for that.
    changed.checked = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}
