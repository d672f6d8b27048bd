/*
 * Checks which language's text is shown when the wanted one is missing, how placeholders are
 * filled, and that shipped texts suit a desktop program. The fallback tests look keys up in marked
 * tables, where a text names its own tag and key, so a result tells which table answered. The
 * chains differ on purpose: some drop the country, one wants the whole tag, one heeds the script,
 * and one shows the bare key where others turn to English. The getForLocale() calls read the
 * shipped texts, so rewording those may need a change here.
 */
#include "fixture.h"
#include "i18n/accountstrings.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/settingsstrings.h"
#include "testlocale.h"

using namespace corvane::i18n;
using namespace corvane::i18n::testing;
using namespace Qt::StringLiterals;

class AccountStringsTest : public QObject {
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
        // The catalog goes into the row name because the same fourteen locales are added for each
        // of four catalogs. Without it the 56 rows would share names and a failure would not tell
        // which catalog broke.
        const auto row = [&](const char *name, const AppLocale &locale, const char *tag) {
            QTest::addRow("%s: %s", catalog, name) << s(catalog) << locale << s(tag);
        };
        row("pt_BR", loc("pt", "BR"), "pt_BR");
        // The country is dropped only when the full tag has no table: pt_BR is found as it stands,
        // while pt_PT is not and goes on to pt.
        row("pt_PT", loc("pt", "PT"), "pt");
        row("pt", loc("pt"), "pt");
        row("zh_TW", loc("zh", "TW"), "zh_TW");
        row("zh_CN", loc("zh", "CN"), "zh");
        row("zh_HK", loc("zh", "HK"), "zh");
        // The script plays no part in this chain, so Hant without a country reads zh.
        // accountChain_data() expects zh_TW for the same locale.
        row("zh Hant no country", loc("zh", "", "Hant"), "zh");
        row("en_US", loc("en", "US"), "en");
        row("empty country", loc("de", ""), "de");
        // iw and in are the old codes for Hebrew and Indonesian and are mapped to he and id before
        // the tables are searched. Here the country is dropped as well.
        row("iw_IL", loc("iw", "IL"), "he");
        row("in", loc("in"), "id");
        // nb is not treated as another name for no; like fil and uk below it ends at English.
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
    // The table is built anew for every row, so the removal further down cannot reach another row.
    LocaleTable table = markedTable(catalog, s("main"));
    // The key comes from the catalog's own required ones, which lets one body serve all four
    // catalogs. first() needs that list to hold at least one key.
    const QString key = requiredKeys(catalog, s("main"), s("en")).first();
    QCOMPARE(commonLookup(table, locale, key), mark(tag, key));
    // None of these catalogs has this key, so the chain runs out and the key itself comes back
    // rather than an empty text.
    QCOMPARE(commonLookup(table, locale, s("bm_title")), s("bm_title"));
    // Fallback goes key by key, not table by table: the pt_BR table is still there, yet the
    // removed text is read from pt. The locale is fixed, so this holds whatever the row's own
    // locale is.
    table[s("pt_BR")].remove(key);
    QCOMPARE(commonLookup(table, loc("pt", "BR"), key), mark(s("pt"), key));
}

void AccountStringsTest::faqChain_data()
{
    addChainColumns();
    // Two keys are needed to tell a missing table from a missing text: the Italian table has the
    // title but not the question, while the German one has both.
    const QString k = s("help_center_title"), q = s("faq_question_what_is_corvane");
    QTest::addRow("pt_BR") << loc("pt", "BR") << k << mark(s("pt_BR"), k);
    QTest::addRow("pt_PT") << loc("pt", "PT") << k << mark(s("pt"), k);
    QTest::addRow("zh_TW") << loc("zh", "TW") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh_CN") << loc("zh", "CN") << k << mark(s("zh"), k);
    QTest::addRow("zh script only") << loc("zh", "", "Hant") << k << mark(s("zh"), k);
    QTest::addRow("en_US") << loc("en", "US") << k << mark(s("en"), k);
    QTest::addRow("empty country") << loc("de", "") << k << mark(s("de"), k);
    QTest::addRow("iw") << loc("iw") << k << mark(s("he"), k);
    // This chain has no step to English. The en_US row shows that English has the title, but a
    // language without a table still gets the key back.
    QTest::addRow("uk shows keys") << loc("uk") << k << k;
    QTest::addRow("it header") << loc("it") << k << mark(s("it"), k);
    // A table that exists but lacks the key does not lead on to another language either, so the
    // user would see the key.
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
    // From here on the shipped catalog is read instead of the marked one. These checks do not
    // depend on the row and simply run again with each.
    QCOMPARE(FAQStrings::getForLocale(loc("en"), s("faq_tab")), s("FAQ"));
    QCOMPARE(FAQStrings::getForLocale(loc("fr"), s("faq_tab")), s("FAQ"));
    QCOMPARE(FAQStrings::getForLocale(loc("tl"), s("ai_assistant_tab")), s("AI Assistant"));
    // The address and the link are taken from the data functions, not written out, so the texts
    // cannot drift away from those constants unnoticed.
    QVERIFY(FAQStrings::getForLocale(loc("en"), s("chat_contact_support")).contains(data::supportEmail()));
    QVERIFY(FAQStrings::getForLocale(loc("en"), s("chat_share_app")).endsWith(data::productUrl()));
}

