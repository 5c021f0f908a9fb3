/*
 * Paints a bar chart of marks in ten-point bins and runs the summary dialog that fills it. Show
 * stores the filter and calls Compute. Compute reads grouped rows and bin counts on an attachment
 * of the window's own, then Fill puts the rows into the table with numbers written as the
 * program's language writes them. Text and Csv write the same rows and bins with plain numbers for
 * the clipboard and for files. The CSV and PNG buttons ask for a path with AskFile and throw an
 * Exception carrying that path when writing fails.
 */
#include "app/results/ResultsSummaryWindow.h"

#include "app/CancellableCall.h"
#include "app/Caption.h"
#include "app/results/ResultsConnection.h"
#include "base/AtomicFile.h"
#include "base/Csv.h"
#include "fib/FIBDatabase.h"
#include "settings/Language.h"
#include "ui/DesignScale.h"
#include "ui/UserDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The index of each key is the index of its item in by_cb, which Compute casts to
// TResultsGrouping; TranslateCaptions reads one key per item, so there must be exactly as many
// keys as the five items the constructor adds.
const char* const kGroupingKeys[] = {"_FILTER_FACULTY_", "_FILTER_COURSE_", "_FILTER_GROUP_",
                                     "_FILTER_DISCIPLINE_", "_FILTER_TEST_"};

// As copied and exported: plain numbers, which a spreadsheet reads in any
// language.
QString Mark(const std::optional<double>& v, bool average) {
    // No mark gives an empty cell rather than a zero.
    if (!v)
        return QString();
    // An average always has two decimals (7.5 gives "7.50"); a lowest or highest mark uses the
    // shortest default form (7.0 gives "7").
    return average ? QString::number(*v, 'f', 2) : QString::number(*v);
}

// As shown: the digits grouped and the decimal sign as the program's
// language writes them.
QString ShownMark(const std::optional<double>& v, bool average) {
    if (!v)
        return QString();
    // Unlike Mark, the group separator and decimal sign come from the program's language, so these
    // texts are for display only and are never copied or exported.
    const QLocale locale = language_locale();
    return average ? locale.toString(*v, 'f', 2) : locale.toString(*v);
}

} // namespace

TMarkHistogram::TMarkHistogram(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("histogram"));
    setMinimumSize(TDesignScale(font())(QSize(240, 140)));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void TMarkHistogram::SetCounts(const std::array<qint64, kHistogramBins>& counts) {
    counts_ = counts;
    update();
}

QString TMarkHistogram::BinCaption(int bin) {
    return QStringLiteral("%1-%2").arg(bin * 10).arg(bin * 10 + 10);
}

void TMarkHistogram::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QFontMetrics fm(font());
    // The height of one text line plus 4 px is reserved above the plot for the counts and below it
    // for the bin captions.
    const int labels = fm.height() + 4;
    const QRect plot = rect().adjusted(6, labels, -6, -labels);
    // A widget too small to hold the plot between those bands paints only its background.
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    // Starting at 1 avoids dividing by zero when every bin is empty; all bars then have zero
    // height.
    qint64 highest = 1;
    for (qint64 c : counts_)
        highest = std::max(highest, c);
    // The slot width is kept fractional so rounding does not build up across bins. For example,
    // 300 px over ten bins gives a slot of 30, so bin 3 starts at plot.left()+92 and is 26 px
    // wide.
    const double slot = plot.width() / double(kHistogramBins);
    p.setPen(palette().color(QPalette::Text));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    for (int b = 0; b < kHistogramBins; ++b) {
        const int left = plot.left() + int(b * slot) + 2;
        const int width = std::max(1, int(slot) - 4);
        // Heights are relative to the tallest bin. For example, a count of 5 with a highest of 20
        // in a 100 px plot gives 25 px.
        const int height = int(plot.height() * double(counts_[b]) / double(highest));
        // QRect's bottom is inclusive, so the +1 makes the bar end on the axis row drawn above.
        const QRect bar(left, plot.bottom() - height + 1, width, height);
        p.fillRect(bar, palette().color(QPalette::Highlight));
        // The label box is 4 px wider on each side than the bar, so a count can be wider than a
        // narrow bar.
        p.drawText(QRect(left - 4, bar.top() - labels, width + 8, labels),
                   Qt::AlignHCenter | Qt::AlignBottom, language_locale().toString(counts_[b]));
        p.drawText(QRect(left - 4, plot.bottom() + 2, width + 8, labels),
                   Qt::AlignHCenter | Qt::AlignTop, BinCaption(b));
    }
}

