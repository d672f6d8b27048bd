/*
 * Runs the saved-links service over an in-memory preference store, a clock the tests set, and a
 * cloud server on the loopback with a signed-in user. A change is written to the local store
 * before its task ends and pushed to the cloud on its own time, so tests read local results
 * directly and poll the cloud's. A pull merges the account's cloud document with the local list
 * and pushes the outcome back. To test what happens in between, a gate holds one server answer
 * while the test changes something, and is then opened. m_uid names the account whose document is
 * inspected, so a test that switches accounts has to update it.
 */
#include "downloadsui/linkstorageservice.h"
#include "platform/clock.h"
#include "platform/deletionrecords.h"
#include "platform/cloudauth.h"
#include "platform/datawipe.h"
#include "platform/prefsstore.h"
#include "support/awaittask.h"
#include "platform/cloudsyncpolicy.h"
#include "support/loopbackcloud.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace corvane;
using downloadsui::LinkStorageService;
using downloadsui::LinkTime;
using downloadsui::StoredLink;

namespace {

// Builds a link in the form the service stores, with the two preview fields present as null. The
// URL is derived from the id, and both dates are equal, so the link counts as not edited since it
// was made.
QJsonObject linkJson(const QString &id, const QString &created, const QString &title = QStringLiteral("t"))
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("url"), QStringLiteral("https://a.test/") + id}, {QStringLiteral("title"), title}, {QStringLiteral("ogImage"), QJsonValue::Null}, {QStringLiteral("ogDesc"), QJsonValue::Null}, {QStringLiteral("createdAt"), created}, {QStringLiteral("updatedAt"), created}};
}

// Keeps the order of the list, so comparing the result also checks the sorting.
QStringList ids(const QList<StoredLink> &links)
{
    QStringList out;
    for (const StoredLink &link : links)
        out << link.id;
    return out;
}

} // namespace

// The saved links over in-memory preferences and the loopback cloud, with a signed-in user.
class LinkStorageServiceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void freshInstallAndAdd();
    void pullAnsweredAfterAWipeWritesNothing();
    void pushAnsweredAfterAWipeNotesNothing();
    void updateAndDeleteOfUnknownIds();
    void storedFormsRead();
    void datesRoundTrip_data();
    void datesRoundTrip();
    void pullWithoutDocumentUploads();
    void pullMergesCloudWinsNewestFirst();
    void changesDuringPullAreKept();
    void deletionOnOneDeviceIsHonouredOnAnother();
    void oldDocumentWithoutDeletionsLoads();
    void deletionRecordsLeaveAfterTheWindow();
    void deletionDatedAheadCountsFromItsArrival();
    void accountSwitchKeepsEachAccountsLinks();
    void unsyncedRecordsStayWithTheirAccount();
    void latePullAndForeignRecordsWriteNothing();
    void anonymousAccountSendsNothing_data();
    void anonymousAccountSendsNothing();
    void linksInOneMillisecondGetDistinctIds();
    void unreadableStoreFailsBeforeWriting();

private:
    QString pushedLinkIds() const;

    // Owns the server that m_cloud points into and the documents object that m_links was given, so
    // it has to outlive the use of both.
    std::unique_ptr<testsupport::LoopbackCloud> m_loopback;
    // Borrowed from m_loopback; valid from init() until cleanup() clears it.
    testsupport::FakeCloudServer *m_cloud = nullptr;
    // The saved links over the loopback cloud's documents, as the program makes them.
    std::unique_ptr<LinkStorageService> m_links;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    // The service takes its dates and ids from this clock's time. It stands still until a test
    // advances it, which lets a test compare stamped times exactly.
    std::unique_ptr<platform::FakeClock> m_clock;
    // The account whose cloud document pushedLinkIds() reads. It does not follow sign-ins by
    // itself.
    QString m_uid;
};

void LinkStorageServiceTest::init()
{
    m_loopback = std::make_unique<testsupport::LoopbackCloud>();
    // A failed check in init() makes Qt Test skip the test function, so no test runs without a
    // server or a signed-in user.
    QVERIFY(m_loopback->start());
    m_cloud = &m_loopback->server;
    // The service gets a bare pointer to the documents object, which stays with m_loopback.
    m_links = std::make_unique<LinkStorageService>(m_loopback->docs.get());
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    m_uid = m_loopback->signInWithProvider();
    QVERIFY(!m_uid.isEmpty());
    m_clock = std::make_unique<platform::FakeClock>();
    // The time is given without a zone and so means local time. Its UTC form depends on the
    // machine, which is why the tests work out expected UTC texts from the clock instead of
    // spelling them out.
    m_clock->setWallTime(QDateTime(QDate(2024, 6, 10), QTime(14, 3, 22, 123)));
}

void LinkStorageServiceTest::cleanup()
{
    // The service goes before the loopback cloud whose documents it points to, and the instance
    // pointer is cleared although m_prefs itself lives on until init() replaces it.
    m_clock.reset();
    platform::PrefsStore::setInstance(nullptr);
    m_cloud = nullptr;
    m_links.reset();
    m_loopback.reset();
}

