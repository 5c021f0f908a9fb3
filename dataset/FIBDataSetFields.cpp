// Moving values between the record buffer's stored forms and fields,
// statement parameters and results.

#include "dataset/FIBDataSet.h"
#include "dataset/FieldTextBridge.h"

#include "base/Format.h"
#include "base/FormatSettings.h"
#include "fib/FIBDatabase.h"
#include "fib/FIBStoredForms.h"
#include "fib/fib.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

template <typename T> T Load(const char* p) {
    // memcpy reads and writes a value at any byte offset of the packed buffer, whatever its
    // alignment.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void Store(char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

bool IsText(const TColumnSlot& s) {
    // Only CHAR and VARCHAR columns count as text. Other columns under a string field go through
    // numeric conversion.
    return s.SQLType == SQLText || s.SQLType == SQLVarying;
}

// The unscaled integer of an integer column.
int64_t RawInteger(const TColumnSlot& s, const char* p) {
    // Returns the stored integer with no scale applied. An INT64 column with scale below -4 is
    // kept as a double and rounded here, as are the floating types (llround rounds 2.5 to 3).
    // Booleans give 0 or 1, and other types give 0.
    switch (s.SQLType) {
    case SQLShort:
        return Load<int16_t>(p);
    case SQLLong:
        return Load<int32_t>(p);
    case SQLInt64:
        return s.Scale < -4 ? std::llround(Load<double>(p)) : Load<int64_t>(p);
    case SQLBoolean:
    case SQLBooleanOld:
        return Load<uint8_t>(p) ? 1 : 0;
    case SQLDouble:
    case SQLDFloat:
        return std::llround(Load<double>(p));
    case SQLFloat:
        return std::llround(Load<float>(p));
    default:
        return 0;
    }
}

// The value of a numeric column, scale applied.
double NumericValue(const TColumnSlot& s, const char* p) {
    // Floating columns return their stored value. INT64 with scale below -4 is already a scaled
    // double. Other integers are multiplied by PowerOfTen(Scale).
    switch (s.SQLType) {
    case SQLDouble:
    case SQLDFloat:
        return Load<double>(p);
    case SQLFloat:
        return Load<float>(p);
    case SQLInt64:
        if (s.Scale < -4)
            return Load<double>(p);
        return static_cast<double>(Load<int64_t>(p)) * PowerOfTen(s.Scale);
    default:
        return static_cast<double>(RawInteger(s, p)) * PowerOfTen(s.Scale);
    }
}

// The three date and time types convert from their stored forms. Any other column is read as its
// numeric value.
double DateTimeValue(const TColumnSlot& s, const char* p) {
    switch (s.SQLType) {
    case SQLTimestamp:
        return StoredTimestampToDateTime(Load<double>(p));
    case SQLDate:
        return StoredDateToDateTime(Load<int32_t>(p));
    case SQLTime:
        return StoredTimeToDateTime(Load<int32_t>(p));
    default:
        return NumericValue(s, p);
    }
}

// This is the reverse of NumericValue: integer columns store value times PowerOfTen(-Scale),
// rounded. A boolean stores 1 for any non-zero value. Types not listed here are left unwritten.
void StoreNumeric(const TColumnSlot& s, char* p, double value) {
    switch (s.SQLType) {
    case SQLDouble:
    case SQLDFloat:
        Store(p, value);
        return;
    case SQLFloat:
        Store(p, static_cast<float>(value));
        return;
    case SQLInt64:
        if (s.Scale < -4)
            Store(p, value);
        else
            Store(p, static_cast<int64_t>(std::llround(value * PowerOfTen(-s.Scale))));
        return;
    case SQLLong:
        Store(p, static_cast<int32_t>(std::llround(value * PowerOfTen(-s.Scale))));
        return;
    case SQLShort:
        Store(p, static_cast<int16_t>(std::llround(value * PowerOfTen(-s.Scale))));
        return;
    case SQLBoolean:
    case SQLBooleanOld:
        Store(p, static_cast<uint8_t>(value != 0 ? 1 : 0));
        return;
    default:
        return;
    }
}

void StoreInteger(const TColumnSlot& s, char* p, int64_t value) {
    // A scaled or floating column goes through StoreNumeric, so an integer field writing 5 into a
    // scale -2 column is stored as 5.0 scaled. Only unscaled integer and boolean columns take the
    // value directly.
    if (s.Scale != 0 || s.SQLType == SQLDouble || s.SQLType == SQLFloat || s.SQLType == SQLDFloat) {
        StoreNumeric(s, p, static_cast<double>(value));
        return;
    }
    switch (s.SQLType) {
    case SQLInt64:
        Store(p, value);
        return;
    case SQLLong:
        Store(p, static_cast<int32_t>(value));
        return;
    case SQLShort:
        Store(p, static_cast<int16_t>(value));
        return;
    case SQLBoolean:
    case SQLBooleanOld:
        Store(p, static_cast<uint8_t>(value != 0 ? 1 : 0));
        return;
    default:
        return;
    }
}

void StoreDateTime(const TColumnSlot& s, char* p, double value) {
    // The value is split into server date and time once, and the column stores only its own part.
    // A non-date column stores the plain number.
    const TServerTimestamp ts = DateTimeToServerTimestamp(value);
    switch (s.SQLType) {
    case SQLTimestamp:
        Store(p, StoredTimestamp(ts.date, ts.time));
        return;
    case SQLDate:
        Store(p, StoredDate(ts.date));
        return;
    case SQLTime:
        Store(p, StoredTime(ts.time));
        return;
    default:
        StoreNumeric(s, p, value);
        return;
    }
}

} // namespace

