#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace corvane::shell {

// The locale the app shows, kept as its own value. QLocale rewrites what it is given ("pt" turns
// into pt_BR, "no" into nb, zh_TW gains a script), so it is only ever built from this value for
// formatting and never read back as the truth.
struct AppLocale {
    Q_GADGET
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(QString script MEMBER script)
    Q_PROPERTY(QString country MEMBER country)
public:
    QString language;  // lower case, e.g. "pt"
    QString script;    // as given, e.g. "Hant"; compared case-insensitively
    QString country;   // upper case, e.g. "BR"

    static AppLocale of(const QString &language, const QString &country = {}, const QString &script = {});
    // Reads a POSIX name or a BCP 47 tag ("pt_BR.UTF-8", "zh-Hant-HK", "sr@latin") without changing
    // the codes it holds; "C" and "POSIX" read as English.
    static AppLocale parse(const QString &name);

    // "pt_BR", "zh_Hant_HK", "en": for logs and tests.
    QString toString() const;

    friend bool operator==(const AppLocale &, const AppLocale &) = default;
};

// The code by which the text catalogs, the notification texts and the stored language are looked
// up: a lower-case language code, or "pt_BR" / "zh_TW".
QString appLocaleCode(const AppLocale &locale);
// Accepts an app locale code or any language tag; blank gives English.
AppLocale appLocaleFromCode(const QString &code);
// The locale reduced to what the app distinguishes.
AppLocale normalizeAppLocale(const AppLocale &locale);

// Deprecated language / region subtags replaced by their preferred values (IANA subtag registry).
QString canonicalLanguage(const QString &language);
QString canonicalRegion(const QString &region);

// The device's interface language, read from the environment as the platform reports it.
AppLocale deviceLocale();

// The locales the app declares as supported, in order (36 entries).
const QList<AppLocale> &supportedLocales();
// The toolkit's rule for an unsupported locale: the entry of the same language and country, else of
// the same language, else the first (English).
AppLocale resolveSupportedLocale(const AppLocale &locale);

} // namespace corvane::shell

Q_DECLARE_METATYPE(corvane::shell::AppLocale)
