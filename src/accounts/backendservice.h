#pragma once

#include <QObject>

#include <QCoroTask>

namespace corvane::accounts {

// The shared handle of the product's backend: the bootstrap makes one, owns it and offers it to
// every screen for the whole run. It holds no address: those are settings of the download engine
// and of the failure reports.
class BackendService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

// The advertising layer's one-time start. This platform has no ads SDK: it starts nothing and
// completes at once, however often it is called.
class AdBootstrap {
public:
    static QCoro::Task<> ensureInitialized();
};

// Where the media viewer asks for an interstitial advertisement. None is ever ready here.
class AdConsentManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static AdConsentManager &instance();
    // Makes sure the advertising layer is started and answers false: no interstitial is ready.
    QCoro::Task<bool> loadInterstitialAd();
};

} // namespace corvane::accounts
