/*
 * Runs table-driven tests on the locale type and on the functions that turn codes into locales and
 * back. Most tests come in pairs: the slot ending in _data fills a table, then Qt Test runs the
 * slot of the same name once per row, fetching the columns by name. The checks lead from rewriting
 * retired subtags, through building and parsing codes, to choosing a supported locale and
 * formatting dates and numbers in it. The unit test also goes through the shared AppLocaleSource,
 * which it sets for each row and then returns to English.
 */
#include "i18n/applocale.h"
#include "i18n/catalogregistry.h"

#include <QScopeGuard>
#include <QTest>

using namespace corvane::i18n;
using namespace Qt::StringLiterals;

class AppLocaleTest : public QObject {
    Q_OBJECT
private slots:
    void retiredSubtags_data();
    void retiredSubtags();
    void code_data();
    void code();
    void fromCode_data();
    void fromCode();
    void normalizeDropsCountry();
    void systemNamesKeepCodes();
    void resolvesSupported_data();
    void resolvesSupported();
    void datesReadAsTheLanguageWritesThem_data();
    void datesReadAsTheLanguageWritesThem();
    void numbersBeforeUnits_data();
    void numbersBeforeUnits();
};

// The registry's deprecated subtags, in any case, give their preferred values; other codes stay as
// they were given.
void AppLocaleTest::retiredSubtags_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("canonicalLanguage");
    QTest::addColumn<QString>("canonicalCountry");
    QTest::addColumn<QString>("code");
    QTest::addRow("iw") << u"iw"_s << u""_s << u"he"_s << u""_s << u"he"_s;
    QTest::addRow("IW") << u"IW"_s << u""_s << u"he"_s << u""_s << u"he"_s;
    QTest::addRow("Iw") << u"Iw"_s << u""_s << u"he"_s << u""_s << u"he"_s;
    // Language and country are rewritten separately: IN becomes id, while ID is a current country
    // and stays. The code is then plain id, since it leaves this country out.
    QTest::addRow("in") << u"IN"_s << u"ID"_s << u"id"_s << u"ID"_s << u"id"_s;
    QTest::addRow("ji") << u"ji"_s << u""_s << u"yi"_s << u""_s << u"yi"_s;
    QTest::addRow("jw") << u"Jw"_s << u""_s << u"jv"_s << u""_s << u"jv"_s;
    QTest::addRow("mo") << u"MO"_s << u""_s << u"ro"_s << u""_s << u"ro"_s;
    QTest::addRow("ppr is replaced by lcq") << u"ppr"_s << u""_s << u"lcq"_s << u""_s << u"lcq"_s;
    QTest::addRow("PPR") << u"PPR"_s << u""_s << u"lcq"_s << u""_s << u"lcq"_s;
    QTest::addRow("lcq is current") << u"lcq"_s << u""_s << u"lcq"_s << u""_s << u"lcq"_s;
    QTest::addRow("drw") << u"DRW"_s << u""_s << u"prs"_s << u""_s << u"prs"_s;
    QTest::addRow("yuu") << u"yuu"_s << u""_s << u"yug"_s << u""_s << u"yug"_s;
    // From here on it is the country that is retired. BU becomes MM in the stored country, yet the
    // code stays my, so a wrong country would show in the country checks and not in the code.
    QTest::addRow("BU") << u"my"_s << u"BU"_s << u"my"_s << u"MM"_s << u"my"_s;
    QTest::addRow("dd") << u"de"_s << u"dd"_s << u"de"_s << u"DE"_s << u"de"_s;
    QTest::addRow("Fx") << u"fr"_s << u"Fx"_s << u"fr"_s << u"FR"_s << u"fr"_s;
    QTest::addRow("tp") << u"pt"_s << u"tp"_s << u"pt"_s << u"TL"_s << u"pt"_s;
    QTest::addRow("yd") << u"ar"_s << u"yd"_s << u"ar"_s << u"YE"_s << u"ar"_s;
    QTest::addRow("zr") << u"fr"_s << u"zr"_s << u"fr"_s << u"CD"_s << u"fr"_s;
    // Current subtags are stored with the case they came in, so folding to pt_BR happens when the
    // code is built, not in the constructor.
    QTest::addRow("others keep their case") << u"PT"_s << u"br"_s << u"PT"_s << u"br"_s << u"pt_BR"_s;
}

