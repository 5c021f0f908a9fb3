#include "app/shell/Accessibility.h"

#include "app/shell/main_unit.h"
#include "controls/DBGrids.h"
#include "controls/sDBNavigator.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <utility>

void ConnectAccessibleLabels(Tmain_frm& w) {
    for (const TViewPanel& view : w.Views()) {
        for (const TViewDataSet& d : view.datasets)
            if (d.label && d.grid)
                d.label->setBuddy(d.grid);
        for (const TLabelledControl& c : view.controls)
            c.label->setBuddy(c.control);
    }
}

void NameAccessibleControls(Tmain_frm& w) {
    // A menu caption may carry an accelerator mark, which is not read.
    auto plain = [](const QAction* action) {
        QString text = action->text();
        return text.remove(QLatin1Char('&'));
    };
    for (const TViewPanel& view : w.Views())
        for (const TViewDataSet& d : view.datasets) {
            if (!d.grid)
                continue;
            // A labelled grid is named by its label, as its buddy.
            const QString name = d.label ? d.label->text() : plain(view.action);
            if (!d.label)
                d.grid->setAccessibleName(name);
            if (d.navigator)
                d.navigator->setAccessibleName(name);
        }
}

void ConnectKeyboardPaths(Tmain_frm& w) {
    auto* menu = new QShortcut(QKeySequence(Qt::Key_F10), &w);
    menu->setObjectName(QStringLiteral("menu_key"));
    QObject::connect(menu, &QShortcut::activated, &w,
                     [&w] { w.menuBar()->setActiveAction(w.show_mnu->menuAction()); });
}

void KeepFocusInView(QWidget& panel) {
    const QWidget* focus = QApplication::focusWidget();
    if (focus && focus->isVisible() && panel.isAncestorOf(focus))
        return;
    // In the order the view's controls were made, which is the order a
    // reader goes through them: the master grid first.
    for (QWidget* w : panel.findChildren<QWidget*>()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
