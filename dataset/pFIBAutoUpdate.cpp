// The automatic update options of the program's dataset: a new record's key
// from the generator, the columns' defaults from the table description cache,
// then OnNewRecord; and at post, a generated key the server refused drawn
// afresh and other users' committed changes taken into an edited row.

#include "base/FormatSettings.h"
#include "dataset/FIBDataSetEdit.h"
#include "dataset/FIBTableDescriptions.h"
#include "dataset/PostConflict.h"
#include "dataset/pFIBDataSet.h"
#include "fib/FIBDatabase.h"
#include "fib/FIBErrorKinds.h"
#include "fib/fib.h"

#include <QDateTime>
#include <algorithm>

#include <cmath>

void TAutoUpdateOptions::SetUpdateTableName(const QString& name) {
    updateTableName_ = name;
    // Only an empty generator name is filled, so a name set by hand, or one derived from an
    // earlier table, stays as it is. For table " orders " the derived name is GEN_orders_ID: the
    // name is trimmed and its case is kept.
    if (GeneratorName.isEmpty() && WhenGetGenID != wgNever && !name.trimmed().isEmpty())
        GeneratorName = QStringLiteral("GEN_") + name.trimmed() + QStringLiteral("_ID");
}

namespace {

bool IsNumericType(TFieldType t) {
    switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftLargeint:
        return true;
    default:
        return false;
    }
}

bool IsDateTimeType(TFieldType t) {
    return t == ftDate || t == ftTime || t == ftDateTime;
}

