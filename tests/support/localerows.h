#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QTest>

// The languages the screen tests read their screens in.
namespace corvane::testsupport {

// A language a screen is read in: its app locale code, the system locale a freshly started
// program takes it from, and whether its text runs right to left.
struct LocaleRow {
    const char *name;
    QString code;
    QString systemLocale;
    bool rightToLeft;
};

// One language read left to right and one read right to left: the pair every direction test runs.
inline QList<LocaleRow> localeRows()
{
    return {{"English", QStringLiteral("en"), QStringLiteral("en_US.UTF-8"), false},
            {"Arabic", QStringLiteral("ar"), QStringLiteral("ar_EG.UTF-8"), true}};
}

// A "locale" column holding the code, one row per language, named by the language.
inline void addLocaleRows()
{
    QTest::addColumn<QString>("locale");
    for (const LocaleRow &row : localeRows())
        QTest::newRow(row.name) << row.code;
}

// The way a language's text runs, by its app locale code.
inline Qt::LayoutDirection directionOf(const QString &code)
{
    return QLocale(code).textDirection();
}

} // namespace corvane::testsupport
