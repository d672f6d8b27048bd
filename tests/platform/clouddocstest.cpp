#include "platform/clock.h"
#include "platform/cloudauth.h"
#include "platform/clouddocs.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/httpclient.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "support/fakecloudserver.h"
#include "support/heldreads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>

#include <QCoroTask>

#include <limits>
#include <memory>

using namespace corvane::platform;
using corvane::testsupport::FakeCloudServer;
using corvane::testsupport::HeldReads;

namespace {
// JSON written with single quotes, so the fixtures read plainly.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object();
}
} // namespace

class CloudDocsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_cloud = std::make_unique<FakeCloudServer>();
        QVERIFY(m_cloud->listen());
        m_cloud->install();
        m_secrets = std::make_unique<FakeSecureStore>();
        m_auth = std::make_unique<RestCloudAuth>(m_http, *m_secrets, m_cloud->config());
        QCoro::waitFor(m_auth->initialize());
        m_docs = std::make_unique<RestCloudDocs>(m_http, *m_auth, m_cloud->config(), m_policy);
    }

    void cleanup()
    {
        m_docs.reset();
        m_auth.reset();
        m_cloud.reset();
        ServiceHosts::instance().clear();
    }

    // An own list a push writes whole takes its first entries while the document stays within the
    // list budget; an entry too large for what is left is left out and the next ones still tried.
    void ownListIsHeldToTheBudget()
    {
        const QJsonObject small{{QStringLiteral("ref"), QStringLiteral("s")}};
        const QJsonObject big{{QStringLiteral("ref"), QString(1 << 20, u'x')}};
        const QJsonArray entries{small, big, small};
        const qsizetype smallSize = CloudValues::storedSize(small);
        qsizetype size = CloudValues::kPushedListBudget - 2 * smallSize - 10;
        QCOMPARE(CloudValues::keptWithin(entries, size), (QJsonArray{small, small}));
        QCOMPARE(size, CloudValues::kPushedListBudget - 10);
        size = 0;
        QCOMPARE(CloudValues::keptWithin(entries, size), entries);
        QCOMPARE(size, 2 * smallSize + CloudValues::storedSize(big));
    }

    void valuesSurviveTheTypedForm_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("scalars") << QByteArray("{'s':'text','i':4294967295,'neg':-3,'d':0.5,'t':true,'n':null}");
        QTest::addRow("nesting") << QByteArray("{'list':[1,'two',{'x':[]}],'map':{'inner':{'deep':'v'}},'empty':{}}");
        QTest::addRow("odd keys") << QByteArray("{'https://a.test/?q=1':'url','a.b':1,'back`tick':2,'back\\\\slash':3}");
    }

    void valuesSurviveTheTypedForm()
    {
        QFETCH(QByteArray, json);
        const QJsonObject data = object(json.constData());
        const QJsonObject typed = CloudValues::encodeFields(data);
        const CloudDocsResult<QJsonObject> decoded = CloudValues::decodeFields(typed);
        QVERIFY(decoded);
        QCOMPARE(*decoded, data);
        // The store's reply to a read holds the same fields beside the document's name.
        const QJsonDocument reply(QJsonObject{{QStringLiteral("name"), QStringLiteral("projects/p/databases/(default)/documents/a/b")},
                                              {QStringLiteral("fields"), typed}});
        const CloudDocsResult<QJsonObject> read = CloudValues::decodeDocument(reply);
        QVERIFY(read);
        QCOMPARE(*read, data);
    }

    // The 64-bit edges and the forms the store writes integers in read as those integers.
    void integersAtTheEdgesRead_data()
    {
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<qint64>("expected");
        QTest::addRow("-2^63") << QJsonValue(QStringLiteral("-9223372036854775808")) << std::numeric_limits<qint64>::min();
        QTest::addRow("2^63 - 1") << QJsonValue(QStringLiteral("9223372036854775807")) << std::numeric_limits<qint64>::max();
        QTest::addRow("2^31") << QJsonValue(QStringLiteral("2147483648")) << qint64(2147483648);
        QTest::addRow("-1") << QJsonValue(QStringLiteral("-1")) << qint64(-1);
        QTest::addRow("whole JSON number") << QJsonValue(42.0) << qint64(42);
    }

    void integersAtTheEdgesRead()
    {
        QFETCH(QJsonValue, sent);
        QFETCH(qint64, expected);
        const CloudDocsResult<QJsonValue> value = CloudValues::decode(QJsonObject{{QStringLiteral("integerValue"), sent}});
        QVERIFY(value);
        QCOMPARE(value->toInteger(), expected);
    }

    // An integer that is no 64-bit decimal text refuses the value (and any map or list holding it),
    // naming the field, instead of reading as 0.
    void integersThatDoNotFitAreRefused_data()
    {
        QTest::addColumn<QJsonValue>("sent");
        QTest::addRow("2^63") << QJsonValue(QStringLiteral("9223372036854775808"));
        QTest::addRow("-2^63 - 1") << QJsonValue(QStringLiteral("-9223372036854775809"));
        QTest::addRow("twenty digits") << QJsonValue(QStringLiteral("99999999999999999999"));
        QTest::addRow("1e300 as text") << QJsonValue(QStringLiteral("1e300"));
        QTest::addRow("NaN as text") << QJsonValue(QStringLiteral("NaN"));
        QTest::addRow("Infinity as text") << QJsonValue(QStringLiteral("Infinity"));
        QTest::addRow("digits then text") << QJsonValue(QStringLiteral("12abc"));
        QTest::addRow("leading space") << QJsonValue(QStringLiteral(" 12"));
        QTest::addRow("empty text") << QJsonValue(QString());
        QTest::addRow("1e300 as a number") << QJsonValue(1e300);
        QTest::addRow("fraction as a number") << QJsonValue(0.5);
        QTest::addRow("boolean") << QJsonValue(true);
        QTest::addRow("null") << QJsonValue(QJsonValue::Null);
    }

    void integersThatDoNotFitAreRefused()
    {
        QFETCH(QJsonValue, sent);
        const QJsonObject typed{{QStringLiteral("integerValue"), sent}};
        const CloudDocsResult<QJsonValue> value = CloudValues::decode(typed);
        QVERIFY(!value);
        QCOMPARE(value.error().code, QStringLiteral("OUT_OF_RANGE"));

        // Deep in a document, the whole document is refused and the message says where (a name that
        // is not simple in back-quotes).
        const QJsonObject fields{
            {QStringLiteral("fine"), QJsonObject{{QStringLiteral("integerValue"), QStringLiteral("7")}}},
            {QStringLiteral("outer"),
             QJsonObject{{QStringLiteral("mapValue"),
                          QJsonObject{{QStringLiteral("fields"),
                                       QJsonObject{{QStringLiteral("the list"),
                                                    QJsonObject{{QStringLiteral("arrayValue"),
                                                                 QJsonObject{{QStringLiteral("values"),
                                                                              QJsonArray{QJsonObject{{QStringLiteral("stringValue"), QStringLiteral("a")}},
                                                                                         typed}}}}}}}}}}}}};
        const CloudDocsResult<QJsonObject> document = CloudValues::decodeFields(fields);
        QVERIFY(!document);
        QCOMPARE(document.error().code, QStringLiteral("OUT_OF_RANGE"));
        QVERIFY2(document.error().message.contains(QStringLiteral("outer.`the list`[1]")), qPrintable(document.error().message));
    }

    // Reads from the store: a document, or a listing holding one, with such a value is an error the
    // caller sees, not a document with 0 in it.
    void unreadableIntegerFailsTheRead()
    {
        const QString uid = signIn();
        const QString collection = QStringLiteral("users/%1/extensions").arg(uid);
        m_cloud->putDocument(collection + QStringLiteral("/good"), object("{'installs':3}"));
        m_cloud->putTypedFields(collection + QStringLiteral("/bad"),
                                object("{'installs':{'integerValue':'99999999999999999999'}}"));
        const auto good = QCoro::waitFor(m_docs->get(collection + QStringLiteral("/good"), 8000));
        QVERIFY(good && good->has_value());
        QCOMPARE(good->value(), object("{'installs':3}"));

        const auto bad = QCoro::waitFor(m_docs->get(collection + QStringLiteral("/bad"), 8000));
        QVERIFY(!bad);
        QCOMPARE(bad.error().code, QStringLiteral("OUT_OF_RANGE"));
        QVERIFY2(bad.error().message.contains(QStringLiteral("installs")), qPrintable(bad.error().message));

        const auto listed = QCoro::waitFor(m_docs->list(collection, QString(), false, 8000));
        QVERIFY(!listed);
        QCOMPARE(listed.error().code, QStringLiteral("OUT_OF_RANGE"));
    }

    // A merge changes only the fields it names: nested maps merge, a named array is replaced
    // whole, server time lands as a time stamp. A plain set replaces the document.
    void mergeReplacesArraysAndMergesMaps()
    {
        const QString uid = signIn();
        const QString path = QStringLiteral("userBookmarks/") + uid;
        QVERIFY(QCoro::waitFor(m_docs->set(path, object("{'bookmarks':[1,2,3],'meta':{'a':1,'b':2},'keep':'x'}"),
                                           {}, 8000)));
        QVERIFY(QCoro::waitFor(m_docs->merge(path, object("{'bookmarks':[9],'meta':{'b':3,'c.d`e':4}}"),
                                             {QStringLiteral("updatedAt")}, 8000)));
        auto read = QCoro::waitFor(m_docs->get(path, 8000));
        QVERIFY(read && read->has_value());
        QJsonObject data = read->value();
        QVERIFY(QDateTime::fromString(data.take(QStringLiteral("updatedAt")).toString(), Qt::ISODateWithMs).isValid());
        QCOMPARE(data, object("{'bookmarks':[9],'meta':{'a':1,'b':3,'c.d`e':4},'keep':'x'}"));

        // A create never replaces a document.
        QList<CloudWrite> create{{CloudWrite::Kind::Create, path, object("{'other':1}"), {}}};
        const CloudDocsStatus refused = QCoro::waitFor(m_docs->commit(create, 8000));
        QVERIFY(!refused);
        QCOMPARE(refused.error().code, QStringLiteral("ALREADY_EXISTS"));
        QVERIFY(!m_cloud->document(path)->contains(QStringLiteral("other")));

        QVERIFY(QCoro::waitFor(m_docs->set(path, object("{'only':true}"), {}, 8000)));
        QCOMPARE(m_cloud->document(path).value(), object("{'only':true}"));
        QVERIFY(QCoro::waitFor(m_docs->remove(path, 8000)));
        read = QCoro::waitFor(m_docs->get(path, 8000));
        QVERIFY(read);
        QVERIFY(!read->has_value());
    }

    // Whatever store writes or reads an account's documents, a record that names another account
    // is left out both ways; maps inside a record are content, whatever their names.
    void recordsOfAnotherAccountNeitherGoNorCome()
    {
        const QString uid = signIn();
        const QString links = QStringLiteral("userLinks/") + uid;
        const QString base = QStringLiteral("users/%1/extensions/").arg(uid);
        QJsonObject data = object("{'links':[{'id':'mine','account':'UID'},{'id':'theirs','account':'other'},"
                                  "{'id':'unnamed'},{'id':'odd','account':7}],'deleted':{'x':'t'}}");
        QJsonArray list = data.value(QStringLiteral("links")).toArray();
        QJsonObject mine = list.at(0).toObject();
        mine.insert(QStringLiteral("account"), uid);
        list.replace(0, mine);
        data.insert(QStringLiteral("links"), list);
        QList<CloudWrite> writes{{CloudWrite::Kind::Set, links, data, {}},
                                 {CloudWrite::Kind::Set, base + QStringLiteral("theirs"), object("{'id':'theirs','account':'other'}"), {}},
                                 {CloudWrite::Kind::Set, base + QStringLiteral("mine"), object("{'id':'mine','resources':{'account':'content'},'updatedAt':1}"), {}}};
        QVERIFY(QCoro::waitFor(m_docs->commit(writes, 8000)));
        QStringList ids;
        for (const QJsonValue &link : m_cloud->document(links)->value(QStringLiteral("links")).toArray())
            ids.append(link.toObject().value(QStringLiteral("id")).toString());
        QCOMPARE(ids, (QStringList{QStringLiteral("mine"), QStringLiteral("unnamed")}));
        QCOMPARE(m_cloud->document(links)->value(QStringLiteral("deleted")).toObject(), object("{'x':'t'}"));
        QVERIFY(!m_cloud->document(base + QStringLiteral("theirs")));
        QCOMPARE(m_cloud->document(base + QStringLiteral("mine"))->value(QStringLiteral("resources")).toObject(),
                 object("{'account':'content'}"));

        // Put there by the server itself: read as the account's documents only.
        m_cloud->putDocument(links, data);
        m_cloud->putDocument(base + QStringLiteral("theirs"), object("{'id':'theirs','account':'other','updatedAt':2}"));
        const auto read = QCoro::waitFor(m_docs->get(links, 8000));
        QVERIFY(read && read->has_value());
        QCOMPARE(read->value().value(QStringLiteral("links")).toArray().size(), 2);
        m_cloud->putDocument(QStringLiteral("userHistory/") + uid, object("{'account':'other','history':[]}"));
        const auto whole = QCoro::waitFor(m_docs->get(QStringLiteral("userHistory/") + uid, 8000));
        QVERIFY(whole && !whole->has_value());
        const auto listed = QCoro::waitFor(m_docs->list(QStringLiteral("users/%1/extensions").arg(uid),
                                                        QStringLiteral("updatedAt"), true, 10000));
        QVERIFY(listed);
        QCOMPARE(listed->size(), 1);
        QCOMPARE(listed->at(0).id, QStringLiteral("mine"));
    }

    void batchAndOrderedCollection()
    {
        const QString uid = signIn();
        const QString base = QStringLiteral("users/%1/extensions/").arg(uid);
        QList<CloudWrite> writes;
        for (const auto &[id, at] : {std::pair{"old", 10}, std::pair{"new", 30}, std::pair{"mid", 20}})
            writes.append({CloudWrite::Kind::Merge, base + QLatin1StringView(id), QJsonObject{{QStringLiteral("updatedAt"), at}}, {}});
        writes.append({CloudWrite::Kind::Merge, base + QStringLiteral("undated"), object("{'name':'x'}"), {}});
        QVERIFY(QCoro::waitFor(m_docs->commit(writes, 8000)));
        QCOMPARE(m_cloud->requestCount(QStringLiteral("commit")), 1);
        const auto listed = QCoro::waitFor(m_docs->list(QStringLiteral("users/%1/extensions").arg(uid),
                                                        QStringLiteral("updatedAt"), true, 10000));
        QVERIFY(listed);
        QStringList ids;
        for (const CloudDoc &doc : *listed)
            ids.append(doc.id);
        QCOMPARE(ids, (QStringList{QStringLiteral("new"), QStringLiteral("mid"), QStringLiteral("old")}));

        // One refused write leaves the whole batch unwritten.
        writes = {{CloudWrite::Kind::Merge, base + QStringLiteral("fresh"), object("{'v':1}"), {}},
                  {CloudWrite::Kind::Merge, QStringLiteral("userHistory/") + m_cloud->addFederatedUser(CloudAuth::googleProviderId, QStringLiteral("someone"), {}), object("{'v':1}"), {}}};
        const CloudDocsStatus refused = QCoro::waitFor(m_docs->commit(writes, 8000));
        QVERIFY(!refused);
        QCOMPARE(refused.error().code, QStringLiteral("PERMISSION_DENIED"));
        QVERIFY(!m_cloud->document(base + QStringLiteral("fresh")));
    }

    void timeLimitEndsTheWait()
    {
        const QString uid = signIn();
        FakeClock clock;
        m_cloud->delayNext(QStringLiteral("get"), 60000);
        bool done = false;
        CloudDocsResult<std::optional<QJsonObject>> result;
        auto read = m_docs->get(QStringLiteral("userHistory/") + uid, 8000);
        auto task = read.then([&](auto value) {
            result = std::move(value);
            done = true;
        });
        QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("get")), 1);
        clock.advance(7999);
        QCoreApplication::processEvents();
        QVERIFY(!done);
        clock.advance(1);
        QTRY_VERIFY(done);
        QVERIFY(!result);
        QCOMPARE(result.error().code, QStringLiteral("DEADLINE_EXCEEDED"));
    }

    // A reply is parsed and its typed fields walked on a worker: held there, the caller's thread goes
    // on with its events (a timer fires) and nothing is handed back; let go, the document comes whole
    // as it was stored.
    void replyIsReadOffTheCallersThread()
    {
        const QString uid = signIn();
        const QString path = QStringLiteral("userHistory/") + uid;
        QJsonArray history;
        for (int i = 0; i < 20000; ++i)
            history.append(QJsonObject{{QStringLiteral("url"), QStringLiteral("https://a.test/%1").arg(i)}, {QStringLiteral("n"), i}});
        const QJsonObject stored{{QStringLiteral("history"), history}};
        m_cloud->putDocument(path, stored);
        HeldReads held;
        bool done = false;
        CloudDocsResult<std::optional<QJsonObject>> result;
        auto read = m_docs->get(path, 60000);
        auto task = read.then([&](auto value) {
            result = std::move(value);
            done = true;
        });
        QTRY_COMPARE(held.started(), 1);
        bool ticked = false;
        QTimer::singleShot(0, [&ticked] { ticked = true; });
        QTRY_VERIFY(ticked);
        QVERIFY(!done);
        QVERIFY(held.thread() != QThread::currentThread());
        held.release();
        QTRY_VERIFY(done);
        QVERIFY(result && result->has_value());
        QCOMPARE(**result, stored);
        // The typed fields were walked on the worker too, after the parse, and then the entries
        // sorted by their account.
        QCOMPARE(held.started(), 3);
    }

    // A batch of many values (here twenty thousand fields removed) is put into its request on a
    // worker: held there, the caller's thread goes on and nothing reaches the store; let go, the
    // fields go and the rest stays. A small batch is encoded at once, with no worker.
    void largeBatchIsEncodedOffTheCallersThread()
    {
        const QString uid = signIn();
        const QString path = QStringLiteral("userHistory/") + uid;
        QJsonObject deleted;
        CloudWrite trim{CloudWrite::Kind::Merge, path, {}, {}};
        for (int i = 0; i < 20000; ++i) {
            deleted.insert(QStringLiteral("d%1").arg(i), i);
            if (i > 0)
                trim.removedFields.append(QStringList{QStringLiteral("deleted"), QStringLiteral("d%1").arg(i)});
        }
        m_cloud->putDocument(path, QJsonObject{{QStringLiteral("deleted"), deleted}, {QStringLiteral("kept"), true}});
        HeldReads held;
        int commits = m_cloud->requestCount(QStringLiteral("commit"));
        auto small = m_docs->merge(path, QJsonObject{{QStringLiteral("small"), 1}}, {}, 60000);
        // The small batch reached the store with no worker; its answer is read on one.
        QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits + 1);
        QTRY_COMPARE(held.started(), 1);
        held.passOne();
        QVERIFY(QCoro::waitFor(std::move(small)));
        commits = m_cloud->requestCount(QStringLiteral("commit"));
        bool done = false;
        CloudDocsStatus result;
        auto write = m_docs->commit({trim}, 60000);
        auto task = write.then([&](CloudDocsStatus value) {
            result = std::move(value);
            done = true;
        });
        QTRY_COMPARE(held.started(), 2);
        QVERIFY(held.thread() != QThread::currentThread());
        bool ticked = false;
        QTimer::singleShot(0, [&ticked] { ticked = true; });
        QTRY_VERIFY(ticked);
        QCOMPARE(m_cloud->requestCount(QStringLiteral("commit")), commits);
        held.release();
        QTRY_VERIFY(done);
        QVERIFY2(result, qPrintable(result ? QString() : result.error().code + u' ' + result.error().message));
        const QJsonObject after = *m_cloud->document(path);
        QCOMPARE(after.value(QStringLiteral("deleted")).toObject(), (QJsonObject{{QStringLiteral("d0"), 0}}));
        QCOMPARE(after.value(QStringLiteral("kept")), QJsonValue(true));
    }

    // A reply past the cap is refused with its reason and never parsed; one whose time runs out
    // while it is read delivers nothing but the deadline.
    void replyPastTheCapOrTooLateGivesNothing()
    {
        const QString uid = signIn();
        const QString path = QStringLiteral("userHistory/") + uid;
        m_cloud->putDocument(path, QJsonObject{{QStringLiteral("big"), QString(17 << 20, QLatin1Char('x'))}});
        HeldReads held;
        const auto refused = QCoro::waitFor(m_docs->get(path, 60000));
        QVERIFY(!refused);
        QCOMPARE(refused.error().code, replyTooLongCode);
        QCOMPARE(held.started(), 0);

        m_cloud->putDocument(path, object("{'history':[{'url':'https://a.test/'}]}"));
        FakeClock clock;
        bool done = false;
        CloudDocsResult<std::optional<QJsonObject>> result;
        auto read = m_docs->get(path, 8000);
        auto task = read.then([&](auto value) {
            result = std::move(value);
            done = true;
        });
        QTRY_COMPARE(held.started(), 1);
        clock.advance(8000);
        QTRY_VERIFY(done);
        QVERIFY(!result);
        QCOMPARE(result.error().code, QStringLiteral("DEADLINE_EXCEEDED"));
        held.release();
    }

    void staleIdTokenIsRefreshedOnce()
    {
        const QString uid = signIn();
        m_cloud->putDocument(QStringLiteral("userHistory/") + uid, object("{'history':[]}"));
        m_cloud->expireIdTokens();
        const auto read = QCoro::waitFor(m_docs->get(QStringLiteral("userHistory/") + uid, 8000));
        QVERIFY(read && read->has_value());
        QCOMPARE(m_cloud->requestCount(QStringLiteral("token")), 1);
        QCOMPARE(m_cloud->requestCount(QStringLiteral("get")), 2);
    }

    // A store closed while its read waits on a refused token ends that read with the refusal once
    // the answer comes: it neither refreshes the token nor asks again through the store that is gone.
    void storeClosedDuringARefusedReadAsksNoMore()
    {
        const QString uid = signIn();
        m_cloud->putDocument(QStringLiteral("userHistory/") + uid, object("{'history':[]}"));
        m_cloud->expireIdTokens();
        const auto gate = m_cloud->holdNext(QStringLiteral("get"));
        bool done = false;
        CloudDocsResult<std::optional<QJsonObject>> result;
        auto read = m_docs->get(QStringLiteral("userHistory/") + uid, 60000);
        auto task = read.then([&](auto value) {
            result = std::move(value);
            done = true;
        });
        QTRY_COMPARE(m_cloud->requestCount(QStringLiteral("get")), 1);
        m_docs.reset();
        gate->open();
        QTRY_VERIFY(done);
        QVERIFY(!result);
        QCOMPARE(result.error().code, QStringLiteral("UNAUTHENTICATED"));
        QCOMPARE(m_cloud->requestCount(QStringLiteral("token")), 0);
        QCOMPARE(m_cloud->requestCount(QStringLiteral("get")), 1);
    }

    void refusedBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("code");
        QTest::addRow("collection, not document") << "userHistory" << true << "INVALID_ARGUMENT";
        QTest::addRow("odd segment count") << "users/u/extensions" << true << "INVALID_ARGUMENT";
        QTest::addRow("empty segment") << "users//siteStore/data" << true << "INVALID_ARGUMENT";
        QTest::addRow("dot segment") << "users/../x" << true << "INVALID_ARGUMENT";
        QTest::addRow("nobody signed in") << "anonCodes/ABC234" << false << "UNAUTHENTICATED";
    }

    void refusedBeforeAnyRequest()
    {
        QFETCH(QString, path);
        QFETCH(bool, signedIn);
        QFETCH(QString, code);
        if (signedIn)
            signIn();
        const auto read = QCoro::waitFor(m_docs->get(path, 8000));
        QVERIFY(!read);
        QCOMPARE(read.error().code, code);
        QCOMPARE(m_cloud->requestCount(QStringLiteral("get")), 0);
    }

private:
    QString signIn() { return QCoro::waitFor(m_auth->signInAnonymously())->uid; }

    HttpClient m_http;
    std::unique_ptr<FakeSecureStore> m_secrets;
    std::unique_ptr<FakeCloudServer> m_cloud;
    std::unique_ptr<RestCloudAuth> m_auth;
    // Nobody syncs: the store's own exchanges are under test, not the sync's.
    CloudSyncPolicy m_policy{nullptr};
    std::unique_ptr<RestCloudDocs> m_docs;
};

QTEST_GUILESS_MAIN(CloudDocsTest)
#include "clouddocstest.moc"
