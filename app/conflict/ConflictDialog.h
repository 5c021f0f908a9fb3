#pragma once
// Another user changed and saved the same columns of a row this user is
// posting (or whose post is being sent again after a lost connection). The
// dialog names the row as the user knows it, shows for each such column the
// value the user started from, the other user's and the user's own, and lets
// the user keep theirs, take the other's or cancel; Copy mine puts the
// user's values on the clipboard as tab-separated text and leaves it open.

#include "dataset/PostConflict.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

class TConflictDialog : public QDialog {
public:
    // One column in conflict, its values as texts.
    struct Column {
        QString title;
        QString start;
        QString theirs;
        QString mine;
    };
    TConflictDialog(QWidget* parent, const QString& rowName, std::vector<Column> columns,
                    bool resending);

    // The user's answer; closing the dialog otherwise cancels.
    TConflictChoice Choice() const { return choice_; }
    // The user's values as Copy mine puts them on the clipboard.
    QString MineAsText() const;

    QLabel* RowLabel() const { return row_; }
    QTableWidget* Table() const { return table_; }
    QPushButton* KeepMineButton() const { return keepMine_; }
    QPushButton* TakeTheirsButton() const { return takeTheirs_; }
    QPushButton* CopyMineButton() const { return copyMine_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    void Choose(TConflictChoice choice);

    std::vector<Column> columns_;
    TConflictChoice choice_ = TConflictChoice::ccCancel;
    QLabel* row_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* keepMine_ = nullptr;
    QPushButton* takeTheirs_ = nullptr;
    QPushButton* copyMine_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The row of a conflict as its user knows it: a student's last, first and
// father's names, anything else's name.
QString ConflictRowName(const TPostConflict& conflict);
// Shows the dialog for a conflict the datasets report and returns the
// user's answer.
TConflictChoice AskAboutConflict(QWidget* parent, const TPostConflict& conflict);
