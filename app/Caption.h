#pragma once
// A window's caption by its language file key, in the current language.

#include "settings/Language.h"

#include <QString>

inline QString T(const char* key) {
    return translate(QString::fromLatin1(key));
}
