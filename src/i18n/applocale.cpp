#include "i18n/applocale.h"

#include <QHash>

namespace corvane::i18n {

namespace {

const QHash<QString, QString> &retiredLanguages()
{
    // IANA language subtag registry: deprecated subtags with a preferred value. Only the two-letter
    // ones can name a catalog table; the three-letter ones are kept for completeness of the rule.
    static const QHash<QString, QString> map{
        {QStringLiteral("in"), QStringLiteral("id")},   {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")},   {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},   {QStringLiteral("aam"), QStringLiteral("aas")},
        {QStringLiteral("adp"), QStringLiteral("dz")},  {QStringLiteral("aue"), QStringLiteral("ktz")},
        {QStringLiteral("ayx"), QStringLiteral("nun")}, {QStringLiteral("bjd"), QStringLiteral("drl")},
        {QStringLiteral("ccq"), QStringLiteral("rki")}, {QStringLiteral("cjr"), QStringLiteral("mom")},
        {QStringLiteral("cka"), QStringLiteral("cmr")}, {QStringLiteral("cmk"), QStringLiteral("xch")},
        {QStringLiteral("drh"), QStringLiteral("khk")}, {QStringLiteral("drw"), QStringLiteral("prs")},
        {QStringLiteral("gav"), QStringLiteral("dev")}, {QStringLiteral("hrr"), QStringLiteral("jal")},
        {QStringLiteral("ibi"), QStringLiteral("opa")}, {QStringLiteral("kgh"), QStringLiteral("kml")},
        {QStringLiteral("lcq"), QStringLiteral("ppr")}, {QStringLiteral("mst"), QStringLiteral("mry")},
        {QStringLiteral("myt"), QStringLiteral("mry")}, {QStringLiteral("sca"), QStringLiteral("hle")},
        {QStringLiteral("tie"), QStringLiteral("ras")}, {QStringLiteral("tkk"), QStringLiteral("twm")},
        {QStringLiteral("tlw"), QStringLiteral("weo")}, {QStringLiteral("tnf"), QStringLiteral("prs")},
        {QStringLiteral("ybd"), QStringLiteral("rki")}, {QStringLiteral("yma"), QStringLiteral("lrr")},
    };
    return map;
}

const QHash<QString, QString> &retiredCountries()
{
    static const QHash<QString, QString> map{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return map;
}

} // namespace

AppLocale::AppLocale(const QString &language, const QString &country, const QString &script)
    : m_language(canonicalLanguage(language)), m_script(script), m_country(canonicalCountry(country))
{
}

AppLocale AppLocale::fromTag(QStringView tag)
{
    QString normalised = tag.toString();
    normalised.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList parts = normalised.split(QLatin1Char('_'));
    QString language = parts.value(0);
    QString script;
    QString country;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.size() == 4 && script.isEmpty() && country.isEmpty())
            script = part;
        else if (country.isEmpty())
            country = part;
    }
    return AppLocale(language, country, script);
}

QString AppLocale::textForm() const
{
    QString form = m_language;
    if (!m_script.isEmpty())
        form += QLatin1Char('_') + m_script;
    if (!m_country.isEmpty())
        form += QLatin1Char('_') + m_country;
    return form;
}

QString AppLocale::regionalTag() const
{
    return m_country.isEmpty() ? QString() : m_language + QLatin1Char('_') + m_country;
}

QString AppLocale::canonicalLanguage(const QString &code)
{
    return retiredLanguages().value(code, code);
}

QString AppLocale::canonicalCountry(const QString &code)
{
    return retiredCountries().value(code, code);
}

AppLocaleSource &AppLocaleSource::instance()
{
    static AppLocaleSource source;
    return source;
}

void AppLocaleSource::setLocale(const AppLocale &locale)
{
    if (locale == m_locale)
        return;
    m_locale = locale;
    emit localeChanged();
}

} // namespace corvane::i18n
