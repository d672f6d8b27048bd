/*
 * Drives NavigationPrefs against a fresh in-memory-style PrefsStore in each test, so no test sees
 * values left by another. One test reads an empty store, one writes through the setters and reads
 * back with a second object, and one plants a value of the wrong type.
 */
#include "navigation/navigationprefs.h"
#include "platform/prefsstore.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using navigation::NavigationPrefs;

class NavigationPrefsTest : public QObject {
    Q_OBJECT
private slots:
    void emptyStoreGivesTheDefaults();
    void settingNotifiesBeforeTheWriteAndOnlyOnChange();
    void aTextValueStopsTheRead();
};

void NavigationPrefsTest::emptyStoreGivesTheDefaults()
{
    platform::PrefsStore store;
    NavigationPrefs prefs(&store);
    prefs.initialize();
    QCOMPARE(prefs.bottomNavEnabled(), false);
    QCOMPARE(prefs.adBlockEnabled(), true);
}

void NavigationPrefsTest::settingNotifiesBeforeTheWriteAndOnlyOnChange()
{
    platform::PrefsStore store;
    NavigationPrefs prefs(&store);
    // Starts as true so the check below fails if the handler never runs, not just if the write
    // comes first.
    bool storedWhenNotified = true;
    connect(&prefs, &NavigationPrefs::bottomNavEnabledChanged, this,
            [&] { storedWhenNotified = store.contains(NavigationPrefs::bottomNavKey()); });
    QSignalSpy spy(&prefs, &NavigationPrefs::bottomNavEnabledChanged);
    prefs.setBottomNav(true);
    QCOMPARE(spy.size(), 1);
    QVERIFY(!storedWhenNotified);
    QCOMPARE(store.getBool(NavigationPrefs::bottomNavKey()), std::optional<bool>(true));
    prefs.setBottomNav(true);
    QCOMPARE(spy.size(), 1);

    // A second object on the same store shows that both values were written, not merely remembered
    // by the first.
    prefs.setAdBlock(false);
    NavigationPrefs reread(&store);
    reread.initialize();
    QCOMPARE(reread.bottomNavEnabled(), true);
    QCOMPARE(reread.adBlockEnabled(), false);
}

void NavigationPrefsTest::aTextValueStopsTheRead()
{
    platform::PrefsStore store;
    store.setString(NavigationPrefs::bottomNavKey(), QStringLiteral("yes"));
    // This stored false must not show up below: the text under the other key ends the read first,
    // so the ad block setting keeps its default of true.
    store.setBool(NavigationPrefs::adBlockKey(), false);
    NavigationPrefs prefs(&store);
    prefs.initialize();
    QCOMPARE(prefs.bottomNavEnabled(), false);
    QCOMPARE(prefs.adBlockEnabled(), true);
}

QTEST_GUILESS_MAIN(NavigationPrefsTest)
#include "navigationprefstest.moc"