// The help centre and the cards page speak of this desktop program: no phone stores, no forced closing of an
// app, no phone system colours, no gallery of a device, no home-screen or lock-screen widgets, no fingerprint
// or face unlock (the locked folder opens with its PIN), no storage or photo permission and no phone. Each
// language's words for those must not come back in any of its texts. The assistant's keyword lists are what a
// user may type, not what the program says, and may keep them.
// The second list is what a touch screen asks of its user (a tap, a long press, a swipe), a phone's face or
// fingerprint unlock, its lock screen and app switcher: none of it is in the help centre, the cards page, the
// settings and assistant catalog, the browser's own texts or the other screens' hints, where a mouse clicks,
// right-clicks, drags or clicks and holds.
void AccountStringsTest::helpTextsAreTrueOnTheDesktop_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("touchWords");
    // Both lists arrive by value, so the terms shared by all languages are added to this row's own
    // copies. The biometric stem goes into both because the first list is held against two
    // catalogs only, while the second reaches the others too.
    const auto row = [](const char *locale, QStringList words, QStringList touchWords) {
        words << u"Play Store"_s << u"App Store"_s << u"Android"_s << u"Material You"_s << u"widget"_s << u"biometri"_s;
        touchWords << u"Face ID"_s << u"biometri"_s;
        QTest::addRow("%s", locale) << QString::fromLatin1(locale) << words << touchWords;
    };
    // Right-to-left words may be displayed in a confusing order by an editor, but the search
    // compares characters in stored order. Entries are best changed one whole literal at a time.
    row("ar", {u"إجباريًا"_s, u"معرض جهازك"_s, u"الشاشة الرئيسية"_s, u"شاشة القفل"_s, u"بصمة"_s, u"إذن التخزين"_s, u"هاتف"_s},
        {u"القياسات الحيوية"_s, u"مبدّل التطبيقات"_s, u"مطولًا"_s, u"شاشة القفل"_s});
    row("bn", {u"জোর করে"_s, u"ডিভাইসের গ্যালারি"_s, u"উইজেট"_s, u"হোম স্ক্রিন"_s, u"হোম-স্ক্রিন"_s, u"লক স্ক্রিন"_s, u"বায়োমেট্রিক"_s, u"ফটোর অনুমতি"_s, u"ফোন"_s},
        {u"বায়োমেট্রিক"_s, u"অ্যাপ সুইচার"_s, u"দীর্ঘক্ষণ চেপে"_s, u"ট্যাপ"_s, u"লক স্ক্রিন"_s});
    // A stem such as klepn covers many endings at once. That fails where the changing word stands
    // inside a phrase: "přepínač aplikací" does not match "přepínači aplikací", so each case form
    // is listed.
    row("cs", {u"vynuťte ukončení"_s, u"obrazovky uzamčení"_s, u"telefon"_s},
        {u"biometrick"_s, u"přepínač aplikací"_s, u"přepínači aplikací"_s, u"podržením"_s, u"podržte"_s, u"klepn"_s, u"zamčené obrazovce"_s});
    row("da", {u"tving corvane"_s, u"startskærm"_s, u"låseskærm"_s, u"telefon"_s},
        {u"biometrisk"_s, u"appskifter"_s, u"tryk længe"_s, u"låseskærm"_s});
    // The participle needs its own entry, since "getippt" does not contain "tippen". The search
    // ignores case, so nouns and sentence openings need no second spelling.
    row("de", {u"erzwungen"_s, u"Galerie Ihres Geräts"_s, u"Startbildschirm"_s, u"Sperrbildschirm"_s, u"Speicher / Fotos"_s, u"Telefon"_s},
        {u"biometrisch"_s, u"App-Umschalter"_s, u"gedrückt"_s, u"tippen"_s, u"getippt"_s, u"Sperrbildschirm"_s});
    row("el", {u"αναγκαστικά"_s, u"αρχικής οθόνης"_s, u"οθόνη κλειδώματος"_s, u"βιομετρικ"_s, u"τηλέφων"_s},
        {u"βιομετρικ"_s, u"εναλλαγή εφαρμογών"_s, u"παρατεταμένα"_s, u"οθόνη κλειδώματος"_s});
    // An ordinary hyphen, a non-breaking hyphen and a space are different characters to the
    // search, hence the near-identical entries. "tap" is listed with the space, comma or full stop
    // after it, because the bare word would also match "tape".
    row("en", {u"force-close"_s, u"Force‑close"_s, u"device gallery"_s, u"home screen"_s, u"home-screen"_s, u"home‑screen"_s, u"lock screen"_s, u"lock-screen"_s, u"fingerprint"_s, u"Photos permission"_s, u"phone"_s},
        {u"biometric"_s, u"app switcher"_s, u"long-press"_s, u"long press"_s, u"long‑press"_s, u"long-pressing"_s, u"tap "_s, u"tap,"_s, u"tap."_s, u"tapping"_s, u"lock screen"_s, u"lock-screen"_s, u"swipe"_s});
    // Accents are not ignored: "biometría" is not caught by the shared stem biometri, nor "tócalo"
    // by "toca ". The space after "toca" keeps it from matching the start of longer words.
    row("es", {u"fuerza el cierre"_s, u"galería del dispositivo"_s, u"pantalla de inicio"_s, u"pantalla de bloqueo"_s, u"biometría"_s, u"Almacenamiento / Fotos"_s, u"teléfono"_s},
        {u"biometría"_s, u"selector de apps"_s, u"mantén presionado"_s, u"toca "_s, u"tócalo"_s, u"tocas"_s, u"tocaste"_s, u"pantalla de bloqueo"_s});
    row("fa", {u"به‌اجبار"_s, u"گالری دستگاه"_s, u"ابزارک"_s, u"صفحهٔ قفل"_s, u"زیست‌سنجی"_s, u"فضای ذخیره‌سازی / عکس‌ها"_s, u"تلفن"_s},
        {u"زیست‌سنجی"_s, u"تعویض‌گر برنامه"_s, u"لمس طولانی"_s, u"ضربه بزنید"_s, u"صفحه قفل"_s, u"صفحهٔ قفل"_s});
    row("fi", {u"pakota corvane"_s, u"aloitusnäytö"_s, u"lukitusnäytö"_s, u"biometriikka"_s, u"puhelim"_s},
        {u"biometri"_s, u"sovellusvaihtim"_s, u"pitkään"_s, u"napauta"_s, u"lukitusnäytö"_s});
    row("fr", {u"forcez l'arrêt"_s, u"galerie de l'appareil"_s, u"écran d'accueil"_s, u"écran de verrouillage"_s, u"biométrie"_s, u"Stockage / Photos"_s, u"téléphone"_s},
        {u"biométrie"_s, u"sélecteur d'applications"_s, u"appuyez longuement"_s, u"touchez"_s, u"appuyez pour"_s, u"écran de verrouillage"_s, u"balayez"_s});
    row("he", {u"בכוח"_s, u"ווידג׳ט"_s, u"מסך הבית"_s, u"מסך הנעילה"_s, u"ביומטרי"_s, u"טלפון"_s},
        {u"ביומטרי"_s, u"מחליף האפליקציות"_s, u"לחיצה ארוכה"_s, u"להקיש"_s, u"הקשה על"_s, u"מקישים"_s, u"מסך הנעילה"_s});
    row("hi", {u"ज़बरदस्ती"_s, u"डिवाइस की गैलरी"_s, u"विजेट"_s, u"होम स्क्रीन"_s, u"होम-स्क्रीन"_s, u"लॉक स्क्रीन"_s, u"बायोमेट्रिक"_s, u"फ़ोटो की अनुमति"_s, u"फ़ोन"_s},
        {u"बायोमेट्रिक"_s, u"ऐप स्विचर"_s, u"देर तक दबा"_s, u"टैप"_s, u"लॉक स्क्रीन"_s, u"लॉक-स्क्रीन"_s});
    row("hu", {u"kényszerítse"_s, u"kezdőképernyő"_s, u"lezárási képernyő"_s, u"biometrikus"_s, u"telefon"_s},
        {u"biometrikus"_s, u"alkalmazásváltó"_s, u"lenyomva"_s, u"koppint"_s, u"lezárási képernyő"_s});
    row("id", {u"paksa tutup"_s, u"layar utama"_s, u"layar kunci"_s, u"ponsel"_s},
        {u"biometrik"_s, u"pengalih aplikasi"_s, u"tekan lama"_s, u"ketuk"_s, u"layar kunci"_s});
    // "tieni premut" stops before the ending and so covers premuto and premuta alike, while the
    // forms of toccare differ too early for one safe stem and are listed singly.
    row("it", {u"forza la chiusura"_s, u"schermata Home"_s, u"schermata di blocco"_s, u"telefono"_s},
        {u"biometria"_s, u"selettore delle app"_s, u"tieni premut"_s, u"tocca "_s, u"tocchi"_s, u"toccato"_s, u"schermata di blocco"_s});
    row("ja", {u"強制終了"_s, u"デバイスのギャラリー"_s, u"ウィジェット"_s, u"ホーム画面"_s, u"ロック画面"_s, u"生体認証"_s, u"写真へのアクセス"_s, u"スマートフォン"_s},
        {u"生体認証"_s, u"アプリスイッチャー"_s, u"長押し"_s, u"タップ"_s, u"ロック画面"_s, u"スワイプ"_s});
    row("ko", {u"강제 종료"_s, u"기기 갤러리"_s, u"위젯"_s, u"홈 화면"_s, u"잠금 화면"_s, u"생체 인식"_s, u"사진 권한"_s, u"휴대전화"_s},
        {u"생체 인증"_s, u"앱 전환기"_s, u"길게 누르"_s, u"탭하"_s, u"탭한"_s, u"잠금 화면"_s});
    row("ms", {u"paksa tutup"_s, u"skrin utama"_s, u"skrin kunci"_s, u"telefon"_s},
        {u"biometrik"_s, u"penukar apl"_s, u"tekan lama"_s, u"ketik "_s, u"skrin kunci"_s});
    row("ne", {u"जबरजस्ती"_s, u"डिभाइसको ग्यालरी"_s, u"विजेट"_s, u"होम स्क्रिन"_s, u"होम-स्क्रिन"_s, u"लक स्क्रिन"_s, u"बायोमेट्रिक"_s, u"फोटोको अनुमति"_s, u"फोन"_s},
        {u"बायोमेट्रिक"_s, u"एप स्विचर"_s, u"लामो समय थिच"_s, u"ट्याप"_s, u"लक स्क्रिन"_s});
    // The space in "tik " matters: without it the entry would match inside "artikel".
    row("nl", {u"forceer"_s, u"startscherm"_s, u"vergrendelscherm"_s, u"telefoon"_s},
        {u"biometrisch"_s, u"app-wisselaar"_s, u"ingedrukt"_s, u"tik "_s, u"tik op"_s, u"vergrendelscherm"_s, u"veeg "_s});
    row("no", {u"tving corvane"_s, u"startskjerm"_s, u"låseskjerm"_s, u"telefon"_s},
        {u"biometrisk"_s, u"appveksler"_s, u"trykk lenge"_s, u"låseskjerm"_s});
    // Polish changes the word inside the phrase, so "ekranu blokady" and "ekranie blokady" are
    // both needed, as are the two forms for the app switcher.
    row("pl", {u"wymuś zamknięcie"_s, u"widżet"_s, u"ekranu głównego"_s, u"ekranu blokady"_s, u"telefon"_s},
        {u"biometri"_s, u"przełącznik aplikacji"_s, u"przełączniku aplikacji"_s, u"przytrzymaj"_s, u"dotknij"_s, u"dotkniesz"_s, u"dotknięto"_s, u"ekranu blokady"_s, u"ekranie blokady"_s});
    row("pt", {u"force o fecho"_s, u"galeria do dispositivo"_s, u"ecrã principal"_s, u"ecrã de bloqueio"_s, u"Armazenamento / Fotos"_s, u"telemóvel"_s},
        {u"biometria"_s, u"seletor de aplicações"_s, u"mantenha premido"_s, u"toque "_s, u"tocou"_s, u"ecrã de bloqueio"_s});
    // Brazilian Portuguese has its own words, such as "celular" and "tela" where pt has
    // "telemóvel" and "ecrã". With the list of pt these texts would pass unchecked.
    row("pt_BR", {u"force o fechamento"_s, u"galeria do aparelho"_s, u"tela inicial"_s, u"tela de bloqueio"_s, u"Armazenamento / Fotos"_s, u"celular"_s},
        {u"biometria"_s, u"alternador de apps"_s, u"mantenha pressionado"_s, u"toque "_s, u"tocou"_s, u"tela de bloqueio"_s});
    // The shared stem is in Latin letters and cannot match Cyrillic text, so the same stem is
    // given again here. Other scripts need this too.
    row("ru", {u"принудительно"_s, u"галерею устройства"_s, u"виджет"_s, u"главного экрана"_s, u"экрана блокировки"_s, u"биометри"_s, u"хранилищу / фото"_s, u"телефон"_s},
        {u"биометри"_s, u"переключателе приложений"_s, u"удерживайте"_s, u"экрана блокировки"_s, u"экране блокировки"_s});
    row("si", {u"බලෙන්"_s, u"උපාංගයේ ගැලරිය"_s, u"විජට්"_s, u"මුල් තිර"_s, u"අගුළු තිර"_s, u"ජෛවමිතික"_s, u"ඡායාරූප අවසර"_s, u"දුරකථන"_s},
        {u"ජෛවමිතික"_s, u"යෙදුම් මාරුකරණ"_s, u"දිගු වේලාවක්"_s, u"තට්ටු"_s, u"අගුළු තිර"_s});
    row("sv", {u"tvångsavsluta"_s, u"hemskärm"_s, u"låsskärm"_s, u"telefon"_s},
        {u"biometrisk"_s, u"appväxlare"_s, u"tryck länge"_s, u"låsskärm"_s});
    row("ta", {u"வலுக்கட்டாயமாக"_s, u"சாதன கேலரி"_s, u"விட்ஜெட்"_s, u"முகப்புத் திரை"_s, u"பூட்டுத் திரை"_s, u"பயோமெட்ரிக்"_s, u"படங்கள் அனுமதி"_s, u"ஃபோன"_s},
        {u"பயோமெட்ரிக்"_s, u"ஆப்ஸ் மாற்றி"_s, u"நீண்ட நேரம் அழுத்த"_s, u"தட்டவும்"_s, u"தட்டி"_s, u"தட்டுங்கள்"_s, u"தட்டாத"_s, u"பூட்டுத் திரை"_s});
    row("th", {u"บังคับปิด"_s, u"วิดเจ็ต"_s, u"หน้าจอหลัก"_s, u"หน้าจอล็อก"_s, u"ไบโอเมตริก"_s, u"โทรศัพท์"_s},
        {u"ไบโอเมตริก"_s, u"ตัวสลับแอป"_s, u"กดค้าง"_s, u"แตะ"_s, u"หน้าจอล็อก"_s});
    // Many of these terms are English words used as they are. "i-tap" keeps its prefix because a
    // bare "tap" would match ordinary words such as "tapos".
    row("tl", {u"force close"_s, u"gallery ng device"_s, u"home screen"_s, u"home-screen"_s, u"lock screen"_s, u"Storage / Photos"_s, u"phone"_s},
        {u"biometric"_s, u"app switcher"_s, u"long press"_s, u"i-tap"_s, u"lock screen"_s, u"swipe"_s});
    row("tr", {u"zorla kapat"_s, u"ana ekran"_s, u"kilit ekranı"_s, u"biyometri"_s, u"telefon"_s},
        {u"biyometri"_s, u"uygulama değiştirici"_s, u"basılı tut"_s, u"dokun"_s, u"kilit ekranı"_s});
    row("ur", {u"زبردستی"_s, u"آلے کی گیلری"_s, u"وجٹ"_s, u"ہوم اسکرین"_s, u"لاک اسکرین"_s, u"بایومیٹرک"_s, u"تصاویر کی اجازت"_s, u"فون"_s},
        {u"بایومیٹرک"_s, u"ایپ سوئچر"_s, u"دیر تک دبا"_s, u"تھپتھپائیں"_s, u"لاک اسکرین"_s});
    row("vi", {u"buộc đóng"_s, u"màn hình chính"_s, u"màn hình khóa"_s, u"sinh trắc"_s, u"điện thoại"_s},
        {u"sinh trắc"_s, u"trình chuyển ứng dụng"_s, u"nhấn giữ"_s, u"màn hình khóa"_s});
    // Chinese has no spaces between words, so a plain substring is enough. The translated name for
    // Face ID is listed because the shared Latin one would not match it.
    row("zh", {u"强制关闭"_s, u"设备图库"_s, u"小组件"_s, u"主屏幕"_s, u"锁屏"_s, u"生物识别"_s, u"照片权限"_s, u"手机"_s},
        {u"生物识别"_s, u"面容 ID"_s, u"应用切换器"_s, u"长按"_s, u"点按"_s, u"轻点"_s, u"锁屏"_s});
    // Traditional characters differ from simplified ones, as in 手機 and 手机, so the list for zh
    // would miss most of these.
    row("zh_TW", {u"強制關閉"_s, u"裝置的媒體庫"_s, u"小工具"_s, u"主畫面"_s, u"鎖定畫面"_s, u"生物辨識"_s, u"相片權限"_s, u"手機"_s},
        {u"生物辨識"_s, u"應用程式切換器"_s, u"長按"_s, u"點按"_s, u"輕觸"_s, u"鎖定畫面"_s});
}

