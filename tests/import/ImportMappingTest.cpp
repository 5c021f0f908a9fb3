// Headers as registrars and the students grid's export write them, in the
// three interface languages, mapped to the columns of a student.

#include "model/StudentImport.h"

#include <gtest/gtest.h>

#include <optional>

TEST(ImportMapping, HeadersOfTheThreeLanguagesAndTheTableAreUnderstood) {
    using C = TImportColumn;
    const struct {
        const char* header;
        TImportColumn column;
    } cases[] = {
        {"Last name", C::icLastName},
        {" SURNAME: ", C::icLastName},
        {"Прізвище", C::icLastName},
        {"Фамилия", C::icLastName},
        {"FAMILIYA", C::icLastName},
        {"First name", C::icFirstName},
        {"Ім’я", C::icFirstName},
        {"Ім'я", C::icFirstName},
        {"Имя", C::icFirstName},
        {"Patronymic", C::icPatronymic},
        {"По батькові", C::icPatronymic},
        {"Отчество", C::icPatronymic},
        {"Year", C::icCourse},
        {"Курс", C::icCourse},
        {"KURS", C::icCourse},
        {"Group", C::icGroup},
        {"Група", C::icGroup},
        {"Группа", C::icGroup},
        {"Faculty", C::icFaculty},
        {"Факультет", C::icFaculty},
        {"S_ID", C::icIgnore},
        {"Problem", C::icIgnore},
        {"", C::icIgnore},
        {"Name of the dog", C::icIgnore},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GuessImportColumn(QString::fromUtf8(c.header)), c.column) << c.header;

    // The caller's titles (its language files) count after the built-in ones.
    const QHash<QString, TImportColumn> extra = {{"nachname", C::icLastName}, {"year", C::icGroup}};
    EXPECT_EQ(GuessImportColumn("Nachname", extra), C::icLastName);
    EXPECT_EQ(GuessImportColumn("Year", extra), C::icCourse);
}

TEST(ImportMapping, AColumnIsGivenOnlyOnce) {
    using C = TImportColumn;
    const std::vector<TImportColumn> mapping =
        GuessImportColumns({"S_ID", "Last name", "Прізвище", "Group", "Year", "Група"});
    EXPECT_EQ(mapping, (std::vector<TImportColumn>{C::icIgnore, C::icLastName, C::icIgnore,
                                                   C::icGroup, C::icCourse, C::icIgnore}));
}

TEST(ImportMapping, NamesRoundTrip) {
    for (const TImportColumn c : kImportColumns) {
        EXPECT_EQ(ImportColumnFromName(ImportColumnName(c)), c);
        EXPECT_FALSE(ImportColumnName(c).isEmpty());
    }
    EXPECT_FALSE(ImportColumnFromName("surname"));
}

// A name, group or faculty holding a line break or a tab (a quoted field
// that took in more than it should, a cell pasted whole) is a problem row,
// in whichever column it is; blanks at the ends are dropped as before.
TEST(ImportCheck, ControlCharactersInsideATextAreAProblemOfTheirColumn) {
    using C = TImportColumn;
    TImportReference reference;
    reference.AddFaculty({7, QStringLiteral("Physics"), QStringLiteral("PH")});
    const struct {
        const char* row;   // last name, first name, patronymic, group, faculty
        TImportColumn bad; // icIgnore: a good row
    } cases[] = {
        {"Petrenko|Ivan|Ivanovych|K-11|PH", C::icIgnore},
        {"Petrenko|Ivan,1,K-11\nKoval|Ivanovych|K-11|PH", C::icFirstName},
        {"Petrenko\tJr|Ivan|Ivanovych|K-11|PH", C::icLastName},
        {"Petrenko|Ivan|Ivano\rvych|K-11|PH", C::icPatronymic},
        {"Petrenko|Ivan|Ivanovych|K-\x01\x31|PH", C::icGroup},
        {"Petrenko|Ivan|Ivanovych|K-11|Phys\nics", C::icFaculty},
        {"Petrenko\n|Ivan|\tIvanovych|K-11|PH\r\n", C::icIgnore},
    };
    for (const auto& c : cases) {
        TCsvTable table;
        table.records << QStringList{"Last name", "First name", "Patronymic", "Group", "Faculty"}
                      << QString::fromUtf8(c.row).split(u'|');
        table.lines << 1 << 2;
        const std::vector<TImportRow> rows =
            CheckImportRows(table, GuessImportColumns(table.records.first()), reference, 7);
        ASSERT_EQ(rows.size(), 1u);
        if (c.bad == C::icIgnore) {
            EXPECT_TRUE(rows[0].Good()) << c.row;
            continue;
        }
        ASSERT_EQ(rows[0].issues.size(), 1u) << c.row;
        EXPECT_EQ(rows[0].issues[0].problem, TRowProblem::rpControlCharacter) << c.row;
        EXPECT_EQ(rows[0].issues[0].column, c.bad) << c.row;
    }
}

