/*
 * Taps on the chat sheet's microphone are played against a real assistant service, while a
 * scripted handler on the speech channel takes the recogniser's part. The handler parks each
 * responder in m_pending, so a test decides when a recording ends and with what result. The
 * outcome is read from the service's listening flag and messages and from the notices gathered off
 * the shared message bar. init() sets this up anew before each test.
 */
#include "assistant/osselassistantservice.h"
#include "assistant/osselchatsheetstate.h"
#include "assistant/osselvoiceinput.h"
#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "i18n/browserwindowstrings.h"
#include "platform/messagebarhost.h"

#include <QTest>

using namespace corvane;
using namespace corvane::assistant;
using namespace Qt::StringLiterals;

// Voice input from the chat sheet's microphone, over a scripted speech channel.
class OsselVoiceInputTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    // The registry is shared by the whole process and the handler captures this, so it is taken
    // out again after each test.
    void cleanup() { channels::ChannelRegistry::instance().setHandler(channels::kSpeechChannel, nullptr); }
    void unavailableSpeechShowsTheMessage();
    void twoQuickTapsRecordOnce();
    void transcriptIsNeverRefusedForItsWords();

private:
    QStringList m_notices;
    QMetaObject::Connection m_noticeBar;
    // Recordings still waiting for an answer, oldest first. A test takes one out and ends it with
    // success() or error().
    QList<channels::Responder> m_pending;
    int m_recordings = 0;
};

void OsselVoiceInputTest::init()
{
    m_notices.clear();
    m_pending.clear();
    m_recordings = 0;
    // What the message bar shows.
    platform::MessageBarHost &bar = platform::MessageBarHost::instance();
    bar.dismiss();
    // init() runs before each test; without this the earlier connections would stay and one notice
    // would be appended several times.
    disconnect(m_noticeBar);
    m_noticeBar = connect(&bar, &platform::MessageBarHost::currentChanged, this, [this, &bar] {
        if (bar.shown())
            m_notices.append(bar.text());
    });
    // The recogniser answers when the test says so.
    channels::ChannelRegistry::instance().setHandler(channels::kSpeechChannel,
                                                     [this](const channels::MethodCall &call, const channels::Responder &r) {
                                                         if (call.method == u"startSpeechRecognition"_s) {
                                                             ++m_recordings;
                                                             m_pending.append(r);
                                                         } else {
                                                             r.notImplemented();
                                                         }
                                                     });
}

void OsselVoiceInputTest::unavailableSpeechShowsTheMessage()
{
    OsselAssistantService service;
    OsselChatSheetState sheet;
    sheet.setService(&service);
    sheet.toggleListening();
    QVERIFY(service.listening());
    QCOMPARE(m_pending.size(), 1);
    m_pending.takeFirst().error(u"speech_unavailable"_s, u"Windows speech recognition is not available for this language"_s);
    QTRY_VERIFY(!service.listening());
    QCOMPARE(m_notices, QStringList{i18n::BrowserExtraStrings::get(u"voice_search_unavailable"_s)});
    QVERIFY(service.messages().isEmpty());
}

void OsselVoiceInputTest::twoQuickTapsRecordOnce()
{
    OsselAssistantService service;
    OsselChatSheetState sheet;
    sheet.setService(&service);
    sheet.toggleListening(); // starts
    sheet.toggleListening(); // stops listening; the recording still delivers
    QVERIFY(!service.listening());
    sheet.toggleListening(); // a third tap while the first recording runs starts none
    // Three taps, one request: the first responder is still unanswered at the third tap.
    QCOMPARE(m_recordings, 1);
    m_pending.takeFirst().success(u"  what is reader mode "_s);
    QTRY_COMPARE(service.messages().size(), 2);
    // The text is trimmed on its way in, so the spaces around the transcript are gone.
    QCOMPARE(service.messages().first().text, u"what is reader mode"_s);
}

void OsselVoiceInputTest::transcriptIsNeverRefusedForItsWords()
{
    OsselAssistantService service;
    OsselChatSheetState sheet;
    sheet.setService(&service);
    sheet.toggleListening();
    // The sentence holds "not available", words an error message could hold too. It must still
    // arrive unchanged as a message and raise no notice.
    m_pending.takeFirst().success(u"why is this site not available in restricted mode"_s);
    QTRY_VERIFY(!service.messages().isEmpty());
    QCOMPARE(service.messages().first().text, u"why is this site not available in restricted mode"_s);
    QVERIFY(m_notices.isEmpty());
}

QTEST_GUILESS_MAIN(OsselVoiceInputTest)
#include "osselvoiceinputtest.moc"
