#pragma once
// The rows as the file has them, a line number in front and the problems
// behind; rows with problems tinted. Cells are made only as they are shown.

#include "model/StudentImport.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

class TImportPreviewModel : public QAbstractTableModel {
public:
    // caption: a caption's translation, asked at every paint; problems: a
    // row's problems as one text.
    using TCaption = std::function<QString(const char* key)>;
    using TProblems = std::function<QString(const TImportRow& row)>;
    TImportPreviewModel(TCaption caption, TProblems problems);

    // Shows rows of table; both stay the caller's and must outlive their
    // showing here.
    void Reset(const TCsvTable* table, const std::vector<TImportRow>* rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TCaption caption_;
    TProblems problems_;
    const TCsvTable* table_ = nullptr;
    const std::vector<TImportRow>* rows_ = nullptr;
};
