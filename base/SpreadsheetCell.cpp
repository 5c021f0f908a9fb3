/*
 * Decides from a text's first character alone whether it goes behind kCellGuard, and adds or
 * strips that one apostrophe. The QString and UTF-8 forms share FormulaStart, so every export and
 * the import agree on one set of guarded characters.
 */
#include "base/SpreadsheetCell.h"

namespace {

bool FormulaStart(char16_t c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r' ||
           c == u'\n';
}

} // namespace

bool ReadsAsFormula(QStringView text) {
    return !text.isEmpty() && FormulaStart(text.front().unicode());
}

bool NeedsCellGuard(QStringView text) {
    return !text.isEmpty() && (FormulaStart(text.front().unicode()) || text.front() == kCellGuard);
}

bool NeedsCellGuard(QByteArrayView utf8) {
    if (utf8.isEmpty())
        return false;
    const char c = utf8.front();
    return c == kCellGuard || FormulaStart(static_cast<unsigned char>(c));
}

QString GuardedCell(const QString& text) {
    return NeedsCellGuard(text) ? QLatin1Char(kCellGuard) + text : text;
}

// A lone apostrophe, or one before an unguarded character such as "'abc", is returned as read.
// "'=1" gives "=1", and "''x" gives "'x", because the rest still begins with the guard.
QString UnguardedCell(const QString& cell) {
    if (cell.size() >= 2 && cell.front() == kCellGuard &&
        NeedsCellGuard(QStringView(cell).sliced(1)))
        return cell.sliced(1);
    return cell;
}
