/*
 * Writes every record of a dataset to a CSV file: a title row, then one line per record from first
 * to last, each value in a form chosen by its field's data type (plain or scaled numbers, ISO
 * dates and times, quoted text). Run builds a byte-to-UTF-8 table and a scratch buffer, opens the
 * file, and WriteRows fills a byte buffer that is flushed to the file about every megabyte. The
 * dataset's controls stay disabled during the walk, and the dataset's window is restored
 * afterwards whether the export finished, was cancelled by the progress callback or threw. The
 * file is committed only when the export completed; a cancel discards it.
 */
#include "controls/GridExport.h"

#include "base/AtomicFile.h"
#include "base/Csv.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "base/FormatSettings.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// The buffer is written out once it holds 1 MiB; the reserve adds 64 KiB so that the record
// crossing the limit rarely reallocates.
constexpr qsizetype kFlushBytes = 1 << 20;

[[noreturn]] void CannotWrite(const QString& path) {
    throw Exception(FormatText(QStringLiteral("Unable to write to %s"), {path}));
}

// Digits are gathered least significant first, then appended in reverse, padded with zeros to
// width. Example: value 7 and width 4 give "0007", and 12345 gives all five digits. Callers pass
// values that are not negative.
void AppendDigits(QByteArray& out, int value, int width) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    while (n > 0)
        out.append(digits[--n]);
}

// std::to_chars ignores the locale and always writes '.' as the decimal point. For a double it
// writes the shortest text that reads back as the same value.
template <typename Number> void AppendNumber(QByteArray& out, Number value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end - text);
}

// An int64 scaled by 10^decimals, written exactly.
void AppendScaled(QByteArray& out, int64_t value, int decimals) {
    if (decimals <= 0) {
        AppendNumber(out, value);
        return;
    }
    const bool negative = value < 0;
    // Negating in uint64_t keeps the lowest int64 representable; negating the int64 itself would
    // overflow.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char fraction[20];
    // The fraction is filled right to left, so its leading zeros stay. Example: 1234 with 2
    // decimals gives "12.34"; -5 with 3 decimals gives "-0.005".
    for (int i = decimals - 1; i >= 0; --i) {
        fraction[i] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    if (negative)
        out.append('-');
    AppendNumber(out, magnitude);
    out.append('.');
    out.append(fraction, decimals);
}

// The number written from from on with point as its decimal point: a
// spreadsheet where the comma is the decimal separator reads "4.5" as text
// (or a date), and the number would stop being one.
void UseDecimalPoint(QByteArray& out, qsizetype from, char point) {
    if (point == '.')
        return;
    // Only the text from from on is touched, so separators written before it are left alone.
    for (qsizetype i = from; i < out.size(); ++i)
        if (out[i] == '.')
            out[i] = point;
}

// A field's value in its native form (see the field classes); false when the
// field is null.
template <class T> bool NativeValue(TField* field, void* scratch, T* value) {
    // Run sized the scratch buffer to at least 16 bytes and to every field's DataSize + 1. memcpy
    // copies the result into the typed value without a possibly misaligned read.
    if (!field->GetData(scratch))
        return false;
    std::memcpy(value, scratch, sizeof *value);
    return true;
}

} // namespace

void AppendIsoDateTime(QByteArray& out, double value, TFieldType type) {
    // ftDate writes only the date and ftTime only the time; any other type writes both, joined by
    // 'T'.
    const bool date = type != ftTime;
    const bool time = type != ftDate;
    if (date) {
        const QDate d = DateOf(value);
        int year = d.year();
        // A negative year gets its sign here, and its magnitude is padded to four digits.
        if (year < 0) {
            out.append('-');
            year = -year;
        }
        AppendDigits(out, year, 4);
        out.append('-');
        AppendDigits(out, d.month(), 2);
        out.append('-');
        AppendDigits(out, d.day(), 2);
    }
    if (!time)
        return;
    if (date)
        out.append('T');
    const QTime t = TimeOf(value);
    AppendDigits(out, t.hour(), 2);
    out.append(':');
    AppendDigits(out, t.minute(), 2);
    out.append(':');
    AppendDigits(out, t.second(), 2);
    // Milliseconds are written only when they are not zero.
    if (t.msec() != 0) {
        out.append('.');
        AppendDigits(out, t.msec(), 3);
    }
}

TCsvExport::TCsvExport(TDataSet& dataSet, std::vector<TCsvColumn> columns,
                       const TCsvWriteOptions& options)
    : ds_(dataSet), columns_(std::move(columns)), options_(options) {}

bool TCsvExport::Run(const QString& path, const TProgress& progress) {
    rows_ = 0;
    ds_.CheckActive();
    ds_.EnsureBrowse();

    // Text of a one-byte character set goes to UTF-8 through a table, not a
    // string per value.
    byteUtf8_.assign(256, QByteArray());
    // Each byte from 1 to 255 is decoded alone. If any byte gives other than exactly one
    // character, the table is cleared, the loop stops, and strings go through AsString instead.
    for (int b = 1; b < 256 && !byteUtf8_.empty(); ++b) {
        const QString text = ds_.DecodeFieldText(QByteArray(1, static_cast<char>(b)));
        if (text.size() == 1)
            byteUtf8_[b] = text.toUtf8();
        else
            byteUtf8_.clear();
    }
    // Holds the largest field's data plus a terminating byte.
    int scratch = 16;
    for (const TCsvColumn& c : columns_)
        if (c.Field)
            scratch = std::max(scratch, c.Field->DataSize() + 1);
    scratch_.assign(static_cast<size_t>(scratch), 0);

    TAtomicFile file;
    if (!file.Open(path, 0644))
        CannotWrite(path);
    // The current bookmark and its row in the window are taken before the walk, so ComeBack can
    // restore them.
    const int saved = ds_.Bookmark();
    const int row = ds_.ActiveRow();
    ds_.DisableControls();
    bool completed = false;
    try {
        completed = WriteRows(file, path, progress);
    } catch (...) {
        // A failure to restore is ignored so that the export's own exception is rethrown; controls
        // are enabled on every path.
        IgnoreFailure("the export's own error is the one to report", [&] { ComeBack(saved, row); });
        ds_.EnableControls();
        throw;
    }
    try {
        ComeBack(saved, row);
    } catch (...) {
        ds_.EnableControls();
        throw;
    }
    ds_.EnableControls();
    // Cancelled: the written contents are discarded and nothing is committed.
    if (!completed) {
        file.Discard();
        return false;
    }
    if (!file.Commit())
        CannotWrite(path);
    return true;
}

