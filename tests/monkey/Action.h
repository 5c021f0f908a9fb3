#pragma once
// One thing the random user (or the colleague's program beside them) does,
// written as one line and read back, so that a failing list can be run again
// from a file or the command line:
//
//   view 1                        the disciplines view from the menu
//   key 0 Down                    a key in the faculty grid
//   ctrldel 1 ok                  Ctrl+Delete in the student grid, answered OK
//   type 1 2 Іван                 text typed into column 2 of the student grid
//   nav 3 Post                    a navigator button (delete: "nav 3 Delete ok")
//   click 0 2 1                   a click on data row 2, column 1 of a grid
//   faculty 1                     a click on an item of the faculty list
//   course 0                      the mark of a course item toggled
//   options                       Options opened and closed with OK
//   exit                          Exit, answered No
//   ekey 0 Home                   a key in the faculty grid's cell editor (F2
//                                 first when the editor is not open)
//   title 4 2                     a click on the title of column 2
//   resize 1 3 -25                column 3's right border dragged 25 pixels left
//   movecol 0 2 1                 column 2's title dragged onto column 1's
//   wheel 1 -2                    the wheel turned two notches towards the user
//   menu 0 1 2 copyrow            a right click on data row 1, column 2, then
//                                 an item of the context menu (copycell,
//                                 copyrow, export, or none: closed with Esc)
//   dclick 2 0 1                  a double click on data row 0, column 1
//   other update STUDENT 3 GRUPA Х-1   a committed change of the other program
//   other insert FAKULTET 1000001 Назва|Н
//   other delete TEST 2
//   other link 1 2 3 / other unlink 1 2 3
//   import 417 good               Import students with a file made from seed
//                                 417: good (every row new), quote (a stray
//                                 quote in one row), header (the faculty
//                                 column titled twice), colleague (the other
//                                 program stores one of its rows between the
//                                 preview and Import), back (the students
//                                 grid exported, then imported again)
//   restart                       the server killed and started again
//   filter 2 0 50|90 Ко           the results filter: the faculty list's item
//                                 2, the discipline list's item 0 (any),
//                                 marks from 50 to 90 (either may be empty,
//                                 or text to refuse), last names beginning
//                                 with "Ко"; then Apply
//
// Grids and navigators are numbered as the window lists them: faculties,
// students, disciplines, tests, results.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace veltor::test::monkey {

enum class Kind {
    View,
    Key,
    CtrlDelete,
    Type,
    Nav,
    Click,
    FacultyItem,
    CourseMark,
    Options,
    Exit,
    Other,
    EditorKey,
    Title,
    Resize,
    MoveColumn,
    Wheel,
    Menu,
    DoubleClick,
    Import,
    Restart,
    Filter
};

struct Action {
    Kind kind = Kind::Key;
    int grid = 0;      // grid or navigator; the view; the list item
    int a = 0;         // column (type, title, resize), row (click, menu, dclick), the
                       // column moved (movecol), notches (wheel)
    int b = 0;         // column (click, menu, dclick), pixels (resize), target (movecol)
    QString word;      // key name, button name, menu item, other: operation, import: file kind
    bool ok = true;    // delete confirmations: OK (true) or Cancel
    QString table;     // other: the table
    long long key = 0; // other: the row's key; import: the file's seed
    QString column;
    QString text; // typed text; other: the value(s)

    QString ToLine() const;
    // nullopt when the line is not an action.
    static std::optional<Action> FromLine(const QString& line);
};

using ActionList = std::vector<Action>;

QString ToText(const ActionList& list);
// Lines that are empty or start with "#" are skipped; a line that is not an
// action is an error, named in the returned text.
ActionList FromText(const QString& text, QString* error = nullptr);

} // namespace veltor::test::monkey
