/*
 * Checks how history, bookmarks, saved links, tab groups and containers are written as JSON and
 * read back, along with their limits and what happens to bad stored data. Each test with stored
 * data makes its own preferences store and relies on it being empty at the start. Many of them
 * read the stored text directly, so they hold the stored form and not just what the classes
 * answer. Others write to the store behind the library's back, as another writer would, and then
 * look at what the library reads or announces. The library has to live no longer than the store it
 * was given.
 */
#include "browser/browsercontainer.h"
#include "browser/browsinglibrary.h"
#include "browser/tabgroup.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::browser;

class BrowsingLibraryTest : public QObject {
    Q_OBJECT
private slots:
    // Points the standard locations at test folders before the first store is made, so the user's
    // own files are left alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void historyShapeAndCap();
    void historyStaysWithinItsSize();
    void privateVisitsAreNeverWritten();
    void bookmarksShape();
    void bookmarkListKeepsToItsCap();
    void savedLinksCapAndPrivate();
    void changesByOthersAreAnnounced();
    void eachClearKeepsTheOtherList();
    void unreadableListsReadAsEmpty();
    void tabGroupsRoundTripAndDropStaleIndices();
    void storedTabGroupNumbersAreChecked_data();
    void storedTabGroupNumbersAreChecked();
    void containerColours_data();
    void containerColours();
    void containerDefaults();
};

void BrowsingLibraryTest::historyShapeAndCap()
{
    platform::PrefsStore prefs;
    BrowsingLibrary library(prefs);
    // Visits 0 to 104 make 105 entries, so the cap of 100 drops 0 to 4 and page 50 is still there
    // for the next step.
    for (int i = 0; i < 105; ++i)
        library.recordVisit(QStringLiteral("https://a.test/%1").arg(i), QStringLiteral("Page %1").arg(i), false);
    // A repeated address moves to the front with its new title and its old entry goes, so the size
    // stays at 100.
    library.recordVisit(QStringLiteral("https://a.test/50"), QStringLiteral("Again"), false);
    // A blank page is not recorded. If it were, it would stand first in place of page 50.
    library.recordVisit(QStringLiteral("about:blank"), QString(), false);

    const auto stored = QJsonDocument::fromJson(prefs.getString(QStringLiteral("history"))->toUtf8()).array();
    QCOMPARE(stored.size(), 100);
    const QJsonObject first = stored.at(0).toObject();
    // QJsonObject gives its keys in alphabetical order, so this compares which keys there are, not
    // the order they were written in.
    QCOMPARE(first.keys(), (QStringList{QStringLiteral("timestamp"), QStringLiteral("title"), QStringLiteral("url")}));
    QCOMPARE(first.value(QStringLiteral("url")).toString(), QStringLiteral("https://a.test/50"));
    QCOMPARE(first.value(QStringLiteral("title")).toString(), QStringLiteral("Again"));
    // Anchored at the start only: a fraction of a second or a zone may follow the seconds.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"))
                .match(first.value(QStringLiteral("timestamp")).toString())
                .hasMatch());
    // Page 104 was the newest before the repeat and is now second, which shows that the others
    // kept their order.
    QCOMPARE(stored.at(1).toObject().value(QStringLiteral("url")).toString(), QStringLiteral("https://a.test/104"));
    int fifties = 0;
    for (const auto &v : stored)
        fifties += v.toObject().value(QStringLiteral("url")).toString() == QLatin1StringView("https://a.test/50");
    QCOMPARE(fifties, 1);
}

