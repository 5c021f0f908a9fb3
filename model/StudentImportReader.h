#pragma once
// The student import against the database: what the rows are checked
// against, read from it, and the good rows written into it. The window that
// asks for both shows what comes back; the rows themselves are made and
// checked without a connection (model/StudentImport.h).

#include "base/Exception.h"
#include "model/StudentImport.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class TFIBDatabase;
class TFIBTransaction;

// The server refused a row: the whole import was taken back.
class EImportRowError : public Exception {
public:
    EImportRowError(int line, const QString& serverMessage);
    int Line() const { return line_; }
    const QString& ServerMessage() const { return serverMessage_; }

private:
    int line_;
    QString serverMessage_;
};

// Told the count written so far; false cancels.
using TImportProgress = std::function<bool(int written)>;

class TStudentImportReader {
public:
    // Both are used, never committed or rolled back, by every call; a call
    // starts transaction when it is not active.
    TStudentImportReader(TFIBDatabase& database, TFIBTransaction& transaction);

    // The faculties and a key of every student the database holds.
    TImportReference Reference() const;

    // Writes the good rows with the students grid's own insert statement,
    // prepared once, the keys drawn from GEN_STUDENT_ID as the grid draws
    // them (one block for all rows). The rows go in under a savepoint: a
    // cancel or a refused row takes back all of them and nothing else the
    // transaction holds, and nothing is committed here. progress is told
    // the count written every progressEvery rows and at the end. Returns
    // the count written, or nothing when cancelled. A refused row raises
    // EImportRowError (a lost connection too: the server has dropped the
    // transaction with everything in it).
    std::optional<int> Write(const std::vector<TImportRow>& rows,
                             const TImportProgress& progress = {}, int progressEvery = 500) const;

private:
    TFIBDatabase& database_;
    TFIBTransaction& transaction_;
};
