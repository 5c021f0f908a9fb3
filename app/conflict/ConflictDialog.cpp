/*
 * Builds the conflict dialog from per-column texts and turns the button the user presses into a
 * TConflictChoice. AskAboutConflict turns each conflicting column's values into text with
 * ConflictText, names the row with ConflictRowName, shows the dialog modally and reads Choice
 * afterwards. Keep mine, Take theirs and Cancel store the choice and close the dialog; Copy mine
 * only fills the clipboard. The choice starts as cancel, so a dialog closed by any other means
 * answers cancel.
 */
#include "app/conflict/ConflictDialog.h"

#include "app/Caption.h"

#include "ui/UserDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A spreadsheet splits pasted text at tabs and line breaks.
QString CellForPaste(QString text) {
    // Tabs and line breaks become spaces, so each value stays in its own cell: "a\tb" pastes as "a
    // b".
    for (QChar& ch : text)
        if (ch == u'\t' || ch == u'\r' || ch == u'\n')
            ch = u' ';
    return text;
}

} // namespace

TConflictDialog::TConflictDialog(QWidget* parent, const QString& rowName,
                                 std::vector<Column> columns, bool resending)
    : QDialog(parent), columns_(std::move(columns)) {
    setObjectName(QStringLiteral("conflict_frm"));
    setWindowTitle(T("_CONFLICT_TITLE_"));

    // A post being sent again after a lost connection gets its own explanation.
    auto* text = new QLabel(T(resending ? "_CONFLICT_RESENT_TEXT_" : "_CONFLICT_TEXT_"), this);
    text->setObjectName(QStringLiteral("conflict_text_lbl"));
    text->setWordWrap(true);
    row_ = new QLabel(rowName, this);
    row_->setObjectName(QStringLiteral("conflict_row_lbl"));
    // Plain text, so a name containing markup characters shows exactly as typed.
    row_->setTextFormat(Qt::PlainText);
    QFont bold = row_->font();
    bold.setBold(true);
    row_->setFont(bold);

    // One table row per conflicting column, in the order given, with four cells: field, starting
    // value, the other user's and the user's own.
    table_ = new QTableWidget(static_cast<int>(columns_.size()), 4, this);
    table_->setObjectName(QStringLiteral("conflict_tw"));
    table_->setHorizontalHeaderLabels({T("_CONFLICT_FIELD_"), T("_CONFLICT_START_"),
                                       T("_CONFLICT_THEIRS_"), T("_CONFLICT_MINE_")});
    table_->verticalHeader()->hide();
    // The table is read-only and selects whole rows, since it only shows values.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < static_cast<int>(columns_.size()); ++r) {
        const Column& c = columns_[static_cast<size_t>(r)];
        const QString cells[] = {c.title, c.start, c.theirs, c.mine};
        for (int k = 0; k < 4; ++k)
            table_->setItem(r, k, new QTableWidgetItem(cells[k]));
    }
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Value columns share the width; the field title column takes only what its text needs.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    keepMine_ = new QPushButton(T("_KEEP_MINE_"), this);
    keepMine_->setObjectName(QStringLiteral("keep_mine_btn"));
    takeTheirs_ = new QPushButton(T("_TAKE_THEIRS_"), this);
    takeTheirs_->setObjectName(QStringLiteral("take_theirs_btn"));
    copyMine_ = new QPushButton(T("_COPY_MINE_"), this);
    copyMine_->setObjectName(QStringLiteral("copy_mine_btn"));
    cancel_ = new QPushButton(T("_CANCEL_"), this);
    cancel_->setObjectName(QStringLiteral("conflict_cancel_btn"));
    // Nothing is chosen by Enter alone: each choice writes something else.
    for (QPushButton* b : {keepMine_, takeTheirs_, copyMine_, cancel_})
        b->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(keepMine_, QDialogButtonBox::ActionRole);
    buttons->addButton(takeTheirs_, QDialogButtonBox::ActionRole);
    buttons->addButton(copyMine_, QDialogButtonBox::ActionRole);
    // Cancel takes the reject role; Esc rejects the dialog, which leaves the choice at its
    // starting cancel.
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);

    connect(keepMine_, &QPushButton::clicked, this,
            [this] { Choose(TConflictChoice::ccKeepMine); });
    connect(takeTheirs_, &QPushButton::clicked, this,
            [this] { Choose(TConflictChoice::ccTakeTheirs); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Choose(TConflictChoice::ccCancel); });
    // Only the clipboard changes; the dialog stays open for a choice.
    connect(copyMine_, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(MineAsText()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(row_);
    layout->addWidget(table_, 1);
    layout->addWidget(buttons);
    // Height grows by 30 per conflicting column above a fixed 180, so 3 columns give 560 by 270.
    resize(560, 120 + 30 * static_cast<int>(columns_.size()) + 60);
}

QString TConflictDialog::MineAsText() const {
    QStringList cells;
    for (const Column& c : columns_)
        cells << CellForPaste(c.mine);
    // Values are joined by tabs in the table's order into one line: mine values "A" and "2" give
    // "A\t2".
    return cells.join(u'\t');
}

void TConflictDialog::Choose(TConflictChoice choice) {
    // Stored before closing, so Choice holds it once the modal run returns.
    choice_ = choice;
    if (choice == TConflictChoice::ccCancel)
        reject();
    else
        accept();
}

QString ConflictRowName(const TPostConflict& conflict) {
    const auto text = [&](const char* column) {
        const auto it = conflict.row.find(QString::fromLatin1(column));
        // A column the row does not have gives an empty text, and every value is trimmed.
        return it == conflict.row.end() ? QString() : ConflictText(it->second).trimmed();
    };
    QStringList names;
    // Only non-empty name parts are kept, joined by single spaces; when all three are absent or
    // blank, NAZVA alone is used, which may itself give an empty name.
    for (const char* column : {"FAMILIYA", "IMYA", "OTCHESTVO"})
        if (const QString name = text(column); !name.isEmpty())
            names << name;
    if (names.isEmpty())
        names << text("NAZVA");
    return names.join(u' ');
}

TConflictChoice AskAboutConflict(QWidget* parent, const TPostConflict& conflict) {
    std::vector<TConflictDialog::Column> columns;
    for (const TConflictColumn& c : conflict.columns)
        columns.push_back(
            {c.title, ConflictText(c.start), ConflictText(c.theirs), ConflictText(c.mine)});
    TConflictDialog dialog(parent, ConflictRowName(conflict), std::move(columns),
                           conflict.resending);
    // The answer is read only after ShowModal returns.
    ShowModal(dialog);
    return dialog.Choice();
}
