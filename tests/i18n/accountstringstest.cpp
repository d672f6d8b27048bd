#include "fixture.h"
#include "i18n/accountstrings.h"
#include "testlocale.h"

using namespace corvane::i18n;
using namespace corvane::i18n::testing;
using namespace Qt::StringLiterals;

class AccountStringsTest : public QObject
{
    Q_OBJECT
private slots:
    void commonChain_data();
    void commonChain();
    void faqChain_data();
    void faqChain();
    void helpTextsAreTrueOnTheDesktop_data();
    void helpTextsAreTrueOnTheDesktop();
    void searchEngineChain_data();
    void searchEngineChain();
    void accountChain_data();
    void accountChain();
    void accountPlaceholders();
    void placeholderFilling();
    void settingsSearchChain_data();
    void settingsSearchChain();
    void settingsSearchMalformedRows();
};

void AccountStringsTest::commonChain_data()
{
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("tag");
    for (const char *catalog : {"payment_methods", "mcp", "site_settings", "data_transfer"}) {
        const auto row = [&](const char *name, const AppLocale &locale, const char *tag) {
            QTest::addRow("%s: %s", catalog, name) << s(catalog) << locale << s(tag);
        };
        row("pt_BR", loc("pt", "BR"), "pt_BR");
        row("pt_PT", loc("pt", "PT"), "pt");
        row("pt", loc("pt"), "pt");
        row("zh_TW", loc("zh", "TW"), "zh_TW");
        row("zh_CN", loc("zh", "CN"), "zh");
        row("zh_HK", loc("zh", "HK"), "zh");
        row("zh Hant no country", loc("zh", "", "Hant"), "zh");
        row("en_US", loc("en", "US"), "en");
        row("empty country", loc("de", ""), "de");
        row("iw_IL", loc("iw", "IL"), "he");
        row("in", loc("in"), "id");
        row("nb", loc("nb", "NO"), "en");
        row("fil", loc("fil"), "en");
        row("uk", loc("uk"), "en");
    }
}

void AccountStringsTest::commonChain()
{
    QFETCH(QString, catalog);
    QFETCH(AppLocale, locale);
    QFETCH(QString, tag);
    LocaleTable table = markedTable(catalog, s("main"));
    const QString key = requiredKeys(catalog, s("main"), s("en")).first();
    QCOMPARE(commonLookup(table, locale, key), mark(tag, key));
    QCOMPARE(commonLookup(table, locale, s("bm_title")), s("bm_title"));
    table[s("pt_BR")].remove(key);
    QCOMPARE(commonLookup(table, loc("pt", "BR"), key), mark(s("pt"), key));
}

void AccountStringsTest::faqChain_data()
{
    addChainColumns();
    const QString k = s("help_center_title"), q = s("faq_question_what_is_corvane");
    QTest::addRow("pt_BR") << loc("pt", "BR") << k << mark(s("pt_BR"), k);
    QTest::addRow("pt_PT") << loc("pt", "PT") << k << mark(s("pt"), k);
    QTest::addRow("zh_TW") << loc("zh", "TW") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh_CN") << loc("zh", "CN") << k << mark(s("zh"), k);
    QTest::addRow("zh script only") << loc("zh", "", "Hant") << k << mark(s("zh"), k);
    QTest::addRow("en_US") << loc("en", "US") << k << mark(s("en"), k);
    QTest::addRow("empty country") << loc("de", "") << k << mark(s("de"), k);
    QTest::addRow("iw") << loc("iw") << k << mark(s("he"), k);
    QTest::addRow("uk shows keys") << loc("uk") << k << k;
    QTest::addRow("it header") << loc("it") << k << mark(s("it"), k);
    QTest::addRow("it FAQ entry shows its key") << loc("it") << q << q;
    QTest::addRow("de FAQ entry") << loc("de") << q << mark(s("de"), q);
    QTest::addRow("unknown in en") << loc("en") << s("nope") << s("nope");
}

void AccountStringsTest::faqChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(FAQStrings::lookup(markedTable(s("faq"), s("main")), locale, key), expected);
    QCOMPARE(FAQStrings::getForLocale(loc("en"), s("faq_tab")), s("FAQ"));
    QCOMPARE(FAQStrings::getForLocale(loc("fr"), s("faq_tab")), s("FAQ"));
    QCOMPARE(FAQStrings::getForLocale(loc("tl"), s("ai_assistant_tab")), s("AI Assistant"));
    QVERIFY(FAQStrings::getForLocale(loc("en"), s("chat_contact_support")).contains(data::supportEmail()));
    QVERIFY(FAQStrings::getForLocale(loc("en"), s("chat_share_app")).endsWith(data::productUrl()));
}