QString LinkStorageServiceTest::pushedLinkIds() const
{
    const auto doc = m_cloud->document(QStringLiteral("userLinks/") + m_uid);
    if (!doc)
        return QStringLiteral("<none>");
    QStringList out;
    for (const QJsonValue &v : doc->value(QStringLiteral("links")).toArray())
        out << v.toObject().value(QStringLiteral("id")).toString();
    return out.join(QLatin1Char(','));
}

void LinkStorageServiceTest::freshInstallAndAdd()
{
    QVERIFY(LinkStorageService::getAll().ok());
    // A store without the key is an empty list and not an error, and reading it must not create
    // the key, as the next check shows.
    QVERIFY(LinkStorageService::getAll().value().isEmpty());
    QVERIFY(!m_prefs->contains(LinkStorageService::prefsKey));
    const auto added = testsupport::awaitTask(m_links->add(QStringLiteral("https://a.test/x"), QStringLiteral("X")));
    QVERIFY(added.ok());
    const qint64 ms = m_clock->now().toMSecsSinceEpoch();
    // The id is the time of the add in milliseconds since the epoch. The clock has not moved
    // since, so it can be read again here and still match.
    QCOMPARE(added.value().id, QString::number(ms));
    // Written in UTC with its zone, wherever the device is.
    QCOMPARE(added.value().createdAt.toText(), m_clock->now().toUTC().toString(Qt::ISODateWithMs));
    QVERIFY(added.value().createdAt.toText().endsWith(u'Z'));
    const QJsonArray stored = QJsonDocument::fromJson(m_prefs->getString(LinkStorageService::prefsKey)->toUtf8()).array();
    QCOMPARE(stored.size(), 1);
    // The stored form keeps its key order.
    QVERIFY(m_prefs->getString(LinkStorageService::prefsKey)->startsWith(QStringLiteral("[{\"id\":\"")));
    // These checks look at the raw text because QJsonObject sorts its keys, so parsing would lose
    // the order. Absent preview fields are written as null, not left out.
    QVERIFY(m_prefs->getString(LinkStorageService::prefsKey)->contains(QStringLiteral("\"ogImage\":null,\"ogDesc\":null")));
    const auto second = testsupport::awaitTask(m_links->add(QStringLiteral("https://b.test"), QStringLiteral("B")));
    // The newer link goes to the front of the list, even though both were added at the same clock
    // time.
    QCOMPARE(LinkStorageService::getAll().value().first().id, second.value().id);
    // A push carries the whole list, not just the new link, so the document ends with both ids,
    // newest first. The push runs after add() has finished, hence the polling.
    QTRY_COMPARE(pushedLinkIds(), second.value().id + QLatin1Char(',') + added.value().id);
}

void LinkStorageServiceTest::updateAndDeleteOfUnknownIds()
{
    const auto added = testsupport::awaitTask(m_links->add(QStringLiteral("https://a.test"), QStringLiteral("A")));
    // Waits for the add's own push, so the commits counted from here on belong to the calls below.
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), 1);
    // The raw text is kept so that a rewrite that changed anything, even key order or a date,
    // would show.
    const QString before = *m_prefs->getString(LinkStorageService::prefsKey);

    StoredLink stranger = added.value();
    stranger.id = QStringLiteral("nope");
    stranger.title = QStringLiteral("changed");
    // Updating an id that is not in the list counts as success and leaves the store as it was; it
    // does not add the link.
    QVERIFY(testsupport::awaitTask(m_links->update(stranger)).ok());
    QCOMPARE(*m_prefs->getString(LinkStorageService::prefsKey), before);

    QVERIFY(testsupport::awaitTask(m_links->remove(QStringLiteral("nope"))).ok());
    // A remove still pushes when the id is unknown: the count goes from 1 to 2, while the stored
    // links stay the same.
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), 2);
    QCOMPARE(*m_prefs->getString(LinkStorageService::prefsKey), before);
    // The unknown update wrote nothing to the cloud either: only the add and the delete did.
    QCOMPARE(m_cloud->requestCount(QStringLiteral("commit")), 2);

    StoredLink edited = added.value();
    edited.title = QStringLiteral("edited");
    m_clock->advance(5000);
    QVERIFY(testsupport::awaitTask(m_links->update(edited)).ok());
    const StoredLink stored = LinkStorageService::getAll().value().first();
    QCOMPARE(stored.title, QStringLiteral("edited"));
    // Only updatedAt moves on an edit. The clock went on by 5000 ms and times are held in
    // microseconds, so the difference is 5000 * 1000 = 5,000,000.
    QCOMPARE(stored.updatedAt.micros - stored.createdAt.micros, qint64(5000) * 1000);
}

