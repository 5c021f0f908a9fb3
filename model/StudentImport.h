#pragma once
// Students brought in from a CSV file: which column holds what and the check
// of every row against the STUDENT table's rules and what the database
// already holds. Neither a window nor a connection here: the reader
// (model/StudentImportReader.h) reads the reference and writes the rows, the
// import window shows the rows and their problems and asks the user.

#include "base/Csv.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What a CSV column holds. The order is the order a mapping list offers.
enum class TImportColumn {
    icIgnore,
    icLastName,
    icFirstName,
    icPatronymic,
    icCourse,
    icGroup,
    icFaculty
};
inline constexpr TImportColumn kImportColumns[] = {
    TImportColumn::icIgnore,     TImportColumn::icLastName, TImportColumn::icFirstName,
    TImportColumn::icPatronymic, TImportColumn::icCourse,   TImportColumn::icGroup,
    TImportColumn::icFaculty};

// The name a mapping is remembered by ("last_name"), and back.
QString ImportColumnName(TImportColumn column);
std::optional<TImportColumn> ImportColumnFromName(const QString& name);
// The width of the STUDENT column, in characters; 0 for a number or nothing.
int ImportColumnSize(TImportColumn column);

// A header as headers are compared: blanks at the ends and a trailing colon
// dropped, lower case, every apostrophe the same.
QString NormalizeHeader(const QString& header);
// The column a header names: the titles of the three interface languages,
// the table's own column names, then extra (normalized header -> column),
// which the caller fills with the titles of its language files.
TImportColumn GuessImportColumn(const QString& header,
                                const QHash<QString, TImportColumn>& extra = {});
// One column for each header; a column already taken by an earlier header
// is not given again.
std::vector<TImportColumn> GuessImportColumns(const QStringList& headers,
                                              const QHash<QString, TImportColumn>& extra = {});

// A mapping is one column per field: the first two columns (indexes into
// mapping) that hold the same field, if any.
std::optional<std::pair<int, int>> DoublyMappedColumns(const std::vector<TImportColumn>& mapping);
// Whether each header may be remembered by its normalized name: not when
// another column of the same file has that name too, since the name cannot
// say which of them a choice was for, and remembering one would overwrite
// what another file's column of that name holds.
std::vector<bool> RememberableHeaders(const QStringList& headers);

struct TImportFaculty {
    int id = 0;
    QString name;
    QString shortName;
};

// What a row is checked against: the faculties and a key of every student
// the database holds.
class TImportReference {
public:
    void AddFaculty(const TImportFaculty& faculty);
    void AddStudent(int facultyId, const QString& lastName, const QString& firstName,
                    const QString& patronymic, const QString& group);
    // By name or short name, regardless of letter case and blanks at the ends.
    const TImportFaculty* FindFaculty(const QString& nameOrShortName) const;
    const TImportFaculty* FacultyById(int id) const;
    bool HasStudent(const QString& key) const { return students_.contains(key); }

    // The same student: the same faculty, names and group, regardless of
    // letter case, blanks at the ends and the form of an apostrophe in a
    // name (' or ’).
    static QString StudentKey(int facultyId, const QString& lastName, const QString& firstName,
                              const QString& patronymic, const QString& group);

private:
    std::vector<TImportFaculty> faculties_;
    QHash<QString, int> facultyByName_; // normalized name or short name -> index
    QHash<int, int> facultyById_;
    QSet<QString> students_;
};

enum class TRowProblem {
    rpFieldCount, // value: the row's count; limit: the header's
    rpEmptyLastName,
    rpTooLong,        // column; limit: its size
    rpNotStorable,    // column; text: the first such character
    rpBadCourse,      // text: the value
    rpUnknownFaculty, // text: the value
    rpDuplicate,      // value: the line of the first occurrence
    rpInDatabase,
    rpControlCharacter, // column: a line break, tab or other control character inside
};

struct TRowIssue {
    TRowProblem problem;
    TImportColumn column = TImportColumn::icIgnore;
    int value = 0;
    int limit = 0;
    QString text;
};

// A data row of the file as it will be written, and what is wrong with it.
struct TImportRow {
    int record = 0; // index into the table's records
    int line = 0;   // the file line it starts on
    int facultyId = 0;
    QString lastName;
    QString firstName;
    QString patronymic;
    QString group;
    std::optional<int> course;
    std::vector<TRowIssue> issues;
    bool Good() const { return issues.empty(); }
};

// Every data row of table (the header is its first record) under mapping.
// Without a faculty column every row goes to defaultFaculty, as a row typed
// into the students grid goes to the faculty shown above it. Text is taken
// with blanks at the ends removed and a spreadsheet's guard undone
// (base/SpreadsheetCell.h); an empty text is stored as null.
std::vector<TImportRow> CheckImportRows(const TCsvTable& table,
                                        const std::vector<TImportColumn>& mapping,
                                        const TImportReference& reference,
                                        std::optional<int> defaultFaculty);

// The rows as checked again against what the database holds when they are
// written (fresh, from CheckImportRows over the same table and mapping).
// What the preview showed as good is what the user agreed to write, so a
// row good then and bad now takes its new problems and is not written; a row
// bad at the preview stays out even when it would pass now. Returns how many
// rows turned bad.
int RecheckImportRows(std::vector<TImportRow>& rows, const std::vector<TImportRow>& fresh);

// The rows that were not written, as a CSV file the user can fix and open
// again: the header and the rows as the file had them, the problems in a
// last column titled problemTitle. UTF-8 with a byte-order mark, the file's
// own separator, every cell guarded as an export guards it.
QByteArray SkippedRowsCsv(const TCsvTable& table, const std::vector<TImportRow>& rows,
                          const QString& problemTitle,
                          const std::function<QString(const TImportRow&)>& problems);
