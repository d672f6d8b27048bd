/*
 * Parses, canonicalises and formats the app's locale value and holds the current one for the
 * process. Tags come in through fromTag(), fromSystemName() or appLocaleFromCode(), and the
 * constructor swaps retired subtags, so later comparisons see current codes. appLocaleCode() and
 * appLocaleFromCode() reduce a locale to the codes used for lookups, while
 * resolveSupportedLocale() matches it against the supported list. The functions that write dates
 * and numbers build a toolkit or ICU locale from the value when called. AppLocaleSource keeps one
 * shared locale and signals after a change.
 */
#include "i18n/applocale.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace corvane::i18n {

namespace {

// Deprecated language subtags with a preferred value in the IANA language subtag registry, keyed in
// lower case.
const QHash<QString, QString> &retiredLanguages()
{
    // Built once, on the first call. canonicalLanguage() makes a single step through it, so a
    // replacement must itself be a current code: iw gives he, and he is not looked up again.
    static const QHash<QString, QString> table = [] {
        const char *pairs[][2] = {
            {"in", "id"},
            {"iw", "he"},
            {"ji", "yi"},
            {"jw", "jv"},
            {"mo", "ro"},
            {"aam", "aas"},
            {"adp", "dz"},
            {"aue", "ktz"},
            {"ayx", "nun"},
            {"bgm", "bcg"},
            {"bjd", "drl"},
            {"ccq", "rki"},
            {"cjr", "mom"},
            {"cka", "cmr"},
            {"cmk", "xch"},
            {"coy", "pij"},
            {"cqu", "quh"},
            {"drh", "khk"},
            {"drw", "prs"},
            {"gav", "dev"},
            {"gfx", "vaj"},
            {"ggn", "gvr"},
            {"gti", "nyc"},
            {"guv", "duz"},
            {"hrr", "jal"},
            {"ibi", "opa"},
            {"ilw", "gal"},
            {"jeg", "oyb"},
            {"kgc", "tdf"},
            {"kgh", "kml"},
            {"koj", "kwv"},
            {"krm", "bmf"},
            {"ktr", "dtp"},
            {"kvs", "gdj"},
            {"kwq", "yam"},
            {"kxe", "tvd"},
            {"kzj", "dtp"},
            {"kzt", "dtp"},
            {"lii", "raq"},
            {"lmm", "rmx"},
            {"meg", "cir"},
            {"mst", "mry"},
            {"mwj", "vaj"},
            {"myt", "mry"},
            {"nad", "xny"},
            {"ncp", "kdz"},
            {"nnx", "ngv"},
            {"nts", "pij"},
            {"oun", "vaj"},
            {"pcr", "adx"},
            {"pmc", "huw"},
            {"pmu", "phr"},
            {"ppa", "bfy"},
            {"ppr", "lcq"},
            {"pry", "prt"},
            {"puz", "pub"},
            {"sca", "hle"},
            {"skk", "oyb"},
            {"tdu", "dtp"},
            {"thc", "tpo"},
            {"thx", "oyb"},
            {"tie", "ras"},
            {"tkk", "twm"},
            {"tlw", "weo"},
            {"tmp", "tyj"},
            {"tne", "kak"},
            {"tnf", "prs"},
            {"tsf", "taj"},
            {"uok", "ema"},
            {"xba", "cax"},
            {"xia", "acn"},
            {"xkh", "waw"},
            {"xsj", "suj"},
            {"ybd", "rki"},
            {"yma", "lrr"},
            {"ymt", "mtm"},
            {"yos", "zom"},
            {"yuu", "yug"},
        };
        QHash<QString, QString> t;
        for (const auto &p : pairs)
            t.insert(QLatin1String(p[0]), QLatin1String(p[1]));
        return t;
    }();
    return table;
}

// Deprecated region subtags with a preferred value, keyed in upper case.
const QHash<QString, QString> &retiredCountries()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("BU"), QStringLiteral("MM")},
        {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")},
        {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")},
        {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return table;
}

// The country is compared in upper case, so callers have to raise it first. Either sign is enough:
// Hant without a country counts, and so does HK without a script.
bool isTraditionalChinese(const QString &script, const QString &country)
{
    return script.compare(QLatin1String("hant"), Qt::CaseInsensitive) == 0 || country == QLatin1String("TW")
           || country == QLatin1String("HK") || country == QLatin1String("MO");
}

} // namespace

// Script and letter case stay as given; a retired subtag is what gets replaced, so iw becomes he.
// An empty language stays empty here, since the en default belongs to the default constructor.
AppLocale::AppLocale(const QString &language, const QString &country, const QString &script)
    : m_language(canonicalLanguage(language))
    , m_script(script)
    , m_country(canonicalCountry(country))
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
    // A script is accepted only before a country: zh-Hant-TW gives script Hant and country TW. The
    // first other part becomes the country without a check of its length, and parts after the
    // country are dropped.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.size() == 4 && script.isEmpty() && country.isEmpty())
            script = part;
        else if (country.isEmpty())
            country = part;
    }
    return AppLocale(language, country, script);
}

