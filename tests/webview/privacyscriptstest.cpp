/*
 * Checks, without a window, how the early page script is put together from its switches and how
 * navigation requests are allowed or refused. The script test changes the switches between builds
 * and compares the text that comes out. The navigation tests hand requests to a fresh policy and
 * look at its verdict, and for links to other programs at its signal too.
 */
#include "webview/navigationpolicy.h"
#include "webview/privacyscripts.h"
#include "platform/prefsstore.h"
#include "support/awaittask.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::webview;
using testsupport::awaitTask;

// The privacy script's assembly and the navigation policy's order of rules.
class PrivacyScriptsTest : public QObject {
    Q_OBJECT
private slots:
    // Set before any test makes a store, so that paths taken from QStandardPaths lead away from
    // the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void piecesFollowTheirSwitches();
    void otherProgramsNeedAGesture();
    void internalPagesAndHooks();
};

void PrivacyScriptsTest::piecesFollowTheirSwitches()
{
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    PrivacyPrefs switches;
    // The getter captures the switches by reference, so a later build can see changes made after
    // the service was created.
    PrivacyScriptsService service([&] { return switches; });

    // With no switch on, the result is empty, without even the try wrapper.
    QCOMPARE(awaitTask(service.buildEarlyScript()), QString());
    QVERIFY(!service.fingerprintNoiseIncluded());

    switches.doNotTrack = true;
    QCOMPARE(awaitTask(service.buildEarlyScript()),
             QStringLiteral("(function(){try{") + PrivacyScriptsService::privacySignalPiece() + QStringLiteral("}catch(e){}})();"));

    prefs.setBool(QStringLiteral("bs_fingerprint_block"), true);
    switches.blockNotificationPrompts = true;
    const QString all = awaitTask(service.buildEarlyScript());
    QVERIFY(service.fingerprintNoiseIncluded());
    const auto fp = all.indexOf(PrivacyScriptsService::fingerprintNoisePiece());
    const auto quiet = all.indexOf(PrivacyScriptsService::quietPromptsPiece());
    const auto gpc = all.indexOf(PrivacyScriptsService::privacySignalPiece());
    // A missing piece would give -1, so this chain proves that all three are present as well as
    // their order. The first index is above 0 because the wrapper's opening comes before it.
    QVERIFY(fp > 0 && quiet > fp && gpc > quiet);
    // The store is a local object, so the global pointer to it must be cleared before it goes out
    // of scope.
    platform::PrefsStore::setInstance(nullptr);
}

void PrivacyScriptsTest::otherProgramsNeedAGesture()
{
    NavigationPolicy policy;
    QSignalSpy external(&policy, &NavigationPolicy::externalLinkRequested);
    const QUrl mail(QStringLiteral("mailto:someone@example.test"));
    // The mail link is refused each time, but only the request with both flags true raises the
    // signal.
    QVERIFY(!policy.decide({mail, true, false, 0}, QStringLiteral("tab_1")));
    QCOMPARE(external.size(), 0);
    QVERIFY(!policy.decide({mail, false, true, 0}, QStringLiteral("tab_1")));
    QCOMPARE(external.size(), 0);
    QVERIFY(!policy.decide({mail, true, true, 0}, QStringLiteral("tab_1")));
    QCOMPARE(external.size(), 1);
    QCOMPARE(external.at(0).at(1).toString(), QStringLiteral("tab_1"));
    QVERIFY(policy.decide({QUrl(QStringLiteral("https://ok.test/")), true, false, 0}, QStringLiteral("tab_1")));
}

void PrivacyScriptsTest::internalPagesAndHooks()
{
    NavigationPolicy policy;
    // Returning true claims the address, and decide() then refuses the load; "newtab" is not
    // claimed and goes through.
    policy.setInternalPageHandler([](const QUrl &u, const QString &) { return u.host() == QLatin1StringView("extension-store"); });
    policy.addHook([](const NavigationRequest &r, const QString &) -> std::optional<bool> {
        if (r.url.host() == QLatin1StringView("blocked.test"))
            return false;
        // No value means the hook has no opinion, so "fine.test" is still allowed.
        return std::nullopt;
    });
    QVERIFY(!policy.decide({QUrl(QStringLiteral("corvane://extension-store")), true, false, 0}, {}));
    QVERIFY(policy.decide({QUrl(QStringLiteral("corvane://newtab")), true, false, 0}, {}));
    QVERIFY(!policy.decide({QUrl(QStringLiteral("https://blocked.test/")), true, false, 0}, {}));
    QVERIFY(policy.decide({QUrl(QStringLiteral("https://fine.test/")), true, false, 0}, {}));
}

QTEST_GUILESS_MAIN(PrivacyScriptsTest)
#include "privacyscriptstest.moc"