void AccountStringsTest::helpTextsAreTrueOnTheDesktop()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, words);
    QFETCH(QStringList, touchWords);
    // value() on a tag without a table gives an empty hash, and a search of nothing finds nothing.
    // This check keeps a misspelt or dropped locale from passing that way.
    QVERIFY2(FAQStrings::table().contains(locale) && PaymentMethodsStrings::table().contains(locale), qPrintable(locale));
    const QHash<QString, QString> faq = FAQStrings::table().value(locale);
    const QHash<QString, QString> cards = PaymentMethodsStrings::table().value(locale);
    // These keys must exist for the same reason: they show that the tables really hold the texts
    // the search is about, so a renamed key fails here instead of slipping out of the check.
    QVERIFY(faq.contains(u"chat_problem"_s));
    QVERIFY(faq.contains(u"chat_widgets"_s));
    QVERIFY(cards.contains(u"pm_privacy_body"_s));
    const QHash<QString, QString> settings = SettingsStrings::tables().main.value(locale);
    QVERIFY(settings.contains(u"ossel_kb_locked_folder"_s) && settings.contains(u"ossel_kb_audio_player"_s));
    // The browser's texts are kept by key, each with its languages; Taiwanese Chinese has a table of its own.
    QHash<QString, QString> browser;
    // The tables are turned round here, from key to language into key to text, to give the
    // browser's texts the same shape as the other catalogs.
    const BrowserExtraStrings::Tables &extra = BrowserExtraStrings::tables();
    for (auto k = extra.main.cbegin(); k != extra.main.cend(); ++k)
        if (k.value().contains(locale))
            browser.insert(k.key(), k.value().value(locale));
    // This comes after the loop because insert() replaces the value of a key already present, so
    // the separate table wins over a zh_TW text in the main one.
    if (locale == u"zh_TW"_s)
        browser.insert(extra.zhTwOverride);
    QVERIFY(browser.contains(u"safety_app_lock_desc"_s));
    QStringList found;
    // Every hit is collected instead of stopping at the first, so one run lists all that has to be
    // reworded. A "Phone" in the English pm_privacy_body would be noted as "pm_privacy_body:
    // phone", with the word as listed.
    const auto look = [&](const QHash<QString, QString> &texts, const QStringList &list) {
        for (auto t = texts.cbegin(); t != texts.cend(); ++t) {
            if (t.key().startsWith(u"chat_keyword_"_s))
                continue;
            for (const QString &word : list)
                if (t.value().contains(word, Qt::CaseInsensitive))
                    found << t.key() + u": "_s + word;
        }
    };
    // The first list is held against the help centre and the cards page only. Settings and browser
    // texts are left out of it, so a word such as widget is allowed there.
    for (const QHash<QString, QString> *texts : {&faq, &cards})
        look(*texts, words);
    for (const QHash<QString, QString> &texts : {faq, cards, settings, browser})
        look(texts, touchWords);
    // The other screens' catalogs that give the user a step to take: the download list and its tutorial, the
    // browser's hints, the site permissions and the audio library's search among them.
    const std::pair<const char *, const char *> screens[] = {
        {"account", "main"}, {"audio_player", "main"}, {"auth_cookie", "main"}, {"bookmark", "main"}, {"chrome_settings", "main"}, {"home", "main"}, {"link_storage", "main"}, {"locked_folder", "main"}, {"main_nav", "main"}, {"quick_download", "main"}, {"tabs_nav", "localized"}, {"themes", "localized"}, {"onboarding", "main"}, {"downloads", "main"}, {"browser_ui", "main"}, {"site_settings", "main"}, {"audio_player_chrome", "main"}, {"notification", "main"}};
    // Catalogs keep their texts under different table names, hence the pairs. Presence is not
    // checked here: a catalog without this locale gives an empty table and adds no hits.
    for (const auto &[catalog, table] : screens)
        look(data::localeTable(QString::fromLatin1(catalog), QString::fromLatin1(table)).value(locale), touchWords);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u"; "_s)));
}