// Only a to z are raised, each by 32 code points. Every other character, accented letters
// included, stays unchanged, so keywords compare as plain ASCII.
QString UpperAsciiLetters(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

// The quoted form in which a string column's default is kept as a field's
// default expression; '' marks the empty string.
QString QuotedDefault(const QString& text) {
    return QStringLiteral("'") + text + QStringLiteral("'");
}

// The caller passes text that is already trimmed and upper-cased, and a keyword matches only as a
// whole string. NULL is in the list so that a null date default stays a keyword, which
// ApplyDefaultExpression then leaves unset.
bool IsDateKeyword(const QString& upper) {
    static const char* const keywords[] = {
        "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_DATE", "NULL", "NOW",
        "TODAY",        "TOMORROW",          "YESTERDAY"};
    for (const char* k : keywords)
        if (upper == QLatin1String(k))
            return true;
    return false;
}

// A literal date or time default ('2024-01-31', '12:30:00') in the local
// format, so that the field's own parser reads it back.
QString LocalDateTimeText(const QString& literal, TFieldType type) {
    // The default is parsed as an ISO date-time, then as an ISO date, which is taken as midnight.
    // Text that parses as neither is returned unchanged, and the field's own parser gets it as it
    // is.
    const QString t = literal.trimmed();
    if (type == ftTime) {
        const QTime time = QTime::fromString(t, Qt::ISODateWithMs);
        return time.isValid() ? time.toString(FormatSettings().LongTimeFormat) : literal;
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    // The second try parses the text with T in place of the space, as in '2024-01-31 12:30:00',
    // when the first try did not accept it.
    if (!dt.isValid())
        dt = QDateTime::fromString(QString(t).replace(u' ', u'T'), Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return literal;
        dt = QDateTime(d, QTime(0, 0));
    }
    // A midnight value gives the short date alone, so '2024-01-31 00:00:00' becomes just the date
    // in the local format.
    if (type == ftDate || dt.time() == QTime(0, 0))
        return dt.date().toString(FormatSettings().ShortDateFormat);
    return dt.date().toString(FormatSettings().ShortDateFormat) + u' ' +
           dt.time().toString(FormatSettings().LongTimeFormat);
}

} // namespace

void TpFIBDataSet::ImportDefaultValues() {
    if (!(PrepareOptions() & pfImportDefaultValues) || !Database())
        return;
    TFIBXSQLDA& row = SelectQuery().Current();
    for (TField* f : FieldList()) {
        // FieldNo counts from 1 into the select row. Lookup and calculated fields, and fields with
        // no select column, have no table column to take a default from.
        if (f->FieldKind() != fkData || f->FieldNo() <= 0 || f->FieldNo() > row.Count())
            continue;
        const XSQLVAR* v = row[f->FieldNo() - 1].Data();
        const QString table = QString::fromLatin1(v->relname, v->relname_length).trimmed();
        const QString column = QString::fromLatin1(v->sqlname, v->sqlname_length).trimmed();
        // A select column with no table or column name behind it has no description to look up.
        if (table.isEmpty() || column.isEmpty())
            continue;
        const TFIBTableDescriptionPtr d =
            TFIBTableDescriptions::Instance().Describe(*Database(), table);
        const TFIBColumnDescription* c = d->FindColumn(column);
        if (!c || !c->HasDefault)
            continue;
        const QString& text = c->DefaultText;
        const TFieldType type = f->DataType();
        if (IsNumericType(type)) {
            const QChar sep = FormatSettings().DecimalSeparator;
            // With '.' as the separator the text is kept only if it parses whole as a number, so a
            // non-numeric default sets nothing. With another separator every '.' is replaced
            // without that check: '1.5' becomes '1,5' when the separator is ','.
            if (sep == u'.') {
                bool number = false;
                text.toDouble(&number);
                if (number)
                    f->DefaultExpression = text;
            } else {
                f->DefaultExpression = QString(text).replace(u'.', sep);
            }
        } else if (IsDateTimeType(type)) {
            const QString upper = UpperAsciiLetters(text.trimmed());
            // Keywords are stored upper-cased. Any other text goes through LocalDateTimeText from
            // its untrimmed form, which trims it itself.
            f->DefaultExpression = IsDateKeyword(upper) ? upper : LocalDateTimeText(text, type);
        } else if (type == ftBoolean) {
            // A default of 1 or 0 becomes True or False. Any other text is kept as written.
            f->DefaultExpression = text == QStringLiteral("1")   ? QStringLiteral("True")
                                   : text == QStringLiteral("0") ? QStringLiteral("False")
                                                                 : text;
        } else if (type == ftString) {
            // Only a literal is quoted: a keyword default (NULL, USER,
            // CURRENT_ROLE) stays a keyword for the new-record step.
            f->DefaultExpression =
                c->DefaultIsLiteral || text.isEmpty() ? QuotedDefault(text) : text;
        } else {
            f->DefaultExpression = text;
        }
    }
}

bool TpFIBDataSet::EmptyStringIsDefault(const TField* field) const {
    if (!field || !Database() || field->FieldNo() <= 0 ||
        field->FieldNo() > SelectQuery().Current().Count())
        return false;
    const TFIBXSQLVAR& var = SelectQuery().Current()[field->FieldNo() - 1];
    // A nullable column can hold null, so an empty text there is not forced to be stored as ''.
    if (var.IsNullable())
        return false;
    const XSQLVAR* v = var.Data();
    const QString table = QString::fromLatin1(v->relname, v->relname_length).trimmed();
    const QString column = QString::fromLatin1(v->sqlname, v->sqlname_length).trimmed();
    if (table.isEmpty())
        return false;
    const TFIBTableDescriptionPtr d =
        TFIBTableDescriptions::Instance().Cached(Database()->DBName(), table);
    const TFIBColumnDescription* c = d ? d->FindColumn(column) : nullptr;
    return c && c->DefaultIsEmptyString();
}

TField* TpFIBDataSet::GeneratorKeyField() const {
    TField* key = FindField(AutoUpdateOptions.KeyFields);
    // A key field that already holds a value, typed by the user or set earlier, is never
    // overwritten. A non-numeric key never takes a generator value.
    if (!key || !IsNumericType(key->DataType()) || !key->IsNull())
        return nullptr;
    return key;
}

bool TpFIBDataSet::FetchGeneratorValue() {
    // The wgNever check comes first, so a dataset without a database raises no error when it uses
    // no generator.
    if (AutoUpdateOptions.WhenGetGenID == wgNever)
        return false;
    if (!Database())
        FIBError(fibeDatabaseNotAssigned, {FullComponentName(this)});
    TField* key = GeneratorKeyField();
    if (!key)
        return false;
    const int64_t value = Database()->GeneratorValue(
        AutoUpdateOptions.GeneratorName, AutoUpdateOptions.GeneratorStep, Transaction());
    // A large integer field, or a BCD field of size 0, takes all 64 bits of the value. Every other
    // key type takes it through a cast to int32_t.
    if (key->DataType() == ftLargeint || (key->DataType() == ftBCD && key->Size() == 0))
        key->SetAsLargeInt(value);
    else
        key->SetAsInteger(static_cast<int32_t>(value));
    return true;
}

void TpFIBDataSet::DoOnNewRecord() {
    TField* generated = nullptr;
    hasGeneratedKey_ = false;
    generatedKeyRefused_ = false;
    if (AutoUpdateOptions.WhenGetGenID == wgOnNewRecord) {
        // The key is found before the fetch. Afterwards the field is no longer null, and
        // GeneratorKeyField would not return it.
        TField* key = Database() ? GeneratorKeyField() : nullptr;
        if (FetchGeneratorValue()) {
            generated = key;
            hasGeneratedKey_ = true;
            generatedKey_ = key->AsLargeInt();
        }
    } else if (AutoUpdateOptions.WhenGetGenID == wgBeforePost) {
        // The key will only get its value in DoBeforePost, so it is not held to be required while
        // the record is typed.
        if (TField* key = FindField(AutoUpdateOptions.KeyFields))
            key->SetRequired(false);
    }
    for (TField* f : FieldList()) {
        // The generated key is skipped so that a default expression on the key column does not
        // replace the generator value.
        if (f == generated || f->FieldKind() != fkData)
            continue;
        // A '' default is set directly, so OnApplyDefaultValue is not asked about it.
        if (f->DataType() == ftString && f->DefaultExpression == QStringLiteral("''")) {
            f->SetAsString(QString());
            continue;
        }
        if (!f->DefaultExpression.isEmpty())
            ApplyDefaultExpression(*f);
    }
    // The inherited step runs last, so OnNewRecord sees the key and the defaults and can change
    // them.
    TFIBDataSet::DoOnNewRecord();
}

void TpFIBDataSet::ApplyDefaultExpression(TField& f) {
    const QString expression = f.DefaultExpression;
    const QString upper = UpperAsciiLetters(expression.trimmed());
    // The handler gets the trimmed, upper-cased form, and returning true skips every rule below.
    // NULL leaves the field untouched.
    if (OnApplyDefaultValue && OnApplyDefaultValue(f, upper))
        return;
    if (upper == QStringLiteral("NULL"))
        return;
    const TFieldType type = f.DataType();
    if (IsDateTimeType(type)) {
        const QDateTime now = QDateTime::currentDateTime();
        // Local time is moved to the server's clock by subtracting the database's offset in the
        // same day units. An offset of 0.125 puts serverNow three hours earlier, and floor then
        // gives midnight of the server's date. Any other text is set as a string, in the local
        // form that ImportDefaultValues produced.
        const double offset = Database() ? Database()->ServerTimeOffset() : 0;
        const double serverNow = EncodeDateTime(now.date(), now.time()) - offset;
        const double today = std::floor(serverNow);
        if (upper == QStringLiteral("NOW") || upper == QStringLiteral("CURRENT_TIME") ||
            upper == QStringLiteral("CURRENT_TIMESTAMP"))
            f.SetAsDateTime(serverNow);
        else if (upper == QStringLiteral("TODAY") || upper == QStringLiteral("CURRENT_DATE"))
            f.SetAsDateTime(today);
        else if (upper == QStringLiteral("TOMORROW"))
            f.SetAsDateTime(today + 1);
        else if (upper == QStringLiteral("YESTERDAY"))
            f.SetAsDateTime(today - 1);
        else
            f.SetAsString(expression);
        return;
    }
    if (type == ftString) {
        if (upper == QStringLiteral("USER") || upper == QStringLiteral("CURRENT_USER")) {
            // Without a database, USER and ROLE give an empty string.
            f.SetAsString(Database() ? Database()->ConnectParams().UserName() : QString());
        } else if (upper == QStringLiteral("ROLE") || upper == QStringLiteral("CURRENT_ROLE")) {
            f.SetAsString(Database() ? Database()->ConnectParams().RoleName() : QString());
        } else {
            // A quoted default such as 'Abc' is set as Abc. An unquoted one is set exactly as
            // written, untrimmed.
            const QString t = expression.trimmed();
            // The literal keeps its own letter case: only keywords are
            // compared upper-cased.
            if (t.size() >= 2 && t.front() == u'\'' && t.back() == u'\'')
                f.SetAsString(t.mid(1, t.size() - 2));
            else
                f.SetAsString(expression);
        }
        return;
    }
    // Numbers and other types are handed to the field's text parser. Numeric defaults were already
    // given the local decimal separator by ImportDefaultValues.
    f.SetAsString(expression);
}

void TpFIBDataSet::DoBeforePost() {
    // FetchGeneratorValue fills the key only while it is null, so a key the user typed is kept.
    if (State() == stInsert && AutoUpdateOptions.WhenGetGenID == wgBeforePost)
        FetchGeneratorValue();
    if (State() == stInsert && generatedKeyRefused_) {
        generatedKeyRefused_ = false;
        TField* key = FindField(AutoUpdateOptions.KeyFields);
        // A new value is drawn only while the key still holds the refused generated value. If the
        // generator gave 41 and the server refused it, 41 is cleared, so GeneratorKeyField sees a
        // null key and the next value is fetched. A key the user retyped is left alone.
        if (key && !key->IsNull() && key->AsLargeInt() == generatedKey_) {
            key->Clear();
            if (FetchGeneratorValue())
                generatedKey_ = key->AsLargeInt();
        }
    }
    TFIBDataSet::DoBeforePost();
}

void TpFIBDataSet::TakeCommittedChanges() {
    std::vector<char>& old = OldValues();
    // With no record as read, or no refresh statement, there is nothing to compare with, and the
    // post goes on as typed.
    if (old.empty() || IsBlankSQL(RefreshSQL()))
        return;
    // The user may take a while to answer: once they keep their values the
    // row is read again, so that what another user committed meanwhile is
    // not written over unseen either.
    while (TakeCommittedRow()) {
    }
}

bool TpFIBDataSet::TakeCommittedRow() {
    std::vector<char>& old = OldValues();
    std::vector<char> committed(old);
    // The committed row is read into a copy of the old record, using the old values. No row back
    // means the row is gone or has left the master, and nothing is written.
    if (!ExecuteForRecord(RefreshQuery(), committed.data(), old.data()))
        throw EFIBRecordChangedError(this, false);
    char* typed = ActiveBuffer();
    std::vector<int> conflicts;
    // Take start 10 in the old record. If mine is 10 and theirs is 12, 12 goes into both the typed
    // row and the old record. If mine is 11 and theirs is 10, only this user changed it and it is
    // kept. If mine is 11 and theirs is 12, it is a conflict. If mine and theirs are both 11,
    // nothing is done.
    for (int column = 0; column < ColumnCount(); ++column) {
        const Variant mine = ColumnValue(typed, column);
        const Variant theirs = ColumnValue(committed.data(), column);
        if (theirs == mine)
            continue;
        const Variant start = ColumnValue(old.data(), column);
        if (!(mine == start)) {
            // This user's change; another user's too when the committed
            // value is no longer the one the edit started from.
            if (!(theirs == start))
                conflicts.push_back(column);
            continue;
        }
        Layout().CopyColumn(committed.data(), typed, column);
        // Read anew: a post that fails and is tried again compares with
        // this, not with a value two changes old.
        Layout().CopyColumn(committed.data(), old.data(), column);
    }
    if (conflicts.empty())
        return false;
    // SettleConflict returns only when the user keeps their values. Their columns' start values
    // are now the other user's, so the next read finds a conflict only if the row is changed yet
    // again.
    SettleConflict(conflicts, committed.data());
    return true;
}

void TpFIBDataSet::SettleConflict(const std::vector<int>& columns, const char* committed) {
    std::vector<char>& old = OldValues();
    char* typed = ActiveBuffer();
    TPostConflict conflict;
    conflict.dataSet = this;
    for (int column = 0; column < ColumnCount(); ++column)
        conflict.row[ColumnName(column)] = ColumnValue(old.data(), column);
    for (int column : columns) {
        const TField* field = FindField(ColumnName(column));
        conflict.columns.push_back({ColumnName(column),
                                    field ? field->DisplayName() : ColumnName(column),
                                    ColumnValue(old.data(), column), ColumnValue(committed, column),
                                    ColumnValue(typed, column)});
    }
    if (!OnPostConflict)
        throw EFIBRecordChangedError(this, false);
    const TConflictChoice choice = OnPostConflict(conflict);
    if (choice == TConflictChoice::ccCancel)
        throw EAbort();
    // Either way the other user's values have now been seen: a post tried
    // again after this one compares with them.
    for (int column : columns) {
        // Keeping this user's values changes only the old record, so the typed values are written.
        // Taking the other's also replaces the typed values.
        if (choice == TConflictChoice::ccTakeTheirs)
            Layout().CopyColumn(committed, typed, column);
        Layout().CopyColumn(committed, old.data(), column);
    }
    if (choice == TConflictChoice::ccTakeTheirs) {
        // The row stays in editing, showing what is now committed, for the
        // user to look at before posting again.
        DataEvent(dnRecordChange);
        throw EAbort();
    }
}

void TpFIBDataSet::InternalPost() {
    const bool inserting = State() == stInsert;
    // A new record has no committed row to read again, so only edits take other users' changes.
    if (!inserting)
        TakeCommittedChanges();
    try {
        TFIBDataSet::InternalPost();
    } catch (const EFIBInterBaseError& e) {
        // Only a key violation on an insert that carries a generator value marks the key as
        // refused. The error is raised again either way.
        if (inserting && hasGeneratedKey_ && IsKeyViolation(e))
            generatedKeyRefused_ = true;
        throw;
    }
    // After a successful insert the generated key is forgotten, so a later failure of this record
    // is not taken for a refused key.
    if (inserting)
        hasGeneratedKey_ = false;
}
