/*
 * Checks which language's text four string helpers return for a locale or code, and what they do
 * when a key is missing. Each data slot fills a table of inputs and expected results, and the test
 * of the same name runs once per row. Chains are compared on tables of marked entries, where the
 * mark names the tag that answered, so no real wording is involved. The tests then compare a few
 * real catalog texts, which pins the wording a user gets.
 */
#include "fixture.h"
#include "i18n/downloadstrings.h"
#include "testlocale.h"

using namespace corvane::i18n;
using namespace corvane::i18n::testing;

// Holds no data of its own, so the slots do not depend on each other's order and can be run
// singly.
class DownloadStringsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its data by the `_data` suffix; renaming one without the other
    // leaves QFETCH without its columns.
    void quickDownloadChain_data();
    void quickDownloadChain();
    void qserverChain_data();
    void qserverChain();
    void notificationCodes_data();
    void notificationCodes();
    void notificationPercent();
    void mediaDetectionToggleChain_data();
    void mediaDetectionToggleChain();
};

void DownloadStringsTest::quickDownloadChain_data()
{
    addChainColumns();
    const QString k = s("button_search");
    QTest::addRow("pt_BR") << loc("pt", "BR") << k << mark(s("pt_BR"), k);
    QTest::addRow("pt_PT") << loc("pt", "PT") << k << mark(s("pt"), k);
    QTest::addRow("pt_AO") << loc("pt", "AO") << k << mark(s("pt"), k);
    QTest::addRow("pt") << loc("pt") << k << mark(s("pt"), k);
    QTest::addRow("zh_TW") << loc("zh", "TW") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh_CN") << loc("zh", "CN") << k << mark(s("zh"), k);
    // Hong Kong gets plain zh, not zh_TW: sharing the language is not enough to reach a regional
    // entry.
    QTest::addRow("zh_HK") << loc("zh", "HK") << k << mark(s("zh"), k);
    QTest::addRow("en_US") << loc("en", "US") << k << mark(s("en"), k);
    QTest::addRow("fr_CA") << loc("fr", "CA") << k << mark(s("fr"), k);
    QTest::addRow("uk English") << loc("uk") << k << mark(s("en"), k);
    // A key found in no language comes back as itself.
    QTest::addRow("unknown") << loc("es") << s("nope") << s("nope");
}

void DownloadStringsTest::quickDownloadChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // Built afresh for each row, since an entry is removed below. The row's own check has to run
    // first: the pt_BR row expects the very entry that is taken out.
    LocaleTable table = markedTable(s("quick_download"), s("main"));
    QCOMPARE(QuickDownloadStrings::lookup(table, locale, key), expected);
    // After a regional tag the lookup goes straight to English, never the bare language.
    table[s("pt_BR")].remove(s("button_search"));
    QCOMPARE(QuickDownloadStrings::lookup(table, loc("pt", "BR"), s("button_search")), mark(s("en"), s("button_search")));
    QCOMPARE(QuickDownloadStrings::getForLocale(loc("pt", "BR"), s("button_search")), s("BUSCAR VÍDEO"));
    QCOMPARE(QuickDownloadStrings::getForLocale(loc("pt", "PT"), s("button_search")), s("PESQUISAR VÍDEO"));
    // The lookup leaves `{}` in the text, so filling in the number is up to the caller.
    QVERIFY(QuickDownloadStrings::getForLocale(loc("en"), s("downloading_text")).endsWith(s("{}%")));
}

void DownloadStringsTest::qserverChain_data()
{
    addChainColumns();
    const QString k = s("maintenance_hint");
    QTest::addRow("zh_TW") << loc("zh", "TW") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh_HK") << loc("zh", "HK") << k << mark(s("zh"), k);
    QTest::addRow("zh_MO") << loc("zh", "MO") << k << mark(s("zh"), k);
    // The script alone does not lead to zh_TW.
    QTest::addRow("zh Hant") << loc("zh", "", "Hant") << k << mark(s("zh"), k);
    QTest::addRow("en_GB") << loc("en", "GB") << k << mark(s("en"), k);
    QTest::addRow("de_AT") << loc("de", "AT") << k << mark(s("de"), k);
    // BR selects a separate entry only together with pt; Spanish in Brazil stays es.
    QTest::addRow("es_BR") << loc("es", "BR") << k << mark(s("es"), k);
    QTest::addRow("nb") << loc("nb") << k << mark(s("en"), k);
    // iw and in are the old ISO codes for Hebrew and Indonesian, and must reach the entries under
    // he and id.
    QTest::addRow("iw") << loc("iw") << k << mark(s("he"), k);
    QTest::addRow("in") << loc("in") << k << mark(s("id"), k);
    QTest::addRow("unknown") << loc("de") << s("nope") << s("nope");
}

