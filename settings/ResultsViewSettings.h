#pragma once
// The results view's choice of added columns, kept in options.ini between
// runs, as a value. Loading and saving open the file, do their work and
// release it before they return.

#include <QString>

struct TResultsViewSettings {
    bool test_column = false;       // the test's name beside each result
    bool discipline_column = false; // the test's discipline's name

    // The file's choice; a key it lacks gives its default. Writes nothing.
    static TResultsViewSettings Load(const QString& fileName);
    // Writes both keys, leaving the file's other sections as they are;
    // raises EIniFileException when the file cannot be written (a key
    // written before stays written).
    void Save(const QString& fileName) const;

    friend bool operator==(const TResultsViewSettings&, const TResultsViewSettings&) = default;
};
