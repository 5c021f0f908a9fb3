/*
 * Reads and writes INI text by splitting the file into lines and classifying each as a section
 * header, an entry or other text. Every read goes through ReadLines and ForEachEntry, which visit
 * only the entries of the first section of the given name, matched without regard to case.
 * WriteString reads the same lines, edits or inserts one, and writes the whole text back as UTF-8
 * in one atomic replacement. Apart from the file name and its create mode, nothing is kept between
 * calls.
 */
#include "settings/IniFile.h"

#include "base/AtomicFile.h"
#include "base/Format.h"
#include "base/TextCodec.h"

#include <QFile>
#include <QStringDecoder>
#include <cctype>
#include <limits>

namespace {

// A line of the file, as far as the INI rules care. Its name and value look
// into the line they came from, which must outlive them: a long value is not
// copied for every line passed over on the way to a key.
struct IniLine {
    enum Kind { Other, Section, Entry } kind = Other;
    QStringView name;  // section or key name, blanks trimmed
    QStringView value; // entry value, blanks trimmed
};

IniLine Classify(const QString& line) {
    IniLine result;
    const QStringView t = QStringView(line).trimmed();
    // Brackets must open and close the trimmed line: "[Words]" is a section, "[Words] x" is not.
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        result.kind = IniLine::Section;
        result.name = t.mid(1, t.size() - 2).trimmed();
        return result;
    }
    // Only ";" starts a comment here; a line such as "#a=b" reads as an entry named "#a".
    if (t.startsWith(QLatin1Char(';')))
        return result;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // A line with no "=" at all, or with "=" as its first character, is other text, never an entry
    // with an empty name.
    if (eq <= 0)
        return result;
    result.kind = IniLine::Entry;
    result.name = t.left(eq).trimmed();
    // Blanks around the value are dropped, so leading or trailing spaces of a written value do not
    // survive a read.
    result.value = t.mid(eq + 1).trimmed();
    if (result.name.isEmpty())
        result.kind = IniLine::Other;
    return result;
}

bool SameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Calls visit(index, line) for each entry of the first section named section.
template <typename Visit>
void ForEachEntry(const QStringList& lines, const QString& section, Visit visit) {
    bool inside = false;
    bool seen = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const IniLine l = Classify(lines[i]);
        if (l.kind == IniLine::Section) {
            // seen ends the walk at the first section header after the matching one, so a later
            // section of the same name is never read.
            if (seen)
                return;
            inside = SameName(l.name, section);
            seen = inside;
        } else if (inside && l.kind == IniLine::Entry) {
            // visit returns false to stop early, as a key lookup does once it has found its key.
            if (!visit(i, l))
                return;
        }
    }
}

bool HoldsLineBreak(const QString& text) {
    for (char32_t c : QStringView(text).toUcs4())
        if (IsIniLineBreak(c))
            return true;
    return false;
}

// Why the entry could not be written as one line that reads back as written;
// empty when it can.
QString RefusedEntry(const QString& section, const QString& key, const QString& value) {
    if (HoldsLineBreak(section))
        return QStringLiteral("a section name cannot hold line breaks or control characters");
    const QString name = key.trimmed();
    // The key is checked trimmed, as the reader trims it, but written as given: " a " is accepted
    // and reads back as "a".
    if (HoldsLineBreak(key) || name.isEmpty() || name.contains(QLatin1Char('=')) ||
        name.startsWith(QLatin1Char(';')) || name.startsWith(QLatin1Char('[')))
        return QStringLiteral("a key name cannot be empty, hold line breaks, control characters "
                              "or \"=\", or begin with \";\" or \"[\"");
    // The value is not named: it may be a password.
    if (HoldsLineBreak(value))
        return FormatText(QStringLiteral("the value of %s cannot hold line breaks or control "
                                         "characters"),
                          {key});
    return {};
}

bool ParseHex(QStringView digits, bool negative, int& value) {
    if (digits.isEmpty())
        return false;
    for (QChar c : digits)
        if (!isxdigit(c.unicode() < 0x80 ? c.toLatin1() : 'g'))
            return false;
    // Leading zeros are dropped before the length check, so "0000000000FF" passes while nine
    // significant digits are refused.
    while (digits.size() > 1 && digits[0] == QLatin1Char('0'))
        digits = digits.mid(1);
    if (digits.size() > 8)
        return false;
    bool ok = false;
    const uint u = digits.toUInt(&ok, 16);
    if (!ok)
        return false;
    const int v = static_cast<int>(u);
    // Negation and the cast wrap modulo 2^32: "$FFFFFFFF" gives -1, and so does "-$1".
    value = negative ? static_cast<int>(0u - u) : v;
    return true;
}

} // namespace

