/*
 * The results view's filter bar lays out labelled combo boxes and line edits in a grid and turns
 * what is chosen and typed into a TResultsFilter. Each combo box starts with an "any" entry that
 * carries no key, and its other entries come from SetLists. Choosing a discipline refills the test
 * list from the tests that SetLists kept. Filter() parses the dates and marks, runs
 * CheckResultsFilter, and shows each problem in red beside its field. Captions stay raw keys until
 * TranslateCaptions or TranslateKnownCaptions is called.
 */
#include "app/results/ResultsFilterBar.h"

#include "app/Caption.h"
#include "base/FormatSettings.h"
#include "base/TypedNumber.h"
#include "settings/Language.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The parent owns the widget through Qt's object tree, and the object name lets findChild find it.
template <typename W> W* Make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// No palette role means "wrong", so the red is chosen against the palette's
// own background: dark red on a light one, light red on a dark one, both
// above 4.5:1 for text.
QColor ProblemColour(const QPalette& palette) {
    // A lightness below 0.5 means a dark window background, which gets the light red; any other
    // background gets the dark red.
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? QColor(0xff, 0x8a, 0x80)
                                                              : QColor(0xb0, 0x00, 0x20);
}

// It stays hidden until ShowProblem gives it a text.
QLabel* ProblemLabel(QWidget* parent, const char* name) {
    auto* label = Make<QLabel>(parent, name);
    label->hide();
    return label;
}

// The list's choice by key, or the first entry ("any").
void Fill(QComboBox* box, const QList<TFilterChoice>& choices) {
    // The choice is kept by its key, not its position. If key 7 moves to index 3 in the new list,
    // index 3 is chosen; if key 7 is gone, findData gives -1 and "any" is chosen.
    const QVariant chosen = box->currentData();
    // Signals are blocked so that clearing and refilling the discipline box does not run FillTests
    // halfway; SetLists calls FillTests itself afterwards.
    box->blockSignals(true);
    box->clear();
    box->addItem(T("_FILTER_ANY_"));
    for (const TFilterChoice& c : choices)
        box->addItem(c.Caption, c.Key);
    // The data is invalid when "any" (which has no data) was chosen or the box was empty. Index 0
    // is "any" again in either case.
    const int at = chosen.isValid() ? box->findData(chosen) : -1;
    box->setCurrentIndex(at > 0 ? at : 0);
    box->blockSignals(false);
}

