/*
 * Maps a CSV file's headers to STUDENT fields, builds a reference of the database's faculties and
 * student keys, checks every data row against both, and turns the rows that fail back into a CSV
 * file. The kColumns table gives each field its remembered name and column width, and
 * CheckImportRows indexes its columnOf array by the enum's value, in the same order. A
 * TImportReference must be filled through AddFaculty and AddStudent before CheckImportRows reads
 * it. RecheckImportRows then merges a second CheckImportRows pass over the same table into the
 * first, and SkippedRowsCsv writes out the rows still holding issues.
 */
#include "model/StudentImport.h"

#include "base/SpreadsheetCell.h"
#include "base/TextCodec.h"
#include "base/TypedNumber.h"

#include <QSet>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// A field's remembered name and its STUDENT width in characters; 0 for the fields that are not
// length-checked text.
struct TColumnInfo {
    TImportColumn column;
    const char* name;
    int size;
};

// Listed in the enum's order with one entry per value, so std::size(kColumns) bounds the columnOf
// array that CheckImportRows indexes by int(column).
constexpr TColumnInfo kColumns[] = {
    {TImportColumn::icIgnore, "ignore", 0},         {TImportColumn::icLastName, "last_name", 50},
    {TImportColumn::icFirstName, "first_name", 50}, {TImportColumn::icPatronymic, "patronymic", 50},
    {TImportColumn::icCourse, "course", 0},         {TImportColumn::icGroup, "group", 10},
    {TImportColumn::icFaculty, "faculty", 0},
};

// Headers that name a column: the grid's titles in English, Ukrainian and
// Russian, the words a registrar's spreadsheet tends to use, and the table's
// own column names (which a database tool's export writes).
const std::pair<const char*, TImportColumn> kHeaderWords[] = {
    {"last name", TImportColumn::icLastName},
    {"surname", TImportColumn::icLastName},
    {"family name", TImportColumn::icLastName},
    {"прізвище", TImportColumn::icLastName},
    {"фамилия", TImportColumn::icLastName},
    {"familiya", TImportColumn::icLastName},
    {"first name", TImportColumn::icFirstName},
    {"given name", TImportColumn::icFirstName},
    {"ім'я", TImportColumn::icFirstName},
    {"имя", TImportColumn::icFirstName},
    {"imya", TImportColumn::icFirstName},
    {"patronymic", TImportColumn::icPatronymic},
    {"father's name", TImportColumn::icPatronymic},
    {"middle name", TImportColumn::icPatronymic},
    {"по батькові", TImportColumn::icPatronymic},
    {"по-батькові", TImportColumn::icPatronymic},
    {"отчество", TImportColumn::icPatronymic},
    {"otchestvo", TImportColumn::icPatronymic},
    {"year", TImportColumn::icCourse},
    {"course", TImportColumn::icCourse},
    {"курс", TImportColumn::icCourse},
    {"kurs", TImportColumn::icCourse},
    {"group", TImportColumn::icGroup},
    {"група", TImportColumn::icGroup},
    {"группа", TImportColumn::icGroup},
    {"grupa", TImportColumn::icGroup},
    {"faculty", TImportColumn::icFaculty},
    {"faculties", TImportColumn::icFaculty},
    {"факультет", TImportColumn::icFaculty},
    {"факультети", TImportColumn::icFaculty},
    {"факультеты", TImportColumn::icFaculty},
    {"fakultet", TImportColumn::icFaculty},
    {"f_id", TImportColumn::icIgnore},
    {"s_id", TImportColumn::icIgnore},
};

// Letter case and blanks at the ends only; faculty names and groups use this, while person names
// go through FoldName.
QString Fold(const QString& text) {
    return text.trimmed().toLower();
}

