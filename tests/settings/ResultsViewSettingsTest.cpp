// The results view's choice of columns as a value of options.ini: defaults,
// loading, saving beside the program's own sections, and comparison.

#include "settings/ResultsViewSettings.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/settings/ProgramFolderFixture.h"

using namespace veltor::test;

namespace {

// Tests TResultsViewSettings, two flags that choose whether the results view shows the test column
// and the discipline column. The flags are kept in the Results_View section of options.ini inside
// the fixture's temporary folder. Loading treats a missing file, section or key, or text that is
// not a number, as off. Nonzero numbers such as -2 and 7 count as on. Names match in any letter
// case, and loading never creates the file. Saving writes both keys beside the sections that
// TSettings writes. It raises EIniFileException when the file cannot be written, and it creates a
// new file for its owner only.
class ResultsViewSettings : public ProgramFolderFixture {};

TEST_F(ResultsViewSettings, WhatTheFileHoldsOrLacksLoadsAsTheChoice) {
    const struct {
        const char* name;
        const char* content; // nullptr: no file
        TResultsViewSettings expected;
    } cases[] = {
        {"no file", nullptr, {false, false}},
        {"no section", "[General]\nTest_Column=1\n", {false, false}},
        {"both on, names in any case",
         "[results_view]\ntest_column=1\nDISCIPLINE_COLUMN=1\n",
         {true, true}},
        {"one key only", "[Results_View]\nDiscipline_Column=-2\n", {false, true}},
        {"on and off", "[Results_View]\nTest_Column=7\nDiscipline_Column=0\n", {true, false}},
        {"not a number", "[Results_View]\nTest_Column=yes\n", {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a file, so no case sees what an earlier case wrote.
        QFile::remove(options_file_name());
        if (c.content)
            folder.WriteFile("options.ini", c.content);
        EXPECT_EQ(TResultsViewSettings::Load(options_file_name()), c.expected);
        EXPECT_EQ(folder.Exists("options.ini"), c.content != nullptr) << "loading writes nothing";
    }
}

TEST_F(ResultsViewSettings, SaveWritesBothKeysBesideTheOtherSectionsAndLoadsBackEqual) {
    TSettings program = TSettings::Defaults();
    program.language = "English";
    program.x = 5;
    program.y = 6;
    program.Save(options_file_name());
    const QByteArray before = folder.ReadFile("options.ini");
    for (const TResultsViewSettings choice :
         {TResultsViewSettings{true, false}, TResultsViewSettings{false, true},
          TResultsViewSettings{false, false}}) {
        choice.Save(options_file_name());
        // Three saves into one file must leave exactly one Results_View section after the
        // TSettings text. Each flag is written through int, true as 1 and false as 0, and {false,
        // false} still writes both keys.
        EXPECT_EQ(folder.ReadFile("options.ini"),
                  before + QStringLiteral("[Results_View]\nTest_Column=%1\nDiscipline_Column=%2\n")
                               .arg(int(choice.test_column))
                               .arg(int(choice.discipline_column))
                               .toUtf8())
            << "the keys are replaced where they are";
        EXPECT_EQ(TResultsViewSettings::Load(options_file_name()), choice);
    }
    // The program's own sections load back as saved, so the appended section disturbed none of
    // them.
    EXPECT_EQ(TSettings::Load(options_file_name()), program);
}

TEST_F(ResultsViewSettings, ValuesDifferingInEitherColumnAreUnequal) {
    const TResultsViewSettings none;
    EXPECT_EQ(none, (TResultsViewSettings{false, false}));
    EXPECT_NE(none, (TResultsViewSettings{true, false}));
    EXPECT_NE(none, (TResultsViewSettings{false, true}));
    EXPECT_NE((TResultsViewSettings{true, false}), (TResultsViewSettings{false, true}));
}

TEST_F(ResultsViewSettings, UnwritableFileRaises) {
    // A directory where options.ini belongs cannot be replaced, even by root.
    QDir().mkdir(options_file_name());
    try {
        TResultsViewSettings{true, true}.Save(options_file_name());
        FAIL() << "no error";
    } catch (const EIniFileException& e) {
        // The message names the full path that was passed to Save.
        EXPECT_EQ(e.Message(), "Unable to write to " + options_file_name());
    }
}

// The first feature to write options.ini creates it: the file will hold the
// database password, so it must not come into being readable by others.
TEST_F(ResultsViewSettings, FirstSaveCreatesTheFileForItsOwnerOnly) {
    // The file is removed so that this save is the one that creates it, since an existing file's
    // permissions would say nothing about creation.
    QFile::remove(options_file_name());
    TResultsViewSettings{true, false}.Save(options_file_name());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Any read or write bit for group or others fails the check. The owner's bits are not
    // examined.
    EXPECT_EQ(QFile(options_file_name()).permissions() & others, QFileDevice::Permissions());
}

} // namespace
