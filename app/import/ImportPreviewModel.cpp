/*
 * Presents the import preview as a flat table over a CSV table and its checked rows, both only
 * pointed at. Reset swaps the pointers inside a model reset so attached views drop old indexes.
 * Column 0 is the line number, the last column the problem text, and those between are the file's
 * fields, titled by its first record.
 */
#include "app/import/ImportPreviewModel.h"

#include <QColor>

TImportPreviewModel::TImportPreviewModel(TCaption caption, TProblems problems)
    : caption_(std::move(caption)), problems_(std::move(problems)) {}

void TImportPreviewModel::Reset(const TCsvTable* table, const std::vector<TImportRow>* rows) {
    beginResetModel();
    table_ = table;
    rows_ = rows;
    endResetModel();
}

int TImportPreviewModel::rowCount(const QModelIndex& parent) const {
    // Without rows the model is empty.
    return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->size());
}

int TImportPreviewModel::columnCount(const QModelIndex& parent) const {
    // The first record's width plus the line and problem columns: 5 header fields give 7 columns.
    return parent.isValid() || !table_ || table_->records.isEmpty()
               ? 0
               : static_cast<int>(table_->records.first().size()) + 2;
}

QVariant TImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !table_)
        return {};
    if (section == 0)
        return caption_("_LINE_");
    if (section == columnCount() - 1)
        return caption_("_PROBLEM_");
    // Header field i shows in section i + 1; value() gives an empty text out of range.
    return table_->records.first().value(section - 1);
}

QVariant TImportPreviewModel::data(const QModelIndex& index, int role) const {
    if (!rows_ || index.row() >= static_cast<int>(rows_->size()))
        return {};
    const TImportRow& row = (*rows_)[index.row()];
    if (role == Qt::BackgroundRole)
        return row.Good() ? QVariant() : QVariant(QColor(255, 222, 222));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (index.column() == 0)
        return row.line;
    if (index.column() == columnCount() - 1)
        return problems_(row);
    // A record shorter than the header gives empty cells through value() rather than reading past
    // its end.
    return table_->records.value(row.record).value(index.column() - 1);
}
