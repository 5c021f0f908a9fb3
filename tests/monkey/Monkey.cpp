#include "tests/monkey/Monkey.h"

#include "tests/monkey/ImportFile.h"
#include "tests/monkey/ShadowModel.h"
#include "tests/reliability/Sitting.h"

#include "app/conflict/ConflictDialog.h"
#include "app/import/StudentImportWindow.h"
#include "app/results/ResultsFilterBar.h"
#include "app/results/ResultsView.h"
#include "base/Exception.h"
#include "controls/DBGridActions.h"
#include "fib/FIBTypes.h"
#include "settings/options_unit.h"
#include "ui/CheckListBox.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <random>

namespace veltor::test::monkey {

namespace {

// What a refusal may say: the server's and the fields' own words for input
// they do not take and for another user in the way. Anything else shown as
// an error is a fault of the program.
const char* const kRefusals[] = {
    "cannot be stored",                   // a character outside the code page
    "is not a valid",                     // a number column given letters
    "lock conflict",                      // another user holds the row
    "deadlock",                           //
    "update conflicts",                   //
    "changed or deleted by another user", // the row moved or went
    "FOREIGN KEY",                        // a row others still point at
    "PRIMARY or UNIQUE KEY",              // a key the table already holds
    "must have a value",                  // a required field left empty
    "validation error",                   // a NOT NULL column left empty
    "out of range",                       // a number too large
    "numeric overflow",                   //
    "string right truncation",            //
    "Token unknown",                      // a course mark without a discipline
};

bool IsRefusal(const QString& text) {
    for (const char* r : kRefusals)
        if (text.contains(QLatin1String(r), Qt::CaseInsensitive))
            return true;
    return false;
}

// The grid's key table, Ctrl variants included, and the navigator's Refresh
// that F5 stands for.
const char* const kGridKeys[] = {
    "Up",     "Down",     "PageUp",     "PageDown",     "CtrlHome", "CtrlEnd",   "Tab",  "BackTab",
    "F2",     "Enter",    "Esc",        "Insert",       "Left",     "Right",     "Home", "End",
    "CtrlUp", "CtrlDown", "CtrlPageUp", "CtrlPageDown", "CtrlLeft", "CtrlRight", "F5"};

// What a user presses while the cell editor is open: the keys the grid
// takes from it, and those the editor keeps.
const char* const kEditorKeys[] = {"Home",     "End",     "Esc",       "Left",     "Right",
                                   "Enter",    "Tab",     "BackTab",   "Up",       "Down",
                                   "CtrlHome", "CtrlEnd", "ShiftHome", "ShiftEnd", "F2"};

bool KeyOfName(const QString& name, int& key, Qt::KeyboardModifiers& mods) {
    static const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{"Up", Qt::Key_Up, {}},
                {"Down", Qt::Key_Down, {}},
                {"PageUp", Qt::Key_PageUp, {}},
                {"PageDown", Qt::Key_PageDown, {}},
                {"CtrlHome", Qt::Key_Home, Qt::ControlModifier},
                {"CtrlEnd", Qt::Key_End, Qt::ControlModifier},
                {"Tab", Qt::Key_Tab, {}},
                {"BackTab", Qt::Key_Backtab, Qt::ShiftModifier},
                {"F2", Qt::Key_F2, {}},
                {"Enter", Qt::Key_Return, {}},
                {"Esc", Qt::Key_Escape, {}},
                {"Insert", Qt::Key_Insert, {}},
                {"Left", Qt::Key_Left, {}},
                {"Right", Qt::Key_Right, {}},
                {"Home", Qt::Key_Home, {}},
                {"End", Qt::Key_End, {}},
                {"CtrlUp", Qt::Key_Up, Qt::ControlModifier},
                {"CtrlDown", Qt::Key_Down, Qt::ControlModifier},
                {"CtrlPageUp", Qt::Key_PageUp, Qt::ControlModifier},
                {"CtrlPageDown", Qt::Key_PageDown, Qt::ControlModifier},
                {"CtrlLeft", Qt::Key_Left, Qt::ControlModifier},
                {"CtrlRight", Qt::Key_Right, Qt::ControlModifier},
                {"F5", Qt::Key_F5, {}},
                {"ShiftHome", Qt::Key_Home, Qt::ShiftModifier},
                {"ShiftEnd", Qt::Key_End, Qt::ShiftModifier}};
    for (const auto& k : keys)
        if (name == QLatin1String(k.name)) {
            key = k.key;
            mods = k.mods;
            return true;
        }
    return false;
}

const char* const kButtons[] = {"First",  "Prior", "Next", "Last",   "Insert",
                                "Delete", "Edit",  "Post", "Cancel", "Refresh"};

int ButtonOfName(const QString& name) {
    for (int i = 0; i < 10; ++i)
        if (name == QLatin1String(kButtons[i]))
            return i;
    return -1;
}

Value FieldValue(const TField& f) {
    return f.IsNull() ? Value() : Value(f.AsString());
}

// The record the dataset holds now, by column.
Row RowOf(const TDataSet& ds) {
    Row row;
    for (TField* f : ds.FieldList())
        if (f->FieldKind() == fkData)
            row[f->FieldName()] = FieldValue(*f);
    return row;
}

long long KeyIn(const Row& row, Table t) {
    const auto it = row.find(QString::fromLatin1(ShapeOf(t).key));
    return it != row.end() && it->second ? it->second->toLongLong() : 0;
}

QString Quoted(const QString& text) {
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// One dataset the user edits, with what the monkey saw of it.
struct Tracked {
    TpFIBDataSet* ds = nullptr;
    TDBGrid* grid = nullptr;
    Table table = tFaculty;
    long long openedAt = 0;    // the model's sequence when it read its rows
    Row asRead;                // the record when editing began
    bool editSeen = false;     // the edit under way told its start
    bool startUnknown = false; // posting an edit whose start was not told: the
                               // values it began from are the program's own
    std::set<QString> changed;
    Row typed; // the record as posted
    TDataSetState postState = stBrowse;
    Value masterKey;
    long long deleteKey = 0;
    // What the user typed into the cell editor and it still holds: the field
    // and the text (whether it is the field's own text already), and the
    // texts the editor wrote into fields during the current action.
    std::optional<std::pair<QString, QString>> pending;
    bool pendingIsFieldText = false;
    std::map<QString, QString> written;
    // The row as the model held it when the post began: a colleague's value
    // the post then writes over must have been shown in the conflict dialog.
    Row beforePost;
};

// ---------------------------------------------------------------------------
// One run: a fresh database, the real program, the model.

class Session : public Sitting {
public:
    Session() : Sitting(TestData::Fixture) {}
    // The server was restarted and no commit has gone through since: the
    // journal owes what the user posted before.
    bool Lost() const { return lost_; }
    ~Session() override { Unhook(); }
    void TestBody() override {}

    bool Begin();
    void Perform(const Action& a);
    Outcome& Result() { return outcome_; }
    bool Failed() const { return outcome_.failed; }
    const ShadowModel& Model() const { return *model_; }
    // A column of a row the user is editing and has changed (or is typing
    // into), for the second program to change too: table, key, column.
    std::optional<std::tuple<Table, long long, QString>> EditedCell(size_t pick) const;

    TDBGrid* Grid(int i) const {
        TDBGrid* grids[] = {main_frm->faculty_db, main_frm->student_db, main_frm->discipline_grid,
                            main_frm->d_test_grid, main_frm->resultat_grid};
        return i >= 0 && i < 5 ? grids[i] : nullptr;
    }
    TsDBNavigator* Navigator(int i) const {
        TsDBNavigator* navs[] = {main_frm->faculty_navigator, main_frm->student_navigator,
                                 main_frm->discipline_navigator, main_frm->test_navigator,
                                 main_frm->resultat_navigator};
        return i >= 0 && i < 5 ? navs[i] : nullptr;
    }

private:
    void Fail(const QString& category, const QString& details) {
        if (outcome_.failed)
            return;
        outcome_.failed = true;
        outcome_.category = category;
        outcome_.details = details;
    }
    void Hook(Tracked& t);
    void Unhook();
    bool Touched(const Tracked& t) const;
    bool CancelAllowed() const;
    void FocusGrid(TDBGrid* grid);
    void SelectColumn(TDBGrid* grid, int column);
    void PerformUser(const Action& a);
    void ToggleCourse(const Action& a);
    void PerformOther(const Action& a);
    // The keys in the cell editor and the mouse's actions beyond a click.
    void PerformInGrid(const Action& a);
    void PerformMenu(TDBGrid* grid, const Action& a,
                     const QString& exportPath = QStringLiteral("monkey-export.csv"));
    void PerformImport(const Action& a);
    void PerformRestart();
    void PerformFilter(const Action& a);
    // The results the model counts under a filter: each result whose student
    // and faculty are there (the view joins them), by the model's rows now.
    long long ExpectedCount(const QVariant& faculty, const QVariant& discipline,
                            std::optional<double> low, std::optional<double> high,
                            const QString& name) const;
    // The students grid's rows exported through its context menu to path,
    // when the view shows them and nothing is being typed.
    bool ExportStudents(const QString& path);
    // Compares what the import committed with the rows of its file and
    // tells the model.
    void CheckImported(const struct ImportPlan& plan, int written);
    void CheckMessages(const Action& a);
    void CheckTyped(const Action& a);
    void CheckDatabase();
    void CheckGrids();
    // The conflict dialog of a post: checked against the model, answered
    // by a choice the action's line decides, so that a replay answers alike.
    void AnswerConflict(TConflictDialog& dialog);
    void OnModal(QDialog& dialog);

    std::unique_ptr<ShadowModel> model_;
    Tracked* posting_ = nullptr;
    int conflictsInAction_ = 0;
    std::array<Tracked, 4> tracked_;
    const Action* current_ = nullptr;
    bool committed_ = false;
    bool lost_ = false;
    int lostErrors_ = 0; // since the last restart
    // The results table, read once: nobody changes it during a run (a
    // student or test with results cannot be deleted).
    struct StoredResult {
        long long student = 0, test = 0;
        std::optional<double> mark;
    };
    std::vector<StoredResult> results_;
    Outcome outcome_;
};

bool Session::Begin() {
    model_ = std::make_unique<ShadowModel>(ReadDatabase(*db));
    TpFIBDataSet* sets[] = {main_frm->faculty_dataset, main_frm->student_dataset,
                            main_frm->discipline_dataset, main_frm->test_dataset};
    TDBGrid* grids[] = {main_frm->faculty_db, main_frm->student_db, main_frm->discipline_grid,
                        main_frm->d_test_grid};
    for (int i = 0; i < 4; ++i) {
        tracked_[i].ds = sets[i];
        tracked_[i].grid = grids[i];
        tracked_[i].table = static_cast<Table>(i);
        Hook(tracked_[i]);
    }
    main_frm->DataBase->AfterEndTransaction = [this](TFIBTransaction* tr, TTransactionAction action,
                                                     bool) {
        if (tr != main_frm->Transaction)
            return;
        if (action == TACommit || action == TACommitRetaining) {
            model_->Commit();
            committed_ = true;
        } else if (!lost_ && !(model_->Now() == model_->Committed())) {
            // (After a restart the server has rolled back already; the
            // journal sends the posts again.)
            Fail(QStringLiteral("posted changes rolled back"),
                 model_->Committed().Differences(model_->Now()).join('\n'));
        }
    };
    for (const QString& line :
         db->Isql(QStringLiteral("set heading off;\nselect s_id || '|' || t_id || '|' || "
                                 "coalesce(ocinka, 'N') || '|$' from resultat;\n"))
             .split(u'\n')) {
        const QString l = line.trimmed();
        if (!l.endsWith(QStringLiteral("|$")))
            continue;
        const QStringList parts = l.split(u'|');
        bool ok = false;
        const double mark = parts[2].toDouble(&ok);
        results_.push_back({parts[0].toLongLong(), parts[1].toLongLong(),
                            ok ? std::optional<double>(mark) : std::nullopt});
    }
    // In English, whose file the program reads its captions from, as a user's
    // program does.
    {
        QFile english(SourceDir() + QStringLiteral("/settings/languages/English.olg"));
        if (english.open(QIODevice::ReadOnly))
            WriteProgramFile(QStringLiteral("Languages/English.olg"), english.readAll());
    }
    Start(QStringLiteral("English"));
    if (!main_frm->isVisible() || !dialogs.messages.empty()) {
        Fail(QStringLiteral("start"), dialogs.Texts().join('\n'));
        return false;
    }
    CheckGrids();
    return !Failed();
}

void Session::Hook(Tracked& t) {
    TpFIBDataSet& ds = *t.ds;
    ds.AfterOpen = [this, &t](TDataSet&) { t.openedAt = model_->Sequence(); };
    ds.AfterEdit = [&t](TDataSet& d) {
        t.editSeen = true;
        t.asRead = RowOf(d);
        t.changed.clear();
    };
    ds.AfterInsert = [&t](TDataSet&) {
        t.asRead.clear();
        t.changed.clear();
    };
    for (TField* f : ds.FieldList())
        f->OnChange = [&t](TField& field) {
            t.changed.insert(field.FieldName());
            if (t.grid->EditorModified() && t.grid->SelectedField() == &field)
                t.written[field.FieldName()] = t.grid->InplaceEditor()->text();
        };
    ds.BeforePost = [this, &t](TDataSet& d) {
        t.typed = RowOf(d);
        // An edit whose start a listener refused (the course lists read on
        // a connection that went) is in editing without having said so:
        // the row as read is then the one the model holds by its key.
        t.startUnknown = d.State() == stEdit && !t.editSeen;
        if (t.startUnknown) {
            const auto& rows = model_->Now().rows[t.table];
            const auto it = rows.find(KeyIn(t.typed, t.table));
            if (it != rows.end())
                t.asRead = it->second;
        }
        // A value can reach the field without its change event: the cell
        // editor's text written while the connection is found gone and
        // attached again. What differs from the row as read is the user's.
        if (d.State() == stEdit)
            for (const auto& [column, value] : t.typed)
                if (t.asRead.count(column) && t.asRead[column] != value)
                    t.changed.insert(column);
        t.postState = d.State();
        posting_ = &t;
        t.beforePost.clear();
        if (d.State() == stEdit) {
            const auto& rows = model_->Now().rows[t.table];
            if (const auto it = rows.find(KeyIn(t.asRead, t.table)); it != rows.end())
                t.beforePost = it->second;
        }
        t.masterKey.reset();
        if (t.table == tStudent)
            t.masterKey = FieldValue(*main_frm->faculty_dataset->FieldByName("F_ID"));
        else if (t.table == tTest)
            t.masterKey = FieldValue(*main_frm->discipline_dataset->FieldByName("D_ID"));
    };
    ds.AfterPost = [this, &t](TDataSet&) {
        const TableShape& shape = ShapeOf(t.table);
        if (t.postState == stInsert) {
            Row row;
            row[QString::fromLatin1(shape.key)] = t.typed[QString::fromLatin1(shape.key)];
            for (const char* c : shape.columns) {
                const auto it = t.typed.find(QString::fromLatin1(c));
                row[QString::fromLatin1(c)] = it == t.typed.end() ? Value() : it->second;
            }
            if (shape.masterColumn)
                row[QString::fromLatin1(shape.masterColumn)] = t.masterKey;
            model_->Insert(t.table, row);
        } else {
            Row changed;
            for (const char* c : shape.updated) {
                const QString column = QString::fromLatin1(c);
                if (!t.changed.count(column) || !t.typed.count(column))
                    continue;
                if (t.typed[column] == t.asRead[column])
                    continue;
                changed[column] = t.typed[column];
                // Written over a colleague's value the user never saw.
                const auto before = t.beforePost.find(column);
                if (before != t.beforePost.end() && before->second != t.asRead[column] &&
                    before->second != t.typed[column])
                    Fail(QStringLiteral("a colleague's value written over unasked"),
                         QStringLiteral("%1 %2.%3: began from \"%4\", the colleague saved "
                                        "\"%5\", the post wrote \"%6\" (%7)")
                             .arg(shape.name)
                             .arg(KeyIn(t.asRead, t.table))
                             .arg(column, t.asRead[column].value_or(QStringLiteral("NULL")),
                                  before->second.value_or(QStringLiteral("NULL")),
                                  t.typed[column].value_or(QStringLiteral("NULL")),
                                  current_ ? current_->ToLine() : QString()));
            }
            model_->Update(t.table, KeyIn(t.asRead, t.table), changed);
        }
        ++outcome_.posts;
        t.changed.clear();
        t.editSeen = false;
    };
    // A row deleted while being edited goes by the key it was read with: what
    // was typed into its key column (and is dropped with it) names no row.
    ds.BeforeDelete = [&t](TDataSet& d) {
        t.deleteKey = KeyIn(d.State() == stEdit ? t.asRead : RowOf(d), t.table);
    };
    ds.AfterDelete = [this, &t](TDataSet&) {
        t.editSeen = false;
        model_->Delete(t.table, t.deleteKey);
        ++outcome_.deletes;
    };
    ds.BeforeCancel = [this, &t](TDataSet& d) {
        if (Touched(t) && !CancelAllowed())
            Fail(QStringLiteral("typed row dropped"),
                 QStringLiteral("%1 cancelled its typed row (%2)")
                     .arg(d.Name(), current_ ? current_->ToLine() : QString()));
    };
    ds.AfterCancel = [&t](TDataSet&) {
        t.changed.clear();
        t.editSeen = false;
    };
    ds.BeforeClose = [this, &t](TDataSet& d) {
        // Giving up the master (cancelling a new one, deleting it) takes the
        // rows typed under it along: the user chose that.
        if ((d.State() == stEdit || d.State() == stInsert) && Touched(t) && !CancelAllowed())
            Fail(QStringLiteral("typed row dropped"),
                 QStringLiteral("%1 closed with its typed row (%2)")
                     .arg(d.Name(), current_ ? current_->ToLine() : QString()));
    };
}

void Session::Unhook() {
    if (!main_frm)
        return;
    for (Tracked& t : tracked_) {
        if (!t.ds)
            continue;
        TDataSet& ds = *t.ds;
        ds.AfterOpen = ds.AfterEdit = ds.AfterInsert = ds.BeforePost = ds.AfterPost = nullptr;
        ds.BeforeDelete = ds.AfterDelete = ds.BeforeCancel = ds.AfterCancel = nullptr;
        ds.BeforeClose = nullptr;
        for (TField* f : ds.FieldList())
            f->OnChange = nullptr;
    }
    if (main_frm->DataBase)
        main_frm->DataBase->AfterEndTransaction = nullptr;
}

bool Session::Touched(const Tracked& t) const {
    if (t.ds->Modified())
        return true;
    const QLineEdit* editor = t.grid->InplaceEditor();
    return editor && editor->isVisible() && t.grid->EditorModified();
}

// The user's own ways of giving up a typed row.
bool Session::CancelAllowed() const {
    if (!current_)
        return false;
    const Action& a = *current_;
    return ((a.kind == Kind::Key || a.kind == Kind::EditorKey) &&
            a.word == QStringLiteral("Esc")) ||
           (a.kind == Kind::Nav &&
            (a.word == QStringLiteral("Cancel") || (a.word == QStringLiteral("Delete") && a.ok))) ||
           (a.kind == Kind::CtrlDelete && a.ok);
}

void Session::FocusGrid(TDBGrid* grid) {
    QWidget* focus = QApplication::focusWidget();
    if (focus != grid && focus != grid->InplaceEditor()) {
        grid->setFocus();
        QCoreApplication::processEvents();
    }
}

// The user goes to another column of the current row as they would: a click
// on its cell, or the arrow keys when it is scrolled out of view.
void Session::SelectColumn(TDBGrid* grid, int column) {
    if (grid->SelectedIndex() == column)
        return;
    const int row = grid->DataLink().ActiveRow();
    const QRect cell = grid->CellRect(column, row);
    if (!cell.isEmpty()) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        return;
    }
    for (int i = 0; i < static_cast<int>(grid->Columns().size()) && grid->SelectedIndex() != column;
         ++i)
        Keys(grid, grid->SelectedIndex() < column ? Qt::Key_Right : Qt::Key_Left);
}

void Session::Perform(const Action& a) {
    current_ = &a;
    committed_ = false;
    posting_ = nullptr;
    conflictsInAction_ = 0;
    dialogs.messages.clear();
    dialogs.answers.clear();
    dialogs.onModal = [this](QDialog& shown) { OnModal(shown); };
    for (Tracked& t : tracked_)
        t.written.clear();
    try {
        if (a.kind == Kind::Other)
            PerformOther(a);
        else
            PerformUser(a);
    } catch (const std::exception& e) {
        // The user's events are delivered by Qt, where the program catches;
        // this is the monkey's own fault.
        Fail(QStringLiteral("exception reached the monkey"), QString::fromUtf8(e.what()));
    }
    QCoreApplication::processEvents();
    ++outcome_.performed;
    outcome_.done.push_back(a);
    CheckMessages(a);
    CheckTyped(a);
    if (committed_)
        lost_ = false;
    if (committed_)
        CheckDatabase();
    CheckGrids();
    if (Failed() && outcome_.performed == static_cast<int>(outcome_.done.size()) &&
        !dialogs.messages.empty() && !outcome_.details.contains(QStringLiteral("\nshown:")))
        outcome_.details += QStringLiteral("\nshown:\n") + dialogs.Texts().join(u'\n');
    current_ = nullptr;
}

void Session::PerformUser(const Action& a) {
    switch (a.kind) {
    case Kind::View: {
        QAction* items[] = {main_frm->students_mnu, main_frm->disciplines_mnu,
                            main_frm->results_mnu};
        if (a.grid >= 0 && a.grid < 3)
            Choose(main_frm->show_mnu, items[a.grid]);
        break;
    }
    case Kind::Key: {
        TDBGrid* grid = Grid(a.grid);
        int key = 0;
        Qt::KeyboardModifiers mods;
        if (!grid || !grid->isVisible() || !KeyOfName(a.word, key, mods))
            break;
        FocusGrid(grid);
        Keys(grid, key, mods);
        break;
    }
    case Kind::CtrlDelete: {
        TDBGrid* grid = Grid(a.grid);
        if (!grid || !grid->isVisible())
            break;
        FocusGrid(grid);
        dialogs.answers = {a.ok ? TMsgResult::Ok : TMsgResult::Cancel};
        Keys(grid, Qt::Key_Delete, Qt::ControlModifier);
        break;
    }
    case Kind::Type: {
        TDBGrid* grid = Grid(a.grid);
        if (!grid || !grid->isVisible() || a.a < 0 ||
            a.a >= static_cast<int>(grid->Columns().size()))
            break;
        FocusGrid(grid);
        SelectColumn(grid, a.a);
        QLineEdit* editor = grid->InplaceEditor();
        if (!editor || !editor->isVisible())
            Keys(grid, Qt::Key_F2);
        editor = grid->InplaceEditor();
        if (editor && editor->isVisible())
            editor->selectAll();
        Type(grid, a.text);
        break;
    }
    case Kind::Nav: {
        TsDBNavigator* nav = Navigator(a.grid);
        const int button = ButtonOfName(a.word);
        if (!nav || !nav->isVisible() || button < 0)
            break;
        QWidget* b = nav->Button(static_cast<TNavigateBtn>(button));
        if (!b || !b->isVisible())
            break;
        if (button == static_cast<int>(TNavigateBtn::nbDelete))
            dialogs.answers = {a.ok ? TMsgResult::Ok : TMsgResult::Cancel};
        Press(nav, static_cast<TNavigateBtn>(button));
        break;
    }
    case Kind::Click: {
        TDBGrid* grid = Grid(a.grid);
        if (!grid || !grid->isVisible() || a.a >= grid->ShownRowCount())
            break;
        const QRect cell = grid->CellRect(a.b, a.a);
        if (cell.isEmpty())
            break;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        break;
    }
    case Kind::FacultyItem: {
        TCheckListBox* list = main_frm->d_faculty_lb;
        if (!list->isVisible() || a.grid < 0 || a.grid >= list->Count())
            break;
        list->scrollToItem(list->item(a.grid));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(a.grid)).center());
        break;
    }
    case Kind::CourseMark:
        ToggleCourse(a);
        break;
    case Kind::Options:
        dialogs.onModal = [](QDialog&) { options_frm->ok_btn->click(); };
        Choose(main_frm->program_mnu, main_frm->options_mnu);
        dialogs.onModal = nullptr;
        QApplication::setActiveWindow(main_frm);
        if (options_frm->isVisible())
            Fail(QStringLiteral("options dialog stays open"), QString());
        break;
    case Kind::Exit:
        dialogs.answers = {TMsgResult::No};
        Choose(main_frm->program_mnu, main_frm->exit_mnu);
        if (!main_frm->isVisible())
            Fail(QStringLiteral("window closed after No"), QString());
        break;
    case Kind::Other:
        break;
    case Kind::Import:
        PerformImport(a);
        break;
    case Kind::Restart:
        PerformRestart();
        break;
    case Kind::Filter:
        PerformFilter(a);
        break;
    default:
        PerformInGrid(a);
        break;
    }
}

