/*
 * Drives the assistant service from request to reply and checks its message list, busy flag,
 * change signal and stored switch. A request goes through ask(), which answers from the knowledge
 * base or hands an intent to the dispatcher set beforehand; the cases then read the conversation
 * back through messages(), where a request and its reply take one entry each. A recording
 * dispatcher stands in for the real one, and cases that depend on waiting create a FakeClock first
 * and advance it by hand. Each case builds its own service, so no conversation carries over.
 */
#include "assistant/osselassistantservice.h"
#include "i18n/settingsstrings.h"
#include "platform/clock.h"
#include "platform/clockdelay.h"
#include "platform/prefsstore.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace corvane;
using namespace corvane::assistant;
using namespace Qt::StringLiterals;

namespace {

// Answers every intent with its name after the delay set for it (virtual time); throws for the
// intents it is told to.
class FakeDispatcher : public QObject, public OsselIntentDispatcher {
public:
    // Milliseconds per intent; an intent without an entry waits 0, which lets cases without a
    // clock read the reply straight after ask().
    QHash<OsselIntent, int> delays;
    QList<OsselIntent> throwing;
    QList<std::pair<OsselIntent, IntentParams>> calls;

    QCoro::Task<OsselIntentResult> dispatch(OsselIntent intent, IntentParams params) override
    {
        // Recorded before the wait and before a throw, so a call counts even when its reply is
        // still due or fails.
        calls.append({intent, params});
        platform::ClockDelay wait(delays.value(intent, 0), this);
        co_await wait;
        if (throwing.contains(intent))
            throw std::runtime_error("broken");
        // The echoed name shows which request a reply belongs to when several are under way.
        co_return OsselIntentResult{true, u"did "_s + osselIntentName(intent)};
    }
};

const OsselContext english{i18n::AppLocale(u"en"_s)};

QString catalog(const QString &key) { return i18n::SettingsStrings::getForLocale(english.locale, key); }

} // namespace

class OsselAssistantServiceTest : public QObject {
    Q_OBJECT

private slots:
    void blankRequestDoesNothing();
    void busyUntilTheLastRequestEnds();
    void knowledgeBaseOrRouter();
    void actionCommand_data();
    void actionCommand();
    void unrecognisedGoesAsFreeformUnchanged();
    void dispatcherFailureIsAFailedResult();
    void withoutDispatcher();
    void switchingOffClearsOnce();
    void messagesIsACopy();
};

void OsselAssistantServiceTest::blankRequestDoesNothing()
{
    OsselAssistantService service;
    QSignalSpy changed(&service, &OsselAssistantService::changed);
    service.ask(u"   "_s, english);
    // Spaces alone add no entry and give no signal, so a view following changed() has nothing to
    // redraw.
    QCOMPARE(changed.count(), 0);
    QVERIFY(service.messages().isEmpty());
    QVERIFY(!service.busy());
}

void OsselAssistantServiceTest::busyUntilTheLastRequestEnds()
{
    // Has to exist before the first request, since the dispatcher's wait is to run on virtual
    // time.
    platform::FakeClock clock;
    OsselAssistantService service;
    auto dispatcher = std::make_unique<FakeDispatcher>();
    dispatcher->delays = {{OsselIntent::openDownloads, 100}, {OsselIntent::openSettings, 200}};
    service.setDispatcher(std::move(dispatcher));

    service.ask(u"open my downloads"_s, english);
    QVERIFY(service.busy());
    service.ask(u"open settings"_s, english);
    clock.advance(100);
    // Two requests and one reply make 3 entries. The second request still has 100 of its 200 ms to
    // go, so a plain busy flag cleared by the first reply would fail the check below.
    QCOMPARE(service.messages().size(), 3);
    QCOMPARE(service.messages().last().text, u"did openDownloads"_s);
    QVERIFY(service.busy());
    clock.advance(100);
    QCOMPARE(service.messages().size(), 4);
    QCOMPARE(service.messages().last().text, u"did openSettings"_s);
    QVERIFY(!service.busy());
}

void OsselAssistantServiceTest::knowledgeBaseOrRouter()
{
    OsselAssistantService service;
    auto owned = std::make_unique<FakeDispatcher>();
    // The service takes over the dispatcher, so the raw pointer is fetched before the move and is
    // good only while the service keeps the object.
    FakeDispatcher *dispatcher = owned.get();
    service.setDispatcher(std::move(owned));

    service.ask(u"what is reader mode"_s, english);
    QCOMPARE(service.messages().last().text, catalog(u"ossel_kb_reader_mode"_s));
    // A knowledge-base reply carries no result, which tells it apart from the reply of an intent.
    QVERIFY(!service.messages().last().result);
    QVERIFY(dispatcher->calls.isEmpty());

    service.ask(u"open reader mode"_s, english);
    // The same topic with "open" in front counts as a command and goes past the knowledge base.
    QCOMPARE(dispatcher->calls.size(), 1);
    QCOMPARE(dispatcher->calls[0].first, OsselIntent::toggleReaderMode);
    QVERIFY(service.messages().last().result);
}

