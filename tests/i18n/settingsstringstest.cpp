/*
 * Checks which table answers a settings text for a given locale and key. The chain cases run
 * SettingsStrings::lookup() over marked tables, where the expected text is built by mark() from a
 * locale and a key, so a wrong answer shows which step of the chain gave it. Other cases go
 * through getForLocale() and get() with the real data, to pin known English texts and properties
 * each translation must have. get() is the one call here that depends on the process-wide current
 * locale.
 */
#include "fixture.h"
#include "i18n/settingsstrings.h"

#include <QTest>

using namespace corvane::i18n;
using namespace corvane::i18n::testing;

namespace {

// The main and overlay tables hold markers, while the aliases are the real ones, so the alias rows
// follow the actual mapping. Returned by value: a test may edit its copy without touching
// another's.
SettingsStrings::Tables markedTables()
{
    return {markedTable(QStringLiteral("settings"), QStringLiteral("main")),
            markedTable(QStringLiteral("settings"), QStringLiteral("overlay")),
            SettingsStrings::tables().aliases};
}

} // namespace

class SettingsStringsTest : public QObject {
    Q_OBJECT
private slots:
    void chain_data();
    void chain();
    void overlayWinsOverLocaleTable();
    void regionalMissFallsToLanguage();
    void customColourSpeaksEachLanguage();
    void couldntReadPrefixBeginsTheText();
    void keyTakenFromTheCurrentLocale();
};

void SettingsStringsTest::chain_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QString title = QStringLiteral("ossel_title");
    const auto row = [&](const char *name, const AppLocale &locale, const QString &key, const QString &expected) {
        QTest::addRow("%s", name) << locale << key << expected;
    };
    // Language and country together are tried first, so pt_BR gets its own text. For pt_PT the
    // country is dropped and pt answers, not the neighbouring pt_BR; zh_HK goes to zh in the same
    // way, and not to zh_TW.
    row("pt_BR reads pt_BR", AppLocale(QStringLiteral("pt"), QStringLiteral("BR")), title, mark(QStringLiteral("pt_BR"), title));
    row("pt_PT reads pt", AppLocale(QStringLiteral("pt"), QStringLiteral("PT")), title, mark(QStringLiteral("pt"), title));
    row("zh_TW reads zh_TW", AppLocale(QStringLiteral("zh"), QStringLiteral("TW")), title, mark(QStringLiteral("zh_TW"), title));
    row("zh_HK reads zh", AppLocale(QStringLiteral("zh"), QStringLiteral("HK")), title, mark(QStringLiteral("zh"), title));
    row("zh Hant without country reads zh", AppLocale(QStringLiteral("zh"), {}, QStringLiteral("Hant")), title, mark(QStringLiteral("zh"), title));
    row("en_GB reads en", AppLocale(QStringLiteral("en"), QStringLiteral("GB")), title, mark(QStringLiteral("en"), title));
    row("en_US reads en", AppLocale(QStringLiteral("en"), QStringLiteral("US")), title, mark(QStringLiteral("en"), title));
    row("uk reads English", AppLocale(QStringLiteral("uk")), title, mark(QStringLiteral("en"), title));
    row("nb reads English", AppLocale(QStringLiteral("nb")), title, mark(QStringLiteral("en"), title));
    row("nb_NO reads English", AppLocale(QStringLiteral("nb"), QStringLiteral("NO")), title, mark(QStringLiteral("en"), title));
    row("fil reads English", AppLocale(QStringLiteral("fil")), title, mark(QStringLiteral("en"), title));
    // iw and in are the older codes for Hebrew and Indonesian. They must reach the texts filed
    // under he and id, also when a country is given, instead of ending at English as an unknown
    // language would.
    row("iw_IL reads he", AppLocale(QStringLiteral("iw"), QStringLiteral("IL")), title, mark(QStringLiteral("he"), title));
    row("in_ID reads id", AppLocale(QStringLiteral("in"), QStringLiteral("ID")), title, mark(QStringLiteral("id"), title));
    row("empty country is no country", AppLocale(QStringLiteral("de"), QString()), title, mark(QStringLiteral("de"), title));
    row("bold text from the overlay", AppLocale(QStringLiteral("de")), QStringLiteral("a11y_bold_text_title"),
        mark(QStringLiteral("de"), QStringLiteral("a11y_bold_text_title")));
    // The overlay has its own English to fall back on, so a language missing there still gets a
    // text rather than the bare key.
    row("overlay English for a language it lacks", AppLocale(QStringLiteral("uk")), QStringLiteral("a11y_bold_text_desc"),
        mark(QStringLiteral("en"), QStringLiteral("a11y_bold_text_desc")));
    row("cobalt translated in Spanish", AppLocale(QStringLiteral("es")), QStringLiteral("theme_color_cobalt"),
        mark(QStringLiteral("es"), QStringLiteral("theme_color_cobalt")));
    row("cobalt translated in German", AppLocale(QStringLiteral("de")), QStringLiteral("theme_color_cobalt"),
        mark(QStringLiteral("de"), QStringLiteral("theme_color_cobalt")));
    row("crimson translated in set B", AppLocale(QStringLiteral("es")), QStringLiteral("theme_color_crimson"),
        mark(QStringLiteral("es"), QStringLiteral("theme_color_crimson")));
    row("custom colour translated in pt_BR", AppLocale(QStringLiteral("pt"), QStringLiteral("BR")), QStringLiteral("theme_color_custom"),
        mark(QStringLiteral("pt_BR"), QStringLiteral("theme_color_custom")));
    // With no text in the chain and no alias, the key itself comes back, so a caller sees share
    // and not an empty string.
    row("unknown key without alias", AppLocale(QStringLiteral("de")), QStringLiteral("share"), QStringLiteral("share"));
    // The alias is followed with the same locale: qa_block_popups is answered by the German text
    // of block_popups, not the English one.
    row("alias answers in the user's locale", AppLocale(QStringLiteral("de")), QStringLiteral("qa_block_popups"),
        mark(QStringLiteral("de"), QStringLiteral("block_popups")));
    // A key that has a text of its own answers with it before aliases are considered.
    row("held alias key never reaches its alias", AppLocale(QStringLiteral("fr")), QStringLiteral("system_web_engine"),
        mark(QStringLiteral("fr"), QStringLiteral("system_web_engine")));
}

