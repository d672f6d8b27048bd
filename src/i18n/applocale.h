#pragma once
#include <QDate>
#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace corvane::i18n {

// The app's own locale value: language, optional script and optional country. The codes are kept as
// given, since the catalogs' own rules tell their cases apart; only retired subtags are replaced by
// their current ones (in -> id, iw -> he, DD -> DE ...), matched regardless of case as the subtag
// registry matches them. QLocale is not used because it rewrites codes (pt -> pt_BR, no -> nb,
// tl -> fil) and so would pick other tables; it is only ever built from this value for formatting.
class AppLocale {
public:
    AppLocale() = default;
    explicit AppLocale(const QString &language, const QString &country = {}, const QString &script = {});

    // "pt_BR", "zh_Hant_TW", "en", also with "-" between the parts. A four-letter middle part is the
    // script; a part of two letters or three digits is the country.
    static AppLocale fromTag(QStringView tag);
    // A locale name as the system gives it, POSIX or BCP 47 ("pt_BR.UTF-8", "zh-Hant-HK",
    // "sr@latin"): the language lower-cased, the script title-cased and the country upper-cased;
    // "C" and "POSIX" read as English.
    static AppLocale fromSystemName(const QString &name);

    QString language() const { return m_language; }
    QString script() const { return m_script; }
    QString country() const { return m_country; }
    bool hasCountry() const { return !m_country.isEmpty(); }
    bool hasScript() const { return !m_script.isEmpty(); }

    // language_Script_COUNTRY with the empty parts left out.
    QString textForm() const;
    // language_COUNTRY when a country is set, else empty: the regional tag of most catalogs.
    QString regionalTag() const;

    // The preferred value of a deprecated language or region subtag (IANA language subtag
    // registry), in the registry's case; any other code as given.
    static QString canonicalLanguage(const QString &code);
    static QString canonicalCountry(const QString &code);

    bool operator==(const AppLocale &other) const = default;

private:
    QString m_language = QStringLiteral("en");
    QString m_script;
    QString m_country;
};

// The code by which the text catalogs, the notification texts and the stored language are looked
// up: a lower-case language code, or "pt_BR" / "zh_TW".
QString appLocaleCode(const AppLocale &locale);
// Accepts an app locale code or any language tag; blank gives English.
AppLocale appLocaleFromCode(const QString &code);
// The locale reduced to what the app distinguishes.
AppLocale normalizeAppLocale(const AppLocale &locale);

// The toolkit's locale for writing dates, times and numbers in this interface language; catalogs are
// never picked by it.
QLocale formattingLocale(const AppLocale &locale);
// A date written out as the interface language writes it, with the month's name and without the
// weekday: "December 31, 2026", "31. Dezember 2026", "2026年12月31日".
QString longDateText(const QDate &date, const AppLocale &locale);
// A whole percentage written as the interface language writes it, sign, spacing and digits
// included: "75%", "75 %", "%75", "٧٥٪؜".
QString percentText(int percent, const AppLocale &locale);
// A number with `decimals` places as the interface language writes it before a unit: its own digits
// and decimal sign, without group separators ("1.5", "1,5", "١٫٥"; 1023 stays one group).
QString decimalText(double value, int decimals, const AppLocale &locale);

// The device's interface language, read from the environment as the platform reports it.
AppLocale deviceLocale();

// The locales the app declares as supported, in order (36 entries).
const QList<AppLocale> &supportedLocales();
// The toolkit's rule for an unsupported locale: the entry of the same language and country, else of
// the same language, else the first (English).
AppLocale resolveSupportedLocale(const AppLocale &locale);

// The process-wide "current app locale" that every catalog reads on each lookup. The shell feeds it
// whenever the user's language changes; views rebind through the QML Catalog singleton, which
// listens to localeChanged.
class AppLocaleSource : public QObject {
    Q_OBJECT
public:
    static AppLocaleSource &instance();

    AppLocale locale() const { return m_locale; }
    void setLocale(const AppLocale &locale);
    // Convenience for the shell's locale code ("pt_BR", "zh_TW", "de").
    void setLocaleTag(const QString &tag) { setLocale(AppLocale::fromTag(tag)); }

signals:
    void localeChanged();

private:
    AppLocaleSource() = default;
    AppLocale m_locale;
};

// Shorthand for the catalogs' get(key) forms.
inline AppLocale currentLocale() { return AppLocaleSource::instance().locale(); }

} // namespace corvane::i18n

Q_DECLARE_METATYPE(corvane::i18n::AppLocale)
