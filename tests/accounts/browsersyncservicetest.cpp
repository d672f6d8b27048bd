#include "accounts/install.h"
#include "accounts/browsersyncservice.h"
#include "accounts/sitestoreservice.h"
#include "accountsfixture.h"
#include "browser/browsinglibrary.h"
#include "platform/clock.h"
#include "platform/deletionrecords.h"
#include "support/heldreads.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <ctime>

using namespace corvane;

using namespace Qt::StringLiterals;

// How long a read of a huge pulled list may take on its worker (the sanitizers slow it tenfold).
constexpr int kLongRead = 120000;
// A pulled list far past what is kept: a hundred thousand entries, a fifth of that under the
// sanitizers (the cut is the same, the sanitizers read every byte of it many times over).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kHugeList = 20000;
#else
constexpr int kHugeList = 100000;
#endif
using accounts::BrowserAccountService;
using accounts::BrowserSyncService;
using accountstest::AccountsFixture;

namespace {
QJsonArray array(const char *text) { return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).array(); }
QString text(const QJsonArray &list) { return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)); }
QJsonArray stored(const platform::PrefsStore &prefs, const QString &key)
{
    return QJsonDocument::fromJson(prefs.getString(key).value_or(QString()).toUtf8()).array();
}
QStringList field(const QJsonArray &list, const char *name)
{
    QStringList out;
    for (const QJsonValue &item : list)
        out.append(item.toObject().value(QLatin1StringView(name)).toString());
    return out;
}

// The wall clock, counting how often the UI thread reads it: a pull that counted the cloud's records
// dated ahead there would read it once a record.
class WatchedClock : public platform::Clock {
public:
    WatchedClock() { platform::Clock::setInstance(this); }
    qint64 nowMs() const override { return m_steady.nowMs(); }
    QDateTime now() const override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            m_uiReads.fetch_add(1);
        return m_steady.now();
    }
    platform::TimerHandle singleShot(qint64 ms, QObject *context, std::function<void()> fn) override
    {
        return m_steady.singleShot(ms, context, std::move(fn));
    }
    int uiReads() const { return m_uiReads.load(); }

private:
    platform::SteadyClock m_steady;
    mutable std::atomic_int m_uiReads{0};
};

// Two devices of the signed-in account, each its own preferences and browsing library, over one
// cloud: device A is the fixture's preferences; sync runs on the device chosen last.
struct TwoDevices {
    TwoDevices(platform::PrefsStore &prefsA, accounts::BrowserSyncService &sync, bool bookmarks)
        : sync(sync)
        , bookmarks(bookmarks)
        , prefsA(prefsA)
        , libraryA(prefsA)
        , libraryB(deviceB)
    {
    }
    void onDevice(bool b) { platform::PrefsStore::setInstance(b ? &deviceB : &prefsA); }
    bool push() const { return QCoro::waitFor(bookmarks ? sync.pushBookmarks() : sync.pushHistory()); }
    bool pull() const { return QCoro::waitFor(bookmarks ? sync.pullBookmarks() : sync.pullHistory()); }
    // A bookmark or a visit of url, made on device A or B.
    void add(bool b, const QString &url)
    {
        browser::BrowsingLibrary &library = b ? libraryB : libraryA;
        if (bookmarks)
            library.addBookmark(url, u"T"_s, false);
        else
            library.recordVisit(url, u"T"_s, false);
    }

    accounts::BrowserSyncService &sync;
    bool bookmarks;
    platform::PrefsStore &prefsA;
    platform::PrefsStore deviceB;
    browser::BrowsingLibrary libraryA;
    browser::BrowsingLibrary libraryB;
};

// An extensions pull that answers when the test says so.
QCoro::Task<bool> heldPull(QFuture<bool> answer) { co_return co_await answer; }
// The same for the media sync's pull, which counts its start and says when it has answered.
QCoro::Task<bool> heldMediaPull(QFuture<bool> answer, std::shared_ptr<int> started, std::shared_ptr<bool> answered)
{
    ++*started;
    const bool pulled = co_await answer;
    *answered = true;
    co_return pulled;
}

// Sync runs for provider accounts: the fixture signs one in and waits out its first sync.
QString signInWithGoogle(AccountsFixture &f)
{
    f.initialize();
    return f.signInWithGoogle(QStringLiteral("g-sync"));
}
} // namespace

class BrowserSyncServiceTest : public QObject {
    Q_OBJECT
private slots:
    void historyMerges_data();
    void historyMerges();
    void bookmarksKeepLocalPositions();
    void pullOfAHugeListFillsTheListToItsCap();
    void pullOfHugeEntriesKeepsWhatTheStoreHolds();
    void hugeHistoryPullIsCutOnAWorker_data();
    void hugeHistoryPullIsCutOnAWorker();
    void hugeDeletionMapIsReadOnAWorker_data();
    void hugeDeletionMapIsReadOnAWorker();
    void malformedCloudListsChangeNothing_data();
    void malformedCloudListsChangeNothing();
    void historyPushIsCappedAt200();
    void firstSyncBringsTheCloudDown();
    void bookmarkAddedThroughTheLibraryIsPushed();
    void anonymousDataStaysOnTheDevice();
    void switchedOffToggleStopsItsData();
    void syncNowCountsOnlyACompleteSync();
    void siteStoreFirstPullKeepsLocalCategories();
    void entriesThisDeviceDoesNotHoldStayInTheCloud_data();
    void entriesThisDeviceDoesNotHoldStayInTheCloud();
    void pushOverAnUnreadableCopyMakesItReadable();
    void pushWhoseCopyTheServerRefusesWritesNothing();
    void manyDeletedAtOnceStayDeleted();
    void deletionsReachTheOtherDevice_data();
    void deletionsReachTheOtherDevice();
    void visitInAnotherZoneBeforeAClearStaysCleared();
    void clearDatedAheadOfTheClockKeepsLaterVisits_data();
    void clearDatedAheadOfTheClockKeepsLaterVisits();
    void pullAnsweredAfterDeleteAllDataWritesNothing_data();
    void pullAnsweredAfterDeleteAllDataWritesNothing();
    void pushAnsweredAfterDeleteAllDataLeavesNoTrace();
    void siteStorePullAnsweredAfterDeleteAllDataWritesNothing();
    void siteStoreRemovalReachesTheOtherDevice();
    void siteStoreRemovalDatedAheadGivesWayToALaterAddition();
    void accountSwitchPushesNothingOfTheOther();
    void unsyncedEntriesStayWithTheirAccount();
    void entriesSyncedBeforeTheyNamedAnAccountStayWithIt();
    void cloudDeletionRecordsLeaveAfterTheWindow_data();
    void cloudDeletionRecordsLeaveAfterTheWindow();
    void ownDeletionRecordsLeaveAfterTheWindow();
    void siteStoreDeletionRecordsLeaveAfterTheWindow();
    void syncGoneMidwayCallsNoPeerAgain();
    void siteStorePushUnderWayWhenTheSyncGoesLeavesTheStore();
    void accountGoneMidwaySyncsNoFurther_data();
    void accountGoneMidwaySyncsNoFurther();
};

void BrowserSyncServiceTest::historyMerges_data()
{
    QTest::addColumn<QJsonArray>("local");
    QTest::addColumn<QJsonArray>("remote");
    QTest::addColumn<QStringList>("titles");
    QTest::addRow("later cloud visit wins")
        << array("[{'url':'https://a.test','title':'local','timestamp':'2024-05-01T10:00:00.000'}]")
        << array("[{'url':'https://a.test','title':'cloud','timestamp':'2024-05-01T11:00:00.000'}]") << QStringList{u"cloud"_s};
    QTest::addRow("later local visit wins")
        << array("[{'url':'https://a.test','title':'local','timestamp':'2024-05-01T12:00:00'}]")
        << array("[{'url':'https://a.test','title':'cloud','timestamp':'2024-05-01T11:00:00'}]") << QStringList{u"local"_s};
    QTest::addRow("equal times keep the local one")
        << array("[{'url':'https://a.test','title':'local','timestamp':'2024-05-01T11:00:00'}]")
        << array("[{'url':'https://a.test','title':'cloud','timestamp':'2024-05-01T11:00:00'}]") << QStringList{u"local"_s};
    QTest::addRow("unparsable stamps sort as 2000, after every dated entry")
        << array("[{'url':'https://x.test','title':'bad','timestamp':'yesterday'},{'url':'https://y.test','title':'none'},"
                 "{'url':'https://z.test','title':'old','timestamp':'2000-01-02T00:00:00'}]")
        << array("[{'url':'https://n.test','title':'new','timestamp':'2024-01-01T00:00:00Z'},{'url':'','title':'dropped'}]")
        << QStringList{u"new"_s, u"old"_s, u"bad"_s, u"none"_s};
}

void BrowserSyncServiceTest::historyMerges()
{
    QFETCH(QJsonArray, local);
    QFETCH(QJsonArray, remote);
    QFETCH(QStringList, titles);
    QCOMPARE(field(BrowserSyncService::mergeHistory(local, remote), "title"), titles);

    // The same through a pull from the cloud document.
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    f.prefs.setString(QStringLiteral("history"), text(local));
    f.cloud.putDocument(QStringLiteral("userHistory/") + uid, QJsonObject{{QStringLiteral("history"), remote}});
    QVERIFY(QCoro::waitFor(f.sync->pullHistory()));
    QCOMPARE(field(stored(f.prefs, QStringLiteral("history")), "title"), titles);
    QCOMPARE(BrowserSyncService::parseTs(QStringLiteral("nonsense")),
             QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime));
}