AppLocale AppLocale::fromSystemName(const QString &name)
{
    QString n = name.trimmed();
    // POSIX form: language[_territory][.codeset][@modifier]
    const qsizetype at = n.indexOf(QLatin1Char('@'));
    // The modifier is taken off before the codeset because it stands last. In sr_RS.UTF-8@latin,
    // cutting at the dot first would lose latin, which is needed below to set the script.
    const QString modifier = at >= 0 ? n.mid(at + 1) : QString();
    if (at >= 0)
        n.truncate(at);
    const qsizetype dot = n.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        n.truncate(dot);
    if (n.isEmpty() || n == QLatin1String("C") || n == QLatin1String("POSIX"))
        return AppLocale(QStringLiteral("en"));
    const QStringList parts = n.split(QRegularExpression(QStringLiteral("[-_]")));
    QString script;
    QString country;
    // Parts are told apart by length: four characters make a script; two, or three starting with a
    // digit, make a country, so es_419 keeps 419. Others, such as a longer variant, are skipped.
    // The title case matters, since firstTag() compares the script with Hant exactly.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &p = parts.at(i);
        if (p.size() == 4 && script.isEmpty())
            script = p.left(1).toUpper() + p.mid(1).toLower();
        else if ((p.size() == 2 || (p.size() == 3 && p.at(0).isDigit())) && country.isEmpty())
            country = p.toUpper();
    }
    if (script.isEmpty() && modifier.compare(QLatin1String("latin"), Qt::CaseInsensitive) == 0)
        script = QStringLiteral("Latn");
    return AppLocale(parts.value(0).toLower(), country, script);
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

// Searches in lower case but returns an unlisted code untouched: IW gives he, while PT stays PT.
// Callers that need lower case apply it to the result.
QString AppLocale::canonicalLanguage(const QString &code)
{
    return retiredLanguages().value(code.toLower(), code);
}

QString AppLocale::canonicalCountry(const QString &code)
{
    return retiredCountries().value(code.toUpper(), code);
}

// Folds the locale to a lookup code without checking that the app supports it. zh_Hant, zh_HK and
// zh_MO give zh_TW, zh_SG gives zh, pt_PT gives pt and de_AT gives de.
QString appLocaleCode(const AppLocale &locale)
{
    const QString language = locale.language().toLower();
    const QString country = locale.country().toUpper();
    if (language == QLatin1String("zh"))
        return isTraditionalChinese(locale.script(), country) ? QStringLiteral("zh_TW") : QStringLiteral("zh");
    if (language == QLatin1String("pt") && country == QLatin1String("BR"))
        return QStringLiteral("pt_BR");
    return language;
}

AppLocale appLocaleFromCode(const QString &code)
{
    QString c = code.trimmed();
    c.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QStringList parts = c.split(QLatin1Char('-'));
    // Splitting a blank string still yields one empty part, so it is the second test that catches
    // blank input.
    if (parts.isEmpty() || parts.first().isEmpty())
        return AppLocale(QStringLiteral("en"));
    const QString language = AppLocale::canonicalLanguage(parts.first()).toLower();
    QString script;
    QString country;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &p = parts.at(i);
        if (p.size() == 4 && script.isEmpty())
            script = p.toLower();
        else if (p.size() == 2 && country.isEmpty())
            country = AppLocale::canonicalCountry(p).toUpper();
    }
    // The script is dropped once it has been judged: zh-Hant-HK becomes zh with country TW and no
    // script, the same value that zh_TW gives.
    if (language == QLatin1String("zh"))
        return isTraditionalChinese(script, country) ? AppLocale(language, QStringLiteral("TW")) : AppLocale(language);
    if (language == QLatin1String("pt") && country == QLatin1String("BR"))
        return AppLocale(language, country);
    return AppLocale(language);
}

QLocale formattingLocale(const AppLocale &locale)
{
    QString name = locale.language();
    if (locale.hasScript())
        name += QLatin1Char('_') + locale.script();
    if (locale.hasCountry())
        name += QLatin1Char('_') + locale.country();
    return QLocale(name);
}

QString percentText(int percent, const AppLocale &locale)
{
    // The toolkit knows a language's percent sign but not where it goes or how far from the number;
    // the locale data of ICU holds the whole pattern.
    QString name = locale.language();
    if (locale.hasScript())
        name += QLatin1Char('_') + locale.script();
    if (locale.hasCountry())
        name += QLatin1Char('_') + locale.country();
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(icu::Locale(name.toLatin1().constData()), status));
    if (U_FAILURE(status) || !format)
        return formattingLocale(locale).toString(percent) + formattingLocale(locale).percent();
    icu::UnicodeString out;
    // The percent pattern multiplies by 100, so 75 is passed as 0.75.
    format->format(double(percent) / 100.0, out);
    // The ICU buffer need not end in a null character, so the length is passed along. QString
    // copies the UTF-16 units, so the result outlives out.
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