void OsselAssistantServiceTest::actionCommand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("action");
    QTest::addRow("open") << u"Open reader mode"_s << true;
    QTest::addRow("no prefix at all") << u"how about reader mode"_s << false;
    QTest::addRow("prefix after a space, with its space") << u"please show me stuff"_s << true;
    // Nothing asks for a word end after "back", so "backup" matches too.
    QTest::addRow("back without a space") << u"backup"_s << true;
    QTest::addRow("no prefix") << u"sign in please"_s << false;
    QTest::addRow("japanese at the start") << u"開いてください"_s << true;
    // The same verb as in the row above, but it follows a particle directly instead of a space, so
    // it is not taken as a prefix.
    QTest::addRow("japanese mid-sentence has no space before it") << u"設定を開いて"_s << false;
    QTest::addRow("blank") << u"  "_s << false;
}

void OsselAssistantServiceTest::actionCommand()
{
    QFETCH(QString, text);
    QFETCH(bool, action);
    QCOMPARE(OsselAssistantService::isActionCommand(text), action);
}

void OsselAssistantServiceTest::unrecognisedGoesAsFreeformUnchanged()
{
    OsselAssistantService service;
    auto owned = std::make_unique<FakeDispatcher>();
    FakeDispatcher *dispatcher = owned.get();
    service.setDispatcher(std::move(owned));
    service.ask(u"  Qwerty Zxcvb  "_s, english);
    QCOMPARE(dispatcher->calls.size(), 1);
    QCOMPARE(dispatcher->calls[0].first, OsselIntent::freeform);
    // The outer spaces are trimmed while the capitals stay.
    QCOMPARE(dispatcher->calls[0].second.value(u"prompt"_s).toString(), u"Qwerty Zxcvb"_s);
}

void OsselAssistantServiceTest::dispatcherFailureIsAFailedResult()
{
    OsselAssistantService service;
    auto owned = std::make_unique<FakeDispatcher>();
    owned->throwing = {OsselIntent::openSettings};
    service.setDispatcher(std::move(owned));
    service.ask(u"open settings"_s, english);
    // Copied out of the temporary list that messages() returns; a pointer into that list would
    // dangle.
    const OsselMessage reply = service.messages().last();
    QCOMPARE(reply.text, catalog(u"ossel_intent_failed"_s));
    QVERIFY(reply.result);
    QVERIFY(!reply.result->success);
    QVERIFY(!service.busy());
}

void OsselAssistantServiceTest::withoutDispatcher()
{
    platform::FakeClock clock;
    OsselAssistantService service;
    service.ask(u"open settings"_s, english);
    QCOMPARE(service.messages().last().text, catalog(u"ossel_intent_no_dispatcher"_s));
    QVERIFY(!service.messages().last().result->success);

    service.ask(u"qwerty zxcvb"_s, english);
    QVERIFY(service.busy());
    // The placeholder is due at 320 ms: at 319 there are two requests and the first reply, 3
    // entries, and one more millisecond brings the fourth.
    clock.advance(319);
    QCOMPARE(service.messages().size(), 3);
    clock.advance(1);
    QCOMPARE(service.messages().last().text, catalog(u"ossel_freeform_placeholder"_s));
    QVERIFY(!service.busy());
}

void OsselAssistantServiceTest::switchingOffClearsOnce()
{
    platform::PrefsStore prefs;
    prefs.setBool(u"ossel_enabled_v1"_s, true);
    OsselAssistantService service;
    service.applyPrefs(prefs);
    QVERIFY(service.enabled());
    service.ask(u"what is reader mode"_s, english);
    service.setListening(true);
    // Attached after the preference was set up, so it counts just the writes made by switching
    // off.
    QSignalSpy writes(&prefs, &platform::PrefsStore::valueChanged);
    service.setEnabled(false);
    QVERIFY(service.messages().isEmpty());
    QVERIFY(!service.listening());
    QCOMPARE(prefs.getBool(u"ossel_enabled_v1"_s), std::optional<bool>(false));
    QCOMPARE(writes.count(), 1);
    service.setEnabled(false);
    QCOMPARE(writes.count(), 1);

    QSignalSpy changed(&service, &OsselAssistantService::changed);
    service.clearConversation();
    // The conversation is empty already, so clearing it again gives no signal.
    QCOMPARE(changed.count(), 0);
}

void OsselAssistantServiceTest::messagesIsACopy()
{
    OsselAssistantService service;
    service.ask(u"what is reader mode"_s, english);
    const QList<OsselMessage> copy = service.messages();
    service.ask(u"what is reader mode"_s, english);
    QCOMPARE(copy.size(), 2);
    QCOMPARE(service.messages().size(), 4);
}

QTEST_GUILESS_MAIN(OsselAssistantServiceTest)
#include "osselassistantservicetest.moc"
