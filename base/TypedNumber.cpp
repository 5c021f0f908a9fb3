/*
 * Accepts a number only when its own scan can rebuild it as a sign, digits and at most one '.'.
 * Only then does it convert that with the C locale. So text such as "1e5", "0x1A" or "inf" fails
 * the scan and never reaches the conversion.
 */
#include "base/TypedNumber.h"

#include <QLocale>

#include <cmath>

std::optional<double> ParseTypedNumber(QStringView text, QStringView separators) {
    const QStringView t = text.trimmed();
    QString plain;
    plain.reserve(t.size());
    bool digits = false;
    bool separated = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
            plain += c;
        } else if (i == 0 && (c == u'+' || c == u'-')) {
            plain += c;
        } else if (!separated && (c == u'.' || separators.contains(c))) {
            separated = true;
            plain += u'.';
        } else {
            return std::nullopt;
        }
    }
    // A sign or a separator alone, such as "-" or ".", has no digit and is refused.
    if (!digits)
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
