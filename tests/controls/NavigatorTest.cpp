// The record navigator: layout, hints, glyphs, enable states, actions,
// auto-repeat and keys, on the faculty view.

#include "tests/controls/ControlsFixture.h"
#include "tests/support/Soon.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace veltor::test;

namespace {

// Every button in the order used by the layout loops and by the enable strings, so position 0 is
// First and position 9 is Refresh.
constexpr TNavigateBtn kAll[] = {
    TNavigateBtn::nbFirst,  TNavigateBtn::nbPrior,  TNavigateBtn::nbNext, TNavigateBtn::nbLast,
    TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit, TNavigateBtn::nbPost,
    TNavigateBtn::nbCancel, TNavigateBtn::nbRefresh};

// The four moving buttons plus Refresh; the tests show these alone on a dataset that cannot be
// modified and use them to hide the editing buttons.
const TNavButtonSet kResultButtons{TNavigateBtn::nbFirst, TNavigateBtn::nbPrior,
                                   TNavigateBtn::nbNext, TNavigateBtn::nbLast,
                                   TNavigateBtn::nbRefresh};

// One character per button in button order: 1 enabled, 0 disabled.
std::string Enabled(const TsDBNavigator& n) {
    std::string s;
    // Following kAll, "0011111001" reads as Next, Last, Insert, Delete, Edit and Refresh enabled,
    // and the rest disabled.
    for (TNavigateBtn b : kAll)
        s += n.Button(b)->isEnabled() ? '1' : '0';
    return s;
}

// Draws one glyph, black on white, into a 24 x 24 logical image at the given device pixel ratio;
// the glyph's 12 x 12 box starts at logical (6, 6).
QImage Glyph(TNavigateBtn button, int dpr) {
    QImage image(24 * dpr, 24 * dpr, QImage::Format_RGB32);
    // With the ratio set, the painter works in logical units, so the same 12 x 12 rectangle covers
    // 24 x 24 device pixels at 2x.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintNavigatorGlyph(p, button, QRect(6, 6, 12, 12), Qt::black);
    return image;
}

} // namespace

// --- layout -------------------------------------------------------------------

struct LayoutCase {
    // The width passed to resize.
    int width;
    // The buttons shown; the others must lie outside the bar.
    TNavButtonSet visible;
    // The width expected for each visible button.
    int buttonWidth;
    // The bar's width after it is trimmed to whole buttons plus one border pixel on each side.
    int barWidth;
};

TEST(NavigatorLayout, EqualIntegerWidthsAndTheBarTrimmedToThem) {
    const LayoutCase cases[] = {
        {599, kResultButtons, 119, 597},         // (599 - 2) / 5 = 119, 5 x 119 + 2
        {599, TNavButtonSet::All(), 59, 592},    // (599 - 2) / 10 = 59
        {240, TNavButtonSet::All(), 23, 232},    // the default size
        {20, TNavButtonSet::All(), 6, 62},       // never narrower than 6 per button
        {599, {TNavigateBtn::nbPost}, 597, 599}, // one button takes it all
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.width);
        TsDBNavigator n;
        n.SetVisibleButtons(c.visible);
        n.show();
        // Resizing after show lets the navigator reset its own width: for 240 with ten buttons,
        // (240 - 2) / 10 = 23 per button, so the bar becomes 10 x 23 + 2 = 232.
        n.resize(c.width, 25);
        EXPECT_EQ(n.width(), c.barWidth);
        // x walks the visible buttons left to right from the left border; each one sits at y = 1
        // and is 23 high, which is the 25-pixel bar minus one border pixel at the top and one at
        // the bottom.
        int x = n.BorderWidth();
        for (TNavigateBtn b : kAll) {
            const QRect g = n.Button(b)->geometry();
            if (c.visible.Contains(b)) {
                EXPECT_EQ(g, QRect(x, 1, c.buttonWidth, 23));
                x += c.buttonWidth;
            } else {
                // A hidden button is checked only for lying outside the bar's rectangle, not for
                // any particular geometry.
                EXPECT_FALSE(n.rect().intersects(g)) << "hidden button inside the bar";
            }
        }
        // The right edge of the last visible button plus the right border must meet the trimmed
        // width exactly, so no leftover pixels are spread anywhere.
        EXPECT_EQ(x + n.BorderWidth(), c.barWidth);
    }
}