QString decimalText(double value, int decimals, const AppLocale &locale)
{
    QLocale numbers = formattingLocale(locale);
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    return numbers.toString(value, 'f', decimals);
}

QString longDateText(const QDate &date, const AppLocale &locale)
{
    const QLocale qlocale = formattingLocale(locale);
    // The long form names the weekday too ("dddd, d. MMMM yyyy", "ddddที่ d MMMM yyyy"); lists and
    // sheets show the date alone. A leading weekday goes with what joins it to the first date field
    // ("dddd 'den' d."), a later one with the separators before it.
    QString format = qlocale.dateFormat(QLocale::LongFormat);
    const qsizetype weekday = format.indexOf(QLatin1StringView("dddd"));
    // Skips to the first d, M or y outside quotes. In dddd 'den' d. MMMM yyyy the quoted d is
    // passed over and the scan stops at index 11, leaving d. MMMM yyyy; without the quote test it
    // would stop inside den.
    if (weekday == 0) {
        qsizetype end = 4;
        bool quoted = false;
        for (; end < format.size(); ++end) {
            const QChar c = format.at(end);
            if (c == QLatin1Char('\''))
                quoted = !quoted;
            else if (!quoted && (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')))
                break;
        }
        format.remove(0, end);
    } else if (weekday > 0) {
        // Steps back over spaces and commas, including the Arabic comma U+060C. In d MMMM yyyy,
        // dddd the weekday is at 13 and start moves to 11, so 6 characters are removed.
        qsizetype start = weekday;
        while (start > 0 && (format.at(start - 1).isSpace() || format.at(start - 1) == QLatin1Char(',') || format.at(start - 1) == QChar(0x060C)))
            --start;
        format.remove(start, weekday + 4 - start);
    }
    return qlocale.toString(date, format.trimmed());
}

AppLocale normalizeAppLocale(const AppLocale &locale) { return appLocaleFromCode(appLocaleCode(locale)); }

AppLocale deviceLocale()
{
    // The environment holds the codes as the user set them; QLocale::system() would already have
    // rewritten them.
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first non-empty variable decides, in the POSIX order of precedence. LC_ALL=C
        // therefore ends the search with English, even if LANG names another language.
        const QString value = qEnvironmentVariable(var);
        if (!value.isEmpty())
            return AppLocale::fromSystemName(value);
    }
    const QStringList ui = QLocale::system().uiLanguages();
    return AppLocale::fromSystemName(ui.isEmpty() ? QLocale::system().name() : ui.first());
}

const QList<AppLocale> &supportedLocales()
{
    // The order carries meaning: resolveSupportedLocale() falls back to the first entry, so en has
    // to stay in front.
    static const QList<AppLocale> list = [] {
        QList<AppLocale> l;
        const char *codes[] = {"en", "ar", "hi", "ur", "bn", "tl", "fa", "ne", "si", "ta", "es", "fr",
                               "de", "ja", "ko", "pt", "pt_BR", "zh", "zh_TW", "ru", "it", "nl", "tr", "vi",
                               "pl", "sv", "el", "cs", "da", "fi", "hu", "id", "no", "th", "he", "ms"};
        for (const char *c : codes) {
            const QStringList p = QString::fromLatin1(c).split(QLatin1Char('_'));
            l << AppLocale(p.at(0), p.value(1));
        }
        return l;
    }();
    return list;
}

// Goes from the exact pair to the bare language: pt_BR finds its own entry, pt_AO finds pt, and an
// unlisted language ends at en. The script is not looked at, so zh_Hant_HK gives zh, whereas
// passed through normalizeAppLocale() first it gives zh_TW.
AppLocale resolveSupportedLocale(const AppLocale &locale)
{
    const QString language = locale.language().toLower();
    const QString country = locale.country().toUpper();
    const auto &list = supportedLocales();
    if (!country.isEmpty()) {
        for (const AppLocale &l : list)
            if (l.language() == language && l.country() == country)
                return l;
    }
    for (const AppLocale &l : list)
        if (l.language() == language && !l.hasCountry())
            return l;
    for (const AppLocale &l : list)
        if (l.language() == language)
            return l;
    return list.first();
}

AppLocaleSource &AppLocaleSource::instance()
{
    static AppLocaleSource source;
    return source;
}

// The new locale is stored before the signal, so a slot that calls currentLocale() already reads
// it. An equal value emits nothing; equality covers the script, so zh_TW and zh_Hant_TW count as
// different.
void AppLocaleSource::setLocale(const AppLocale &locale)
{
    if (locale == m_locale)
        return;
    m_locale = locale;
    emit localeChanged();
}

} // namespace corvane::i18n