void AppLocaleTest::retiredSubtags()
{
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(QString, canonicalLanguage);
    QFETCH(QString, canonicalCountry);
    QFETCH(QString, code);
    QCOMPARE(AppLocale::canonicalLanguage(language), canonicalLanguage);
    QCOMPARE(AppLocale::canonicalCountry(country), canonicalCountry);
    const AppLocale locale(language, country);
    // The constructor has to apply the same rewriting as the two static functions, so a locale
    // built from iw reports he.
    QCOMPARE(locale.language(), canonicalLanguage);
    QCOMPARE(locale.country(), canonicalCountry);
    QCOMPARE(appLocaleCode(locale), code);
    // With an empty country the joined string ends in an underscore, as in "iw_", so the parser
    // must also accept an empty last part.
    QCOMPARE(appLocaleCode(appLocaleFromCode(language + u'_' + country)), code);
}

void AppLocaleTest::code_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("code");
    QTest::addRow("zh Hant without country") << u"zh"_s << u"Hant"_s << u""_s << u"zh_TW"_s;
    // Hong Kong, Macau and Taiwan lead to zh_TW by country alone, with no script given.
    QTest::addRow("zh HK") << u"zh"_s << u""_s << u"HK"_s << u"zh_TW"_s;
    QTest::addRow("zh MO") << u"zh"_s << u""_s << u"MO"_s << u"zh_TW"_s;
    QTest::addRow("zh TW") << u"zh"_s << u""_s << u"TW"_s << u"zh_TW"_s;
    QTest::addRow("zh CN") << u"zh"_s << u""_s << u"CN"_s << u"zh"_s;
    // The country outranks the script here: Hans would point to Simplified, but TW still gives
    // zh_TW.
    QTest::addRow("zh Hans TW is still Taiwan") << u"zh"_s << u"Hans"_s << u"TW"_s << u"zh_TW"_s;
    QTest::addRow("pt PT") << u"pt"_s << u""_s << u"PT"_s << u"pt"_s;
    QTest::addRow("pt BR") << u"pt"_s << u""_s << u"BR"_s << u"pt_BR"_s;
    QTest::addRow("pt lower-case br") << u"pt"_s << u""_s << u"br"_s << u"pt_BR"_s;
    QTest::addRow("iw is Hebrew") << u"iw"_s << u""_s << u""_s << u"he"_s;
    QTest::addRow("in is Indonesian") << u"in"_s << u""_s << u""_s << u"id"_s;
    // Position decides what two letters stand for: mo as a language is rewritten to ro, while MO
    // as a country, in the row further up, is current and leads to zh_TW.
    QTest::addRow("mo is Romanian") << u"mo"_s << u""_s << u""_s << u"ro"_s;
    QTest::addRow("three-letter replacement") << u"drw"_s << u""_s << u""_s << u"prs"_s;
    QTest::addRow("en GB") << u"en"_s << u""_s << u"GB"_s << u"en"_s;
    QTest::addRow("upper-case language") << u"DE"_s << u""_s << u"AT"_s << u"de"_s;
    QTest::addRow("no stays no") << u"no"_s << u""_s << u""_s << u"no"_s;
    QTest::addRow("sr Latn RS") << u"sr"_s << u"Latn"_s << u"RS"_s << u"sr"_s;
}

void AppLocaleTest::code()
{
    QFETCH(QString, language);
    QFETCH(QString, script);
    QFETCH(QString, country);
    QFETCH(QString, code);
    // The constructor takes language, country, script, but the table's columns run language,
    // script, country. Swapping the last two arguments would pass Hant as a country.
    QCOMPARE(appLocaleCode(AppLocale(language, country, script)), code);
}