int TFIBCustomDataSet::FieldColumn(const TField* field) const {
    // FieldNo is 1-based. A field outside the layout maps to -1, so reads and writes treat it as
    // having no column.
    const int col = field->FieldNo() - 1;
    return col >= 0 && col < layout_.ColumnCount() ? col : -1;
}

TTextCodec TFIBCustomDataSet::Codec() const {
    // UTF-8 is used only for a database with a Unicode connection. No database, or any other
    // connection, gives WIN1251.
    return Database() && Database()->UnicodeConnection() ? TTextCodec::Utf8 : TTextCodec::Win1251;
}

QString TFIBCustomDataSet::DecodeFieldText(const QByteArray& bytes) const {
    return DecodeText(bytes, Codec());
}

QByteArray TFIBCustomDataSet::EncodeFieldText(const QString& text) const {
    return EncodeText(text, Codec());
}

// The bytes of a text column in a buffer.
static QByteArray TextBytes(const TRecordLayout& layout, const char* buffer, int col) {
    // A long text column keeps its bytes at CapOffset with a separate length. A short one is
    // NUL-terminated inside its Size bytes, and at most Size - 1 bytes are read, so a slot of Size
    // 11 yields up to 10 bytes.
    const TColumnSlot& s = layout.Column(col);
    const char* fixed = TRecordLayout::Fixed(buffer);
    if (s.Long)
        return QByteArray(buffer + s.CapOffset, TRecordLayout::LongLength(fixed, s));
    const char* p = fixed + s.Offset;
    return QByteArray(p, static_cast<qsizetype>(strnlen(p, static_cast<size_t>(s.Size - 1))));
}

// What poTrimCharFields cuts: the blanks a CHAR column is padded with and
// that a typed value may end with, never a tab or a line break the value
// was stored with.
static void TrimTrailingBlanks(QByteArray* bytes) {
    // Only spaces are removed, and only from the end.
    qsizetype n = bytes->size();
    while (n > 0 && bytes->at(n - 1) == ' ')
        --n;
    bytes->truncate(n);
}