namespace {

// A point of a cell or title that shows, however far it reaches past the
// grid's right edge; none when nothing of it shows.
std::optional<QPoint> Visible(const TDBGrid* grid, const QRect& r) {
    const QRect shown = r.intersected(grid->viewport()->rect().adjusted(0, 0, -2, -2));
    if (shown.isEmpty())
        return std::nullopt;
    return shown.center();
}

void DragOn(QWidget* on, QPoint from, QPoint to) {
    QTest::mousePress(on, Qt::LeftButton, {}, from);
    QTest::mouseMove(on, (from + to) / 2);
    QTest::mouseMove(on, to);
    QTest::mouseRelease(on, Qt::LeftButton, {}, to);
}

} // namespace

void Session::PerformInGrid(const Action& a) {
    TDBGrid* grid = Grid(a.grid);
    if (!grid || !grid->isVisible())
        return;
    QWidget* viewport = grid->viewport();
    const int columns = static_cast<int>(grid->Columns().size());
    switch (a.kind) {
    case Kind::EditorKey: {
        int key = 0;
        Qt::KeyboardModifiers mods;
        if (!KeyOfName(a.word, key, mods))
            break;
        FocusGrid(grid);
        if (!grid->InplaceEditor()->isVisible())
            Keys(grid, Qt::Key_F2);
        Keys(grid, key, mods);
        break;
    }
    case Kind::Title: {
        if (a.a < 0 || a.a >= columns)
            break;
        if (const auto at = Visible(grid, grid->TitleRect(a.a)))
            QTest::mouseClick(viewport, Qt::LeftButton, {}, *at);
        break;
    }
    case Kind::Resize: {
        if (a.a < 0 || a.a >= columns)
            break;
        const QRect title = grid->TitleRect(a.a);
        const QPoint border(title.right() + 1, title.center().y());
        if (title.isEmpty() || border.x() >= viewport->width() - 2)
            break;
        DragOn(viewport, border, border + QPoint(a.b, 0));
        break;
    }
    case Kind::MoveColumn: {
        if (a.a < 0 || a.a >= columns || a.b < 0 || a.b >= columns)
            break;
        const auto from = Visible(grid, grid->TitleRect(a.a));
        const auto to = Visible(grid, grid->TitleRect(a.b));
        if (from && to)
            DragOn(viewport, *from, *to);
        break;
    }
    case Kind::Wheel: {
        const QPoint at = viewport->rect().center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * a.a),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        break;
    }
    case Kind::Menu:
        PerformMenu(grid, a);
        break;
    case Kind::DoubleClick: {
        if (a.a >= grid->ShownRowCount())
            break;
        const auto at = Visible(grid, grid->CellRect(a.b, a.a));
        if (!at)
            break;
        // As a mouse gives it: a click, then the second press as a double
        // click, and its release.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, *at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, *at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, *at);
        break;
    }
    default:
        break;
    }
}

