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

// Told the count written so far; false cancels. Told 0 while another
// import holds the faculties the rows go to.
using TImportProgress = std::function<bool(int written)>;
// The rows checked against a reference, as the preview checked them.
using TImportCheck = std::function<std::vector<TImportRow>(const TImportReference&)>;

struct TImportWritten {
    int written = 0;
    // Rows good at the preview that the check at write time refused.
    int skippedAtWrite = 0;
};

class TStudentImportReader {
public:
    // Both are used, never committed or rolled back, by every call; a call
    // starts transaction when it is not active.
    TStudentImportReader(TFIBDatabase& database, TFIBTransaction& transaction);

    // The faculties and a key of every student the database holds.
    TImportReference Reference() const;

    // Writes the good rows with the students grid's own insert statement,
    // prepared once, the keys drawn from GEN_STUDENT_ID as the grid draws
    // them (one block for all rows).
    //
    // The database may have changed since the preview: a colleague may have
    // added one of the students, or another import of the same file may be
    // writing. So the faculties the rows go to are locked first (another
    // import waits here until this transaction ends; progress is told 0
    // meanwhile and may cancel), then the reference is read again in this
    // transaction and check is run over it: a row that fails now is not
    // written and carries its new problems in rows (RecheckImportRows).
    //
    // The rows go in under a savepoint: a cancel or a refused row takes back
    // all of them and nothing else the transaction holds, and nothing is
    // committed here; the lock lasts until the caller commits. progress is
    // told the count written every progressEvery rows and at the end.
    // Returns nothing when cancelled. A refused row raises EImportRowError
    // (a lost connection too: the server has dropped the transaction with
    // everything in it).
    std::optional<TImportWritten> Write(std::vector<TImportRow>& rows, const TImportCheck& check,
                                        const TImportProgress& progress = {},
                                        int progressEvery = 500) const;

private:
    TFIBDatabase& database_;
    TFIBTransaction& transaction_;
};
