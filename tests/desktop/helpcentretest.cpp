/*
 * Pins how the help centre filters its questions, picks chat answers and words its "what is it"
 * answer, then runs the chat by itself and inside the real page. The table tests call static
 * functions, so they need no bot or page object. The chat test moves a fake clock by hand, while
 * the page test loads the QML into a window and polls until items appear. Expected answers are
 * looked up by key in the same string table the code reads, so the rows pin which key is chosen
 * and not its wording.
 */
#include "desktop/helpcentrestate.h"
#include "i18n/accountstrings.h"
#include "i18n/applocale.h"
#include "platform/clock.h"

#include "support/quickitems.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>


using namespace corvane;
using namespace corvane::desktop;
using namespace Qt::StringLiterals;
using testsupport::findItem;

// The help centre's question filter and its offline chat, with the English texts.
class HelpCentreTest : public QObject {
    Q_OBJECT
private slots:
    // Standard paths point to test locations from here on, so a run does not touch the user's own
    // settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void filters_data();
    void filters();
    void answers_data();
    void answers();
    void chatWaitsThenAnswers();
    void pageSearchesAndSwitchesToTheChat();
    void describesTheProgramAsADesktopApp_data();
    void describesTheProgramAsADesktopApp();
};

// The expected numbers are positions in faqData(), so reordering the questions changes these rows.
void HelpCentreTest::filters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("entries");
    QList<int> all;
    for (int i = 0; i < 14; ++i)
        all.append(i);
    QTest::addRow("LOCKED") << u"LOCKED"_s << QList<int>{0, 6, 9};
    QTest::addRow("DRM") << u"DRM"_s << QList<int>{5};
    // A blank query and an empty one both leave the full list, 0 to 13.
    QTest::addRow("one space") << u" "_s << all;
    QTest::addRow("empty") << QString() << all;
    QTest::addRow("nothing") << u"zebra crossing"_s << QList<int>{};
}

void HelpCentreTest::filters()
{
    QFETCH(QString, query);
    QFETCH(QList<int>, entries);
    // Guards the positions in the rows: a question added or removed shows up here first.
    QCOMPARE(faqData().size(), 14);
    QCOMPARE(FAQPageState::matching(query), entries);
}

// The inputs pin which rule wins when several could apply, and that words are matched inside
// longer ones.
void HelpCentreTest::answers_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("answerKey");
    QTest::addRow("greeting") << u"Hello"_s << u"chat_greeting"_s;
    // "Which" contains "hi", so the greeting wins over the download topic.
    QTest::addRow("hi inside Which") << u"Which formats can I download?"_s << u"chat_greeting"_s;
    QTest::addRow("thanks") << u"thanks a lot"_s << u"chat_thank_you"_s;
    QTest::addRow("question word what") << u"What can you do?"_s << u"faq_answer_what_is_corvane"_s;
    // The sentence names downloads too, yet the browser answer from the questions wins over
    // chat_downloads.
    QTest::addRow("question word with") << u"help with downloads"_s << u"faq_answer_how_to_use_browser"_s;
    QTest::addRow("downloads topic") << u"download a video"_s << u"chat_downloads"_s;
    QTest::addRow("x inside box") << u"box"_s << u"chat_downloads"_s;
    QTest::addRow("password") << u"my password"_s << u"chat_locked_folder"_s;
    QTest::addRow("widgets before music") << u"vinyl"_s << u"chat_widgets"_s;
    QTest::addRow("dark mode") << u"set a dark mode"_s << u"chat_themes"_s;
    QTest::addRow("translate") << u"How do I translate the page?"_s << u"chat_languages"_s;
    // "freezing" does not contain "freeze", as the final e is missing, so no topic matches.
    QTest::addRow("freezing is no freeze") << u"it keeps freezing"_s << u"chat_fallback"_s;
    QTest::addRow("ok") << u"ok"_s << u"chat_fallback"_s;
}

