#pragma once

#include "accounts/browseraccountservice.h"
#include "accounts/browsersyncservice.h"
#include "accounts/sitestoreservice.h"
#include "platform/cloudauth.h"
#include "platform/clouddocs.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "support/fakecloudserver.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

namespace corvane::accountstest {

// The account service over the loopback cloud, in-memory preferences and a fake secure store,
// installed as the process-wide instances the sync service and the site store use. The fake
// launcher records the URLs it is asked to open (the sign-in's start page) and takes them while
// launcher.accepts.
struct AccountsFixture {
    testsupport::FakeCloudServer cloud;
    platform::HttpClient http;
    platform::PrefsStore prefs;
    platform::FakeSecureStore secrets;
    std::unique_ptr<platform::RestCloudAuth> auth;
    std::unique_ptr<platform::RestCloudDocs> docs;
    std::unique_ptr<accounts::SiteStoreService> siteStore;
    std::unique_ptr<accounts::BrowserAccountService> service;
    platform::FakeLauncher launcher;

    AccountsFixture()
    {
        if (!cloud.listen())
            qFatal("the loopback cloud cannot listen");
        cloud.install();
        platform::PrefsStore::setInstance(&prefs);
        siteStore = std::make_unique<accounts::SiteStoreService>(&prefs);
        accounts::SiteStoreService::setInstance(siteStore.get());
        accounts::SiteStoreService::cloudPushHook = &accounts::BrowserSyncService::pushSiteStore;
        start();
    }

    ~AccountsFixture()
    {
        service.reset();
        docs.reset();
        auth.reset();
        accounts::SiteStoreService::cloudPushHook = nullptr;
        accounts::SiteStoreService::setInstance(nullptr);
        accounts::BrowserSyncService::setPeers({});
        platform::CloudDocs::setInstance(nullptr);
        platform::CloudAuth::setInstance(nullptr);
        platform::PrefsStore::setInstance(nullptr);
        platform::ServiceHosts::instance().clear();
    }

    // A fresh process over the same stores: new layers and a new account service, not yet initialised.
    void start()
    {
        service.reset();
        docs.reset();
        auth = std::make_unique<platform::RestCloudAuth>(http, secrets, cloud.config());
        platform::CloudAuth::setInstance(auth.get());
        docs = std::make_unique<platform::RestCloudDocs>(http, *auth, cloud.config());
        platform::CloudDocs::setInstance(docs.get());
        accounts::BrowserAccountService::Services services;
        services.prefs = &prefs;
        services.secrets = &secrets;
        services.auth = auth.get();
        services.config = cloud.config();
        services.launcher = &launcher;
        service = std::make_unique<accounts::BrowserAccountService>(services);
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

} // namespace corvane::accountstest
