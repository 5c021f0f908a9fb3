// The results view as an administrator questions it, in the real main window
// against the demo database on the local server: the filter bar, ordering by
// a title click, the added columns, the count under the grid, the summary
// window and the cancel of a long read. What the window shows is compared
// with what isql (a second connection) reads from the same database.

#include "tests/app/ShellFixture.h"
#include "tests/support/GridProbe.h"
#include "tests/support/PrintQString.h"
#include "tests/support/Soon.h"
#include "tests/support/TestDatabase.h"

#include "app/CancellableCall.h"
#include "app/results/ResultsFilterBar.h"
#include "app/results/ResultsSummaryWindow.h"
#include "app/results/ResultsView.h"
#include "controls/DBGridActions.h"
#include "controls/DBGrids.h"
#include "dataset/pFIBDataSet.h"
#include "model/TestingSql.h"
#include "ui/CheckListBox.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace veltor::test;

namespace {

// The view's rows as isql reads them: results with students and faculties.
const QString kFrom = QStringLiteral(
    " from resultat r join student s on s.s_id = r.s_id join fakultet f on f.f_id = s.f_id ");

// Drives the results view of the real main window over the demo database and checks each figure it
// shows against what isql reads through a second connection to the same database. The fixture
// class starts the program in a chosen language, opens the results view and keeps pointers to its
// grid, view and filter bar. Its helpers act as a user would, with keys, mouse clicks and
// context-menu items, so each test runs through the view's own handlers. Tables of cases (filters,
// bad input, languages) sit beside the isql condition or text each case must match. CountLine
// waits for the background count before reading the line under the grid, and most tests also check
// that no error box was shown.
class ResultsView : public ProgramShell {
public: // the tables of cases drive the window through these
    // Every test here uses the demo data set, whose size (100,000 results in all and more than
    // 1,000 per faculty) several tests rely on.
    ResultsView() : ProgramShell(ProgramDatabase(TestData::Demo)) {}

    // English uses the fixture's own start. Any other language must exist as a bundled .olg file
    // under the source tree. It is copied into the program folder's Languages directory and named
    // in options.ini before the usual start. In both cases the view is then opened from the menu,
    // and its grid must be linked to an active dataset.
    void StartOnResults(const QString& language = QStringLiteral("English")) {
        if (language == QLatin1String("English")) {
            StartInEnglish();
        } else {
            QFile bundled(SourceDir() + "/settings/languages/" + language + ".olg");
            ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
            folder.WriteFile("Languages/" + language + ".olg", bundled.readAll());
            folder.WriteFile("options.ini", ProgramOptions(db.ConnectionString(), TestUser(),
                                                           TestPassword(), language));
            StartAndShow();
        }
        ShowResultsFromTheMenu();
        // These pointers stay null until this runs; the helpers below and the tests read them.
        grid = main_frm->resultat_grid;
        view = main_frm->results_view;
        bar = view->filter_bar;
        ASSERT_TRUE(grid->DataLink().Active());
    }

    // Ctrl+Shift+F on the grid toggles the bar, so calling this while the bar already shows would
    // hide it. The count line must be visible together with the bar.
    void ShowBar() {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_SOON(bar->isVisible());
        ASSERT_TRUE(view->count_lbl->isVisible());
    }

    // Chooses the entry whose key is key, with the keyboard as a user would.
    void Choose(QComboBox* box, const QVariant& key) {
        // An entry at index 0 fails the assertion, so the key must sit on a later entry. Home
        // followed by one Down per step walks the list, so the change arrives as a keyboard
        // choice: a key at index 3 takes Home and three Downs.
        const int at = box->findData(key);
        ASSERT_GT(at, 0) << key.toString().toStdString();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < at; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentIndex(), at);
    }
    // Clears the field with select-all and Delete, then sends each character as its own key event
    // with no key code. The field's input handling therefore sees the text one keystroke at a
    // time, and Cyrillic letters arrive this way too.
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    // Applies by a mouse click on the bar's button rather than by calling the view directly.
    void Apply() { QTest::mouseClick(bar->apply_btn, Qt::LeftButton); }

    // Opens the grid's context menu by sending a mouse context-menu event at the centre of cell
    // (0, 0). It then finds the item among the menu's children by object name, clicks it, and
    // waits for the menu to close.
    void ChooseFromMenu(const QString& objectName) {
        const QPoint pos = grid->CellRect(0, 0).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, grid->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(grid->viewport(), &event);
        QMenu* menu = grid->Actions().ContextMenu();
        ASSERT_SOON(menu->isVisible());
        QAction* action = menu->findChild<QAction*>(objectName);
        ASSERT_TRUE(action);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        ASSERT_SOON(!menu->isVisible());
    }

    // Returns the position of the grid column bound to that field, or -1 when none is; columns
    // with no field are passed over. Tests use -1 to show that a removed column is gone.
    int ColumnOf(const QString& fieldName) const {
        for (int i = 0; i < static_cast<int>(grid->Columns().size()); ++i)
            if (grid->Columns()[i].Field && grid->Columns()[i].Field->FieldName() == fieldName)
                return i;
        return -1;
    }
    // Clicks the middle of the column's title; a missing column fails before any click is sent.
    void ClickTitle(const QString& fieldName) {
        const int col = ColumnOf(fieldName);
        ASSERT_GE(col, 0) << fieldName.toStdString();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->TitleRect(col).center());
    }

    TpFIBDataSet& Results() const { return *main_frm->resultat_dataset; }
    // The statement joined by newlines, used for substring checks and for sending to isql with
    // planonly.
    QString Statement() const { return Results().SelectSQL().join('\n'); }

    // isql's lines of a select, headings off.
    QStringList IsqlLines(const QString& select) const {
        QStringList lines;
        // Headings off leaves only the values. Each line is trimmed and blank lines are dropped,
        // so one selected row gives one entry.
        for (const QString& line : db.Isql("set heading off; " + select + ";").split('\n')) {
            const QString t = line.trimmed();
            if (!t.isEmpty())
                lines << t;
        }
        return lines;
    }
    // The first such line, or an empty string when the select returned nothing.
    QString IsqlText(const QString& select) const {
        const QStringList lines = IsqlLines(select);
        return lines.isEmpty() ? QString() : lines.first();
    }

    QStringList Errors() const { return dialogs.ErrorTexts(); }

    // The line under the grid once the count that runs has answered.
    QString CountLine() const {
        // Waits until the view no longer counts, with 30000 as the limit, and then reads the
        // label.
        Soon([this] { return !view->Counting(); }, 30000);
        return view->count_lbl->text();
    }

    TDBGrid* grid = nullptr;
    TResultsView* view = nullptr;
    TResultsFilterBar* bar = nullptr;
};

