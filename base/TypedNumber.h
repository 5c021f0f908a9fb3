#pragma once
// A number as a user types it into a field of their own (not a grid cell,
// whose field does its own parsing): what reads as a plain decimal number
// to a person, and nothing more. The conversions of the C library and Qt
// also take "nan", "inf", "0x1A" and "1e5", which a user never means and a
// bound then silently turns into "no rows".

#include <QString>
#include <QStringView>

#include <optional>

// Plain decimal digits with an optional leading sign and at most one
// decimal separator, '.' or one of separators; blanks around the number
// are ignored, blanks inside it are not. nullopt when the text is not such
// a number, is empty, or is too large for a double.
std::optional<double> ParseTypedNumber(QStringView text, QStringView separators = {});