void LinkStorageServiceTest::storedFormsRead()
{
    // One record with three variations: a null title reads as an empty one, a missing ogImage
    // reads as no value, and an ogDesc with text comes back as that text.
    QJsonObject nullTitle = linkJson(QStringLiteral("1"), QStringLiteral("2024-01-01T10:00:00.000"));
    nullTitle.insert(QStringLiteral("title"), QJsonValue::Null);
    nullTitle.remove(QStringLiteral("ogImage"));
    nullTitle.insert(QStringLiteral("ogDesc"), QStringLiteral("d"));
    m_prefs->setString(LinkStorageService::prefsKey,
                       QString::fromUtf8(QJsonDocument(QJsonArray{nullTitle}).toJson(QJsonDocument::Compact)));
    const auto read = LinkStorageService::getAll();
    QVERIFY(read.ok());
    QCOMPARE(read.value().first().title, QString());
    QVERIFY(!read.value().first().ogImage.has_value());
    QCOMPARE(read.value().first().ogDesc, std::optional<QString>(QStringLiteral("d")));
}

void LinkStorageServiceTest::datesRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // A text without a zone is local time and is written back without one; with "Z" it stays UTC.
    // The fraction has three digits, or six when there are microseconds to keep: .123456 keeps all
    // six and .000007 keeps its leading zeros.
    QTest::addRow("local, milliseconds") << "2024-06-10T14:03:22.123"
                                         << "2024-06-10T14:03:22.123";
    QTest::addRow("local, microseconds") << "2024-06-10T14:03:22.123456"
                                         << "2024-06-10T14:03:22.123456";
    QTest::addRow("utc kept with Z") << "2024-06-10T14:03:22.123Z"
                                     << "2024-06-10T14:03:22.123Z";
    QTest::addRow("utc microseconds") << "2024-06-10T14:03:22.000007Z"
                                      << "2024-06-10T14:03:22.000007Z";
    // The offset itself is not kept, only the moment: 16:03:22.500 at +02:00 is 14:03:22.500 in
    // UTC.
    QTest::addRow("an offset is held in utc") << "2024-06-10T16:03:22.500+02:00"
                                              << "2024-06-10T14:03:22.500Z";
    QTest::addRow("no fraction") << "2024-06-10T14:03:22"
                                 << "2024-06-10T14:03:22.000";
}

void LinkStorageServiceTest::datesRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    const auto parsed = LinkTime::parse(text);
    QVERIFY(parsed.has_value());
    QCOMPARE(parsed->toText(), written);
    // The written form must be stable: parsed and written again it gives the same text, so a date
    // does not drift over repeated saves and syncs.
    QCOMPARE(LinkTime::parse(written)->toText(), written);
}

// "Delete all data" while a pull waits for the cloud: the cloud's links, read before the wipe, are
// not written into the emptied store when the answer comes.
void LinkStorageServiceTest::pullAnsweredAfterAWipeWritesNothing()
{
    m_cloud->putDocument(QStringLiteral("userLinks/") + m_uid,
                         QJsonObject{{QStringLiteral("links"), QJsonArray{linkJson(QStringLiteral("cloud"), QStringLiteral("2024-01-01T00:00:00.000Z"))}}});
    const auto added = testsupport::awaitTask(m_links->add(QStringLiteral("https://a.test"), QStringLiteral("A")));
    QVERIFY(added.ok());
    // The add's own push lands first: only what the pull would write is counted below.
    QTRY_COMPARE(pushedLinkIds(), added.value().id);
    // The server keeps back its next answer to a get until the gate is opened. The gate has to be
    // in place before the pull starts.
    const auto gate = m_cloud->holdNext(QStringLiteral("get"));
    auto pull = m_links->syncFromFirestore(m_uid);
    // The pull is started but not awaited. Waiting until the request has reached the server makes
    // sure the wipe falls between the question and its answer.
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("get")), 1);
    // The wipe has two steps, as the test plays it: the store is emptied, and then the
    // announcement tells work still under way that what it read before no longer counts.
    m_prefs->clear();
    platform::DataWipe::instance().announce();
    const int commits = m_cloud->requestCount(QStringLiteral("commit"));
    gate->open();
    testsupport::awaitTask(std::move(pull));
    // The key itself must be absent; an empty list written by the pull would fail here too. Nor
    // may the pull push anything, so the commit count stays where it was after the wipe.
    QVERIFY(!m_prefs->contains(LinkStorageService::prefsKey));
    QVERIFY(LinkStorageService::getAll().value().isEmpty());
    QCOMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits);
}

void LinkStorageServiceTest::pushAnsweredAfterAWipeNotesNothing()
{
    const auto added = testsupport::awaitTask(m_links->add(QStringLiteral("https://a.test"), QStringLiteral("A")));
    QVERIFY(added.ok());
    QTRY_COMPARE(pushedLinkIds(), added.value().id);
    m_prefs->remove(LinkStorageService::syncedKey);
    const auto gate = m_cloud->holdNext(QStringLiteral("commit"));
    // Started without awaiting it, so that the wipe can happen while the server holds the commit.
    auto push = m_links->syncToFirestoreForUid(m_uid, LinkStorageService::getAll().value());
    // The first commit was the add's; the second is the held push, now known to have reached the
    // server.
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), 2);
    m_prefs->clear();
    platform::DataWipe::instance().announce();
    gate->open();
    testsupport::awaitTask(std::move(push));
    // The store has to be without a single key, so anything the push noted after the answer would
    // show. The message lists the keys that were left.
    QVERIFY2(m_prefs->keys().isEmpty(), qPrintable(m_prefs->keys().join(u',')));
}