TResultsSummaryWindow::TResultsSummaryWindow(QWidget& parent, TFIBDatabase& database)
    : QDialog(&parent), database_(database) {
    setObjectName(QStringLiteral("results_summary_frm"));
    resize(TDesignScale(font())(QSize(620, 520)));
    by_lbl = new QLabel(this);
    by_lbl->setObjectName(QStringLiteral("summary_by_lbl"));
    by_cb = new QComboBox(this);
    by_cb->setObjectName(QStringLiteral("summary_by_cb"));
    // Five empty items, given their text by TranslateCaptions, one per grouping in kGroupingKeys
    // order.
    for (int i = 0; i < 5; ++i)
        by_cb->addItem(QString());
    // Five columns: the group, then the four that Titles names and Fill fills.
    summary_table = new QTableWidget(0, 5, this);
    summary_table->setObjectName(QStringLiteral("summary_table"));
    summary_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summary_table->verticalHeader()->hide();
    summary_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    histogram_lbl = new QLabel(this);
    histogram_lbl->setObjectName(QStringLiteral("summary_histogram_lbl"));
    histogram = new TMarkHistogram(this);
    stopped_lbl = new QLabel(this);
    stopped_lbl->setObjectName(QStringLiteral("summary_stopped_lbl"));
    stopped_lbl->hide();
    copy_btn = new QPushButton(this);
    copy_btn->setObjectName(QStringLiteral("summary_copy_btn"));
    csv_btn = new QPushButton(this);
    csv_btn->setObjectName(QStringLiteral("summary_csv_btn"));
    png_btn = new QPushButton(this);
    png_btn->setObjectName(QStringLiteral("summary_png_btn"));
    close_btn = new QPushButton(this);
    close_btn->setObjectName(QStringLiteral("summary_close_btn"));

    auto* layout = new QVBoxLayout(this);
    auto* by = new QHBoxLayout;
    by->addWidget(by_lbl);
    by->addWidget(by_cb);
    by->addStretch();
    by->addWidget(stopped_lbl);
    layout->addLayout(by);
    // The table and the histogram share the extra height in a 3:2 ratio.
    layout->addWidget(summary_table, 3);
    layout->addWidget(histogram_lbl);
    layout->addWidget(histogram, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy_btn);
    buttons->addWidget(csv_btn);
    buttons->addWidget(png_btn);
    buttons->addStretch();
    buttons->addWidget(close_btn);
    layout->addLayout(buttons);

    // A new grouping recomputes with the stored filter_, not the view's current one.
    connect(by_cb, &QComboBox::activated, this, [this] { HandleEvent([this] { Compute(); }); });
    connect(copy_btn, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(Text()); });
    connect(csv_btn, &QPushButton::clicked, this, [this] {
        HandleEvent([this] {
            const QString path =
                AskFile(T("_EXPORT_CSV_"), QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"));
            // An empty path means the dialog was cancelled, which is not an error.
            if (!path.isEmpty() && !ExportCsv(path))
                throw Exception(T("_SUMMARY_NOT_WRITTEN_") + QStringLiteral(" ") + path);
        });
    });
    connect(png_btn, &QPushButton::clicked, this, [this] {
        HandleEvent([this] {
            const QString path = AskFile(T("_SUMMARY_SAVE_PNG_"), QStringLiteral("PNG (*.png)"),
                                         QStringLiteral("png"));
            if (!path.isEmpty() && !SaveHistogram(path))
                throw Exception(T("_SUMMARY_NOT_WRITTEN_") + QStringLiteral(" ") + path);
        });
    });
    connect(close_btn, &QPushButton::clicked, this, &QDialog::close);
    TranslateCaptions();
}