bool IsIniLineBreak(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

QString DecodeIniText(const QByteArray& bytes) {
    QByteArray body = bytes;
    // The mark is dropped only for the UTF-8 attempt; the fallback decodes the bytes as they came.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    // The whole body is decoded in one call, so hasError reports any invalid sequence anywhere in
    // the file, and that selects code page 1251.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return DecodeText(bytes, TTextCodec::Win1251);
}

bool ParseIniInteger(const QString& text, int& value) {
    QStringView t(text);
    // The "0x" prefix is tested before blanks are trimmed and takes no sign, so "0x1F" gives 31,
    // while "-0x1F" and " 0x1F" reach the decimal path and give false.
    if (t.size() >= 3 && t[0] == QLatin1Char('0') &&
        (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X')))
        return ParseHex(t.mid(2), false, value);

    t = t.trimmed();
    bool negative = false;
    if (!t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) {
        negative = t[0] == QLatin1Char('-');
        t = t.mid(1);
    }
    if (!t.isEmpty() && t[0] == QLatin1Char('$'))
        return ParseHex(t.mid(1), negative, value);
    if (t.isEmpty())
        return false;
    // Only ASCII digits may follow the sign, so "1e3", "1.0" and inner blanks give false rather
    // than a partial number.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    const qlonglong signedValue = negative ? -v : v;
    // The range is checked on the signed 64-bit value: "-2147483648" is accepted and "2147483648"
    // is not, and digits beyond 64 bits already fail in toLongLong.
    if (!ok || signedValue < std::numeric_limits<int>::min() ||
        signedValue > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

TIniFile::TIniFile(QString fileName, unsigned createMode)
    : fileName_(std::move(fileName)), createMode_(createMode) {}

QStringList TIniFile::ReadLines() const {
    QFile f(fileName_);
    // A file that cannot be opened reads as no lines, which every reader treats as a missing file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = DecodeIniText(f.readAll());
    // Only CRLF is turned into LF; a lone CR stays inside its line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final newline leaves an empty last piece; dropping it keeps each rewrite from adding a
    // blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    return FindString(section, key).value_or(def);
}

std::optional<QString> TIniFile::FindString(const QString& section, const QString& key) const {
    std::optional<QString> result;
    ForEachEntry(ReadLines(), section, [&](qsizetype, const IniLine& l) {
        if (!SameName(l.name, key))
            return true;
        // The first matching key in the section wins, and its value is cut to MaxValueLength
        // characters.
        result = l.value.left(MaxValueLength).toString();
        return false;
    });
    return result;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    int value = 0;
    // Any text that is not an integer, the empty default included, yields def.
    return ParseIniInteger(ReadString(section, key, QString()), value) ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

QStringList TIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    ForEachEntry(ReadLines(), section, [&](qsizetype, const IniLine& l) {
        keys << l.name.toString();
        return true;
    });
    return keys;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    // The whole key list of the section is read; a key present twice still counts once.
    return ReadSection(section).contains(key, Qt::CaseInsensitive);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString refused = RefusedEntry(section, key, value);
    if (!refused.isEmpty())
        throw EIniFileException(
            FormatText(QStringLiteral("Unable to write to %s: %s"), {fileName_, refused}));

    QStringList lines = ReadLines();

    qsizetype sectionLine = -1;
    // The header found here is the first of that name, the same one ForEachEntry reads.
    for (qsizetype i = 0; i < lines.size() && sectionLine < 0; ++i) {
        const IniLine l = Classify(lines[i]);
        if (l.kind == IniLine::Section && SameName(l.name, section))
            sectionLine = i;
    }

    if (sectionLine < 0) {
        // A missing section is appended with its key at the end of the file.
        lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + value;
    } else {
        qsizetype keyLine = -1;
        // Starting at the header, a section without entries takes the new key right below it;
        // otherwise the key follows the last entry, ahead of any comments or blank lines after it.
        qsizetype lastEntry = sectionLine;
        ForEachEntry(lines, section, [&](qsizetype i, const IniLine& l) {
            lastEntry = i;
            if (!SameName(l.name, key))
                return true;
            keyLine = i;
            return false;
        });
        if (keyLine >= 0) {
            // The key keeps its spelling in the file; only the value changes.
            lines[keyLine] = Classify(lines[keyLine]).name.toString() + QLatin1Char('=') + value;
        } else {
            lines.insert(lastEntry + 1, key + QLatin1Char('=') + value);
        }
    }

    // The whole file is written as UTF-8 with a final newline, so a file read as code page 1251 is
    // converted by its first write.
    const QByteArray content = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (!WriteFileAtomically(fileName_, content, createMode_))
        throw EIniFileException(FormatText(QStringLiteral("Unable to write to %s"), {fileName_}));
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