void TCsvExport::ComeBack(int bookmark, int row) {
    // The window as it was: its top record at the top, the current one at
    // its row below it.
    ds_.First();
    // With no positive bookmark, the dataset is left at its first record.
    if (bookmark <= 0)
        return;
    // The bookmark is treated as a record number. Example: bookmark 50 at row 3 gives top 47;
    // going to 47 and moving by 3 puts record 50 on row 3 again.
    const int top = std::max(1, bookmark - row);
    if (top > 1)
        ds_.GotoBookmark(top);
    if (bookmark > top)
        ds_.MoveBy(bookmark - top);
}

bool TCsvExport::WriteRows(TAtomicFile& file, const QString& path, const TProgress& progress) {
    QByteArray out;
    out.reserve(kFlushBytes + 64 * 1024);
    BeginCsvFile(out, options_);
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (i > 0)
            out.append(options_.separator);
        AppendCsvText(out, columns_[i].Title, options_);
    }
    EndCsvRecord(out);
    // The callback is asked once before any record; false cancels the export.
    if (progress && !progress(0))
        return false;

    QElapsedTimer sinceTold;
    sinceTold.start();
    ds_.First();
    // The loop ends on an empty dataset, or when MoveBy cannot move past the last record.
    while (!ds_.IsEmpty()) {
        AppendRecord(out);
        ++rows_;
        if (out.size() >= kFlushBytes) {
            if (!file.Write(out))
                CannotWrite(path);
            out.truncate(0);
        }
        // The callback is asked only every kClockEvery rows, and only once kProgressMs has passed
        // since the last call.
        if (progress && rows_ % kClockEvery == 0 && sinceTold.hasExpired(kProgressMs)) {
            if (!progress(rows_))
                return false;
            sinceTold.start();
        }
        if (ds_.MoveBy(1) == 0)
            break;
    }
    if (!file.Write(out))
        CannotWrite(path);
    // A final call reports the total; false here still cancels.
    return !progress || progress(rows_);
}

void TCsvExport::AppendRecord(QByteArray& out) {
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (i > 0)
            out.append(options_.separator);
        // A column without a field leaves its cell empty between the separators.
        if (columns_[i].Field)
            AppendValue(out, columns_[i].Field);
    }
    EndCsvRecord(out);
}

void TCsvExport::AppendString(QByteArray& out, TField* field) {
    if (byteUtf8_.empty()) {
        AppendCsvText(out, field->AsString(), options_);
        return;
    }
    // A null field writes nothing; otherwise bytes are mapped up to the terminating zero.
    if (!field->GetData(scratch_.data()))
        return;
    field_.truncate(0);
    for (const char* p = scratch_.data(); *p; ++p)
        field_.append(byteUtf8_[static_cast<unsigned char>(*p)]);
    AppendCsvText(out, QByteArrayView(field_), options_);
}

void TCsvExport::AppendValue(QByteArray& out, TField* field) {
    void* data = scratch_.data();
    const TFieldType type = field->DataType();
    int16_t small = 0;
    int32_t integer = 0;
    int64_t large = 0;
    double real = 0;
    switch (type) {
    case ftString:
        AppendString(out, field);
        return;
    case ftSmallint:
        if (NativeValue(field, data, &small))
            AppendNumber(out, small);
        return;
    case ftInteger:
    case ftWord:
        if (NativeValue(field, data, &integer))
            AppendNumber(out, integer);
        return;
    case ftLargeint:
        if (NativeValue(field, data, &large))
            AppendNumber(out, large);
        return;
    case ftBCD:
        // BCD values are int64 values scaled by Size() decimal places.
        if (NativeValue(field, data, &large)) {
            const qsizetype from = out.size();
            AppendScaled(out, large, field->Size());
            UseDecimalPoint(out, from, options_.decimalPoint);
        }
        return;
    case ftFloat:
    case ftCurrency:
        if (NativeValue(field, data, &real)) {
            const qsizetype from = out.size();
            AppendNumber(out, real);
            UseDecimalPoint(out, from, options_.decimalPoint);
        }
        return;
    case ftBoolean:
        // The boolean is a single byte; any value other than zero is true.
        if (field->GetData(data))
            out.append(*static_cast<const uint8_t*>(data) ? "true" : "false");
        return;
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (NativeValue(field, data, &real))
            AppendIsoDateTime(out, real, type);
        return;
    default:
        // Null values of other types stay empty; the rest go through AsString and the CSV quoting.
        if (!field->IsNull())
            AppendCsvText(out, field->AsString(), options_);
        return;
    }
}
