/*
 * Exercises the stored start-page shortcuts at three levels: the free functions that read, repair
 * and write the list, the HomeShortcuts tile owner, and a whole controller state wired up with
 * fakes. Tests that need storage build their own PrefsStore, and many read the stored list back to
 * check that a change was persisted and not only returned or shown. Tests that build the
 * controller state also install their store as the process-wide instance and put m_global back as
 * their last step. The data-driven tests take their rows from the slot of the same name ending in
 * _data, which Qt Test runs first.
 */
#include "navigation/customenginestore.h"
#include "navigation/mainnavcontrollerstate.h"
#include "i18n/applocale.h"
#include "navigation/browsersession.h"
#include "navigation/homeshortcuts.h"
#include "navigation/shortcut.h"
#include "navigation/shortcutservice.h"
#include "navigation/tabmanagementservice.h"
#include "platform/clipboard.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "platform/lifecycle.h"
#include "support/quiethttp.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;
using navigation::Shortcut;
namespace Shortcuts = navigation::Shortcuts;

// The start page's stored shortcuts: first start, the repairs, the one-time seeding, and changes
// that keep what another screen stored meanwhile.
class ShortcutTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot once, before the first test function, so the shared setup belongs
    // here and not in a constructor.
    void initTestCase();
    void firstStartWritesTheDefaultsAndTheFlag();
    void storeShortcutIsSeededOnce();
    void storedShortcutsAreRepaired_data();
    void storedShortcutsAreRepaired();
    void damagedListFallsBackToTheDefaults();
    void sameShortcutUrl_data();
    void sameShortcutUrl();
    void changesKeepWhatOthersStored();
    void aShortcutAddedThroughTheHandedWriterShowsAtOnce();
    void theTilesShowOnlyWhileTheScreenIsUp();
    void anEntryWithoutAnAddressAddsNothing_data();
    void anEntryWithoutAnAddressAddsNothing();
    void tilesAskTheSiteItselfForTheirIcon_data();
    void tilesAskTheSiteItselfForTheirIcon();
    void defaultTilesSpeakTheAppsLanguage_data();
    void defaultTilesSpeakTheAppsLanguage();

private:
    // Turns a list into the JSON text kept under storageKey, so a test can prepare a store without
    // going through Shortcuts::write.
    static QString stored(const QList<Shortcut> &list);
    // The process-wide store between tests; being a member, it outlives each local store that is
    // installed for the length of one test.
    platform::PrefsStore m_global;
};

void ShortcutTest::initTestCase()
{
    // Test mode redirects the writable standard paths to test locations, so it is switched on
    // before anything asks for a path; otherwise a run could touch the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // Installed before BrowserPrefs is initialised, so that a lookup of the process-wide store
    // already finds m_global.
    platform::PrefsStore::setInstance(&m_global);
    settings::BrowserPrefs::instance().initialize();
}