// A name as the same person's: any letter case, and the apostrophe of a
// Ukrainian name (Мар'яна) in any of the forms keyboards and word processors
// give it (typewriter ', typographic ’ or ‘, a backtick, the modifier
// letter ʼ), as the results view's name filter takes them.
QString FoldName(const QString& text) {
    QString folded = Fold(text);
    // QChar& lets the apostrophe forms be replaced in place in the folded copy.
    for (QChar& ch : folded)
        if (ch == u'\u2019' || ch == u'\u2018' || ch == u'`' || ch == u'\u02BC')
            ch = u'\'';
    return folded;
}

// The first character that code page 1251 has no place for, if any.
std::optional<QChar> Unstorable(const QString& text) {
    // Compares text with its round trip through EncodeText and DecodeText, position by position;
    // the first position that differs names the character.
    const QString back = DecodeText(EncodeText(text));
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i >= back.size() || back[i] != text[i])
            return text[i];
    // Every compared position agreed but the decoded text is longer, so no character of text can
    // be named and '?' is reported.
    if (back.size() != text.size())
        return QChar(u'?');
    return std::nullopt;
}

// A year is a number the user typed, read as every typed number is (no
// "nan", "inf", hexadecimal or exponent), then a whole number from 1 to the
// largest the INTEGER column holds.
std::optional<int> ParseCourse(const QString& text) {
    // For example "2" gives 2, "2.5" fails the trunc test, "0" fails the lower bound, and
    // "3000000000" is above the int32 maximum.
    const std::optional<double> value = ParseTypedNumber(text);
    if (!value || *value < 1 || *value > std::numeric_limits<int32_t>::max() ||
        std::trunc(*value) != *value)
        return std::nullopt;
    return static_cast<int>(*value);
}

// A line break or tab inside a name came from a quote that took in more
// than the field, or from a cell pasted whole; the grid would show it as one
// line and a search would never find it.
bool HasControlCharacter(const QString& text) {
    // C0 controls below 0x20, DEL, and the Unicode line and paragraph separators.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'\u2028' || c == u'\u2029')
            return true;
    return false;
}

// The defaults let each caller pass only the fields its problem uses, as the TRowProblem comments
// list them.
TRowIssue Issue(TRowProblem problem, TImportColumn column = TImportColumn::icIgnore, int value = 0,
                int limit = 0, const QString& text = QString()) {
    return {problem, column, value, limit, text};
}

} // namespace

// A linear scan of kColumns; a column with no entry gives empty text.
QString ImportColumnName(TImportColumn column) {
    for (const TColumnInfo& c : kColumns)
        if (c.column == column)
            return QString::fromLatin1(c.name);
    return QString();
}

// An exact, case-sensitive match on the stored names; any other text gives nothing.
std::optional<TImportColumn> ImportColumnFromName(const QString& name) {
    for (const TColumnInfo& c : kColumns)
        if (name == QLatin1String(c.name))
            return c.column;
    return std::nullopt;
}

int ImportColumnSize(TImportColumn column) {
    for (const TColumnInfo& c : kColumns)
        if (c.column == column)
            return c.size;
    return 0;
}

// Colons and asterisks are chopped repeatedly after lowering, and simplified() also collapses
// inner blanks: "Group *:" becomes "group *", then "group ", then "group".
QString NormalizeHeader(const QString& header) {
    QString h = header.trimmed().toLower();
    while (h.endsWith(u':') || h.endsWith(u'*'))
        h.chop(1);
    for (QChar& c : h)
        if (c == u'\u2019' || c == u'\u02BC' || c == u'`' || c == u'\u2018')
            c = u'\'';
    return h.simplified();
}

// The built-in words are tried first, so extra cannot reassign a header they already name; a
// header found nowhere is ignored.
TImportColumn GuessImportColumn(const QString& header, const QHash<QString, TImportColumn>& extra) {
    const QString h = NormalizeHeader(header);
    for (const auto& [word, column] : kHeaderWords)
        if (h == QString::fromUtf8(word))
            return column;
    return extra.value(h, TImportColumn::icIgnore);
}

