/*
 * Speaking is tested against a fake engine that records what it is told; the fake reports the
 * start of speech by itself and the test emits the end. The tests cover muting, the choice of a
 * language tag, and a reply's course from speak() to its finished task. The service gets its
 * engine from the factory, so the factory is set before the first speak().
 */
#include "assistant/osselvoiceservice.h"
#include "platform/prefsstore.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::assistant;
using namespace Qt::StringLiterals;

namespace {

// Records what it is told; starts and ends speaking when the test says so.
class FakeEngine : public OsselSpeechEngine {
public:
    QStringList said;
    QStringList languages;
    // The voices the fake has. setLanguage() answers false for other tags, which drives the
    // service to its fallback: "sw" is refused, then "en-US" is asked for.
    QSet<QString> voices{u"en-US"_s, u"pt-PT"_s, u"pt-BR"_s};
    double rate = -1;
    int stops = 0;
    void setRate(double r) override { rate = r; }
    void setVolume(double) override {}
    void setPitch(double) override {}
    bool setLanguage(const QString &tag) override
    {
        languages.append(tag);
        return voices.contains(tag);
    }
    void say(const QString &text) override
    {
        said.append(text);
        // Emitted before say() returns, so a test need not wait for the start.
        emit started();
    }
    void stop() override { ++stops; }
};

} // namespace

class OsselVoiceServiceTest : public QObject {
    Q_OBJECT

private slots:
    void mutedCreatesNoEngine();
    void languageTags_data();
    void languageTags();
    void speaksUntilTheEngineEnds();
};

void OsselVoiceServiceTest::mutedCreatesNoEngine()
{
    platform::PrefsStore prefs;
    prefs.setBool(u"ossel_voice_muted_v1"_s, true);
    OsselVoiceService voice;
    int made = 0;
    voice.setEngineFactory([&made]() -> OsselSpeechEngine * {
        ++made;
        return new FakeEngine;
    });
    voice.applyPrefs(prefs);
    voice.speak(u"hello"_s, std::nullopt);
    QCOMPARE(made, 0);
    QVERIFY(!voice.hasEngine());
    // The toggle writes to the store that applyPrefs() was given: the true set above becomes
    // false.
    voice.toggleMute();
    QCOMPARE(prefs.getBool(u"ossel_voice_muted_v1"_s), std::optional<bool>(false));
}

void OsselVoiceServiceTest::languageTags_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("tag");
    // A country that is given wins over the language's default: pt with PT stays pt-PT, while pt
    // alone becomes pt-BR.
    QTest::addRow("pt with PT") << u"pt"_s << u"PT"_s << u"pt-PT"_s;
    QTest::addRow("pt alone") << u"pt"_s << QString() << u"pt-BR"_s;
    QTest::addRow("norwegian") << u"no"_s << QString() << u"nb-NO"_s;
    QTest::addRow("retired hebrew code") << u"iw"_s << QString() << u"he-IL"_s;
    QTest::addRow("not in the table") << u"sw"_s << QString() << u"sw"_s;
}

void OsselVoiceServiceTest::languageTags()
{
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(QString, tag);
    QCOMPARE(OsselVoiceService::resolveLanguageTag(i18n::AppLocale(language, country)), tag);
}

void OsselVoiceServiceTest::speaksUntilTheEngineEnds()
{
    OsselVoiceService voice;
    FakeEngine *engine = nullptr;
    voice.setEngineFactory([&engine]() -> OsselSpeechEngine * { return engine = new FakeEngine; });
    bool done = false;
    // done turns true when the reply's task completes, so it shows that speak() waits for the
    // engine's end and not just for say().
    auto task = voice.speak(u"Olá"_s, OsselContext{i18n::AppLocale(u"sw"_s)}).then([&] { done = true; });
    QVERIFY(engine);
    QCOMPARE(engine->rate, 0.5);
    QCOMPARE(engine->languages, (QStringList{u"sw"_s, u"en-US"_s})); // no voice for it: English
    QCOMPARE(engine->said, QStringList{u"Olá"_s});
    QVERIFY(voice.speaking());
    QVERIFY(!done);
    emit engine->ended();
    QTRY_VERIFY(done);
    QVERIFY(!voice.speaking());
    // The speaker button while speaking: stops, then mutes; nothing more is spoken.
    auto again = voice.speak(u"more"_s, std::nullopt);
    QVERIFY(voice.speaking());
    voice.toggleMute();
    QVERIFY(voice.muted());
    QCOMPARE(engine->stops, 3); // before each reply, and the button's
    emit engine->ended();
    voice.speak(u"muted now"_s, std::nullopt);
    // Still "Olá" and "more": the text spoken while muted did not reach say().
    QCOMPARE(engine->said.size(), 2);
}

QTEST_GUILESS_MAIN(OsselVoiceServiceTest)
#include "osselvoiceservicetest.moc"