void Session::PerformMenu(TDBGrid* grid, const Action& a, const QString& exportPath) {
    if (a.a >= grid->ShownRowCount())
        return;
    QWidget* viewport = grid->viewport();
    const auto at = Visible(grid, grid->CellRect(a.b, a.a));
    if (!at)
        return;
    // A right press and release, then the menu the window system asks for.
    QTest::mousePress(viewport, Qt::RightButton, {}, *at);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, *at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, *at, viewport->mapToGlobal(*at));
    QApplication::sendEvent(viewport, &request);
    QMenu* menu = grid->Actions().ContextMenu();
    if (!Soon([menu] { return menu->isVisible(); }, 2000)) {
        Fail(QStringLiteral("context menu not shown"), a.ToLine());
        return;
    }
    QList<QAction*> items;
    for (QAction* item : menu->actions())
        if (!item->isSeparator())
            items << item;
    const int index = a.word == QStringLiteral("copycell")  ? 0
                      : a.word == QStringLiteral("copyrow") ? 1
                      : a.word == QStringLiteral("export")  ? 2
                                                            : -1;
    QAction* item = index >= 0 && index < items.size() ? items[index] : nullptr;
    if (!item || !item->isEnabled()) {
        QTest::keyClick(menu, Qt::Key_Escape);
    } else {
        const QString path = folder.FilePath(exportPath);
        QFile::remove(path);
        dialogs.onModal = [this, path](QDialog& shown) {
            if (auto* files = qobject_cast<QFileDialog*>(&shown)) {
                files->selectFile(path);
                static_cast<QDialog*>(files)->accept();
                return;
            }
            OnModal(shown);
        };
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        dialogs.onModal = [this](QDialog& shown) { OnModal(shown); };
    }
    if (!Soon([menu] { return !menu->isVisible(); }, 2000))
        Fail(QStringLiteral("context menu stays open"), a.ToLine());
    QApplication::setActiveWindow(main_frm);
}