// Headers "Surname" and "Last name" give last name, then ignore, because the second finds the
// field taken.
std::vector<TImportColumn> GuessImportColumns(const QStringList& headers,
                                              const QHash<QString, TImportColumn>& extra) {
    std::vector<TImportColumn> mapping;
    QSet<int> taken;
    for (const QString& header : headers) {
        TImportColumn c = GuessImportColumn(header, extra);
        // icIgnore is exempt, so any number of headers may stay ignored.
        if (c != TImportColumn::icIgnore && taken.contains(int(c)))
            c = TImportColumn::icIgnore;
        taken.insert(int(c));
        mapping.push_back(c);
    }
    return mapping;
}

// Ignored entries never pair; the pair returned has the lowest first index, then the first later
// column repeating it.
std::optional<std::pair<int, int>> DoublyMappedColumns(const std::vector<TImportColumn>& mapping) {
    for (size_t i = 0; i < mapping.size(); ++i)
        for (size_t j = i + 1; j < mapping.size(); ++j)
            if (mapping[i] != TImportColumn::icIgnore && mapping[i] == mapping[j])
                return std::pair(static_cast<int>(i), static_cast<int>(j));
    return std::nullopt;
}

// Two passes: count each normalized name, then mark a header rememberable only if its name was
// counted once; "Group" and "group:" normalize alike, so both get false.
std::vector<bool> RememberableHeaders(const QStringList& headers) {
    QHash<QString, int> count;
    for (const QString& h : headers)
        ++count[NormalizeHeader(h)];
    std::vector<bool> out;
    out.reserve(headers.size());
    for (const QString& h : headers)
        out.push_back(count.value(NormalizeHeader(h)) == 1);
    return out;
}

// --- what the rows are checked against ---

void TImportReference::AddFaculty(const TImportFaculty& faculty) {
    // The maps hold indexes into faculties_, not pointers, since push_back may move the stored
    // faculties.
    const int index = static_cast<int>(faculties_.size());
    faculties_.push_back(faculty);
    facultyById_.insert(faculty.id, index);
    // A full name wins over another faculty's short name.
    if (!faculty.shortName.trimmed().isEmpty() && !facultyByName_.contains(Fold(faculty.shortName)))
        facultyByName_.insert(Fold(faculty.shortName), index);
    // Inserted unconditionally, so a full name replaces any short name or earlier full name that
    // folds the same.
    if (!faculty.name.trimmed().isEmpty())
        facultyByName_.insert(Fold(faculty.name), index);
}

// Only the key is kept; the faculty id is not looked up.
void TImportReference::AddStudent(int facultyId, const QString& lastName, const QString& firstName,
                                  const QString& patronymic, const QString& group) {
    students_.insert(StudentKey(facultyId, lastName, firstName, patronymic, group));
}

const TImportFaculty* TImportReference::FindFaculty(const QString& nameOrShortName) const {
    const auto it = facultyByName_.constFind(Fold(nameOrShortName));
    // The pointer refers into faculties_ and stays valid only until the next AddFaculty.
    return it == facultyByName_.cend() ? nullptr : &faculties_[*it];
}

const TImportFaculty* TImportReference::FacultyById(int id) const {
    const auto it = facultyById_.constFind(id);
    return it == facultyById_.cend() ? nullptr : &faculties_[*it];
}

QString TImportReference::StudentKey(int facultyId, const QString& lastName,
                                     const QString& firstName, const QString& patronymic,
                                     const QString& group) {
    // Parts are joined by the unit separator so that boundaries cannot blur: last name "ab" with
    // first name "c" keys differently from "a" with "bc". The group is folded without the
    // apostrophe mapping.
    const QChar unit(0x1F);
    return QString::number(facultyId) + unit + FoldName(lastName) + unit + FoldName(firstName) +
           unit + FoldName(patronymic) + unit + Fold(group);
}

// --- the check ---