void SettingsStringsTest::chain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(SettingsStrings::lookup(markedTables(), locale, key), expected);
}

void SettingsStringsTest::overlayWinsOverLocaleTable()
{
    SettingsStrings::Tables tables = markedTables();
    // mark() names a locale and a key but no table, so a marker could not tell main from overlay.
    // A distinct text in main makes it visible which of the two answered.
    tables.main[QStringLiteral("de")].insert(QStringLiteral("a11y_bold_text_title"), QStringLiteral("from the table"));
    QCOMPARE(SettingsStrings::lookup(tables, AppLocale(QStringLiteral("de")), QStringLiteral("a11y_bold_text_title")),
             mark(QStringLiteral("de"), QStringLiteral("a11y_bold_text_title")));
    // With the real data: the overlay's own text, and its English where it lacks the language.
    QCOMPARE(SettingsStrings::getForLocale(AppLocale(QStringLiteral("ja")), QStringLiteral("a11y_bold_text_title")),
             SettingsStrings::tables().overlay.value(QStringLiteral("ja")).value(QStringLiteral("a11y_bold_text_title")));
    QCOMPARE(SettingsStrings::getForLocale(AppLocale(QStringLiteral("uk")), QStringLiteral("a11y_bold_text_title")),
             QStringLiteral("Bold Text"));
}

void SettingsStringsTest::regionalMissFallsToLanguage()
{
    SettingsStrings::Tables tables = markedTables();
    // Just this key goes; the rest of pt_BR stays. The fallback is therefore decided per key, from
    // pt_BR to pt, and a gap in a regional table does not lead straight to English.
    tables.main[QStringLiteral("pt_BR")].remove(QStringLiteral("ossel_title"));
    QCOMPARE(SettingsStrings::lookup(tables, AppLocale(QStringLiteral("pt"), QStringLiteral("BR")), QStringLiteral("ossel_title")),
             mark(QStringLiteral("pt"), QStringLiteral("ossel_title")));
}

void SettingsStringsTest::customColourSpeaksEachLanguage()
{
    // The colour sheet's texts in each language: its own words, only the assistant's name as it is.
    for (const QString &locale : coverageLocales(QStringLiteral("settings"), QStringLiteral("main"))) {
        const QString text = SettingsStrings::getForLocale(AppLocale::fromTag(locale), QStringLiteral("theme_color_custom"));
        QVERIFY2(text.contains(QStringLiteral("Ossel")), qPrintable(locale + QStringLiteral(": ") + text));
        // English is pinned to its exact text. Each other language must differ from English in all
        // three keys, which catches a translation that is missing and silently falls back.
        if (locale == QLatin1String("en"))
            QCOMPARE(text, QStringLiteral("Custom Ossel colour"));
        else
            for (const char *key : {"theme_color_custom", "theme_color_apply", "theme_color_hex"})
                QVERIFY2(SettingsStrings::getForLocale(AppLocale::fromTag(locale), QString::fromLatin1(key))
                             != SettingsStrings::getForLocale(AppLocale(QStringLiteral("en")), QString::fromLatin1(key)),
                         qPrintable(locale + QStringLiteral(" shows English for ") + QString::fromLatin1(key)));
    }
    QCOMPARE(SettingsStrings::getForLocale(AppLocale(QStringLiteral("en")), QStringLiteral("qa_block_popups")),
             QStringLiteral("Block Pop-ups"));
    QCOMPARE(SettingsStrings::getForLocale(AppLocale(QStringLiteral("en")), QStringLiteral("share")), QStringLiteral("share"));
}

void SettingsStringsTest::couldntReadPrefixBeginsTheText()
{
    // The assistant recognises its own failed page read by this prefix, in every locale.
    for (const QString &locale : coverageLocales(QStringLiteral("settings"), QStringLiteral("main"))) {
        const AppLocale l = AppLocale::fromTag(locale);
        // Both texts are looked up in the same locale, so a translation that rewords one must keep
        // the other in step.
        const QString prefix = SettingsStrings::getForLocale(l, QStringLiteral("ossel_couldnt_read_prefix"));
        QVERIFY2(SettingsStrings::getForLocale(l, QStringLiteral("ossel_couldnt_read")).startsWith(prefix), qPrintable(locale));
    }
}

void SettingsStringsTest::keyTakenFromTheCurrentLocale()
{
    // get() takes no locale and reads this process-wide one. The other tests pass theirs
    // explicitly, so the value left behind does not affect them.
    AppLocaleSource::instance().setLocale(AppLocale(QStringLiteral("en")));
    QCOMPARE(SettingsStrings::get(QStringLiteral("page_title_settings")), QStringLiteral("Settings"));
    // The text comes back with its placeholder unfilled; putting in the year is left to the
    // caller.
    QCOMPARE(SettingsStrings::get(QStringLiteral("copyright")).contains(QStringLiteral("{year}")), true);
}

QTEST_GUILESS_MAIN(SettingsStringsTest)
#include "settingsstringstest.moc"
