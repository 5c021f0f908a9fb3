#pragma once
// What a grid adds for its user beyond showing and editing records: the
// context menu (copy the cell, copy the row, export every row to CSV), the
// find bar, and their captions. Each grid owns one, reached as
// grid->Actions(); it acts on the grid's current cell and its dataset.

#include "base/Csv.h"

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class TDBGrid;
class TGridFindBar;

// The captions of what every grid adds for its user: the context menu, the
// find bar and the export's dialogs. They are caption keys until the shell
// sets their translations.
struct TGridCaptions {
    QString CopyCell = QStringLiteral("_COPY_CELL_");
    QString CopyRow = QStringLiteral("_COPY_ROW_");
    QString ExportCsv = QStringLiteral("_EXPORT_CSV_");
    QString Find = QStringLiteral("_FIND_");
    QString FindNext = QStringLiteral("_FIND_NEXT_");
    QString FindPrevious = QStringLiteral("_FIND_PREVIOUS_");
    QString CloseFind = QStringLiteral("_CLOSE_FIND_");
    QString NoMatch = QStringLiteral("_NO_MATCH_");
    QString RowsWritten = QStringLiteral("_ROWS_WRITTEN_");
    QString Cancel = QStringLiteral("_CANCEL_");
    // The kinds of file the export's file dialog offers (TCsvFlavour).
    QString CsvSpreadsheetSemicolons = QStringLiteral("_CSV_SPREADSHEET_SEMICOLONS_");
    QString CsvSpreadsheetCommas = QStringLiteral("_CSV_SPREADSHEET_COMMAS_");
    QString CsvPlain = QStringLiteral("_CSV_PLAIN_");
};
TGridCaptions& GridCaptions();

// Which kind of CSV file the export writes. The shell keeps the choice: the
// file dialog opens on Remembered() and hands the user's choice to Chosen.
// Without them it opens on the spreadsheet kind of the program's locale.
struct TGridExportChoice {
    std::function<TCsvFlavour()> Remembered;
    std::function<void(TCsvFlavour)> Chosen;
};
TGridExportChoice& GridExportChoice();
// The file dialog's filter of each kind, in the order TCsvFlavour has them.
QStringList CsvFlavourFilters();

class TDBGridActions : public QObject {
public:
    // The menu and the find bar are the grid's children, so that they show
    // over it and go with it.
    explicit TDBGridActions(TDBGrid& grid);

    // What the context menu offers: the current cell's text, the current
    // row's texts separated by tabs (as a spreadsheet pastes them), and every
    // row of the dataset as a CSV file the user names.
    QMenu* ContextMenu() const { return menu_; }
    // Enables what the grid's state allows and shows the menu at pos.
    void PopUpMenu(const QPoint& pos);
    void CopyCell();
    void CopyRow();
    // Asks for the file and its kind, then exports.
    void ExportToCsv();
    // Every row into path, with a progress dialog whose Cancel leaves no
    // file; returns false when cancelled. The default options guard text
    // cells (base/SpreadsheetCell.h).
    bool ExportToCsvFile(const QString& path, const TCsvWriteOptions& options = {});

    // The find bar (Ctrl+F) and its search in the current column.
    TGridFindBar* FindBar() const { return findBar_; }
    void ShowFindBar();
    bool FindInColumn(const QString& text, bool backwards);
    // Keeps the bar at the top right of the grid's rows.
    void PlaceFindBar();

    // Takes the captions of GridCaptions() again.
    void TranslateCaptions();

private:
    TDBGrid& grid_;
    QMenu* menu_;
    QAction* copyCellAct_;
    QAction* copyRowAct_;
    QAction* exportAct_;
    TGridFindBar* findBar_;
};