QString ShortcutTest::stored(const QList<Shortcut> &list)
{
    // The entries go through Shortcut::toJson, the same conversion the round trip in
    // tilesAskTheSiteItselfForTheirIcon checks, so prepared text and real stored text have one
    // shape.
    QJsonArray array;
    for (const Shortcut &s : list)
        array.append(s.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Starts from an empty store: loadAndRepair has to return the defaults and also write them,
// together with the flag that stops later seeding.
void ShortcutTest::firstStartWritesTheDefaultsAndTheFlag()
{
    platform::PrefsStore store;
    const QList<Shortcut> list = Shortcuts::loadAndRepair(store);
    QCOMPARE(list, Shortcuts::defaultShortcuts());
    QCOMPARE(list.size(), 12);
    // Index 3 is also where seeding inserts this tile into an older list, so new and existing
    // users find it in the same place.
    QCOMPARE(list.at(3).url, QStringLiteral("corvane://extension-store"));
    // Comparing with an optional that holds true also fails when the flag was never written, which
    // a plain comparison with a fallback value could hide.
    QCOMPARE(store.getBool(QString(Shortcuts::seededKey)), std::optional<bool>(true));
    QCOMPARE(Shortcuts::readStored(store), std::optional<QList<Shortcut>>(list));
}

void ShortcutTest::storeShortcutIsSeededOnce()
{
    platform::PrefsStore store;
    // Four entries and no seeded flag: this is a list from before the extension store tile
    // existed.
    QList<Shortcut> mine = {{QStringLiteral("A"), QStringLiteral("https://a.test"), {}, {}},
                            {QStringLiteral("B"), QStringLiteral("https://b.test"), {}, {}},
                            {QStringLiteral("C"), QStringLiteral("https://c.test"), {}, {}},
                            {QStringLiteral("D"), QStringLiteral("https://d.test"), {}, {}}};
    store.setString(QString(Shortcuts::storageKey), stored(mine));
    QList<Shortcut> list = Shortcuts::loadAndRepair(store);
    // Seeding inserts at index 3, so A, B, C, D becomes A, B, C, store, D and D moves to index 4.
    QCOMPARE(list.size(), 5);
    QCOMPARE(list.at(3).iconKey, QStringLiteral("webstore"));
    QCOMPARE(list.at(4).label, QStringLiteral("D"));

    // The user removes it: it stays away.
    list.removeAt(3);
    // The first load has set the flag, so the second load finds four entries without the store
    // tile and leaves them at four. Deciding by the tile's absence instead of the flag would bring
    // it back after each removal.
    Shortcuts::write(store, list);
    QCOMPARE(Shortcuts::loadAndRepair(store).size(), 4);

    // Fewer than three: at the end.
    platform::PrefsStore small;
    // Only A and B are stored, so index 3 does not exist; the tile lands at index 2 and the list
    // has three entries.
    small.setString(QString(Shortcuts::storageKey), stored(mine.mid(0, 2)));
    const QList<Shortcut> two = Shortcuts::loadAndRepair(small);
    QCOMPARE(two.size(), 3);
    QCOMPARE(two.last().url, QStringLiteral("corvane://extension-store"));
}

// The first three columns describe the entry as stored, the last two what its address and icon key
// must be after the repair.
void ShortcutTest::storedShortcutsAreRepaired_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expectedUrl");
    QTest::addColumn<QString>("expectedKey");
    const QString store = QStringLiteral("https://chromewebstore.google.com/category/extensions");
    QTest::addRow("GitHub home page") << "https://github.com"
                                      << "github"
                                      << "GitHub" << store << "chromewebstore";
    QTest::addRow("GitHub home page with slash") << "https://github.com/"
                                                 << "github"
                                                 << "GitHub" << store
                                                 << "chromewebstore";
    // The github key alone must not trigger the replacement: only the bare home page, with or
    // without its slash, is rewritten, and a deeper path is the user's own choice.
    QTest::addRow("a GitHub project stays") << "https://github.com/a/b"
                                            << "github"
                                            << "Mine"
                                            << "https://github.com/a/b"
                                            << "github";
    // Here the icon key decides: the old address shares nothing with the new one and is still
    // replaced, while the key stays the same.
    QTest::addRow("old store shortcut") << "https://old.test/store"
                                        << "webstore"
                                        << "Store"
                                        << "corvane://extension-store"
                                        << "webstore";
}

void ShortcutTest::storedShortcutsAreRepaired()
{
    QFETCH(QString, url);
    QFETCH(QString, key);
    QFETCH(QString, label);
    QFETCH(QString, expectedUrl);
    QFETCH(QString, expectedKey);
    platform::PrefsStore store;
    // With the flag already set, loadAndRepair adds no extension store tile, so the list keeps its
    // single entry and index 0 is the repaired one.
    store.setBool(QString(Shortcuts::seededKey), true);
    // The braces fill a Shortcut in the order label, address, icon key, icon address. The icon
    // address is deliberately not empty, so that its clearing can be seen.
    store.setString(QString(Shortcuts::storageKey),
                    stored({{label, url, key, QStringLiteral("https://icons.test/x.png")}}));
    const QList<Shortcut> list = Shortcuts::loadAndRepair(store);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).url, expectedUrl);
    QCOMPARE(list.at(0).iconKey, expectedKey);
    // The stored icon belonged to the old address, so a replaced address must drop it as well. The
    // row whose address stays makes no claim about the icon.
    if (expectedUrl != url)
        QVERIFY(list.at(0).faviconUrl.isEmpty());
    // Reads the store again, because a repair that was only returned would have to be redone at
    // every start.
    QCOMPARE(Shortcuts::readStored(store)->at(0).url, expectedUrl);
}