bool Session::ExportStudents(const QString& path) {
    if (main_frm->CurrentView() != TView::vwStudents || !main_frm->student_db->isVisible() ||
        main_frm->faculty_dataset->State() != stBrowse ||
        main_frm->student_dataset->State() != stBrowse || main_frm->student_dataset->IsEmpty())
        return false;
    Action menu;
    menu.kind = Kind::Menu;
    menu.grid = 1;
    menu.word = QStringLiteral("export");
    PerformMenu(main_frm->student_db, menu, path);
    return QFile::exists(folder.FilePath(path));
}

// The import from the Program menu, as the user goes through it: the file
// chosen, its preview read, the skipped rows agreed to, Import, Close. The
// file is made once the window shows, after the program has saved what was
// being typed, from what the database holds then.
void Session::PerformImport(const Action& a) {
    if (lost_)
        return; // the colleague waits for the connection too
    const bool back = a.word == QStringLiteral("back");
    const QString name =
        back ? QStringLiteral("monkey-back.csv") : QStringLiteral("monkey-import.csv");
    const QString path = folder.FilePath(name);
    QFile::remove(path);
    // A row another user changed since the grid read it is exported as the
    // grid shows it, and is rightly new to the import: only a grid that
    // shows what is committed is read back.
    if (back && (model_->Sequence() > tracked_[1].openedAt || !ExportStudents(name)))
        return;
    ImportPlan plan;
    int written = -1;
    qsizetype firstMessage = 0;
    qsizetype lastMessage = 0;
    dialogs.onModal = [&](QDialog& shown) {
        if (auto* files = qobject_cast<QFileDialog*>(&shown)) {
            files->selectFile(path);
            static_cast<QDialog*>(files)->accept();
            return;
        }
        auto* import = dynamic_cast<TStudentImportWindow*>(&shown);
        if (!import) {
            shown.reject();
            return;
        }
        firstMessage = static_cast<qsizetype>(dialogs.messages.size());
        if (!back) {
            plan = MakeImportFile(static_cast<uint64_t>(a.key), a.word, model_->Now());
            if (plan.bytes.isEmpty()) {
                shown.reject();
                return;
            }
            folder.WriteFile(name, plan.bytes);
        }
        QTest::mouseClick(import->findChild<QPushButton*>(QStringLiteral("choose_file_btn")),
                          Qt::LeftButton);
        ++outcome_.imports;
        int bad = 0;
        for (const TImportRow& r : import->Rows())
            bad += !r.Good();
        if (plan.colleague) {
            QStringList cols, vals;
            for (const auto& [column, value] : *plan.colleague) {
                cols << column;
                vals << (value ? Quoted(*value) : QStringLiteral("NULL"));
            }
            QString out;
            // No wait, as every change of the second program: a row the
            // program holds uncommitted must refuse it, not hold both.
            const int rc = RunIsql(db->ConnectionString(),
                                   QStringLiteral("set transaction no wait isolation level read "
                                                  "committed;\ninsert into student (%1) values "
                                                  "(%2);\ncommit;\n")
                                       .arg(cols.join(u','), vals.join(u',')),
                                   &out);
            if (rc == 0) {
                model_->OtherInsert(tStudent, *plan.colleague);
                ++outcome_.otherCommits;
            } else {
                plan.written.push_back(*plan.colleague); // nobody took it first
                plan.written.back().erase(QStringLiteral("S_ID"));
            }
        }
        if (import->ImportButton()->isEnabled()) {
            if (bad > 0)
                dialogs.answers = {TMsgResult::Yes};
            QTest::mouseClick(import->ImportButton(), Qt::LeftButton);
            dialogs.answers.clear();
        }
        written = import->Written();
        lastMessage = static_cast<qsizetype>(dialogs.messages.size());
        QTest::mouseClick(import->findChild<QPushButton*>(QStringLiteral("close_btn")),
                          Qt::LeftButton);
    };
    Choose(main_frm->program_mnu, main_frm->import_students_mnu);
    dialogs.onModal = nullptr;
    QApplication::setActiveWindow(main_frm);
    if (written < 0)
        return; // no file could name a faculty, or the window never showed
    // The import's own messages: what the file was refused for, the
    // question about the skipped rows, what was written.
    std::vector<TMessage> own(dialogs.messages.begin() + firstMessage,
                              dialogs.messages.begin() + lastMessage);
    dialogs.messages.erase(dialogs.messages.begin() + firstMessage,
                           dialogs.messages.begin() + lastMessage);
    QStringList errors;
    for (const TMessage& m : own)
        if (m.icon == TMsgIcon::Error)
            errors << m.text;
    // The server may refuse a row at the write for what the file could not
    // know (the key generator behind a key the user typed into the grid):
    // the import then writes nothing and shows the server's words.
    if (!plan.refused && errors.size() == 1 && written == 0 && IsRefusal(errors.front())) {
        plan.written.clear();
        errors.clear();
    }
    if (plan.refused ? errors.size() != 1 : !errors.isEmpty())
        Fail(QStringLiteral("import messages"), QStringLiteral("%1 error(s) for a %2 file:\n%3")
                                                    .arg(errors.size())
                                                    .arg(a.word, errors.join(u'\n')));
    CheckImported(plan, written);
}

// What the import committed is exactly the rows of its file it was meant to
// write: the new students, never a row already there, a row the colleague
// stored first, a row of a refused file or a row the grid exported.
void Session::CheckImported(const ImportPlan& plan, int written) {
    const Tables stored = ReadDatabase(*db);
    QStringList expected, found;
    std::vector<Row> fresh;
    for (const auto& [key, row] : stored.rows[tStudent])
        if (!model_->Now().rows[tStudent].count(key)) {
            fresh.push_back(row);
            found << StudentLine(row);
        }
    for (const Row& r : plan.written)
        expected << StudentLine(r);
    expected.sort();
    found.sort();
    if (written > 0 && !committed_)
        Fail(QStringLiteral("import not committed"), QString::number(written));
    else if (expected != found || written != expected.size())
        Fail(QStringLiteral("import wrote other rows"),
             QStringLiteral("the window says %1 written\nexpected:\n%2\ncommitted:\n%3")
                 .arg(written)
                 .arg(expected.join(u'\n'), found.join(u'\n')));
    if (Failed())
        return;
    for (const Row& r : fresh)
        model_->Imported(tStudent, r);
    outcome_.importedRows += static_cast<int>(fresh.size());
}

long long Session::ExpectedCount(const QVariant& faculty, const QVariant& discipline,
                                 std::optional<double> low, std::optional<double> high,
                                 const QString& name) const {
    const Tables& now = model_->Now();
    long long n = 0;
    for (const StoredResult& r : results_) {
        const auto s = now.rows[tStudent].find(r.student);
        const auto t = now.rows[tTest].find(r.test);
        if (s == now.rows[tStudent].end() || t == now.rows[tTest].end())
            continue;
        const Value f = s->second.at(QStringLiteral("F_ID"));
        if (!f || !now.rows[tFaculty].count(f->toLongLong()))
            continue;
        if (faculty.isValid() && f->toLongLong() != faculty.toLongLong())
            continue;
        const Value d = t->second.at(QStringLiteral("D_ID"));
        if (discipline.isValid() && (!d || d->toLongLong() != discipline.toLongLong()))
            continue;
        if ((low && (!r.mark || *r.mark < *low)) || (high && (!r.mark || *r.mark > *high)))
            continue;
        const Value last = s->second.at(QStringLiteral("FAMILIYA"));
        if (!name.isEmpty() && (!last || !last->toUpper().startsWith(name.toUpper())))
            continue;
        ++n;
    }
    return n;
}

