/*
 * The start page's and the browser's microphones are driven through the tables that initTestCase()
 * installs once for the whole run. Each row starts one microphone, waits for its request on the
 * speech channel, answers with a text or an error, and compares what was delivered and which
 * notices appeared. The start page hands its text to a callback, whereas the browser's chrome
 * emits voiceHeard; both end up in the same variable, so one set of checks serves both.
 */
#include "downloads/centraldownloadmanager.h"
#include "browser/browsinglibrary.h"
#include "app/neighbours.h"
#include "desktop/desktopcommands.h"
#include "assistant/install.h"
#include "downloadsui/storagemanagerpagestate.h"
#include "assistant/osselvoiceinput.h"
#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "chrome/browserpagechromestate.h"
#include "chrome/install.h"
#include "i18n/browserwindowstrings.h"
#include "platform/camerapermission.h"
#include "platform/messagebarhost.h"
#include "navigation/mainnavcontrollerstate.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "support/quietshare.h"
#include "support/downloadsrouting.h"
#include "support/fakedesktop.h"
#include "support/homescreens.h"
#include "support/queueservices.h"
#include "support/quiethostbridge.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;

// The start page's and the browser's microphones as the program installs them: both record through
// the assistant's voice input on the speech channel.
class VoiceSearchTest : public QObject {
    Q_OBJECT
    // The desktop's command road the menu's items run through, as the program hands it to the chrome.
    corvane::desktop::DesktopCommands m_commands;

private slots:
    void initTestCase();
    void init();
    void cleanup() { channels::ChannelRegistry::instance().setHandler(channels::kSpeechChannel, nullptr); }
    void microphonesUseTheVoiceInput_data();
    void microphonesUseTheVoiceInput();

private:
    QStringList m_notices;
    // A member and not a local of initTestCase(), so it is still there when the rows use the
    // chrome it was handed to.
    platform::DesktopCameraPermission m_camera{testsupport::quietDesktop().launcher};
    QMetaObject::Connection m_noticeBar;
    QList<channels::Responder> m_pending;
};

void VoiceSearchTest::initTestCase()
{
    // Static, because the pointer given to setInstance() has to stay valid after this function
    // returns and the rows run.
    static platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    settings::BrowserPrefs::instance().initialize();
    // In the composition root's order: the chrome's table, the assistant, then the start screen's table.
    chrome::install(app::chromeNeighbours(m_camera, testsupport::quietDesktop().shareSheet, testsupport::quietDesktop().http, m_commands, testsupport::quietShare()));
    static const downloadsui::StorageCleaner nothingToClear({.storage = testsupport::quietStorage()});
    // The assistant gets the translateSheets of the same m_commands that the chrome was handed
    // above, so this comes from one command object for both.
    assistant::install(nothingToClear, testsupport::quietSavedLinks(), testsupport::quietDesktop().clipboard, testsupport::quietDesktop().http, testsupport::quietDesktop().secrets, m_commands.translateSheets);
    static browser::BrowsingLibrary library(prefs);
    static downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
    navigation::MainNavNeighbours::install(app::mainNavNeighbours(library, corvane::testsupport::quietHomeScreens(), queue, testsupport::quietDesktop().shareSheet, testsupport::quietHostBridge(), testsupport::quietShare()));
}

void VoiceSearchTest::init()
{
    m_notices.clear();
    m_pending.clear();
    // What the message bar shows.
    platform::MessageBarHost &bar = platform::MessageBarHost::instance();
    bar.dismiss();
    // init() runs before each data row; the earlier connection has to go, or a single notice would
    // be counted once per row run so far.
    disconnect(m_noticeBar);
    m_noticeBar = connect(&bar, &platform::MessageBarHost::currentChanged, this, [this, &bar] {
        if (bar.shown())
            m_notices.append(bar.text());
    });
    channels::ChannelRegistry::instance().setHandler(channels::kSpeechChannel,
                                                     [this](const channels::MethodCall &call, const channels::Responder &r) {
                                                         // The request is parked and not answered here, so
                                                         // the row decides whether listening ends in a text
                                                         // or an error.
                                                         if (call.method == u"startSpeechRecognition"_s)
                                                             m_pending.append(r);
                                                         else
                                                             r.notImplemented();
                                                     });
}

void VoiceSearchTest::microphonesUseTheVoiceInput_data()
{
    QTest::addColumn<bool>("browser");
    QTest::addColumn<QString>("errorCode"); // empty: the recogniser hears " blue whales "
    QTest::addColumn<QString>("heard");
    // Two microphones with two outcomes each make four rows.
    for (const bool browser : {false, true}) {
        const char *where = browser ? "browser" : "start page";
        QTest::addRow("%s: heard", where) << browser << QString() << u"blue whales"_s;
        QTest::addRow("%s: speech unavailable", where) << browser << u"speech_unavailable"_s << QString();
    }
}

void VoiceSearchTest::microphonesUseTheVoiceInput()
{
    QFETCH(bool, browser);
    QFETCH(QString, errorCode);
    QFETCH(QString, heard);
    // Optional, to tell "nothing delivered yet" from "delivered an empty text". The error rows
    // expect the second: the listener is still called, with an empty text.
    std::optional<QString> got;
    chrome::BrowserPageChromeState chromeState;
    // The spy is attached before listening starts, so a signal emitted early is counted too.
    QSignalSpy voiceHeard(&chromeState, &chrome::BrowserPageChromeState::voiceHeard);
    if (browser) {
        chromeState.listenForSearch();
    } else {
        navigation::MainNavNeighbours::installed()->listen([&got](const QString &text) { got = text; });
    }
    // Polled, as the request may reach the channel only once the event loop has run.
    QTRY_COMPARE(m_pending.size(), 1);
    if (errorCode.isEmpty())
        m_pending.takeFirst().success(u" blue whales "_s);
    else
        m_pending.takeFirst().error(errorCode, u"Speech recognition is not available"_s);
    if (browser) {
        QTRY_COMPARE(voiceHeard.size(), 1);
        // The first argument of the first emission is the text heard.
        got = voiceHeard.first().first().toString();
    }
    QTRY_VERIFY(got);
    // The spaces of " blue whales " must be gone for both microphones.
    QCOMPARE(*got, heard);
    QCOMPARE(m_notices, errorCode.isEmpty() ? QStringList() : QStringList{i18n::BrowserExtraStrings::get(u"voice_search_unavailable"_s)});
}

QTEST_MAIN(VoiceSearchTest)
#include "voicesearchtest.moc"
