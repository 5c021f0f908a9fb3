/*
 * Lets the user pick a CSV file of students, map its columns to student fields, see each row's
 * problems and write the good rows. Reload reads the file with the chosen encoding and separator
 * and rebuilds the mapping; BuildMapping guesses, restores or keeps a field per column; Recheck
 * runs CheckImportRows and ShowRows refreshes the model, labels and buttons. Import writes through
 * the reader, which checks the rows again inside the write, and at most one import is made per
 * reading of the file. Mappings the user chooses are stored in the options file and offered for
 * later files with the same headers.
 */
#include "app/import/StudentImportWindow.h"

#include "app/Caption.h"
#include "app/import/ImportPreviewModel.h"
#include "base/AtomicFile.h"
#include "settings/ImportMapping.h"
#include "settings/Language.h"
#include "settings/Settings.h"
#include "ui/DesignScale.h"
#include "ui/ProgressBox.h"
#include "ui/UserDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const char* ColumnCaptionKey(TImportColumn c) {
    switch (c) {
    case TImportColumn::icIgnore:
        return "_IGNORE_COLUMN_";
    case TImportColumn::icLastName:
        return "_LAST_NAME_";
    case TImportColumn::icFirstName:
        return "_FIRST_NAME_";
    case TImportColumn::icPatronymic:
        return "_FATHER_NAME_";
    case TImportColumn::icCourse:
        return "_COURSE_";
    case TImportColumn::icGroup:
        return "_GROUP_";
    case TImportColumn::icFaculty:
        return "_IMPORT_FACULTY_";
    }
    return "";
}

// The grid's titles in every language file there is, so that a file
// exported from the students grid in any of them is understood.
QHash<QString, TImportColumn> LanguageTitles() {
    // Both the import and the grid's faculty keys map to icFaculty, so either title is recognised.
    const std::pair<const char*, TImportColumn> keys[] = {
        {"_LAST_NAME_", TImportColumn::icLastName},
        {"_FIRST_NAME_", TImportColumn::icFirstName},
        {"_FATHER_NAME_", TImportColumn::icPatronymic},
        {"_COURSE_", TImportColumn::icCourse},
        {"_GROUP_", TImportColumn::icGroup},
        {"_IMPORT_FACULTY_", TImportColumn::icFaculty},
        {"_FACULTY_", TImportColumn::icFaculty},
    };
    QStringList names;
    QHash<QString, TImportColumn> columnOf;
    for (const auto& [key, column] : keys) {
        names << QLatin1String(key);
        columnOf.insert(QLatin1String(key), column);
    }
    // The first language and key to claim a title keeps it.
    QHash<QString, TImportColumn> titles;
    for (const auto& [key, title] : titles_in_every_language(names)) {
        // Titles are normalised before matching, and a title that normalises to nothing is
        // skipped.
        const QString header = NormalizeHeader(title);
        if (!header.isEmpty() && !titles.contains(header))
            titles.insert(header, columnOf.value(key));
    }
    return titles;
}

QString EncodingName(TCsvEncoding e) {
    // Any encoding other than Win1251 is named UTF-8.
    return e == TCsvEncoding::Win1251 ? QStringLiteral("WIN1251") : QStringLiteral("UTF-8");
}

} // namespace