// The filter bar as the user fills it (shown from the View menu first),
// then Apply: a filter it takes answers the count the model gives; bounds
// that are not numbers are refused beside the field.
void Session::PerformFilter(const Action& a) {
    if (lost_ || main_frm->CurrentView() != TView::vwResults)
        return;
    TResultsView& view = *main_frm->results_view;
    TResultsFilterBar& bar = *view.filter_bar;
    if (!bar.isVisible())
        Choose(main_frm->show_mnu, main_frm->results_filter_mnu);
    if (!bar.isVisible()) {
        Fail(QStringLiteral("filter bar not shown"), a.ToLine());
        return;
    }
    QComboBox* faculties = bar.faculty_cb;
    QComboBox* disciplines = bar.discipline_cb;
    faculties->setCurrentIndex(faculties->count() > 0 ? a.grid % faculties->count() : 0);
    disciplines->setCurrentIndex(disciplines->count() > 0 ? a.a % disciplines->count() : 0);
    for (QComboBox* other : {bar.course_cb, bar.group_cb, bar.test_cb})
        other->setCurrentIndex(0);
    bar.from_e->clear();
    bar.to_e->clear();
    const QStringList bounds = a.word.split(u'|');
    const QString lowText = bounds.value(0), highText = bounds.value(1);
    bar.mark_min_e->setText(lowText);
    bar.mark_max_e->setText(highText);
    bar.name_e->setText(a.text);
    QTest::mouseClick(bar.apply_btn, Qt::LeftButton);
    const auto number = [](const QString& text, std::optional<double>& value) {
        value.reset();
        if (text.isEmpty())
            return true;
        bool ok = false;
        const int v = text.toInt(&ok); // the generator's good bounds are whole numbers
        if (ok)
            value = v;
        return ok;
    };
    std::optional<double> low, high;
    const bool good = number(lowText, low) && number(highText, high);
    if (!good) {
        if (!bar.marks_err_lbl->isVisible() || bar.marks_err_lbl->text().isEmpty())
            Fail(QStringLiteral("filter took a bound that is not a number"), a.ToLine());
        return;
    }
    if (low && high && *low > *high) {
        if (!bar.marks_err_lbl->isVisible())
            Fail(QStringLiteral("filter took an empty range of marks"), a.ToLine());
        return;
    }
    if (bar.marks_err_lbl->isVisible() || bar.name_err_lbl->isVisible()) {
        Fail(QStringLiteral("filter refused good bounds"), a.ToLine());
        return;
    }
    // The count line says "N results", the number grouped as the language
    // writes it.
    const QString pattern = translate(QStringLiteral("_RESULTS_COUNT_"));
    qint64 shown = -1;
    Soon(
        [&] {
            const QString text = view.count_lbl->text();
            QString digits;
            for (QChar c : text)
                if (c.isDigit())
                    digits += c;
            if (!view.count_lbl->isVisible() || digits.isEmpty() ||
                !text.contains(pattern.section(QStringLiteral("%1"), 1).trimmed()))
                return false;
            shown = digits.toLongLong();
            return true;
        },
        5000);
    const long long expected =
        ExpectedCount(faculties->currentData(), disciplines->currentData(), low, high, a.text);
    if (shown != expected)
        Fail(QStringLiteral("results count differs from the model"),
             QStringLiteral("%1: the line says \"%2\", the model counts %3")
                 .arg(a.ToLine(), view.count_lbl->text())
                 .arg(expected));
}

void Session::PerformRestart() {
    server.Kill();
    server.Start();
    lost_ = true;
    lostErrors_ = 0;
    ++outcome_.restarts;
}

// Text the user typed into a cell editor leaves it only into its field, or
// by the user's own giving up (Esc, Cancel, a delete), or with a refusal the
// user saw, or replaced by what the user typed next.
void Session::CheckTyped(const Action& a) {
    for (int i = 0; i < static_cast<int>(tracked_.size()); ++i) {
        Tracked& t = tracked_[i];
        std::optional<std::pair<QString, QString>> now;
        const QLineEdit* editor = t.grid->InplaceEditor();
        const TField* field = t.grid->SelectedField();
        if (editor->isVisible() && t.grid->EditorModified() && field)
            now = std::make_pair(field->FieldName(), editor->text());
        if (t.pending && now != t.pending && !t.pendingIsFieldText) {
            const auto& [name, text] = *t.pending;
            const auto w = t.written.find(name);
            // The field may hold it without having told (a listener of the
            // change failed after the value was set: the connection was gone).
            bool holds = false;
            IgnoreFailure("a closed dataset holds no typed text", [&] {
                const TField* f = t.ds->Active() ? t.ds->FindField(name) : nullptr;
                holds = f && f->Text() == text;
            });
            const bool written = (w != t.written.end() && w->second == text) || holds;
            const bool replaced = a.kind == Kind::Type && a.grid == i;
            if (!written && !replaced && !CancelAllowed() && dialogs.ErrorTexts().isEmpty())
                Fail(QStringLiteral("typed text lost"),
                     QStringLiteral("%1.%2 held \"%3\" and lost it (%4); the editor holds %5")
                         .arg(t.ds->Name(), name, text, a.ToLine(),
                              now ? QStringLiteral("\"%1\"").arg(now->second)
                                  : QStringLiteral("nothing typed")));
        }
        t.pending = now;
        t.pendingIsFieldText = false;
        if (now)
            IgnoreFailure("a field that cannot show its text holds no typed text",
                          [&] { t.pendingIsFieldText = field->Text() == now->second; });
    }
}

void Session::ToggleCourse(const Action& a) {
    TCheckListBox* courses = main_frm->d_course_lb;
    TCheckListBox* faculties = main_frm->d_faculty_lb;
    if (!courses->isVisible() || a.grid < 0 || a.grid >= courses->Count())
        return;
    courses->scrollToItem(courses->item(a.grid));
    QTest::mouseClick(courses->viewport(), Qt::LeftButton, {},
                      courses->visualItemRect(courses->item(a.grid)).center());
    // Read after the click: its press may take the focus from a grid that
    // drops its untouched new row, and the lists then turn to another
    // discipline. The link the program will write: the current discipline,
    // the faculty the selected name stands for, the course.
    if (a.grid >= courses->Count())
        return;
    const Value d =
        main_frm->discipline_dataset->Active() && !main_frm->discipline_dataset->IsEmpty()
            ? FieldValue(*main_frm->discipline_dataset->FieldByName("D_ID"))
            : Value();
    const QString name =
        faculties->ItemIndex() >= 0 ? faculties->Item(faculties->ItemIndex()) : QString();
    std::vector<long long> matches;
    for (const auto& [key, row] : model_->Now().rows[tFaculty])
        if (row.at(QStringLiteral("NAZVA")) == Value(name))
            matches.push_back(key);
    if (matches.size() > 1)
        return; // which faculty the program takes is the server's choice
    const long long course = courses->Item(a.grid).toLongLong();
    const bool before = courses->Checked(a.grid);
    // The click's press may already have been refused for another row (one
    // left with text its column cannot take); only what the Space brings
    // refuses the mark.
    const qsizetype refusedBefore = dialogs.ErrorTexts().size();
    QTest::keyClick(courses, Qt::Key_Space);
    QCoreApplication::processEvents();
    // A refusal may refill the list, so the item may be gone.
    if (dialogs.ErrorTexts().size() > refusedBefore || a.grid >= courses->count() ||
        courses->Checked(a.grid) == before)
        return;
    if (!d || matches.empty()) {
        Fail(QStringLiteral("course mark without its link"),
             QStringLiteral("no error, but discipline %1 and faculty \"%2\" are not in the model")
                 .arg(d.value_or(QStringLiteral("NULL")), name));
        return;
    }
    const Link link{d->toLongLong(), matches.front(), course};
    ++outcome_.marks;
    if (courses->Checked(a.grid))
        model_->Link(link);
    else
        model_->Unlink(link);
}

std::optional<std::tuple<Table, long long, QString>> Session::EditedCell(size_t pick) const {
    std::vector<std::tuple<Table, long long, QString>> cells;
    for (const Tracked& t : tracked_) {
        if (!t.ds->Active() || t.ds->State() != stEdit)
            continue;
        const TableShape& shape = ShapeOf(t.table);
        std::set<QString> columns = t.changed;
        if (t.pending)
            columns.insert(t.pending->first);
        for (const QString& column : columns) {
            const bool updated = std::any_of(shape.updated.begin(), shape.updated.end(),
                                             [&](const char* c) { return column == c; });
            // Not the key or the master column: that moves the row, which
            // the program refuses rather than asks about.
            const bool moves =
                column == shape.key || (shape.masterColumn && column == shape.masterColumn);
            if (updated && !moves)
                cells.emplace_back(t.table, KeyIn(t.asRead, t.table), column);
        }
    }
    if (cells.empty())
        return std::nullopt;
    return cells[pick % cells.size()];
}

void Session::OnModal(QDialog& dialog) {
    if (auto* conflict = dynamic_cast<TConflictDialog*>(&dialog))
        AnswerConflict(*conflict);
}

void Session::AnswerConflict(TConflictDialog& dialog) {
    ++outcome_.conflicts;
    const QString line = current_ ? current_->ToLine() : QString();
    const size_t h = qHash(line) + static_cast<size_t>(conflictsInAction_++);
    Tracked* t = posting_;
    if (!t || t->postState != stEdit) {
        Fail(QStringLiteral("conflict dialog outside a post of an edited row"), line);
        dialog.CancelButton()->click();
        return;
    }
    const TableShape& shape = ShapeOf(t->table);
    const long long key = KeyIn(t->asRead, t->table);
    const auto& rows = model_->Now().rows[t->table];
    const auto row = rows.find(key);
    // Each column shown: one the user changed and the colleague saved
    // otherwise since the edit began, with the values the model knows.
    std::vector<std::pair<QString, Value>> shown; // column, the colleague's value
    QTableWidget* table = dialog.Table();
    for (int r = 0; r < table->rowCount(); ++r) {
        const QString title = table->item(r, 0)->text();
        const TField* field = nullptr;
        for (TField* f : t->ds->FieldList())
            if (f->FieldKind() == fkData && f->DisplayName() == title)
                field = f;
        if (!field || row == rows.end()) {
            Fail(QStringLiteral("conflict dialog names no column of the row"),
                 QStringLiteral("%1 %2: \"%3\" (%4)").arg(shape.name).arg(key).arg(title, line));
            continue;
        }
        const QString column = field->FieldName();
        const Value theirs = row->second.count(column) ? row->second.at(column) : Value();
        const Value mine = FieldValue(*field);
        const QString texts[] = {t->asRead[column].value_or(QString()), theirs.value_or(QString()),
                                 mine.value_or(QString())};
        for (int k = t->startUnknown ? 1 : 0; k < 3; ++k)
            if (table->item(r, k + 1)->text() != texts[k])
                Fail(QStringLiteral("conflict dialog shows other values"),
                     QStringLiteral("%1 %2.%3, column %4: shown \"%5\", model \"%6\" (%7)")
                         .arg(shape.name)
                         .arg(key)
                         .arg(column)
                         .arg(k + 1)
                         .arg(table->item(r, k + 1)->text(), texts[k], line));
        if ((!t->startUnknown && theirs == t->asRead[column]) || theirs == mine)
            Fail(QStringLiteral("conflict shown where there is none"),
                 QStringLiteral("%1 %2.%3 (%4)").arg(shape.name).arg(key).arg(column, line));
        shown.emplace_back(column, theirs);
    }
    // Keep mine most often, as a user sure of their value would.
    int choice = static_cast<int>(h % 8);
    if (choice == 7) {
        QApplication::clipboard()->clear();
        dialog.CopyMineButton()->click();
        if (!dialog.isVisible() || QApplication::clipboard()->text() != dialog.MineAsText())
            Fail(QStringLiteral("copy mine"), line);
        ++outcome_.conflictCopies;
        choice = static_cast<int>((h / 8) % 7);
    }
    if (choice <= 2) {
        ++outcome_.conflictKept;
        dialog.KeepMineButton()->click();
    } else if (choice <= 4) {
        ++outcome_.conflictTaken;
        dialog.TakeTheirsButton()->click();
    } else {
        ++outcome_.conflictCancelled;
        dialog.CancelButton()->click();
        return;
    }
    // The edit now begins, for those columns, from the colleague's values.
    for (const auto& [column, theirs] : shown)
        t->asRead[column] = theirs;
}

