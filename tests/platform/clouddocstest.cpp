#include "platform/clock.h"
#include "platform/cloudauth.h"
#include "platform/clouddocs.h"
#include "platform/httpclient.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "support/fakecloudserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <QCoroTask>

#include <memory>

using namespace corvane::platform;
using corvane::testsupport::FakeCloudServer;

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
        m_docs = std::make_unique<RestCloudDocs>(m_http, *m_auth, m_cloud->config());
    }

    void cleanup()
    {
        m_docs.reset();
        m_auth.reset();
        m_cloud.reset();
        ServiceHosts::instance().clear();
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
        QCOMPARE(CloudValues::decodeFields(CloudValues::encodeFields(data)), data);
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
                  {CloudWrite::Kind::Merge, QStringLiteral("userHistory/") + m_cloud->addFederatedUser(
                                                CloudAuth::googleProviderId, QStringLiteral("someone"), {}),
                   object("{'v':1}"), {}}};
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
    std::unique_ptr<RestCloudDocs> m_docs;
};

QTEST_GUILESS_MAIN(CloudDocsTest)
#include "clouddocstest.moc"