void BrowserSyncServiceTest::bookmarksKeepLocalPositions()
{
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    f.prefs.setString(QStringLiteral("bookmarks"),
                      text(array("[{'url':'https://a.test','title':'A'},{'url':'https://b.test','title':'B local'},"
                                 "{'url':'https://c.test','title':'C'}]")));
    f.cloud.putDocument(QStringLiteral("userBookmarks/") + uid,
                        QJsonObject{{QStringLiteral("bookmarks"),
                                     array("[{'url':'https://d.test','title':'D'},{'url':'https://b.test','title':'B cloud'}]")}});
    QVERIFY(QCoro::waitFor(f.sync->pullBookmarks()));
    const QJsonArray merged = stored(f.prefs, QStringLiteral("bookmarks"));
    QCOMPARE(field(merged, "url"), (QStringList{u"https://a.test"_s, u"https://b.test"_s, u"https://c.test"_s, u"https://d.test"_s}));
    QCOMPARE(field(merged, "title"), (QStringList{u"A"_s, u"B cloud"_s, u"C"_s, u"D"_s}));
}

// A cloud copy three times longer than the bookmark list keeps (another device's, or a hostile
// one): the local entries stay first and the list is filled to its cap, no further.
void BrowserSyncServiceTest::pullOfAHugeListFillsTheListToItsCap()
{
    constexpr int cap = browser::BrowsingLibrary::bookmarksCap;
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    f.prefs.setString(QStringLiteral("bookmarks"), text(array("[{'url':'https://local.test','title':'L'}]")));
    QJsonArray remote;
    for (int i = 0; i < 3 * cap; ++i)
        remote.append(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://r.test/%1").arg(i)}, {QStringLiteral("title"), QStringLiteral("R")}});
    f.cloud.putDocument(QStringLiteral("userBookmarks/") + uid, QJsonObject{{QStringLiteral("bookmarks"), remote}});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("list bookmarks is full at %1 entries; left out of the pull: 1").arg(cap)));
    QVERIFY(QCoro::waitFor(f.sync->pullBookmarks()));
    const QJsonArray merged = stored(f.prefs, QStringLiteral("bookmarks"));
    QCOMPARE(merged.size(), cap);
    QCOMPARE(merged.first().toObject().value(QStringLiteral("url")).toString(), QStringLiteral("https://local.test"));
    QCOMPARE(merged.last().toObject().value(QStringLiteral("url")).toString(), QStringLiteral("https://r.test/%1").arg(cap - 2));
}

// A cloud copy of bookmarks a megabyte each, over a local one of 9 MiB: the list keeps those the
// store can hold, and the ones it left out are not taken as synced, so the next push records no
// deletion of them.
void BrowserSyncServiceTest::pullOfHugeEntriesKeepsWhatTheStoreHolds()
{
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    f.prefs.setString(u"bookmarks"_s, text(QJsonArray{QJsonObject{{u"url"_s, u"https://local.test"_s}, {u"title"_s, QString(9 << 20, u'l')}}}));
    QJsonArray remote;
    for (int i = 0; i < 10; ++i)
        remote.append(QJsonObject{{u"url"_s, u"https://r.test/%1"_s.arg(i)}, {u"title"_s, QString(1 << 20, u'x')}});
    f.cloud.putDocument(u"userBookmarks/"_s + uid, QJsonObject{{u"bookmarks"_s, remote}});
    QVERIFY(QCoro::waitFor(f.sync->pullBookmarks()));
    QVERIFY(f.prefs.getString(u"bookmarks"_s)->size() <= platform::PrefsStore::kMaxValueChars);
    const QStringList urls = field(stored(f.prefs, u"bookmarks"_s), "url");
    QCOMPARE(urls.size(), 7);
    QCOMPARE(urls.first(), u"https://local.test"_s);
    QCOMPARE(urls.last(), u"https://r.test/5"_s);
    QVERIFY(QCoro::waitFor(f.sync->pushBookmarks()));
    QVERIFY(f.cloud.document(u"userBookmarks/"_s + uid)->value(u"deleted"_s).toObject().isEmpty());
    // The push keeps no more of the cloud's entries beside its own than a pull can read back.
    QVERIFY(QCoro::waitFor(f.sync->pullBookmarks()));
}

// Another device's (or a hostile) history of 100,000 visits: it is cut to the 200 kept on a worker,
// while the UI thread goes on; "Delete all data" while it is cut keeps the store empty.
void BrowserSyncServiceTest::hugeHistoryPullIsCutOnAWorker_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addRow("kept") << QString();
    QTest::addRow("data deleted while it is cut") << u"wipe"_s;
    QTest::addRow("a visit made while it is cut") << u"visit"_s;
}

void BrowserSyncServiceTest::hugeHistoryPullIsCutOnAWorker()
{
    QFETCH(QString, meanwhile);
    const bool wipe = meanwhile == u"wipe"_s;
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    QJsonArray remote;
    const QDateTime first(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < kHugeList; ++i) {
        // Every tenth visit repeats the one before it, one second later.
        const int page = i % 10 == 9 ? i - 1 : i;
        remote.append(QJsonObject{{u"url"_s, u"https://r.test/%1"_s.arg(page)},
                                  {u"title"_s, u"R%1"_s.arg(i)},
                                  {u"timestamp"_s, first.addSecs(i).toString(Qt::ISODateWithMs)}});
    }
    // The first sync's pushes read their answers on workers too: pushes answered after theirs, and
    // every read ended, before the pull's reads are watched.
    QVERIFY(QCoro::waitFor(f.sync->pushAll()));
    QTRY_VERIFY(QThreadPool::globalInstance()->activeThreadCount() == 0);
    QCoreApplication::processEvents();
    f.cloud.putDocument(u"userHistory/"_s + uid, QJsonObject{{u"history"_s, remote}});
    testsupport::HeldReads held;
    auto pull = f.sync->pullHistory();
    // The answer is parsed and its document decoded first, then the list is cut: all on workers.
    // A hundred thousand entries take their time under the sanitizers: each read is waited for long.
    for (int read = 1; read <= 2; ++read) {
        QTRY_COMPARE_WITH_TIMEOUT(held.started(), read, kLongRead);
        held.passOne();
    }
    QTRY_COMPARE_WITH_TIMEOUT(held.started(), 3, kLongRead);
    QVERIFY(held.thread() != QThread::currentThread());
    // Nothing is merged or written while the list is cut.
    QVERIFY(!f.prefs.contains(u"history"_s));
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    if (wipe)
        QCoro::waitFor(f.service->deleteAllData());
    if (meanwhile == u"visit"_s)
        f.prefs.setString(u"history"_s, text(array("[{'url':'https://local.test','title':'L','timestamp':'2025-05-01T10:00:00'}]")));
    held.release();
    QVERIFY(QCoro::waitFor(std::move(pull)));
    if (wipe) {
        QVERIFY(!f.prefs.contains(u"history"_s));
        return;
    }
    const QStringList titles = field(stored(f.prefs, u"history"_s), "title");
    // The visit made meanwhile is the newest, and stays.
    const auto r = [](int back) { return u"R%1"_s.arg(kHugeList - back); };
    const QStringList newest = meanwhile.isEmpty() ? QStringList{r(1), r(3)} : QStringList{u"L"_s, r(1)};
    QCOMPARE(titles.size(), BrowserSyncService::historyLimit);
    QCOMPARE(titles.mid(0, 2), newest);
    QCOMPARE(titles.last(), meanwhile.isEmpty() ? r(223) : r(221));
}

// Another device's (or a hostile) map of 100,000 deletions, all dated years ahead in some rows: it is
// read, each record dated ahead counted and the removal of the records past the window built, on a
// worker after the cut, while the UI thread goes on; the UI thread then applies what this device keeps
// of it (no more than the window holds) without walking the records. The deletions still hold, and
// "Delete all data" while it is read keeps the store empty.
void BrowserSyncServiceTest::hugeDeletionMapIsReadOnAWorker_data()
{
    QTest::addColumn<bool>("wipe");
    QTest::addColumn<bool>("ahead");
    QTest::addRow("deletions hold") << false << false;
    QTest::addRow("data deleted while it is read") << true << false;
    QTest::addRow("all dated ahead") << false << true;
    QTest::addRow("all dated ahead, data deleted while they are read") << true << true;
}