// The help centre speaks of this desktop program: no phone stores, no forced closing of an app, no
// phone system colours, no gallery of a device. Each language's words for those must not come back in any of its texts.
void AccountStringsTest::helpTextsAreTrueOnTheDesktop_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("words");
    const auto row = [](const char *locale, QStringList words) {
        words << u"Play Store"_s << u"App Store"_s << u"Android"_s << u"Material You"_s;
        QTest::addRow("%s", locale) << QString::fromLatin1(locale) << words;
    };
    row("ar", {u"إجباريًا"_s, u"معرض جهازك"_s});
    row("bn", {u"জোর করে"_s, u"ডিভাইসের গ্যালারি"_s});
    row("cs", {u"vynuťte ukončení"_s});
    row("da", {u"tving corvane"_s});
    row("de", {u"erzwungen"_s, u"Galerie Ihres Geräts"_s});
    row("el", {u"αναγκαστικά"_s});
    row("en", {u"force-close"_s, u"Force‑close"_s, u"device gallery"_s});
    row("es", {u"fuerza el cierre"_s, u"galería del dispositivo"_s});
    row("fa", {u"به‌اجبار"_s, u"گالری دستگاه"_s});
    row("fi", {u"pakota corvane"_s});
    row("fr", {u"forcez l'arrêt"_s, u"galerie de l'appareil"_s});
    row("he", {u"בכוח"_s});
    row("hi", {u"ज़बरदस्ती"_s, u"डिवाइस की गैलरी"_s});
    row("hu", {u"kényszerítse"_s});
    row("id", {u"paksa tutup"_s});
    row("it", {u"forza la chiusura"_s});
    row("ja", {u"強制終了"_s, u"デバイスのギャラリー"_s});
    row("ko", {u"강제 종료"_s, u"기기 갤러리"_s});
    row("ms", {u"paksa tutup"_s});
    row("ne", {u"जबरजस्ती"_s, u"डिभाइसको ग्यालरी"_s});
    row("nl", {u"forceer"_s});
    row("no", {u"tving corvane"_s});
    row("pl", {u"wymuś zamknięcie"_s});
    row("pt", {u"force o fecho"_s, u"galeria do dispositivo"_s});
    row("pt_BR", {u"force o fechamento"_s, u"galeria do aparelho"_s});
    row("ru", {u"принудительно"_s, u"галерею устройства"_s});
    row("si", {u"බලෙන්"_s, u"උපාංගයේ ගැලරිය"_s});
    row("sv", {u"tvångsavsluta"_s});
    row("ta", {u"வலுக்கட்டாயமாக"_s, u"சாதன கேலரி"_s});
    row("th", {u"บังคับปิด"_s});
    row("tl", {u"force close"_s, u"gallery ng device"_s});
    row("tr", {u"zorla kapat"_s});
    row("ur", {u"زبردستی"_s, u"آلے کی گیلری"_s});
    row("vi", {u"buộc đóng"_s});
    row("zh", {u"强制关闭"_s, u"设备图库"_s});
    row("zh_TW", {u"強制關閉"_s, u"裝置的媒體庫"_s});
}

void AccountStringsTest::helpTextsAreTrueOnTheDesktop()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, words);
    const LocaleTable &table = FAQStrings::table();
    QVERIFY2(table.contains(locale), qPrintable(locale));
    const QHash<QString, QString> &texts = table[locale];
    QVERIFY(texts.contains(u"chat_problem"_s));
    QStringList found;
    for (auto t = texts.cbegin(); t != texts.cend(); ++t)
        for (const QString &word : words)
            if (t.value().contains(word, Qt::CaseInsensitive))
                found << t.key() + u": "_s + word;
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u"; "_s)));
}

void AccountStringsTest::searchEngineChain_data()
{
    addChainColumns();
    const QString k = s("add_engine");
    QTest::addRow("pt_BR reads English") << loc("pt", "BR") << k << mark(s("en"), k);
    QTest::addRow("pt") << loc("pt") << k << mark(s("pt"), k);
    QTest::addRow("zh_TW") << loc("zh", "TW") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh") << loc("zh") << k << mark(s("zh"), k);
    QTest::addRow("de_AT whole tag missing") << loc("de", "AT") << k << mark(s("en"), k);
    QTest::addRow("zh Hant whole tag") << loc("zh", "", "Hant") << k << mark(s("en"), k);
    QTest::addRow("unknown") << loc("de") << s("nope") << s("nope");
}