void Session::PerformOther(const Action& a) {
    const Table t = TableOfName(a.table);
    QString sql;
    if (a.word == QStringLiteral("update") && t != kTableCount) {
        sql = QStringLiteral("update %1 set %2 = %3 where %4 = %5;\n")
                  .arg(ShapeOf(t).name, a.column, Quoted(a.text), ShapeOf(t).key)
                  .arg(a.key);
    } else if (a.word == QStringLiteral("insert") && t != kTableCount) {
        const QStringList values = a.text.split(QLatin1Char('|'));
        if (values.size() != static_cast<int>(ShapeOf(t).columns.size()))
            return;
        QStringList cols{QString::fromLatin1(ShapeOf(t).key)}, vals{QString::number(a.key)};
        for (size_t i = 0; i < ShapeOf(t).columns.size(); ++i) {
            cols << QString::fromLatin1(ShapeOf(t).columns[i]);
            vals << Quoted(values[static_cast<int>(i)]);
        }
        sql = QStringLiteral("insert into %1 (%2) values (%3);\n")
                  .arg(ShapeOf(t).name, cols.join(','), vals.join(','));
    } else if (a.word == QStringLiteral("delete") && t != kTableCount) {
        sql = QStringLiteral("delete from %1 where %2 = %3;\n")
                  .arg(ShapeOf(t).name, ShapeOf(t).key)
                  .arg(a.key);
    } else if (a.word == QStringLiteral("link")) {
        sql = QStringLiteral("insert into d_f_k (dfk_id, d_id, f_id, kurs) values "
                             "(gen_id(gen_d_f_k_id, 1), %1, %2, %3);\n")
                  .arg(a.key)
                  .arg(a.a)
                  .arg(a.b);
    } else if (a.word == QStringLiteral("unlink")) {
        sql = QStringLiteral("delete from d_f_k where d_id = %1 and f_id = %2 and kurs = %3;\n")
                  .arg(a.key)
                  .arg(a.a)
                  .arg(a.b);
    } else {
        return;
    }
    QString out;
    const int rc =
        RunIsql(db->ConnectionString(),
                QStringLiteral("set transaction no wait isolation level read committed;\n") + sql +
                    QStringLiteral("commit;\n"),
                &out);
    if (rc != 0) {
        ++outcome_.otherRefusals;
        return;
    }
    ++outcome_.otherCommits;
    if (a.word == QStringLiteral("update")) {
        model_->OtherUpdate(t, a.key, a.column, Value(a.text));
    } else if (a.word == QStringLiteral("insert")) {
        Row row;
        row[QString::fromLatin1(ShapeOf(t).key)] = QString::number(a.key);
        const QStringList values = a.text.split(QLatin1Char('|'));
        for (size_t i = 0; i < ShapeOf(t).columns.size(); ++i)
            row[QString::fromLatin1(ShapeOf(t).columns[i])] = values[static_cast<int>(i)];
        model_->OtherInsert(t, row);
    } else if (a.word == QStringLiteral("delete")) {
        model_->OtherDelete(t, a.key);
    } else if (a.word == QStringLiteral("link")) {
        model_->OtherLink({a.key, a.a, a.b});
    } else {
        model_->OtherUnlink({a.key, a.a, a.b});
    }
}

void Session::CheckMessages(const Action& a) {
    const bool asksDelete =
        (a.kind == Kind::Nav && a.word == QStringLiteral("Delete")) || a.kind == Kind::CtrlDelete;
    const QString restored = translate(QStringLiteral("_CHANGES_RESTORED_"));
    for (const TMessage& m : dialogs.messages) {
        if (m.icon == TMsgIcon::Error) {
            ++outcome_.refusals;
            ++outcome_.refusalTexts[m.text.left(70)];
            if (IsRefusal(m.text))
                continue;
            // The server went away with the restart: the user is told, and
            // nothing is lost (the database is compared at the next commit).
            if (lost_) {
                // ...except at a view switch, which attaches again and sends
                // what the journal holds.
                if (a.kind == Kind::View) {
                    Fail(QStringLiteral("view switch failed after a restart"), m.text);
                    continue;
                }
                ++outcome_.lostErrors;
                outcome_.mostLostErrors = std::max(outcome_.mostLostErrors, ++lostErrors_);
                continue;
            }
            Fail(QStringLiteral("unexpected error"), m.text);
            continue;
        }
        // What the journal sent again once the connection came back.
        if (m.icon == TMsgIcon::None && m.buttons == TMsgButtons::Ok && m.text.startsWith(restored))
            continue;
        if (m.buttons != TMsgButtons::Ok && (asksDelete || a.kind == Kind::Exit))
            continue;
        Fail(QStringLiteral("unexpected message"), m.text);
    }
    if (!dialogs.answers.empty() && !asksDelete)
        Fail(QStringLiteral("question not asked"), a.ToLine());
}

void Session::CheckDatabase() {
    ++outcome_.commits;
    const Tables stored = ReadDatabase(*db);
    if (!(stored == model_->Now()))
        Fail(QStringLiteral("database differs after commit"),
             model_->Now().Differences(stored).join('\n'));
}

// Each visible grid shows the model (as it was when the rows were read, for
// rows another user changed since), the row being typed, no row twice, and,
// when everything fits in its window, every row of its scope.
void Session::CheckGrids() {
    for (Tracked& t : tracked_) {
        if (!t.grid->isVisible() || !t.ds->Active())
            continue;
        auto& link = const_cast<TGridDataLink&>(t.grid->DataLink());
        if (!link.Active())
            continue;
        const TableShape& shape = ShapeOf(t.table);
        const bool typing = t.ds->State() == stEdit || t.ds->State() == stInsert;
        const int current = link.ActiveRow();
        std::set<long long> shown;
        QStringList wrong;
        const int count = link.RecordCount();
        for (int row = 0; row < count; ++row) {
            if (typing && row == current)
                continue; // the pending row is the user's
            link.SetActiveRow(row);
            const Row r = RowOf(*t.ds);
            const long long key = KeyIn(r, t.table);
            if (!shown.insert(key).second)
                wrong << QStringLiteral("%1 %2 shown twice").arg(shape.name).arg(key);
            if (!model_->ExistedSince(t.table, key, t.openedAt)) {
                wrong << QStringLiteral("%1 %2 shown, not in the model").arg(shape.name).arg(key);
                continue;
            }
            for (const auto& [column, value] : r)
                if (column != QLatin1String(shape.key) &&
                    !model_->HeldSince(t.table, key, column, value, t.openedAt)) {
                    const auto& rows = model_->Now().rows[t.table];
                    const auto it = rows.find(key);
                    wrong << QStringLiteral("%1 %2: %3 shown \"%4\", model \"%5\"")
                                 .arg(shape.name)
                                 .arg(key)
                                 .arg(column, value.value_or(QStringLiteral("NULL")),
                                      it == rows.end()
                                          ? QStringLiteral("(no row)")
                                          : it->second.at(column).value_or(QStringLiteral("NULL")));
                }
        }
        link.SetActiveRow(current);
        // Everything fits: the scope's rows are all there.
        if (count < link.BufferRows() && !model_->MembershipChangedSince(t.table, t.openedAt)) {
            std::optional<long long> master;
            bool scoped = true;
            if (shape.masterColumn) {
                TpFIBDataSet* m =
                    t.table == tStudent ? main_frm->faculty_dataset : main_frm->discipline_dataset;
                scoped =
                    m->Active() && m->State() == stBrowse && !m->IsEmpty() &&
                    !model_->MembershipChangedSince(static_cast<Table>(shape.master), t.openedAt);
                if (scoped) {
                    const Value k = FieldValue(*m->FieldByName(
                        QString::fromLatin1(ShapeOf(static_cast<Table>(shape.master)).key)));
                    scoped = k.has_value();
                    if (k)
                        master = k->toLongLong();
                }
            }
            if (scoped) {
                std::set<long long> expected;
                for (const auto& [key, row] : model_->Now().rows[t.table])
                    if (!master || row.at(QString::fromLatin1(shape.masterColumn)) ==
                                       Value(QString::number(*master)))
                        expected.insert(key);
                if (typing && t.ds->State() == stEdit)
                    expected.erase(KeyIn(t.asRead, t.table));
                for (long long k : expected)
                    if (!shown.count(k) && !(typing && t.ds->State() == stEdit))
                        wrong
                            << QStringLiteral("%1 %2 missing from the grid").arg(shape.name).arg(k);
            }
        }
        if (!wrong.isEmpty())
            Fail(QStringLiteral("grid differs from the model"),
                 QStringLiteral("%1 (%2):\n")
                         .arg(t.ds->Name(),
                              current_ ? current_->ToLine() : QStringLiteral("start")) +
                     wrong.join('\n'));
    }
}

