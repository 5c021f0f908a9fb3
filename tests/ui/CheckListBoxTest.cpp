// The check list's click handler runs for every selection the user makes
// with the mouse, the item already selected included, and never for the
// program's own.

#include "ui/CheckListBox.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QPoint TextOf(TCheckListBox& list, int index) {
    const QRect r = list.visualItemRect(list.item(index));
    return QPoint(r.right() - 10, r.center().y());
}

TEST(CheckListBox, AClickOnTheSelectedItemRunsTheClickHandlerAgain) {
    QWidget window;
    window.resize(200, 120);
    TCheckListBox list(&window);
    list.setGeometry(4, 4, 190, 110);
    for (const char* text : {"Перший", "Другий", "Третій"})
        list.Add(QString::fromUtf8(text));
    list.SetItemIndex(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QList<int> selected;
    list.OnClick = [&](TCheckListBox& l) { selected << l.ItemIndex(); };
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, TextOf(list, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, TextOf(list, 2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, TextOf(list, 2));
    EXPECT_EQ(selected, (QList<int>{0, 2, 2}));

    // The program's own selection is not the user's; nor is a right click.
    list.SetItemIndex(1);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, TextOf(list, 1));
    EXPECT_EQ(selected, (QList<int>{0, 2, 2}));
    EXPECT_EQ(list.ItemIndex(), 1);
}

} // namespace