void LinkStorageServiceTest::pullWithoutDocumentUploads()
{
    // Added while nobody is signed in: it stays local until the first pull.
    testsupport::awaitTask(m_loopback->auth->signOut());
    const auto added = testsupport::awaitTask(m_links->add(QStringLiteral("https://a.test"), QStringLiteral("A")));
    // With nobody signed in the add ends without a request, so the count can be checked at once.
    QCOMPARE(m_cloud->requestCount(QStringLiteral("commit")), 0);
    // Signing in again without a name gives the same account as init() did, so m_uid still fits.
    QCOMPARE(m_loopback->signInWithProvider(), m_uid);
    // There is no cloud document for this account yet, so the pull has nothing to merge and
    // uploads the local list instead.
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    const auto doc = m_cloud->document(QStringLiteral("userLinks/") + m_uid);
    QVERIFY(doc.has_value());
    QCOMPARE(pushedLinkIds(), added.value().id);
    // The document carries the time of the upload, in UTC, beside the links.
    QCOMPARE(doc->value(QStringLiteral("updatedAt")).toString(), m_clock->now().toUTC().toString(Qt::ISODateWithMs));
}

void LinkStorageServiceTest::pullMergesCloudWinsNewestFirst()
{
    // Both copies of "same" have the same updatedAt, so neither is newer by date, whatever the
    // local title says. On such a tie the cloud's copy is taken.
    m_prefs->setString(LinkStorageService::prefsKey, QString::fromUtf8(QJsonDocument(QJsonArray{
                                                                                         linkJson(QStringLiteral("same"), QStringLiteral("2024-01-02T00:00:00.000"), QStringLiteral("local, edited later")),
                                                                                         linkJson(QStringLiteral("localOnly"), QStringLiteral("2024-01-05T00:00:00.000")),
                                                                                     })
                                                                           .toJson(QJsonDocument::Compact)));
    m_cloud->putDocument(QStringLiteral("userLinks/") + m_uid, QJsonObject{{QStringLiteral("links"), QJsonArray{
                                                                                                         linkJson(QStringLiteral("cloudOnly"), QStringLiteral("2024-01-03T00:00:00.000")),
                                                                                                         linkJson(QStringLiteral("same"), QStringLiteral("2024-01-02T00:00:00.000"), QStringLiteral("cloud")),
                                                                                                     }}});
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    const auto links = LinkStorageService::getAll().value();
    // Links found on one side only are kept from both, and the result is sorted by creation date:
    // 5 January, 3 January, 2 January.
    QCOMPARE(ids(links), (QStringList{QStringLiteral("localOnly"), QStringLiteral("cloudOnly"), QStringLiteral("same")}));
    QCOMPARE(links.last().title, QStringLiteral("cloud"));
    // The merged list is pushed as part of the pull, so once the pull has been awaited the
    // document can be read without polling.
    QCOMPARE(pushedLinkIds(), QStringLiteral("localOnly,cloudOnly,same"));
}

void LinkStorageServiceTest::changesDuringPullAreKept()
{
    const auto first = testsupport::awaitTask(m_links->add(QStringLiteral("https://a.test"), QStringLiteral("A")));
    // Moves the clock so that the two links differ in creation time and their order is certain.
    m_clock->advance(10);
    const auto doomed = testsupport::awaitTask(m_links->add(QStringLiteral("https://c.test"), QStringLiteral("C")));
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), 2);
    QTRY_COMPARE(pushedLinkIds(), doomed.value().id + QLatin1Char(',') + first.value().id);
    // Adds the extra link to the document just pushed, leaving the rest of it as the service wrote
    // it. Its date in 2020 puts it last in the merged list.
    QJsonObject cloudDoc = *m_cloud->document(QStringLiteral("userLinks/") + m_uid);
    QJsonArray cloudLinks = cloudDoc.value(QStringLiteral("links")).toArray();
    cloudLinks.append(linkJson(QStringLiteral("cloudOnly"), QStringLiteral("2020-01-03T00:00:00.000")));
    cloudDoc.insert(QStringLiteral("links"), cloudLinks);
    m_cloud->putDocument(QStringLiteral("userLinks/") + m_uid, cloudDoc);
    // The cloud's answer is made when the pull asks (with both links as they were), and held.
    const auto gate = m_cloud->holdNext(QStringLiteral("get"));
    auto pull = m_links->syncFromFirestore(m_uid);
    // From here on the server has the answer ready with the old state: the first link titled "A"
    // and the second one not yet deleted.
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("get")), 1);
    // While the pull waits for the cloud: an add, an edit of a link the cloud holds, and a delete of another.
    m_clock->advance(10);
    const auto second = testsupport::awaitTask(m_links->add(QStringLiteral("https://b.test"), QStringLiteral("B")));
    StoredLink edited = first.value();
    edited.title = QStringLiteral("edited");
    QVERIFY(testsupport::awaitTask(m_links->update(edited)).ok());
    QVERIFY(testsupport::awaitTask(m_links->remove(doomed.value().id)).ok());
    // Two adds before the pull plus an add, an edit and a delete make five commits. All must have
    // landed before the gate opens, so that the held answer is the only thing out of date.
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), 5);
    gate->open();
    testsupport::awaitTask(std::move(pull));
    const auto links = LinkStorageService::getAll().value();
    // The held answer still lists the deleted link, so the pull must go by the deletion made
    // meanwhile and not bring it back. The new link stays although the answer does not know it,
    // and the link found only in the cloud comes in.
    QCOMPARE(ids(links), (QStringList{second.value().id, first.value().id, QStringLiteral("cloudOnly")}));
    // The local edit was stamped 20 ms after the link was made, so it is newer than the copy in
    // the held answer and keeps its title.
    QCOMPARE(links.at(1).title, QStringLiteral("edited"));
    // The cloud has what the pull pushed back: the edit, and not the deleted link.
    QTRY_COMPARE(pushedLinkIds(), second.value().id + QLatin1Char(',') + first.value().id + QStringLiteral(",cloudOnly"));
    const QJsonArray pushed = m_cloud->document(QStringLiteral("userLinks/") + m_uid)->value(QStringLiteral("links")).toArray();
    QCOMPARE(pushed.at(1).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("edited"));
}