TEST(NavigatorLayout, PanelNeverLowerOrNarrowerThanSixPixelButtons) {
    TsDBNavigator n;
    n.SetVisibleButtons(kResultButtons);
    // Five buttons at the 6-pixel floor give 5 x 6 + 2 = 32 wide and 6 + 2 = 8 high.
    EXPECT_EQ(n.minimumSize(), QSize(5 * 6 + 2, 6 + 2));
    // The layout function called on its own applies the same 6-pixel floor to the button height
    // for these arguments.
    const TNavigatorLayout l = NavigatorLayout(599, 2, 1, 5);
    EXPECT_EQ(l.buttonHeight, 6);
}

// Aligned to its parent, the bar keeps 599 instead of being trimmed to 592; the buttons are still
// (599 - 2) / 10 = 59 wide each.
TEST(NavigatorLayout, AlignedToItsParentKeepsItsWidth) {
    TsDBNavigator n;
    n.SetAlignedToParent(true);
    n.show();
    n.resize(599, 25);
    EXPECT_EQ(n.width(), 599);
    EXPECT_EQ(n.Button(TNavigateBtn::nbFirst)->width(), 59);
}

// --- hints --------------------------------------------------------------------

TEST(NavigatorHints, CustomLinesReplaceDefaultsAndDefaultListsAreNotKept) {
    TsDBNavigator n;
    EXPECT_EQ(n.ButtonHint(TNavigateBtn::nbRefresh), "Refresh data");

    // Custom lines go in button order; an empty line keeps that button's default hint.
    n.SetHints({"_FIRST_RECORD_", "", "_NEXT_RECORD_"});
    EXPECT_EQ(n.ButtonHint(TNavigateBtn::nbFirst), "_FIRST_RECORD_");
    EXPECT_EQ(n.ButtonHint(TNavigateBtn::nbPrior), "Prior record"); // empty line keeps it
    EXPECT_EQ(n.ButtonHint(TNavigateBtn::nbNext), "_NEXT_RECORD_");
    EXPECT_EQ(n.ButtonHint(TNavigateBtn::nbLast), "Last record"); // beyond the list
    // The tooltip shown on the button is the same text that ButtonHint returns.
    EXPECT_EQ(n.Button(TNavigateBtn::nbFirst)->toolTip(), "_FIRST_RECORD_");

    // Index 9 is Refresh, matching kAll; the extra eleventh line has no button and is ignored.
    QStringList eleven = DefaultNavigatorHints();
    eleven[9] = "Оновити";
    eleven << "an eleventh line is not a button's";
    n.SetHints(eleven);
    EXPECT_EQ(n.ButtonHint(TNavigateBtn::nbRefresh), "Оновити");
    // Each SetHints call replaces the whole previous custom list, so First goes back to its
    // default.
    EXPECT_EQ(n.ButtonHint(TNavigateBtn::nbFirst), "First record"); // a new list starts afresh

    // A list identical to the defaults is not stored: Hints() comes back empty and the built-in
    // defaults answer.
    n.SetHints(DefaultNavigatorHints());
    EXPECT_TRUE(n.Hints().isEmpty());
    EXPECT_EQ(n.ButtonHint(TNavigateBtn::nbRefresh), "Refresh data");
}

// --- glyphs -------------------------------------------------------------------

struct EdgeCase {
    // The button whose glyph is drawn.
    TNavigateBtn button;
    // A straight edge of the glyph on the 12 x 12 grid: the grid point of the
    // first pixel inside it and the step that leads outside.
    double gx, gy;
    // Each step is -1, 0 or 1 along one axis and points away from the glyph.
    int dx, dy;
};

