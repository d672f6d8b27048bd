/*
 * Checks that reading the start catalogs ahead on a worker leaves no parsing for later and does
 * not change what a lookup answers. startCatalogs() lists the catalogs, each with two ways to a
 * text: one over the whole table and one through the call the program makes. The first test waits
 * for the prefetch, then sees that a lookup no longer raises data::catalogReads(). The second
 * works out the expected texts from the whole tables, starts the prefetch and compares lookups
 * made beside it. A catalog added to the prefetch needs an entry in the list to be covered by both
 * tests.
 */
#include "i18n/accountstrings.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/downloadpagestrings.h"
#include "i18n/mediastrings.h"
#include "i18n/navigationstrings.h"
#include "i18n/settingsstrings.h"
#include "i18n/startcatalogs.h"

#include <QSet>
#include <QTest>

#include <functional>

using namespace corvane::i18n;

namespace {

// A catalog's text for a locale and key.
using Text = std::function<QString(const AppLocale &, const QString &)>;

// Every text key of locale-major tables, over all their locales.
QStringList keysOf(std::initializer_list<const LocaleTable *> tables)
{
    // The set drops keys that recur across locales and tables; sorting afterwards gives a fixed
    // order, since QSet has none.
    QSet<QString> keys;
    for (const LocaleTable *table : tables) {
        for (const auto &texts : *table) {
            for (auto it = texts.cbegin(); it != texts.cend(); ++it)
                keys.insert(it.key());
        }
    }
    QStringList list = keys.values();
    list.sort();
    return list;
}

// One catalog the start reads: its keys, its text as the whole table gives it, and its text as the
// running program asks for it (the tables read for the locale's language).
struct StartCatalog {
    const char *name;
    QStringList keys;
    // The reference answer, computed from the whole table both for the locale under test and for
    // English.
    Text whole;
    Text read;
};

QList<StartCatalog> startCatalogs()
{
    // The typed pointer pins one signature of commonLookup. The lambdas below copy it, so they
    // stay valid after this function returns.
    QString (*const common)(const LocaleTable &, const AppLocale &, const QString &) = &commonLookup;
    // Building the list already reads whole tables for the keys, which is why the first test takes
    // its count later, after the prefetch.
    return {
        {"browser extras with extensions and permissions",
         BrowserExtraStrings::tables().main.keys() + ExtensionStrings::table().keys + ExtensionPermissionStrings::table().keys,
         [](const AppLocale &l, const QString &k) { return BrowserExtraStrings::lookup(BrowserExtraStrings::tables(), l, k); },
         &BrowserExtraStrings::getForLocale},
        {"locked folder", keysOf({&LockedFolderStrings::table()}),
         [common](const AppLocale &l, const QString &k) { return common(LockedFolderStrings::table(), l, k); },
         &LockedFolderStrings::getForLocale},
        {"rating prompt", keysOf({&RatingDialogStrings::table()}),
         [common](const AppLocale &l, const QString &k) { return common(RatingDialogStrings::table(), l, k); },
         &RatingDialogStrings::getForLocale},
        {"payment cards", keysOf({&PaymentMethodsStrings::table()}),
         [common](const AppLocale &l, const QString &k) { return common(PaymentMethodsStrings::table(), l, k); },
         &PaymentMethodsStrings::getForLocale},
        {"settings",
         keysOf({&SettingsStrings::tables().main, &SettingsStrings::tables().overlay}) + SettingsStrings::tables().aliases.keys(),
         [](const AppLocale &l, const QString &k) { return SettingsStrings::lookup(SettingsStrings::tables(), l, k); },
         &SettingsStrings::getForLocale},
        {"floating quick downloader", keysOf({&FloatingStrings::table()}),
         [](const AppLocale &l, const QString &k) { return FloatingStrings::lookup(FloatingStrings::table(), l, k); },
         &FloatingStrings::getForLocale},
        {"onboarding", keysOf({&OnboardingStrings::table()}),
         [common](const AppLocale &l, const QString &k) { return common(OnboardingStrings::table(), l, k); },
         &OnboardingStrings::getForLocale},
        {"main navigation", keysOf({&MainNavStrings::table()}),
         [](const AppLocale &l, const QString &k) { return MainNavStrings::lookup(MainNavStrings::table(), l, k); },
         &MainNavStrings::getForLocale},
        {"browser UI", keysOf({&BrowserUIStrings::table()}),
         [](const AppLocale &l, const QString &k) { return BrowserUIStrings::lookup(BrowserUIStrings::table(), l, k); },
         &BrowserUIStrings::getForLocale},
        {"desktop menu", DesktopMenuStrings::table().keys,
         [](const AppLocale &l, const QString &k) { return DesktopMenuStrings::lookup(DesktopMenuStrings::table(), l, k); },
         &DesktopMenuStrings::getForLocale},
        {"tab context menu", {QStringLiteral("-")}, [](const AppLocale &l, const QString &) {
             // This catalog has a call per menu text instead of keys, so one dash stands in as the
             // key and is ignored. The answers are joined into one string, which lets a difference
             // in any of the three show up in one comparison.
             const auto &tables = DesktopTabContextStrings::tables();
             return DesktopTabContextStrings::splitRowForLocale(tables, l).join(QLatin1Char('|'))
                 + DesktopTabContextStrings::closeSplitViewForLocale(tables, l) + DesktopTabContextStrings::duplicateTabForLocale(tables, l); }, [](const AppLocale &l, const QString &) {
             // Same calls as above, but on the tables fetched for the locale, so the pair differs
             // in the tables alone.
             const auto &tables = DesktopTabContextStrings::tables(l);
             return DesktopTabContextStrings::splitRowForLocale(tables, l).join(QLatin1Char('|'))
                 + DesktopTabContextStrings::closeSplitViewForLocale(tables, l) + DesktopTabContextStrings::duplicateTabForLocale(tables, l); }},
        {"chrome settings", keysOf({&chrome::SettingsStrings::tables().main}) + chrome::SettingsStrings::tables().aliases.keys(),
         [](const AppLocale &l, const QString &k) { return chrome::SettingsStrings::lookup(chrome::SettingsStrings::tables(), l, k); },
         &chrome::SettingsStrings::getForLocale},
        {"sign-in prompt", keysOf({&AuthCookieStrings::table()}),
         [](const AppLocale &l, const QString &k) { return AuthCookieStrings::lookup(AuthCookieStrings::table(), l, k); },
         [](const AppLocale &l, const QString &k) { return AuthCookieStrings::getForLocale(l, k); }},
        {"audio player", keysOf({&AudioPlayerStrings::table()}),
         [common](const AppLocale &l, const QString &k) { return common(AudioPlayerStrings::table(), l, k); },
         &AudioPlayerStrings::getForLocale},
        {"extension store", {QStringLiteral("-")}, [](const AppLocale &l, const QString &) { return ExtensionStoreStrings::lookup(ExtensionStoreStrings::table(), l); }, [](const AppLocale &l, const QString &) { return ExtensionStoreStrings::getForLocale(l); }},
        {"home", keysOf({&HomeStrings::table()}),
         [common](const AppLocale &l, const QString &k) { return common(HomeStrings::table(), l, k); },
         &HomeStrings::getForLocale},
    };
}

} // namespace