void BrowserSyncServiceTest::hugeDeletionMapIsReadOnAWorker()
{
    QFETCH(bool, wipe);
    QFETCH(bool, ahead);
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    const QJsonArray visits = array("[{'url':'https://keep.test','title':'K','timestamp':'2024-01-01T00:00:00'},"
                                    "{'url':'https://gone.test','title':'G','timestamp':'2024-01-01T00:00:00'},"
                                    "{'url':'https://ahead.test','title':'A','timestamp':'2024-01-01T00:00:00'}]");
    f.prefs.setString(u"history"_s, text(visits));
    QVERIFY(QCoro::waitFor(f.sync->pushAll()));
    QTRY_VERIFY(QThreadPool::globalInstance()->activeThreadCount() == 0);
    QCoreApplication::processEvents();
    const QString at = ahead ? u"2999-01-01T00:00:00.000Z"_s : u"2024-03-01T00:00:00.000Z"_s;
    QJsonObject deleted;
    for (int i = 0; i < kHugeList; ++i)
        deleted.insert(u"d%1"_s.arg(i), QJsonObject{{u"url"_s, u"https://d.test/%1"_s.arg(i)}, {u"at"_s, at}});
    deleted.insert(u"gone"_s, QJsonObject{{u"url"_s, u"https://gone.test"_s}, {u"at"_s, u"2024-06-01T00:00:00.000Z"_s}});
    deleted.insert(u"ahead"_s, QJsonObject{{u"url"_s, u"https://ahead.test"_s}, {u"at"_s, u"2999-01-01T00:00:00.000Z"_s}});
    f.cloud.putDocument(u"userHistory/"_s + uid, QJsonObject{{u"history"_s, visits}, {u"deleted"_s, deleted}});
    const std::optional<QString> before = f.prefs.getString(u"history"_s);
    WatchedClock clock;
    testsupport::HeldReads held;
    auto pull = f.sync->pullHistory();
    // The answer is parsed, its document decoded and its list cut, then its deletions are read (each
    // waited for long, as above).
    for (int read = 1; read <= 3; ++read) {
        QTRY_COMPARE_WITH_TIMEOUT(held.started(), read, kLongRead);
        held.passOne();
    }
    QTRY_COMPARE_WITH_TIMEOUT(held.started(), 4, kLongRead);
    QVERIFY(held.thread() != QThread::currentThread());
    QCOMPARE(f.prefs.getString(u"history"_s), before);
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    if (wipe)
        QCoro::waitFor(f.service->deleteAllData());
    const int readsBefore = clock.uiReads();
    held.release();
    QVERIFY(QCoro::waitFor(std::move(pull)));
    // Counting a record dated ahead reads the clock: the UI thread counted none of them.
    QVERIFY2(clock.uiReads() - readsBefore < kHugeList / 100, qPrintable(u"%1 reads"_s.arg(clock.uiReads() - readsBefore)));
    if (wipe) {
        QVERIFY(!f.prefs.contains(u"history"_s));
        QVERIFY(!f.prefs.contains(u"sync_state_history"_s));
        return;
    }
    QCOMPARE(field(stored(f.prefs, u"history"_s), "url"), QStringList{u"https://keep.test"_s});
    // The cloud keeps the window's newest records, the rest removed by the one write; this device keeps
    // as its own the records dated ahead that the window holds, each with its count.
    QCOMPARE(f.cloud.document(u"userHistory/"_s + uid)->value(u"deleted"_s).toObject().size(),
             platform::DeletionRecords::kMaxCount);
    const QJsonObject state = QJsonDocument::fromJson(f.prefs.getString(u"sync_state_history"_s)->toUtf8()).object();
    const qsizetype own = ahead ? platform::DeletionRecords::kMaxCount : 1;
    QCOMPARE(state.value(u"deleted"_s).toObject().size(), own);
    QCOMPARE(state.value(u"ahead"_s).toObject().size(), own);
    QVERIFY(state.value(u"deleted"_s).toObject().contains(u"https://ahead.test"_s));
}

void BrowserSyncServiceTest::malformedCloudListsChangeNothing_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addRow("bookmarks not a list") << "userBookmarks/"
                                          << "bookmarks" << QJsonValue(QStringLiteral("oops"));
    QTest::addRow("bookmark entry not an object") << "userBookmarks/"
                                                  << "bookmarks" << QJsonValue(array("[1]"));
    QTest::addRow("history url not text") << "userHistory/"
                                          << "history" << QJsonValue(array("[{'url':5}]"));
}

void BrowserSyncServiceTest::malformedCloudListsChangeNothing()
{
    QFETCH(QString, document);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    const QString before = text(array("[{'url':'https://keep.test','title':'K','timestamp':'2024-01-01T00:00:00'}]"));
    f.prefs.setString(key, before);
    f.cloud.putDocument(document + uid, QJsonObject{{key, value}});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("pull error")));
    const bool pulled = QCoro::waitFor(key == QLatin1StringView("bookmarks") ? f.sync->pullBookmarks()
                                                                             : f.sync->pullHistory());
    QVERIFY(!pulled);
    QCOMPARE(f.prefs.getString(key), std::optional<QString>(before));
}

void BrowserSyncServiceTest::historyPushIsCappedAt200()
{
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    QJsonArray history;
    for (int i = 0; i < 250; ++i)
        history.append(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://h.test/%1").arg(i)}});
    f.prefs.setString(QStringLiteral("history"), text(history));
    QVERIFY(QCoro::waitFor(f.sync->pushHistory()));
    const QJsonObject doc = f.cloud.document(QStringLiteral("userHistory/") + uid).value();
    const QJsonArray pushed = doc.value(QStringLiteral("history")).toArray();
    QCOMPARE(pushed.size(), 200);
    QCOMPARE(pushed.first().toObject().value(QStringLiteral("url")).toString(), QStringLiteral("https://h.test/0"));
    QCOMPARE(pushed.last().toObject().value(QStringLiteral("url")).toString(), QStringLiteral("https://h.test/199"));
    QVERIFY(QDateTime::fromString(doc.value(QStringLiteral("updatedAt")).toString(), Qt::ISODateWithMs).isValid());
}

// On a fresh machine the first sync of a provider account brings the cloud down, then writes the
// merged sets back.
void BrowserSyncServiceTest::firstSyncBringsTheCloudDown()
{
    AccountsFixture f;
    const QString uid = f.cloud.addFederatedUser(platform::CloudAuth::googleProviderId, QStringLiteral("g-sync"), {});
    f.cloud.putDocument(QStringLiteral("userBookmarks/") + uid,
                        QJsonObject{{QStringLiteral("bookmarks"), array("[{'url':'https://cloud.test','title':'C'}]")}});
    f.prefs.setString(QStringLiteral("bookmarks"), text(array("[{'url':'https://local.test','title':'L'}]")));
    f.initialize();
    f.signInWithGoogle(QStringLiteral("g-sync"));
    QTRY_COMPARE(field(stored(f.prefs, QStringLiteral("bookmarks")), "url"),
                 (QStringList{u"https://local.test"_s, u"https://cloud.test"_s}));
    QTRY_COMPARE(field(f.cloud.document(QStringLiteral("userBookmarks/") + uid)->value(QStringLiteral("bookmarks")).toArray(), "url"),
                 (QStringList{u"https://local.test"_s, u"https://cloud.test"_s}));
}

void BrowserSyncServiceTest::bookmarkAddedThroughTheLibraryIsPushed()
{
    AccountsFixture f;
    browser::BrowsingLibrary library(f.prefs);
    accounts::followBrowsingLibrary(library, *f.sync, library);
    const QString uid = signInWithGoogle(f);
    const int before = f.cloud.requestCount(QStringLiteral("commit"));
    QCOMPARE(library.addBookmark(QStringLiteral("https://new.test/"), QStringLiteral("New"), false),
             browser::BrowsingLibrary::BookmarkResult::Added);
    QTRY_COMPARE(field(f.cloud.document(QStringLiteral("userBookmarks/") + uid)->value(QStringLiteral("bookmarks")).toArray(), "url"),
                 QStringList{u"https://new.test/"_s});
    library.recordVisit(QStringLiteral("https://visited.test/"), QStringLiteral("V"), false);
    QTRY_COMPARE(field(f.cloud.document(QStringLiteral("userHistory/") + uid)->value(QStringLiteral("history")).toArray(), "url"),
                 QStringList{u"https://visited.test/"_s});
    QCOMPARE(f.cloud.requestCount(QStringLiteral("commit")), before + 2);
    // A pull that rewrites the list pushes nothing back by itself.
    f.cloud.putDocument(QStringLiteral("userBookmarks/") + uid,
                        QJsonObject{{QStringLiteral("bookmarks"), array("[{'url':'https://other.test','title':'O'}]")}});
    QVERIFY(QCoro::waitFor(f.sync->pullBookmarks()));
    QCOMPARE(library.bookmarks().size(), 2);
    QCoreApplication::processEvents();
    QCOMPARE(f.cloud.requestCount(QStringLiteral("commit")), before + 2);
}

void BrowserSyncServiceTest::anonymousDataStaysOnTheDevice()
{
    AccountsFixture f;
    browser::BrowsingLibrary library(f.prefs);
    accounts::followBrowsingLibrary(library, *f.sync, library);
    f.initialize();
    QCoro::waitFor(f.service->createAnonymousAccount());
    const QString uid = f.service->currentUid();
    QTRY_VERIFY(f.cloud.document(QStringLiteral("anonCodes/") + f.service->anonCode().value()));
    library.addBookmark(QStringLiteral("https://private.test/"), QStringLiteral("P"), false);
    QVERIFY(QCoro::waitFor(f.sync->pushAll()));
    QVERIFY(QCoro::waitFor(f.sync->pullAll()));
    QVERIFY(!QCoro::waitFor(f.service->syncNow()));
    // Only the restore code's document was written; nothing of the anonymous user's data.
    QCOMPARE(f.cloud.documentPaths(), QStringList{QStringLiteral("anonCodes/") + f.service->anonCode().value()});
    QCOMPARE(f.cloud.requestCount(QStringLiteral("get")), 0);

    // Linking Google keeps the uid and pushes the local data then.
    const int commits = f.cloud.requestCount(QStringLiteral("commit"));
    QCoro::waitFor(f.auth->linkWithCredential({platform::CloudAuth::googleProviderId, QStringLiteral("g-link"), QString()}));
    f.waitForFirstSync(commits);
    QCOMPARE(field(f.cloud.document(QStringLiteral("userBookmarks/") + uid)->value(QStringLiteral("bookmarks")).toArray(), "url"),
             QStringList{u"https://private.test/"_s});
}

void BrowserSyncServiceTest::switchedOffToggleStopsItsData()
{
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    QCoro::waitFor(f.service->setSyncToggle(QStringLiteral("sync_toggle_bookmarks"), false));
    QCoro::waitFor(f.service->setSyncToggle(QStringLiteral("sync_toggle_tabs"), true));
    QCOMPARE(f.prefs.getBool(QStringLiteral("sync_toggle_bookmarks")), std::optional<bool>(false));
    f.prefs.setString(QStringLiteral("bookmarks"), text(array("[{'url':'https://mine.test'}]")));
    f.cloud.putDocument(QStringLiteral("userBookmarks/") + uid,
                        QJsonObject{{QStringLiteral("bookmarks"), array("[{'url':'https://cloud.test'}]")}});
    const int commits = f.cloud.requestCount(QStringLiteral("commit"));
    QVERIFY(QCoro::waitFor(f.sync->pushBookmarks()));
    QVERIFY(QCoro::waitFor(f.sync->pullBookmarks()));
    QCOMPARE(f.cloud.requestCount(QStringLiteral("commit")), commits);
    QCOMPARE(field(stored(f.prefs, QStringLiteral("bookmarks")), "url"), QStringList{u"https://mine.test"_s});
    // Switching it on again pushes at once; the cloud's entry, another device's, stays beside it.
    QCoro::waitFor(f.service->setSyncToggle(QStringLiteral("sync_toggle_bookmarks"), true));
    QTRY_COMPARE(field(f.cloud.document(QStringLiteral("userBookmarks/") + uid)->value(QStringLiteral("bookmarks")).toArray(), "url"),
                 (QStringList{u"https://mine.test"_s, u"https://cloud.test"_s}));
}

void BrowserSyncServiceTest::syncNowCountsOnlyACompleteSync()
{
    AccountsFixture f;
    signInWithGoogle(f);
    QVERIFY(!f.service->lastSyncedAt());
    f.cloud.failNext(QStringLiteral("commit"), 503, QStringLiteral("UNAVAILABLE"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("push error")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("syncNow error")));
    QVERIFY(!QCoro::waitFor(f.service->syncNow()));
    QVERIFY(!f.service->lastSyncedAt());
    QVERIFY(!f.service->busy());
    QVERIFY(QCoro::waitFor(f.service->syncNow()));
    QVERIFY(f.service->lastSyncedAt());
}

void BrowserSyncServiceTest::siteStoreFirstPullKeepsLocalCategories()
{
    AccountsFixture f;
    // Made on this device before the account signed in; another device filled the cloud copy.
    accounts::SiteStoreService &store = *f.siteStore;
    QCoro::waitFor(store.addCategory(QStringLiteral("Local only")));
    const QString localId = store.categories().first().id;
    const QString uid = f.cloud.addFederatedUser(platform::CloudAuth::googleProviderId, QStringLiteral("g-sync"), {});
    f.cloud.putDocument(QStringLiteral("users/%1/siteStore/data").arg(uid),
                        QJsonObject{{QStringLiteral("categories"),
                                     array("[{'id':'cat_1','name':'Work','sites':[{'url':'https://w.test','title':'W'}]}]")}});
    const int commits = f.cloud.requestCount(QStringLiteral("commit"));
    QVERIFY(QCoro::waitFor(f.sync->pullSiteStore()));
    QCOMPARE(store.categories().size(), 1); // nobody signed in yet: nothing pulled
    f.initialize();
    f.signInWithGoogle(QStringLiteral("g-sync"));
    QStringList names;
    for (const accounts::SiteStoreCategory &category : store.categories())
        names.append(category.name);
    QCOMPARE(names, (QStringList{u"Local only"_s, u"Work"_s}));
    QCOMPARE(store.categories().first().id, localId);
    QCOMPARE(store.categories().last().sites.size(), 1);
    // The first sync's push then carries both.
    QTRY_COMPARE(f.cloud.document(QStringLiteral("users/%1/siteStore/data").arg(uid))->value(QStringLiteral("categories")).toArray().size(), 2);
    // A pull by itself pushes nothing back.
    const int after = f.cloud.requestCount(QStringLiteral("commit"));
    QVERIFY(after > commits);
    QVERIFY(QCoro::waitFor(f.sync->pullSiteStore()));
    QCoreApplication::processEvents();
    QCOMPARE(f.cloud.requestCount(QStringLiteral("commit")), after);
}

void BrowserSyncServiceTest::deletionsReachTheOtherDevice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("bookmark removed") << u"bookmark"_s;
    QTest::addRow("history entry removed") << u"visit"_s;
    QTest::addRow("history cleared") << u"clear"_s;
}

