#pragma once
// The one rule by which every export keeps a spreadsheet from running what
// a text cell holds. A spreadsheet opening a file takes a cell that begins
// with "=", "+", "-" or "@" for a formula, and some take a leading tab, line
// feed or carriage return the same way; a name such as
// =HYPERLINK("http://...") would then run on the reader's machine.
//
// Such a text is written behind one apostrophe, which a spreadsheet shows as
// "this cell is text" and our import takes away again. A text that begins
// with an apostrophe of its own is written behind one more, so the rule can
// be undone without guessing: every cell written behind an apostrophe holds
// one of the guarded first characters after it, and a cell read with an
// apostrophe before one of them loses exactly that one apostrophe. A cell
// that begins with an apostrophe followed by anything else (a hand-made
// file) is read as it stands.
//
// Only text cells are guarded: numbers and dates are written as numbers,
// so a negative mark stays a number the spreadsheet can sum.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

inline constexpr char kCellGuard = '\'';

// Whether a spreadsheet would take a cell beginning like text for a formula.
bool ReadsAsFormula(QStringView text);
// Whether text is written behind kCellGuard: it reads as a formula, or it
// begins with kCellGuard itself.
bool NeedsCellGuard(QStringView text);
// The same for a text's UTF-8 bytes (the guarded characters are ASCII).
bool NeedsCellGuard(QByteArrayView utf8);
// The text as a spreadsheet cell: behind kCellGuard when it needs it.
QString GuardedCell(const QString& text);
// A cell as it was before GuardedCell; any other text unchanged.
QString UnguardedCell(const QString& cell);
