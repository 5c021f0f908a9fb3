/*
 * Turns each Action into one space-separated line and back, and a list of actions into text of
 * such lines. ToLine writes the kind's name from kKindNames, then the fields that kind uses.
 * FromLine looks the first word up in the same table and splits the line into the number of words
 * that kind needs. It refuses a wrong word count, leftover text where none belongs, or a number
 * that does not parse. Free text goes last on the line, through Escape and Unescape, so that it
 * stays on one line.
 */
#include "tests/monkey/Action.h"

namespace veltor::test::monkey {

namespace {

// Indexed by the numeric value of Kind, so the order must match the enum exactly; a new kind needs
// its name at the same position.
const char* const kKindNames[] = {"view",    "key",     "ctrldel", "type",  "nav",   "click",
                                  "faculty", "course",  "options", "exit",  "other", "ekey",
                                  "title",   "resize",  "movecol", "wheel", "menu",  "dclick",
                                  "import",  "restart", "filter"};

// Each special character becomes a backslash pair in one pass, backslash included, so typed text
// holding a literal backslash followed by n reads back as those two characters and not as a
// newline. Example: "a\tb" becomes "a\\tb".
QString Escape(const QString& text) {
    QString out;
    for (const QChar ch : text) {
        if (ch == u'\\')
            out += QStringLiteral("\\\\");
        else if (ch == u'\n')
            out += QStringLiteral("\\n");
        else if (ch == u'\t')
            out += QStringLiteral("\\t");
        else if (ch == u'\b')
            out += QStringLiteral("\\b"); // Backspace
        else
            out += ch;
    }
    return out;
}

// A backslash followed by n, t or b gives the control character; followed by anything else it
// gives that character; a lone backslash at the very end is kept as it is. Example: the three
// characters backslash, backslash, n give backslash then n.
QString Unescape(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        out += next == u'n'   ? QChar(u'\n')
               : next == u't' ? QChar(u'\t')
               : next == u'b' ? QChar(u'\b')
                              : next;
    }
    return out;
}

// The first n words of a line, and the rest after the separator that follows
// them (the rest keeps its spaces).
bool Split(const QString& line, int n, QStringList& words, QString& rest) {
    // Example: ("view 1", 2) yields "view" and "1" with an empty rest and true; ("view", 2) yields
    // only "view" and false.
    int pos = 0;
    words.clear();
    for (int i = 0; i < n; ++i) {
        const int space = line.indexOf(u' ', pos);
        // Fewer separators than n: the last word takes the rest of the line, and the result is
        // true only when exactly n words were found.
        if (space < 0) {
            words << line.mid(pos);
            pos = line.size();
            rest.clear();
            return i == n - 1;
        }
        words << line.mid(pos, space - pos);
        pos = space + 1;
    }
    // Everything after the n-th space, leading spaces included, so typed text that begins with a
    // space survives the round trip.
    rest = line.mid(pos);
    return true;
}

} // namespace