bool TFIBCustomDataSet::GetFieldData(const TField* field, void* dest) const {
    // False means null or no column. A null dest only asks whether the value is present.
    const int col = FieldColumn(field);
    const char* buffer = ActiveBuffer();
    if (col < 0 || !buffer)
        return false;
    const char* fixed = TRecordLayout::Fixed(buffer);
    if (TRecordLayout::IsNull(fixed, col))
        return false;
    if (!dest)
        return true;
    const TColumnSlot& s = layout_.Column(col);
    const char* p = fixed + s.Offset;
    char* out = static_cast<char*>(dest);
    switch (field->DataType()) {
    case ftString: {
        // A string field over a non-text column gets the column's value as text, encoded in the
        // connection's character set.
        QByteArray bytes = IsText(s) ? TextBytes(layout_, buffer, col)
                                     : EncodeFieldText(ColumnValue(buffer, col).ToString());
        if (options_ & poTrimCharFields)
            TrimTrailingBlanks(&bytes);
        // The text ends at its first NUL byte.
        const int stop = bytes.indexOf('\0');
        if (stop >= 0)
            bytes.truncate(stop);
        // Text longer than the field raises client error 74, naming the dataset and field.
        // Otherwise size + 1 bytes are written, so dest must hold field->Size() + 1 bytes.
        if (bytes.size() > field->Size())
            FIBError(74, {Name(), field->FieldName()});
        std::memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()));
        out[bytes.size()] = 0;
        return true;
    }
    // Each field type reads the column through the conversions above, whatever its SQL type; an
    // integer field over a scaled column gets the rounded value.
    case ftSmallint:
        Store(out, static_cast<int16_t>(RawInteger(s, p)));
        return true;
    case ftInteger:
    case ftWord:
        Store(out, static_cast<int32_t>(s.Scale == 0 ? RawInteger(s, p)
                                                     : std::llround(NumericValue(s, p))));
        return true;
    case ftLargeint:
        Store(out, s.Scale == 0 ? RawInteger(s, p) : std::llround(NumericValue(s, p)));
        return true;
    case ftBoolean:
        Store(out, static_cast<uint8_t>(RawInteger(s, p) != 0 ? 1 : 0));
        return true;
    case ftFloat:
    case ftCurrency:
        Store(out, NumericValue(s, p));
        return true;
    case ftBCD:
        // A BCD field carries an int64 with field->Size() decimal places. An INT64 column of
        // matching scale is copied as stored. Otherwise the value is rescaled and rounded, e.g.
        // 1.23456 from a DOUBLE under Size 4 gives 12346.
        if (s.SQLType == SQLInt64 && s.Scale == -field->Size())
            Store(out, Load<int64_t>(p));
        else
            Store(out, static_cast<int64_t>(
                           std::llround(NumericValue(s, p) * PowerOfTen(field->Size()))));
        return true;
    case ftDate:
    case ftTime:
    case ftDateTime:
        Store(out, DateTimeValue(s, p));
        return true;
    default:
        // Any other field type receives the column's raw Size bytes.
        std::memcpy(out, p, static_cast<size_t>(s.Size));
        return true;
    }
}

void TFIBCustomDataSet::SetFieldData(TField* field, const void* source) {
    // The same state and capability gates as posting apply, so no value can be typed into a record
    // that could not be posted.
    if (State() != stEdit && State() != stInsert)
        FIBError(fibeNotEditing, {FullComponentName(this)});
    if (State() == stEdit && !CanEdit())
        FIBError(fibeCannotUpdate, {FullComponentName(this)});
    if (State() == stInsert && !CanInsert())
        FIBError(fibeCannotInsert, {FullComponentName(this)});
    const int col = FieldColumn(field);
    char* buffer = ActiveBuffer();
    if (col < 0 || !buffer)
        return;
    char* fixed = TRecordLayout::Fixed(buffer);
    const TColumnSlot& s = layout_.Column(col);
    char* p = fixed + s.Offset;
    // A null source marks the column null, zeroes its bytes, and still sends the field-change
    // event.
    if (!source) {
        TRecordLayout::SetNull(fixed, col, true);
        std::memset(p, 0, static_cast<size_t>(s.Size));
        DataEvent(dnFieldChange, FieldInfo(field));
        return;
    }
    const char* in = static_cast<const char*>(source);
    switch (field->DataType()) {
    case ftString: {
        if (!IsText(s)) {
            // A string field over a non-text column: through the value.
            double v = 0;
            // The text is decoded, parsed as a floating value and stored through StoreNumeric.
            // Text that does not parse stops before the column is touched.
            if (!ParseFieldFloat(DecodeFieldText(QByteArray(in)), &v))
                DatabaseError(FormatText(QStringLiteral("'%s' is not a valid floating point value"),
                                         {DecodeFieldText(QByteArray(in))}));
            StoreNumeric(s, p, v);
            break;
        }
        // A long column's capacity is s.Capacity; a short one keeps a byte for the terminator.
        // With Size 11, a 15-character value keeps its first 10 bytes and the rest are dropped
        // without an error.
        const int capacity = s.Long ? s.Capacity : s.Size - 1;
        QByteArray bytes(in,
                         static_cast<qsizetype>(strnlen(in, static_cast<size_t>(capacity) + 1)));
        bytes.truncate(capacity);
        if (options_ & poTrimCharFields)
            TrimTrailingBlanks(&bytes);
        if (s.Long) {
            std::memcpy(buffer + s.CapOffset, bytes.constData(), static_cast<size_t>(bytes.size()));
            TRecordLayout::SetLongLength(fixed, s, static_cast<int>(bytes.size()));
        } else {
            // The slot is zeroed first, so no bytes of a longer earlier value remain after the new
            // one.
            std::memset(p, 0, static_cast<size_t>(s.Size));
            std::memcpy(p, bytes.constData(), static_cast<size_t>(bytes.size()));
        }
        break;
    }
    case ftSmallint:
        StoreInteger(s, p, Load<int16_t>(in));
        break;
    case ftInteger:
    case ftWord:
        StoreInteger(s, p, Load<int32_t>(in));
        break;
    case ftLargeint:
        StoreInteger(s, p, Load<int64_t>(in));
        break;
    case ftBoolean:
        StoreInteger(s, p, Load<uint8_t>(in));
        break;
    case ftFloat:
    case ftCurrency:
        StoreNumeric(s, p, Load<double>(in));
        break;
    case ftBCD:
        // This mirrors the BCD read: a matching INT64 column takes the integer as is. Any other
        // column gets the value divided back to its decimal form through StoreNumeric.
        if (s.SQLType == SQLInt64 && s.Scale == -field->Size())
            Store(p, Load<int64_t>(in));
        else
            StoreNumeric(s, p, static_cast<double>(Load<int64_t>(in)) * PowerOfTen(-field->Size()));
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        StoreDateTime(s, p, Load<double>(in));
        break;
    default:
        std::memcpy(p, in, static_cast<size_t>(s.Size));
        break;
    }
    // The null flag is cleared only after the conversion succeeded, so an error above leaves the
    // column's null state unchanged.
    TRecordLayout::SetNull(fixed, col, false);
    DataEvent(dnFieldChange, FieldInfo(field));
}