TResultsSummaryWindow::~TResultsSummaryWindow() = default;

QStringList TResultsSummaryWindow::Titles() const {
    // The first column's title is the chosen grouping, so it changes with by_cb.
    return {by_cb->currentText(), T("_SUMMARY_COUNT_"), T("_SUMMARY_AVERAGE_"),
            T("_SUMMARY_LOWEST_"), T("_SUMMARY_HIGHEST_")};
}

void TResultsSummaryWindow::TranslateCaptions() {
    setWindowTitle(T("_SUMMARY_TITLE_"));
    by_lbl->setText(T("_SUMMARY_BY_"));
    for (int i = 0; i < by_cb->count(); ++i)
        by_cb->setItemText(i, T(kGroupingKeys[i]));
    // The table headers are set here too, so a change of language reaches them before the next
    // Fill.
    summary_table->setHorizontalHeaderLabels(Titles());
    histogram_lbl->setText(T("_SUMMARY_HISTOGRAM_"));
    stopped_lbl->setText(T("_SUMMARY_STOPPED_"));
    copy_btn->setText(T("_SUMMARY_COPY_"));
    csv_btn->setText(T("_EXPORT_CSV_"));
    png_btn->setText(T("_SUMMARY_SAVE_PNG_"));
    close_btn->setText(T("_SUMMARY_CLOSE_"));
}

// The filter is kept so that a later change of grouping recomputes the same set of results.
void TResultsSummaryWindow::Show(const TResultsFilter& filter) {
    filter_ = filter;
    show();
    raise();
    activateWindow();
    Compute();
}

bool TResultsSummaryWindow::Compute() {
    // currentIndex is -1 while nothing is chosen; that case falls back to the first grouping.
    const auto grouping = static_cast<TResultsGrouping>(std::max(0, by_cb->currentIndex()));
    // The connection is made on first use and reused between summaries; a failure replaces it and
    // a stop removes it.
    if (!connection_)
        connection_ = std::make_unique<TResultsConnection>(database_);
    std::optional<TResultsSummary> summary;
    // At most two attempts: a second one happens only when the first failed on an attachment
    // reported as lost.
    for (int attempt = 0;; ++attempt) {
        try {
            connection_->Open();
            TFIBDatabase& own = connection_->Database();
            summary =
                TResultsReader(own, connection_->Transaction())
                    .Summary(filter_, grouping, [this, &own](const std::function<void()>& work) {
                        return RunCancellable(this, own, T("_SUMMARY_COUNTING_"), work,
                                              TStopBy::Attachment);
                    });
            break;
        } catch (...) {
            // The attachment kept since the last summary may have gone with
            // a restart of the server: attached again once, quietly; what
            // fails on a fresh one is the user's to see. Either way the next
            // summary attaches afresh.
            const bool lost = connection_->Database().ConnectionLost();
            // The connection is replaced before any rethrow, so the next Compute attaches afresh
            // whatever happened here.
            connection_ = std::make_unique<TResultsConnection>(database_);
            if (attempt > 0 || !lost)
                throw;
        }
    }
    // After a stop, rows_, the table and the histogram keep the previous summary.
    stopped_lbl->setVisible(!summary);
    if (!summary) {
        // The stop ended the attachment; what is left of it goes.
        connection_.reset();
        return false;
    }
    // After a success the attachment is closed, but the object is kept for the next summary.
    connection_->Close();
    // The rows, the histogram and the table are updated together, so Text and Csv always match
    // what is shown.
    rows_ = std::move(summary->Rows);
    histogram->SetCounts(summary->Bins);
    Fill();
    return true;
}

