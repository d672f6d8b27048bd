#pragma once
#include "i18n/applocale.h"

#include <QTest>

namespace corvane::i18n::testing {

inline AppLocale loc(const char *language, const char *country = "", const char *script = "")
{
    return AppLocale(QString::fromUtf8(language), QString::fromUtf8(country), QString::fromUtf8(script));
}

inline QString s(const char *text) { return QString::fromUtf8(text); }

// One chain case: the locale, the key asked, and the answer expected.
inline void addChainColumns()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
}

} // namespace corvane::i18n::testing
