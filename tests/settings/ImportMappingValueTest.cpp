// What the student import remembers of a file's columns, as a value kept in
// section Import of options.ini: loading, merging into the file, the key
// rule and comparison, on a real file in a temporary program folder.

#include "settings/ImportMapping.h"
#include "tests/settings/ProgramFolderFixture.h"

using namespace veltor::test;

namespace {

using TEntries = std::vector<TImportMapping::TEntry>;

// Tests TImportMapping, an ordered list of header-to-column entries kept in the Import section of
// options.ini, on a real file in the fixture's temporary folder. Options gives the file's path.
// Content gives the whole file decoded as UTF-8, so a test can compare the exact text after a
// save. The tests cover several behaviours: keys matched in any letter case, where the first
// spelling wins; Remember replacing a value in place; Save merging into existing text; the rule
// MappingKey applies to headers; a save that cannot finish; and equality, which depends on key,
// column and order.
class ImportMappingValue : public ProgramFolderFixture {
protected:
    QString Options() const { return folder.FilePath("options.ini"); }
    QString Content() const { return QString::fromUtf8(folder.ReadFile("options.ini")); }
};

TEST_F(ImportMappingValue, MissingFileLoadsEmptyAndStaysMissing) {
    EXPECT_EQ(TImportMapping::Load(Options()), TImportMapping());
    EXPECT_FALSE(folder.Exists("options.ini"));
}

TEST_F(ImportMappingValue, LoadTakesTheSectionInFileOrderAndAKeyOnce) {
    folder.WriteFile("options.ini", "[DataBase]\nwho=not this one\n"
                                    "[import]\nWho = last_name\ngiven=first_name\n"
                                    "WHO=group\n; note=ignore\n[General]\nLanguage=English\n");
    const TImportMapping m = TImportMapping::Load(Options());
    // Worked through: the section matches although it is spelled import, and the spaces around '='
    // are trimmed. WHO=group is dropped because Who came first. The line starting with ';' is a
    // comment. That leaves two entries, in file order.
    EXPECT_EQ(m.entries, (TEntries{{"Who", "last_name"}, {"given", "first_name"}}));
    EXPECT_EQ(m.Find("who"), "last_name") << "a key matches in any letter case";
    EXPECT_EQ(m.Find("given"), "first_name");
    EXPECT_EQ(m.Find("note"), "");
}

TEST_F(ImportMappingValue, SaveMergesIntoTheSectionAndLoadsBack) {
    folder.WriteFile("options.ini", "[DataBase]\nDBName=srv:/x.fdb\n"
                                    "[Import]\nYEAR=course\nold=faculty\n");
    TImportMapping chosen;
    chosen.Remember("given", "first_name");
    chosen.Remember("year", "group");
    chosen.Remember("who", "ignore");
    chosen.Remember("Given", "last_name"); // the same key again: its value changes in place
    EXPECT_EQ(chosen.entries,
              (TEntries{{"given", "last_name"}, {"year", "group"}, {"who", "ignore"}}));
    chosen.Save(Options());
    EXPECT_EQ(Content(), "[DataBase]\nDBName=srv:/x.fdb\n"
                         "[Import]\nYEAR=group\nold=faculty\ngiven=last_name\nwho=ignore\n")
        << "the file's spelling of a key stays, other keys stay, new keys go last";

    TImportMapping fresh;
    fresh.Remember("a b", "course");
    fresh.Remember("ім'я", "first_name");
    // The file is removed first, so this Save must create it. The key with a space and the
    // Cyrillic key then survive the round trip through Load.
    QFile::remove(Options());
    fresh.Save(Options());
    EXPECT_EQ(Content(), "[Import]\na b=course\nім'я=first_name\n");
    EXPECT_EQ(TImportMapping::Load(Options()), fresh);
}

TEST_F(ImportMappingValue, AHeaderThatCannotBeAKeyIsNeitherRememberedNorFound) {
    const struct {
        const char* header;
        bool key;
    } cases[] = {
        {"last name", true}, {"прізвище", true}, {"", false},   {"a=b", false},
        {";x", false},       {"[x", false},      {"#x", false}, {"a\tb", false},
        {"a\u2028b", false}, {"x;", true},       {"x#[", true},
    };
    for (const auto& c : cases) {
        const QString header = QString::fromUtf8(c.header);
        // MappingKey returns the header unchanged when it can be a key, and an empty string
        // otherwise. It refuses an empty header, a header containing '=', a tab or a line
        // separator, and a header starting with ';', '[' or '#'. The same characters later in the
        // header are allowed.
        EXPECT_EQ(MappingKey(header), c.key ? header : QString()) << c.header;
        TImportMapping m;
        m.Remember(header, "group");
        EXPECT_EQ(m.entries.size(), c.key ? 1u : 0u) << c.header;
        // The entries are set directly, bypassing Remember, so that Find is tested on its own. It
        // must still find nothing for a header that cannot be a key.
        m.entries = {{header, "group"}};
        EXPECT_EQ(m.Find(header), c.key ? "group" : "") << c.header;
    }
}

TEST_F(ImportMappingValue, AFileThatCannotBeWrittenIsLeftSilently) {
    TImportMapping m;
    m.Remember("who", "last_name");
    // A directory where options.ini belongs cannot be replaced, even by root.
    QDir().mkdir(Options());
    EXPECT_NO_THROW(m.Save(Options()));
    // The failed save throws nothing. Loading from the directory's path then yields an empty
    // mapping.
    EXPECT_EQ(TImportMapping::Load(Options()), TImportMapping());
    QDir().rmdir(Options());

    // A key refused on the way: those before it stay written, none after.
    m.entries = {{"who", "last_name"}, {"bad\nkey", "group"}, {"given", "first_name"}};
    EXPECT_NO_THROW(m.Save(Options()));
    EXPECT_EQ(Content(), "[Import]\nwho=last_name\n");
}

TEST_F(ImportMappingValue, ValuesDifferingInAKeyAColumnOrTheOrderAreUnequal) {
    const TImportMapping base{{{"who", "last_name"}, {"given", "first_name"}}};
    const TImportMapping others[] = {
        TImportMapping{{{"who", "last_name"}}},
        TImportMapping{{{"whom", "last_name"}, {"given", "first_name"}}},
        TImportMapping{{{"who", "group"}, {"given", "first_name"}}},
        TImportMapping{{{"given", "first_name"}, {"who", "last_name"}}},
    };
    for (const TImportMapping& other : others)
        EXPECT_NE(other, base);
    // A copy compares equal, so the inequalities above come from the contents and not from the
    // objects being distinct.
    EXPECT_EQ(TImportMapping(base), base);
}

} // namespace
