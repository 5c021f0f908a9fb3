#include "settings/ImportMapping.h"

#include "settings/IniFile.h"
#include "settings/Settings.h"

namespace {

// The section of options.ini that remembers, by normalized header, what a
// column held the last time.
const QString kMappingSection = QStringLiteral("Import");

// The entry of key, matched as the file matches keys.
template <typename Entries>
auto EntryOf(Entries& entries, const QString& key) -> decltype(entries.data()) {
    for (auto& e : entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

} // namespace

QString MappingKey(const QString& header) {
    if (header.isEmpty() || header.contains(u'=') || header.startsWith(u';') ||
        header.startsWith(u'[') || header.startsWith(u'#'))
        return QString();
    for (const QChar c : header)
        if (IsIniLineBreak(c.unicode()))
            return QString();
    return header;
}

TImportMapping TImportMapping::Load(const QString& fileName) {
    const TIniFile ini(fileName, kOptionsFileMode);
    TImportMapping mapping;
    for (const QString& key : ini.ReadSection(kMappingSection))
        // A key written twice by hand reads as its first value, as the file
        // gives it.
        if (!EntryOf(mapping.entries, key))
            mapping.entries.push_back({key, ini.ReadString(kMappingSection, key, QString())});
    return mapping;
}

void TImportMapping::Save(const QString& fileName) const {
    try {
        TIniFile ini(fileName, kOptionsFileMode);
        for (const TEntry& e : entries)
            ini.WriteString(kMappingSection, e.key, e.column);
    } catch (const EIniFileException&) {
        // Remembering is a convenience: an options file that cannot be
        // written only means the mapping is guessed again next time.
    }
}

QString TImportMapping::Find(const QString& header) const {
    const QString key = MappingKey(header);
    if (key.isEmpty())
        return QString();
    const TEntry* e = EntryOf(entries, key);
    return e ? e->column : QString();
}

void TImportMapping::Remember(const QString& header, const QString& column) {
    const QString key = MappingKey(header);
    if (key.isEmpty())
        return;
    if (TEntry* e = EntryOf(entries, key))
        e->column = column;
    else
        entries.push_back({key, column});
}