void AppLocaleTest::fromCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addRow("pt_BR") << u"pt_BR"_s << u"pt"_s << u"BR"_s;
    // Hyphen and underscore both separate the parts, and the country comes out in upper case
    // whatever case it had.
    QTest::addRow("pt-br") << u"pt-br"_s << u"pt"_s << u"BR"_s;
    QTest::addRow("pt-BR") << u"pt-BR"_s << u"pt"_s << u"BR"_s;
    QTest::addRow("pt") << u"pt"_s << u"pt"_s << u""_s;
    // Parsing also normalizes: Hant and HK are folded into the single country TW, the form that
    // the code zh_TW stands for.
    QTest::addRow("zh-Hant-HK") << u"zh-Hant-HK"_s << u"zh"_s << u"TW"_s;
    QTest::addRow("zh_TW") << u"zh_TW"_s << u"zh"_s << u"TW"_s;
    // A country is kept just where it selects a code of its own. CN leads to plain zh, so it is
    // dropped, as US is for English.
    QTest::addRow("zh_CN") << u"zh_CN"_s << u"zh"_s << u""_s;
    QTest::addRow("en_US") << u"en_US"_s << u"en"_s << u""_s;
    // Empty or blank input is no error; it gives English.
    QTest::addRow("empty") << u""_s << u"en"_s << u""_s;
    QTest::addRow("blanks") << u"   "_s << u"en"_s << u""_s;
    QTest::addRow("sr-Latn-RS") << u"sr-Latn-RS"_s << u"sr"_s << u""_s;
    // Parsing does not check the list of supported locales. That sw has no entry matters later, in
    // resolveSupportedLocale.
    QTest::addRow("unsupported kept") << u"sw"_s << u"sw"_s << u""_s;
    QTest::addRow("no is not rewritten to nb") << u"no"_s << u"no"_s << u""_s;
    QTest::addRow("padded") << u" de_AT "_s << u"de"_s << u""_s;
}

void AppLocaleTest::fromCode()
{
    QFETCH(QString, code);
    QFETCH(QString, language);
    QFETCH(QString, country);
    const AppLocale l = appLocaleFromCode(code);
    QCOMPARE(l.language(), language);
    QCOMPARE(l.country(), country);
    // The script is empty even for zh-Hant-HK, because its meaning has moved into the country by
    // then.
    QCOMPARE(l.script(), QString());
}

void AppLocaleTest::normalizeDropsCountry()
{
    QCOMPARE(normalizeAppLocale(AppLocale(QStringLiteral("de"), QStringLiteral("AT"))),
             AppLocale(QStringLiteral("de")));
    // Two steps meet here: iw is rewritten to he, then IL is dropped because Hebrew has no code by
    // country.
    QCOMPARE(normalizeAppLocale(AppLocale(QStringLiteral("iw"), QStringLiteral("IL"))),
             AppLocale(QStringLiteral("he")));
    QCOMPARE(normalizeAppLocale(AppLocale(QStringLiteral("zh"), {}, QStringLiteral("Hant"))),
             AppLocale(QStringLiteral("zh"), QStringLiteral("TW")));
}

void AppLocaleTest::systemNamesKeepCodes()
{
    // The codes QLocale would rewrite stay as given.
    QCOMPARE(AppLocale::fromSystemName(QStringLiteral("pt")), AppLocale(QStringLiteral("pt")));
    // The encoding after the dot is cut off, but the country stays: unlike appLocaleFromCode, this
    // function does not normalize. The next checks likewise keep HK and Hant apart.
    QCOMPARE(AppLocale::fromSystemName(QStringLiteral("no_NO.UTF-8")), AppLocale(QStringLiteral("no"), QStringLiteral("NO")));
    QCOMPARE(AppLocale::fromSystemName(QStringLiteral("zh_TW")), AppLocale(QStringLiteral("zh"), QStringLiteral("TW")));
    QCOMPARE(AppLocale::fromSystemName(QStringLiteral("zh-Hant-HK")),
             AppLocale(QStringLiteral("zh"), QStringLiteral("HK"), QStringLiteral("Hant")));
    // The C locale names no language, so it is taken as English.
    QCOMPARE(AppLocale::fromSystemName(QStringLiteral("C.UTF-8")), AppLocale(QStringLiteral("en")));
    QCOMPARE(appLocaleCode(AppLocale::fromSystemName(QStringLiteral("pt"))), QStringLiteral("pt"));
}

void AppLocaleTest::resolvesSupported_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("resolved");
    QTest::addRow("sw falls back to English") << u"sw"_s << u"en"_s;
    QTest::addRow("pt_BR has its own entry") << u"pt_BR"_s << u"pt_BR"_s;
    QTest::addRow("zh_TW has its own entry") << u"zh_TW"_s << u"zh_TW"_s;
    QTest::addRow("pt") << u"pt"_s << u"pt"_s;
    QTest::addRow("de") << u"de"_s << u"de"_s;
}

