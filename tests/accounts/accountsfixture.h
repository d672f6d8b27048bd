#pragma once

#include "accounts/browseraccountservice.h"
#include "accounts/browsersyncservice.h"
#include "accounts/sitestoreservice.h"
#include "platform/cloudauth.h"
#include "platform/clouddocs.h"
#include "platform/clipboard.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "support/fakecloudserver.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

namespace corvane::accountstest {

// The account service over the loopback cloud, in-memory preferences and a fake secure store,
// installed as the process-wide instances the sync service and the site store use, with the sync
// policy over the authentication's user handed to them, and its
// browsing-data sync. The fake
// launcher records the URLs it is asked to open (the sign-in's start page) and takes them while
// launcher.accepts.
struct AccountsFixture {
    testsupport::FakeCloudServer cloud;
    platform::HttpClient http;
    platform::PrefsStore prefs;
    platform::FakeSecureStore secrets;
    std::unique_ptr<platform::RestCloudAuth> auth;
    // Who may sync is who is signed in to auth, made again at every start.
    platform::CloudSyncPolicy policy{[this]() -> std::optional<platform::SyncAccount> {
        return auth ? platform::CloudSyncPolicy::currentUserOf(*auth)() : std::nullopt;
    }};
    std::unique_ptr<platform::RestCloudDocs> docs;
    std::unique_ptr<accounts::SiteStoreService> siteStore;
    // The browsing data's cloud sync over docs and the site store, which the account service runs;
    // made again with them at every start.
    std::unique_ptr<accounts::BrowserSyncService> sync;
    std::unique_ptr<accounts::BrowserAccountService> service;
    platform::FakeLauncher launcher;
    // What the account's pages copy into.
    platform::FakeClipboard clipboard;

    AccountsFixture()
    {
        if (!cloud.listen())
            qFatal("the loopback cloud cannot listen");
        cloud.install();
        platform::PrefsStore::setInstance(&prefs);
        siteStore = std::make_unique<accounts::SiteStoreService>(&prefs, nullptr, &policy);
        siteStore->setCloudPush([this] { return sync->pushSiteStore(); });
        start();
    }

    ~AccountsFixture()
    {
        service.reset();
        sync.reset();
        docs.reset();
        auth.reset();
        platform::PrefsStore::setInstance(nullptr);
        platform::ServiceHosts::instance().clear();
    }

    // A fresh process over the same stores: new layers and a new account service, not yet initialised.
    void start()
    {
        service.reset();
        sync.reset();
        docs.reset();
        auth = std::make_unique<platform::RestCloudAuth>(http, secrets, cloud.config());
        docs = std::make_unique<platform::RestCloudDocs>(http, *auth, cloud.config(), policy);
        accounts::CloudSyncPeers peers;
        peers.siteStore = siteStore.get();
        sync = std::make_unique<accounts::BrowserSyncService>(docs.get(), std::move(peers));
        accounts::BrowserAccountService::Services services{.launcher = launcher};
        services.prefs = &prefs;
        services.config = cloud.config();
        service = std::make_unique<accounts::BrowserAccountService>(*sync, auth.get(), secrets, services);
    }

    // Start-up as the program runs it: the stored session, then the account service.
    void initialize()
    {
        QCoro::waitFor(auth->initialize());
        QCoro::waitFor(service->initialize());
    }

    QString signInAnonymously() { return QCoro::waitFor(auth->signInAnonymously())->uid; }

    // A provider account signs in; answers once its first sync has ended, so no sync is under
    // way when the test goes on.
    QString signInWithGoogle(const QString &subject) { return signInWith(platform::CloudAuth::googleProviderId, subject); }
    QString signInWith(const QString &providerId, const QString &subject)
    {
        const int commits = cloud.requestCount(QStringLiteral("commit"));
        const platform::AuthCredential credential{providerId, subject, QString()};
        const QString uid = QCoro::waitFor(auth->signInWithCredential(credential))->uid;
        waitForFirstSync(commits);
        return uid;
    }
    // The first sync of a provider account ends with its three pushes (bookmarks, history, the
    // site store).
    void waitForFirstSync(int commitsBefore)
    {
        if (!QTest::qWaitFor([&] { return service->isFederated()
                                          && cloud.requestCount(QStringLiteral("commit")) >= commitsBefore + 3; }))
            qFatal("the first sync did not end");
        QCoreApplication::processEvents();
    }
};

// What the loopback sign-in answered to one request written by hand.
struct RawReply {
    int status = 0; // 0: no answer (refused or dropped)
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

// One request written by hand, as a browser (or a hostile page) would send it, on the test's loop.
inline RawReply send(quint16 port, const QByteArray &method, const QByteArray &target, const QByteArray &body = {},
                     QList<std::pair<QByteArray, QByteArray>> headers = {}, const QByteArray &host = {})
{
    QTcpSocket socket;
    QByteArray received;
    QEventLoop loop;
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: "
                         + (host.isEmpty() ? "127.0.0.1:" + QByteArray::number(port) : host) + "\r\n";
    for (const auto &[name, value] : headers)
        request += name + ": " + value + "\r\n";
    if (!body.isEmpty() || method == "POST")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    received += socket.readAll();
    RawReply reply;
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return reply;
    const QList<QByteArray> lines = received.left(headEnd).split('\n');
    reply.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        reply.headers.emplaceBack(lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed());
    }
    reply.body = received.mid(headEnd + 4);
    return reply;
}

} // namespace corvane::accountstest