void AccountStringsTest::searchEngineChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(SearchEngineStrings::lookup(markedTable(s("search_engine"), s("main")), locale, key), expected);
    QCOMPARE(SearchEngineStrings::getForLocale(loc("tl"), s("choose_engine")), s("Search Engine"));
    QVERIFY(SearchEngineStrings::getForLocale(loc("ja"), s("engine_url_hint")).contains(s("%s")));
}

void AccountStringsTest::accountChain_data()
{
    QTest::addColumn<bool>("ios");
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("tag");
    const auto both = [](const char *name, const AppLocale &locale, const char *tag, const char *iosTag) {
        QTest::addRow("account: %s", name) << false << locale << s(tag);
        QTest::addRow("ios: %s", name) << true << locale << s(iosTag);
    };
    both("en_GB", loc("en", "GB"), "en", "en");
    both("pt_BR", loc("pt", "BR"), "pt_BR", "pt_BR");
    both("pt_PT", loc("pt", "PT"), "pt", "pt");
    both("zh_TW", loc("zh", "TW"), "zh_TW", "zh_TW");
    both("zh Hant", loc("zh", "", "Hant"), "zh_TW", "zh_TW");
    both("zh Hant HK", loc("zh", "HK", "Hant"), "zh_TW", "zh_TW");
    both("zh Hant MO", loc("zh", "MO", "Hant"), "zh_TW", "zh_TW");
    both("zh_CN", loc("zh", "CN"), "zh", "zh");
    both("zh_HK without script", loc("zh", "HK"), "zh", "zh");
    both("zh other script", loc("zh", "", "Hans"), "zh", "zh");
    both("fr_CA", loc("fr", "CA"), "fr", "fr");
    both("iw", loc("iw"), "he", "he");
    both("in", loc("in"), "id", "id");
    both("nb_NO", loc("nb", "NO"), "en", "nb");
    both("no", loc("no"), "no", "en");
    both("uk", loc("uk"), "en", "uk");
    both("ur", loc("ur"), "ur", "en");
    both("tl", loc("tl"), "tl", "en");
    both("sw", loc("sw"), "en", "en");
}

void AccountStringsTest::accountChain()
{
    QFETCH(bool, ios);
    QFETCH(AppLocale, locale);
    QFETCH(QString, tag);
    if (ios) {
        const QString key = s("account_delete_data_label");
        QCOMPARE(IosAccountStrings::lookup(markedTable(s("ios_account"), s("main")), locale, key), mark(tag, key));
        QCOMPARE(IosAccountStrings::lookup(markedTable(s("ios_account"), s("main")), locale, s("nope")), s("nope"));
    } else {
        const QString key = s("account_title");
        QCOMPARE(AccountStrings::lookup(markedTable(s("account"), s("main")), locale, key), mark(tag, key));
        QCOMPARE(AccountStrings::lookup(markedTable(s("account"), s("main")), locale, s("nope")), s("nope"));
    }
}

void AccountStringsTest::accountPlaceholders()
{
    const LocaleTable table = markedTable(s("account"), s("main"));
    // pt_BR lacks the detected-account keys and reads them from pt, not English.
    QCOMPARE(AccountStrings::lookup(table, loc("pt", "BR"), s("account_observed_section")), mark(s("pt"), s("account_observed_section")));
    const AppLocale en = loc("en");
    QCOMPARE(AccountStrings::getForLocale(en, s("account_last_synced"), {{s("time"), s("3:07 PM")}}), s("Last synced 3:07 PM"));
    QCOMPARE(AccountStrings::getForLocale(en, s("account_last_synced")), s("Last synced {time}"));
    QCOMPARE(AccountStrings::getForLocale(en, s("account_last_synced"), {{s("time"), QString()}}), s("Last synced "));
    QCOMPARE(AccountStrings::getForLocale(en, s("account_last_synced"), {{s("other"), s("x")}}), s("Last synced {time}"));
    QCOMPARE(AccountStrings::getForLocale(en, s("account_observed_last_seen")), s("Last seen on {host}"));
}