// A number's digits in groups of three, joined by separator.
QString Grouped(qint64 n, const QString& separator) {
    // Inserts the separator every three digits from the right. For 1234567 (size 7) it inserts at
    // 4 and then at 1, giving "1,234,567"; for 123456 it inserts only at 3, giving "123,456".
    // Numbers of three digits or fewer come back unchanged.
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, separator);
    return digits;
}

// A filter typed into the bar and the same condition for isql.
struct FilterCase {
    const char* name;
    std::function<void(ResultsView&, const TestDatabase&)> fill;
    // The same condition in isql's words, over the aliases r, s and f of kFrom, so its count can
    // be compared with the line under the grid.
    std::function<QString(const TestDatabase&)> where;
    // Text the user chose that must not be written into the statement.
    std::function<QString(const TestDatabase&)> literal;
};

// The group of the second-year student with the lowest key that has a group, or an empty string
// when there is none. Both the typed choice and the isql condition call it, so they agree.
QString FirstGroup(const TestDatabase& db) {
    const QString out =
        db.Isql("set heading off; select first 1 grupa from student where kurs = 2 and grupa "
                "is not null order by s_id;");
    for (const QString& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return QString();
}

// The last name of the student with the lowest key; the name case takes its first three letters.
QString FirstSurname(const TestDatabase& db) {
    const QString out = db.Isql("set heading off; select first 1 familiya from student order by "
                                "s_id;");
    for (const QString& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return QString();
}

// Each entry gives what the user does in the bar, the isql condition for the same rows, and
// optionally text that must not appear in the statement sent. The dates case types an inclusive
// end day and compares with a range ending before the next day. The marks case types a decimal
// comma and compares with a point.
const FilterCase kFilters[] = {
    {"faculty", [](ResultsView& t, const TestDatabase&) { t.Choose(t.bar->faculty_cb, 3); },
     [](const TestDatabase&) { return QStringLiteral("s.f_id = 3"); }, nullptr},
    {"course and group",
     [](ResultsView& t, const TestDatabase& db) {
         t.Choose(t.bar->course_cb, 2);
         t.Choose(t.bar->group_cb, FirstGroup(db));
     },
     [](const TestDatabase& db) {
         return QStringLiteral("s.kurs = 2 and s.grupa = '%1'").arg(FirstGroup(db));
     },
     [](const TestDatabase& db) { return FirstGroup(db); }},
    {"discipline", [](ResultsView& t, const TestDatabase&) { t.Choose(t.bar->discipline_cb, 5); },
     [](const TestDatabase&) {
         return QStringLiteral(
             "exists (select 1 from test t where t.t_id = r.t_id and t.d_id = 5)");
     },
     nullptr},
    {"test", [](ResultsView& t, const TestDatabase&) { t.Choose(t.bar->test_cb, 7); },
     [](const TestDatabase&) { return QStringLiteral("r.t_id = 7"); }, nullptr},
    {"start of a last name in small letters",
     [](ResultsView& t, const TestDatabase& db) {
         // Lower-case input is checked against an upper-cased condition. The literal is searched
         // case-insensitively, so neither form may appear in the statement.
         t.Type(t.bar->name_e, FirstSurname(db).left(3).toLower());
     },
     [](const TestDatabase& db) {
         return QStringLiteral("upper(s.familiya) starting with upper('%1')")
             .arg(FirstSurname(db).left(3));
     },
     [](const TestDatabase& db) { return FirstSurname(db).left(3).toUpper(); }},
    {"dates",
     [](ResultsView& t, const TestDatabase&) {
         t.Type(t.bar->from_e, "01.10.2024");
         t.Type(t.bar->to_e, "31.10.2024");
     },
     [](const TestDatabase&) {
         return QStringLiteral("r.vrema >= '2024-10-01' and r.vrema < '2024-11-01'");
     },
     [](const TestDatabase&) { return QStringLiteral("2024"); }},
    {"marks",
     [](ResultsView& t, const TestDatabase&) {
         t.Type(t.bar->mark_min_e, "40");
         t.Type(t.bar->mark_max_e, "60,5");
     },
     [](const TestDatabase&) { return QStringLiteral("r.ocinka between 40 and 60.5"); },
     [](const TestDatabase&) { return QStringLiteral("60.5"); }},
};

} // namespace

// Clear starts each case from no filter. The count must equal isql's and lie strictly between zero
// and the total, so the filter really narrows the rows. The statement must carry :FLT_ parameters.
// Last then reads every row to check the row count.
TEST_F(ResultsView, EachFilterShowsAndCountsWhatTheServerHoldsReadingOnlyTheFirstWindow) {
    StartOnResults();
    ShowBar();
    const qint64 all = db.QueryInt("select count(*)" + kFrom);
    EXPECT_EQ(CountLine(), QStringLiteral("%1 results").arg(Grouped(all, ",")));
    for (const FilterCase& c : kFilters) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(bar->clear_btn, Qt::LeftButton);
        c.fill(*this, db);
        Apply();
        ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
        const qint64 expected = db.QueryInt("select count(*)" + kFrom + "where " + c.where(db));
        ASSERT_GT(expected, 0);
        ASSERT_LT(expected, all);
        EXPECT_EQ(CountLine(), QStringLiteral("%1 results").arg(Grouped(expected, ",")));
        // The grid read its window, not the rows under the filter.
        EXPECT_TRUE(Results().Active());
        // The strict bound is min(expected, 200) + 1. With 500 matches at most 200 rows may have
        // been fetched; with 50 matches, at most 50.
        EXPECT_LT(Results().FetchedCount(), std::min<qint64>(expected, 200) + 1);
        EXPECT_TRUE(Statement().contains(":FLT_")) << Statement().toStdString();
        if (c.literal) {
            EXPECT_FALSE(Statement().contains(c.literal(db), Qt::CaseInsensitive))
                << Statement().toStdString();
        }
        // Read to its end, the grid holds as many rows as the server counted.
        Results().Last();
        EXPECT_EQ(Results().RecordCount(), expected);
    }
    // Cleared, the view sends its own statement again.
    QTest::mouseClick(bar->clear_btn, Qt::LeftButton);
    // The cleared bar must restore exactly the lines of the view's own statement.
    EXPECT_EQ(Results().SelectSQL(), ResultatStatements().SelectSQL);
    EXPECT_EQ(CountLine(), QStringLiteral("%1 results").arg(Grouped(all, ",")));
}