// Only Type, Filter and the Other forms that carry text end in free text; every other field must
// be a single word without spaces, or FromLine will not read it back.
QString Action::ToLine() const {
    const QString name = QString::fromLatin1(kKindNames[static_cast<int>(kind)]);
    switch (kind) {
    case Kind::View:
    case Kind::FacultyItem:
    case Kind::CourseMark:
        return name + QStringLiteral(" %1").arg(grid);
    case Kind::Key:
    case Kind::EditorKey:
        return name + QStringLiteral(" %1 %2").arg(grid).arg(word);
    case Kind::Title:
    case Kind::Wheel:
        return name + QStringLiteral(" %1 %2").arg(grid).arg(a);
    case Kind::Resize:
    case Kind::MoveColumn:
    case Kind::DoubleClick:
        return name + QStringLiteral(" %1 %2 %3").arg(grid).arg(a).arg(b);
    case Kind::Menu:
        return name + QStringLiteral(" %1 %2 %3 %4").arg(grid).arg(a).arg(b).arg(word);
    case Kind::CtrlDelete:
        return name + QStringLiteral(" %1 %2").arg(grid).arg(ok ? "ok" : "cancel");
    case Kind::Type:
        return name + QStringLiteral(" %1 %2 %3").arg(grid).arg(a).arg(Escape(text));
    case Kind::Nav:
        // The ok or cancel suffix is written only for Delete; FromLine reads any other suffix, or
        // none, as ok.
        return name + QStringLiteral(" %1 %2").arg(grid).arg(word) +
               (word == QStringLiteral("Delete")
                    ? (ok ? QStringLiteral(" ok") : QStringLiteral(" cancel"))
                    : QString());
    case Kind::Click:
        return name + QStringLiteral(" %1 %2 %3").arg(grid).arg(a).arg(b);
    case Kind::Options:
    case Kind::Exit:
    case Kind::Restart:
        return name;
    case Kind::Import:
        return name + QStringLiteral(" %1 %2").arg(key).arg(word);
    case Kind::Filter:
        // word holds the mark bounds as "low|high" and must stay one word; the name goes last and
        // may be empty.
        return name + QStringLiteral(" %1 %2 %3 %4").arg(grid).arg(a).arg(word, Escape(text));
    case Kind::Other:
        if (word == QStringLiteral("link") || word == QStringLiteral("unlink"))
            return name + QStringLiteral(" %1 %2 %3 %4").arg(word).arg(key).arg(a).arg(b);
        if (word == QStringLiteral("delete"))
            return name + QStringLiteral(" %1 %2 %3").arg(word, table).arg(key);
        if (word == QStringLiteral("update"))
            return name + QStringLiteral(" %1 %2 %3 %4 %5")
                              .arg(word, table)
                              .arg(key)
                              .arg(column, Escape(text));
        // The remaining form, insert: table, key, then the escaped values joined by "|".
        return name + QStringLiteral(" %1 %2 %3 %4").arg(word, table).arg(key).arg(Escape(text));
    }
    return name;
}