// ---------------------------------------------------------------------------
// The generator

class Generator {
public:
    explicit Generator(uint64_t seed, bool other) : rng_(seed), other_(other) {}
    Action Next(const Session& s);

private:
    int Below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    template <size_t N> int Weighted(const std::array<double, N>& w) {
        return std::discrete_distribution<int>(w.begin(), w.end())(rng_);
    }
    QString Word();
    QString Words(int maxLength);
    QString TextFor(const TField* field);
    Action Other(const Session& s);
    Action OtherWhileLost(const Session& s);

    std::mt19937_64 rng_;
    bool other_;
    int otherKeys_ = 0;
};

QString Generator::Word() {
    static const char* const syllables[] = {
        "ко", "ва", "лен", "ши", "ян",  "ґа", "єв", "ії", "фі", "зи", "ка", "ма",  "ре", "ні",
        "то", "ро", "ль",  "ов", "ук",  "ич", "ьо", "ёж", "ан", "in", "ka", "sto", "ne", "'",
        "-",  "те", "ст",  "іс", "тор", "ія", "о",  "ба", "за", "да", "ні", "х"};
    QString w;
    const int n = 1 + Below(4);
    for (int i = 0; i < n; ++i)
        w += QString::fromUtf8(syllables[Below(static_cast<int>(std::size(syllables)))]);
    if (Chance(0.3))
        w[0] = w[0].toUpper();
    return w;
}

QString Generator::Words(int maxLength) {
    QString text = Word();
    while (Chance(0.35))
        text += QLatin1Char(' ') + Word();
    if (Chance(0.2))
        text += QString::number(Below(100));
    return text.left(std::max(1, maxLength));
}

QString Generator::TextFor(const TField* field) {
    const bool number = field && field->DataType() != ftString;
    const int size = field && field->Size() > 0 ? field->Size() : 20;
    const int kind = Weighted(std::array<double, 5>{75, 8, 8, 4, 5});
    if (number) {
        switch (kind) {
        case 0:
            return QString::number(field->FieldName() == QStringLiteral("KURS") ? 1 + Below(6)
                                                                                : 1 + Below(12));
        case 1:
            return QStringLiteral("99999999999");
        case 2: {
            static const char* const bad[] = {"abc", "1.5", "-", "12a", "1e3", "з"};
            return QString::fromLatin1(bad[Below(6)]);
        }
        case 3:
            return QStringLiteral("\b");
        default:
            return QString::number(-Below(3));
        }
    }
    switch (kind) {
    case 0:
        return Words(size);
    case 1: {
        QString longText;
        while (longText.size() < size + 5)
            longText += Word();
        return longText;
    }
    case 2: {
        static const char* const outside[] = {"😀", "中", "ą", "ğ", "€", "ß"};
        QString t = Words(size - 2);
        t.insert(Below(static_cast<int>(t.size()) + 1), QString::fromUtf8(outside[Below(6)]));
        return t;
    }
    case 3:
        return QStringLiteral("\b");
    default:
        return QString::number(Below(1000));
    }
}

// While the connection is gone the colleague marks the courses the user
// marked (the journal sends them again), clears links both still hold, and
// adds faculties and disciplines: a change to a row the journal owes, or one
// leaning on a row the user deleted, would be refused when it is sent
// again, and the model cannot know which of the two wins.
Action Generator::OtherWhileLost(const Session& s) {
    const Tables& c = s.Model().Committed();
    const Tables& n = s.Model().Now();
    std::vector<Link> pending, shared;
    for (const Link& l : n.links)
        (c.links.count(l) ? shared : pending).push_back(l);
    Action a;
    a.kind = Kind::Other;
    const int pick = Below(3);
    if (pick < 2 && !(pick == 0 ? pending : shared).empty()) {
        const auto& from = pick == 0 ? pending : shared;
        const Link l = from[static_cast<size_t>(Below(static_cast<int>(from.size())))];
        a.word = pick == 0 ? QStringLiteral("link") : QStringLiteral("unlink");
        a.key = std::get<0>(l);
        a.a = static_cast<int>(std::get<1>(l));
        a.b = static_cast<int>(std::get<2>(l));
        return a;
    }
    const TableShape& shape = ShapeOf(Chance(0.5) ? tFaculty : tDiscipline);
    a.word = QStringLiteral("insert");
    a.table = QString::fromLatin1(shape.name);
    a.key = 1000000 + ++otherKeys_;
    a.text = Words(40).trimmed() + QLatin1Char('|') + Words(40).trimmed();
    return a;
}

Action Generator::Other(const Session& s) {
    if (s.Lost())
        return OtherWhileLost(s);
    const Tables& c = s.Model().Committed();
    Action a;
    a.kind = Kind::Other;
    const auto randomKey = [&](Table t) -> std::optional<long long> {
        const auto& rows = c.rows[t];
        if (rows.empty())
            return std::nullopt;
        return std::next(rows.begin(), Below(static_cast<int>(rows.size())))->first;
    };
    // Mostly the very value the user is changing, when there is one.
    if (Chance(0.6))
        if (const auto cell = s.EditedCell(static_cast<size_t>(Below(16)))) {
            const auto& [table, key, column] = *cell;
            a.word = QStringLiteral("update");
            a.table = QString::fromLatin1(ShapeOf(table).name);
            a.key = key;
            a.column = column;
            a.text = column == QStringLiteral("KURS")
                         ? QString::number(1 + Below(6))
                         : Words(column == QStringLiteral("GRUPA") ? 10 : 40).trimmed();
            return a;
        }
    const Table t = static_cast<Table>(Weighted(std::array<double, 4>{3, 4, 2, 3}));
    int op = Weighted(std::array<double, 5>{60, 12, 8, 12, 8});
    // The course the user has just marked, marked by the colleague too.
    std::vector<Link> pending;
    for (const Link& l : s.Model().Now().links)
        if (!c.links.count(l))
            pending.push_back(l);
    if (op == 3 && !pending.empty() && Chance(0.5)) {
        const Link l = pending[static_cast<size_t>(Below(static_cast<int>(pending.size())))];
        a.word = QStringLiteral("link");
        a.key = std::get<0>(l);
        a.a = static_cast<int>(std::get<1>(l));
        a.b = static_cast<int>(std::get<2>(l));
        return a;
    }
    const TableShape& shape = ShapeOf(t);
    if (op == 0) {
        const auto key = randomKey(t);
        if (!key) { // nothing left to change: a link instead
            a.word = QStringLiteral("link");
            a.key = a.a = a.b = 1;
            return a;
        }
        a.word = QStringLiteral("update");
        a.table = QString::fromLatin1(shape.name);
        a.key = *key;
        const QString column =
            QString::fromLatin1(shape.columns[Below(static_cast<int>(shape.columns.size()))]);
        a.column = column;
        if (shape.masterColumn && column == QLatin1String(shape.masterColumn)) {
            const auto m = randomKey(static_cast<Table>(shape.master));
            a.text = QString::number(m.value_or(1));
        } else if (column == QStringLiteral("KURS")) {
            a.text = QString::number(1 + Below(6));
        } else {
            a.text = Words(column == QStringLiteral("GRUPA") ? 10 : 40).trimmed();
        }
    } else if (op == 1) {
        a.word = QStringLiteral("insert");
        a.table = QString::fromLatin1(shape.name);
        a.key = 1000000 + ++otherKeys_;
        QStringList values;
        for (const char* col : shape.columns) {
            const QString column = QString::fromLatin1(col);
            if (shape.masterColumn && column == QLatin1String(shape.masterColumn))
                values << QString::number(randomKey(static_cast<Table>(shape.master)).value_or(1));
            else if (column == QStringLiteral("KURS"))
                values << QString::number(1 + Below(6));
            else
                values << Words(column == QStringLiteral("GRUPA") ? 10 : 40).trimmed();
        }
        a.text = values.join(QLatin1Char('|'));
    } else if (op == 2) {
        a.word = QStringLiteral("delete");
        a.table = QString::fromLatin1(shape.name);
        a.key = randomKey(t).value_or(1);
    } else if (op == 3 || c.links.empty()) {
        a.word = QStringLiteral("link");
        a.key = randomKey(tDiscipline).value_or(1);
        a.a = static_cast<int>(randomKey(tFaculty).value_or(1));
        a.b = 1 + Below(6);
    } else {
        const Link l = *std::next(c.links.begin(), Below(static_cast<int>(c.links.size())));
        a.word = QStringLiteral("unlink");
        a.key = std::get<0>(l);
        a.a = static_cast<int>(std::get<1>(l));
        a.b = static_cast<int>(std::get<2>(l));
    }
    return a;
}

