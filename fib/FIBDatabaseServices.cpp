// The connection's services that run statements: the one-off select, the
// generator query and the server-time query of the connect sequence, each
// through a cached statement.

#include "base/FormatSettings.h"
#include "base/TextCodec.h"
#include "fib/FIBDatabase.h"
#include "fib/FIBQuery.h"
#include "fib/FIBQueryRegistry.h"
#include "fib/FIBTransaction.h"
#include "fib/SqlTxtRtns.h"
#include "fib/fib.h"

#include <QDateTime>
#include <QVariantList>

namespace {

// Converts a Variant to a QVariant by its type tag. Integer kinds up to varInteger become int,
// while varLongWord and varInt64 become qlonglong. Single, double and currency become double. An
// array is converted item by item, so nested arrays become nested lists. Any tag not listed ends
// at the empty QVariant below.
QVariant ToQVariant(const Variant& v) {
    switch (v.Type()) {
    case TVarType::varEmpty:
    case TVarType::varNull:
        return QVariant();
    case TVarType::varShortInt:
    case TVarType::varByte:
    case TVarType::varSmallint:
    case TVarType::varWord:
    case TVarType::varInteger:
        return QVariant(static_cast<int>(v.ToInt64()));
    case TVarType::varLongWord:
    case TVarType::varInt64:
        return QVariant(static_cast<qlonglong>(v.ToInt64()));
    case TVarType::varSingle:
    case TVarType::varDouble:
    case TVarType::varCurrency:
        return QVariant(v.ToDouble());
    case TVarType::varDate:
        // The date-time is split into its date and time parts to build the QDateTime.
        return QVariant(QDateTime(DateOf(v.ToDateTime()), TimeOf(v.ToDateTime())));
    case TVarType::varString:
    case TVarType::varUString:
        return QVariant(v.ToString());
    case TVarType::varBoolean:
        return QVariant(v.ToBool());
    case TVarType::varByteArray:
        return QVariant(v.ToBytes());
    case TVarType::varArray: {
        QVariantList items;
        for (const Variant& item : v.Items())
            items.append(ToQVariant(item));
        return items;
    }
    }
    return QVariant();
}

// A null column gives an invalid QVariant. Blob, fixed text and varying text columns are read as
// wide strings rather than through the variant. Every other type goes through ToQVariant.
QVariant ColumnValue(TFIBXSQLVAR& column) {
    if (column.IsNull())
        return QVariant();
    if (column.SQLType() == SQLBlob)
        return QVariant(column.AsWideString());
    if (column.SQLType() == SQLText || column.SQLType() == SQLVarying)
        return QVariant(column.AsWideString());
    return ToQVariant(column.AsVariant());
}

} // namespace

// Returns the given column of the query's current row after ExecQuery. With a negative column it
// returns a list of all columns. A statement with no fields gives an invalid QVariant. With no
// transaction given, the connection's internal transaction is used and is ended before returning.
QVariant TFIBDatabase::SelectValue(const QString& sql, int column, TFIBTransaction* transaction) {
    TFIBTransaction* tr = transaction ? transaction : internalTransaction_;
    TCachedQuery query(this, tr, sql);
    // A transaction the caller had running holds the caller's uncommitted
    // work: only one started here for this value is rolled back on failure.
    TTransactionScope scope(query->Transaction());
    QVariant result;
    query->ExecQuery();
    if (query->FieldCount() > 0) {
        // For example, column -1 on a three-field select gives a three-item QVariantList.
        if (column < 0) {
            QVariantList all;
            for (int i = 0; i < query->FieldCount(); ++i)
                all.append(ColumnValue(query->Fields(i)));
            result = all;
        } else {
            result = ColumnValue(query->Fields(column));
        }
    }
    // The caller's transaction, even one started here, runs on for the
    // caller's work; the connection's own is ended now.
    scope.Keep();
    // The cursor is closed before the internal transaction is committed, so nothing is left open
    // between calls.
    if (!transaction && query->Transaction()->Active()) {
        query->Close();
        query->Transaction()->Commit();
    }
    return result;
}

// Returns the generator's value after adding step, read from the one-row RDB$DATABASE. A step of 0
// reads the current value without advancing it. An already active transaction of the connection is
// used first; the passed one or the internal one is used only when none is active.
int64_t TFIBDatabase::GeneratorValue(const QString& generatorName, int64_t step,
                                     TFIBTransaction* transaction) {
    // The name is pasted into the statement text rather than bound, so it is formatted for the
    // connection's dialect and naming style.
    const QString name = FormatIdentifier(generatorName, SQLDialect(), OldStyleNames());
    TFIBTransaction* tr = FirstActiveTransaction();
    if (!tr)
        tr = transaction ? transaction : internalTransaction_;
    const QString text = QStringLiteral("select gen_id(") + name + QStringLiteral(", ") +
                         QString::number(step) + QStringLiteral(") from RDB$DATABASE");
    TCachedQuery query(this, tr, text);
    // A transaction started here for one value is not left behind.
    TTransactionScope scope(tr);
    query->ExecQuery();
    const int64_t value = query->Fields(0).AsInt64();
    scope.Commit(&*query);
    return value;
}

// Asks the server for its current time and stores local time minus server time in
// serverTimeOffset_.
void TFIBDatabase::SynchronizeServerTime() {
    // Dialect 1 has no TIMESTAMP type, and its DATE carries the time of day.
    const QString text = SQLDialect() > 1
                             ? QStringLiteral("SELECT CAST('NOW' AS TIMESTAMP) from RDB$DATABASE")
                             : QStringLiteral("SELECT CAST('NOW' AS DATE) from RDB$DATABASE");
    const QVariant server = SelectValue(text, 0, nullptr);
    const QDateTime serverTime = server.toDateTime();
    // A reply that is not a valid date-time leaves the previous offset unchanged.
    if (!serverTime.isValid())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // For example, local 12:00:05 against server 12:00:00 gives five seconds' worth in
    // EncodeDateTime's units. The offset is positive when the local clock is ahead.
    serverTimeOffset_ = EncodeDateTime(now.date(), now.time()) -
                        EncodeDateTime(serverTime.date(), serverTime.time());
}