namespace {

// One data row under the header of last name, year and faculty.
std::vector<TImportRow> CheckOne(const QStringList& row) {
    TImportReference reference;
    reference.AddFaculty({7, QStringLiteral("Physics"), QStringLiteral("PH")});
    TCsvTable table;
    table.records << QStringList{"Last name", "Year", "Faculty"} << row;
    table.lines << 1 << 2;
    return CheckImportRows(table, GuessImportColumns(table.records.first()), reference, 7);
}

} // namespace

// The year is read as every number a user types outside the grid: no
// "nan", "inf", hexadecimal, exponent or trailing garbage, and never more
// than the INTEGER column holds.
TEST(ImportCheck, YearsAreReadAsEveryTypedNumberIs) {
    const struct {
        const char* text;
        std::optional<int> year; // nullopt: a problem of the row
    } cases[] = {
        {"1", 1},
        {"6", 6},
        {" 2 ", 2},
        {"002", 2},
        {"2147483647", 2147483647},
        {"2147483648", {}},
        {"0", {}},
        {"-1", {}},
        {"2.5", {}},
        {"nan", {}},
        {"inf", {}},
        {"Infinity", {}},
        {"0x2", {}},
        {"1e1", {}},
        {"2a", {}},
        {"2 3", {}},
        {"２", {}},
        {"first", {}},
        {"99999999999999999999", {}},
    };
    for (const auto& c : cases) {
        const std::vector<TImportRow> rows =
            CheckOne({"Petrenko", QString::fromUtf8(c.text), "PH"});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].course, c.year) << c.text;
        if (c.year) {
            EXPECT_TRUE(rows[0].Good()) << c.text;
            continue;
        }
        ASSERT_EQ(rows[0].issues.size(), 1u) << c.text;
        EXPECT_EQ(rows[0].issues[0].problem, TRowProblem::rpBadCourse) << c.text;
        EXPECT_EQ(rows[0].issues[0].text, QString::fromUtf8(c.text).trimmed()) << c.text;
    }
}