// How each bundled language writes the count line: its caption and the
// separators of its digit groups (a no-break space or its narrow form, as
// the locale gives it, never a plain space that a line could break at).
struct LanguageCount {
    const char* language;
    const char* caption; // %1: the number
    // The count may use any one of these; the test accepts the number grouped by any listed
    // separator.
    QStringList separators;
};

const LanguageCount kLanguageCounts[] = {
    {"English", "%1 results", {QStringLiteral(",")}},
    {"Українська", "Результатів: %1", {QStringLiteral("\u00A0"), QStringLiteral("\u202F")}},
    {"Русский", "Результатов: %1", {QStringLiteral("\u00A0"), QStringLiteral("\u202F")}},
};

void PrintTo(const LanguageCount& c, std::ostream* os) {
    *os << c.language;
}

class ResultsInLanguage : public ResultsView, public testing::WithParamInterface<LanguageCount> {};

TEST_P(ResultsInLanguage, CountAndSummaryGroupTheDigitsAsTheLanguageWritesThem) {
    const LanguageCount& c = GetParam();
    StartOnResults(QString::fromUtf8(c.language));
    ShowBar();
    const qint64 all = db.QueryInt("select count(*)" + kFrom);
    ASSERT_GE(all, 100000) << "the demo must hold a number with two groups";
    // The count line must match the caption with the total grouped by one of the language's
    // separators.
    QStringList accepted;
    for (const QString& separator : c.separators)
        accepted << QString::fromUtf8(c.caption).arg(Grouped(all, separator));
    EXPECT_TRUE(accepted.contains(CountLine()))
        << CountLine().toStdString() << " is none of " << accepted.join(" | ").toStdString();

    ChooseFromMenu("summary_act");
    TResultsSummaryWindow* summary = view->Summary();
    ASSERT_TRUE(summary);
    ASSERT_SOON(summary->isVisible());
    // Per faculty the demo's counts pass a thousand: each is grouped too.
    const QStringList counts =
        IsqlLines("select count(*)" + kFrom + "group by f.f_id, f.nazva order by f.nazva, f.f_id");
    // There is one summary row per faculty, in isql's order by name and then key. Each count must
    // reach 1000, so the grouping of its digits is really exercised.
    ASSERT_EQ(summary->summary_table->rowCount(), counts.size());
    for (int r = 0; r < counts.size(); ++r) {
        const qint64 n = counts[r].toLongLong();
        ASSERT_GE(n, 1000);
        QStringList forms;
        for (const QString& separator : c.separators)
            forms << Grouped(n, separator);
        EXPECT_TRUE(forms.contains(summary->summary_table->item(r, 1)->text()))
            << summary->summary_table->item(r, 1)->text().toStdString();
    }
    // What is copied or exported stays a plain number for a spreadsheet.
    EXPECT_TRUE(summary->Text().contains(QStringLiteral("\t%1\t").arg(counts.first())))
        << summary->Text().toStdString();
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

// googletest allows only ASCII letters, digits and underscores in parameter names. The index
// therefore picks an English name, in the order of kLanguageCounts.
INSTANTIATE_TEST_SUITE_P(Languages, ResultsInLanguage, testing::ValuesIn(kLanguageCounts),
                         [](const testing::TestParamInfo<LanguageCount>& info) {
                             return std::string(info.index == 0   ? "English"
                                                : info.index == 1 ? "Ukrainian"
                                                                  : "Russian");
                         });

// Three clicks on one title cycle through ascending, descending, and back to the view's own
// statement with no sort mark. The expected names are isql's first rows in that order, with the
// result key as tie-break in the same direction. Their count is the number of rows the grid held
// when the view opened.
TEST_F(ResultsView, TitleClicksOrderOnTheServerUpDownAndBackToItsOwnOrder) {
    StartOnResults();
    const qint64 all = db.QueryInt("select count(*)" + kFrom);
    const int shown = Results().RecordCount();
    ASSERT_GT(shown, 5);
    const auto expected = [&](const char* direction) {
        QStringList names = IsqlLines(
            QStringLiteral("select first %1 s.familiya%2order by s.familiya %3, r.r_id %3")
                .arg(shown)
                .arg(kFrom)
                .arg(QLatin1String(direction)));
        return names;
    };
    ClickTitle("FAMILIYA");
    EXPECT_EQ(Shown(grid, "FAMILIYA"), expected("asc"));
    EXPECT_EQ(grid->SortMarkField(), Results().FindField("FAMILIYA"));
    EXPECT_LT(Results().FetchedCount(), all) << "ordered by the server, not by reading every row";

    ClickTitle("FAMILIYA");
    EXPECT_EQ(Shown(grid, "FAMILIYA"), expected("desc"));
    EXPECT_EQ(grid->SortMarkField(), Results().FindField("FAMILIYA"));

    ClickTitle("FAMILIYA");
    EXPECT_EQ(Results().SelectSQL(), ResultatStatements().SelectSQL);
    EXPECT_EQ(grid->SortMarkField(), nullptr);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

// The count runs beside the grid: the line says so at once, the grid takes
// keys meanwhile, and the answer of an older filter never reaches the line
// of a newer one, even when it comes first.
TEST_F(ResultsView, ACountRunsBesideTheGridAndAnOvertakenCountNeverShows) {
    StartOnResults();
    ShowBar();
    const QString all = CountLine();
    const qint64 ofFaculty3 = db.QueryInt("select count(*)" + kFrom + "where s.f_id = 3");
    const qint64 ofFaculty5 = db.QueryInt("select count(*)" + kFrom + "where s.f_id = 5");
    // The two faculties must differ in count, or an overtaken answer could not be told from the
    // right one.
    ASSERT_NE(ofFaculty3, ofFaculty5);

    Choose(bar->faculty_cb, 3);
    Apply();
    // Right after Apply the count must still be running and the line must say so; a count finished
    // inside the click would have blocked the window.
    EXPECT_TRUE(view->Counting()) << "the click waited for the count";
    EXPECT_EQ(view->count_lbl->text(), "Counting...");
    // The grid answers while the server counts.
    const int row = Results().RecordNumber();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(Results().RecordNumber(), row + 1);
    // The first count's answer is made to wait in the queue: no event is
    // handled until the second filter is applied.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Applying faculty 5 while the first answer is still queued turns the first count into an
    // older one. The single processEvents lets that queued answer through, and it must not reach
    // the line.
    Choose(bar->faculty_cb, 5);
    Apply();
    QCoreApplication::processEvents();
    EXPECT_NE(view->count_lbl->text(), QStringLiteral("%1 results").arg(Grouped(ofFaculty3, ",")))
        << "the older filter's count showed";
    // Every text the line takes while the second count runs is recorded, so even a brief flash of
    // the older count is caught.
    QStringList seen;
    Soon([&] {
        seen << view->count_lbl->text();
        return !view->Counting();
    });
    seen.removeDuplicates();
    EXPECT_FALSE(seen.contains(QStringLiteral("%1 results").arg(Grouped(ofFaculty3, ","))))
        << seen.join(" / ").toStdString();
    EXPECT_EQ(CountLine(), QStringLiteral("%1 results").arg(Grouped(ofFaculty5, ",")));

    // Esc stops a count; the line says so, and the next count is whole.
    QTest::mouseClick(bar->clear_btn, Qt::LeftButton);
    // Clear starts a new count, which must still be running when Esc reaches the grid.
    ASSERT_TRUE(view->Counting());
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(view->count_lbl->text(), "Count stopped");
    // The pause gives the stopped count's answer time to come back; handling it must leave the
    // stop message in place.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->count_lbl->text(), "Count stopped") << "the stopped count's answer showed";
    // A new Apply counts again from the start and must give the unfiltered total read at the
    // beginning of the test.
    Apply();
    EXPECT_EQ(CountLine(), all);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

// Each title click gives the grid a statement the server answers by walking
// an index in the order asked, not by sorting every result first: its first
// window comes at once however many results there are. The discipline is
// the one exception: it hangs off the test by an outer join, which the
// server cannot start from.
TEST_F(ResultsView, EveryTitleClickIsServedByAnIndexWalk) {
    StartOnResults();
    // Both added columns are needed for the test and discipline titles to exist.
    ChooseFromMenu("test_column_act");
    ChooseFromMenu("discipline_column_act");
    const char* const fields[] = {"NAZVA",     "KURS",   "GRUPA", "FAMILIYA",   "IMYA",
                                  "OTCHESTVO", "OCINKA", "VREMA", "TEST_NAZVA", "DISC_NAZVA"};
    for (const char* field : fields) {
        // Two clicks per field give ascending, then descending order. Each time the statement is
        // sent to isql with planonly, which returns the server's plan without running the query. A
        // SORT in the plan means the server would sort every result before giving the first row.
        for (const char* direction : {"ascending", "descending"}) {
            SCOPED_TRACE(std::string(field) + " " + direction);
            ClickTitle(field);
            ASSERT_EQ(Results().SelectSQL().join('\n').contains("ORDER BY"), true);
            const QString plan = db.Isql("set planonly on;\n" + Statement() + ";\n").simplified();
            ASSERT_TRUE(plan.startsWith("PLAN")) << plan.toStdString();
            if (QLatin1String(field) == QLatin1String("DISC_NAZVA"))
                EXPECT_TRUE(plan.startsWith("PLAN SORT")) << plan.toStdString();
            else
                EXPECT_FALSE(plan.contains("SORT")) << plan.toStdString();
            EXPECT_TRUE(Results().Active());
            EXPECT_GT(Results().RecordCount(), 0);
        }
        // This third click returns the field to no order, so the next field starts from the view's
        // own statement.
        ClickTitle(field); // back to the server's own order
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(ResultsView, TheTestAndDisciplineColumnsShowTheResultsTestAndAreRemembered) {
    StartOnResults();
    ChooseFromMenu("test_column_act");
    ChooseFromMenu("discipline_column_act");
    ASSERT_GE(ColumnOf("TEST_NAZVA"), 0);
    ASSERT_GE(ColumnOf("DISC_NAZVA"), 0);
    EXPECT_EQ(grid->Columns()[ColumnOf("TEST_NAZVA")].Title(), "Test");
    // Ordering by time gives a fixed row order that isql can repeat, with the result key as
    // tie-break.
    ClickTitle("VREMA");
    const int shown = Results().RecordCount();
    const QStringList rows = IsqlLines(
        QStringLiteral("select first %1 t.nazva || ' / ' || d.nazva%2join test t on t.t_id = "
                       "r.t_id join disciplina d on d.d_id = t.d_id order by r.vrema, r.r_id")
            .arg(shown)
            .arg(kFrom));
    QStringList seen;
    const QStringList tests = Shown(grid, "TEST_NAZVA");
    const QStringList disciplines = Shown(grid, "DISC_NAZVA");
    // Both lists come from the same grid rows, so index i of each describes the same result.
    for (int i = 0; i < tests.size(); ++i)
        seen << tests[i] + " / " + disciplines[i];
    EXPECT_EQ(seen, rows);
    // The column choice must be written to options.ini under [Results_View], while the program's
    // own sections stay.
    const QStringList options = OptionsLines();
    const qsizetype section = options.indexOf("[Results_View]");
    ASSERT_GE(section, 0) << options.join('\n').toStdString();
    EXPECT_TRUE(options.mid(section).contains("Test_Column=1"));
    EXPECT_TRUE(options.mid(section).contains("Discipline_Column=1"));
    EXPECT_TRUE(options.contains("[DataBase]")) << "the program's own sections stay";

    // Taken away, the view is its own again.
    ChooseFromMenu("test_column_act");
    ChooseFromMenu("discipline_column_act");
    // The earlier VREMA click left ascending order. These two clicks move it to descending and
    // then to no order, so the statement can again be the view's own.
    ClickTitle("VREMA");
    ClickTitle("VREMA");
    EXPECT_EQ(ColumnOf("TEST_NAZVA"), -1);
    EXPECT_EQ(Results().SelectSQL(), ResultatStatements().SelectSQL);
    EXPECT_TRUE(OptionsLines().contains("Test_Column=0"));
}

TEST_F(ResultsView, SummaryByFacultyAndHistogramAreTheServersFigures) {
    StartOnResults();
    ShowBar();
    // With the lowest mark at 20, every summary figure, histogram bin and exported line must match
    // isql over the same filter.
    Type(bar->mark_min_e, "20");
    Apply();
    ChooseFromMenu("summary_act");
    TResultsSummaryWindow* summary = view->Summary();
    ASSERT_TRUE(summary);
    ASSERT_SOON(summary->isVisible());
    const QStringList expected = IsqlLines(
        "select f.nazva || '|' || count(*) || '|' || avg(r.ocinka) || '|' || min(r.ocinka) || "
        "'|' || max(r.ocinka)" +
        kFrom + "where r.ocinka >= 20 group by f.f_id, f.nazva order by f.nazva, f.f_id");
    ASSERT_EQ(summary->summary_table->rowCount(), expected.size());
    for (int r = 0; r < expected.size(); ++r) {
        const QStringList f = expected[r].split('|');
        ASSERT_EQ(f.size(), 5);
        EXPECT_EQ(summary->summary_table->item(r, 0)->text(), f[0]);
        EXPECT_EQ(summary->summary_table->item(r, 1)->text(), Grouped(f[1].toLongLong(), ","));
        // The average is compared within 0.005; the lowest and highest marks must match exactly as
        // doubles.
        EXPECT_NEAR(summary->summary_table->item(r, 2)->text().toDouble(), f[2].toDouble(), 0.005);
        EXPECT_DOUBLE_EQ(summary->summary_table->item(r, 3)->text().toDouble(), f[3].toDouble());
        EXPECT_DOUBLE_EQ(summary->summary_table->item(r, 4)->text().toDouble(), f[4].toDouble());
    }
    for (int b = 0; b < kHistogramBins; ++b) {
        // Bin b holds marks from b*10 up to below b*10+10, and the last bin also takes its upper
        // end, up to 100. For example, bin 3 covers 30 up to below 40.
        const QString upper = b == kHistogramBins - 1
                                  ? QStringLiteral("r.ocinka <= 100")
                                  : QStringLiteral("r.ocinka < %1").arg(b * 10 + 10);
        EXPECT_EQ(summary->histogram->Counts()[b],
                  db.QueryInt(QStringLiteral("select count(*)%1where r.ocinka >= 20 and "
                                             "r.ocinka >= %2 and %3")
                                  .arg(kFrom)
                                  .arg(b * 10)
                                  .arg(upper)))
            << "bin " << b;
    }
    // Grouped by course: as many rows as courses hold such results, and the
    // same histogram, whether it comes with the groups or from a read of its
    // own (by test, which joins the tests the filter does not).
    const auto histogram = summary->histogram->Counts();
    summary->by_cb->setFocus();
    for (const int by : {4, 1}) {
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // signal is emitted by hand to run the regrouping.
        summary->by_cb->setCurrentIndex(by);
        emit summary->by_cb->activated(by);
        EXPECT_EQ(summary->histogram->Counts(), histogram) << "grouped by " << by;
    }
    // After the last choice, index 1, the rows must number the distinct courses that hold such
    // results.
    EXPECT_EQ(summary->summary_table->rowCount(),
              db.QueryInt("select count(distinct s.kurs)" + kFrom + "where r.ocinka >= 20"));

    // Exported and saved as the user names the files.
    const QString csv = folder.FilePath("summary.csv");
    // The next modal must be a file dialog. It is given the target path and accepted, as a user
    // naming the file would.
    dialogs.onModal = [csv](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_TRUE(files);
        files->selectFile(csv);
        dialog.accept();
    };
    QTest::mouseClick(summary->csv_btn, Qt::LeftButton);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The export is read back split on CRLF line ends; the header and the first bin's line are
    // checked.
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    EXPECT_EQ(lines.first(), "Year,Results,Average,Lowest,Highest");
    EXPECT_TRUE(lines.contains(QStringLiteral("0-10,%1").arg(summary->histogram->Counts()[0])));
    const QString png = folder.FilePath("histogram.png");
    dialogs.onModal = [png](QDialog& dialog) {
        qobject_cast<QFileDialog*>(&dialog)->selectFile(png);
        dialog.accept();
    };
    QTest::mouseClick(summary->png_btn, Qt::LeftButton);
    // The PNG must load as an image from the chosen path.
    QImage saved(png);
    EXPECT_FALSE(saved.isNull());
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

namespace {

// One bad entry: what to type, the bar's label that must show the message, the message text, and
// the field whose typed text must be kept. The label and field are pointers to members of the
// filter bar, resolved on the fixture's bar when the case runs.
struct BadInput {
    const char* name;
    std::function<void(ResultsView&)> fill;
    QLabel* TResultsFilterBar::*message;
    const char* text;
    QLineEdit* TResultsFilterBar::*kept;
    const char* typed;
};

// The cases are a reversed date range, an impossible date, reversed marks, text a number
// conversion may read (nan, inf, 1e1) or cannot read, and a name with a character the database
// cannot hold.
const BadInput kBadInputs[] = {
    {"end before start",
     [](ResultsView& t) {
         t.Type(t.bar->from_e, "15.03.2025");
         t.Type(t.bar->to_e, "14.03.2025");
     },
     &TResultsFilterBar::dates_err_lbl, "The end date is before the start date",
     &TResultsFilterBar::to_e, "14.03.2025"},
    {"no such date", [](ResultsView& t) { t.Type(t.bar->from_e, "31.02.2025"); },
     &TResultsFilterBar::dates_err_lbl, "Type dates as dd.mm.yyyy", &TResultsFilterBar::from_e,
     "31.02.2025"},
    {"marks out of order",
     [](ResultsView& t) {
         t.Type(t.bar->mark_min_e, "70");
         t.Type(t.bar->mark_max_e, "30");
     },
     &TResultsFilterBar::marks_err_lbl, "The highest mark is below the lowest",
     &TResultsFilterBar::mark_max_e, "30"},
    // What a number conversion takes but a user never means by a mark.
    {"not a number", [](ResultsView& t) { t.Type(t.bar->mark_min_e, "nan"); },
     &TResultsFilterBar::marks_err_lbl, "Type marks as numbers", &TResultsFilterBar::mark_min_e,
     "nan"},
    {"infinite", [](ResultsView& t) { t.Type(t.bar->mark_max_e, "inf"); },
     &TResultsFilterBar::marks_err_lbl, "Type marks as numbers", &TResultsFilterBar::mark_max_e,
     "inf"},
    {"exponent", [](ResultsView& t) { t.Type(t.bar->mark_min_e, "1e1"); },
     &TResultsFilterBar::marks_err_lbl, "Type marks as numbers", &TResultsFilterBar::mark_min_e,
     "1e1"},
    {"letters", [](ResultsView& t) { t.Type(t.bar->mark_min_e, "abc"); },
     &TResultsFilterBar::marks_err_lbl, "Type marks as numbers", &TResultsFilterBar::mark_min_e,
     "abc"},
    {"letters the database cannot hold",
     [](ResultsView& t) { t.Type(t.bar->name_e, QString::fromUtf8("Ко\u5F20")); },
     &TResultsFilterBar::name_err_lbl, "The database cannot hold these letters",
     &TResultsFilterBar::name_e, "Ко\u5F20"},
};

} // namespace

// The Show menu's filter-bar item must be checked when the bar shows and unchecked when the key
// hides it. It must be disabled once another view is shown.
TEST_F(ResultsView, TheShowMenuItemShowsTheBarInTheResultsViewOnly) {
    StartOnResults();
    QMenu* show = main_frm->show_mnu;
    QAction* item = main_frm->results_filter_mnu;
    // Opens the Show menu by clicking its title in the menu bar, then clicks the item, waiting
    // first for the menu to appear and then for it to close.
    const auto clickInShowMenu = [&](QAction* action) {
        QMenuBar* menus = main_frm->menuBar();
        QTest::mouseClick(menus, Qt::LeftButton, {},
                          menus->actionGeometry(show->menuAction()).center());
        ASSERT_SOON(show->isVisible());
        QTest::mouseClick(show, Qt::LeftButton, {}, show->actionGeometry(action).center());
        ASSERT_SOON(!show->isVisible());
    };
    EXPECT_EQ(item->text(), "Filter bar");
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
    clickInShowMenu(item);
    ASSERT_SOON(bar->isVisible());
    EXPECT_TRUE(item->isChecked());
    // The key hides it again, and the menu's mark follows. (The offscreen
    // platform does not give the window back its activation after a menu.)
    main_frm->activateWindow();
    ASSERT_SOON(main_frm->isActiveWindow());
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_SOON(!bar->isVisible());
    EXPECT_FALSE(item->isChecked());
    // Switching to the students view leaves the results view, where the item no longer applies.
    clickInShowMenu(main_frm->students_mnu);
    ASSERT_SOON(main_frm->student_db->isVisible());
    EXPECT_FALSE(item->isEnabled()) << "the bar belongs to the results view";
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(ResultsView, BadInputIsToldBesideItsFieldAndNothingIsSentOrLost) {
    StartOnResults();
    ShowBar();
    // A filter on faculty 2 is applied first; its statement and count are kept as the reference.
    Choose(bar->faculty_cb, 2);
    Apply();
    const QStringList applied = Results().SelectSQL();
    const QString count = CountLine();
    for (const BadInput& c : kBadInputs) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same applied faculty filter, so the statement and count after
        // a refused Apply can be compared with the reference.
        QTest::mouseClick(bar->clear_btn, Qt::LeftButton);
        Choose(bar->faculty_cb, 2);
        Apply();
        c.fill(*this);
        Apply();
        // The member pointers pick this case's label and field from the live bar.
        QLabel* message = bar->*(c.message);
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(message->text(), c.text);
        EXPECT_EQ((bar->*(c.kept))->text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(bar->faculty_cb->currentData(), QVariant(2)) << "the other fields stay";
        EXPECT_EQ(Results().SelectSQL(), applied) << "nothing was sent";
        EXPECT_EQ(CountLine(), count);
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    }
    // Put right, the message goes and the filter applies.
    QTest::mouseClick(bar->clear_btn, Qt::LeftButton);
    EXPECT_FALSE(bar->dates_err_lbl->isVisible());
    EXPECT_FALSE(bar->name_err_lbl->isVisible());
}

TEST_F(ResultsView, EscStopsALongReadToTheLastRowAndKeepsTheRowsRead) {
    StartOnResults();
    const qint64 all = db.QueryInt("select count(*)" + kFrom);
    const int window = Results().FetchedCount();
    QElapsedTimer sinceEsc;
    qint64 stoppedAfter = -1;
    bool progressShown = false;
    // Esc goes where the user's key goes: to the progress box once it shows.
    QTimer::singleShot(350, grid, [&] {
        auto* box = main_frm->findChild<QProgressDialog*>(kCancellableProgressName);
        progressShown = box && box->isVisible();
        sinceEsc.start();
        QTest::keyClick(progressShown ? static_cast<QWidget*>(box) : grid, Qt::Key_Escape);
    });
    grid->setFocus();
    // Ctrl+End starts the read to the last row, and this call returns only once the read has
    // ended. A started sinceEsc therefore means Esc came during the read.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    if (sinceEsc.isValid())
        stoppedAfter = sinceEsc.elapsed();
    ASSERT_TRUE(sinceEsc.isValid()) << "the read ended before Esc; make it longer";
    EXPECT_TRUE(progressShown);
    // Less than 2000 ms may pass from Esc to the end of the read.
    EXPECT_LT(stoppedAfter, 2000);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    const int read = Results().FetchedCount();
    // More than the first window but fewer than all rows were fetched, so the read had progressed,
    // was stopped, and kept its rows.
    EXPECT_GT(read, window);
    EXPECT_LT(read, all);
    EXPECT_FALSE(Results().AtEnd()) << "the move to the last row did not happen";
    // The connection goes on: the next statement is not cancelled.
    ChooseFromMenu("filter_bar_act");
    ASSERT_SOON(bar->isVisible());
    EXPECT_EQ(CountLine().toStdString(),
              QStringLiteral("%1 results").arg(Grouped(all, ",")).toStdString());
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

// Esc during a summary gives the window back at once, however long the
// server would still sort for its GROUP BY, and the views' connection goes
// on as before: the next view switch reads, and the next summary is whole.
TEST_F(ResultsView, EscDuringASummaryReturnsAtOnceAndTheViewsGoOn) {
    // Started in Ukrainian; only visibility and row counts are checked, so the captions' language
    // does not affect the checks.
    StartOnResults(QStringLiteral("Українська"));
    QElapsedTimer whole;
    whole.start();
    ChooseFromMenu("summary_act");
    const qint64 wholeMs = whole.elapsed();
    TResultsSummaryWindow* summary = view->Summary();
    ASSERT_TRUE(summary);
    ASSERT_SOON(summary->isVisible());
    ASSERT_FALSE(summary->stopped_lbl->isVisible());
    const int groups = summary->summary_table->rowCount();
    ASSERT_GT(groups, 0);
    // If a whole summary took 300 ms or less, the 60 ms timer below could miss it, so the test
    // stops here instead.
    ASSERT_GT(wholeMs, 300) << "the summary ends before Esc could stop it; make it longer";

    QElapsedTimer sinceEsc;
    // The timer is armed before the regrouping starts and fires inside it. It sends Esc to the
    // progress box if shown, and otherwise to the summary window.
    QTimer::singleShot(60, summary, [&] {
        auto* box = summary->findChild<QProgressDialog*>(kCancellableProgressName);
        sinceEsc.start();
        QTest::keyClick(box && box->isVisible() ? static_cast<QWidget*>(box) : summary,
                        Qt::Key_Escape);
    });
    summary->by_cb->setFocus();
    // Emitted by hand, since setFocus alone chooses nothing. Index 0 reruns the summary, and the
    // call returns when the summary ends or is stopped.
    emit summary->by_cb->activated(0);
    ASSERT_TRUE(sinceEsc.isValid()) << "the summary ended before Esc";
    const qint64 stoppedAfter = sinceEsc.elapsed();
    // Less than 200 ms may pass from Esc to the return, compared with the whole run measured
    // above.
    EXPECT_LT(stoppedAfter, 200) << "a whole summary takes " << wholeMs << " ms";
    EXPECT_TRUE(summary->stopped_lbl->isVisible());
    EXPECT_EQ(summary->summary_table->rowCount(), groups) << "what was shown stays";
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();

    // The views read on their own connection as before.
    summary->close();
    main_frm->activateWindow();
    QMenuBar* menus = main_frm->menuBar();
    QTest::mouseClick(menus, Qt::LeftButton, {},
                      menus->actionGeometry(main_frm->show_mnu->menuAction()).center());
    ASSERT_SOON(main_frm->show_mnu->isVisible());
    QTest::mouseClick(main_frm->show_mnu, Qt::LeftButton, {},
                      main_frm->show_mnu->actionGeometry(main_frm->students_mnu).center());
    ASSERT_SOON(main_frm->student_db->isVisible());
    EXPECT_TRUE(main_frm->student_db->DataLink().Active());
    EXPECT_GT(main_frm->student_dataset->RecordCount(), 0);
    ShowResultsFromTheMenu();
    EXPECT_TRUE(grid->DataLink().Active());
    EXPECT_GT(Results().RecordCount(), 0);
    // And the summary attaches afresh and is whole.
    ChooseFromMenu("summary_act");
    ASSERT_SOON(summary->isVisible());
    EXPECT_FALSE(summary->stopped_lbl->isVisible());
    EXPECT_EQ(summary->summary_table->rowCount(), groups);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

namespace {

// The alphabet the administrator reads names in: the Ukrainian letters with
// the Russian ones in their places (Ё after Е; Ъ, Ы and Э among Ш to Ю).
// Letter case does not count; blanks, hyphens and apostrophes come before
// every letter.
int AlphabetPlace(QChar ch) {
    // Each listed letter maps to 1000 plus its place: А is 1000, Є is 1008, І is 1012. Any other
    // character below code 1000 keeps its own code (blank 32, apostrophe 39, hyphen 45), and all
    // others become 999. Every unlisted character therefore comes before every listed letter.
    static const QString kAlphabet = QStringLiteral("АБВГҐДЕЁЄЖЗИІЇЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
    const qsizetype at = kAlphabet.indexOf(ch.toUpper());
    return at >= 0 ? 1000 + int(at) : int(ch.unicode() < 1000 ? ch.unicode() : 999);
}

// Compares place by place over the shorter length. When all places agree the shorter name comes
// first, so "Анна" precedes "Анна-Марія".
bool AlphabeticallyBefore(const QString& a, const QString& b) {
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (AlphabetPlace(a[i]) != AlphabetPlace(b[i]))
            return AlphabetPlace(a[i]) < AlphabetPlace(b[i]);
    return a.size() < b.size();
}

QStringList Alphabetical(QStringList names) {
    // The sort is stable, so names that compare equal, such as names differing only in case, keep
    // isql's order.
    std::stable_sort(names.begin(), names.end(), AlphabeticallyBefore);
    return names;
}

class ResultsInAlphabet : public ResultsView, public testing::WithParamInterface<const char*> {};

TEST_P(ResultsInAlphabet, SortsListsAndSummaryFollowTheAlphabet) {
    // The expected order is built here from isql's distinct names rather than from the server's
    // collation. At least one name must start with Є, so that byte order and alphabet disagree.
    StartOnResults(QString::fromUtf8(GetParam()));
    // The demo's first names begin with Є and І too, which the bytes of
    // WIN1251 put before А.
    const QStringList firstNames =
        Alphabetical(IsqlLines("select distinct s.imya" + kFrom + "where s.imya is not null"));
    ASSERT_TRUE(std::any_of(firstNames.begin(), firstNames.end(),
                            [](const QString& n) { return n.startsWith(QChar(u'Є')); }));
    ClickTitle("IMYA");
    QStringList shown = Shown(grid, "IMYA");
    ASSERT_FALSE(shown.isEmpty());
    // In ascending order, the first shown name must start with А and equal the alphabet's first,
    // and the shown window must itself be in alphabetical order.
    EXPECT_TRUE(shown.first().startsWith(QChar(u'А'))) << shown.first().toStdString();
    EXPECT_EQ(shown.first(), firstNames.first());
    EXPECT_EQ(Alphabetical(shown), shown);
    ClickTitle("IMYA");
    shown = Shown(grid, "IMYA");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), firstNames.last());
    // In descending order, the window read backwards must be in alphabetical order.
    QStringList backwards = shown;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(Alphabetical(backwards), backwards);

    // The faculty list of the filter bar and the summary's faculties.
    const QStringList faculties = Alphabetical(IsqlLines("select nazva from fakultet"));
    ASSERT_GE(faculties.size(), 3);
    ShowBar();
    QStringList listed;
    // Entries without item data are left out; only entries carrying data are compared.
    for (int i = 0; i < bar->faculty_cb->count(); ++i)
        if (bar->faculty_cb->itemData(i).isValid())
            listed << bar->faculty_cb->itemText(i);
    EXPECT_EQ(listed, faculties);
    ChooseFromMenu("summary_act");
    TResultsSummaryWindow* summary = view->Summary();
    ASSERT_TRUE(summary);
    ASSERT_SOON(summary->isVisible());
    QStringList grouped;
    for (int r = 0; r < summary->summary_table->rowCount(); ++r)
        grouped << summary->summary_table->item(r, 0)->text();
    EXPECT_EQ(grouped, faculties);
    // "Географічний" before "Історичний", "Економічний" before "Історичний".
    EXPECT_LT(grouped.indexOf(QStringLiteral("Географічний факультет")),
              grouped.indexOf(QStringLiteral("Історичний факультет")));

    // The assignment editor's faculties, in the disciplines view.
    summary->close();
    main_frm->activateWindow();
    QMenuBar* menus = main_frm->menuBar();
    QTest::mouseClick(menus, Qt::LeftButton, {},
                      menus->actionGeometry(main_frm->show_mnu->menuAction()).center());
    ASSERT_SOON(main_frm->show_mnu->isVisible());
    QTest::mouseClick(main_frm->show_mnu, Qt::LeftButton, {},
                      main_frm->show_mnu->actionGeometry(main_frm->disciplines_mnu).center());
    ASSERT_SOON(main_frm->d_faculty_lb->isVisible());
    // The items are compared after trimming, so blanks around an item's text do not count.
    QStringList assigned = main_frm->d_faculty_lb->Items();
    for (QString& f : assigned)
        f = f.trimmed();
    EXPECT_EQ(assigned, faculties);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

// googletest parameter names must be plain ASCII, so the index picks the English name.
INSTANTIATE_TEST_SUITE_P(Languages, ResultsInAlphabet, testing::Values("Українська", "Русский"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Ukrainian" : "Russian");
                         });

// A last name with an apostrophe is found however the apostrophe is typed
// and stored (' or ’), in any letter case; other names are not.
TEST_F(ResultsView, TheNameFilterTakesEitherApostropheAndAnyCase) {
    // Adds three students with keys above 900000, each given one result on the lowest test with
    // mark 50. Two have an apostrophe in the last name, stored once as ' and once as ’; the third
    // has none. All of them are deleted at the end.
    db.Isql("insert into student values (900001, 'Мар''яненко', 'Анна', null, 1, 1, 'А-1');"
            "insert into student values (900002, 'Мар’янчук', 'Ірина', null, 1, 1, 'А-1');"
            "insert into student values (900003, 'Марченко', 'Ігор', null, 1, 1, 'А-1');"
            "insert into resultat select s_id, s_id, (select min(t_id) from "
            "test), 50, current_timestamp from student where s_id > 900000;"
            "commit;");
    StartOnResults();
    ShowBar();
    // Each case gives the typed text and the last names it must find, with lower or upper case and
    // ', ’ or ‘ as the typed apostrophe.
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        {"мар'я", {QStringLiteral("Мар'яненко"), QStringLiteral("Мар’янчук")}},
        {"МАР’ЯН", {QStringLiteral("Мар'яненко"), QStringLiteral("Мар’янчук")}},
        {"мар‘янч", {QStringLiteral("Мар’янчук")}},
        {"Мар'яне", {QStringLiteral("Мар'яненко")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::mouseClick(bar->clear_btn, Qt::LeftButton);
        Type(bar->name_e, QString::fromUtf8(c.typed));
        Apply();
        ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
        // Reads every row so the whole filtered set is in the grid; repeated names are merged
        // before comparing.
        Results().Last();
        QStringList names = Shown(grid, "FAMILIYA");
        names.removeDuplicates();
        names.sort();
        QStringList expected = c.found;
        expected.sort();
        EXPECT_EQ(names, expected);
        // The count equals the number of students found, since each has one result; at these sizes
        // the count has no separator.
        EXPECT_EQ(CountLine(), QStringLiteral("%1 results").arg(c.found.size()));
    }
    // Removes the added results before their students.
    db.Isql("delete from resultat where s_id > 900000; delete from student where s_id > 900000;"
            "commit;");
}

} // namespace