// Covers both sides of a broken list: the loading function reports it by throwing, and the
// controller state catches that and still shows the defaults.
void ShortcutTest::damagedListFallsBackToTheDefaults()
{
    platform::PrefsStore store;
    store.setString(QString(Shortcuts::storageKey), QStringLiteral("{not json"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Shortcuts::loadAndRepair(store));

    // The controller state and its helpers are given this store directly; the process-wide
    // instance is switched too, so that both routes lead to the same data.
    platform::PrefsStore::setInstance(&store);
    navigation::TabManagementService tabs(&store, testsupport::makeScratchDir(QStringLiteral("shortcuts-damaged")));
    navigation::BrowserSession session(&tabs);
    platform::FakeLifecycle lifecycle;
    platform::FakeClipboard clipboard;
    navigation::CustomEngineStore engines(&store);
    navigation::ShortcutService shortcuts(&store);
    // Declared last and therefore destroyed first, while the services and fakes whose addresses it
    // is given are still alive.
    navigation::MainNavControllerState state(&store, &tabs, &session, &lifecycle, &testsupport::quietHttp(), &clipboard, &engines, &shortcuts);
    // Has to be registered before loadPrefs, because only later messages are matched. It is also a
    // check: Qt Test fails the function if the announced warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[shortcuts\\] load failed")));
    state.loadPrefs();
    QCOMPARE(state.tiles()->list(), Shortcuts::defaultShortcuts());
    // The local store ends with this function, so the instance must point to m_global again or it
    // would dangle in the next test.
    platform::PrefsStore::setInstance(&m_global);
}

// The pairs mark the border between spelling and meaning: host case, one trailing slash and a
// left-out scheme do not count, while path case, query and an explicit scheme do.
void ShortcutTest::sameShortcutUrl_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::addRow("case of host") << "https://Example.COM/a"
                                  << "https://example.com/a" << true;
    QTest::addRow("one trailing slash") << "https://example.com/a/"
                                        << "https://example.com/a" << true;
    // The missing scheme is taken as https, so this pair matches, whereas an explicit http in the
    // last row does not.
    QTest::addRow("no scheme") << "example.com"
                               << "https://example.com/" << true;
    QTest::addRow("case of path") << "https://example.com/A"
                                  << "https://example.com/a" << false;
    QTest::addRow("query") << "https://example.com/?q=1"
                           << "https://example.com/?q=2" << false;
    QTest::addRow("scheme") << "http://example.com"
                            << "https://example.com" << false;
}

void ShortcutTest::sameShortcutUrl()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(Shortcuts::sameShortcutUrl(a, b), same);
}