// The rows left out are written for a spreadsheet, guarded as an export
// is, and the file fixed there reads back as the original did: a formula a
// registrar's file held is not run when the skipped rows are opened.
TEST(ImportCheck, SkippedRowsAreGuardedAndReadBackAsTheFileRead) {
    TCsvTable table;
    table.separator = ';';
    table.records << QStringList{"Last name", "Year", "Faculty"}
                  << QStringList{"=HYPERLINK(\"http://x\")", "x", "PH"}
                  << QStringList{"'-5", "y", "PH"} << QStringList{"'abc", "z", "PH"}
                  << QStringList{"''=1", "w", "PH"};
    table.lines << 1 << 2 << 3 << 4 << 5;
    TImportReference reference;
    reference.AddFaculty({7, QStringLiteral("Physics"), QStringLiteral("PH")});
    const std::vector<TImportRow> rows =
        CheckImportRows(table, GuessImportColumns(table.records.first()), reference, 7);
    ASSERT_EQ(rows.size(), 4u);
    const QByteArray bytes = SkippedRowsCsv(
        table, rows, "Problem", [](const TImportRow&) { return QStringLiteral("-bad"); });
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("\"'=HYPERLINK(\"\"http://x\"\")\";x;PH;'-bad\r\n")) << bytes.data();
    const TCsvTable back = ReadCsv(bytes);
    const std::vector<TImportRow> again =
        CheckImportRows(back, GuessImportColumns(back.records.first()), reference, 7);
    ASSERT_EQ(again.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(again[i].lastName, rows[i].lastName) << i;
    EXPECT_EQ(rows[0].lastName, "=HYPERLINK(\"http://x\")");
    EXPECT_EQ(rows[1].lastName, "-5");
    EXPECT_EQ(rows[2].lastName, "'abc");
    EXPECT_EQ(rows[3].lastName, "'=1");
}

// The same student written with another letter case or another apostrophe
// (the registrar's spreadsheet turns ' into ’) is the student the database
// has, or the one an earlier line of the file brings; a different letter is
// another student.
TEST(ImportCheck, LetterCaseAndTheApostrophesFormDoNotMakeAnotherStudent) {
    TImportReference reference;
    reference.AddFaculty({7, QStringLiteral("Фізичний факультет"), QStringLiteral("ФФ")});
    reference.AddStudent(7, QStringLiteral("Мар'яненко"), QStringLiteral("Мар'яна"),
                         QStringLiteral("Ігорівна"), QStringLiteral("Ф-11"));
    const struct {
        const char* row; // last name, first name, patronymic, group
        std::optional<TRowProblem> problem;
    } cases[] = {
        {"Мар'яненко|Мар'яна|Ігорівна|Ф-11", TRowProblem::rpInDatabase},
        {"МАР’ЯНЕНКО|мар’яна|ігорівна|ф-11", TRowProblem::rpInDatabase},
        {"Мар‘яненко|Мар‘яна|Ігорівна|Ф-11", TRowProblem::rpInDatabase},
        {"Мар`яненко|мар`яна|Ігорівна|Ф-11", TRowProblem::rpInDatabase},
        {"Марьяненко|Марьяна|Ігорівна|Ф-11", std::nullopt},
        {"Мар'яненко|Мар'яна|Ігорівна|Ф-12", std::nullopt},
        {"Мар'яненко|Мар'яна|Игоревна|Ф-11", std::nullopt},
    };
    for (const auto& c : cases) {
        TCsvTable table;
        table.records << QStringList{"Last name", "First name", "Patronymic", "Group"}
                      << QString::fromUtf8(c.row).split(u'|');
        table.lines << 1 << 2;
        const std::vector<TImportRow> rows =
            CheckImportRows(table, GuessImportColumns(table.records.first()), reference, 7);
        ASSERT_EQ(rows.size(), 1u);
        if (!c.problem) {
            EXPECT_TRUE(rows[0].Good()) << c.row;
            continue;
        }
        ASSERT_EQ(rows[0].issues.size(), 1u) << c.row;
        EXPECT_EQ(rows[0].issues[0].problem, *c.problem) << c.row;
    }
    // Twice in the file, once with each apostrophe: the second is the first.
    TCsvTable table;
    table.records << QStringList{"Last name", "First name", "Patronymic", "Group"}
                  << QStringList{"Дем'янчук", "Іван", "", "Ф-21"}
                  << QStringList{"дем’янчук", "ІВАН", "", "Ф-21"};
    table.lines << 1 << 2 << 3;
    const std::vector<TImportRow> rows =
        CheckImportRows(table, GuessImportColumns(table.records.first()), reference, 7);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].Good());
    ASSERT_EQ(rows[1].issues.size(), 1u);
    EXPECT_EQ(rows[1].issues[0].problem, TRowProblem::rpDuplicate);
}
