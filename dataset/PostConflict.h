#pragma once
// Two users changed the same column of one row: this user's post (or its
// sending again after a lost connection) would write over a value another
// user committed after this user's edit began, a value this user never saw.
// The dataset does not settle that itself: it describes the conflict to the
// handler its owner gives it and does what the answer says.

#include "base/Variant.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>

class TFIBCustomDataSet;

struct TConflictColumn {
    QString column; // the select column
    QString title;  // the caption of the field showing it; the column's name when none does
    Variant start;  // the value this user's edit started from
    Variant theirs; // the value the other user committed
    Variant mine;   // the value this user typed
};

struct TPostConflict {
    TFIBCustomDataSet* dataSet = nullptr;
    // The edit was posted before the connection was lost and is being sent
    // again: it is no longer on the screen to be looked at again.
    bool resending = false;
    // The row as this user's edit started, by column name.
    std::map<QString, Variant> row;
    std::vector<TConflictColumn> columns;
};

enum class TConflictChoice {
    ccKeepMine,   // write this user's values over the other user's
    ccTakeTheirs, // the row takes the committed values of those columns
    ccCancel,     // nothing is written
};

// Answers a conflict; it may show a dialog. No handler: the post is refused
// as changed by another user.
using TPostConflictEvent = std::function<TConflictChoice(const TPostConflict&)>;

// A value as the conflict shows it: text as it is, a number or date in its
// plain form, null as empty. Never converted to the field's type, which may
// not hold what the other user stored.
QString ConflictText(const Variant& value);