// Two writers share one store. The start page's changes must be applied to what is stored at that
// moment, not to the list it loaded earlier, or the other screen's tile would be lost.
void ShortcutTest::changesKeepWhatOthersStored()
{
    platform::PrefsStore store;
    platform::PrefsStore::setInstance(&store);
    navigation::TabManagementService tabs(&store, testsupport::makeScratchDir(QStringLiteral("shortcuts-change")));
    navigation::BrowserSession session(&tabs);
    platform::FakeLifecycle lifecycle;
    platform::FakeClipboard clipboard;
    navigation::CustomEngineStore engines(&store);
    navigation::ShortcutService shortcuts(&store);
    navigation::MainNavControllerState state(&store, &tabs, &session, &lifecycle, &testsupport::quietHttp(), &clipboard, &engines, &shortcuts);
    state.loadPrefs();
    QCOMPARE(state.tiles()->list().size(), 12);

    // Another screen adds one behind the start page's back.
    navigation::ShortcutService other(&store);
    QVERIFY(other.addShortcut(QStringLiteral("Other"), QStringLiteral("other.test")));
    // The first call stored the address with https in front, so the full spelling is recognised as
    // a duplicate and refused.
    QVERIFY(!other.addShortcut(QStringLiteral("Other"), QStringLiteral("https://other.test")));

    QCOMPARE(state.tiles()->list().at(0).label, QStringLiteral("Google"));
    QVERIFY(state.tiles()->remove(0));
    // The list has no index 13, nor a negative one; both calls must return false and leave the
    // list alone.
    QVERIFY(!state.tiles()->remove(13));
    QVERIFY(!state.tiles()->remove(-1));
    QCOMPARE(state.tiles()->list().at(0).label, QStringLiteral("YouTube"));
    QVERIFY(state.tiles()->add(QStringLiteral("Mine"), QStringLiteral("mine.test")));
    // Differs from the stored mine.test only in scheme, host case and trailing slash, which
    // sameShortcutUrl ignores, so nothing is added.
    QVERIFY(!state.tiles()->add(QStringLiteral("Again"), QStringLiteral("https://MINE.test/")));
    const QList<Shortcut> list = *Shortcuts::readStored(store);
    // The count is 12 defaults plus Other, minus Google, plus Mine, which gives 13. New tiles go
    // to the end, so Other stands just before Mine.
    QCOMPARE(list.size(), 13);
    QCOMPARE(list.at(list.size() - 2).url, QStringLiteral("https://other.test"));
    QCOMPARE(list.last().url, QStringLiteral("https://mine.test"));
    QCOMPARE(state.tiles()->list(), list);
    platform::PrefsStore::setInstance(&m_global);
}

// The writer the start screen is handed is the one the add-to-home sheet and the quick screens add
// through: what it adds is on the screen at once, and a screen that went hears nothing more.
void ShortcutTest::aShortcutAddedThroughTheHandedWriterShowsAtOnce()
{
    platform::PrefsStore store;
    platform::PrefsStore::setInstance(&store);
    navigation::TabManagementService tabs(&store, testsupport::makeScratchDir(QStringLiteral("shortcuts-handed")));
    navigation::BrowserSession session(&tabs);
    platform::FakeLifecycle lifecycle;
    platform::FakeClipboard clipboard;
    navigation::CustomEngineStore engines(&store);
    navigation::ShortcutService shortcuts(&store);
    navigation::MainNavControllerState state(&store, &tabs, &session, &lifecycle, &testsupport::quietHttp(), &clipboard, &engines, &shortcuts);
    // Opens the period in which the state follows the handed service; dispose further down closes
    // it.
    state.initState();
    // Counted at run time, so the checks below depend only on the difference and not on how many
    // defaults there are.
    const qsizetype before = state.tiles()->list().size();
    QVERIFY(shortcuts.addShortcut(QStringLiteral("Handed"), QStringLiteral("handed.test")));
    QCOMPARE(state.tiles()->list().size(), before + 1);
    QCOMPARE(state.tiles()->list().last().url, QStringLiteral("https://handed.test"));
    state.dispose();
    // The add still succeeds and reaches the store, but the disposed state keeps its old list, so
    // its size stays at before + 1.
    QVERIFY(shortcuts.addShortcut(QStringLiteral("Later"), QStringLiteral("later.test")));
    QCOMPARE(state.tiles()->list().size(), before + 1);
    platform::PrefsStore::setInstance(&m_global);
}

