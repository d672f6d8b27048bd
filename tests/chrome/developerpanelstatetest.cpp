/*
 * Checks the developer panel without any window: the exact text of its summary, the decoding of a
 * script run's answer, the stored developer mode and the copy action. The first two call static
 * functions with hand-made input. The other two build a panel on a local PrefsStore and a
 * FakeClipboard, and register that store before the panel exists because the panel reads it when
 * it is made.
 */
#include "support/quiethttp.h"
#include "chrome/developerpanelstate.h"
#include "filtering/userscriptservice.h"
#include "platform/clipboard.h"
#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using chrome::DeveloperPanelState;

// The developer panel's copied text and the decoding of a script run's answer.
class DeveloperPanelStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void summaryOfTwelveEntriesAndNineIntercepts();
    void runAnswers_data();
    void runAnswers();
    void developerModeIsStoredAndReadAtStart();
    void copyPutsTheSummaryOnTheClipboard();
};

void DeveloperPanelStateTest::summaryOfTwelveEntriesAndNineIntercepts()
{
    DeveloperPanelState::Snapshot s;
    // A fixed time with milliseconds, so the Date line can be compared literally: 09:08:07.006
    // keeps its leading zeros.
    s.now = QDateTime(QDate(2026, 3, 5), QTime(9, 8, 7, 6));
    s.platform = QStringLiteral("windows 11");
    s.tabs = 2;
    s.currentIndex = 1;
    s.url = QStringLiteral("https://p.test/");
    s.title = QStringLiteral("P");
    s.incognito = true;
    s.adBlock = true;
    s.adsBlocked = 3;
    // Even numbers are on, odd ones off. All twelve are expected in the text, so the extension
    // list is not cut as the intercept list is.
    for (int i = 0; i < 12; ++i)
        s.entries.append({QStringLiteral("E%1").arg(i), QStringLiteral("userscript"), i % 2 == 0});
    // The first intercept has no type, which leaves two spaces between GET and its address in the
    // expected text.
    for (int i = 0; i < 9; ++i)
        s.intercepts.append({QStringLiteral("GET"), i == 0 ? QString() : QStringLiteral("video/mp4"),
                             QStringLiteral("https://m.test/%1").arg(i)});
    // Fields not set above show their defaults, such as "(not captured)" and "None". Of the nine
    // intercepts the entries 0 to 4 are listed, while "Intercepted" still counts all 9.
    const QString expected = QStringLiteral(
        "— Corvane Debug Info —\nDate: 2026-03-05T09:08:07.006\nPlatform: windows 11\n\n[Browser]\nTabs: 2\n"
        "Active tab index: 1\nCurrent URL: https://p.test/\nTitle: P\nIncognito: true\nPinned: false\n"
        "Desktop mode: false\nReal desktop UA: (not captured)\n\n[Ad blocking]\nEnabled: true\n"
        "Ads blocked (session): 3\nPopups blocked (session): 0\n\n[Media detection]\nDetected platform: None\n"
        "Media flagged: false\nType: None\nURL: None\nBlob URL: false\nMedia ID: None\nIntercepted: 9\n\n"
        "[Extensions]\nInstalled: 12\n"
        "  • E0 [userscript, on]\n  • E1 [userscript, off]\n  • E2 [userscript, on]\n  • E3 [userscript, off]\n"
        "  • E4 [userscript, on]\n  • E5 [userscript, off]\n  • E6 [userscript, on]\n  • E7 [userscript, off]\n"
        "  • E8 [userscript, on]\n  • E9 [userscript, off]\n  • E10 [userscript, on]\n  • E11 [userscript, off]\n"
        "\n[Downloads]\nActive: 0\nCompleted: 0\n\n[Network — last 5 intercepts]\n"
        "  • GET  https://m.test/0\n  • GET video/mp4 https://m.test/1\n  • GET video/mp4 https://m.test/2\n"
        "  • GET video/mp4 https://m.test/3\n  • GET video/mp4 https://m.test/4\n");
    QCOMPARE(DeveloperPanelState::summary(s), expected);
    // With fewer than five intercepts the heading gives the real number, here 3.
    s.intercepts = s.intercepts.mid(0, 3);
    QVERIFY(DeveloperPanelState::summary(s).contains(QStringLiteral("[Network — last 3 intercepts]\n")));
}

void DeveloperPanelStateTest::runAnswers_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text"); // empty: no change
    // Makes a JSON string literal out of the inner text, the doubly encoded form in which a run's
    // answer arrives. QJsonDocument wants an array or object at the top, so the text is wrapped in
    // an array and the two brackets are cut off: ["[1]"] becomes "[1]" with its quotes.
    const auto quoted = [](const char *inner) {
        const QByteArray doc = QJsonDocument(QJsonArray{QString::fromUtf8(inner)}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(doc.mid(1, doc.size() - 2));
    };
    QTest::addRow("value") << quoted(R"({"ok":true,"value":"2"})") << "value: 2";
    QTest::addRow("error") << quoted(R"({"ok":false,"error":"x"})") << "error: x";
    // A quote inside the value survives the decoding whole.
    QTest::addRow("quotes and backslashes") << quoted(R"({"ok":true,"value":"a\"b\\\"c"})") << R"(value: a"b\"c)";
    // The outer string decodes well, but what it holds is an array, so there is no result.
    QTest::addRow("not an object") << quoted("[1]") << QString();
    // The object itself without the outer quoting is refused as well, although the same object in
    // quotes gives "value: 2".
    QTest::addRow("not quoted") << R"({"ok":true,"value":"2"})" << QString();
}

void DeveloperPanelStateTest::runAnswers()
{
    QFETCH(QString, json);
    QFETCH(QString, text);
    // No result is turned into an empty text, which is how the table writes it.
    QCOMPARE(DeveloperPanelState::runResultText(json).value_or(QString()), text);
}

void DeveloperPanelStateTest::developerModeIsStoredAndReadAtStart()
{
    platform::PrefsStore store;
    // The store is registered by address, so the pointer is taken back at the end, before the
    // local store goes out of scope.
    platform::PrefsStore::setInstance(&store);
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    platform::FakeClipboard clipboard;
    {
        // The first panel lives in its own block and is gone before the second is made, so the
        // second can have the mode only from the store.
        DeveloperPanelState panel(scripts, clipboard);
        QVERIFY(!panel.developerMode());
        panel.setDeveloperMode(true);
    }
    // Compared as an optional, which tells a stored false from a key that was never written.
    QCOMPARE(store.getBool(QString::fromLatin1(DeveloperPanelState::devModeKey)), std::optional<bool>(true));
    DeveloperPanelState next(scripts, clipboard);
    QVERIFY(next.developerMode());
    platform::PrefsStore::setInstance(nullptr);
}

// Copy puts the summary of what the panel shows into the clipboard it was handed.
void DeveloperPanelStateTest::copyPutsTheSummaryOnTheClipboard()
{
    platform::PrefsStore store;
    platform::PrefsStore::setInstance(&store);
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    platform::FakeClipboard clipboard;
    DeveloperPanelState panel(scripts, clipboard);
    panel.copyAll();
    // Rules out a copy that did nothing, so the comparison below is made on real text.
    QVERIFY(!clipboard.text().isEmpty());
    QCOMPARE(clipboard.text(), DeveloperPanelState::summary(panel.snapshot()));
    platform::PrefsStore::setInstance(nullptr);
}

// A core application is enough, as FakeClipboard takes the place of the system's clipboard.
QTEST_GUILESS_MAIN(DeveloperPanelStateTest)
#include "developerpanelstatetest.moc"