std::optional<Action> Action::FromLine(const QString& raw) {
    QString line = raw;
    // Stripped so that lines of a file with CRLF line ends still match.
    while (line.endsWith(u'\r'))
        line.chop(1);
    QStringList w;
    QString rest;
    // With n of 1 this always yields at least one word, so w[0] exists even for an empty line.
    Split(line, 1, w, rest);
    Action act;
    int kind = -1;
    for (int i = 0; i < static_cast<int>(std::size(kKindNames)); ++i)
        if (w[0] == QLatin1String(kKindNames[i]))
            kind = i;
    if (kind < 0)
        return std::nullopt;
    act.kind = static_cast<Kind>(kind);
    bool ok = true;
    // Any failed parse clears ok, which is checked only after the switch, so one bad number
    // anywhere rejects the whole line.
    const auto num = [&](const QString& s) {
        bool good = false;
        const long long v = s.toLongLong(&good);
        ok = ok && good;
        return v;
    };
    switch (act.kind) {
    case Kind::View:
    case Kind::FacultyItem:
    case Kind::CourseMark:
        // Example: "view 1 extra" leaves "extra" in rest and is refused.
        if (!Split(line, 2, w, rest) || !rest.isEmpty())
            return std::nullopt;
        act.grid = static_cast<int>(num(w[1]));
        break;
    case Kind::Title:
    case Kind::Wheel:
        if (!Split(line, 3, w, rest) || !rest.isEmpty())
            return std::nullopt;
        act.grid = static_cast<int>(num(w[1]));
        act.a = static_cast<int>(num(w[2]));
        break;
    case Kind::Resize:
    case Kind::MoveColumn:
    case Kind::DoubleClick:
        if (!Split(line, 4, w, rest) || !rest.isEmpty())
            return std::nullopt;
        act.grid = static_cast<int>(num(w[1]));
        act.a = static_cast<int>(num(w[2]));
        act.b = static_cast<int>(num(w[3]));
        break;
    case Kind::Menu:
        if (!Split(line, 5, w, rest) || !rest.isEmpty())
            return std::nullopt;
        act.grid = static_cast<int>(num(w[1]));
        act.a = static_cast<int>(num(w[2]));
        act.b = static_cast<int>(num(w[3]));
        act.word = w[4];
        break;
    case Kind::Key:
    case Kind::EditorKey:
    case Kind::CtrlDelete:
        if (!Split(line, 3, w, rest) || !rest.isEmpty())
            return std::nullopt;
        act.grid = static_cast<int>(num(w[1]));
        act.word = w[2];
        if (act.kind == Kind::CtrlDelete) {
            // Any answer word other than "ok" reads as cancel.
            act.ok = w[2] == QStringLiteral("ok");
            act.word.clear();
        }
        break;
    case Kind::Type:
        // No check on rest: it is the typed text, and "type 1 2" gives empty text.
        if (!Split(line, 3, w, rest))
            return std::nullopt;
        act.grid = static_cast<int>(num(w[1]));
        act.a = static_cast<int>(num(w[2]));
        act.text = Unescape(rest);
        break;
    case Kind::Nav:
        if (!Split(line, 3, w, rest))
            return std::nullopt;
        act.grid = static_cast<int>(num(w[1]));
        act.word = w[2];
        // Only a literal "cancel" gives false; "nav 3 Post" with nothing after keeps ok true.
        act.ok = rest != QStringLiteral("cancel");
        break;
    case Kind::Click:
        if (!Split(line, 4, w, rest) || !rest.isEmpty())
            return std::nullopt;
        act.grid = static_cast<int>(num(w[1]));
        act.a = static_cast<int>(num(w[2]));
        act.b = static_cast<int>(num(w[3]));
        break;
    case Kind::Options:
    case Kind::Exit:
    case Kind::Restart:
        // The bare word only: "exit " with a trailing space is refused.
        if (line != w[0])
            return std::nullopt;
        break;
    case Kind::Filter:
        if (!Split(line, 4, w, rest))
            return std::nullopt;
        act.grid = static_cast<int>(num(w[1]));
        act.a = static_cast<int>(num(w[2]));
        act.word = w[3];
        act.text = Unescape(rest);
        break;
    case Kind::Import:
        if (!Split(line, 3, w, rest) || !rest.isEmpty())
            return std::nullopt;
        act.key = num(w[1]);
        act.word = w[2];
        break;
    case Kind::Other: {
        // The second word picks the layout; each branch then splits the whole line again with its
        // own word count.
        if (!Split(line, 2, w, rest))
            return std::nullopt;
        act.word = w[1];
        if (act.word == QStringLiteral("link") || act.word == QStringLiteral("unlink")) {
            if (!Split(line, 5, w, rest) || !rest.isEmpty())
                return std::nullopt;
            act.key = num(w[2]);
            act.a = static_cast<int>(num(w[3]));
            act.b = static_cast<int>(num(w[4]));
        } else if (act.word == QStringLiteral("delete")) {
            if (!Split(line, 4, w, rest) || !rest.isEmpty())
                return std::nullopt;
            act.table = w[2];
            act.key = num(w[3]);
        } else if (act.word == QStringLiteral("update")) {
            if (!Split(line, 5, w, rest))
                return std::nullopt;
            act.table = w[2];
            act.key = num(w[3]);
            act.column = w[4];
            act.text = Unescape(rest);
        } else if (act.word == QStringLiteral("insert")) {
            if (!Split(line, 4, w, rest))
                return std::nullopt;
            act.table = w[2];
            act.key = num(w[3]);
            act.text = Unescape(rest);
        } else {
            // An operation word other than link, unlink, delete, update or insert.
            return std::nullopt;
        }
        break;
    }
    }
    if (!ok)
        return std::nullopt;
    return act;
}

// Every line ends in a newline, so FromText's split leaves a final empty string, which it skips.
QString ToText(const ActionList& list) {
    QString text;
    for (const Action& a : list)
        text += a.ToLine() + QLatin1Char('\n');
    return text;
}

ActionList FromText(const QString& text, QString* error) {
    ActionList list;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // "#" counts only as the first character; a line with spaces before it is parsed as an
        // action.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        // Without an error pointer a bad line is skipped and reading goes on; with one, the result
        // is empty and the message gives the 1-based line number.
        if (std::optional<Action> a = Action::FromLine(line)) {
            list.push_back(*a);
        } else if (error) {
            *error = QStringLiteral("line %1 is not an action: %2").arg(i + 1).arg(line);
            return {};
        }
    }
    return list;
}

} // namespace veltor::test::monkey