void BrowserSyncServiceTest::deletionsReachTheOtherDevice()
{
    QFETCH(QString, kind);
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    const bool bookmarks = kind == u"bookmark"_s;
    const QString key = bookmarks ? u"bookmarks"_s : u"history"_s;
    TwoDevices devices(f.prefs, *f.sync, bookmarks);
    platform::PrefsStore &deviceB = devices.deviceB;
    browser::BrowsingLibrary &libraryA = devices.libraryA;
    const auto push = [&devices] { return devices.push(); };
    const auto pull = [&devices] { return devices.pull(); };
    const auto onDevice = [&devices](bool b) { devices.onDevice(b); };

    onDevice(false);
    for (const QString &url : {u"https://gone.test/"_s, u"https://kept.test/"_s})
        devices.add(false, url);
    QVERIFY(push());
    onDevice(true);
    QVERIFY(pull());
    QCOMPARE(stored(deviceB, key).size(), 2);

    onDevice(false);
    if (kind == u"bookmark"_s) {
        QVERIFY(libraryA.removeBookmark(u"https://gone.test/"_s));
    } else if (kind == u"visit"_s) {
        const QJsonArray history = libraryA.history();
        const auto gone = std::find_if(history.begin(), history.end(), [](const QJsonValue &v) {
            return v.toObject().value(u"url"_s).toString() == u"https://gone.test/"_s;
        });
        QVERIFY(libraryA.removeHistoryEntry(u"https://gone.test/"_s, u"T"_s, gone->toObject().value(u"timestamp"_s).toString()));
    } else {
        libraryA.clearHistory();
    }
    QVERIFY(push());
    const QStringList left = kind == u"clear"_s ? QStringList() : QStringList{u"https://kept.test/"_s};

    // Device B pushes its own list first (it still holds the entry), then pulls: the deletion holds.
    onDevice(true);
    QVERIFY(push());
    QVERIFY(pull());
    QCOMPARE(field(stored(deviceB, key), "url"), left);
    QVERIFY(push());
    // And back on device A nothing returns.
    onDevice(false);
    QVERIFY(pull());
    QCOMPARE(field(stored(f.prefs, key), "url"), left);
    QCOMPARE(field(f.cloud.document(QStringLiteral("user%1/").arg(bookmarks ? u"Bookmarks"_s : u"History"_s) + uid)
                       ->value(key)
                       .toArray(),
                   "url"),
             left);
}

// Two devices over one cloud: what device A wrote that device B does not hold (B's bookmarks are at
// their cap, or B has not pulled since) stays in the cloud when B pushes, and comes to no harm on A;
// B records none of it as deleted.
void BrowserSyncServiceTest::entriesThisDeviceDoesNotHoldStayInTheCloud_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("full");
    QTest::addRow("bookmarks at their cap") << u"bookmarks"_s << true;
    QTest::addRow("a bookmark not pulled yet") << u"bookmarks"_s << false;
    QTest::addRow("a visit not pulled yet") << u"history"_s << false;
}

void BrowserSyncServiceTest::entriesThisDeviceDoesNotHoldStayInTheCloud()
{
    QFETCH(QString, key);
    QFETCH(bool, full);
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    const bool bookmarks = key == u"bookmarks"_s;
    const QString path = (bookmarks ? u"userBookmarks/"_s : u"userHistory/"_s) + uid;
    TwoDevices devices(f.prefs, *f.sync, bookmarks);
    const auto push = [&devices] { return devices.push(); };
    const auto pull = [&devices] { return devices.pull(); };
    const auto onDevice = [&devices](bool b) { devices.onDevice(b); };
    platform::PrefsStore &deviceB = devices.deviceB;
    const QStringList fromA{u"https://a.test/1"_s, u"https://a.test/2"_s, u"https://a.test/3"_s};
    const auto cloudUrls = [&] { return field(f.cloud.document(path)->value(key).toArray(), "url"); };

    const auto addOnA = [&] {
        onDevice(false);
        for (const QString &url : fromA)
            devices.add(false, url);
        QVERIFY(push());
    };
    if (full) {
        // A's bookmarks are in the cloud; B holds as many of its own as the list keeps, so its pull
        // leaves A's out.
        addOnA();
        onDevice(true);
        QJsonArray own;
        for (int i = 0; i < browser::BrowsingLibrary::bookmarksCap; ++i)
            own.append(QJsonObject{{u"url"_s, u"https://b.test/%1"_s.arg(i)}, {u"title"_s, u"B"_s}});
        deviceB.setString(key, text(own));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"list bookmarks is full at %1 entries; left out of the pull: 3"_s
                                                                  .arg(browser::BrowsingLibrary::bookmarksCap)));
        QVERIFY(pull());
        QVERIFY(!field(stored(deviceB, key), "url").contains(fromA.first()));
    } else {
        // Both have synced; A adds entries and pushes, then B adds one and pushes before it pulls.
        onDevice(true);
        devices.add(true, u"https://b.test/first"_s);
        QVERIFY(push());
        onDevice(false);
        QVERIFY(pull());
        addOnA();
        onDevice(true);
        devices.add(true, u"https://b.test/second"_s);
    }
    QVERIFY(push());
    for (const QString &url : fromA)
        QVERIFY2(cloudUrls().contains(url), qPrintable(url));
    QCOMPARE(cloudUrls().size(), stored(deviceB, key).size() + fromA.size());
    // A second push from B records nothing of A's as deleted.
    QVERIFY(push());
    QVERIFY(f.cloud.document(path)->value(u"deleted"_s).toObject().isEmpty());

    onDevice(false);
    QVERIFY(pull());
    const QStringList onA = field(stored(f.prefs, key), "url");
    for (const QString &url : fromA)
        QVERIFY(onA.contains(url));
}

// A cloud copy past what a read takes (a broken or hostile one): no device can read it, so a push
// writes this device's list over it rather than fail, and the pulls read the copy again.
void BrowserSyncServiceTest::pushOverAnUnreadableCopyMakesItReadable()
{
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    f.prefs.setString(u"bookmarks"_s, text(array("[{'url':'https://local.test','title':'L'}]")));
    f.cloud.putDocument(u"userBookmarks/"_s + uid,
                        QJsonObject{{u"bookmarks"_s, QJsonArray{QJsonObject{{u"url"_s, u"https://huge.test"_s}, {u"title"_s, QString(17 << 20, u'x')}}}}});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Bookmark pull error.*too long"_s));
    QVERIFY(!QCoro::waitFor(f.sync->pullBookmarks()));
    QVERIFY(QCoro::waitFor(f.sync->pushBookmarks()));
    QVERIFY(QCoro::waitFor(f.sync->pullBookmarks()));
    QCOMPARE(field(f.cloud.document(u"userBookmarks/"_s + uid)->value(u"bookmarks"_s).toArray(), "url"), QStringList{u"https://local.test"_s});
}