// A date as the grid shows it (dd.mm.yyyy), or as ISO 8601.
std::optional<QDate> ParseDate(const QString& text) {
    // Empty text gives a null QDate, which means no bound. That differs from nullopt, which means
    // the text could not be read.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();
    // "d" and "M" take one or two digits, so a day or month with or without a leading zero both
    // parse.
    for (const char* format : {"d.M.yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

// A mark with a decimal point, a comma (the separator of the program's
// Ukrainian and Russian) or the desktop's separator; empty: no bound.
bool ParseMark(const QString& text, std::optional<double>& mark) {
    // The mark is reset first, so empty or unreadable text never leaves an old bound behind.
    mark.reset();
    if (text.trimmed().isEmpty())
        return true;
    // If the desktop's separator is also a comma, the two entries are the same and nothing
    // changes.
    const QChar separators[] = {u',', FormatSettings().DecimalSeparator};
    mark = ParseTypedNumber(text, QStringView(separators, 2));
    return mark.has_value();
}

// The "any" entry has no data and gives nullopt; every other entry gives its key as an int.
std::optional<int> KeyOf(const QComboBox* box) {
    const QVariant key = box->currentData();
    return key.isValid() ? std::optional<int>(key.toInt()) : std::nullopt;
}

} // namespace

TResultsFilterBar::TResultsFilterBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("results_filter_bar"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);

    faculty_lbl = Make<QLabel>(this, "filter_faculty_lbl");
    faculty_cb = Make<QComboBox>(this, "filter_faculty_cb");
    course_lbl = Make<QLabel>(this, "filter_course_lbl");
    course_cb = Make<QComboBox>(this, "filter_course_cb");
    group_lbl = Make<QLabel>(this, "filter_group_lbl");
    group_cb = Make<QComboBox>(this, "filter_group_cb");
    discipline_lbl = Make<QLabel>(this, "filter_discipline_lbl");
    discipline_cb = Make<QComboBox>(this, "filter_discipline_cb");
    test_lbl = Make<QLabel>(this, "filter_test_lbl");
    test_cb = Make<QComboBox>(this, "filter_test_cb");
    name_lbl = Make<QLabel>(this, "filter_name_lbl");
    name_e = Make<QLineEdit>(this, "filter_name_e");
    dates_lbl = Make<QLabel>(this, "filter_dates_lbl");
    from_e = Make<QLineEdit>(this, "filter_from_e");
    to_e = Make<QLineEdit>(this, "filter_to_e");
    marks_lbl = Make<QLabel>(this, "filter_marks_lbl");
    mark_min_e = Make<QLineEdit>(this, "filter_mark_min_e");
    mark_max_e = Make<QLineEdit>(this, "filter_mark_max_e");
    apply_btn = Make<QPushButton>(this, "filter_apply_btn");
    clear_btn = Make<QPushButton>(this, "filter_clear_btn");
    // These labels hold the messages Filter shows for a wrong name, dates or marks.
    name_err_lbl = ProblemLabel(this, "filter_name_err_lbl");
    dates_err_lbl = ProblemLabel(this, "filter_dates_err_lbl");
    marks_err_lbl = ProblemLabel(this, "filter_marks_err_lbl");
    // A label names its field to a screen reader and takes its focus.
    const std::pair<QLabel*, QWidget*> buddies[] = {
        {faculty_lbl, faculty_cb}, {course_lbl, course_cb},
        {group_lbl, group_cb},     {discipline_lbl, discipline_cb},
        {test_lbl, test_cb},       {name_lbl, name_e},
        {dates_lbl, from_e},       {marks_lbl, mark_min_e}};
    // The date and mark labels lead to the first field of their pair, from_e and mark_min_e.
    for (const auto& [label, field] : buddies)
        label->setBuddy(field);
    for (QComboBox* box : {faculty_cb, course_cb, group_cb, discipline_cb, test_cb})
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // These three boxes are kept at least 12 characters wide, because their entries may be long
    // names.
    faculty_cb->setMinimumContentsLength(12);
    discipline_cb->setMinimumContentsLength(12);
    test_cb->setMinimumContentsLength(12);
    for (QLineEdit* e : {from_e, to_e})
        e->setPlaceholderText(QStringLiteral("dd.mm.yyyy"));
    for (QLineEdit* e : {from_e, to_e, mark_min_e, mark_max_e})
        e->setMaximumWidth(80);

    // Three rows of fields, each wrong field's message right of it.
    grid->addWidget(faculty_lbl, 0, 0);
    grid->addWidget(faculty_cb, 0, 1);
    grid->addWidget(course_lbl, 0, 2);
    grid->addWidget(course_cb, 0, 3);
    grid->addWidget(group_lbl, 0, 4);
    grid->addWidget(group_cb, 0, 5);
    grid->addWidget(discipline_lbl, 1, 0);
    grid->addWidget(discipline_cb, 1, 1);
    grid->addWidget(test_lbl, 1, 2);
    // The test box spans columns 3 to 5, the width that course and group share on the row above.
    grid->addWidget(test_cb, 1, 3, 1, 3);
    grid->addWidget(name_lbl, 2, 0);
    grid->addWidget(name_e, 2, 1);
    grid->addWidget(name_err_lbl, 2, 2, 1, 4);
    grid->addWidget(dates_lbl, 3, 0);
    auto* dates = new QHBoxLayout;
    dates->addWidget(from_e);
    dates->addWidget(new QLabel(QStringLiteral("\u2013"), this));
    dates->addWidget(to_e);
    dates->addStretch();
    grid->addLayout(dates, 3, 1);
    grid->addWidget(dates_err_lbl, 3, 2, 1, 4);
    grid->addWidget(marks_lbl, 4, 0);
    auto* marks = new QHBoxLayout;
    marks->addWidget(mark_min_e);
    marks->addWidget(new QLabel(QStringLiteral("\u2013"), this));
    marks->addWidget(mark_max_e);
    marks->addStretch();
    grid->addLayout(marks, 4, 1);
    // The marks message spans only two columns, because the buttons take columns 4 and 5 of the
    // same row.
    grid->addWidget(marks_err_lbl, 4, 2, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply_btn);
    buttons->addWidget(clear_btn);
    grid->addLayout(buttons, 4, 4, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);

    connect(apply_btn, &QPushButton::clicked, this, [this] {
        if (OnApply)
            OnApply();
    });
    // The filter is cleared first, so OnApply sees the empty filter.
    connect(clear_btn, &QPushButton::clicked, this, [this] {
        Clear();
        if (OnApply)
            OnApply();
    });
    // Return goes through the Apply button, so OnApply runs the same way as for a click.
    for (QLineEdit* e : {name_e, from_e, to_e, mark_min_e, mark_max_e})
        connect(e, &QLineEdit::returnPressed, apply_btn, &QPushButton::click);
    // Fill keeps the test by key, so a test that still belongs to the new discipline stays chosen.
    connect(discipline_cb, &QComboBox::currentIndexChanged, this, [this] { FillTests(); });
    // The keys until the shell translates them, as every caption.
    SetCaptions([](const char* key) { return QString::fromLatin1(key); });
}

void TResultsFilterBar::TranslateCaptions() {
    SetCaptions(T);
}

// A key with no translation keeps the key itself as its caption.
void TResultsFilterBar::TranslateKnownCaptions() {
    SetCaptions([](const char* key) {
        return find_translation(QString::fromLatin1(key)).value_or(QString::fromLatin1(key));
    });
}

// Only the "any" entry at index 0 is translated here; Fill adds it with T when a box is filled.
void TResultsFilterBar::SetCaptions(QString (*T)(const char*)) {
    faculty_lbl->setText(T("_FILTER_FACULTY_"));
    course_lbl->setText(T("_FILTER_COURSE_"));
    group_lbl->setText(T("_FILTER_GROUP_"));
    discipline_lbl->setText(T("_FILTER_DISCIPLINE_"));
    test_lbl->setText(T("_FILTER_TEST_"));
    name_lbl->setText(T("_FILTER_NAME_"));
    dates_lbl->setText(T("_FILTER_DATES_"));
    marks_lbl->setText(T("_FILTER_MARKS_"));
    apply_btn->setText(T("_FILTER_APPLY_"));
    clear_btn->setText(T("_FILTER_CLEAR_"));
    for (QComboBox* box : {faculty_cb, course_cb, group_cb, discipline_cb, test_cb})
        if (box->count() > 0)
            box->setItemText(0, T("_FILTER_ANY_"));
}

// The tests are kept because every change of discipline refilters them. The discipline box is
// filled first, so FillTests sees the choice that Fill kept.
void TResultsFilterBar::SetLists(const TFilterLists& lists) {
    Fill(faculty_cb, lists.Faculties);
    Fill(course_cb, lists.Courses);
    Fill(group_cb, lists.Groups);
    Fill(discipline_cb, lists.Disciplines);
    tests_ = lists.Tests;
    FillTests();
}

// Only the chosen discipline's tests are offered.
void TResultsFilterBar::FillTests() {
    // With "any" discipline, every test is offered.
    const std::optional<int> discipline = KeyOf(discipline_cb);
    QList<TFilterChoice> shown;
    for (const TFilterChoice& t : tests_)
        if (!discipline || t.Discipline == *discipline)
            shown << t;
    Fill(test_cb, shown);
}

void TResultsFilterBar::Clear() {
    for (QComboBox* box : {faculty_cb, course_cb, group_cb, discipline_cb, test_cb})
        box->setCurrentIndex(0);
    for (QLineEdit* e : {name_e, from_e, to_e, mark_min_e, mark_max_e})
        e->clear();
    for (QLabel* l : {name_err_lbl, dates_err_lbl, marks_err_lbl})
        l->hide();
}

// The widget's own palette is copied and only its text colour is changed, so the rest of the look
// stays as it is.
void TResultsFilterBar::ShowProblem(QLabel* label, const char* key) {
    // The colour is taken when shown: the palette may have changed since.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ProblemColour(pal));
    label->setPalette(pal);
    label->setText(T(key));
    label->show();
}

// All messages are hidden first, so only the problems of this call are shown.
std::optional<TResultsFilter> TResultsFilterBar::Filter() {
    for (QLabel* l : {name_err_lbl, dates_err_lbl, marks_err_lbl})
        l->hide();
    TResultsFilter f;
    f.Faculty = KeyOf(faculty_cb);
    f.Course = KeyOf(course_cb);
    // Group keys are strings, and KeyOf would turn them into ints, so "any" is detected by its
    // index instead.
    if (group_cb->currentIndex() > 0)
        f.Group = group_cb->currentData().toString();
    f.Discipline = KeyOf(discipline_cb);
    f.Test = KeyOf(test_cb);
    f.NamePrefix = name_e->text().trimmed();
    bool right = true;
    const std::optional<QDate> from = ParseDate(from_e->text());
    const std::optional<QDate> to = ParseDate(to_e->text());
    // One unreadable date fails both. Neither bound is set, and one message covers the pair.
    if (!from || !to) {
        ShowProblem(dates_err_lbl, "_FILTER_DATE_INVALID_");
        right = false;
    } else {
        f.From = *from;
        f.To = *to;
    }
    // Because of the short circuit, an unreadable minimum leaves the maximum unparsed. This does
    // not matter, since the call then returns nothing.
    if (!ParseMark(mark_min_e->text(), f.MarkMin) || !ParseMark(mark_max_e->text(), f.MarkMax)) {
        ShowProblem(marks_err_lbl, "_FILTER_MARK_INVALID_");
        right = false;
    }
    // The check also runs after a parse failure. A label that already shows a message keeps it, so
    // an unreadable date is not replaced by a check problem on the dates.
    for (const TFilterProblem& p : CheckResultsFilter(f)) {
        QLabel* label = p.Part == TFilterPart::Name    ? name_err_lbl
                        : p.Part == TFilterPart::Dates ? dates_err_lbl
                                                       : marks_err_lbl;
        if (label->isHidden())
            ShowProblem(label, p.Key);
        right = false;
    }
    // Any problem means no filter at all; the caller gets a filter only when every field is right.
    if (!right)
        return std::nullopt;
    return f;
}
