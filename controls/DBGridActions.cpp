/*
 * Gives a data grid a right-click menu (copy cell, copy row, export to CSV) and a find bar, with
 * captions read from one shared object. The grid builds TDBGridActions, which owns a menu and a
 * find bar parented to the grid and runs each menu action through HandleEvent. Every action first
 * checks that the grid Shows(), and actions that read records also check that the data set is not
 * empty. Export picks a CSV flavour from the file dialog's chosen type and writes through
 * TCsvExport under a progress box. Find turns the text into a key of the selected field's type and
 * locates from the current record.
 */
#include "controls/DBGridActions.h"

#include "base/FieldText.h"
#include "base/FormatSettings.h"
#include "controls/DBGrids.h"
#include "controls/GridExport.h"
#include "controls/GridFindBar.h"
#include "ui/ProgressBox.h"
#include "ui/UserDialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <optional>

namespace {

// A spreadsheet splits pasted text at tabs and line breaks.
QString CellForPaste(QString text) {
    // Each tab, carriage return and line feed becomes a space, so one field stays one cell; for
    // example "a\tb" becomes "a b".
    for (QChar& ch : text)
        if (ch == u'\t' || ch == u'\r' || ch == u'\n')
            ch = u' ';
    return text;
}

bool IsTextType(TFieldType t) {
    return t == ftString || t == ftMemo || t == ftGuid;
}

// The find text as a key of the field's type; nothing when the text cannot be
// a value of that type (it then matches no record).
std::optional<Variant> FindKey(const TField& field, const QString& text) {
    // Text types take the find text as it is, while other types must parse. For example, "12x"
    // against an integer field gives no key, so FindInColumn returns false without calling Locate.
    const TFieldType t = field.DataType();
    if (IsTextType(t))
        return Variant(text);
    switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint: {
        int64_t v = 0;
        if (TryParseInteger(text, &v))
            return Variant(v);
        return std::nullopt;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        double v = 0;
        if (TryParseFloat(text, &v))
            return Variant(v);
        return std::nullopt;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        const TDateTimeKind kind = t == ftDate   ? TDateTimeKind::Date
                                   : t == ftTime ? TDateTimeKind::Time
                                                 : TDateTimeKind::DateTime;
        double v = 0;
        if (TryParseDateTime(text, kind, &v))
            return Variant::DateTime(v);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

// A function-local static, built on first use and shared by every grid; TranslateCaptions reads it
// on each pop-up, so changed captions show the next time.
TGridCaptions& GridCaptions() {
    static TGridCaptions captions;
    return captions;
}

// Its Remembered and Chosen members are called only when set. Without them, ExportToCsv falls back
// to the spreadsheet flavour for the decimal separator and keeps nothing.
TGridExportChoice& GridExportChoice() {
    static TGridExportChoice choice;
    return choice;
}

// ExportToCsv turns a filter's index into a TCsvFlavour by a cast, so this order must follow the
// enum's order.
QStringList CsvFlavourFilters() {
    const TGridCaptions& c = GridCaptions();
    const QString pattern = QStringLiteral(" (*.csv)");
    return {c.CsvSpreadsheetSemicolons + pattern, c.CsvSpreadsheetCommas + pattern,
            c.CsvPlain + pattern};
}

// The menu and the find bar are children of the grid, so Qt deletes them with it.
TDBGridActions::TDBGridActions(TDBGrid& grid) : grid_(grid) {
    menu_ = new QMenu(&grid_);
    menu_->setObjectName(QStringLiteral("grid_pmnu"));
    copyCellAct_ = menu_->addAction(QString());
    copyCellAct_->setObjectName(QStringLiteral("copy_cell_act"));
    copyRowAct_ = menu_->addAction(QString());
    copyRowAct_->setObjectName(QStringLiteral("copy_row_act"));
    menu_->addSeparator();
    exportAct_ = menu_->addAction(QString());
    exportAct_->setObjectName(QStringLiteral("export_csv_act"));
    connect(copyCellAct_, &QAction::triggered, this,
            [this] { HandleEvent([this] { CopyCell(); }); });
    connect(copyRowAct_, &QAction::triggered, this, [this] { HandleEvent([this] { CopyRow(); }); });
    connect(exportAct_, &QAction::triggered, this,
            [this] { HandleEvent([this] { ExportToCsv(); }); });
    findBar_ = new TGridFindBar(&grid_);
    TranslateCaptions();
}

void TDBGridActions::TranslateCaptions() {
    const TGridCaptions& c = GridCaptions();
    copyCellAct_->setText(c.CopyCell);
    copyRowAct_->setText(c.CopyRow);
    exportAct_->setText(c.ExportCsv);
    findBar_->TranslateCaptions();
}

void TDBGrid::contextMenuEvent(QContextMenuEvent* event) {
    // A right click first makes the clicked cell current, as a left click
    // would, so that the menu acts on what the user pointed at.
    if (event->reason() == QContextMenuEvent::Mouse) {
        // The viewport's event, in its coordinates.
        const QPoint pos = event->pos();
        const int row = RowAt(pos.y());
        const int col = ColumnAt(pos.x());
        // A click is made only on a row within the record count and only when the cell differs
        // from the current one, so right-clicking the current cell leaves it as it is.
        if (Shows() && row >= 0 && row < link_.RecordCount() && col >= 0 &&
            !(row == link_.ActiveRow() && col == col_))
            HandleEvent([&] { ClickCell(col, row, false); });
    }
    actions_->PopUpMenu(event->globalPos());
    event->accept();
}

void TDBGridActions::PopUpMenu(const QPoint& pos) {
    // Copying a cell also needs a selected field. Export needs only a shown grid, so it stays
    // enabled on an empty data set.
    const bool records = grid_.Shows() && !grid_.link_.DataSet()->IsEmpty();
    copyCellAct_->setEnabled(records && grid_.SelectedField());
    copyRowAct_->setEnabled(records);
    exportAct_->setEnabled(grid_.Shows());
    TranslateCaptions();
    menu_->popup(pos);
}

void TDBGridActions::CopyCell() {
    TField* f = grid_.SelectedField();
    if (!grid_.Shows() || !f || grid_.link_.DataSet()->IsEmpty())
        return;
    // The grid's UpdateData runs before the field is read, as in CopyRow and ShowFindBar.
    grid_.UpdateData();
    QApplication::clipboard()->setText(f->DisplayText());
}

void TDBGridActions::CopyRow() {
    if (!grid_.Shows() || grid_.link_.DataSet()->IsEmpty())
        return;
    grid_.UpdateData();
    QStringList cells;
    // Columns without a field are skipped, so the row has one tab-separated cell per bound column,
    // in column order.
    for (const TColumn& c : grid_.Columns())
        if (c.Field)
            cells << CellForPaste(c.Field->DisplayText());
    QApplication::clipboard()->setText(cells.join(u'\t'));
}

void TDBGridActions::ExportToCsv() {
    if (!grid_.Shows())
        return;
    QFileDialog dialog(&grid_, GridCaptions().ExportCsv);
    dialog.setObjectName(QStringLiteral("export_csv_dlg"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The kind of file is chosen where a desktop user chooses what a file is
    // saved as: the dialog's file type.
    const QStringList filters = CsvFlavourFilters();
    dialog.setNameFilters(filters);
    const TGridExportChoice& choice = GridExportChoice();
    const TCsvFlavour remembered = choice.Remembered
                                       ? choice.Remembered()
                                       : SpreadsheetCsvFlavour(FormatSettings().DecimalSeparator);
    // QStringList::value gives an empty string for an index out of range, so no type is then
    // preselected.
    dialog.selectNameFilter(filters.value(static_cast<int>(remembered)));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    ShowModal(dialog);
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // indexOf gives -1 when the selected type is not one of the three; the remembered flavour is
    // then kept.
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    const TCsvFlavour flavour = chosen < 0 ? remembered : static_cast<TCsvFlavour>(chosen);
    if (choice.Chosen)
        choice.Chosen(flavour);
    ExportToCsvFile(dialog.selectedFiles().constFirst(), CsvWriteOptions(flavour));
}

bool TDBGridActions::ExportToCsvFile(const QString& path, const TCsvWriteOptions& options) {
    if (!grid_.Shows())
        return false;
    std::vector<TCsvColumn> columns;
    for (const TColumn& c : grid_.Columns())
        if (c.Field)
            columns.push_back({c.Field, c.Title()});

    const TGridCaptions& captions = GridCaptions();
    TProgressBox progress(&grid_, QStringLiteral("export_progress_dlg"), captions.Cancel);
    progress.SetTitle(captions.ExportCsv);
    progress.SetCountLabel(captions.RowsWritten);
    progress.ShowNow();

    TCsvExport exporter(*grid_.link_.DataSet(), std::move(columns), options);
    // The callback hands the count of rows written to the progress box and returns Step's answer
    // to the exporter; the result of Run is what this method returns.
    const bool done = exporter.Run(path, [&](qint64 rows) { return progress.Step(rows); });
    progress.Hide();
    return done;
}

void TDBGridActions::ShowFindBar() {
    if (!grid_.Shows())
        return;
    grid_.UpdateData();
    // The cell editor is hidden before the bar opens.
    grid_.HideEditor();
    findBar_->Open();
}

void TDBGridActions::PlaceFindBar() {
    if (!findBar_->isVisible())
        return;
    const QRect area = grid_.viewport()->geometry();
    // The bar takes half the viewport's width but at least 260 pixels, and never more than the
    // viewport. A 1000-pixel viewport gives 500, a 400-pixel one gives 260, and a 200-pixel one
    // gives 200. The bar is placed against the viewport's top right.
    const int width = std::min(area.width(), std::max(260, area.width() / 2));
    const int height = findBar_->sizeHint().height();
    findBar_->setGeometry(area.right() + 1 - width, area.top(), width, height);
}

bool TDBGridActions::FindInColumn(const QString& text, bool backwards) {
    TField* f = grid_.SelectedField();
    if (!grid_.Shows() || !f || text.isEmpty() || grid_.link_.DataSet()->IsEmpty())
        return false;
    const std::optional<Variant> key = FindKey(*f, text);
    if (!key)
        return false;
    // The search is case-insensitive and matches a key's start; backwards searches use loPrior,
    // and otherwise loNext is used.
    const TLocateOptions options =
        loCaseInsensitive | loPartialKey | (backwards ? loPrior : loNext);
    return grid_.link_.DataSet()->Locate(f->FieldName(), *key, options);
}