// Lets QVariant carry the function type, so it can be a test data column. The macro belongs
// outside any namespace, and before the first use as a column.
Q_DECLARE_METATYPE(Text)

// The start's catalogs read ahead on a worker: afterwards the UI thread parses none of them, and a
// lookup made meanwhile answers as if nothing ran beside it. Each check uses a language of its own,
// since the tables read stay for the process.
class StartCatalogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void afterThePrefetchNoStartCatalogIsParsed_data();
    void afterThePrefetchNoStartCatalogIsParsed();
    void aLookupWhileThePrefetchRunsGivesTheWholeTablesText();
};

void StartCatalogsTest::initTestCase()
{
    // The worker is given its locale: the current one, another language, must not be read.
    AppLocaleSource::instance().setLocale(AppLocale(QStringLiteral("ja")));
}

void StartCatalogsTest::afterThePrefetchNoStartCatalogIsParsed_data()
{
    QTest::addColumn<Text>("read");
    for (const StartCatalog &catalog : startCatalogs())
        QTest::addRow("%s", catalog.name) << catalog.read;
}

void StartCatalogsTest::afterThePrefetchNoStartCatalogIsParsed()
{
    QFETCH(Text, read);
    const AppLocale locale(QStringLiteral("de"), QStringLiteral("AT"));
    // Waiting is needed before counting: reads the worker makes after the count would look like
    // reads made by the lookup.
    prefetchStartCatalogs(locale).waitForFinished();
    const int before = data::catalogReads();
    // The text is discarded and the dash need not be a key of the catalog; what matters is whether
    // the lookup reads anything.
    read(locale, QStringLiteral("-"));
    QCOMPARE(data::catalogReads(), before);
}

void StartCatalogsTest::aLookupWhileThePrefetchRunsGivesTheWholeTablesText()
{
    const AppLocale locale(QStringLiteral("pt"), QStringLiteral("BR"));
    const QList<StartCatalog> catalogs = startCatalogs();
    QList<QStringList> expected;
    // Counts texts that differ from English. Were there none, a lookup that had wrongly fallen
    // back to English would still match the expected texts, and the comparison would prove nothing
    // about the locale.
    int translated = 0;
    for (const StartCatalog &catalog : catalogs) {
        // With no keys the loops would compare nothing for this catalog and pass.
        QVERIFY(!catalog.keys.isEmpty());
        QStringList texts;
        for (const QString &key : catalog.keys) {
            texts << catalog.whole(locale, key);
            if (texts.last() != catalog.whole(AppLocale(QStringLiteral("en")), key))
                ++translated;
        }
        expected << texts;
    }
    QVERIFY(translated > 0);

    // Started after the expected texts are complete, so those do not come from tables the worker
    // is still reading.
    QFuture<void> prefetch = prefetchStartCatalogs(locale);
    // The last catalogs first: the lookups meet the worker's reads on the way.
    for (qsizetype i = catalogs.size() - 1; i >= 0; --i) {
        // expected was filled in catalog and key order, so expected[i][k] belongs to
        // catalogs[i].keys[k] although the catalogs are walked backwards.
        for (qsizetype k = 0; k < catalogs[i].keys.size(); ++k) {
            const QString text = catalogs[i].read(locale, catalogs[i].keys[k]);
            if (text != expected[i][k])
                QFAIL(qPrintable(QStringLiteral("%1 / %2: \"%3\", the whole table gives \"%4\"")
                                     .arg(QString::fromLatin1(catalogs[i].name), catalogs[i].keys[k], text, expected[i][k])));
        }
    }
    // Keeps the worker from running on past the end of the test.
    prefetch.waitForFinished();
}

QTEST_GUILESS_MAIN(StartCatalogsTest)
#include "startcatalogstest.moc"
