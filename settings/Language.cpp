/*
 * Finds language files with the .olg extension in the Languages folder, picks the current one and
 * looks captions up in its WORDS section through TIniFile, which reads the file anew at every
 * lookup. use_language sets current_language, which translate, find_translation and
 * language_locale all read. translate_captions calls every listener registered in caption_targets.
 */
#include "settings/Language.h"

#include "settings/IniFile.h"
#include "settings/ProgramState.h"
#include "ui/UserDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <optional>

namespace {

const QString kWords = QStringLiteral("WORDS");
const QString kExtension = QStringLiteral(".olg");

bool language_file_exists(const QString& name) {
    return QFileInfo(language_file_name(name)).isFile();
}

// The listed spelling of name: the file itself, or one whose name differs
// only in letter case (language names from the platform may differ in case
// from the file names).
std::optional<QString> find_language(const QString& name, const QStringList& names) {
    // The exact file is tried before the case-insensitive match against the listed names, so a
    // name that already spells a file is kept as given.
    if (language_file_exists(name))
        return name;
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return std::nullopt;
}

} // namespace

QString language_folder() {
    return program_folder + QStringLiteral("Languages/");
}

QString language_file_name(const QString& name) {
    const QString exact = language_folder() + name + kExtension;
    if (QFileInfo(exact).isFile())
        return exact;
    // The listing takes the extension in any letter case ("x.OLG" lists as
    // x): the language is that file, not a new one beside it.
    const QStringList files = QDir(language_folder())
                                  .entryList({QStringLiteral("*") + kExtension},
                                             QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& f : files)
        if (f.chopped(kExtension.size()) == name)
            return language_folder() + f;
    // When no file matches, the exact path is returned anyway, so a write through it creates the
    // file under that spelling.
    return exact;
}

QString limit_language_name(const QString& nativeName) {
    return nativeName.size() <= 18 ? nativeName : QString();
}

QString system_language_name() {
    return limit_language_name(QLocale::system().nativeLanguageName());
}

QStringList list_languages() {
    QDir dir(language_folder());
    const QStringList files =
        dir.entryList({QStringLiteral("*") + kExtension}, QDir::Files | QDir::Hidden | QDir::System,
                      QDir::Unsorted);
    QStringList names;
    for (const QString& f : files)
        names << f.left(f.size() - kExtension.size());
    // Case is ignored first and case-sensitive order only breaks ties, so "english", "Deutsch" and
    // "English" sort as Deutsch, English, english on every run.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QList<std::pair<QString, QString>> titles_in_every_language(const QStringList& keys) {
    QList<std::pair<QString, QString>> titles;
    for (const QString& language : list_languages()) {
        const TIniFile file(language_file_name(language));
        for (const QString& key : keys) {
            const QString title = file.ReadString(kWords, key, {});
            const QString bare = title.trimmed();
            // A title that is empty after trimming or starts with "_" is skipped; the kept title
            // is the untrimmed text, paired with its key, one pair for each language that has it.
            if (!bare.isEmpty() && !bare.startsWith(u'_'))
                titles.append({key, title});
        }
    }
    return titles;
}

QString translate(const QString& key) {
    TIniFile file(language_file_name(current_language));
    // A caption is looked up at every use, so the usual case, a key that is
    // there, reads the file once.
    if (std::optional<QString> value = file.FindString(kWords, key))
        return *value;
    // A missing key is written with itself as its value, so the file gathers every caption asked
    // for; a refused key or an unwritable file lets EIniFileException out of translate.
    file.WriteString(kWords, key, key);
    // The reread returns the key as later lookups will see it, trimmed and cut to MaxValueLength.
    return file.ReadString(kWords, key, key);
}

QLocale language_locale() {
    // Looked up once per language: a count line asks at every count.
    static QString cachedName;
    static QLocale cached = QLocale::system();
    static bool known = false;
    // The cache is keyed by the language name alone, so the search below runs again only when
    // current_language changes.
    if (known && cachedName == current_language)
        return cached;
    cachedName = current_language;
    known = true;
    cached = QLocale::system();
    const QString name = current_language.trimmed();
    if (name.isEmpty())
        return cached;
    for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l) {
        const auto language = static_cast<QLocale::Language>(l);
        const QLocale locale(language);
        if (locale.language() != language)
            continue; // no data for it: QLocale fell back to the default
        // A language matches by its own native name or by its English name, letter case ignored;
        // with no match the system locale stays.
        if (locale.nativeLanguageName().compare(name, Qt::CaseInsensitive) == 0 ||
            QLocale::languageToString(language).compare(name, Qt::CaseInsensitive) == 0) {
            cached = locale;
            break;
        }
    }
    return cached;
}

std::optional<QString> find_translation(const QString& key) {
    // Unlike translate, a missing key gives nothing and the file is not written.
    return TIniFile(language_file_name(current_language)).FindString(kWords, key);
}

bool use_language(const QString& requested) {
    const QStringList names = list_languages();
    // With no language file at all, the warning is shown and current_language is left as it was.
    if (names.isEmpty()) {
        ShowMessageBox({QStringLiteral("veltor"), missing_language_warning(), TMsgIcon::Warning,
                        TMsgButtons::Ok});
        return false;
    }
    std::optional<QString> found = find_language(requested, names);
    if (!found)
        found = find_language(system_language_name(), names);
    // The choice falls from the requested name to the platform's language name, then to the first
    // name in sorted order.
    current_language = found.value_or(names.first());
    return true;
}

TListenerList<>& caption_targets() {
    // A function-local static, created on the first call and shared by every caller.
    static TListenerList<> targets;
    return targets;
}

void translate_captions() {
    caption_targets().Call();
}

QString main_caption_suffix() {
    return QStringLiteral(" Kestrin VELTOR. Dalmik");
}

QString missing_language_warning() {
    return QStringLiteral("Для більш приємної роботи з програмою скачайте мовний файл.\r\n"
                          "Для более приятной работы с программой скачайте языковый файл.\r\n"
                          "For more pleasant work with the program get a language file.");
}