void LinkStorageServiceTest::deletionOnOneDeviceIsHonouredOnAnother()
{
    // Two devices of one account: each its own preferences, over the same cloud.
    platform::PrefsStore deviceB;
    // A device is no more than a preference store here. One service plays both, because it uses
    // whichever store is installed at the time.
    const auto onDevice = [this, &deviceB](bool b) { platform::PrefsStore::setInstance(b ? &deviceB : m_prefs.get()); };

    onDevice(false);
    const auto kept = testsupport::awaitTask(m_links->add(QStringLiteral("https://keep.test"), QStringLiteral("K")));
    m_clock->advance(10);
    const auto gone = testsupport::awaitTask(m_links->add(QStringLiteral("https://gone.test"), QStringLiteral("G")));
    // Pushes are waited for before the device is switched; one finishing later would find the
    // other device's store installed.
    QTRY_COMPARE(pushedLinkIds(), gone.value().id + QLatin1Char(',') + kept.value().id);

    onDevice(true);
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    QCOMPARE(ids(LinkStorageService::getAll().value()), (QStringList{gone.value().id, kept.value().id}));

    onDevice(false);
    m_clock->advance(1000);
    const int commits = m_cloud->requestCount(QStringLiteral("commit"));
    // The removal leaves more than a shorter list behind: device B needs a record of it, as a link
    // merely missing from the cloud would look like one that B had added itself.
    QVERIFY(testsupport::awaitTask(m_links->remove(gone.value().id)).ok());
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits + 1);
    QTRY_COMPARE(pushedLinkIds(), kept.value().id);

    // Device B still holds the link and pushes its whole list before it pulls again (an edit of
    // another link): the deletion still wins on both devices.
    onDevice(true);
    m_clock->advance(1000);
    // The list is newest first, so the last entry is the kept link and the first is the one
    // deleted on the other device.
    StoredLink edited = LinkStorageService::getAll().value().last();
    edited.title = QStringLiteral("edited on B");
    QVERIFY(testsupport::awaitTask(m_links->update(edited)).ok());
    // This push sent B's whole list, with the deleted link still in it. The pull that follows has
    // to drop the link again and yet keep B's edit.
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits + 2);
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    QCOMPARE(ids(LinkStorageService::getAll().value()), QStringList{kept.value().id});
    QCOMPARE(LinkStorageService::getAll().value().first().title, QStringLiteral("edited on B"));

    onDevice(false);
    // Device A now pulls what B pushed: it must take over the edit without getting the deleted
    // link back.
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    QCOMPARE(ids(LinkStorageService::getAll().value()), QStringList{kept.value().id});
    QCOMPARE(LinkStorageService::getAll().value().first().title, QStringLiteral("edited on B"));
    QCOMPARE(pushedLinkIds(), kept.value().id);
    // The second store is a local of this function, so the instance is pointed back at m_prefs
    // before it goes away.
    onDevice(false);
}

void LinkStorageServiceTest::oldDocumentWithoutDeletionsLoads()
{
    // A document as older versions wrote it: links and updatedAt, no deletion records.
    m_cloud->putDocument(QStringLiteral("userLinks/") + m_uid,
                         QJsonObject{{QStringLiteral("links"), QJsonArray{linkJson(QStringLiteral("old"), QStringLiteral("2023-01-01T00:00:00.000"))}},
                                     {QStringLiteral("updatedAt"), QStringLiteral("2023-01-01T00:00:00.000")}});
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    QCOMPARE(ids(LinkStorageService::getAll().value()), QStringList{QStringLiteral("old")});
    const auto doc = m_cloud->document(QStringLiteral("userLinks/") + m_uid);
    QCOMPARE(pushedLinkIds(), QStringLiteral("old"));
    // No deletion exists on either side, so the document has no "deleted" entry after the pull,
    // not even an empty one.
    QVERIFY(!doc->contains(QStringLiteral("deleted")));
}