void TResultsSummaryWindow::Fill() {
    // The headers are set again because the grouping, and so the first title, may have changed.
    summary_table->setHorizontalHeaderLabels(Titles());
    // Rows beyond the new count are dropped; the table owns each item passed to setItem.
    summary_table->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const TSummaryRow& row = rows_[r];
        const QString cells[] = {row.Group, language_locale().toString(row.Count),
                                 ShownMark(row.Average, true), ShownMark(row.Lowest, false),
                                 ShownMark(row.Highest, false)};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Every column but the group holds numbers and is right-aligned.
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            summary_table->setItem(r, c, item);
        }
    }
}

// Layout: the titles, one tab-separated line per row, a blank line, a histogram header, then one
// line per bin, ending with a newline.
QString TResultsSummaryWindow::Text() const {
    QStringList lines;
    lines << Titles().join(u'\t');
    for (const TSummaryRow& row : rows_)
        lines << QStringList{row.Group, QString::number(row.Count), Mark(row.Average, true),
                             Mark(row.Lowest, false), Mark(row.Highest, false)}
                     .join(u'\t');
    lines << QString() << T("_SUMMARY_HISTOGRAM_") + u'\t' + T("_SUMMARY_COUNT_");
    for (int b = 0; b < kHistogramBins; ++b)
        lines << TMarkHistogram::BinCaption(b) + u'\t' + QString::number(histogram->Counts()[b]);
    return lines.join(u'\n') + u'\n';
}

QByteArray TResultsSummaryWindow::Csv() const {
    QByteArray out;
    // The first texts of a record are text cells, guarded against a
    // spreadsheet's formulas (a group is a name the database holds); the
    // rest are numbers and stay numbers.
    const TCsvWriteOptions options;
    // The first texts fields are written as guarded text and the rest as plain fields; by default
    // only the group is text, while the titles and the histogram header are all text.
    const auto record = [&](const QStringList& fields, qsizetype texts = 1) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out.append(options.separator);
            if (i < texts)
                AppendCsvText(out, fields[i], options);
            else
                AppendCsvField(out, fields[i], options.separator);
        }
        EndCsvRecord(out);
    };
    const QStringList titles = Titles();
    record(titles, titles.size());
    for (const TSummaryRow& row : rows_)
        record({row.Group, QString::number(row.Count), Mark(row.Average, true),
                Mark(row.Lowest, false), Mark(row.Highest, false)});
    // An empty record separates the table from the histogram, as the blank line does in Text.
    EndCsvRecord(out);
    record({T("_SUMMARY_HISTOGRAM_"), T("_SUMMARY_COUNT_")}, 2);
    for (int b = 0; b < kHistogramBins; ++b)
        record({TMarkHistogram::BinCaption(b), QString::number(histogram->Counts()[b])});
    return out;
}

bool TResultsSummaryWindow::ExportCsv(const QString& path) const {
    TAtomicFile file;
    // The chain stops at the first step that fails, and that step's false is returned; 0666 is the
    // mode asked for a new file.
    return file.Open(path, 0666) && file.Write(Csv()) && file.Commit();
}

bool TResultsSummaryWindow::SaveHistogram(const QString& path) const {
    // The image is at least the size hint (360 x 180), so a histogram shown small still gives a
    // readable picture; the white fill replaces the undefined pixels of a new ARGB image.
    QImage image(histogram->size().expandedTo(histogram->sizeHint()), QImage::Format_ARGB32);
    image.fill(Qt::white);
    histogram->render(&image);
    return image.save(path, "PNG");
}

QString TResultsSummaryWindow::AskFile(const QString& caption, const QString& filter,
                                       const QString& suffix) {
    QFileDialog dialog(this, caption);
    dialog.setObjectName(QStringLiteral("summary_file_dlg"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    ShowModal(dialog);
    // Cancelling, or accepting with no file chosen, returns an empty path, which callers treat as
    // nothing to do.
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