void AppLocaleTest::resolvesSupported()
{
    QFETCH(QString, code);
    QFETCH(QString, resolved);
    // The size is pinned, so adding or removing a supported locale means changing this number too.
    QCOMPARE(supportedLocales().size(), 36);
    // The code goes through all three functions: "sw" parses to sw, resolves to English and is
    // written as "en".
    QCOMPARE(appLocaleCode(resolveSupportedLocale(appLocaleFromCode(code))), resolved);
}

// A date in a list or sheet is written as its language writes one, month named, weekday left out:
// the weekday's joining words go with it ("den" in Danish, "ที่" in Thai).
void AppLocaleTest::datesReadAsTheLanguageWritesThem_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::addRow("English") << QStringLiteral("en") << QStringLiteral("December 5, 2026");
    QTest::addRow("German") << QStringLiteral("de") << QStringLiteral("5. Dezember 2026");
    QTest::addRow("French") << QStringLiteral("fr") << QStringLiteral("5 décembre 2026");
    QTest::addRow("Japanese") << QStringLiteral("ja") << QStringLiteral("2026年12月5日");
    QTest::addRow("Danish") << QStringLiteral("da") << QStringLiteral("5. december 2026");
    QTest::addRow("Thai") << QStringLiteral("th") << QStringLiteral("5 ธันวาคม 2026");
    QTest::addRow("Hungarian") << QStringLiteral("hu") << QStringLiteral("2026. december 5.");
}

void AppLocaleTest::datesReadAsTheLanguageWritesThem()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    // 5 December 2026 is a Saturday, so a format that kept the weekday would fail, and the
    // one-digit day shows that no leading zero is added.
    QCOMPARE(longDateText(QDate(2026, 12, 5), appLocaleFromCode(code)), expected);
}

void AppLocaleTest::numbersBeforeUnits_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");
    QTest::addRow("English MB") << QStringLiteral("en") << QStringLiteral("unit_mb") << 1.5 << 1 << QStringLiteral("1.5") << QStringLiteral("1.5 MB");
    QTest::addRow("German MB") << QStringLiteral("de") << QStringLiteral("unit_mb") << 1.5 << 1 << QStringLiteral("1,5") << QStringLiteral("1,5 MB");
    QTest::addRow("German GB") << QStringLiteral("de") << QStringLiteral("unit_gb") << 1.25 << 2 << QStringLiteral("1,25") << QStringLiteral("1,25 GB");
    // Four digits are enough to show a group separator: with one, German would write 1.023.
    QTest::addRow("German KB without groups") << QStringLiteral("de") << QStringLiteral("unit_kb") << 1023.0 << 0 << QStringLiteral("1023") << QStringLiteral("1023 KB");
    QTest::addRow("German rate") << QStringLiteral("de") << QStringLiteral("unit_kbps") << 128.0 << 0 << QStringLiteral("128") << QStringLiteral("128 kbit/s");
    // Arabic writes its own digits and decimal sign, as its percentages do.
    QTest::addRow("Arabic MB") << QStringLiteral("ar") << QStringLiteral("unit_mb") << 1.5 << 1 << QStringLiteral("\u0661\u066b\u0665")
                               << QStringLiteral("\u200f\u0661\u066b\u0665 \u0645\u064a\u063a\u0627\u0628\u0627\u064a\u062a");
}

void AppLocaleTest::numbersBeforeUnits()
{
    QFETCH(QString, code);
    QFETCH(QString, key);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, number);
    QFETCH(QString, expected);
    // The bare number is checked first, with the locale passed in. For Arabic it lacks the
    // right-to-left mark that the full text starts with, so the mark must be added with the unit.
    QCOMPARE(decimalText(value, decimals, appLocaleFromCode(code)), number);
    // unitText takes no locale and reads the shared one, so it has to be set before the call.
    AppLocaleSource::instance().setLocale(appLocaleFromCode(code));
    // A failing QCOMPARE returns from the function at once; the guard still puts English back, so
    // one bad row cannot change the locale for the tests that follow.
    const auto english = qScopeGuard([] { AppLocaleSource::instance().setLocale(AppLocale(QStringLiteral("en"))); });
    QCOMPARE(unitText(QStringLiteral("downloads"), key, value, decimals), expected);
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(AppLocaleTest)
#include "applocaletest.moc"