// A server that refuses the read of the copy with its own RESOURCE_EXHAUSTED (a quota, a rate limit)
// has not said the copy is unreadable: the push fails and writes nothing, rather than writing this
// device's list over the entries other devices keep there.
void BrowserSyncServiceTest::pushWhoseCopyTheServerRefusesWritesNothing()
{
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    f.prefs.setString(u"bookmarks"_s, text(array("[{'url':'https://local.test','title':'L'}]")));
    f.cloud.putDocument(u"userBookmarks/"_s + uid, QJsonObject{{u"bookmarks"_s, array("[{'url':'https://other.test','title':'O'}]")}});
    f.cloud.failNext(u"get"_s, 429, u"RESOURCE_EXHAUSTED"_s);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Bookmark push error"_s));
    QVERIFY(!QCoro::waitFor(f.sync->pushBookmarks()));
    QCOMPARE(field(f.cloud.document(u"userBookmarks/"_s + uid)->value(u"bookmarks"_s).toArray(), "url"), QStringList{u"https://other.test"_s});
    QVERIFY(QCoro::waitFor(f.sync->pushBookmarks()));
    QCOMPARE(field(f.cloud.document(u"userBookmarks/"_s + uid)->value(u"bookmarks"_s).toArray(), "url"),
             (QStringList{u"https://local.test"_s, u"https://other.test"_s}));
}

// More entries deleted at once than the deletion records keep: those whose records were trimmed away
// still leave the cloud, and a pull does not bring them back.
void BrowserSyncServiceTest::manyDeletedAtOnceStayDeleted()
{
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    const QString path = u"userBookmarks/"_s + uid;
    QJsonArray many;
    for (int i = 0; i < 600; ++i)
        many.append(QJsonObject{{u"url"_s, u"https://a.test/%1"_s.arg(i, 3, 10, QLatin1Char('0'))}, {u"title"_s, u"A"_s}, {u"added"_s, u"2024-05-01T10:00:00.000Z"_s}});
    f.cloud.putDocument(path, QJsonObject{{u"bookmarks"_s, many}});
    QVERIFY(QCoro::waitFor(f.sync->pullBookmarks()));
    QCOMPARE(stored(f.prefs, u"bookmarks"_s).size(), 600);
    f.prefs.setString(u"bookmarks"_s, text(array("[{'url':'https://keep.test','title':'K'}]")));
    QVERIFY(QCoro::waitFor(f.sync->pushBookmarks()));
    QCOMPARE(field(f.cloud.document(path)->value(u"bookmarks"_s).toArray(), "url"), QStringList{u"https://keep.test"_s});
    QVERIFY(QCoro::waitFor(f.sync->pullBookmarks()));
    QCOMPARE(field(stored(f.prefs, u"bookmarks"_s), "url"), QStringList{u"https://keep.test"_s});
}

// Two devices nine hours apart: a visit made on the one ahead half a moment before the other clears
// the history is older than the clear wherever it is read, and stays cleared.
void BrowserSyncServiceTest::visitInAnotherZoneBeforeAClearStaysCleared()
{
    const QByteArray zoneBefore = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const auto restoreZone = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", zoneBefore);
        else
            qunsetenv("TZ");
        tzset();
    });
    AccountsFixture f;
    signInWithGoogle(f);
    platform::PrefsStore deviceB;
    browser::BrowsingLibrary libraryA(f.prefs);
    browser::BrowsingLibrary libraryB(deviceB);
    const auto onDevice = [&](bool b) {
        platform::PrefsStore::setInstance(b ? &deviceB : &f.prefs);
        qputenv("TZ", b ? "JST-9" : "UTC0");
        tzset();
    };
    const auto push = [&f] { return QCoro::waitFor(f.sync->pushHistory()); };
    const auto pull = [&f] { return QCoro::waitFor(f.sync->pullHistory()); };

    // Device A's history is in the cloud; device B visits a page, and device A, which has not heard
    // of it, clears its history after.
    onDevice(false);
    libraryA.recordVisit(u"https://a.test/"_s, u"A"_s, false);
    QVERIFY(push());
    onDevice(true);
    libraryB.recordVisit(u"https://early.test/"_s, u"T"_s, false);
    onDevice(false);
    libraryA.clearHistory();
    QVERIFY(push());

    // Device B sends its list with the visit; device A pulls it.
    onDevice(true);
    QVERIFY(push());
    onDevice(false);
    QVERIFY(pull());
    QCOMPARE(field(stored(f.prefs, u"history"_s), "url"), QStringList());
}

// A second device whose clock runs years ahead (or a hostile copy) clears the history "in 2999": the
// clear counts from its arrival here, so the visits made after it stay, here and in the cloud.
// A clear, or the deletion of one address, that another device stamped years ahead counts from the
// pull that first meets it: a later pull that meets it again, before a push wrote it back as counted,
// counts it as then too, and the push leaves the cloud's copy dated no later than now.
void BrowserSyncServiceTest::clearDatedAheadOfTheClockKeepsLaterVisits_data()
{
    const QString ahead = u"2999-01-01T00:00:00.000Z"_s;
    const QString url = u"https://later.test/"_s;
    const QString field =
        u'u' + QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
    QTest::addColumn<QJsonObject>("copy");
    QTest::addColumn<QStringList>("stampPath");
    QTest::addRow("clear") << QJsonObject{{u"history"_s, QJsonArray()}, {u"clearedAt"_s, ahead}}
                           << QStringList{u"clearedAt"_s};
    QTest::addRow("deletion of the address")
        << QJsonObject{{u"history"_s, QJsonArray()},
                       {u"deleted"_s, QJsonObject{{field, QJsonObject{{u"url"_s, url}, {u"at"_s, ahead}, {u"deletedAt"_s, ahead}}}}}}
        << QStringList{u"deleted"_s, field, u"at"_s};
}

void BrowserSyncServiceTest::clearDatedAheadOfTheClockKeepsLaterVisits()
{
    QFETCH(QJsonObject, copy);
    QFETCH(QStringList, stampPath);
    platform::FakeClock clock;
    clock.setWallTime(QDateTime::currentDateTimeUtc());
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    browser::BrowsingLibrary library(f.prefs);
    const QString path = QStringLiteral("userHistory/") + uid;
    f.cloud.putDocument(path, copy);
    QVERIFY(QCoro::waitFor(f.sync->pullHistory()));

    clock.advance(1000);
    library.recordVisit(u"https://later.test/"_s, u"T"_s, false);
    clock.advance(1000);
    QVERIFY(QCoro::waitFor(f.sync->pullHistory()));
    QCOMPARE(field(stored(f.prefs, u"history"_s), "url"), QStringList{u"https://later.test/"_s});
    QVERIFY(QCoro::waitFor(f.sync->pushHistory()));
    clock.advance(1000);
    QVERIFY(QCoro::waitFor(f.sync->pullHistory()));
    QCOMPARE(field(stored(f.prefs, u"history"_s), "url"), QStringList{u"https://later.test/"_s});
    const QJsonObject cloud = *f.cloud.document(path);
    QCOMPARE(field(cloud.value(u"history"_s).toArray(), "url"), QStringList{u"https://later.test/"_s});
    QJsonValue stamp = cloud;
    for (const QString &name : std::as_const(stampPath))
        stamp = stamp.toObject().value(name);
    const QDateTime written = platform::DeletionRecords::parseTime(stamp.toString());
    QVERIFY2(written.isValid() && written <= clock.now(), qPrintable(stamp.toString()));
}

// "Delete all data" while a history pull waits for the cloud: the visits the cloud answers with
// stay out of the emptied store.
void BrowserSyncServiceTest::pullAnsweredAfterDeleteAllDataWritesNothing_data()
{
    QTest::addColumn<bool>("bookmarks");
    QTest::addRow("history") << false;
    QTest::addRow("bookmarks") << true;
}

void BrowserSyncServiceTest::pullAnsweredAfterDeleteAllDataWritesNothing()
{
    QFETCH(bool, bookmarks);
    const QString key = bookmarks ? u"bookmarks"_s : u"history"_s;
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    browser::BrowsingLibrary library(f.prefs);
    if (bookmarks) {
        library.addBookmark(u"https://synced.test/"_s, u"T"_s, false);
        QVERIFY(QCoro::waitFor(f.sync->pushBookmarks()));
    } else {
        library.recordVisit(u"https://synced.test/"_s, u"T"_s, false);
        QVERIFY(QCoro::waitFor(f.sync->pushHistory()));
    }
    const int gets = f.cloud.requestCount(u"get"_s);
    const auto gate = f.cloud.holdNext(u"get"_s);
    auto pull = bookmarks ? f.sync->pullBookmarks() : f.sync->pullHistory();
    QTRY_COMPARE(f.cloud.requestCount(u"get"_s), gets + 1);
    const QString path = (bookmarks ? u"userBookmarks/"_s : u"userHistory/"_s) + uid;
    const QJsonObject before = *f.cloud.document(path);
    QCoro::waitFor(f.service->deleteAllData());
    QVERIFY(!f.prefs.contains(key));
    // The answer still carries the entry, as a slow cloud's would.
    f.cloud.putDocument(path, before);
    gate->open();
    QCoro::waitFor(std::move(pull));
    QVERIFY(!f.prefs.contains(key));
    QVERIFY(library.history().isEmpty() && library.bookmarks().isEmpty());
    // Nothing of it in any key, the entries set aside for other accounts included.
    for (const QString &stored : f.prefs.keys())
        QVERIFY2(!f.prefs.getString(stored).value_or(QString()).contains(u"synced.test"_s), qPrintable(stored));
}