TEST(NavigatorGlyphs, StraightEdgesFallOnWholePixelsAt1xAnd2x) {
    const EdgeCase cases[] = {
        {TNavigateBtn::nbFirst, 2, 6, -1, 0},  // the bar's left edge
        {TNavigateBtn::nbFirst, 3.9, 6, 1, 0}, // and its right edge
        {TNavigateBtn::nbLast, 8, 6, -1, 0},
        {TNavigateBtn::nbLast, 9.9, 6, 1, 0},
        {TNavigateBtn::nbPrior, 7.9, 6, 1, 0}, // the triangle's upright side
        {TNavigateBtn::nbNext, 4, 6, -1, 0},
        {TNavigateBtn::nbInsert, 5, 3, -1, 0}, // the plus sign's upright
        {TNavigateBtn::nbInsert, 3, 5, 0, -1}, // and its cross bar
        {TNavigateBtn::nbDelete, 6, 5, 0, -1},
        {TNavigateBtn::nbDelete, 6, 6.9, 0, 1},
        {TNavigateBtn::nbEdit, 6, 7.9, 0, 1}, // the triangle's base
    };
    for (int dpr : {1, 2}) {
        for (const EdgeCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "button " << int(c.button) << " at " << dpr << "x, "
                                            << c.gx << "," << c.gy);
            const QImage image = Glyph(c.button, dpr);
            // Truncation picks the device pixel that contains the grid point. At 2x, a gx of 3.9
            // gives int(9.9 x 2) = 19, so pixel 19 must be black and pixel 20 white; any
            // antialiased grey on either one fails the test.
            const int x = int((6 + c.gx) * dpr);
            const int y = int((6 + c.gy) * dpr);
            EXPECT_EQ(image.pixel(x, y), qRgb(0, 0, 0)) << "inside not fully covered";
            EXPECT_EQ(image.pixel(x + c.dx, y + c.dy), qRgb(255, 255, 255))
                << "outside touched: a blurred edge";
        }
    }
}

// Every glyph must put enough ink on the image, and no two glyphs may render to identical images.
TEST(NavigatorGlyphs, TenDistinctGlyphsAtBothRatios) {
    for (int dpr : {1, 2}) {
        std::vector<QImage> images;
        for (TNavigateBtn b : kAll) {
            images.push_back(Glyph(b, dpr));
            int ink = 0;
            for (int y = 0; y < images.back().height(); ++y)
                for (int x = 0; x < images.back().width(); ++x)
                    ink += images.back().pixel(x, y) != qRgb(255, 255, 255);
            // The threshold scales with the pixel area: more than 6 pixels at 1x and more than 24
            // pixels at 2x.
            EXPECT_GT(ink, 6 * dpr * dpr) << "button " << int(b) << " draws nothing";
        }
        // With ten images, 45 pairs are compared at each ratio.
        for (size_t i = 0; i < images.size(); ++i)
            for (size_t j = i + 1; j < images.size(); ++j)
                EXPECT_NE(images[i], images[j]) << i << " and " << j << " look the same";
    }
}

// --- enable states ------------------------------------------------------------

struct EnableCase {
    const char* name;
    // Brings a freshly built view into the state being checked; it may throw.
    std::function<void(FacultyView&)> setUp;
    // Ten characters in kAll order.
    std::string expected; // First Prior Next Last Insert Delete Edit Post Cancel Refresh
};