// A page can load itself again and again under an address of tens of kilobytes with no title (or
// a title as long as it likes): each visit reads and writes the stored history whole on the UI
// thread, so the titles are cut to a row's length and the history keeps its newest entries within
// its size; a visit alone past it is still kept.
void BrowsingLibraryTest::historyStaysWithinItsSize()
{
    platform::PrefsStore prefs;
    BrowsingLibrary library(prefs);
    // Parses the stored text again on each call, so a list taken earlier does not change with
    // later visits.
    const auto stored = [&prefs] { return QJsonDocument::fromJson(prefs.getString(QStringLiteral("history"))->toUtf8()).array(); };
    // About 30,000 characters for each address, so a hundred of them come to about three million
    // and the size limit is met long before the count of 100.
    const QString longAddress = QStringLiteral("https://hostile.test/?") + QString(30 * 1024, u'q');
    for (int i = 0; i < 100; ++i)
        library.recordVisit(longAddress + QString::number(i), QString(), false);
    QJsonArray list = stored();
    qsizetype chars = 0;
    for (const QJsonValue &value : list) {
        const QJsonObject entry = value.toObject();
        // The visits came without a title, yet the stored one has the full allowed length: the
        // address takes its place and is cut like any other title.
        QCOMPARE(entry.value(QStringLiteral("title")).toString().size(), historyTitleChars);
        // Addresses and titles both count towards the size.
        chars += entry.value(QStringLiteral("url")).toString().size() + entry.value(QStringLiteral("title")).toString().size();
    }
    // More than one entry and fewer than 100 shows that it was the size that cut the list, and not
    // the count.
    QVERIFY(list.size() > 1 && list.size() < 100);
    QVERIFY(chars <= BrowsingLibrary::historyChars);
    QCOMPARE(list.first().toObject().value(QStringLiteral("url")).toString(), longAddress + QStringLiteral("99"));

    // A title cut at its length, never inside a letter of two halves.
    QString title = QString(historyTitleChars - 1, u'a') + QStringLiteral("\U0001F600") + QStringLiteral("tail");
    // The letters fill all but one unit of the limit, and the emoji takes two UTF-16 units.
    // Cutting exactly at the limit would keep half of it, so the cut falls one unit earlier and
    // only the letters are left.
    library.recordVisit(QStringLiteral("https://emoji.test/"), title, false);
    QCOMPARE(stored().first().toObject().value(QStringLiteral("title")).toString(), QString(historyTitleChars - 1, u'a'));

    // An address past an entry's length (a page's, or a second device's synced entry) is left out,
    // and every other entry stays: one entry never pushes the history out.
    const QJsonArray before = stored();
    // Longer than the whole history may be, so keeping it would leave no room for anything else.
    const QString huge = QStringLiteral("https://huge.test/?") + QString(BrowsingLibrary::historyChars, u'h');
    library.recordVisit(huge, QStringLiteral("Huge"), false);
    QCOMPARE(stored(), before);
    // One step past what a single address may have. It is put in front, where the newest entry
    // stands, so dropping older entries from the end would not remove it.
    const QString overEntry = QStringLiteral("https://long.test/?") + QString(BrowsingLibrary::historyUrlChars, u'l');
    QJsonArray withLong = before;
    withLong.prepend(QJsonObject{{QStringLiteral("url"), overEntry}, {QStringLiteral("title"), QStringLiteral("Long")}});
    QCOMPARE(BrowsingLibrary::withinHistoryChars(withLong), before);
    library.recordVisit(QStringLiteral("https://after.test/"), QStringLiteral("After"), false);
    QCOMPARE(stored().first().toObject().value(QStringLiteral("url")).toString(), QStringLiteral("https://after.test/"));
    // The short new entry fits beside the others, so none of them had to go for it.
    QVERIFY(stored().size() >= before.size());

    // A list another writer hands over whole (a second device's sync) has its titles cut too.
    QJsonArray synced;
    for (int i = 0; i < 3; ++i)
        synced.append(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://synced.test/%1").arg(i)},
                                  {QStringLiteral("title"), QString(200 * 1024, u't')}});
    // Goes straight to the shared writer and not through recordVisit, so the cut of the titles has
    // to happen in the writer.
    BrowsingLibrary::writeList(prefs, QStringLiteral("history"), synced);
    list = stored();
    QCOMPARE(list.size(), 3);
    for (const QJsonValue &value : list)
        QCOMPARE(value.toObject().value(QStringLiteral("title")).toString(), QString(historyTitleChars, u't'));
}