Action Generator::Next(const Session& s) {
    if (other_ && Chance(0.12))
        return Other(s);
    if (!s.Lost() && Chance(0.006)) {
        Action a;
        a.kind = Kind::Import;
        a.key = 1 + Below(1000000000);
        static const char* const kinds[] = {"good", "quote", "header", "colleague", "back"};
        a.word = QString::fromLatin1(kinds[Weighted(std::array<double, 5>{35, 15, 15, 20, 15})]);
        return a;
    }
    if (Chance(0.002)) {
        Action a;
        a.kind = Kind::Restart;
        return a;
    }
    if (main_frm->CurrentView() == TView::vwResults && Chance(0.25)) {
        Action a;
        a.kind = Kind::Filter;
        a.grid = Chance(0.5) ? 0 : Below(8);
        a.a = Chance(0.6) ? 0 : Below(8);
        static const char* const bad[] = {"nan", "inf", "1e2", "0x1A", "12abc", "-"};
        const auto bound = [&](int from) {
            const int kind = Weighted(std::array<double, 3>{5, 4, 1});
            return kind == 0   ? QString()
                   : kind == 1 ? QString::number(from + Below(60))
                               : QString::fromLatin1(bad[Below(6)]);
        };
        a.word = bound(0) + u'|' + bound(40);
        // A beginning of a last name the model holds, in either case.
        const auto& students = s.Model().Now().rows[tStudent];
        if (!students.empty() && Chance(0.5)) {
            const Row& row =
                std::next(students.begin(), Below(static_cast<int>(students.size())))->second;
            const Value last = row.at(QStringLiteral("FAMILIYA"));
            if (last && !last->contains(u'\'') && !last->contains(QChar(0x2019)))
                a.text = last->trimmed().left(1 + Below(3));
            if (Chance(0.5))
                a.text = a.text.toLower();
        }
        return a;
    }
    const TView view = main_frm->CurrentView();
    std::vector<int> grids;
    if (view == TView::vwStudents)
        grids = {0, 1};
    else if (view == TView::vwDisciplines)
        grids = {2, 3};
    else
        grids = {4};
    const int g = grids[Below(static_cast<int>(grids.size()))];
    TDBGrid* grid = s.Grid(g);
    const bool disciplines = view == TView::vwDisciplines;
    // type, key, nav, ctrldel, click, view, faculty item, course, options, exit;
    // then a key in the cell editor, and the mouse on titles, column borders,
    // the wheel, the context menu and double clicks
    const int kind =
        Weighted(std::array<double, 17>{26, 24, 17, 2, 8, 6, disciplines ? 4.0 : 0.0,
                                        disciplines ? 7.0 : 0.0, 0.4, 0.4, 8, 2, 2, 1.5, 3, 2, 2});
    const int columns = static_cast<int>(grid->Columns().size());
    Action a;
    a.grid = g;
    switch (kind) {
    case 0: {
        a.kind = Kind::Type;
        const int columns = static_cast<int>(grid->Columns().size());
        a.a = Below(columns);
        const TField* field = a.a < columns ? grid->Columns()[a.a].Field : nullptr;
        a.text = TextFor(field);
        break;
    }
    case 1: {
        a.kind = Kind::Key;
        const int k = Weighted(std::array<double, std::size(kGridKeys)>{
            4, 5, 1, 1, 1, 1, 3, 1, 2, 4, 2, 2, 1, 1, 1.5, 1.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1});
        a.word = QString::fromLatin1(kGridKeys[k]);
        break;
    }
    case 2: {
        a.kind = Kind::Nav;
        int b = Weighted(std::array<double, 10>{1, 1, 1, 1, 2, 1.5, 3, 5, 1, 1});
        a.word = QString::fromLatin1(kButtons[b]);
        a.ok = Chance(0.7);
        break;
    }
    case 3:
        a.kind = Kind::CtrlDelete;
        a.ok = Chance(0.7);
        break;
    case 4:
        a.kind = Kind::Click;
        a.a = Below(std::max(1, grid->ShownRowCount() + 1));
        a.b = Below(static_cast<int>(grid->Columns().size()));
        break;
    case 5:
        a.kind = Kind::View;
        a.grid = Weighted(std::array<double, 3>{4, 4, 1});
        break;
    case 6:
        a.kind = Kind::FacultyItem;
        a.grid = Below(main_frm->d_faculty_lb->Count());
        break;
    case 7:
        a.kind = Kind::CourseMark;
        a.grid = Below(main_frm->d_course_lb->Count());
        break;
    case 8:
        a.kind = Kind::Options;
        break;
    case 9:
        a.kind = Kind::Exit;
        break;
    case 10:
        a.kind = Kind::EditorKey;
        a.word = QString::fromLatin1(kEditorKeys[Below(static_cast<int>(std::size(kEditorKeys)))]);
        break;
    case 11:
        a.kind = Kind::Title;
        a.a = Below(columns);
        break;
    case 12:
        a.kind = Kind::Resize;
        a.a = Below(columns);
        a.b = (Chance(0.5) ? -1 : 1) * (5 + Below(80));
        break;
    case 13:
        a.kind = Kind::MoveColumn;
        a.a = Below(columns);
        a.b = Below(columns);
        break;
    case 14:
        a.kind = Kind::Wheel;
        a.a = (Chance(0.5) ? -1 : 1) * (1 + Below(3));
        break;
    case 15: {
        a.kind = Kind::Menu;
        a.a = Below(std::max(1, grid->ShownRowCount()));
        a.b = Below(columns);
        static const char* const items[] = {"copycell", "copyrow", "export", "none"};
        a.word = QString::fromLatin1(items[Weighted(std::array<double, 4>{3, 3, 1, 2})]);
        break;
    }
    default:
        a.kind = Kind::DoubleClick;
        a.a = Below(std::max(1, grid->ShownRowCount()));
        a.b = Below(columns);
        break;
    }
    return a;
}

// ---------------------------------------------------------------------------

// Every run ends with a view switch, so that what is left is committed and
// compared.
Action FinalCommit() {
    Action a;
    a.kind = Kind::View;
    return a;
}

// Keeps the actions in a file as they are done, so that a run the sanitizers
// end still leaves its list.
class Trail {
public:
    explicit Trail(std::optional<uint64_t> seed) {
        if (!seed)
            return; // a replay: its list is known
        QString path = qEnvironmentVariable("VELTOR_MONKEY_TRAIL");
        if (path.isEmpty())
            path = QDir::tempPath() + QStringLiteral("/veltor-monkey-%1.actions").arg(*seed);
        file_.setFileName(path);
        if (file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file_.write(QStringLiteral("# seed %1\n").arg(*seed).toUtf8());
    }
    void Add(const Action& a) {
        if (file_.isOpen()) {
            file_.write((a.ToLine() + QLatin1Char('\n')).toUtf8());
            file_.flush();
        }
    }

private:
    QFile file_;
};

template <typename Next>
Outcome RunSession(Next next, std::optional<uint64_t> trailSeed, bool quiet) {
    Session session;
    Trail trail(trailSeed);
    if (!session.Begin())
        return session.Result();
    QElapsedTimer timer;
    timer.start();
    int n = 0;
    while (!session.Failed()) {
        std::optional<Action> a = next(session);
        if (!a)
            break;
        trail.Add(*a);
        session.Perform(*a);
        if (!quiet && ++n % 500 == 0)
            std::printf("monkey: %d actions, %.0f s\n", n, timer.elapsed() / 1000.0),
                std::fflush(stdout);
    }
    if (!session.Failed()) {
        trail.Add(FinalCommit());
        session.Perform(FinalCommit());
    }
    return session.Result();
}

} // namespace

Outcome Generate(const RunOptions& options) {
    Generator generator(options.seed, options.other);
    int left = options.actions;
    return RunSession(
        [&](const Session& s) -> std::optional<Action> {
            if (left-- <= 0)
                return std::nullopt;
            return generator.Next(s);
        },
        options.seed, options.quiet);
}

Outcome Replay(const ActionList& list) {
    size_t i = 0;
    return RunSession(
        [&](const Session&) -> std::optional<Action> {
            if (i >= list.size())
                return std::nullopt;
            return list[i++];
        },
        std::nullopt, true);
}

ActionList Shrink(const ActionList& failing, const QString& category, int budgetSeconds,
                  const std::function<void(const QString&)>& progress) {
    QElapsedTimer timer;
    timer.start();
    ActionList list = failing;
    if (!list.empty() && list.back().ToLine() == FinalCommit().ToLine())
        list.pop_back(); // every run ends with it
    const auto fails = [&](const ActionList& candidate) {
        const Outcome o = Replay(candidate);
        return o.failed && o.category == category;
    };
    // A failure mostly needs the recent past only: first drop the longest
    // beginning that keeps it (a binary search, a few runs), then the chunks.
    size_t lo = 0, hi = list.empty() ? 0 : list.size() - 1;
    while (lo < hi && timer.elapsed() < budgetSeconds * 1000LL) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fails(ActionList(list.begin() + static_cast<long>(mid), list.end())))
            lo = mid;
        else
            hi = mid - 1;
    }
    list.erase(list.begin(), list.begin() + static_cast<long>(lo));
    if (progress)
        progress(QStringLiteral("shrunk to the last %1 actions").arg(list.size()));
    size_t n = 2;
    while (list.size() >= 2 && timer.elapsed() < budgetSeconds * 1000LL) {
        const size_t chunk = (list.size() + n - 1) / n;
        bool reduced = false;
        for (size_t start = 0; start < list.size(); start += chunk) {
            ActionList candidate(list.begin(), list.begin() + static_cast<long>(start));
            candidate.insert(candidate.end(),
                             list.begin() + static_cast<long>(std::min(list.size(), start + chunk)),
                             list.end());
            if (fails(candidate)) {
                list = candidate;
                n = std::max<size_t>(n - 1, 2);
                reduced = true;
                if (progress)
                    progress(QStringLiteral("shrunk to %1 actions").arg(list.size()));
                break;
            }
            if (timer.elapsed() >= budgetSeconds * 1000LL)
                break;
        }
        if (!reduced) {
            if (n >= list.size())
                break;
            n = std::min(list.size(), n * 2);
        }
    }
    return list;
}

QString Report(const Outcome& o, uint64_t seed) {
    QString text = QStringLiteral("monkey seed %1: %2 after %3 actions\n%4\nactions:\n")
                       .arg(seed)
                       .arg(o.category)
                       .arg(o.performed)
                       .arg(o.details);
    text += ToText(o.done);
    return text;
}

} // namespace veltor::test::monkey