void HelpCentreTest::answers()
{
    QFETCH(QString, input);
    QFETCH(QString, answerKey);
    QCOMPARE(AIChatBotState::getResponse(input), i18n::FAQStrings::get(answerKey));
}

// Each row holds a phrase the answer must contain and one it must not.
void HelpCentreTest::describesTheProgramAsADesktopApp_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("mobile");
    QTest::addRow("English") << u"en"_s << u"desktop app"_s << u"mobile"_s;
    QTest::addRow("German") << u"de"_s << u"Desktop-App"_s << u"mobile App"_s;
    QTest::addRow("French") << u"fr"_s << u"application de bureau"_s << u"application mobile"_s;
    QTest::addRow("Arabic") << u"ar"_s << u"سطح المكتب"_s << u"جوّال"_s;
    QTest::addRow("Japanese") << u"ja"_s << u"デスクトップ"_s << u"モバイル"_s;
}

// The help centre's "what is it" answer names the program for what it is here: a desktop program.
void HelpCentreTest::describesTheProgramAsADesktopApp()
{
    QFETCH(QString, language);
    QFETCH(QString, desktop);
    QFETCH(QString, mobile);
    // The locale is passed in, so the row does not depend on the current language.
    const QString answer = i18n::FAQStrings::getForLocale(i18n::AppLocale(language), u"faq_answer_what_is_corvane"_s);
    QVERIFY2(answer.contains(desktop), qPrintable(answer));
    QVERIFY2(!answer.contains(mobile), qPrintable(answer));
}

void HelpCentreTest::chatWaitsThenAnswers()
{
    // The question mark is dropped, while case and word order stay.
    QCOMPARE(AIChatBotState::extractKeywords(u"Does corvane work offline?"_s),
             (QStringList{u"Does"_s, u"corvane"_s, u"work"_s, u"offline"_s}));
    // The accented letters split the word into "t", "l" and "charger", and the one-letter pieces
    // are dropped.
    QCOMPARE(AIChatBotState::extractKeywords(u"télécharger"_s), QStringList{u"charger"_s});
    QCOMPARE(AIChatBotState::formatTime(QDateTime(QDate(2025, 1, 1), QTime(9, 5))), u"09:05"_s);

    // Declared before the bot, so it is destroyed after it.
    platform::FakeClock clock;
    AIChatBotState bot;
    bot.greet();
    QCOMPARE(bot.messages().size(), 1);
    bot.handleSubmitted(u"   "_s);
    QCOMPARE(bot.messages().size(), 1);
    // The message keeps its outer blanks as typed, and they do not stop "thanks" from being
    // recognised.
    bot.handleSubmitted(u"  thanks  "_s);
    QCOMPARE(bot.messages().size(), 2);
    QCOMPARE(bot.messages().last().toMap().value(u"text"_s).toString(), u"  thanks  "_s);
    QVERIFY(bot.isTyping());
    bot.handleSubmitted(u"Hello"_s); // while an answer is pending: nothing
    QCOMPARE(bot.messages().size(), 2);
    // At 499 the answer is pending and at 499 + 1500 = 1999 it is there, so the test fixes a range
    // for the pause and no exact length.
    clock.advance(499);
    QVERIFY(bot.isTyping());
    clock.advance(1500);
    QVERIFY(!bot.isTyping());
    QCOMPARE(bot.messages().size(), 3);
    // The answer is for "thanks"; the "Hello" sent meanwhile was dropped, not queued.
    QCOMPARE(bot.messages().last().toMap().value(u"text"_s).toString(), i18n::FAQStrings::get(u"chat_thank_you"_s));
    QVERIFY(!bot.messages().last().toMap().value(u"isUser"_s).toBool());

    // Gone during the pause: no answer, no fault.
    auto gone = std::make_unique<AIChatBotState>();
    gone->handleSubmitted(u"Hello"_s);
    gone.reset();
    clock.advance(2000);
}