// A push under way when the data is deleted: its answer notes nothing of what it sent.
void BrowserSyncServiceTest::pushAnsweredAfterDeleteAllDataLeavesNoTrace()
{
    AccountsFixture f;
    signInWithGoogle(f);
    browser::BrowsingLibrary library(f.prefs);
    library.recordVisit(u"https://pushed.test/"_s, u"T"_s, false);
    const int commits = f.cloud.requestCount(u"commit"_s);
    const auto gate = f.cloud.holdNext(u"commit"_s);
    auto push = f.sync->pushHistory();
    QTRY_COMPARE(f.cloud.requestCount(u"commit"_s), commits + 1);
    QCoro::waitFor(f.service->deleteAllData());
    gate->open();
    QCoro::waitFor(std::move(push));
    for (const QString &stored : f.prefs.keys())
        QVERIFY2(!f.prefs.getString(stored).value_or(QString()).contains(u"pushed.test"_s), qPrintable(stored));
}

// The same for the site store: the categories the cloud answers with stay out of the emptied store.
void BrowserSyncServiceTest::siteStorePullAnsweredAfterDeleteAllDataWritesNothing()
{
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    f.cloud.putDocument(u"users/"_s + uid + u"/siteStore/data"_s,
                        QJsonObject{{u"categories"_s, QJsonArray{QJsonObject{{u"id"_s, u"cat_cloud"_s},
                                                                             {u"name"_s, u"FromTheCloud"_s},
                                                                             {u"sites"_s, QJsonArray()}}}}});
    const int gets = f.cloud.requestCount(u"get"_s);
    const auto gate = f.cloud.holdNext(u"get"_s);
    auto pull = f.sync->pullSiteStore();
    QTRY_COMPARE(f.cloud.requestCount(u"get"_s), gets + 1);
    QCoro::waitFor(f.service->deleteAllData());
    gate->open();
    QCoro::waitFor(std::move(pull));
    QVERIFY(!f.prefs.getString(accounts::SiteStoreService::storeKey).value_or(QString()).contains(u"FromTheCloud"_s));
    for (const accounts::SiteStoreCategory &category : f.siteStore->categories())
        QVERIFY(category.name != u"FromTheCloud"_s);
}

void BrowserSyncServiceTest::siteStoreRemovalReachesTheOtherDevice()
{
    AccountsFixture f;
    signInWithGoogle(f);
    // Each step pushes by hand, in order.
    f.siteStore->setCloudPush({});
    platform::PrefsStore deviceB;
    accounts::SiteStoreService storeB(&deviceB);
    accounts::SiteStoreService &storeA = *f.siteStore;
    const auto onDevice = [&](bool b) { f.sync->peers().siteStore = b ? &storeB : &storeA; };

    onDevice(false);
    const accounts::SiteStoreCategory gone = QCoro::waitFor(storeA.addCategory(u"Gone"_s));
    const accounts::SiteStoreCategory kept = QCoro::waitFor(storeA.addCategory(u"Kept"_s));
    QCoro::waitFor(storeA.addSite(kept.id, u"https://a.test/"_s, u"A"_s));
    QCoro::waitFor(storeA.addSite(kept.id, u"https://b.test/"_s, u"B"_s));
    QVERIFY(QCoro::waitFor(f.sync->pushSiteStore()));
    onDevice(true);
    QVERIFY(QCoro::waitFor(f.sync->pullSiteStore()));
    QCOMPARE(storeB.categories().size(), 2);

    onDevice(false);
    QCoro::waitFor(storeA.removeCategory(gone.id));
    QCoro::waitFor(storeA.removeSite(kept.id, u"https://a.test/"_s));
    QVERIFY(QCoro::waitFor(f.sync->pushSiteStore()));
    onDevice(true);
    QVERIFY(QCoro::waitFor(f.sync->pushSiteStore()));
    QVERIFY(QCoro::waitFor(f.sync->pullSiteStore()));
    QCOMPARE(storeB.categories().size(), 1);
    QCOMPARE(storeB.categories().first().id, kept.id);
    QCOMPARE(storeB.categories().first().sites.size(), 1);
    QCOMPARE(storeB.categories().first().sites.first().url, u"https://b.test/"_s);
    QVERIFY(QCoro::waitFor(f.sync->pushSiteStore()));
    onDevice(false);
    QVERIFY(QCoro::waitFor(f.sync->pullSiteStore()));
    QCOMPARE(storeA.categories().size(), 1);
    QCOMPARE(storeA.categories().first().sites.size(), 1);
}

// A site's removal that another device stamped years ahead counts from the pull that first met it:
// the site added again afterwards stays, at a pull before its push and after, and the push leaves
// the cloud's record dated no later than now.
void BrowserSyncServiceTest::siteStoreRemovalDatedAheadGivesWayToALaterAddition()
{
    platform::FakeClock clock;
    clock.setWallTime(QDateTime::currentDateTimeUtc());
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    f.siteStore->setCloudPush({});
    accounts::SiteStoreService &store = *f.siteStore;
    const QString url = u"https://a.test/"_s;
    const accounts::SiteStoreCategory kept = QCoro::waitFor(store.addCategory(u"Kept"_s));
    QCoro::waitFor(store.addSite(kept.id, url, u"A"_s));
    QVERIFY(QCoro::waitFor(f.sync->pushSiteStore()));
    const QString path = u"users/%1/siteStore/data"_s.arg(uid);
    const QString field =
        u's' + QString::fromLatin1(QCryptographicHash::hash((kept.id + u'\n' + url).toUtf8(), QCryptographicHash::Sha1).toHex());
    QJsonObject copy = *f.cloud.document(path);
    copy.insert(u"deleted"_s,
                QJsonObject{{u"sites"_s, QJsonObject{{field, QJsonObject{{u"category"_s, kept.id},
                                                                         {u"url"_s, url},
                                                                         {u"at"_s, u"2999-01-01T00:00:00.000Z"_s},
                                                                         {u"removed"_s, true}}}}}});
    f.cloud.putDocument(path, copy);
    QVERIFY(QCoro::waitFor(f.sync->pullSiteStore()));
    QCOMPARE(store.categories().first().sites.size(), 0);

    const auto sites = [&store] {
        QStringList urls;
        const QList<accounts::SiteStoreCategory> categories = store.categories();
        for (const accounts::SiteStoreEntry &site : categories.first().sites)
            urls.append(site.url);
        return urls;
    };
    clock.advance(1000);
    QCoro::waitFor(store.addSite(kept.id, url, u"A"_s));
    clock.advance(1000);
    QVERIFY(QCoro::waitFor(f.sync->pullSiteStore()));
    QCOMPARE(sites(), QStringList{url});
    QVERIFY(QCoro::waitFor(f.sync->pushSiteStore()));
    clock.advance(1000);
    QVERIFY(QCoro::waitFor(f.sync->pullSiteStore()));
    QCOMPARE(sites(), QStringList{url});
    const QString at =
        f.cloud.document(path)->value(u"deleted"_s).toObject().value(u"sites"_s).toObject().value(field).toObject().value(u"at"_s).toString();
    QVERIFY2(platform::DeletionRecords::parseTime(at) <= clock.now(), qPrintable(at));
}

void BrowserSyncServiceTest::accountSwitchPushesNothingOfTheOther()
{
    AccountsFixture f;
    browser::BrowsingLibrary library(f.prefs);
    accounts::followBrowsingLibrary(library, *f.sync, library);
    const QString alice = signInWithGoogle(f);
    library.addBookmark(u"https://alice.test/"_s, u"A"_s, false);
    library.recordVisit(u"https://alice-visit.test/"_s, u"A"_s, false);
    QCoro::waitFor(f.siteStore->addCategory(u"alice's sites"_s));
    QTRY_COMPARE(f.cloud.document(u"users/%1/siteStore/data"_s.arg(alice))->value(u"categories"_s).toArray().size(), 1);
    QTRY_COMPARE(field(f.cloud.document(u"userBookmarks/"_s + alice)->value(u"bookmarks"_s).toArray(), "url"),
                 QStringList{u"https://alice.test/"_s});
    QTRY_COMPARE(field(f.cloud.document(u"userHistory/"_s + alice)->value(u"history"_s).toArray(), "url"),
                 QStringList{u"https://alice-visit.test/"_s});

    // Signed out, then another account signs in on this device; its cloud copy has its own bookmark.
    QCoro::waitFor(f.auth->signOut());
    const QString bob = f.cloud.addFederatedUser(platform::CloudAuth::googleProviderId, u"g-bob"_s, {});
    f.cloud.putDocument(u"userBookmarks/"_s + bob,
                        QJsonObject{{u"bookmarks"_s, array("[{'url':'https://bob.test/','title':'B'}]")}});
    QCOMPARE(f.signInWithGoogle(u"g-bob"_s), bob);
    QTRY_COMPARE(field(f.cloud.document(u"userBookmarks/"_s + bob)->value(u"bookmarks"_s).toArray(), "url"),
                 QStringList{u"https://bob.test/"_s});
    QCOMPARE(field(f.cloud.document(u"userHistory/"_s + bob)->value(u"history"_s).toArray(), "url"), QStringList());
    QCOMPARE(field(library.bookmarks(), "url"), QStringList{u"https://bob.test/"_s});
    QVERIFY(f.siteStore->categories().isEmpty());
    // Every document the second account wrote holds nothing of the first.
    for (const QString &path : f.cloud.documentPaths()) {
        if (path.contains(bob)) {
            const QString text = QString::fromUtf8(QJsonDocument(*f.cloud.document(path)).toJson());
            QVERIFY2(!text.contains(u"alice"_s), qPrintable(path));
        }
    }
    // The first account's copy is as it left it.
    QCOMPARE(field(f.cloud.document(u"userBookmarks/"_s + alice)->value(u"bookmarks"_s).toArray(), "url"),
             QStringList{u"https://alice.test/"_s});
}

