/*
 * Maps each CSV export kind to a fixed name through one table and keeps that name under key Kind
 * of section CSV_Export, so Load, Save and the two name functions share one spelling.
 */
#include "settings/CsvExportSettings.h"

#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <utility>

namespace {

const QString kSection = QStringLiteral("CSV_Export");
const QString kKind = QStringLiteral("Kind");

constexpr std::pair<TCsvFlavour, const char*> kNames[] = {
    {TCsvFlavour::cfSpreadsheetSemicolons, "spreadsheet_semicolons"},
    {TCsvFlavour::cfSpreadsheetCommas, "spreadsheet_commas"},
    {TCsvFlavour::cfPlain, "plain"},
};

} // namespace

QString CsvFlavourName(TCsvFlavour flavour) {
    for (const auto& [f, name] : kNames)
        if (f == flavour)
            return QString::fromLatin1(name);
    return QString();
}

std::optional<TCsvFlavour> CsvFlavourFromName(const QString& name) {
    // Blanks around the name and letter case do not matter: " Plain " reads back as cfPlain, while
    // an empty or unknown name gives nothing.
    const QString n = name.trimmed();
    for (const auto& [f, text] : kNames)
        if (n.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}

TCsvExportSettings TCsvExportSettings::Load(const QString& fileName) {
    const TIniFile ini(fileName, kOptionsFileMode);
    return {CsvFlavourFromName(ini.ReadString(kSection, kKind, QString()))};
}

void TCsvExportSettings::Save(const QString& fileName) const {
    if (!flavour)
        return;
    try {
        // The file is only named here; the write itself reads and replaces it, and its failure is
        // swallowed below.
        TIniFile ini(fileName, kOptionsFileMode);
        ini.WriteString(kSection, kKind, CsvFlavourName(*flavour));
    } catch (const EIniFileException&) {
    }
}
