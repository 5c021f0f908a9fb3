/*
 * Builds a CSV file of students for the import test from a seed and the current tables, and
 * records what the import must then write. MakeImportFile makes a Maker whose one seeded generator
 * drives every random choice in Make. Make picks the separator, the faculties a file can name, the
 * column order and header language, then new student rows with last names made from the seed.
 * Depending on kind it adds an existing student, takes a row for the colleague, opens a stray
 * quote, or repeats the faculty column; it then writes the fields with quoting, mixed line ends
 * and perhaps a byte order mark.
 */
#include "tests/monkey/ImportFile.h"

#include <QStringList>

#include <algorithm>
#include <numeric>
#include <random>

namespace veltor::test::monkey {

namespace {

// Header titles indexed by the enum below; kColumns gives the database column for the same index.
const char* const kEnglishHeaders[] = {"Last name", "First name", "Patronymic",
                                       "Course",    "Group",      "Faculty"};
const char* const kUkrainianHeaders[] = {"Прізвище", "Ім'я",  "По батькові",
                                         "Курс",     "Група", "Факультет"};
const char* const kColumns[] = {"FAMILIYA", "IMYA", "OTCHESTVO", "KURS", "GRUPA", "F_ID"};
// kFileColumns is the number of columns, six.
enum { cLast, cFirst, cPatronymic, cCourse, cGroup, cFaculty, kFileColumns };

// Names with apostrophes and with letters from outside Ukrainian, so that encoding and quoting are
// exercised.
const char* const kFirstNames[] = {"Іван",   "Мар'яна", "Ґанна", "Євгенія", "Їжак",  "Олена",
                                   "Андрій", "Юрій",    "Єва",   "Ольга",   "Sofia", "Ёжик"};
const char* const kPatronymics[] = {"Іванович", "Петрівна", "Ігорович", "Олегівна", "Ilyich"};

class Maker {
public:
    Maker(uint64_t seed, const Tables& now) : rng_(seed), seed_(seed), now_(now) {}
    ImportPlan Make(const QString& kind);

private:
    // Returns 0 without drawing when n is 0 or less.
    int Below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    template <typename T, size_t N> QString Pick(const T (&items)[N]) {
        return QString::fromUtf8(items[Below(static_cast<int>(N))]);
    }

    // Faculties a file can name without a doubt: a name of their own (no
    // other faculty has it as name or short name), nothing a CSV field or a
    // spreadsheet would read differently.
    std::vector<std::pair<long long, QString>> NameableFaculties() const;
    bool Plain(const Value& v) const;
    // A last name no student has: letters made from the seed and the row.
    QString NewLastName(int row) const;
    // An existing student that the import must find already there.
    std::optional<Row> ExistingStudent(const std::vector<std::pair<long long, QString>>& faculties);
    QString Field(const QString& text) const;