TEST_F(FacultyViewTest, NavigatorEnableStatesFollowTheDataset) {
    // For example, the edit case "0011110111" at the first record has Edit off and Post and Cancel
    // on, while First and Prior stay off.
    const EnableCase cases[] = {
        {"closed", [](FacultyView&) {}, "0000000000"},
        {"empty",
         [](FacultyView& v) {
             // The condition matches no row, so the dataset opens empty: only Insert, Edit and
             // Refresh are enabled.
             v.ds->SetSelectSQLText("SELECT F_ID, NAZVA, KNAZVA FROM FAKULTET WHERE F_ID < 0");
             v.Open();
         },
         "0000101001"},
        {"browse at the first record", [](FacultyView& v) { v.Open(); }, "0011111001"},
        {"browse at the last record",
         [](FacultyView& v) {
             v.Open();
             v.ds->Last();
         },
         "1100111001"},
        {"edit",
         [](FacultyView& v) {
             v.Open();
             v.ds->Edit();
         },
         "0011110111"},
        {"after post",
         [](FacultyView& v) {
             v.Open();
             v.ds->Edit();
             v.ds->Post();
         },
         // The rebuilt window clears the dataset's begin and end marks.
         "1111111001"},
        {"insert",
         [](FacultyView& v) {
             v.Open();
             v.ds->Insert();
         },
         "1111110111"},
        {"disabled navigator",
         [](FacultyView& v) {
             v.Open();
             v.navigator->setEnabled(false);
         },
         "0000000000"},
        {"data source removed",
         [](FacultyView& v) {
             v.Open();
             v.navigator->SetDataSource(nullptr);
         },
         "0000000000"},
    };
    for (const EnableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous view is destroyed before its replacement is built, so two views never exist
        // at the same time and no case inherits another's dataset state.
        v.reset();
        v = std::make_unique<FacultyView>();
        // An exception from setUp is recorded as a failure with its message, and the enable string
        // is still compared.
        try {
            c.setUp(*v);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
        EXPECT_EQ(Enabled(*v->navigator), c.expected);
    }
}

TEST_F(FacultyViewTest, NavigatorOnADatasetThatCannotBeModifiedOffersOnlyMoving) {
    auto results = ReadOnlyFaculties(*v);
    TDataSource source;
    source.SetDataSet(results.get());
    // The editing buttons are hidden here, yet Refresh still reports disabled, as in "0011000000".
    v->navigator->SetVisibleButtons(kResultButtons);
    v->navigator->SetDataSource(&source);
    v->tr->StartTransaction();
    results->Open();
    EXPECT_EQ(Enabled(*v->navigator), "0011000000");
    results->Last();
    EXPECT_EQ(Enabled(*v->navigator), "1100000000");
    // The local source is detached before it goes out of scope, because the navigator belongs to
    // the fixture's view and outlives it.
    v->navigator->SetDataSource(nullptr);
}

// --- actions ------------------------------------------------------------------

TEST_F(FacultyViewTest, DeleteAsksFirstAndOnClickRunsWhateverTheAnswer) {
    v->Open();
    v->ds->Last(); // faculty 3 has no students
    std::vector<TNavigateBtn> clicks;
    v->navigator->OnClick = [&](TsDBNavigator*, TNavigateBtn b) { clicks.push_back(b); };

    // Answering Cancel leaves the record in place but OnClick still runs, so the handler fires
    // whatever the user answers.
    dialogs->answers = {TMsgResult::Cancel};
    QTest::mouseClick(v->navigator->Button(TNavigateBtn::nbDelete), Qt::LeftButton);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].caption, "Confirm");
    EXPECT_EQ(dialogs->messages[0].text, "Delete record?");
    EXPECT_EQ(dialogs->messages[0].buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(dialogs->messages[0].icon, TMsgIcon::Question);
    EXPECT_EQ(v->ds->RecordCount(), 3);
    EXPECT_EQ(v->CurrentId(), 3);
    EXPECT_EQ(clicks, std::vector<TNavigateBtn>{TNavigateBtn::nbDelete});

    dialogs->answers = {TMsgResult::Ok};
    QTest::mouseClick(v->navigator->Button(TNavigateBtn::nbDelete), Qt::LeftButton);
    // After the delete of faculty 3, the prior record, 2, becomes current.
    EXPECT_EQ(v->ds->RecordCount(), 2);
    EXPECT_EQ(v->CurrentId(), 2);
    EXPECT_EQ(clicks.size(), 2u);

    // Unasked; the server refuses (faculty 2 has students): the error is
    // shown, the record stays and OnClick does not run.
    v->navigator->SetConfirmDelete(false);
    // No confirmation is asked this time, so the only new message is the server's error, and it
    // lands at index 2.
    QTest::mouseClick(v->navigator->Button(TNavigateBtn::nbDelete), Qt::LeftButton);
    ASSERT_EQ(dialogs->messages.size(), 3u);
    EXPECT_EQ(dialogs->messages[2].icon, TMsgIcon::Error);
    EXPECT_TRUE(dialogs->messages[2].text.contains("FK_STUDENT_FAKULTET"))
        << dialogs->messages[2].text.toStdString();
    EXPECT_EQ(v->ds->RecordCount(), 2);
    EXPECT_EQ(v->CurrentId(), 2);
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(FacultyViewTest, OnClickRunsWithoutADataSourceButNotAfterAFailedAction) {
    int clicks = 0;
    v->navigator->OnClick = [&](TsDBNavigator*, TNavigateBtn) { ++clicks; };
    // With the dataset closed, Next has nothing to do, yet OnClick still fires once.
    v->navigator->ButtonAction(TNavigateBtn::nbNext); // closed: nothing to do, still OnClick
    EXPECT_EQ(clicks, 1);

    v->Open();
    v->ds->Insert();
    // Posting a key that already exists makes the server refuse the insert.
    v->fId->SetAsInteger(1); // the key of an existing faculty: the server refuses it
    QTest::mouseClick(v->navigator->Button(TNavigateBtn::nbPost), Qt::LeftButton);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].icon, TMsgIcon::Error);
    EXPECT_TRUE(dialogs->messages[0].text.contains("PRIMARY") ||
                dialogs->messages[0].text.contains("unique"))
        << dialogs->messages[0].text.toStdString();
    // The failed post does not reach OnClick, and the dataset stays in insert state with the typed
    // values.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(v->ds->State(), stInsert);
}