void AccountStringsTest::searchEngineChain_data()
{
    addChainColumns();
    const QString k = s("add_engine");
    // Only the whole tag is tried before English. The country is never dropped, so pt_BR does not
    // reach pt even though pt has this key, as the next row shows.
    QTest::addRow("pt_BR reads English") << loc("pt", "BR") << k << mark(s("en"), k);
    QTest::addRow("pt") << loc("pt") << k << mark(s("pt"), k);
    QTest::addRow("zh_TW") << loc("zh", "TW") << k << mark(s("zh_TW"), k);
    QTest::addRow("zh") << loc("zh") << k << mark(s("zh"), k);
    QTest::addRow("de_AT whole tag missing") << loc("de", "AT") << k << mark(s("en"), k);
    // The script counts as part of the tag here, so this locale finds neither zh nor zh_TW and
    // ends at English.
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
    // The %s is part of the hint shown to the user and has to survive translation as it is.
    QVERIFY(SearchEngineStrings::getForLocale(loc("ja"), s("engine_url_hint")).contains(s("%s")));
}

void AccountStringsTest::accountChain_data()
{
    QTest::addColumn<bool>("ios");
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("tag");
    // Each call adds two rows, one for each account catalog. The expected tags are given
    // separately because the catalogs do not cover the same languages, even where the steps agree.
    const auto both = [](const char *name, const AppLocale &locale, const char *tag, const char *iosTag) {
        QTest::addRow("account: %s", name) << false << locale << s(tag);
        QTest::addRow("ios: %s", name) << true << locale << s(iosTag);
    };
    both("en_GB", loc("en", "GB"), "en", "en");
    both("pt_BR", loc("pt", "BR"), "pt_BR", "pt_BR");
    both("pt_PT", loc("pt", "PT"), "pt", "pt");
    both("zh_TW", loc("zh", "TW"), "zh_TW", "zh_TW");
    // Here the script does count: Hant leads to zh_TW with no country, and with HK or MO too. HK
    // without a script reads zh, since the country alone is not taken as a sign of Traditional
    // Chinese.
    both("zh Hant", loc("zh", "", "Hant"), "zh_TW", "zh_TW");
    both("zh Hant HK", loc("zh", "HK", "Hant"), "zh_TW", "zh_TW");
    both("zh Hant MO", loc("zh", "MO", "Hant"), "zh_TW", "zh_TW");
    both("zh_CN", loc("zh", "CN"), "zh", "zh");
    both("zh_HK without script", loc("zh", "HK"), "zh", "zh");
    both("zh other script", loc("zh", "", "Hans"), "zh", "zh");
    both("fr_CA", loc("fr", "CA"), "fr", "fr");
    both("iw", loc("iw"), "he", "he");
    both("in", loc("in"), "id", "id");
    // nb and no are not exchanged for each other. The account catalog has no and the other has nb,
    // so each locale is served by one catalog and gets English from the other.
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
    // The two catalogs have different keys, so each branch picks one that its own tables hold. An
    // unknown key must come back unchanged from both, after English has been tried.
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
    // A placeholder without a value stays visible, braces included. The next two lines draw the
    // border: an empty value is still a value and clears the slot, while a value under another
    // name is ignored.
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
    // The first value contains what looks like the second placeholder. Filling one name after the
    // other over the whole text could turn "t{error}" into "tE$\". The dollar sign and backslash
    // show that values are not read as replacement patterns; in C++ source "\\" is a single
    // backslash.
    const QString failed = McpStrings::getForLocale(en, s("mcp_call_failed"), {{s("tool"), s("t{error}")}, {s("error"), s("E$\\")}});
    // A value is put in as it is and never filled again.
    QCOMPARE(failed, s("The t{error} tool failed: E$\\"));
    // An unknown key comes back as its own text and is then filled like any other, so {count} in
    // the key becomes 1.
    QCOMPARE(McpStrings::getForLocale(en, s("mcp_misspelt_{count}"), {{s("count"), s("1")}}), s("mcp_misspelt_1"));
    // The example address must read the same in every language that the catalog covers, so a
    // translated or altered copy fails.
    for (const QString &tag : coverageLocales(s("mcp"), s("main")))
        QCOMPARE(McpStrings::getForLocale(AppLocale::fromTag(tag), s("mcp_field_url_hint")), s("https://example.com/mcp"));

    // With all three values given, no opening brace may be left, which also catches a placeholder
    // misspelt in the text.
    const QString result = DataTransferStrings::getForLocale(
        en, s("dt_import_result"), {{s("added"), s("2")}, {s("updated"), s("0")}, {s("skipped"), s("1")}});
    QVERIFY(!result.contains(QLatin1Char('{')));
    // The value for added spells the name of another placeholder. Exactly one 7 means that only
    // the real slot was filled, and one literal {skipped} means that the inserted value was left
    // alone.
    const QString chained = DataTransferStrings::getForLocale(
        en, s("dt_import_result"), {{s("added"), s("{skipped}")}, {s("updated"), s("0")}, {s("skipped"), s("7")}});
    QCOMPARE(chained.count(s("7")), 1);
    QCOMPARE(chained.count(s("{skipped}")), 1);
    QCOMPARE(DataTransferStrings::getForLocale(en, s("dt_saved_to")), s("Saved to {path}"));
    QCOMPARE(DataTransferStrings::getForLocale(en, s("bm_title")), s("bm_title"));
    QCOMPARE(DataTransferStrings::getForLocale(en, s("x_{n}"), {{s("n"), s("3")}}), s("x_3"));
    QVERIFY(DataTransferStrings::getForLocale(en, s("dt_backup_restored"), {{s("parts"), s("Passwords, Settings")}})
                .startsWith(s("Backup restored: Passwords, Settings")));

    // Without values the raw text is returned, so these lines check that the shipped texts, a
    // translated one included, still hold the placeholder the caller fills.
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
    // The script is not heeded in this chain, so zh is expected here as in commonChain_data(), not
    // zh_TW as for the account texts.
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
    // The chosen tag is checked apart from the text, so a failure shows whether the choice of
    // language or the reading of the row went wrong.
    QCOMPARE(SettingsSearchStrings::localeKey(table, locale), tag);
    QCOMPARE(SettingsSearchStrings::lookup(table, locale, s("clear")), mark(tag, s("clear")));
    // "hints" is one letter longer than the real key "hint". It must come back as it is, which
    // rules out matching by prefix.
    QCOMPARE(SettingsSearchStrings::lookup(table, locale, s("hints")), s("hints"));
}