// Entries and deletions made under one account while its cloud was unreachable never reach the next
// account's copy; what was made signed out goes to the next account; the first account's come back
// to it when it signs in again.
void BrowserSyncServiceTest::unsyncedEntriesStayWithTheirAccount()
{
    AccountsFixture f;
    browser::BrowsingLibrary library(f.prefs);
    accounts::followBrowsingLibrary(library, *f.sync, library);
    const QString alice = signInWithGoogle(f);
    library.recordVisit(u"https://alice-synced.test/"_s, u"A"_s, false);
    QTRY_COMPARE(field(f.cloud.document(u"userHistory/"_s + alice)->value(u"history"_s).toArray(), "url"),
                 QStringList{u"https://alice-synced.test/"_s});
    const QJsonObject synced = library.history().first().toObject();

    // The cloud is unreachable for everything alice does next.
    int commits = f.cloud.requestCount(u"commit"_s);
    f.cloud.failNext(u"commit"_s, 503, u"UNAVAILABLE"_s);
    QVERIFY(library.removeHistoryEntry(synced.value(u"url"_s).toString(), synced.value(u"title"_s).toString(),
                                       synced.value(u"timestamp"_s).toString()));
    QTRY_COMPARE(f.cloud.requestCount(u"commit"_s), commits + 1);
    f.cloud.failNext(u"commit"_s, 503, u"UNAVAILABLE"_s);
    library.recordVisit(u"https://alice-offline.test/"_s, u"O"_s, false);
    QTRY_COMPARE(f.cloud.requestCount(u"commit"_s), commits + 2);
    f.cloud.failNext(u"commit"_s, 503, u"UNAVAILABLE"_s);
    library.addBookmark(u"https://alice-offline-mark.test/"_s, u"M"_s, false);
    QTRY_COMPARE(f.cloud.requestCount(u"commit"_s), commits + 3);
    f.cloud.failNext(u"commit"_s, 503, u"UNAVAILABLE"_s);
    QCoro::waitFor(f.siteStore->addCategory(u"alice offline sites"_s));
    QTRY_COMPARE(f.cloud.requestCount(u"commit"_s), commits + 4);
    QCOMPARE(field(f.cloud.document(u"userHistory/"_s + alice)->value(u"history"_s).toArray(), "url"),
             QStringList{u"https://alice-synced.test/"_s});

    QCoro::waitFor(f.auth->signOut());
    library.recordVisit(u"https://nobody.test/"_s, u"N"_s, false);
    const QString bob = f.cloud.addFederatedUser(platform::CloudAuth::googleProviderId, u"g-bob"_s, {});
    // Bob's copy holds an entry that names alice, as a forged or mixed-up answer would.
    f.cloud.putDocument(u"userHistory/"_s + bob,
                        QJsonObject{{u"history"_s, QJsonArray{QJsonObject{{u"url"_s, u"https://forged.test/"_s},
                                                                          {u"timestamp"_s, u"2030-01-01T00:00:00.000Z"_s},
                                                                          {u"account"_s, alice}}}}});
    QCOMPARE(f.signInWithGoogle(u"g-bob"_s), bob);
    QTRY_COMPARE(field(f.cloud.document(u"userHistory/"_s + bob)->value(u"history"_s).toArray(), "url"),
                 QStringList{u"https://nobody.test/"_s});
    for (const QString &path : f.cloud.documentPaths()) {
        if (path.contains(bob)) {
            const QString text = QString::fromUtf8(QJsonDocument(*f.cloud.document(path)).toJson());
            QVERIFY2(!text.contains(u"alice"_s) && !text.contains(alice), qPrintable(path + u": "_s + text));
        }
    }
    QCOMPARE(field(library.history(), "url"), QStringList{u"https://nobody.test/"_s});
    QCOMPARE(field(library.bookmarks(), "url"), QStringList());
    QVERIFY(f.siteStore->categories().isEmpty());

    // Back to the first account: its entries and its deletion reach its own copy, bob's visit does not.
    QCoro::waitFor(f.auth->signOut());
    QCOMPARE(f.signInWithGoogle(u"g-sync"_s), alice);
    QTRY_COMPARE(field(f.cloud.document(u"userHistory/"_s + alice)->value(u"history"_s).toArray(), "url"),
                 QStringList{u"https://alice-offline.test/"_s});
    QTRY_COMPARE(field(f.cloud.document(u"userBookmarks/"_s + alice)->value(u"bookmarks"_s).toArray(), "url"),
                 QStringList{u"https://alice-offline-mark.test/"_s});
    QStringList deleted;
    for (const QJsonValue &record : f.cloud.document(u"userHistory/"_s + alice)->value(u"deleted"_s).toObject())
        deleted.append(record.toObject().value(u"url"_s).toString());
    QCOMPARE(deleted, QStringList{u"https://alice-synced.test/"_s});
    QCOMPARE(field(library.history(), "url"), QStringList{u"https://alice-offline.test/"_s});
    QTRY_COMPARE(field(f.cloud.document(u"users/%1/siteStore/data"_s.arg(alice))->value(u"categories"_s).toArray(), "name"),
                 QStringList{u"alice offline sites"_s});
}

// A list synced with one account before its entries named their account: a change made while the
// next account's first sync waits for the cloud does not make them that account's.
void BrowserSyncServiceTest::entriesSyncedBeforeTheyNamedAnAccountStayWithIt()
{
    AccountsFixture f;
    browser::BrowsingLibrary library(f.prefs);
    accounts::followBrowsingLibrary(library, *f.sync, library);
    const QString alice = signInWithGoogle(f);
    QCoro::waitFor(f.auth->signOut());
    const QString at = u"2024-06-10T12:00:00.000Z"_s;
    f.prefs.setString(u"history"_s, text(array("[{'url':'https://alice-before.test/','title':'B','timestamp':'2024-06-10T12:00:00.000Z'}]")));
    f.prefs.setString(u"sync_state_history"_s,
                      QString::fromUtf8(QJsonDocument(QJsonObject{{u"uid"_s, alice},
                                                                  {u"base"_s, QJsonObject{{u"https://alice-before.test/"_s, at}}}})
                                            .toJson(QJsonDocument::Compact)));

    const QString bob = f.cloud.addFederatedUser(platform::CloudAuth::googleProviderId, u"g-bob"_s, {});
    const int commits = f.cloud.requestCount(u"commit"_s);
    const auto gate = f.cloud.holdNext(u"get"_s);
    QCoro::waitFor(f.auth->signInWithCredential({platform::CloudAuth::googleProviderId, u"g-bob"_s, QString()}));
    library.recordVisit(u"https://bob.test/"_s, u"V"_s, false);
    gate->open();
    f.waitForFirstSync(commits);
    QTRY_VERIFY(f.cloud.document(u"userHistory/"_s + bob));
    QTRY_COMPARE(field(f.cloud.document(u"userHistory/"_s + bob)->value(u"history"_s).toArray(), "url"),
                 QStringList{u"https://bob.test/"_s});
    QCOMPARE(field(library.history(), "url"), QStringList{u"https://bob.test/"_s});

    QCoro::waitFor(f.auth->signOut());
    QCOMPARE(f.signInWithGoogle(u"g-sync"_s), alice);
    QTRY_COMPARE(field(library.history(), "url"), QStringList{u"https://alice-before.test/"_s});
}

void BrowserSyncServiceTest::cloudDeletionRecordsLeaveAfterTheWindow_data()
{
    QTest::addColumn<int>("daysAgo"); // when the record says the deletion was (-1: it says nothing)
    QTest::addColumn<int>("fillers"); // newer records of other deletions beside it
    QTest::addColumn<bool>("kept");
    QTest::addRow("within the window") << 10 << 0 << true;
    QTest::addRow("older than the window") << int(platform::DeletionRecords::kMaxAgeDays) + 10 << 0 << false;
    QTest::addRow("stored without a deletion time") << -1 << 0 << true;
    QTest::addRow("beyond the newest records") << 20 << int(platform::DeletionRecords::kMaxCount) << false;
    QTest::addRow("without a time, beyond the newest records") << -1 << int(platform::DeletionRecords::kMaxCount) << false;
}

// The cloud's map of deletions does not grow for ever: a pull drops the records that left the window
// (by age or count) from the document, and every record still in it is honoured on this device.
void BrowserSyncServiceTest::cloudDeletionRecordsLeaveAfterTheWindow()
{
    QFETCH(int, daysAgo);
    QFETCH(int, fillers);
    QFETCH(bool, kept);
    AccountsFixture f;
    browser::BrowsingLibrary library(f.prefs);
    const QString uid = signInWithGoogle(f);
    library.addBookmark(u"https://gone.test/"_s, u"G"_s, false);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto iso = [](const QDateTime &t) { return t.toUTC().toString(Qt::ISODateWithMs); };
    QJsonObject record{{u"url"_s, u"https://gone.test/"_s}, {u"at"_s, iso(now.addSecs(60))}};
    if (daysAgo >= 0)
        record.insert(u"deletedAt"_s, iso(now.addDays(-daysAgo)));
    QJsonObject deleted{{u"record"_s, record}};
    for (int i = 0; i < fillers; ++i)
        deleted.insert(u"filler%1"_s.arg(i), QJsonObject{{u"url"_s, u"https://filler%1.test/"_s.arg(i)},
                                                         {u"at"_s, iso(now)},
                                                         {u"deletedAt"_s, iso(now.addDays(-1))}});
    f.cloud.putDocument(u"userBookmarks/"_s + uid, QJsonObject{{u"bookmarks"_s, QJsonArray()}, {u"deleted"_s, deleted}});
    QVERIFY(QCoro::waitFor(f.sync->pullBookmarks()));
    // The deletion reached this device either way (it was in the document when it pulled).
    QCOMPARE(field(library.bookmarks(), "url"), QStringList());
    const QJsonObject left = f.cloud.document(u"userBookmarks/"_s + uid)->value(u"deleted"_s).toObject();
    QCOMPARE(left.contains(u"record"_s), kept);
    QCOMPARE(left.size(), fillers + (kept ? 1 : 0));
}