void HelpCentreTest::pageSearchesAndSwitchesToTheChat()
{
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    QQuickWindow window;
    QQmlComponent component(&engine);
    // Immediate pushes the page without a transition, and open() hands the new page back to the
    // test.
    component.setData("import QtQuick\nimport QtQuick.Controls\nStackView { width: 800; height: 640\n  function open(page, properties) { return push(page, properties || {}, StackView.Immediate) }\n}\n", QUrl(u"qrc:/test/Stack.qml"_s));
    std::unique_ptr<QObject> stack(component.create());
    QVERIFY(stack);
    // This sets the visual parent only; the unique_ptr still owns the stack and frees it before
    // the window and engine.
    qobject_cast<QQuickItem *>(stack.get())->setParentItem(window.contentItem());
    window.resize(800, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVariant pushed;
    // Functions written in QML take and return QVariant, so both arguments are wrapped; the empty
    // one becomes {} in open().
    QMetaObject::invokeMethod(stack.get(), "open", Q_RETURN_ARG(QVariant, pushed),
                              Q_ARG(QVariant, QVariant(QUrl(u"qrc:/Corvane/Desktop/qml/FAQPage.qml"_s))),
                              Q_ARG(QVariant, QVariant()));
    QVERIFY(pushed.value<QObject *>());
    QTRY_VERIFY(findItem(window.contentItem(), u"faqItem_0"_s));
    QQuickItem *search = findItem(window.contentItem(), u"faqSearch"_s);
    // No question matches this text, which brings up the button that leads to the assistant.
    search->setProperty("text", u"zebra crossing"_s);
    QQuickItem *ask = nullptr;
    // The assignment runs again on each poll, so ask ends up pointing at the item that passed the
    // check.
    QTRY_VERIFY((ask = findItem(window.contentItem(), u"askAssistant"_s)) && ask->isVisible());
    testsupport::click(&window, ask);
    // The chat opens and greets; the query stays.
    QTRY_VERIFY(findItem(window.contentItem(), u"chatText"_s));
    QTRY_COMPARE(findItem(window.contentItem(), u"chatText"_s)->property("text").toString(),
                 i18n::FAQStrings::get(u"welcome_message"_s));
    QCOMPARE(search->property("text").toString(), u"zebra crossing"_s);
    // A question through the composer: the typing row while the answer is pending, then the answer.
    QQuickItem *composer = findItem(window.contentItem(), u"chatComposer"_s);
    composer->setProperty("text", u"thanks"_s);
    QQuickItem *send = findItem(window.contentItem(), u"chatSend"_s);
    // The tab slides in before it takes presses.
    QTRY_VERIFY(send->mapToScene(QPointF(send->width(), 0)).x() <= window.width());
    testsupport::click(&window, send);
    // No fake clock here: the typing row has to be seen during the real pause, and the answer is
    // then polled for.
    QTRY_VERIFY(findItem(window.contentItem(), u"typingIndicator"_s)->isVisible());
    QCOMPARE(composer->property("text").toString(), QString());
    QTRY_VERIFY(testsupport::findText(window.contentItem(), i18n::FAQStrings::get(u"chat_thank_you"_s)));
    QVERIFY(!findItem(window.contentItem(), u"typingIndicator"_s)->isVisible());
    testsupport::click(&window, findItem(window.contentItem(), u"faqSearchClear"_s));
    QCOMPARE(search->property("text").toString(), QString());
    // The cast gives null if the page's state is of another type, so it is checked before use.
    auto *faq = pushed.value<QObject *>()->property("state").value<FAQPageState *>();
    QVERIFY(faq);
    QCOMPARE(faq->filteredFAQs().size(), 14);
}

// The page test opens a window, so the program needs a GUI application object.
QTEST_MAIN(HelpCentreTest)
#include "helpcentretest.moc"
