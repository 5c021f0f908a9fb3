// The progress box of long work: where it is found, when it shows, what a
// step shows, and what Cancel answers.

#include "ui/ProgressBox.h"
#include "tests/support/Soon.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// findChild searches all descendants by object name. It returns nullptr when the box did not
// register under that name.
QProgressDialog* Found(QWidget& parent, const char* name) {
    return parent.findChild<QProgressDialog*>(QLatin1String(name));
}

// The dialog exists from the box's construction but stays hidden until ShowNow. Hide reports true
// only when it actually hid a visible box.
TEST(ProgressBox, ShownAtOnceOverItsParentUnderItsName) {
    QWidget window;
    window.show();
    TProgressBox box(&window, QStringLiteral("work_box"), QStringLiteral("Stop"));
    box.SetTitle(QStringLiteral("Writing"));
    box.SetLabel(QStringLiteral("Please wait"));
    QProgressDialog* dialog = Found(window, "work_box");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(box.IsVisible());
    box.ShowNow();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Writing"));
    // The label and the button are found by type, to check the texts the box passed into the
    // dialog.
    EXPECT_EQ(dialog->findChild<QLabel*>()->text(), QStringLiteral("Please wait"));
    EXPECT_EQ(dialog->findChild<QPushButton*>()->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(box.Hide());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(box.Hide()) << "hidden already";
}

// The count label reads "<prefix> <n>" from the start, at 0 before any step, and the bar's value
// follows each step.
TEST(ProgressBox, ACountingLabelFollowsTheStepsAndTheBarItsMaximum) {
    QWidget window;
    window.show();
    TProgressBox box(&window, QStringLiteral("count_box"), QStringLiteral("Stop"));
    box.SetCountLabel(QStringLiteral("Rows written:"));
    box.SetMaximum(40);
    QProgressDialog* dialog = Found(window, "count_box");
    ASSERT_NE(dialog, nullptr);
    QLabel* label = dialog->findChild<QLabel*>();
    EXPECT_EQ(label->text(), QStringLiteral("Rows written: 0"));
    box.ShowNow();
    for (int rows : {7, 25, 40}) {
        EXPECT_TRUE(box.Step(rows));
        EXPECT_EQ(label->text(), QStringLiteral("Rows written: %1").arg(rows));
        EXPECT_EQ(dialog->value(), rows);
    }
    // A QProgressDialog left at its defaults closes itself once the value reaches its maximum.
    // This checks that reaching 40 leaves the box shown.
    EXPECT_TRUE(dialog->isVisible()) << "the work, not the bar, ends the box";
}

// With no maximum set, minimum and maximum stay 0, which makes the bar a busy indicator. A step of
// any size still updates the label.
TEST(ProgressBox, WithoutAMaximumOnlyTheLabelCounts) {
    QWidget window;
    window.show();
    TProgressBox box(&window, QStringLiteral("busy_box"), QStringLiteral("Stop"));
    box.SetCountLabel(QStringLiteral("Rows:"));
    box.ShowNow();
    QProgressDialog* dialog = Found(window, "busy_box");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(box.Step(123456));
    EXPECT_EQ(dialog->findChild<QLabel*>()->text(), QStringLiteral("Rows: 123456"));
    EXPECT_EQ(dialog->minimum(), 0);
    EXPECT_EQ(dialog->maximum(), 0);
}

// One click on Stop emits canceled exactly once. From then on, Step returns false to tell the
// worker to stop, and it emits nothing more.
TEST(ProgressBox, CancelIsSignalledOnceAndEveryLaterStepSaysStop) {
    QWidget window;
    window.show();
    TProgressBox box(&window, QStringLiteral("cancel_box"), QStringLiteral("Stop"));
    box.SetCountLabel(QStringLiteral("Rows:"));
    int signalled = 0;
    QObject::connect(&box, &TProgressBox::canceled, [&] { ++signalled; });
    box.ShowNow();
    EXPECT_TRUE(box.Step(1));
    EXPECT_FALSE(box.Cancelled());
    QProgressDialog* dialog = Found(window, "cancel_box");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(signalled, 1);
    EXPECT_TRUE(box.Cancelled());
    EXPECT_FALSE(box.Step(2));
    EXPECT_FALSE(box.Step(3));
    EXPECT_EQ(signalled, 1);
}

// Right after ShowAfter(300), processing events must not show the box. ASSERT_SOON then waits
// until it appears, and the elapsed time must be at least 285 ms (300 * 95 / 100).
TEST(ProgressBox, ADelayedBoxShowsOnlyOnceTheDelayHasPassed) {
    QWidget window;
    window.show();
    TProgressBox box(&window, QStringLiteral("late_box"), QStringLiteral("Stop"));
    box.SetLabel(QStringLiteral("Counting"));
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    box.ShowAfter(300);
    QCoreApplication::processEvents();
    EXPECT_FALSE(box.IsVisible());
    ASSERT_SOON(box.IsVisible());
    // A coarse timer may fire up to 5% early.
    EXPECT_GE(sinceAsked.elapsed(), 300 * 95 / 100);
    EXPECT_TRUE(box.Hide());
}

// Hide returns false here because nothing was shown yet.
TEST(ProgressBox, ADelayedBoxHiddenBeforeItsDelayNeverShows) {
    QWidget window;
    window.show();
    TProgressBox box(&window, QStringLiteral("quick_box"), QStringLiteral("Stop"));
    box.ShowAfter(50);
    EXPECT_FALSE(box.Hide());
    // The box's own timer would show it after four seconds.
    QTest::qWait(4500);
    EXPECT_FALSE(box.IsVisible());
}

} // namespace