// The deletion records do not grow for ever, here or in the cloud: a pull keeps those within the
// window and drops the others from the document, other devices' records and unreadable ones too.
void LinkStorageServiceTest::deletionRecordsLeaveAfterTheWindow()
{
    const QDateTime now = platform::Clock::instance().now();
    // Dates are reckoned from one reading of the test's clock, so each record lies an exact number
    // of days back.
    const auto daysAgo = [&now](qint64 days) { return LinkTime::fromDateTime(now.addDays(-days)).toText(); };
    const qint64 window = platform::DeletionRecords::kMaxAgeDays;
    // Locally the deletions are an array of objects with an id and a date; in the cloud document
    // they are one object that maps ids to dates. The pull has to bring the two forms together.
    m_prefs->setString(LinkStorageService::deletedKey,
                       QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("mineOld")},
                                                                              {QStringLiteral("deletedAt"), daysAgo(window + 5)}},
                                                                  QJsonObject{{QStringLiteral("id"), QStringLiteral("mineRecent")},
                                                                              {QStringLiteral("deletedAt"), daysAgo(5)}}})
                                             .toJson(QJsonDocument::Compact)));
    m_cloud->putDocument(QStringLiteral("userLinks/") + m_uid,
                         QJsonObject{{QStringLiteral("links"), QJsonArray{}},
                                     {QStringLiteral("deleted"), QJsonObject{{QStringLiteral("theirsOld"), daysAgo(window + 1)},
                                                                             {QStringLiteral("theirsRecent"), daysAgo(window - 1)},
                                                                             {QStringLiteral("unreadable"), QStringLiteral("soon")}}}});
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    QStringList local;
    for (const downloadsui::LinkDeletion &d : LinkStorageService::deletions())
        local.append(d.id);
    local.sort();
    // Each side ends with the recent records of both, which shows that the pull exchanges
    // deletions as well as trimming them. The ids are sorted first because their order has no
    // meaning.
    QCOMPARE(local, (QStringList{QStringLiteral("mineRecent"), QStringLiteral("theirsRecent")}));
    QStringList cloud = m_cloud->document(QStringLiteral("userLinks/") + m_uid)->value(QStringLiteral("deleted")).toObject().keys();
    cloud.sort();
    QCOMPARE(cloud, (QStringList{QStringLiteral("mineRecent"), QStringLiteral("theirsRecent")}));
}

// A deletion another device stamped years ahead counts from the pull that first met it, and the
// pull's push writes it back so: an edit of the link made later on another device brings it back.
void LinkStorageServiceTest::deletionDatedAheadCountsFromItsArrival()
{
    const QString path = QStringLiteral("userLinks/") + m_uid;
    m_cloud->putDocument(path, QJsonObject{{QStringLiteral("links"), QJsonArray{}},
                                           {QStringLiteral("deleted"), QJsonObject{{QStringLiteral("gone"), QStringLiteral("2999-01-01T00:00:00.000Z")}}}});
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    const QString counted = m_cloud->document(path)->value(QStringLiteral("deleted")).toObject().value(QStringLiteral("gone")).toString();
    // The year 2999 must have been replaced by a date no later than the pull. The clock has not
    // moved since then, so its present time is the limit.
    QVERIFY2(LinkTime::parse(counted) && LinkTime::parse(counted)->toDateTime() <= m_clock->now(), qPrintable(counted));

    m_clock->advance(1000);
    // Plays another device that edits the link one second after the counted deletion. The creation
    // date stays old; the new updatedAt is what has to beat the deletion.
    QJsonObject edited = linkJson(QStringLiteral("gone"), QStringLiteral("2024-01-01T10:00:00.000"), QStringLiteral("edited"));
    edited.insert(QStringLiteral("updatedAt"), LinkTime::fromDateTime(m_clock->now()).toText());
    QJsonObject copy = *m_cloud->document(path);
    // Only the list is replaced, so the document still holds the deletion with its corrected date.
    copy.insert(QStringLiteral("links"), QJsonArray{edited});
    m_cloud->putDocument(path, copy);
    m_clock->advance(1000);
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    // The edit is one second newer than the deletion, so the link returns. Had the date in 2999
    // been kept, no edit made before then could have won.
    QCOMPARE(ids(LinkStorageService::getAll().value()), QStringList{QStringLiteral("gone")});
}

