#pragma once
// What the user narrows the results view to, as a value: the choices of the
// filter bar, the lists they are chosen from, and what is wrong with a
// filter before anything is sent.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

struct TResultsFilter {
    std::optional<int> Faculty; // F_ID
    std::optional<int> Course;
    QString Group;                 // empty: any
    std::optional<int> Discipline; // D_ID
    std::optional<int> Test;       // T_ID
    QString NamePrefix;            // start of the last name, any case; empty: any
    QDate From, To;                // VREMA on or after From, on or before To; null: open
    std::optional<double> MarkMin, MarkMax;
    bool IsEmpty() const;
};

// An entry of a list: its caption and the value the filter takes.
struct TFilterChoice {
    QString Caption;
    QVariant Key;
    int Discipline = 0; // a test's discipline, to narrow the tests shown
};

struct TFilterLists {
    QList<TFilterChoice> Faculties, Courses, Groups, Disciplines, Tests;
};

// What is wrong with a filter before anything is sent: the part and the
// caption key of the message shown next to it.
enum class TFilterPart { Name, Dates, Marks };
struct TFilterProblem {
    TFilterPart Part;
    const char* Key;
};
// A typed name with its apostrophes (’ ‘ ` and the modifier letter ʼ, which
// keyboards and word processors give for the apostrophe of a Ukrainian
// name) as the plain one, as the name filter compares them.
QString WithPlainApostrophes(QString text);

std::vector<TFilterProblem> CheckResultsFilter(const TResultsFilter& filter);