// What this device deleted travels with its pushes only within the window; a record it kept from
// before deletions carried their time starts its window now.
void BrowserSyncServiceTest::ownDeletionRecordsLeaveAfterTheWindow()
{
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto iso = [](const QDateTime &t) { return t.toUTC().toString(Qt::ISODateWithMs); };
    const QString old = iso(now.addDays(-platform::DeletionRecords::kMaxAgeDays - 1));
    const QString recent = iso(now.addDays(-3));
    const QJsonObject state{{u"uid"_s, uid},
                            {u"base"_s, QJsonObject()},
                            {u"deleted"_s, QJsonObject{{u"https://old.test/"_s, old},
                                                       {u"https://recent.test/"_s, recent},
                                                       {u"https://untimed.test/"_s, old}}},
                            {u"deletedAt"_s, QJsonObject{{u"https://old.test/"_s, old}, {u"https://recent.test/"_s, recent}}}};
    f.prefs.setString(u"sync_state_bookmarks"_s, QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)));
    QVERIFY(QCoro::waitFor(f.sync->pushBookmarks()));
    QStringList sent;
    QString untimedAt;
    const QJsonObject deleted = f.cloud.document(u"userBookmarks/"_s + uid)->value(u"deleted"_s).toObject();
    for (const QJsonValue &value : deleted) {
        sent.append(value.toObject().value(u"url"_s).toString());
        if (value.toObject().value(u"url"_s).toString() == u"https://untimed.test/"_s)
            untimedAt = value.toObject().value(u"deletedAt"_s).toString();
    }
    sent.sort();
    QCOMPARE(sent, (QStringList{u"https://recent.test/"_s, u"https://untimed.test/"_s}));
    QVERIFY(QDateTime::fromString(untimedAt, Qt::ISODateWithMs) >= now.addSecs(-5));
    const QJsonObject kept = QJsonDocument::fromJson(f.prefs.getString(u"sync_state_bookmarks"_s)->toUtf8()).object();
    QVERIFY(!kept.value(u"deleted"_s).toObject().contains(u"https://old.test/"_s));
}

// The site store's records alike: a pull keeps those within the window (and the categories' records
// stored before they carried a time) and drops the others from the document.
void BrowserSyncServiceTest::siteStoreDeletionRecordsLeaveAfterTheWindow()
{
    AccountsFixture f;
    const QString uid = signInWithGoogle(f);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto daysAgo = [&now](qint64 days) { return now.addDays(-days).toString(Qt::ISODateWithMs); };
    const qint64 window = platform::DeletionRecords::kMaxAgeDays;
    const auto site = [](const QString &url, const QString &at) {
        return QJsonObject{{u"category"_s, u"c1"_s}, {u"url"_s, url}, {u"at"_s, at}, {u"removed"_s, true}};
    };
    const QJsonObject deleted{
        {u"categories"_s, QJsonObject{{u"old"_s, daysAgo(window + 1)}, {u"recent"_s, daysAgo(2)}, {u"stored-as-true"_s, true}}},
        {u"sites"_s, QJsonObject{{u"sOld"_s, site(u"https://old.test/"_s, daysAgo(window + 3))},
                                 {u"sRecent"_s, site(u"https://recent.test/"_s, daysAgo(3))}}}};
    f.cloud.putDocument(u"users/%1/siteStore/data"_s.arg(uid), QJsonObject{{u"categories"_s, QJsonArray()}, {u"deleted"_s, deleted}});
    QVERIFY(QCoro::waitFor(f.sync->pullSiteStore()));
    const QJsonObject left = f.cloud.document(u"users/%1/siteStore/data"_s.arg(uid))->value(u"deleted"_s).toObject();
    QStringList categories = left.value(u"categories"_s).toObject().keys();
    categories.sort();
    QCOMPARE(categories, (QStringList{u"recent"_s, u"stored-as-true"_s}));
    QStringList sites;
    for (const QJsonValue &record : left.value(u"sites"_s).toObject())
        sites.append(record.toObject().value(u"url"_s).toString());
    QCOMPARE(sites, QStringList{u"https://recent.test/"_s});
    // A category deleted here now carries its time.
    const QString mine = QCoro::waitFor(f.siteStore->addCategory(u"mine"_s)).id;
    QCoro::waitFor(f.siteStore->removeCategory(mine));
    const QJsonValue stamp = f.siteStore->deletedJson().value(u"categories"_s).toObject().value(mine);
    QVERIFY(QDateTime::fromString(stamp.toString(), Qt::ISODateWithMs) >= now.addSecs(-5));
}

// An account's full sync still pulling when its sync goes (the accounts part ends with the program)
// ends on its own, and calls none of the peers it was made with again: their stores may be gone.
void BrowserSyncServiceTest::syncGoneMidwayCallsNoPeerAgain()
{
    AccountsFixture f;
    signInWithGoogle(f);
    QPromise<bool> answer;
    answer.start();
    int pushes = 0;
    accounts::CloudSyncPeers peers;
    peers.pullExtensions = [future = answer.future()](QString) { return heldPull(future); };
    peers.pushExtensions = [&pushes](QString) -> QCoro::Task<bool> {
        ++pushes;
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    auto sync = std::make_unique<BrowserSyncService>(f.docs.get(), std::move(peers));
    bool ended = false;
    auto running = sync->pullThenPushAll().then([&ended](bool) { ended = true; });
    sync.reset();
    answer.addResult(true);
    answer.finish();
    QTRY_VERIFY(ended);
    QCOMPARE(pushes, 0);
}

// The site store is one of the sync's peers: a push whose commit is answered after the sync has gone
// marks nothing of the store as synced.
void BrowserSyncServiceTest::siteStorePushUnderWayWhenTheSyncGoesLeavesTheStore()
{
    AccountsFixture f;
    signInWithGoogle(f);
    f.siteStore->setCloudPush({}); // only this test's pushes
    QCoro::waitFor(f.siteStore->addCategory(u"Unsynced"_s));
    const std::optional<QString> synced = f.prefs.getString(accounts::SiteStoreService::syncedKey);
    accounts::CloudSyncPeers peers;
    peers.siteStore = f.siteStore.get();
    auto sync = std::make_unique<BrowserSyncService>(f.docs.get(), std::move(peers));
    const int commits = f.cloud.requestCount(u"commit"_s);
    const auto gate = f.cloud.holdNext(u"commit"_s);
    bool ended = false;
    auto push = sync->pushSiteStore().then([&ended](bool) { ended = true; });
    QTRY_COMPARE(f.cloud.requestCount(u"commit"_s), commits + 1);
    sync.reset();
    gate->open();
    QTRY_VERIFY(ended);
    QCOMPARE(f.prefs.getString(accounts::SiteStoreService::syncedKey), synced);
}

void BrowserSyncServiceTest::accountGoneMidwaySyncsNoFurther_data()
{
    QTest::addColumn<bool>("syncNow");
    QTest::addColumn<bool>("syncGoes");
    // "Sync now" waiting on the media pull when the account service goes (the sync it was handed
    // still there); an account's first sync when the program quits (the service, then the sync).
    QTest::addRow("sync now, the service gone") << true << false;
    QTest::addRow("first sync, the program quit") << false << true;
}

// What the account service started is not taken further once it has gone: no media push, and no
// push of the browsing data after a media pull that answers late.
void BrowserSyncServiceTest::accountGoneMidwaySyncsNoFurther()
{
    QFETCH(bool, syncNow);
    QFETCH(bool, syncGoes);
    AccountsFixture f;
    signInWithGoogle(f);
    QPromise<bool> answer;
    answer.start();
    const auto pulls = std::make_shared<int>(0);
    const auto answered = std::make_shared<bool>(false);
    int mediaPushes = 0;
    accounts::CloudSyncPeers peers;
    peers.mediaPullAll = [future = answer.future(), pulls, answered] { return heldMediaPull(future, pulls, answered); };
    peers.mediaPushAll = [&mediaPushes]() -> QCoro::Task<bool> {
        ++mediaPushes;
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    auto sync = std::make_unique<BrowserSyncService>(f.docs.get(), std::move(peers));
    accounts::BrowserAccountService::Services services{.launcher = f.launcher};
    services.prefs = &f.prefs;
    services.config = f.cloud.config();
    auto account = std::make_unique<accounts::BrowserAccountService>(*sync, f.auth.get(), f.secrets, services);
    const int commits = f.cloud.requestCount(u"commit"_s);
    // "Sync now" is waited out to its end; the first sync's media push would follow its pull at once.
    bool ended = !syncNow;
    auto running = syncNow ? account->syncNow().then([&ended](bool) { ended = true; }) : QCoro::Task<>();
    if (syncNow) {
        QTRY_COMPARE(*pulls, 1);
    } else {
        account->startCloudSync(*f.auth->currentUser());
        // The browsing data's pull and push (bookmarks and history) end beside the held media pull.
        QTRY_COMPARE(f.cloud.requestCount(u"commit"_s), commits + 2);
        QCOMPARE(*pulls, 1);
    }
    const int before = f.cloud.requestCount(u"commit"_s);
    account.reset();
    if (syncGoes)
        sync.reset();
    answer.addResult(true);
    answer.finish();
    QTRY_VERIFY(*answered && ended);
    QCoreApplication::processEvents();
    QCOMPARE(mediaPushes, 0);
    QCOMPARE(f.cloud.requestCount(u"commit"_s), before);
}

QTEST_GUILESS_MAIN(BrowserSyncServiceTest)
#include "browsersyncservicetest.moc"
