/*
 * Shows a conflict value as text; null, empty and array values give empty text.
 */
#include "dataset/PostConflict.h"

QString ConflictText(const Variant& value) {
    if (value.IsEmptyOrNull() || value.Type() == TVarType::varArray)
        return QString();
    return value.ToString();
}