TStudentImportWindow::TStudentImportWindow(QWidget* parent, TFIBDatabase& database,
                                           TFIBTransaction& transaction, std::optional<int> faculty)
    : QDialog(parent), reader_(database, transaction), faculty_(faculty) {
    setObjectName(QStringLiteral("import_students_frm"));
    // The caption's dots, three full stops or the single ellipsis character, are removed for the
    // title.
    setWindowTitle(T("_IMPORT_STUDENTS_").remove(QStringLiteral("...")).remove(u'…'));

    auto* fileRow = new QHBoxLayout;
    auto* fileLabel = new QLabel(T("_IMPORT_FILE_"), this);
    file_ = new QLineEdit(this);
    file_->setObjectName(QStringLiteral("import_file_e"));
    // The path is set only through the chooser or OpenFile, never typed.
    file_->setReadOnly(true);
    choose_ = new QPushButton(T("_CHOOSE_FILE_"), this);
    choose_->setObjectName(QStringLiteral("choose_file_btn"));
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(choose_);

    auto* readRow = new QHBoxLayout;
    encoding_ = new QComboBox(this);
    encoding_->setObjectName(QStringLiteral("encoding_cb"));
    // Reload relies on this order: 0 automatic, 1 UTF-8, 2 WIN1251.
    encoding_->addItems({T("_AUTOMATIC_"), QStringLiteral("UTF-8"), QStringLiteral("WIN1251")});
    separator_ = new QComboBox(this);
    separator_->setObjectName(QStringLiteral("separator_cb"));
    // Indexes 1 to 3 select kCsvSeparators[0] to [2], so this order must match that array and the
    // names Reload shows.
    separator_->addItems({T("_AUTOMATIC_"), T("_COMMA_"), T("_SEMICOLON_"), T("_TAB_")});
    readRow->addWidget(new QLabel(T("_ENCODING_"), this));
    readRow->addWidget(encoding_);
    readRow->addSpacing(16);
    readRow->addWidget(new QLabel(T("_SEPARATOR_"), this));
    readRow->addWidget(separator_);
    readRow->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mapping_area"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    mappingArea_ = new QWidget(scroll);
    mappingGrid_ = new QGridLayout(mappingArea_);
    mappingGrid_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(mappingArea_);
    // The title row and box row of the mapping stay at most 70 pixels high, leaving the room to
    // the preview; wide files scroll.
    scroll->setMaximumHeight(70);

    mappingProblem_ = new QLabel(this);
    mappingProblem_->setObjectName(QStringLiteral("mapping_problem_lbl"));
    mappingProblem_->setWordWrap(true);
    mappingProblem_->setStyleSheet(QStringLiteral("color: #b00020"));
    mappingProblem_->hide();
    faculty_label_ = new QLabel(this);
    faculty_label_->setObjectName(QStringLiteral("import_faculty_lbl"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("import_summary_lbl"));

    preview_ = new QTableView(this);
    preview_->setObjectName(QStringLiteral("import_preview_tv"));
    // The model calls back into this window for captions and problem texts, so the view is
    // detached from it in the destructor.
    model_ = std::make_unique<TImportPreviewModel>(
        [this](const char* key) { return Caption(key); },
        [this](const TImportRow& row) { return ProblemText(row); });
    preview_->setModel(model_.get());
    preview_->verticalHeader()->hide();
    // Rows are one text line plus 4 pixels high.
    preview_->verticalHeader()->setDefaultSectionSize(preview_->fontMetrics().height() + 4);
    preview_->horizontalHeader()->setStretchLastSection(true);
    preview_->setSelectionBehavior(QAbstractItemView::SelectRows);
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* buttons = new QHBoxLayout;
    import_ = new QPushButton(T("_IMPORT_"), this);
    import_->setObjectName(QStringLiteral("import_btn"));
    saveSkipped_ = new QPushButton(T("_SAVE_SKIPPED_"), this);
    saveSkipped_->setObjectName(QStringLiteral("save_skipped_btn"));
    close_ = new QPushButton(T("_CLOSE_"), this);
    close_->setObjectName(QStringLiteral("close_btn"));
    buttons->addWidget(saveSkipped_);
    buttons->addStretch(1);
    buttons->addWidget(import_);
    buttons->addWidget(close_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(readRow);
    layout->addWidget(scroll);
    layout->addWidget(mappingProblem_);
    layout->addWidget(faculty_label_);
    layout->addWidget(preview_, 1);
    layout->addWidget(summary_);
    layout->addLayout(buttons);
    // Room for the preview's columns at the designed text, and as much more
    // as a larger desktop font needs.
    resize(TDesignScale(font())(QSize(780, 540)));

    connect(choose_, &QPushButton::clicked, this,
            [this] { HandleEvent([this] { ChooseFile(); }); });
    connect(import_, &QPushButton::clicked, this, [this] { HandleEvent([this] { Import(); }); });
    connect(saveSkipped_, &QPushButton::clicked, this,
            [this] { HandleEvent([this] { SaveSkippedRows(); }); });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    for (QComboBox* box : {encoding_, separator_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            // Changes before any file is open do nothing; afterwards the file is read again,
            // keeping the mapping if the width is unchanged.
            if (!path_.isEmpty())
                HandleEvent([this] { Reload(true); });
        });
    // With no table this shows an empty preview and leaves both Import and Save skipped disabled.
    Recheck();
}

TStudentImportWindow::~TStudentImportWindow() {
    // model_ is destroyed before the base class deletes the child view, so the view lets go of it
    // first.
    preview_->setModel(nullptr);
}

QComboBox* TStudentImportWindow::MappingBox(int column) const {
    // A column outside the boxes gives nullptr.
    return column >= 0 && column < static_cast<int>(mappingBoxes_.size()) ? mappingBoxes_[column]
                                                                          : nullptr;
}

void TStudentImportWindow::Tell(const QString& text, bool error) {
    ShowMessageBox({ApplicationTitle(), text, error ? TMsgIcon::Error : TMsgIcon::None,
                    TMsgButtons::Ok, this});
}

QString TStudentImportWindow::ChosenFile(QFileDialog& dialog) {
    // Qt's own dialog, the same on every desktop, opened where the last file was.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Opens in the folder of the last file chosen.
    if (!path_.isEmpty())
        dialog.setDirectory(QFileInfo(path_).absolutePath());
    ShowModal(dialog);
    // A cancelled dialog, or one with nothing selected, gives an empty path.
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void TStudentImportWindow::ChooseFile() {
    QFileDialog dialog(this, T("_IMPORT_STUDENTS_"));
    dialog.setObjectName(QStringLiteral("import_csv_dlg"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("CSV (*.csv *.txt)"), QStringLiteral("* (*)")});
    const QString chosen = ChosenFile(dialog);
    if (!chosen.isEmpty())
        OpenFile(chosen);
}

bool TStudentImportWindow::OpenFile(const QString& path) {
    path_ = path;
    file_->setText(QDir::toNativeSeparators(path));
    // A new file is read as it is; the overrides are for the file at hand.
    for (QComboBox* box : {encoding_, separator_}) {
        // The blocker keeps the reset from starting a reload of its own; Reload runs once below.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(0);
    }
    // False when the file could not be read or held only its header.
    return Reload(false);
}

void TStudentImportWindow::ShowFileError(const ECsvError& e, const QString& path) {
    const QString name = QDir::toNativeSeparators(path);
    QString text;
    switch (e.Problem()) {
    case TCsvProblem::cpCannotOpen:
        text = T("_CSV_CANNOT_OPEN_").arg(name);
        break;
    case TCsvProblem::cpReadFailed:
        text = T("_CSV_READ_FAILED_").arg(name);
        break;
    case TCsvProblem::cpTooLarge:
        // The size limit is shown in whole MiB by integer division: a 5 MiB limit shows as 5.
        text = T("_CSV_TOO_LARGE_").arg(name).arg(TCsvReadOptions().maxBytes / (1024 * 1024));
        break;
    case TCsvProblem::cpNotText:
        text = T("_CSV_NOT_TEXT_").arg(name);
        break;
    case TCsvProblem::cpEmpty:
        text = T("_CSV_EMPTY_").arg(name);
        break;
    case TCsvProblem::cpUnclosedQuote:
        text = T("_CSV_UNCLOSED_QUOTE_").arg(name).arg(e.Line());
        break;
    case TCsvProblem::cpStrayQuote:
        text = T("_CSV_STRAY_QUOTE_").arg(name).arg(e.Line());
        break;
    }
    Tell(text, true);
}

bool TStudentImportWindow::Reload(bool keepMapping) {
    // The previous header's width, or -1 when nothing was read, which matches no new width.
    const qsizetype width = table_.records.isEmpty() ? -1 : table_.records.first().size();
    // Copied before the reset below, so the user's choices can be restored.
    std::vector<TImportColumn> kept = mapping_;
    TCsvReadOptions options;
    options.encoding = encoding_->currentIndex() == 1   ? TCsvEncoding::Utf8
                       : encoding_->currentIndex() == 2 ? TCsvEncoding::Win1251
                                                        : TCsvEncoding::Detect;
    const int sep = separator_->currentIndex();
    // 0 stands for the automatic choice.
    options.separator = sep > 0 ? kCsvSeparators[sep - 1] : 0;
    table_ = TCsvTable();
    rows_.clear();
    written_ = 0;
    // Everything from the previous file is cleared first, so a failed read leaves none of it
    // behind.
    firstFaculty_.reset();
    try {
        table_ = ReadCsvFile(path_, options);
    } catch (const ECsvError& e) {
        table_ = TCsvTable();
        // With the table empty this only removes the old mapping boxes.
        BuildMapping({});
        Recheck();
        ShowFileError(e, path_);
        return false;
    }
    // A header and at least one data row are needed; a file with just a header line has 1 record.
    if (table_.records.size() < 2) {
        table_ = TCsvTable();
        BuildMapping({});
        Recheck();
        Tell(T("_CSV_HEADER_ONLY_").arg(QDir::toNativeSeparators(path_)), true);
        return false;
    }
    // What was detected shows beside the automatic choice.
    encoding_->setItemText(0, T("_AUTOMATIC_") + QStringLiteral(" (") +
                                  EncodingName(table_.encoding) + u')');
    const QString seps[] = {T("_COMMA_"), T("_SEMICOLON_"), T("_TAB_")};
    // Finds which of the separators the read used and shows its name in the automatic entry.
    for (size_t i = 0; i < std::size(kCsvSeparators); ++i)
        if (kCsvSeparators[i] == table_.separator)
            separator_->setItemText(0, T("_AUTOMATIC_") + QStringLiteral(" (") + seps[i] + u')');
    // The reference data is read once, and again only after an import clears the flag.
    if (!referenceLoaded_) {
        reference_ = reader_.Reference();
        referenceLoaded_ = true;
    }
    // Another encoding or separator for the same columns keeps what the
    // user chose for them.
    if (!keepMapping || width != table_.records.first().size())
        kept.clear();
    BuildMapping(kept);
    Recheck();
    return true;
}

void TStudentImportWindow::BuildMapping(const std::vector<TImportColumn>& kept) {
    for (QComboBox* box : mappingBoxes_)
        box->deleteLater();
    // Header labels and boxes alike are taken out of the grid and deleted later.
    while (QLayoutItem* item = mappingGrid_->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    mappingBoxes_.clear();
    mapping_.clear();
    if (table_.records.isEmpty())
        return;
    const QStringList& headers = table_.records.first();
    // Kept choices are restored as they are; otherwise each header is guessed from the grid's
    // titles in every language.
    mapping_ = kept.empty() ? GuessImportColumns(headers, LanguageTitles()) : kept;
    // What the user chose for a header before wins over the guess; a header
    // the file has twice was never remembered, and is guessed.
    if (kept.empty()) {
        const TImportMapping remembered = TImportMapping::Load(options_file_name());
        // Headers the file repeats are not rememberable and keep their guess.
        const std::vector<bool> rememberable = RememberableHeaders(headers);
        // A remembered field overrides the guess for each rememberable header; a remembered name
        // ImportColumnFromName does not know gives nullopt and leaves the guess.
        for (qsizetype i = 0; i < headers.size(); ++i)
            if (const auto column =
                    !rememberable[i]
                        ? std::nullopt
                        : ImportColumnFromName(remembered.Find(NormalizeHeader(headers[i]))))
                mapping_[i] = *column;
    }
    for (qsizetype i = 0; i < headers.size(); ++i) {
        auto* title = new QLabel(headers[i], mappingArea_);
        auto* box = new QComboBox(mappingArea_);
        box->setObjectName(QStringLiteral("mapping_cb_%1").arg(i));
        for (const TImportColumn c : kImportColumns)
            box->addItem(T(ColumnCaptionKey(c)), static_cast<int>(c));
        box->setCurrentIndex(box->findData(static_cast<int>(mapping_[i])));
        // Connected after the index is set, so filling the box does not count as a change by the
        // user.
        connect(box, &QComboBox::currentIndexChanged, this,
                [this] { HandleEvent([this] { MappingChanged(); }); });
        // Row 0 holds the file's header and row 1 its box, one grid column per file column.
        mappingGrid_->addWidget(title, 0, static_cast<int>(i));
        mappingGrid_->addWidget(box, 1, static_cast<int>(i));
        mappingBoxes_.push_back(box);
    }
}

void TStudentImportWindow::MappingChanged() {
    // All boxes are read back, with box i standing for header i.
    for (size_t i = 0; i < mappingBoxes_.size(); ++i)
        mapping_[i] = static_cast<TImportColumn>(mappingBoxes_[i]->currentData().toInt());
    RememberMapping();
    Recheck();
}

void TStudentImportWindow::RememberMapping() const {
    if (table_.records.isEmpty())
        return;
    // A mapping the dialog refuses is not one to offer the next file.
    if (DoublyMappedColumns(mapping_))
        return;
    const QStringList& headers = table_.records.first();
    const std::vector<bool> rememberable = RememberableHeaders(headers);
    // Only this file's headers: what others were mapped to stays as it is.
    TImportMapping chosen;
    // Bounded by both sizes, so a mapping shorter than the header is never read past its end.
    for (qsizetype i = 0; i < headers.size() && i < qsizetype(mapping_.size()); ++i)
        if (rememberable[i])
            chosen.Remember(NormalizeHeader(headers[i]), ImportColumnName(mapping_[i]));
    chosen.Save(options_file_name());
}

void TStudentImportWindow::Recheck() {
    // An empty table has no rows to check.
    rows_ = table_.records.isEmpty() ? std::vector<TImportRow>()
                                     : CheckImportRows(table_, mapping_, reference_, faculty_);
    ShowRows();
}

void TStudentImportWindow::ShowRows() {
    // With a faculty column each row names its own faculty, so the label for all rows is cleared.
    const bool hasFacultyColumn =
        std::find(mapping_.begin(), mapping_.end(), TImportColumn::icFaculty) != mapping_.end();
    model_->Reset(&table_, &rows_);
    preview_->resizeColumnsToContents();
    if (table_.records.isEmpty() || hasFacultyColumn) {
        faculty_label_->clear();
    } else {
        // No faculty given, or an id the reference does not know, shows "-".
        const TImportFaculty* f = faculty_ ? reference_.FacultyById(*faculty_) : nullptr;
        faculty_label_->setText(T("_IMPORT_FACULTY_FOR_ALL_") + QStringLiteral(": ") +
                                (f ? f->name : QStringLiteral("-")));
    }
    int good = 0;
    for (const TImportRow& r : rows_)
        good += r.Good();
    const int bad = static_cast<int>(rows_.size()) - good;
    // All rows, good and bad: 10 rows with 7 good show 10, 7 and 3.
    summary_->setText(rows_.empty() ? QString()
                                    : T("_IMPORT_SUMMARY_").arg(rows_.size()).arg(good).arg(bad));
    // Two columns for one field would leave one of them unread.
    const auto twice = table_.records.isEmpty() ? std::nullopt : DoublyMappedColumns(mapping_);
    if (twice) {
        const QStringList& headers = table_.records.first();
        // Names both headers and the field they share.
        mappingProblem_->setText(T("_IMPORT_MAPPED_TWICE_")
                                     .arg(headers.value(twice->first), headers.value(twice->second),
                                          T(ColumnCaptionKey(mapping_[twice->first]))));
    } else {
        mappingProblem_->clear();
    }
    mappingProblem_->setVisible(twice.has_value());
    // Import needs good rows, no write since the file was read, and no field mapped twice.
    import_->setEnabled(good > 0 && written_ == 0 && !twice);
    saveSkipped_->setEnabled(bad > 0);
}

QString TStudentImportWindow::Caption(const char* key) const {
    // Captions are cached, since the model asks for them at every paint.
    auto it = captions_.constFind(key);
    if (it == captions_.cend())
        it = captions_.insert(key, T(key));
    return *it;
}

QString TStudentImportWindow::ProblemText(const TImportRow& row) const {
    QStringList parts;
    // One text per issue, joined with "; ".
    for (const TRowIssue& i : row.issues) {
        const QString column = Caption(ColumnCaptionKey(i.column));
        switch (i.problem) {
        case TRowProblem::rpFieldCount:
            parts << Caption("_PROBLEM_FIELD_COUNT_").arg(i.value).arg(i.limit);
            break;
        case TRowProblem::rpEmptyLastName:
            parts << Caption("_PROBLEM_EMPTY_LAST_NAME_");
            break;
        case TRowProblem::rpTooLong:
            parts << Caption("_PROBLEM_TOO_LONG_").arg(column).arg(i.limit);
            break;
        case TRowProblem::rpNotStorable:
            parts << Caption("_PROBLEM_NOT_STORABLE_").arg(column, i.text);
            break;
        case TRowProblem::rpBadCourse:
            parts << Caption("_PROBLEM_BAD_COURSE_").arg(i.text);
            break;
        case TRowProblem::rpUnknownFaculty:
            parts << Caption("_PROBLEM_UNKNOWN_FACULTY_").arg(i.text);
            break;
        case TRowProblem::rpDuplicate:
            parts << Caption("_PROBLEM_DUPLICATE_").arg(i.value);
            break;
        case TRowProblem::rpInDatabase:
            parts << Caption("_PROBLEM_IN_DATABASE_");
            break;
        case TRowProblem::rpControlCharacter:
            parts << Caption("_PROBLEM_CONTROL_CHARACTER_").arg(column);
            break;
        }
    }
    return parts.join(QStringLiteral("; "));
}

void TStudentImportWindow::Import() {
    int good = 0;
    for (const TImportRow& r : rows_)
        good += r.Good();
    const int bad = static_cast<int>(rows_.size()) - good;
    // The same conditions the Import button is enabled by.
    if (good == 0 || written_ > 0) {
        Tell(T("_IMPORT_NOTHING_"), false);
        return;
    }
    if (DoublyMappedColumns(mapping_))
        return; // the message beside the mapping says why
    // The choice the check leaves: skip the bad rows, or fix the file first.
    if (bad > 0 &&
        ShowMessageBox({ApplicationTitle(), T("_IMPORT_SKIP_QUESTION_").arg(bad).arg(good),
                        TMsgIcon::Question, TMsgButtons::YesNo, this}) != TMsgResult::Yes)
        return;
    // The mapping is stored again at import, even when unchanged.
    RememberMapping();

    TProgressBox progress(this, QStringLiteral("import_progress_dlg"), T("_CANCEL_"));
    progress.SetTitle(T("_IMPORT_STUDENTS_"));
    progress.SetCountLabel(T("_ROWS_WRITTEN_"));
    // The progress counts only the good rows, which are the ones to write.
    progress.SetMaximum(good);
    progress.ShowNow();

    std::optional<TImportWritten> result;
    try {
        // Checked again as the preview checks, inside the write.
        result = reader_.Write(
            rows_,
            [this](const TImportReference& fresh) {
                // The fresh reference holds the database as the write sees it; rows are checked
                // with the current table and mapping.
                return CheckImportRows(table_, mapping_, fresh, faculty_);
            },
            [&](int written) { return progress.Step(written); });
    } catch (const EImportRowError& e) {
        progress.Hide();
        ShowRows();
        // The refused row's line and the server's message are shown; written_ stays 0.
        Tell(T("_IMPORT_REFUSED_").arg(e.Line()).arg(e.ServerMessage()), true);
        return;
    }
    progress.Hide();
    // No result means the write was stopped; written_ stays 0, so Import stays enabled.
    if (!result) {
        ShowRows();
        Tell(T("_IMPORT_CANCELLED_"), false);
        return;
    }
    written_ = result->written;
    // The rows the write refused show with their problems, and go with the
    // other skipped rows into the file of skipped rows.
    ShowRows();
    // Every row not written counts, including those refused at the write: 10 rows with 7 written
    // give 3.
    const int skipped = static_cast<int>(rows_.size()) - written_;
    for (const TImportRow& r : rows_)
        if (r.Good()) {
            // The faculty of the first row that is still good after the write.
            firstFaculty_ = r.facultyId;
            break;
        }
    // Disabled even when the write wrote nothing.
    import_->setEnabled(false);
    // The students just written are in the database now: a file read
    // again is checked against them too.
    referenceLoaded_ = false;
    // Only rows actually written are reported to the owner.
    if (written_ > 0 && OnWritten)
        OnWritten();
    if (result->skippedAtWrite > 0)
        Tell(T("_IMPORT_DONE_AT_WRITE_").arg(written_).arg(skipped).arg(result->skippedAtWrite),
             false);
    else
        Tell(T("_IMPORT_DONE_").arg(written_).arg(skipped), false);
}

void TStudentImportWindow::SaveSkippedRows() {
    QFileDialog dialog(this, T("_SAVE_SKIPPED_"));
    dialog.setObjectName(QStringLiteral("import_skipped_dlg"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("CSV (*.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    const QString chosen = ChosenFile(dialog);
    if (!chosen.isEmpty())
        SaveSkippedRowsTo(chosen);
}

bool TStudentImportWindow::SaveSkippedRowsTo(const QString& path) {
    // The skipped rows as CSV, with a problem column filled by ProblemText.
    const QByteArray bytes = SkippedRowsCsv(table_, rows_, T("_PROBLEM_"),
                                            [this](const TImportRow& r) { return ProblemText(r); });
    TAtomicFile file;
    // Opening, writing or committing: a failure at any step is reported and gives false.
    if (!file.Open(path, 0666) || !file.Write(bytes) || !file.Commit()) {
        Tell(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)), true);
        return false;
    }
    return true;
}