// The tiles' owner over its own store: a list read for a screen that went is not shown, and a
// change of a tile that moved in the store meanwhile changes that tile.
void ShortcutTest::theTilesShowOnlyWhileTheScreenIsUp()
{
    platform::PrefsStore store;
    bool mounted = false;
    // The owner gets two callbacks, one for the store and one for whether the screen is up. Both
    // capture by reference, so flipping mounted takes effect at the next call, and both variables
    // must outlive the owner.
    navigation::HomeShortcuts tiles({[&store]() -> platform::PrefsStore & { return store; }, [&mounted] { return mounted; }});
    QSignalSpy changes(&tiles, &navigation::HomeShortcuts::listChanged);
    tiles.load();
    // With the screen down, load may neither fill the list nor emit the signal.
    QVERIFY(tiles.list().isEmpty());
    QCOMPARE(changes.size(), 0);
    mounted = true;
    tiles.load();
    QCOMPARE(tiles.list().size(), 12);
    QCOMPARE(tiles.rows().size(), 12);
    QCOMPARE(tiles.rows().first().toMap().value(QStringLiteral("tileLabel")).toString(), tiles.list().first().label);

    // Another writer puts a tile in front: the tile shown first is removed where it now stands.
    QList<Shortcut> stored = *Shortcuts::readStored(store);
    const Shortcut first = stored.first();
    stored.prepend(Shortcut{QStringLiteral("Front"), QStringLiteral("https://front.test"), QString(), QString()});
    // The store now holds 13 tiles with Front at 0 and Google at 1, while the owner still shows
    // Google at 0.
    Shortcuts::write(store, stored);
    // Index 0 refers to the list on screen. The owner has to find that tile in the store, where it
    // is at index 1; using the index directly would delete Front.
    QVERIFY(tiles.remove(0));
    const QList<Shortcut> after = *Shortcuts::readStored(store);
    QCOMPARE(after.size(), 12);
    QCOMPARE(after.first().url, QStringLiteral("https://front.test"));
    QVERIFY(!after.contains(first));
    // After the change the owner shows the stored list, which brings in the other writer's Front
    // as well.
    QCOMPARE(tiles.list(), after);
}

// The label column is compared only in rows where something is added, so the refused rows leave it
// empty.
void ShortcutTest::anEntryWithoutAnAddressAddsNothing_data()
{
    QTest::addColumn<QVariantMap>("entry");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("label");
    QTest::addRow("label and address") << QVariantMap{{QStringLiteral("label"), QStringLiteral(" Mine ")}, {QStringLiteral("url"), QStringLiteral("mine.test")}} << true << QStringLiteral("Mine");
    // Without a label the tile is named after the host alone; scheme and path do not appear in the
    // name.
    QTest::addRow("no label: the host") << QVariantMap{{QStringLiteral("url"), QStringLiteral("https://mine.test/a")}} << true << QStringLiteral("mine.test");
    // An address of spaces counts as none, even though the key is present in the map.
    QTest::addRow("a blank address") << QVariantMap{{QStringLiteral("label"), QStringLiteral("Mine")}, {QStringLiteral("url"), QStringLiteral("  ")}} << false << QString();
    QTest::addRow("no address") << QVariantMap{{QStringLiteral("label"), QStringLiteral("Mine")}} << false << QString();
}

void ShortcutTest::anEntryWithoutAnAddressAddsNothing()
{
    QFETCH(QVariantMap, entry);
    QFETCH(bool, added);
    QFETCH(QString, label);
    platform::PrefsStore store;
    navigation::HomeShortcuts tiles({[&store]() -> platform::PrefsStore & { return store; }, [] { return true; }});
    tiles.load();
    QCOMPARE(tiles.addEntry(entry), added);
    const QList<Shortcut> stored = *Shortcuts::readStored(store);
    // Loading the empty store wrote the 12 defaults, so an accepted entry makes 13 and a refused
    // one leaves 12.
    QCOMPARE(stored.size(), added ? 13 : 12);
    if (added)
        QCOMPARE(stored.last().label, label);
}

// A tile's icon address is the site itself, whatever stored it: the shortcut's own address, an
// icon address it was given, and for a list stored by an earlier version the site named in the old
// third-party icon service's address (never that service).
void ShortcutTest::tilesAskTheSiteItselfForTheirIcon_data()
{
    // Rows hold the JSON text itself and not a Shortcut, so that reading the stored form is part
    // of the test.
    QTest::addColumn<QString>("storedJson");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("kind");
    QTest::addRow("added by the user")
        << R"({"label":"News","url":"https://news.test/today","iconKey":"","faviconUrl":""})"
        << "https://news.test/today" << int(Shortcuts::IconKind::Favicon);
    // The lookup address in the stored text is not used for the icon; the expected result is the
    // address of the site named in its domain parameter.
    QTest::addRow("stored by an earlier version")
        << R"({"label":"News","url":"https://news.test/","iconKey":"","faviconUrl":"https://www.google.com/s2/favicons?domain=news.test&sz=128"})"
        << "https://news.test/" << int(Shortcuts::IconKind::Favicon);
    QTest::addRow("an icon address of its own")
        << R"({"label":"News","url":"https://news.test/","iconKey":"","faviconUrl":"https://cdn.news.test/icon.png"})"
        << "https://cdn.news.test/icon.png" << int(Shortcuts::IconKind::Favicon);
    // The address still resolves to the site, but the known icon key makes the tile draw a glyph,
    // so both answers are checked separately.
    QTest::addRow("a default with its glyph")
        << R"({"label":"YouTube","url":"https://youtube.com","iconKey":"youtube","faviconUrl":""})"
        << "https://youtube.com" << int(Shortcuts::IconKind::Glyph);
}