// The bookmark list holds at most its cap: a bookmark past it is refused (nothing written), a
// longer list (of an older version, or written by hand) reads to the cap, and the one writer
// keeps the first entries.
void BrowsingLibraryTest::bookmarkListKeepsToItsCap()
{
    constexpr int cap = BrowsingLibrary::bookmarksCap;
    platform::PrefsStore prefs;
    BrowsingLibrary library(prefs);
    QJsonArray full;
    for (int i = 0; i < cap; ++i)
        full.append(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://b.test/%1").arg(i)}});
    // The result is the number of entries left out: a list of exactly the cap loses none, and the
    // one with five more, further down, loses 5.
    QCOMPARE(BrowsingLibrary::writeList(prefs, BrowsingLibrary::bookmarksKey, full), 0);
    const QString before = *prefs.getString(BrowsingLibrary::bookmarksKey);
    QCOMPARE(library.addBookmark(QStringLiteral("https://one.more.test/"), QStringLiteral("O"), false),
             BrowsingLibrary::BookmarkResult::ListFull);
    // The stored text is compared whole, so even a rewrite with another layout would show.
    QCOMPARE(*prefs.getString(BrowsingLibrary::bookmarksKey), before);
    // Taking one out makes room for one, so the address refused above is now accepted.
    QVERIFY(library.removeBookmark(QStringLiteral("https://b.test/7")));
    QCOMPARE(library.addBookmark(QStringLiteral("https://one.more.test/"), QStringLiteral("O"), false),
             BrowsingLibrary::BookmarkResult::Added);

    QJsonArray longer = full;
    for (int i = 0; i < 5; ++i)
        longer.append(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://past.test/%1").arg(i)}});
    // Written to the store directly, because the list's own writer would have shortened it and the
    // reading side would not be put to the test.
    prefs.setString(BrowsingLibrary::bookmarksKey, QString::fromUtf8(QJsonDocument(longer).toJson(QJsonDocument::Compact)));
    QCOMPARE(library.bookmarks().size(), cap);
    // The first entry past the cap is not seen by the lookup either, so the list and the lookup
    // agree.
    QVERIFY(!library.isBookmarked(QStringLiteral("https://past.test/0")));
    // Has to come before the call that warns. The test also fails if the message does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("keeps its first %1 entries; 5 left out").arg(cap)));
    QCOMPARE(BrowsingLibrary::writeList(prefs, BrowsingLibrary::bookmarksKey, longer), 5);
    // What was kept is the first entries in their old order, so the five at the end are the ones
    // that went.
    QCOMPARE(QJsonDocument::fromJson(prefs.getString(BrowsingLibrary::bookmarksKey)->toUtf8()).array(), full);
}

void BrowsingLibraryTest::privateVisitsAreNeverWritten()
{
    platform::PrefsStore prefs;
    BrowsingLibrary library(prefs);
    QSignalSpy changed(&library, &BrowsingLibrary::historyChanged);
    library.recordVisit(QStringLiteral("https://secret.test/"), QStringLiteral("S"), true);
    // The key itself must be missing: an empty list written for a private visit would count as a
    // trace too.
    QVERIFY(!prefs.contains(QStringLiteral("history")));
    QCOMPARE(changed.size(), 0);
    // The refusal has a result of its own, so a caller can tell it from a full list or a repeated
    // bookmark.
    QCOMPARE(library.addBookmark(QStringLiteral("https://secret.test/"), QStringLiteral("S"), true),
             BrowsingLibrary::BookmarkResult::RefusedPrivate);
    QVERIFY(!prefs.contains(QStringLiteral("bookmarks")));
}

void BrowsingLibraryTest::bookmarksShape()
{
    platform::PrefsStore prefs;
    BrowsingLibrary library(prefs);
    QSignalSpy changed(&library, &BrowsingLibrary::bookmarksChanged);
    QCOMPARE(library.addBookmark(QStringLiteral("https://b.test/"), QStringLiteral("B"), false),
             BrowsingLibrary::BookmarkResult::Added);
    // The address alone decides what is a duplicate; another title does not make a new bookmark.
    QCOMPARE(library.addBookmark(QStringLiteral("https://b.test/"), QStringLiteral("B again"), false),
             BrowsingLibrary::BookmarkResult::AlreadyBookmarked);
    // The refused second call changed nothing and so announced nothing.
    QCOMPARE(changed.size(), 1);
    const auto stored = QJsonDocument::fromJson(prefs.getString(QStringLiteral("bookmarks"))->toUtf8()).array();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).toObject().keys(),
             (QStringList{QStringLiteral("added"), QStringLiteral("title"), QStringLiteral("url")}));
    QVERIFY(library.isBookmarked(QStringLiteral("https://b.test/")));
    QVERIFY(library.removeBookmark(QStringLiteral("https://b.test/")));
    QVERIFY(!library.isBookmarked(QStringLiteral("https://b.test/")));
    // Removing what is no longer there answers false.
    QVERIFY(!library.removeBookmark(QStringLiteral("https://b.test/")));
}

