#pragma once
// The kind of CSV file the user last chose to export (a file for a
// spreadsheet, with semicolons or commas, or a plain one for other
// programs), kept in section CSV_Export of options.ini as a value. Loading
// and saving open the file, do their work and release it before they return.

#include "base/Csv.h"

#include <QString>
#include <optional>

struct TCsvExportSettings {
    // Nothing until the user has chosen: the export then offers the
    // spreadsheet kind of the program's locale.
    std::optional<TCsvFlavour> flavour;

    // The file's choice; a missing or unknown value gives nothing. Writes
    // nothing.
    static TCsvExportSettings Load(const QString& fileName);
    // Writes the choice (nothing when there is none), leaving the rest of the
    // file as it is. A file that cannot be written is left silently:
    // remembering is a convenience, and the export itself has been made.
    void Save(const QString& fileName) const;

    friend bool operator==(const TCsvExportSettings&, const TCsvExportSettings&) = default;
};

// The name a kind is written by ("spreadsheet_semicolons"), and back.
QString CsvFlavourName(TCsvFlavour flavour);
std::optional<TCsvFlavour> CsvFlavourFromName(const QString& name);