void AccountStringsTest::settingsSearchMalformedRows()
{
    JoinedTable table = markedJoined(s("settings_search"), s("main"));
    // A joined row holds its texts by position, divided by bars, here hint, clear and empty. One
    // field too many makes positions doubtful, so the whole German row is passed over and even its
    // intact hint is read from English.
    table.rows[s("de")] = table.rows.value(s("de")) + s("|extra");
    // Three fields with nothing in the middle are the right number, so this row stays in use:
    // clear falls back to English, while the field after the gap is still found in its place.
    // Splitting that dropped empty parts would leave two fields and lose it.
    table.rows[s("fr")] = s("fr:hint||fr:empty");
    // Two fields are too few. The row is rejected as a whole, although its first field alone would
    // have answered the lookup of hint.
    table.rows[s("ja")] = s("ja:hint|ja:clear");
    QCOMPARE(SettingsSearchStrings::lookup(table, loc("de"), s("hint")), mark(s("en"), s("hint")));
    QCOMPARE(SettingsSearchStrings::lookup(table, loc("ja"), s("hint")), mark(s("en"), s("hint")));
    QCOMPARE(SettingsSearchStrings::lookup(table, loc("fr"), s("clear")), mark(s("en"), s("clear")));
    QCOMPARE(SettingsSearchStrings::lookup(table, loc("fr"), s("empty")), s("fr:empty"));
    QCOMPARE(SettingsSearchStrings::getForLocale(loc("en"), s("hint")), s("Search settings or ask a question"));
}

QTEST_GUILESS_MAIN(AccountStringsTest)
#include "accountstringstest.moc"