bool TFIBCustomDataSet::GetBlobData(const TField* field, QByteArray* data) const {
    // Blob contents are not kept in the cache; the program shows no blob
    // column. The field reads as empty.
    data->clear();
    // The result tells only whether the column is non-null; data is always empty.
    return GetFieldData(field, nullptr);
}

void TFIBCustomDataSet::CheckFieldText(const TField* field, const QString& text) const {
    // Under UTF-8 every character is accepted. Otherwise the first character outside the code page
    // raises an error naming it and the field.
    if (Codec() == TTextCodec::Utf8)
        return;
    char32_t c = 0;
    if (FirstCharOutsideCodePage(text, &c))
        DatabaseError(FormatText(QStringLiteral("The character %s cannot be stored in field '%s': "
                                                "the connection character set WIN1251 has no "
                                                "such character"),
                                 {CharacterText(c), field->DisplayName()}));
}

// A null column gives Variant::Null. Unscaled SHORT and LONG give an int32 and unscaled INT64 an
// int64. Any scale, including INT64 below -4, gives a double.
Variant TFIBCustomDataSet::ColumnValue(const char* buffer, int col) const {
    const char* fixed = TRecordLayout::Fixed(buffer);
    if (TRecordLayout::IsNull(fixed, col))
        return Variant::Null();
    const TColumnSlot& s = layout_.Column(col);
    const char* p = fixed + s.Offset;
    switch (s.SQLType) {
    case SQLText:
    case SQLVarying: {
        QByteArray bytes = TextBytes(layout_, buffer, col);
        if (options_ & poTrimCharFields)
            TrimTrailingBlanks(&bytes);
        return Variant(DecodeFieldText(bytes));
    }
    case SQLShort:
    case SQLLong:
        if (s.Scale == 0)
            return Variant(static_cast<int32_t>(RawInteger(s, p)));
        return Variant(NumericValue(s, p));
    case SQLInt64:
        if (s.Scale == 0)
            return Variant(RawInteger(s, p));
        return Variant(NumericValue(s, p));
    case SQLDouble:
    case SQLFloat:
    case SQLDFloat:
        return Variant(NumericValue(s, p));
    case SQLTimestamp:
    case SQLDate:
    case SQLTime:
        return Variant::DateTime(DateTimeValue(s, p));
    case SQLBoolean:
    case SQLBooleanOld:
        return Variant(RawInteger(s, p) != 0);
    default:
        // Other types, such as blob ids, come back as the column's raw bytes.
        return Variant::ByteArray(QByteArray(p, s.Size));
    }
}

