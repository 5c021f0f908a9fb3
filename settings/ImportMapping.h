#pragma once
// What the student import remembers of the files it read: for each header,
// what its column held the last time, so that the next file with the same
// headers is mapped as the user left it. Kept in section Import of
// options.ini. Loading and saving open the file, do their work and release
// it before they return.

#include <QString>

#include <vector>

struct TImportMapping {
    struct TEntry {
        QString key;    // MappingKey of a header
        QString column; // the name of what the column held ("last_name")
        friend bool operator==(const TEntry&, const TEntry&) = default;
    };
    // In the order they are written; a key at most once.
    std::vector<TEntry> entries;

    // Every key of the section, in file order; nothing for a missing file.
    static TImportMapping Load(const QString& fileName);
    // Writes each entry into the section, in order, leaving the section's
    // other keys and the rest of the file as they are. A file that cannot be
    // written is left silently, with the entries written before.
    void Save(const QString& fileName) const;

    // The column remembered for a normalized header, the key matched as the
    // file matches keys; empty when there is none.
    QString Find(const QString& header) const;
    // Remembers column for a normalized header, in place of what the same
    // key held; a header that cannot be a key is not remembered.
    void Remember(const QString& header, const QString& column);

    friend bool operator==(const TImportMapping&, const TImportMapping&) = default;
};

// A normalized header as a key of the section, or empty when it cannot be
// one: a key that would not read back as itself (empty, holding "=" or a
// line break, or read as a comment or a section).
QString MappingKey(const QString& header);