std::vector<TImportRow> CheckImportRows(const TCsvTable& table,
                                        const std::vector<TImportColumn>& mapping,
                                        const TImportReference& reference,
                                        std::optional<int> defaultFaculty) {
    std::vector<TImportRow> rows;
    // An empty table or a header alone yields no rows.
    if (table.records.size() < 2)
        return rows;
    rows.reserve(table.records.size() - 1);
    // The header's field count is the width every data record must match.
    const qsizetype width = table.records.first().size();
    int columnOf[std::size(kColumns)];
    std::fill(std::begin(columnOf), std::end(columnOf), -1);
    // Each field gets the first file column mapped to it; -1 means the file does not hold that
    // field, and later duplicates are passed over.
    for (size_t i = 0; i < mapping.size(); ++i)
        if (mapping[i] != TImportColumn::icIgnore && columnOf[int(mapping[i])] < 0)
            columnOf[int(mapping[i])] = static_cast<int>(i);
    QHash<QString, int> firstLine; // student key -> line of its first good row

    // Starts at 1 to skip the header; record keeps the index that SkippedRowsCsv and
    // RecheckImportRows use to find the record again.
    for (qsizetype r = 1; r < table.records.size(); ++r) {
        const QStringList& record = table.records[r];
        TImportRow row;
        row.record = static_cast<int>(r);
        // QList::value gives 0 when lines has no entry for r.
        row.line = table.lines.value(r);
        // A record with the wrong width gets only this issue and no names: with a 5-field header
        // and a 4-field record, value is 4 and limit 5.
        if (record.size() != width) {
            row.issues.push_back(Issue(TRowProblem::rpFieldCount, TImportColumn::icIgnore,
                                       static_cast<int>(record.size()), static_cast<int>(width)));
            rows.push_back(std::move(row));
            continue;
        }
        // A cell that Export to CSV guarded against a spreadsheet's formulas
        // reads as the value it was written from.
        const auto value = [&](TImportColumn c) {
            // A field with no mapped column reads as empty text.
            const int i = columnOf[int(c)];
            return i < 0 ? QString() : UnguardedCell(record[i].trimmed());
        };
        row.lastName = value(TImportColumn::icLastName);
        row.firstName = value(TImportColumn::icFirstName);
        row.patronymic = value(TImportColumn::icPatronymic);
        row.group = value(TImportColumn::icGroup);

        if (row.lastName.isEmpty())
            row.issues.push_back(Issue(TRowProblem::rpEmptyLastName, TImportColumn::icLastName));
        const std::pair<TImportColumn, const QString*> texts[] = {
            {TImportColumn::icLastName, &row.lastName},
            {TImportColumn::icFirstName, &row.firstName},
            {TImportColumn::icPatronymic, &row.patronymic},
            {TImportColumn::icGroup, &row.group},
        };
        // Each text is tested for length, control characters and storability independently, so one
        // text can carry several issues.
        for (const auto& [column, text] : texts) {
            const int size = ImportColumnSize(column);
            // QString::size counts UTF-16 units; an 11-character group against width 10 gives
            // value 11, limit 10.
            if (text->size() > size)
                row.issues.push_back(
                    Issue(TRowProblem::rpTooLong, column, static_cast<int>(text->size()), size));
            if (HasControlCharacter(*text))
                row.issues.push_back(Issue(TRowProblem::rpControlCharacter, column));
            if (const std::optional<QChar> bad = Unstorable(*text))
                row.issues.push_back(
                    Issue(TRowProblem::rpNotStorable, column, 0, 0, QString(*bad)));
        }

        const QString course = value(TImportColumn::icCourse);
        // An empty course is accepted and leaves course unset.
        if (!course.isEmpty()) {
            row.course = ParseCourse(course);
            if (!row.course)
                row.issues.push_back(
                    Issue(TRowProblem::rpBadCourse, TImportColumn::icCourse, 0, 0, course));
        }

        const TImportFaculty* faculty = nullptr;
        // With a faculty column, a control character is reported instead of an unknown faculty. An
        // empty cell never matches, because AddFaculty skips empty names.
        if (columnOf[int(TImportColumn::icFaculty)] >= 0) {
            const QString name = value(TImportColumn::icFaculty);
            faculty = reference.FindFaculty(name);
            if (HasControlCharacter(name))
                row.issues.push_back(
                    Issue(TRowProblem::rpControlCharacter, TImportColumn::icFaculty));
            else if (!faculty)
                row.issues.push_back(
                    Issue(TRowProblem::rpUnknownFaculty, TImportColumn::icFaculty, 0, 0, name));
        } else {
            // Without a faculty column every row uses defaultFaculty; a missing or unknown id is
            // reported with no text.
            faculty = defaultFaculty ? reference.FacultyById(*defaultFaculty) : nullptr;
            if (!faculty)
                row.issues.push_back(
                    Issue(TRowProblem::rpUnknownFaculty, TImportColumn::icFaculty));
        }
        // Duplicates are only looked for once a faculty is known, since the key begins with its
        // id.
        if (faculty) {
            row.facultyId = faculty->id;
            const QString key = TImportReference::StudentKey(
                faculty->id, row.lastName, row.firstName, row.patronymic, row.group);
            // A student already in the database is reported as such even when the file repeats it.
            if (reference.HasStudent(key)) {
                row.issues.push_back(Issue(TRowProblem::rpInDatabase));
            } else if (const auto first = firstLine.constFind(key); first != firstLine.cend()) {
                row.issues.push_back(
                    Issue(TRowProblem::rpDuplicate, TImportColumn::icIgnore, *first));
            } else if (row.issues.empty()) {
                firstLine.insert(key, row.line);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Rows bad at the preview are left untouched and never compared; each good row must have a fresh
// row with the same index and record, else logic_error is thrown.
int RecheckImportRows(std::vector<TImportRow>& rows, const std::vector<TImportRow>& fresh) {
    int turned = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].Good())
            continue;
        if (i >= fresh.size() || fresh[i].record != rows[i].record)
            throw std::logic_error("the rows were checked again over another table");
        // Counts good-to-bad turns; a good row is still replaced by its fresh one, so its values
        // come from the later check.
        turned += !fresh[i].Good();
        rows[i] = fresh[i];
    }
    return turned;
}

QByteArray SkippedRowsCsv(const TCsvTable& table, const std::vector<TImportRow>& rows,
                          const QString& problemTitle,
                          const std::function<QString(const TImportRow&)>& problems) {
    // The file is opened in a spreadsheet to be fixed: every cell is guarded
    // as an export guards it, from the value the import read out of it, so
    // that the fixed file reads back as the original did.
    TCsvWriteOptions options;
    // The file's own separator keeps the fixed file readable with the same settings as the
    // original.
    options.separator = table.separator;
    options.byteOrderMark = true;
    QByteArray out;
    BeginCsvFile(out, options);
    // Each field is unguarded before being appended so that a field already guarded in the file is
    // not guarded a second time; the problems text goes in as it is.
    const auto append = [&](const QStringList& fields, const QString& last) {
        for (const QString& f : fields) {
            AppendCsvText(out, UnguardedCell(f), options);
            out.append(options.separator);
        }
        AppendCsvText(out, last, options);
        EndCsvRecord(out);
    };
    // With no records the output holds only what BeginCsvFile wrote, and width is 0, so nothing is
    // padded.
    if (!table.records.isEmpty())
        append(table.records.first(), problemTitle);
    const qsizetype width = table.records.isEmpty() ? 0 : table.records.first().size();
    for (const TImportRow& row : rows) {
        if (row.Good())
            continue;
        // A short row is padded, so that its problems stand in their column.
        QStringList fields = table.records.value(row.record);
        while (fields.size() < width)
            fields << QString();
        // Rows are written in the order of rows, with problems giving the text of the last column.
        append(fields, problems(row));
    }
    return out;
}
