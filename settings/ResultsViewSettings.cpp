/*
 * Reads and writes the two column choices of section Results_View in options.ini. Each call opens
 * its own TIniFile with kOptionsFileMode and lets it go on return.
 */
#include "settings/ResultsViewSettings.h"

#include "settings/IniFile.h"
#include "settings/Settings.h"

namespace {

const QString kResultsView = QStringLiteral("Results_View");
const QString kTestColumn = QStringLiteral("Test_Column");
const QString kDisciplineColumn = QStringLiteral("Discipline_Column");

} // namespace

TResultsViewSettings TResultsViewSettings::Load(const QString& fileName) {
    const TIniFile ini(fileName, kOptionsFileMode);
    // A default-constructed value gives the fallback for each key, so the defaults live only in
    // the struct's initialisers.
    const TResultsViewSettings d;
    TResultsViewSettings s;
    s.test_column = ini.ReadBool(kResultsView, kTestColumn, d.test_column);
    s.discipline_column = ini.ReadBool(kResultsView, kDisciplineColumn, d.discipline_column);
    return s;
}

void TResultsViewSettings::Save(const QString& fileName) const {
    TIniFile ini(fileName, kOptionsFileMode);
    ini.WriteBool(kResultsView, kTestColumn, test_column);
    ini.WriteBool(kResultsView, kDisciplineColumn, discipline_column);
}
