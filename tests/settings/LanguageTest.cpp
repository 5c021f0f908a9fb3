// Language files: listing, lookup with self-extension, the titles of keys in
// every file, the choice of the language and the ordered translation of the
// registered windows.

#include "settings/IniFile.h"
#include "tests/settings/ProgramFolderFixture.h"

using namespace veltor::test;

namespace {

// Tests the language functions against a Languages folder inside the fixture's temporary program
// folder. Lookups read the file named by current_language and append any key they lack, with the
// key itself as its value. Listing files, collecting titles from every file and choosing a
// language only read. Windows register callbacks in caption_targets, and translate_captions calls
// them in registration order. Dialogs raised along the way are collected in dialogs.messages, so a
// test can check that a warning appeared or that none did.
class Language : public ProgramFolderFixture {};

TEST_F(Language, ListSortsNamesSkipsDirectoriesAndMatchesExtensionInAnyCase) {
    folder.WriteFile("Languages/Zulu.olg", "");
    folder.WriteFile("Languages/alpha.olg", "");
    folder.WriteFile("Languages/Mixed.OLG", "");
    folder.WriteFile("Languages/.olg", "");
    folder.WriteFile("Languages/notes.txt", "");
    QDir().mkdir(folder.FilePath("Languages/Dir.olg"));
    // The file named .olg yields the empty name, which sorts first. notes.txt is skipped for its
    // extension and Dir.olg because it is a directory. alpha sorts before Mixed and Zulu, so the
    // order ignores letter case.
    EXPECT_EQ(list_languages(), (QStringList{"", "alpha", "Mixed", "Zulu"}));
}

TEST_F(Language, TranslateAddsAMissingKeyWithItselfAndUsesAKeyInAnyCase) {
    current_language = "Test";
    folder.WriteFile("Languages/Test.olg", "[WORDS]\n_main_form_=Головне вікно\n");
    EXPECT_EQ(translate("_MAIN_FORM_"), "Головне вікно");
    EXPECT_EQ(translate("_SHOW_"), "_SHOW_");
    // The second lookup finds the line that the first lookup appended, so the file below holds
    // _SHOW_ only once.
    EXPECT_EQ(translate("_SHOW_"), "_SHOW_");
    EXPECT_EQ(QString::fromUtf8(folder.ReadFile("Languages/Test.olg")),
              "[WORDS]\n_main_form_=Головне вікно\n_SHOW_=_SHOW_\n");
}

TEST_F(Language, TranslateCreatesTheFileOfTheEmptyName) {
    // With current_language left empty, the file used is Languages/.olg. It is created with a
    // WORDS section holding the added key.
    EXPECT_EQ(translate("_OK_"), "_OK_");
    EXPECT_EQ(folder.ReadFile("Languages/.olg"), "[WORDS]\n_OK_=_OK_\n");
}

TEST_F(Language, TitlesInEveryLanguageComeInListOrderOnlyWhereTranslatedAndAddNothing) {
    const QByteArray english = "[WORDS]\n_last_name_=Last name\n_GROUP_=_GROUP_\n"
                               "_COURSE_=  \n_FACULTY_= Faculty: \n";
    const QByteArray ukrainian = "[WORDS]\n_GROUP_=Група\n_LAST_NAME_=Прізвище\n"
                                 "_COURSE_= _COURSE_\n";
    folder.WriteFile("Languages/English.olg", english);
    folder.WriteFile("Languages/Українська.olg", ukrainian);
    using TTitles = QList<std::pair<QString, QString>>;
    // Worked through: English gives Last name despite the lower-case key and trims Faculty:. It
    // skips _GROUP_, whose value equals its key, and _COURSE_, which is blank. Ukrainian gives
    // Прізвище before Група because titles follow the order of the requested keys, not of the
    // file. Its _COURSE_ equals the key once trimmed, so it is skipped.
    EXPECT_EQ(titles_in_every_language({"_LAST_NAME_", "_COURSE_", "_GROUP_", "_FACULTY_"}),
              (TTitles{{"_LAST_NAME_", "Last name"},
                       {"_FACULTY_", "Faculty:"},
                       {"_LAST_NAME_", "Прізвище"},
                       {"_GROUP_", "Група"}}));
    EXPECT_EQ(titles_in_every_language({}), TTitles());
    EXPECT_EQ(folder.ReadFile("Languages/English.olg"), english);
    EXPECT_EQ(folder.ReadFile("Languages/Українська.olg"), ukrainian);
    EXPECT_EQ(list_languages(), (QStringList{"English", "Українська"}));
}

TEST_F(Language, SystemLanguageNameLongerThan18CharactersCountsAsEmpty) {
    EXPECT_EQ(limit_language_name("Українська"), "Українська");
    EXPECT_EQ(limit_language_name(QString(18, 'a')), QString(18, 'a'));
    // The limit is 18 characters of the QString: 18 pass unchanged and 19 give the empty name.
    EXPECT_EQ(limit_language_name(QString(19, 'a')), "");
    EXPECT_LE(system_language_name().size(), 18);
}

TEST_F(Language, UseLanguageChoosesTheFileSpellingOrTheFirstListedAndTranslatesNothing) {
    folder.WriteFile("Languages/Yankee.olg", "");
    folder.WriteFile("Languages/Русский.olg", "");
    EXPECT_TRUE(use_language("русский"));
    EXPECT_EQ(current_language, "Русский");
    EXPECT_EQ(list_languages(), (QStringList{"Yankee", "Русский"})) << "no file was added";
    // The fallback is checked only when the system language names neither file, since otherwise
    // the result would depend on the machine.
    if (system_language_name().compare("Yankee", Qt::CaseInsensitive) != 0 &&
        system_language_name().compare("Русский", Qt::CaseInsensitive) != 0) {
        EXPECT_TRUE(use_language("Missing"));
        EXPECT_EQ(current_language, "Yankee");
    }
    EXPECT_EQ(folder.ReadFile("Languages/Yankee.olg"), "");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Language, UseLanguageWithoutFilesWarnsAndKeepsTheCurrentOne) {
    current_language = "Kept";
    EXPECT_FALSE(use_language("English"));
    EXPECT_EQ(current_language, "Kept");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, missing_language_warning());
}

