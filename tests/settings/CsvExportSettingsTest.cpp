// The kind of CSV file last exported, as a value of options.ini: nothing
// until chosen, every kind written and read back, unknown text ignored.

#include "settings/CsvExportSettings.h"
#include "settings/Settings.h"
#include "tests/settings/ProgramFolderFixture.h"

using namespace veltor::test;

namespace {

// Tests how TCsvExportSettings reads and writes the CSV_Export section of options.ini, using the
// fixture's temporary folder and options_file_name. Loading gives no choice for a missing file, a
// missing section or an unrecognised Kind. Section and key names match in any letter case, and
// loading never creates the file. Saving a value with no choice leaves the file byte for byte as
// it was. Saving a choice appends the section once and keeps the sections that TSettings wrote
// loadable.
class CsvExportSettings : public ProgramFolderFixture {};

TEST_F(CsvExportSettings, WhatTheFileHoldsOrLacksLoadsAsTheChoice) {
    const struct {
        const char* name;
        const char* content; // nullptr: no file
        std::optional<TCsvFlavour> expected;
    } cases[] = {
        {"no file", nullptr, std::nullopt},
        {"no section", "[General]\nKind=plain\n", std::nullopt},
        {"plain, names in any case", "[csv_export]\nKIND=Plain\n", TCsvFlavour::cfPlain},
        {"semicolons", "[CSV_Export]\nKind=spreadsheet_semicolons\n",
         TCsvFlavour::cfSpreadsheetSemicolons},
        {"commas", "[CSV_Export]\nKind=spreadsheet_commas\n", TCsvFlavour::cfSpreadsheetCommas},
        {"unknown", "[CSV_Export]\nKind=xlsx\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a file, so no case sees what an earlier case wrote.
        QFile::remove(options_file_name());
        if (c.content)
            folder.WriteFile("options.ini", c.content);
        EXPECT_EQ(TCsvExportSettings::Load(options_file_name()).flavour, c.expected);
        EXPECT_EQ(folder.Exists("options.ini"), c.content != nullptr) << "loading writes nothing";
    }
}

TEST_F(CsvExportSettings, SaveWritesTheChoiceBesideTheOtherSectionsAndLoadsBackEqual) {
    TSettings program = TSettings::Defaults();
    program.language = "English";
    program.x = 5;
    program.y = 6;
    program.Save(options_file_name());
    const QByteArray before = folder.ReadFile("options.ini");
    TCsvExportSettings{}.Save(options_file_name());
    EXPECT_EQ(folder.ReadFile("options.ini"), before) << "no choice, nothing written";
    for (const TCsvFlavour f : {TCsvFlavour::cfPlain, TCsvFlavour::cfSpreadsheetSemicolons,
                                TCsvFlavour::cfSpreadsheetCommas}) {
        const TCsvExportSettings choice{f};
        choice.Save(options_file_name());
        // The loop saves three times into the same file. Matching before plus exactly one section
        // each time proves that the Kind line was overwritten rather than added again.
        EXPECT_EQ(folder.ReadFile("options.ini"),
                  before + "[CSV_Export]\nKind=" + CsvFlavourName(f).toUtf8() + "\n")
            << "the key is replaced where it is";
        EXPECT_EQ(TCsvExportSettings::Load(options_file_name()), choice);
    }
    EXPECT_EQ(TSettings::Load(options_file_name()), program);
}

} // namespace