TEST_F(FacultyViewTest, NavigatorButtonsRunTheirDatasetOperations) {
    v->Open();
    auto click = [&](TNavigateBtn b) {
        QTest::mouseClick(v->navigator->Button(b), Qt::LeftButton);
    };
    click(TNavigateBtn::nbLast);
    EXPECT_EQ(v->CurrentId(), 3);
    click(TNavigateBtn::nbPrior);
    EXPECT_EQ(v->CurrentId(), 2);
    click(TNavigateBtn::nbFirst);
    EXPECT_EQ(v->CurrentId(), 1);
    click(TNavigateBtn::nbNext);
    EXPECT_EQ(v->CurrentId(), 2);
    click(TNavigateBtn::nbEdit);
    EXPECT_EQ(v->ds->State(), stEdit);
    // After Cancel, the field shows the stored value "ФФ" again; after Edit and Post it holds
    // "ФФ*", and Refresh confirms this by reading the value back from the server.
    v->fShort->SetAsString("ФФ*");
    click(TNavigateBtn::nbCancel);
    EXPECT_EQ(v->ds->State(), stBrowse);
    EXPECT_EQ(v->fShort->AsString(), "ФФ");
    click(TNavigateBtn::nbEdit);
    v->fShort->SetAsString("ФФ*");
    click(TNavigateBtn::nbPost);
    EXPECT_EQ(v->ds->State(), stBrowse);
    click(TNavigateBtn::nbRefresh);
    EXPECT_EQ(v->fShort->AsString(), "ФФ*"); // read back from the server
    click(TNavigateBtn::nbInsert);
    EXPECT_EQ(v->ds->State(), stInsert);
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->Texts().join("\n").toStdString();
}

// --- auto-repeat --------------------------------------------------------------

TEST_F(FacultyViewTest, NextRepeatsAfter400MsThenEvery100MsWhileHeld) {
    v->Open();
    int clicks = 0;
    v->navigator->OnClick = [&](TsDBNavigator*, TNavigateBtn) { ++clicks; };
    TNavButton* next = v->navigator->Button(TNavigateBtn::nbNext);

    // Measures the time from the press to the first repeat.
    QElapsedTimer held;
    held.start();
    QTest::mousePress(next, Qt::LeftButton);
    EXPECT_TRUE(next->RepeatTimer().isActive());
    EXPECT_EQ(next->RepeatTimer().interval(), 400);
    // A press alone produces no click; the first one comes only when the timer fires.
    EXPECT_EQ(clicks, 0); // pressing alone does not click
    ASSERT_SOON(clicks >= 1);
    // The bound of 390 ms leaves 10 ms of slack under the 400 ms first delay.
    EXPECT_GE(held.elapsed(), 390);
    EXPECT_EQ(v->CurrentId(), 2);
    // After the first fire, the timer switches to the shorter 100 ms repeat.
    EXPECT_EQ(next->RepeatTimer().interval(), 100);
    ASSERT_SOON(clicks >= 2);
    EXPECT_EQ(v->CurrentId(), 3);
    // At the end the button is disabled and the repeat ends with it.
    ASSERT_SOON(!next->isEnabled());
    ASSERT_SOON(!next->RepeatTimer().isActive());
    QTest::mouseRelease(next, Qt::LeftButton);
    EXPECT_FALSE(next->RepeatTimer().isActive());
    EXPECT_EQ(v->CurrentId(), 3);

    // First does not repeat.
    TNavButton* first = v->navigator->Button(TNavigateBtn::nbFirst);
    QTest::mousePress(first, Qt::LeftButton);
    // First starts no timer at all; its single click comes with the release.
    EXPECT_FALSE(first->RepeatTimer().isActive());
    QTest::mouseRelease(first, Qt::LeftButton);
    EXPECT_EQ(v->CurrentId(), 1);
}

TEST_F(FacultyViewTest, AnErrorDuringRepeatStopsIt) {
    v->Open();
    int calls = 0;
    v->navigator->BeforeAction = [&](TsDBNavigator*, TNavigateBtn) {
        // The first call moves the record to 2; the second throws before any move is made.
        if (++calls == 2)
            throw Exception("Stopped by BeforeAction");
    };
    TNavButton* next = v->navigator->Button(TNavigateBtn::nbNext);
    QTest::mousePress(next, Qt::LeftButton);
    ASSERT_SOON(calls >= 2);
    EXPECT_FALSE(next->RepeatTimer().isActive());
    // The shown text is the exception's message with a trailing period added.
    EXPECT_EQ(dialogs->Texts(), QStringList{"Stopped by BeforeAction."});
    // If the timer were still running, 250 ms would give at least two more 100 ms repeats.
    QTest::qWait(250);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(v->CurrentId(), 2);
    // No mouseRelease was sent, so the button is released by hand to leave nothing pressed behind.
    next->setDown(false);
}