    std::mt19937_64 rng_;
    uint64_t seed_;
    // Borrowed from the caller; the Maker must not outlive these tables.
    const Tables& now_;
    // Chosen anew in Make before Plain or Field use it.
    QChar sep_ = u',';
};

// A null value and a blank one both fold to an empty string.
QString Fold(const Value& v) {
    return v ? v->trimmed().toCaseFolded() : QString();
}

// Null is plain, since it is written as an empty field. Refused: empty, surrounded by spaces,
// holding the separator or a quote, beginning with one of ' = + - @, or holding a control
// character below 0x20.
bool Maker::Plain(const Value& v) const {
    if (!v)
        return true;
    if (v->isEmpty() || *v != v->trimmed() || v->contains(sep_) || v->contains(u'"'))
        return false;
    if (QStringLiteral("'=+-@").contains(v->front()))
        return false;
    return std::none_of(v->begin(), v->end(), [](QChar c) { return c.unicode() < 0x20; });
}

// Quadratic in the faculties; a faculty is dropped when any other one's name or short name folds
// to its name, for example "Фізика" against a short name "фізика ".
std::vector<std::pair<long long, QString>> Maker::NameableFaculties() const {
    std::vector<std::pair<long long, QString>> out;
    const auto& faculties = now_.rows[tFaculty];
    for (const auto& [key, row] : faculties) {
        const Value name = row.at(QStringLiteral("NAZVA"));
        if (!name || !Plain(name))
            continue;
        bool own = true;
        for (const auto& [other, o] : faculties)
            if (other != key && (Fold(o.at(QStringLiteral("NAZVA"))) == Fold(name) ||
                                 Fold(o.at(QStringLiteral("KNAZVA"))) == Fold(name)))
                own = false;
        if (own)
            out.emplace_back(key, *name);
    }
    return out;
}

QString Maker::NewLastName(int row) const {
    static const QString letters = QStringLiteral("абвгґдеєжзиіїйклмнопрстуфхцчшщюя");
    QString name = QStringLiteral("Ім");
    // The digits of seed*16+row in base letters.size(), least significant first, after "Ім".
    // Example: seed 1, row 2 gives 18, one letter. Rows 0 to 15 of one seed give distinct numbers
    // and so distinct names.
    uint64_t n = seed_ * 16 + static_cast<uint64_t>(row);
    do {
        name += letters[static_cast<int>(n % static_cast<uint64_t>(letters.size()))];
        n /= static_cast<uint64_t>(letters.size());
    } while (n > 0);
    return name;
}

std::optional<Row>
Maker::ExistingStudent(const std::vector<std::pair<long long, QString>>& faculties) {
    std::vector<const Row*> candidates;
    for (const auto& [key, row] : now_.rows[tStudent]) {
        const Value f = row.at(QStringLiteral("F_ID"));
        // Faculty keys are compared as decimal text with the stored F_ID.
        const bool nameable =
            f && std::any_of(faculties.begin(), faculties.end(),
                             [&](const auto& p) { return QString::number(p.first) == *f; });
        if (nameable && row.at(QStringLiteral("FAMILIYA")) && Plain(row.at("FAMILIYA")) &&
            Plain(row.at("IMYA")) && Plain(row.at("OTCHESTVO")) && Plain(row.at("GRUPA")) &&
            Plain(row.at("KURS")))
            candidates.push_back(&row);
    }
    if (candidates.empty())
        return std::nullopt;
    // Consumes a draw only when there are candidates.
    return *candidates[static_cast<size_t>(Below(static_cast<int>(candidates.size())))];
}

// Quoted with inner quotes doubled when the text holds the separator, a quote or a newline.
// Example with ",": Анна, Марія becomes "Анна, Марія".
QString Maker::Field(const QString& text) const {
    if (!text.contains(sep_) && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

ImportPlan Maker::Make(const QString& kind) {
    ImportPlan plan;
    // Set first: Plain, reached through NameableFaculties, and Field both read the separator.
    sep_ = Chance(0.5) ? u',' : u';';
    const auto faculties = NameableFaculties();
    // Empty bytes tell the caller that no file was made.
    if (faculties.empty())
        return plan;
    // The file names a faculty, not its key; an unknown key gives an empty field.
    const auto facultyName = [&](const Value& id) {
        for (const auto& [key, name] : faculties)
            if (id && QString::number(key) == *id)
                return name;
        return QString();
    };

    // The columns in an order of the file's own; the header kind titles one
    // more column "Faculty", after the real one.
    std::vector<int> order(kFileColumns);
    std::iota(order.begin(), order.end(), 0);
    // order[k] is the column at file position k.
    std::shuffle(order.begin(), order.end(), rng_);
    const bool twice = kind == QStringLiteral("header");
    const bool ukrainian = Chance(0.5);
    QStringList header;
    for (int c : order)
        header << QString::fromUtf8(ukrainian ? kUkrainianHeaders[c] : kEnglishHeaders[c]);
    if (twice)
        header << header[static_cast<int>(std::find(order.begin(), order.end(), int(cFaculty)) -
                                          order.begin())];

    // The rows: new students, perhaps one the database holds already.
    std::vector<Row> rows;
    // Between two and six rows.
    const int count = 2 + Below(5);
    for (int i = 0; i < count; ++i) {
        Row r;
        r[QStringLiteral("FAMILIYA")] = NewLastName(i);
        QString first = Pick(kFirstNames);
        if (Chance(0.15))
            first += sep_ + QStringLiteral(" ") + Pick(kFirstNames); // a quoted field
        r[QStringLiteral("IMYA")] = first;
        r[QStringLiteral("OTCHESTVO")] = Chance(0.2) ? Value() : Value(Pick(kPatronymics));
        r[QStringLiteral("KURS")] = QString::number(1 + Below(6));
        r[QStringLiteral("GRUPA")] =
            Chance(0.1) ? Value() : Value(QStringLiteral("К-%1").arg(10 + Below(90)));
        r[QStringLiteral("F_ID")] =
            QString::number(faculties[static_cast<size_t>(Below(int(faculties.size())))].first);
        rows.push_back(r);
    }
    // Taken before an existing student is mixed in, so that row is in the file but not among the
    // rows to be written.
    plan.written = rows;
    if (kind != QStringLiteral("quote") && Chance(0.3))
        if (const auto existing = ExistingStudent(faculties))
            rows.insert(rows.begin() + Below(int(rows.size()) + 1), *existing);
    if (kind == QStringLiteral("colleague")) {
        const size_t taken = static_cast<size_t>(Below(int(plan.written.size())));
        Row r = plan.written[taken];
        // Example: seed 417 gives key 3000417.
        r[QStringLiteral("S_ID")] = QString::number(3000000 + seed_ % 1000000);
        plan.colleague = r;
        plan.written.erase(plan.written.begin() + static_cast<long>(taken));
    }
    // A quote opened in the middle of one row's first name, and perhaps a
    // quoted field further on where a spreadsheet would close it.
    const int stray = kind == QStringLiteral("quote") ? Below(count) : -1;
    if (stray >= 0) {
        plan.refused = true;
        // The whole file is to be refused, so nothing is to be written.
        plan.written.clear();
        if (Chance(0.5)) {
            Row quoted = rows.back();
            // count is above every index used so far, so this last name differs from the others in
            // the file.
            quoted[QStringLiteral("FAMILIYA")] = NewLastName(count);
            quoted[QStringLiteral("IMYA")] = QStringLiteral("Анна%1 Марія").arg(sep_);
            rows.push_back(quoted);
        }
    }

    QString text = header.join(sep_) + QStringLiteral("\r\n");
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        QStringList fields;
        for (int c : order) {
            const QString column = QString::fromLatin1(kColumns[c]);
            const Value v = r.at(column);
            // A null value is written as an empty field.
            QString field = c == cFaculty ? facultyName(v) : v.value_or(QString());
            if (static_cast<int>(i) == stray && c == cFirst)
                field = u'"' + field; // never closed
            else
                field = Field(field);
            fields << field;
        }
        if (twice)
            fields << (Chance(0.5)
                           ? faculties[static_cast<size_t>(Below(int(faculties.size())))].second
                           : QStringLiteral("ніде"));
        text += fields.join(sep_) + (Chance(0.5) ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    }
    // A UTF-8 byte order mark half the time.
    plan.bytes = (Chance(0.5) ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    return plan;
}

} // namespace

ImportPlan MakeImportFile(uint64_t seed, const QString& kind, const Tables& now) {
    // The Maker holds a reference to now only during this call.
    return Maker(seed, now).Make(kind);
}

// Columns in kColumns order, so the faculty appears as its key and the row's own key is left out.
// Absent or null values give NULL; others are put in double quotes with no escaping.
QString StudentLine(const Row& row) {
    QStringList parts;
    for (const char* c : kColumns) {
        const auto it = row.find(QString::fromLatin1(c));
        parts << (it == row.end() || !it->second ? QStringLiteral("NULL")
                                                 : QLatin1Char('"') + *it->second + u'"');
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace veltor::test::monkey