void ShortcutTest::tilesAskTheSiteItselfForTheirIcon()
{
    QFETCH(QString, storedJson);
    QFETCH(QString, icon);
    QFETCH(int, kind);
    const Shortcut shortcut = Shortcut::fromJson(QJsonDocument::fromJson(storedJson.toUtf8()).object());
    QCOMPARE(shortcut.resolvedFavicon(), icon);
    QCOMPARE(int(Shortcuts::iconKindFor(shortcut)), kind);
    // Written back as it was read: an earlier version reads the list as before.
    QCOMPARE(QJsonDocument(shortcut.toJson()).toJson(QJsonDocument::Compact),
             QJsonDocument::fromJson(storedJson.toUtf8()).toJson(QJsonDocument::Compact));
}

// The label column is the stored name, shown is the name expected after the switch from English to
// the row's locale.
void ShortcutTest::defaultTilesSpeakTheAppsLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("iconKey");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::addRow("maps, German") << u"de"_s << u"maps"_s << u"Maps"_s << u"Karten"_s;
    QTest::addRow("site store, Arabic") << u"ar"_s << u"chromewebstore"_s << u"Chrome Web Store"_s << u"سوق Chrome الإلكتروني"_s;
    QTest::addRow("extension store, German") << u"de"_s << u"webstore"_s << u"Extension Store"_s << u"Erweiterungsstore"_s;
    QTest::addRow("maps renamed by the user") << u"de"_s << u"maps"_s << u"Meine Karte"_s << u"Meine Karte"_s;
    // Maps is the default name of another tile. Key and stored name must belong together before a
    // name is translated, so it stays as typed here.
    QTest::addRow("site store renamed by the user") << u"ar"_s << u"chromewebstore"_s << u"Maps"_s << u"Maps"_s;
    // With an empty icon key the tile is the user's own, and sharing a default's name does not get
    // it translated.
    QTest::addRow("the user's own tile named like a default") << u"de"_s << QString() << u"Maps"_s << u"Maps"_s;
}

// A default tile still under its stored name is named in the app's language, and follows a change
// of language while it is shown; a name the user typed stays as typed.
void ShortcutTest::defaultTilesSpeakTheAppsLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, iconKey);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    i18n::AppLocaleSource &source = i18n::AppLocaleSource::instance();
    // The locale source is shared by the whole process, so the test sets its starting language
    // itself and puts English back at the end.
    source.setLocaleTag(u"en"_s);
    platform::PrefsStore store;
    Shortcuts::write(store, {Shortcut{label, u"https://tile.test"_s, iconKey, QString()}});
    navigation::HomeShortcuts tiles({[&store]() -> platform::PrefsStore & { return store; }, [] { return true; }});
    tiles.load();
    // Looks the tile up by icon key and not by position, because loading can add the extension
    // store tile to the list. Returns an empty string if no row matches.
    const auto shownLabel = [&] {
        for (const QVariant &row : tiles.rows())
            if (row.toMap().value(u"iconKey"_s).toString() == iconKey)
                return row.toMap().value(u"tileLabel"_s).toString();
        return QString();
    };
    QCOMPARE(shownLabel(), label);
    // Created after load, so the signals it counts come from the language switch alone.
    QSignalSpy changes(&tiles, &navigation::HomeShortcuts::listChanged);
    // There is no second load: the change of language by itself has to announce new rows.
    source.setLocaleTag(locale);
    QVERIFY(!changes.isEmpty());
    QCOMPARE(shownLabel(), shown);
    source.setLocaleTag(u"en"_s);
}

QTEST_GUILESS_MAIN(ShortcutTest)
#include "shortcuttest.moc"