void LinkStorageServiceTest::accountSwitchKeepsEachAccountsLinks()
{
    const QString alice = m_uid;
    const auto ofAlice = testsupport::awaitTask(m_links->add(QStringLiteral("https://alice.test"), QStringLiteral("A")));
    QTRY_COMPARE(pushedLinkIds(), ofAlice.value().id);

    // Another account signs in on this device: a save before its first pull sends nothing yet.
    m_uid = m_loopback->signInWithProvider(QStringLiteral("bob"));
    // m_uid now names the second account, so from here on pushedLinkIds() looks at that account's
    // document.
    QVERIFY(!m_uid.isEmpty() && m_uid != alice);
    m_clock->advance(10);
    const int commits = m_cloud->requestCount(QStringLiteral("commit"));
    const auto ofBob = testsupport::awaitTask(m_links->add(QStringLiteral("https://bob.test"), QStringLiteral("B")));
    // An explicit push is held back too, not only the one that add() starts. At this point the
    // local store still has links of both accounts.
    testsupport::awaitTask(m_links->syncToFirestore(LinkStorageService::getAll().value()));
    QCOMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits);
    // The first pull settles whose links are whose: the second account's link is uploaded, and the
    // first account's link leaves the local list.
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    // Nothing of the first account went into the second one's cloud copy, nor stays in its list.
    QCOMPARE(pushedLinkIds(), ofBob.value().id);
    QCOMPARE(ids(LinkStorageService::getAll().value()), QStringList{ofBob.value().id});

    // Back to the first account: its links come back from its own copy, and the second's stay there.
    m_uid = m_loopback->signInWithProvider();
    QCOMPARE(m_uid, alice);
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    // The link had left this device's list, so it can only have come back from the first account's
    // cloud document.
    QCOMPARE(ids(LinkStorageService::getAll().value()), QStringList{ofAlice.value().id});
    QCOMPARE(pushedLinkIds(), ofAlice.value().id);
}

// Two accounts in turn on one device: a link saved and a deletion made under the first while its
// cloud copy could not be reached never reach the second one's copy; they reach their own when the
// first signs in again. A link saved signed out goes to the next account.
void LinkStorageServiceTest::unsyncedRecordsStayWithTheirAccount()
{
    const QString alice = m_uid;
    const auto synced = testsupport::awaitTask(m_links->add(QStringLiteral("https://a.test/synced"), QStringLiteral("S")));
    QTRY_COMPARE(pushedLinkIds(), synced.value().id);
    const int commits = m_cloud->requestCount(QStringLiteral("commit"));
    // The server refuses the next commit with a 503. The removal still reports success, because it
    // is done once the local store has changed.
    m_cloud->failNext(QStringLiteral("commit"), 503, QStringLiteral("UNAVAILABLE"));
    QVERIFY(testsupport::awaitTask(m_links->remove(synced.value().id)).ok());
    // A refused commit is counted as well, so the count tells when the failed push is over and the
    // next failure can be set up.
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits + 1);
    m_clock->advance(10);
    m_cloud->failNext(QStringLiteral("commit"), 503, QStringLiteral("UNAVAILABLE"));
    const auto unsynced = testsupport::awaitTask(m_links->add(QStringLiteral("https://a.test/offline"), QStringLiteral("O")));
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits + 2);
    // Both pushes were refused, so the cloud still shows the state before the removal and the
    // second add.
    QCOMPARE(pushedLinkIds(), synced.value().id);

    testsupport::awaitTask(m_loopback->auth->signOut());
    m_clock->advance(10);
    const auto signedOut = testsupport::awaitTask(m_links->add(QStringLiteral("https://a.test/nobody"), QStringLiteral("N")));
    m_uid = m_loopback->signInWithProvider(QStringLiteral("bob"));
    QVERIFY(!m_uid.isEmpty() && m_uid != alice);
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    // Three things were waiting on the device: a deletion and a link of the first account, and a
    // link saved signed out. Only the last may go to the account that signs in next.
    QCOMPARE(pushedLinkIds(), signedOut.value().id);
    // The first account's pending deletion must not show in the second account's document, where
    // it would tell about a link that account never had.
    QVERIFY(!m_cloud->document(QStringLiteral("userLinks/") + m_uid)->contains(QStringLiteral("deleted")));
    QCOMPARE(ids(LinkStorageService::getAll().value()), QStringList{signedOut.value().id});

    m_uid = m_loopback->signInWithProvider();
    QCOMPARE(m_uid, alice);
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    // On the first account's return its waiting link is uploaded and its waiting deletion is
    // applied, so the link still listed in its cloud copy is gone.
    QCOMPARE(ids(LinkStorageService::getAll().value()), QStringList{unsynced.value().id});
    QCOMPARE(pushedLinkIds(), unsynced.value().id);
    // The deletion stays in the document under the link's id, so the account's other devices learn
    // of it.
    QCOMPARE(m_cloud->document(QStringLiteral("userLinks/") + m_uid)->value(QStringLiteral("deleted")).toObject().keys(),
             QStringList{synced.value().id});
}

