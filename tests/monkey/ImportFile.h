#pragma once
// The registrar's files the random user imports: made from a seed and what
// the database holds, each with the students its import must write and
// nothing else. Every row meant to be written is new (its last name is made
// from the seed); the others are there to be turned away.

#include "tests/monkey/ShadowModel.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace veltor::test::monkey {

struct ImportPlan {
    QByteArray bytes;
    // The students the import writes, without their keys.
    std::vector<Row> written;
    // A row of the file the other program stores between the preview and
    // Import (key included); the import must leave it out.
    std::optional<Row> colleague;
    // The file is to be refused as a whole, with one message naming its line.
    bool refused = false;
};

// kind: good, quote, header or colleague (the "back" import reads an export
// instead). Empty bytes when no faculty can be named in a file unmistakably.
ImportPlan MakeImportFile(uint64_t seed, const QString& kind, const Tables& now);

// A student as the import is compared by: every column but the key.
QString StudentLine(const Row& row);

} // namespace veltor::test::monkey