void BrowsingLibraryTest::savedLinksCapAndPrivate()
{
    platform::PrefsStore prefs;
    BrowsingLibrary library(prefs);
    QVERIFY(!library.saveLinkForLater(QStringLiteral("https://p.test/"), QStringLiteral("p"), true));
    QVERIFY(!prefs.contains(BrowsingLibrary::savedLinksKey));
    // Links 0 to 501 are 502 in number. With the cap of 500 the two oldest go, and the newest
    // stands first.
    for (int i = 0; i < 502; ++i)
        QVERIFY(library.saveLinkForLater(QStringLiteral("https://s.test/%1").arg(i), QString(), false));
    const QStringList links = library.savedLinks();
    QCOMPARE(links.size(), 500);
    // Each saved link is a JSON text of its own inside a list of strings, so it is parsed one by
    // one.
    const QJsonObject newest = QJsonDocument::fromJson(links.first().toUtf8()).object();
    QCOMPARE(newest.value(QStringLiteral("url")).toString(), QStringLiteral("https://s.test/501"));
    // Saved without a title, so the address is used as the title.
    QCOMPARE(newest.value(QStringLiteral("title")).toString(), QStringLiteral("https://s.test/501"));
    QVERIFY(newest.contains(QStringLiteral("ts")));
}

void BrowsingLibraryTest::changesByOthersAreAnnounced()
{
    platform::PrefsStore prefs;
    BrowsingLibrary library(prefs);
    QSignalSpy history(&library, &BrowsingLibrary::historyChanged);
    QSignalSpy bookmarks(&library, &BrowsingLibrary::bookmarksChanged);
    // Written to the store and not through the library, which must hear of it from the store and
    // announce it.
    prefs.setString(QStringLiteral("bookmarks"), QStringLiteral("[{\"url\":\"https://x.test/\",\"title\":\"X\"}]"));
    prefs.remove(QStringLiteral("history"));
    QCOMPARE(bookmarks.size(), 1);
    QVERIFY(library.isBookmarked(QStringLiteral("https://x.test/")));
    QCOMPARE(history.size(), 0); // removing a key that was never there changes nothing
    library.recordVisit(QStringLiteral("https://x.test/"), QStringLiteral("X"), false);
    // Still one signal for a visit of the library's own, although that write passes through the
    // same store it listens to.
    QCOMPARE(history.size(), 1);
}