void DownloadStringsTest::qserverChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(QServerStrings::lookup(markedKeyTable(s("qserver"), s("main")), locale, key), expected);
    QCOMPARE(QServerStrings::getForLocale(loc("pt", "BR"), s("maintenance_title")), s("Manutenção do Baixador"));
    QCOMPARE(QServerStrings::getForLocale(loc("pt", "PT"), s("maintenance_title")), s("Manutenção do Downloader"));
    QCOMPARE(QServerStrings::getForLocale(loc("pt"), s("maintenance_title")), s("Manutenção do Downloader"));
    // Only the attempt number is passed in; the lookup itself returns the text with its
    // placeholder.
    QCOMPARE(fillPlaceholders(QServerStrings::getForLocale(loc("en"), s("retry_attempt")), {{s("attempt"), s("2")}}),
             s("Attempt 2 of 3 — still trying…"));
}

void DownloadStringsTest::notificationCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("tag");
    QTest::addRow("pt_BR") << s("pt_BR") << s("pt_BR");
    QTest::addRow("zh_TW") << s("zh_TW") << s("zh_TW");
    QTest::addRow("de") << s("de") << s("de");
    // Codes are matched whole here: de_AT falls to English although de has an entry, unlike the
    // locale chains above.
    QTest::addRow("region not cut back") << s("de_AT") << s("en");
    QTest::addRow("hyphen") << s("pt-BR") << s("en");
    QTest::addRow("other case") << s("PT_BR") << s("en");
    QTest::addRow("empty") << QString() << s("en");
}

void DownloadStringsTest::notificationCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, tag);
    QCOMPARE(NotificationStrings::lookup(markedTable(s("notification"), s("main")), code, s("starting")), mark(tag, s("starting")));
    // Compares two lookups instead of a literal, so the title may be reworded as long as both
    // codes still agree.
    QCOMPARE(NotificationStrings::get(s("pt"), s("complete_title")), NotificationStrings::get(s("pt_BR"), s("complete_title")));
}

void DownloadStringsTest::notificationPercent()
{
    QCOMPARE(NotificationStrings::get(s("en"), s("progress"), s("42")), s("Downloading… 42%"));
    // The percent sign belongs to the translation: Arabic has its own, so callers pass the bare
    // number.
    QCOMPARE(NotificationStrings::get(s("ar"), s("progress"), s("42")), s("جارٍ التنزيل… 42٪"));
    // Without a value the placeholder stays visible in the result.
    QCOMPARE(NotificationStrings::get(s("en"), s("progress")), s("Downloading… {pct}%"));
    QCOMPARE(NotificationStrings::get(s("en"), s("starting"), s("3")), s("Starting download…"));
    // Filling comes after the key fallback: the unknown key is returned as text, and its `{pct}`
    // becomes 7.
    QCOMPARE(NotificationStrings::get(s("en"), s("k_{pct}"), s("7")), s("k_7"));
    QCOMPARE(NotificationStrings::get(s("de_AT"), s("complete_title")), s("Download complete"));
}

void DownloadStringsTest::mediaDetectionToggleChain_data()
{
    addChainColumns();
    const QString k = s("save_page_menu_title");
    QTest::addRow("pt_BR") << loc("pt", "BR") << k << mark(s("pt_BR"), k);
    QTest::addRow("pt_PT") << loc("pt", "PT") << k << mark(s("pt"), k);
    QTest::addRow("zh_TW") << loc("zh", "TW") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh_CN Hant") << loc("zh", "CN", "Hant") << k << mark(s("zh"), k);
    QTest::addRow("de_AT") << loc("de", "AT") << k << mark(s("de"), k);
    // An empty region must act like none at all.
    QTest::addRow("empty region") << loc("de", "") << k << mark(s("de"), k);
    QTest::addRow("sw") << loc("sw") << k << mark(s("en"), k);
    QTest::addRow("nb") << loc("nb") << k << mark(s("en"), k);
    QTest::addRow("iw") << loc("iw") << k << mark(s("he"), k);
    QTest::addRow("unknown") << loc("fr") << s("nope") << s("nope");
}

void DownloadStringsTest::mediaDetectionToggleChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The chain is tested on commonLookup directly; the class itself is covered only by the two
    // real texts below.
    QCOMPARE(commonLookup(markedTable(s("media_detection_toggle"), s("main")), locale, key), expected);
    QCOMPARE(MediaDetectionToggleStrings::getForLocale(loc("en"), s("toggle_title")), s("Media Detection"));
    QCOMPARE(MediaDetectionToggleStrings::getForLocale(loc("es", "MX"), s("toggle_title")), s("Descargador Rápido de Medios"));
}

// No GUI application is created. The moc output is included below because the Q_OBJECT class is
// defined in this source and not in a header.
QTEST_GUILESS_MAIN(DownloadStringsTest)
#include "downloadstringstest.moc"