// The repeat stopped for good when the pointer slid off the held button;
// only the release ends it: off the button it waits, back on it goes on.
TEST_F(FacultyViewTest, RepeatWaitsWhileThePointerIsOffTheHeldButtonAndEndsAtTheRelease) {
    v->Open();
    int clicks = 0;
    v->navigator->OnClick = [&](TsDBNavigator*, TNavigateBtn) { ++clicks; };
    TNavButton* next = v->navigator->Button(TNavigateBtn::nbNext);
    // A point 20 pixels to the right of the button, at half its height.
    const QPoint off(next->width() + 20, next->height() / 2);

    QTest::mousePress(next, Qt::LeftButton);
    QTest::mouseMove(next, off);
    EXPECT_FALSE(next->isDown());
    // Waits 400 + 3 x 100 = 700 ms: the timer keeps running, but no click fires while the pointer
    // is off the button.
    QTest::qWait(TNavButton::kInitialRepeatMs + 3 * TNavButton::kRepeatMs);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(next->RepeatTimer().isActive());
    EXPECT_EQ(v->CurrentId(), 1);

    // Moving back onto the button presses it again, and the running timer resumes clicking.
    QTest::mouseMove(next, next->rect().center());
    EXPECT_TRUE(next->isDown());
    ASSERT_SOON(clicks >= 1);
    EXPECT_EQ(v->CurrentId(), 2);

    // Released off the button: no click of its own, and no more repeats.
    QTest::mouseMove(next, off);
    // Releasing off the button gives no click of its own and stops the timer.
    QTest::mouseRelease(next, Qt::LeftButton, {}, off);
    EXPECT_FALSE(next->RepeatTimer().isActive());
    const int released = clicks;
    // 2 x 100 + 50 = 250 ms, long enough for two more repeats if the timer had survived the
    // release.
    QTest::qWait(2 * TNavButton::kRepeatMs + 50);
    EXPECT_EQ(clicks, released);
}

// --- keys ---------------------------------------------------------------------

TEST_F(FacultyViewTest, SpaceClicksTheFocusedButtonAndArrowsMoveAlongVisibleOnes) {
    v->Open();
    TsDBNavigator& n = *v->navigator;
    // StrongFocus lets the navigator itself take keyboard focus; arrows then move a focused button
    // inside it.
    n.setFocusPolicy(Qt::StrongFocus);
    n.setFocus();
    ASSERT_TRUE(n.hasFocus());
    EXPECT_EQ(n.FocusedButton(), TNavigateBtn::nbFirst);
    QTest::keyClick(&n, Qt::Key_Left); // nothing before the first
    EXPECT_EQ(n.FocusedButton(), TNavigateBtn::nbFirst);
    QTest::keyClick(&n, Qt::Key_Right);
    QTest::keyClick(&n, Qt::Key_Right);
    EXPECT_EQ(n.FocusedButton(), TNavigateBtn::nbNext);
    // Space on Next moves the dataset from faculty 1 to faculty 2.
    QTest::keyClick(&n, Qt::Key_Space);
    EXPECT_EQ(v->CurrentId(), 2);

    // A disabled button does not click.
    QTest::keyClick(&n, Qt::Key_Left);
    QTest::keyClick(&n, Qt::Key_Left);
    // Two Lefts return the focus to First, and First() then disables that button.
    v->ds->First();
    ASSERT_FALSE(n.Button(TNavigateBtn::nbFirst)->isEnabled());
    int clicks = 0;
    n.OnClick = [&](TsDBNavigator*, TNavigateBtn) { ++clicks; };
    QTest::keyClick(&n, Qt::Key_Space);
    EXPECT_EQ(clicks, 0);

    n.SetVisibleButtons(kResultButtons);
    // Focus is still on First, so three Rights reach Last; the fourth skips the five hidden
    // editing buttons and lands on Refresh.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&n, Qt::Key_Right);
    EXPECT_EQ(n.FocusedButton(), TNavigateBtn::nbLast);
    QTest::keyClick(&n, Qt::Key_Right); // over the hidden editing buttons
    EXPECT_EQ(n.FocusedButton(), TNavigateBtn::nbRefresh);
}