void BrowsingLibraryTest::eachClearKeepsTheOtherList()
{
    platform::PrefsStore prefs;
    BrowsingLibrary library(prefs);
    library.recordVisit(QStringLiteral("https://a.test/"), QStringLiteral("A"), false);
    QCOMPARE(library.addBookmark(QStringLiteral("https://b.test/"), QStringLiteral("B"), false),
             BrowsingLibrary::BookmarkResult::Added);
    QSignalSpy bookmarks(&library, &BrowsingLibrary::bookmarksChanged);
    library.clearBookmarks();
    QCOMPARE(bookmarks.size(), 1);
    QVERIFY(library.bookmarks().isEmpty());
    // Clearing removes the key instead of storing an empty list.
    QVERIFY(!prefs.contains(QStringLiteral("bookmarks")));
    QCOMPARE(library.history().size(), 1);
    // A bookmark added after the clear starts a new list rather than bringing the old one back.
    library.addBookmark(QStringLiteral("https://c.test/"), QStringLiteral("C"), false);
    QCOMPARE(library.bookmarks().size(), 1);
    library.clearHistory();
    QVERIFY(library.history().isEmpty());
    QCOMPARE(library.bookmarks().size(), 1);
}

void BrowsingLibraryTest::unreadableListsReadAsEmpty()
{
    platform::PrefsStore prefs;
    // Text that is not JSON at all. Reading it gives an empty history and a warning, with no
    // failure for the caller.
    prefs.setString(QStringLiteral("history"), QStringLiteral("{not json"));
    BrowsingLibrary library(prefs);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a list")));
    QCOMPARE(library.history().size(), 0);
}

void BrowsingLibraryTest::tabGroupsRoundTripAndDropStaleIndices()
{
    platform::PrefsStore prefs;
    TabGroup g;
    g.id = QStringLiteral("g1");
    g.name = QStringLiteral("Work");
    g.accent = QColor::fromRgba(0xFF37ADFF);
    // With the 3 tabs given to load below, the valid indexes are 0 to 2, so 7 points at a tab that
    // is gone.
    g.indices = {0, 2, 7};
    TabGroup::save(prefs, {g});
    const auto json = QJsonDocument::fromJson(prefs.getString(TabGroup::prefsKey)->toUtf8()).array().at(0).toObject();
    // The colour is stored as a positive number, 4281839103. That is above the largest signed
    // 32-bit value, so reading it as an int would not work, while a double holds it exactly.
    QCOMPARE(json.value(QStringLiteral("color")).toDouble(), double(0xFF37ADFFu));
    QVERIFY(!json.contains(QStringLiteral("createdAt")));
    const auto loaded = TabGroup::load(prefs, 3);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded[0].name, QStringLiteral("Work"));
    QCOMPARE(loaded[0].accent.rgba(), 0xFF37ADFFu);
    // Only the stale index is dropped; the group and its other tabs stay.
    QCOMPARE(loaded[0].indices, (QList<int>{0, 2}));
}

void BrowsingLibraryTest::storedTabGroupNumbersAreChecked_data()
{
    // Numbers are given as text because they go into the JSON as they stand, and some of them fit
    // no integer type.
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("read");
    QTest::addRow("colour 1e300") << "1e300"
                                  << "1" << false;
    QTest::addRow("colour -1e300") << "-1e300"
                                   << "1" << false;
    // One more than the largest signed 64-bit number, so converting it to one is not possible.
    QTest::addRow("colour 2^63") << "9223372036854775808"
                                 << "1" << false;
    // One more than the largest unsigned 32-bit number, the first value above what a colour can
    // hold. Cut to 32 bits it would become 0.
    QTest::addRow("colour 2^32") << "4294967296"
                                 << "1" << false;
    QTest::addRow("colour -1") << "-1"
                               << "1" << false;
    // Too large for a signed int but valid for a colour, which uses all 32 bits without a sign.
    QTest::addRow("colour 2^31") << "2147483648"
                                 << "1" << true;
    // From here on the colour is a valid one, so the index alone decides whether the group is
    // read.
    QTest::addRow("index 1e300") << "4281839103"
                                 << "1e300" << false;
    QTest::addRow("index 2^63") << "4281839103"
                                << "9223372036854775808" << false;
    QTest::addRow("index 2^31, not tab 0") << "4281839103"
                                           << "2147483648" << false;
    QTest::addRow("index 1.5") << "4281839103"
                               << "1.5" << false;
    // A whole number that an int can hold, so the group is kept and just this index is left out,
    // as with any tab that does not exist.
    QTest::addRow("index -1, dropped as stale") << "4281839103"
                                                << "-1" << true;
    QTest::addRow("whole") << "4281839103"
                           << "1" << true;
}