// A pull begun for one account and answered after another signed in writes nothing; a cloud copy
// that holds a link naming another account (a hostile or confused server) does not bring it in.
void LinkStorageServiceTest::latePullAndForeignRecordsWriteNothing()
{
    const QString alice = m_uid;
    // The document holds two links: "1", which names no account, and "2", which names one that is
    // not the owner of the document.
    QJsonObject foreign = linkJson(QStringLiteral("2"), QStringLiteral("2024-06-10T10:00:00.000Z"));
    foreign.insert(QStringLiteral("account"), QStringLiteral("someone-else"));
    m_cloud->putDocument(QStringLiteral("userLinks/") + alice,
                         {{QStringLiteral("links"), QJsonArray{linkJson(QStringLiteral("1"), QStringLiteral("2024-06-10T09:00:00.000Z")), foreign}}});
    const auto gate = m_cloud->holdNext(QStringLiteral("get"));
    auto pull = m_links->syncFromFirestore(alice);
    QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("get")), 1);
    // The account changes while the server holds the answer, so the pull finishes for someone who
    // is no longer signed in.
    m_uid = m_loopback->signInWithProvider(QStringLiteral("bob"));
    gate->open();
    testsupport::awaitTask(std::move(pull));
    // Not even link "1" may be stored, since the list on the device now belongs to another
    // account.
    QCOMPARE(ids(LinkStorageService::getAll().value()), QStringList{});

    m_uid = m_loopback->signInWithProvider();
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    // The same document pulled by its own account shows the second rule by itself: "1" comes in
    // and "2" stays out.
    QCOMPARE(ids(LinkStorageService::getAll().value()), QStringList{QStringLiteral("1")});
}

void LinkStorageServiceTest::anonymousAccountSendsNothing_data()
{
    QTest::addColumn<bool>("anonymous");
    QTest::addRow("anonymous account") << true;
    QTest::addRow("nobody signed in") << false;
}

void LinkStorageServiceTest::anonymousAccountSendsNothing()
{
    QFETCH(bool, anonymous);
    if (anonymous) {
        // In this row m_uid becomes the anonymous account. In the other it still names the account
        // that has just signed out, so the calls below are given a real id and must nevertheless
        // send nothing.
        m_uid = m_loopback->signInAnonymously();
        QVERIFY(!m_uid.isEmpty());
    } else {
        testsupport::awaitTask(m_loopback->auth->signOut());
    }
    // Signing in or out may have made requests of its own, so the counts are taken after it and
    // compared at the end.
    const int gets = m_cloud->requestCount(QStringLiteral("get"));
    const int commits = m_cloud->requestCount(QStringLiteral("commit"));
    // The calls below go through each way this test class has of reaching the cloud: add, update,
    // pull, push of the current list, remove, and push for a named account. The local changes have
    // to succeed all the same.
    const auto added = testsupport::awaitTask(m_links->add(QStringLiteral("https://a.test/x"), QStringLiteral("X")));
    StoredLink edited = added.value();
    edited.title = QStringLiteral("edited");
    QVERIFY(testsupport::awaitTask(m_links->update(edited)).ok());
    testsupport::awaitTask(m_links->syncFromFirestore(m_uid));
    testsupport::awaitTask(m_links->syncToFirestore(LinkStorageService::getAll().value()));
    QVERIFY(testsupport::awaitTask(m_links->remove(added.value().id)).ok());
    testsupport::awaitTask(m_links->syncToFirestoreForUid(m_uid, {added.value()}));
    QCOMPARE(m_cloud->requestCount(QStringLiteral("get")), gets);
    QCOMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits);
    // The server is new for each row, so a document under this id could only have come from the
    // calls above.
    QVERIFY(!m_cloud->document(QStringLiteral("userLinks/") + m_uid));
}

void LinkStorageServiceTest::linksInOneMillisecondGetDistinctIds()
{
    const auto a = testsupport::awaitTask(m_links->add(QStringLiteral("https://a.test"), QString()));
    // The clock has not moved and an id is made from the time in milliseconds, so the service has
    // to choose another id for the second link. With equal ids, an update or a remove could not
    // tell the two apart.
    const auto b = testsupport::awaitTask(m_links->add(QStringLiteral("https://a.test"), QString()));
    QVERIFY(a.value().id != b.value().id);
    // The same URL saved twice gives two links; add() does not merge them.
    QCOMPARE(LinkStorageService::getAll().value().size(), 2);
}

void LinkStorageServiceTest::unreadableStoreFailsBeforeWriting()
{
    // This is valid JSON, but the record has no title and no dates. The whole read fails, instead
    // of skipping the record and returning a shorter list.
    m_prefs->setString(LinkStorageService::prefsKey, QStringLiteral("[{\"id\":\"1\",\"url\":\"u\"}]"));
    QVERIFY(!LinkStorageService::getAll().ok());
    const auto added = testsupport::awaitTask(m_links->add(QStringLiteral("https://a.test"), QString()));
    // add() has to read the list before it can extend it, so it fails as well. The text must stay
    // exactly as it was, since writing a new list would lose what the old one held.
    QVERIFY(!added.ok());
    QCOMPARE(*m_prefs->getString(LinkStorageService::prefsKey), QStringLiteral("[{\"id\":\"1\",\"url\":\"u\"}]"));
}

// No windows are needed, so a core application is enough; it still provides the event loop that
// the polling checks and the loopback requests run on.
QTEST_GUILESS_MAIN(LinkStorageServiceTest)
#include "linkstorageservicetest.moc"