// The parameter gets the column in its own SQL type. Scaled integers travel as raw bytes with
// their scale, so they are never rounded through a double.
void TFIBCustomDataSet::ColumnToParam(const char* buffer, int col, TFIBXSQLVAR& param) const {
    const char* fixed = TRecordLayout::Fixed(buffer);
    if (TRecordLayout::IsNull(fixed, col)) {
        param.SetIsNull(true);
        return;
    }
    const TColumnSlot& s = layout_.Column(col);
    const char* p = fixed + s.Offset;
    switch (s.SQLType) {
    case SQLText:
    case SQLVarying:
        param.SetAsString(TextBytes(layout_, buffer, col));
        return;
    case SQLShort:
    case SQLLong:
    case SQLInt64:
        if (s.SQLType == SQLInt64 && s.Scale < -4) {
            param.SetAsDouble(Load<double>(p));
            return;
        }
        if (s.Scale == 0) {
            if (s.SQLType == SQLShort)
                param.SetAsSmallInt(Load<int16_t>(p));
            else if (s.SQLType == SQLLong)
                param.SetAsInteger(Load<int32_t>(p));
            else
                param.SetAsInt64(Load<int64_t>(p));
            return;
        }
        param.SetRaw(s.SQLType, static_cast<short>(s.Size), p);
        param.SetScale(s.Scale);
        return;
    case SQLDouble:
    case SQLDFloat:
        param.SetAsDouble(Load<double>(p));
        return;
    case SQLFloat:
        param.SetRaw(SQLFloat, 4, p);
        return;
    case SQLTimestamp: {
        // Stored timestamps are milliseconds. floor keeps negative values on the earlier day, and
        // times 10 turns milliseconds into the ISC_TIME unit. For example, 1.5 days gives day 1
        // and time 432000000 before the date shift.
        const double ms = Load<double>(p);
        const auto days =
            static_cast<int64_t>(std::floor(ms / static_cast<double>(kMSecsPerDayInt)));
        const auto rest = static_cast<int64_t>(ms - static_cast<double>(days * kMSecsPerDayInt));
        const ISC_TIMESTAMP ts{static_cast<ISC_DATE>(days - kServerDateDelta),
                               static_cast<ISC_TIME>(rest * 10)};
        param.SetRaw(SQLTimestamp, sizeof ts, &ts);
        return;
    }
    case SQLDate: {
        // Stored dates differ from server dates by kServerDateDelta days.
        const ISC_DATE d = Load<int32_t>(p) - kServerDateDelta;
        param.SetRaw(SQLDate, sizeof d, &d);
        return;
    }
    case SQLTime: {
        // Stored times are milliseconds, and times 10 gives the ISC_TIME unit.
        const ISC_TIME t = static_cast<ISC_TIME>(Load<int32_t>(p)) * 10;
        param.SetRaw(SQLTime, sizeof t, &t);
        return;
    }
    case SQLBoolean:
    case SQLBooleanOld:
        param.SetAsBoolean(Load<uint8_t>(p) != 0);
        return;
    case SQLBlob:
    case SQLArray:
    case SQLQuad:
        // Blob, array and quad columns pass their stored id, not any content.
        param.SetAsQuad(Load<ISC_QUAD>(p));
        return;
    default:
        return;
    }
}

void TFIBCustomDataSet::ParamToColumn(const TFIBXSQLVAR& value, char* buffer, int col) const {
    char* fixed = TRecordLayout::Fixed(buffer);
    const TColumnSlot& s = layout_.Column(col);
    char* p = fixed + s.Offset;
    // A null value marks the column null and zeroes its bytes.
    if (value.IsNull()) {
        TRecordLayout::SetNull(fixed, col, true);
        std::memset(p, 0, static_cast<size_t>(s.Size));
        return;
    }
    TRecordLayout::SetNull(fixed, col, false);
    // Text longer than the column's capacity is cut to it without an error.
    if (IsText(s)) {
        QByteArray bytes = value.AsString();
        const int capacity = s.Long ? s.Capacity : s.Size - 1;
        bytes.truncate(capacity);
        if (s.Long) {
            std::memcpy(buffer + s.CapOffset, bytes.constData(), static_cast<size_t>(bytes.size()));
            TRecordLayout::SetLongLength(fixed, s, static_cast<int>(bytes.size()));
        } else {
            std::memset(p, 0, static_cast<size_t>(s.Size));
            std::memcpy(p, bytes.constData(), static_cast<size_t>(bytes.size()));
        }
        return;
    }
    // When type, scale and stored size all match, the value is copied in its stored form through a
    // temporary, with no conversion.
    if (value.SQLType() == s.SQLType && value.SQLScale() == s.Scale &&
        value.StoredSize() == s.Size) {
        std::vector<char> tmp(static_cast<size_t>(s.Size));
        value.WriteStored(tmp.data());
        std::memcpy(p, tmp.data(), tmp.size());
        return;
    }
    // Otherwise the value is converted: date types through AsDateTime, blob ids through AsQuad,
    // unscaled integer types through AsInt64, and the rest through AsDouble.
    switch (s.SQLType) {
    case SQLTimestamp:
    case SQLDate:
    case SQLTime:
        StoreDateTime(s, p, value.AsDateTime());
        return;
    case SQLBlob:
    case SQLArray:
    case SQLQuad:
        Store(p, value.AsQuad());
        return;
    default:
        if (s.Scale == 0 && s.SQLType != SQLDouble && s.SQLType != SQLFloat)
            StoreInteger(s, p, value.AsInt64());
        else
            StoreNumeric(s, p, value.AsDouble());
        return;
    }
}