TEST_F(Language, CaptionTargetsAreTranslatedInTheirOrderUntilTheFirstError) {
    current_language = "English";
    QStringList calls;
    TListenerRegistration first = caption_targets().Add([&] { calls << translate("_FIRST_"); });
    TListenerRegistration failing = caption_targets().Add([&] {
        calls << "failing";
        throw EIniFileException("stop");
    });
    TListenerRegistration last = caption_targets().Add([&] { calls << translate("_LAST_"); });
    // The exception from the second target ends the pass, so the third target is never called and
    // the error reaches the caller.
    EXPECT_THROW(translate_captions(), EIniFileException);
    EXPECT_EQ(calls, (QStringList{"_FIRST_", "failing"}));

    failing.Release();
    calls.clear();
    translate_captions();
    EXPECT_EQ(calls, (QStringList{"_FIRST_", "_LAST_"}));
    // Only the two keys looked up by the successful pass were added to the English file, in call
    // order.
    EXPECT_EQ(TIniFile(language_file_name("English")).ReadSection("WORDS"),
              (QStringList{"_FIRST_", "_LAST_"}));
}

TEST_F(Language, CaptionTargetLeavesTheListWithItsRegistration) {
    int calls = 0;
    {
        TListenerRegistration target = caption_targets().Add([&] { ++calls; });
        translate_captions();
    }
    translate_captions();
    // Leaving the block destroyed the registration, which removed its target, so the second pass
    // called nothing.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(caption_targets().IsEmpty());
}
} // namespace