// A stored group whose colour or a tab index no int of its kind holds is skipped; it is never
// cut to 32 bits nor read as tab 0.
void BrowsingLibraryTest::storedTabGroupNumbersAreChecked()
{
    QFETCH(QString, color);
    QFETCH(QString, index);
    QFETCH(bool, read);
    platform::PrefsStore prefs;
    // The second index, 2, is valid in every row, and the second group is sound, so each row also
    // shows how far the damage of one bad number reaches.
    prefs.setString(TabGroup::prefsKey, QStringLiteral(R"([{"id":"g1","name":"Work","color":%1,"indices":[%2,2]},)"
                                                       R"({"id":"g2","name":"Play","indices":[0]}])")
                                            .arg(color, index));
    const QList<TabGroup> loaded = TabGroup::load(prefs, 3);
    // A bad number costs its own group and no other: 1 group is left of 2.
    QCOMPARE(loaded.size(), read ? 2 : 1);
    QCOMPARE(loaded.last().id, QStringLiteral("g2"));
    // This group has no colour, which reads as 0, fully transparent.
    QCOMPARE(loaded.last().accent.rgba(), 0u);
    if (read) {
        // Converted by way of 64 bits, since 2147483648 and above do not fit an int.
        QCOMPARE(loaded.first().accent.rgba(), QRgb(color.toLongLong()));
        // No row stores a 0 in this group, so a 0 here would mean that a bad index had been turned
        // into the first tab.
        QVERIFY(!loaded.first().indices.contains(0));
        QVERIFY(loaded.first().indices.contains(2));
    }
}

void BrowsingLibraryTest::containerColours_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("code");
    QTest::addRow("blue") << "blue"
                          << "#37adff";
    QTest::addRow("turquoise") << "turquoise"
                               << "#00c79a";
    QTest::addRow("green") << "green"
                           << "#51cd00";
    QTest::addRow("yellow") << "yellow"
                            << "#ffcb00";
    QTest::addRow("orange") << "orange"
                            << "#ff9f00";
    QTest::addRow("red") << "red"
                         << "#ff613d";
    QTest::addRow("pink") << "pink"
                          << "#ff4bda";
    QTest::addRow("purple") << "purple"
                            << "#af51f5";
    // A colour name that is not in the table gets the code of blue.
    QTest::addRow("unknown") << "toolbar"
                             << "#37adff";
}

void BrowsingLibraryTest::containerColours()
{
    QFETCH(QString, color);
    QFETCH(QString, code);
    BrowserContainer c;
    c.color = color;
    // Only the name is set; the code is worked out when the container is written.
    QCOMPARE(c.toJson().value(QStringLiteral("colorCode")).toString(), code);
}

void BrowsingLibraryTest::containerDefaults()
{
    // The name is a number and the colour is missing: a value of the wrong type and an absent one
    // both fall back to the default.
    const auto c = BrowserContainer::fromJson(QJsonObject{{QStringLiteral("cookieStoreId"), QStringLiteral("c1")},
                                                          {QStringLiteral("name"), 5}});
    QCOMPARE(c.name, QStringLiteral("Container"));
    QCOMPARE(c.color, QStringLiteral("blue"));
    const QJsonObject json = c.toJson();
    // The icon's address is filled in on writing, although the input named no icon.
    QCOMPARE(json.value(QStringLiteral("iconUrl")).toString(), QStringLiteral("resource://usercontext-content/circle.svg"));
    // Reading back what was just written gives the same id, so the two directions agree on its
    // key.
    QCOMPARE(BrowserContainer::fromJson(json).cookieStoreId, QStringLiteral("c1"));
}

QTEST_GUILESS_MAIN(BrowsingLibraryTest)
#include "browsinglibrarytest.moc"
