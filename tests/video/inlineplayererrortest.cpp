/*
 * Makes a fake player fail to initialise, gives it to the inline player in a small QML window and
 * reads the error text shown there. Each row sets the app's language and what the engine said, if
 * anything.
 */
#include "i18n/applocale.h"
#include "platform/fakemediaplayer.h"
#include "platform/videoplayer.h"
#include "support/awaittask.h"
#include "support/quietviews.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

using namespace corvane;

// The inline player's error view, in a window: what failed in the engine's words when it gave some,
// else in the app's language.
class InlinePlayerErrorTest : public QObject {
    Q_OBJECT
private slots:
    void failureSaysWhatFailed_data();
    void failureSaysWhatFailed();
};

void InlinePlayerErrorTest::failureSaysWhatFailed_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("engineSaid");
    QTest::addColumn<QString>("shown");
    QTest::addRow("no words, English") << "en" << QString() << QStringLiteral("The video could not be played.");
    QTest::addRow("no words, German") << "de" << QString() << QStringLiteral("Das Video konnte nicht abgespielt werden.");
    // The engine's words hold things that look like placeholders and markup. They must come out
    // unchanged behind the translated prefix, neither filled in nor stripped.
    QTest::addRow("the engine's words, German")
        << "de" << QStringLiteral("{n} %1 <b>codec</b>") << QStringLiteral("Fehler bei der Videowiedergabe: {n} %1 <b>codec</b>");
}

void InlinePlayerErrorTest::failureSaysWhatFailed()
{
    QFETCH(QString, locale);
    QFETCH(QString, engineSaid);
    QFETCH(QString, shown);
    i18n::AppLocaleSource::instance().setLocaleTag(locale);
    // The locale source is shared by the whole process. The guard sets it back to English even
    // when a failed check returns early.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    auto script = std::make_shared<platform::FakeMediaPlayer::Script>();
    script->fallback.failAll = true;
    script->fallback.error = engineSaid;
    // Declared before the engine and the window, so it is destroyed after them: the box holds a
    // plain pointer to it.
    std::unique_ptr<platform::VideoPlayer> player =
        platform::FakeMediaPlayer::videoFactory(script, nullptr)(platform::MediaSource::file(QStringLiteral("/v/a.mp4")));
    // The failure is complete before the view exists, so the box must show an error that was there
    // already and not wait for a signal.
    QVERIFY(!testsupport::awaitTask(player->initialize()).ok());
    QVERIFY(player->hasError());

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    testsupport::attachQuietViews(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Corvane.Video\n"
                      "Window { width: 480; height: 320; visible: true\n"
                      "  property alias box: box\n"
                      "  InlineVideoPlayer { id: box; anchors.fill: parent } }\n",
                      QUrl(QStringLiteral("qrc:/test.qml")));
    std::unique_ptr<QObject> window(component.create());
    QVERIFY2(window, qPrintable(component.errorString()));
    auto *box = window->property("box").value<QQuickItem *>();
    QVERIFY(box);
    box->setProperty("player", QVariant::fromValue(player.get()));
    auto *text = box->findChild<QQuickItem *>(QStringLiteral("inlineErrorText"));
    QVERIFY(text);
    // The text may appear after an event loop turn, so visibility is polled before the wording is
    // compared.
    QTRY_VERIFY(text->isVisible());
    QCOMPARE(text->property("text").toString(), shown);
}

// The test opens a real QML window, so it needs the full application object, not the core one.
QTEST_MAIN(InlinePlayerErrorTest)
#include "inlineplayererrortest.moc"
