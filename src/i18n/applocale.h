#pragma once
#include <QObject>
#include <QString>

namespace corvane::i18n {

// The app's own locale value: language, optional script and optional country, exactly as the user's
// language choice names them. The codes are never case-folded; only retired subtags are replaced by
// their current ones (in -> id, iw -> he, DD -> DE ...), as the catalogs expect. QLocale is not used
// because it rewrites codes (no -> nb, tl -> fil) and so would pick other tables.
class AppLocale
{
public:
    AppLocale() = default;
    explicit AppLocale(const QString &language, const QString &country = {}, const QString &script = {});

    // "pt_BR", "zh_Hant_TW", "en", also with "-" between the parts. A four-letter middle part is the
    // script; a part of two letters or three digits is the country.
    static AppLocale fromTag(QStringView tag);

    QString language() const { return m_language; }
    QString script() const { return m_script; }
    QString country() const { return m_country; }
    bool hasCountry() const { return !m_country.isEmpty(); }
    bool hasScript() const { return !m_script.isEmpty(); }

    // language_Script_COUNTRY with the empty parts left out.
    QString textForm() const;
    // language_COUNTRY when a country is set, else empty: the regional tag of most catalogs.
    QString regionalTag() const;

    static QString canonicalLanguage(const QString &code);
    static QString canonicalCountry(const QString &code);

    bool operator==(const AppLocale &other) const = default;

private:
    QString m_language = QStringLiteral("en");
    QString m_script;
    QString m_country;
};

// The process-wide "current app locale" that every catalog reads on each lookup. The shell feeds it
// whenever the user's language changes; views rebind through the QML Catalog singleton, which
// listens to localeChanged.
class AppLocaleSource : public QObject
{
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