void AccountStringsTest::placeholderFilling()
{
    const AppLocale en = loc("en");
    const QString reachable = McpStrings::getForLocale(en, s("mcp_reachable"), {{s("count"), s("3")}});
    QVERIFY(reachable.contains(s("3 tools")));
    QCOMPARE(McpStrings::getForLocale(en, s("mcp_unreachable")), s("Unreachable: {error}"));
    const QString failed = McpStrings::getForLocale(en, s("mcp_call_failed"), {{s("tool"), s("t{error}")}, {s("error"), s("E$\\")}});
    QVERIFY(!failed.contains(s("{error}")) && failed.contains(s("tE$\\")));
    QCOMPARE(McpStrings::getForLocale(en, s("mcp_misspelt_{count}"), {{s("count"), s("1")}}), s("mcp_misspelt_1"));
    for (const QString &tag : coverageLocales(s("mcp"), s("main")))
        QCOMPARE(McpStrings::getForLocale(AppLocale::fromTag(tag), s("mcp_field_url_hint")), s("https://example.com/mcp"));

    const QString result = DataTransferStrings::getForLocale(
        en, s("dt_import_result"), {{s("added"), s("2")}, {s("updated"), s("0")}, {s("skipped"), s("1")}});
    QVERIFY(!result.contains(QLatin1Char('{')));
    const QString chained = DataTransferStrings::getForLocale(
        en, s("dt_import_result"), {{s("added"), s("{skipped}")}, {s("updated"), s("0")}, {s("skipped"), s("7")}});
    QCOMPARE(chained.count(s("7")), 2);
    QCOMPARE(DataTransferStrings::getForLocale(en, s("dt_saved_to")), s("Saved to {path}"));
    QCOMPARE(DataTransferStrings::getForLocale(en, s("bm_title")), s("bm_title"));
    QCOMPARE(DataTransferStrings::getForLocale(en, s("x_{n}"), {{s("n"), s("3")}}), s("x_3"));
    QVERIFY(DataTransferStrings::getForLocale(en, s("dt_backup_restored"), {{s("parts"), s("Passwords, Settings")}})
                .startsWith(s("Backup restored: Passwords, Settings")));

    QVERIFY(SiteSettingsStrings::getForLocale(en, s("site_time_minutes_ago")).contains(s("{count}")));
    QVERIFY(PaymentMethodsStrings::getForLocale(loc("ko"), s("pm_confirm_remove_body")).contains(s("{label}")));
    for (const QString &tag : coverageLocales(s("payment_methods"), s("main")))
        QCOMPARE(PaymentMethodsStrings::getForLocale(AppLocale::fromTag(tag), s("pm_number_hint")), s("1234 5678 9012 3456"));
}

void AccountStringsTest::settingsSearchChain_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("tag");
    QTest::addRow("pt_BR") << loc("pt", "BR") << s("pt_BR");
    QTest::addRow("pt_PT") << loc("pt", "PT") << s("pt");
    QTest::addRow("zh_TW") << loc("zh", "TW") << s("zh_TW");
    QTest::addRow("zh_CN") << loc("zh", "CN") << s("zh");
    QTest::addRow("zh Hant") << loc("zh", "", "Hant") << s("zh");
    QTest::addRow("empty country") << loc("de", "") << s("de");
    QTest::addRow("iw") << loc("iw") << s("he");
    QTest::addRow("in") << loc("in") << s("id");
    QTest::addRow("nb") << loc("nb") << s("en");
    QTest::addRow("fil") << loc("fil") << s("en");
}

void AccountStringsTest::settingsSearchChain()
{
    QFETCH(AppLocale, locale);
    QFETCH(QString, tag);
    const JoinedTable table = markedJoined(s("settings_search"), s("main"));
    QCOMPARE(SettingsSearchStrings::localeKey(table, locale), tag);
    QCOMPARE(SettingsSearchStrings::lookup(table, locale, s("clear")), mark(tag, s("clear")));
    QCOMPARE(SettingsSearchStrings::lookup(table, locale, s("hints")), s("hints"));
}

void AccountStringsTest::settingsSearchMalformedRows()
{
    JoinedTable table = markedJoined(s("settings_search"), s("main"));
    table.rows[s("de")] = table.rows.value(s("de")) + s("|extra");
    table.rows[s("fr")] = s("fr:hint||fr:empty");
    table.rows[s("ja")] = s("ja:hint|ja:clear");
    QCOMPARE(SettingsSearchStrings::lookup(table, loc("de"), s("hint")), mark(s("en"), s("hint")));
    QCOMPARE(SettingsSearchStrings::lookup(table, loc("ja"), s("hint")), mark(s("en"), s("hint")));
    QCOMPARE(SettingsSearchStrings::lookup(table, loc("fr"), s("clear")), mark(s("en"), s("clear")));
    QCOMPARE(SettingsSearchStrings::lookup(table, loc("fr"), s("empty")), s("fr:empty"));
    QCOMPARE(SettingsSearchStrings::getForLocale(loc("en"), s("hint")), s("Search settings or ask a question"));
}

QTEST_GUILESS_MAIN(AccountStringsTest)
#include "accountstringstest.moc"
