/*
 * Tests TestHook from two sides: when it opens its socket and for which paths it refuses, and what
 * its commands answer over small QML windows. The socket tests go through fromEnvironment(),
 * refusal() and listen(). The command tests load a window, wait until it is exposed and then pass
 * a command straight to answer(), with no socket in between. Answers start with "ok", followed by
 * a value where there is one, or with "error" and the reason.
 */
#include "host/testhook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvane::host;
using namespace Qt::StringLiterals;

// The built program's test hook: off unless the environment names its socket, refused for a
// socket others could reach, and its commands over a window of items.
class TestHookTest : public QObject {
    Q_OBJECT
private slots:
    void offWithoutTheVariable();
    void listensOnTheUsersOwnSocket();
    void refusedPaths_data();
    void refusedPaths();
    void commandsReachTheWindowsItems_data();
    void commandsReachTheWindowsItems();
    void clickPressesAtTheItemsCentre();
    void typedTextReachesTheField();
    void noClickWhileAPageSlidesIn();
};

namespace {

// Commands find items by objectName, and the tests read the two click counters from the root
// window. The MouseArea comes after the button it shares a place with, so it lies on top and takes
// the press. The item at 1000,1000 is visible to QML but outside the 400 x 300 window.
const QByteArray window = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 400; height: 300; visible: true
    property int clicks: 0
    property int coveredClicks: 0
    Column {
        Button { objectName: "press"; text: "Press"; onClicked: clicks += 1 }
        Button { objectName: "hidden"; text: "Hidden"; visible: false }
        Button { objectName: "off"; text: "Off"; enabled: false }
        TextField { objectName: "field"; width: 200 }
        Item {
            width: 100; height: 40
            Button { objectName: "covered"; anchors.fill: parent; onClicked: coveredClicks += 1 }
            MouseArea { objectName: "cover"; anchors.fill: parent }
        }
    }
    Item { objectName: "away"; x: 1000; y: 1000; width: 10; height: 10 }
}
)";

// A page view whose page slides in for a minute, or at once.
const QByteArray slidingPage = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 400; height: 300; visible: true
    property alias busy: stack.busy
    StackView {
        id: stack
        anchors.fill: parent
        pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0.5; to: 1; duration: 60000 } }
        initialItem: Item {}
    }
    Component {
        id: page
        Item { Button { objectName: "onPage"; text: "On page" } }
    }
    function slideIn() { stack.push(page) }
    function standAtOnce() { stack.clear(StackView.Immediate); stack.push(page, {}, StackView.Immediate) }
}
)";

// Loads the first QML text and keeps its engine alive. The engine owns the root objects, so the
// window pointer is good only as long as this struct. The member hides the QML text of the same
// name, hence ::window in load().
struct Window {
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    bool load()
    {
        engine.loadData(::window);
        // QML that fails to load leaves no root objects, and a root that is not a window casts to
        // null; load() returns false in both cases.
        window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        return window && QTest::qWaitForWindowExposed(window);
    }
};

// Owned by the user alone, as a test's temporary folder is.
bool ownFolder(const QTemporaryDir &dir) { return ::chmod(QFile::encodeName(dir.path()).constData(), 0700) == 0; }

} // namespace

void TestHookTest::offWithoutTheVariable()
{
    qunsetenv(TestHook::kEnvironmentVariable);
    QVERIFY(!TestHook::fromEnvironment());
    // A variable that is set but empty counts the same as one that is not set.
    qputenv(TestHook::kEnvironmentVariable, QByteArray());
    QVERIFY(!TestHook::fromEnvironment());
}

void TestHookTest::listensOnTheUsersOwnSocket()
{
    QTemporaryDir dir;
    // The folder is made private first, because a folder others may write to is among the refused
    // ones.
    QVERIFY(dir.isValid() && ownFolder(dir));
    const QString path = dir.filePath(u"hook"_s);
    qputenv(TestHook::kEnvironmentVariable, QFile::encodeName(path));
    const std::unique_ptr<TestHook> hook = TestHook::fromEnvironment();
    // Cleared before any check: a failing check returns from the test at once and would leave the
    // variable set for the tests that follow.
    qunsetenv(TestHook::kEnvironmentVariable);
    QVERIFY(hook);
    QCOMPARE(hook->path(), path);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    // Only the owner may read from or write to the socket.
    QCOMPARE(info.st_mode & 0777, 0600u);
    // An answer comes back over the socket, a line for a line.
    QLocalSocket client;
    client.connectToServer(path);
    QVERIFY(client.waitForConnected(5000));
    // The line break ends the command.
    client.write("visible nothing-here\n");
    // The hook lives in this same thread, so the event loop has to run for it to read the command
    // and answer. QTRY_VERIFY keeps it running while it waits.
    QTRY_VERIFY(client.canReadLine());
    QCOMPARE(client.readLine(), "error no item is named \"nothing-here\"\n");
}

void TestHookTest::refusedPaths_data()
{
    // A row names only the kind of path, since the path itself depends on the temporary folder
    // made anew for each run.
    QTest::addColumn<QString>("kind");
    QTest::addRow("relative") << u"relative"_s;
    QTest::addRow("something already there") << u"existing"_s;
    QTest::addRow("a folder others may write to") << u"shared"_s;
    QTest::addRow("a folder of another user") << u"foreign"_s;
    QTest::addRow("no such folder") << u"missing"_s;
    QTest::addRow("too long for a socket") << u"long"_s;
}

void TestHookTest::refusedPaths()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid() && ownFolder(dir));
    QString path = dir.filePath(u"hook"_s);
    if (kind == u"relative") {
        path = u"hook"_s;
    } else if (kind == u"existing") {
        QFile file(path);
        // Opening for writing creates the file; an empty one is enough to occupy the path.
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == u"shared") {
        QVERIFY(QDir(dir.path()).mkdir(u"shared"_s));
        // Set with chmod, which the process's umask does not cut down as it would the mode of a
        // new folder.
        QVERIFY(::chmod(QFile::encodeName(dir.filePath(u"shared"_s)).constData(), 0777) == 0);
        path = dir.filePath(u"shared/hook"_s);
    } else if (kind == u"foreign") {
        // Only root can give a folder to another user. Run as anyone else, the test takes a folder
        // that already belongs to root.
        if (::geteuid() == 0) {
            QVERIFY(QDir(dir.path()).mkdir(u"foreign"_s));
            QVERIFY(::chown(QFile::encodeName(dir.filePath(u"foreign"_s)).constData(), 65534, 65534) == 0);
            // Closed to others, so that the owner is the one thing wrong with this folder.
            QVERIFY(::chmod(QFile::encodeName(dir.filePath(u"foreign"_s)).constData(), 0700) == 0);
            path = dir.filePath(u"foreign/hook"_s);
        } else {
            path = u"/hook-of-another-user"_s; // the root folder is root's
        }
    } else if (kind == u"missing") {
        path = dir.filePath(u"nowhere/hook"_s);
    } else if (kind == u"long") {
        // 120 characters are fine for a file name, but a Unix socket address holds only about a
        // hundred bytes for the whole path.
        path = dir.filePath(QString(120, u'h'));
    }
    QVERIFY(TestHook::refusal(path).has_value());
    TestHook hook;
    // Has to be announced before listen() prints the warning. The test also fails if the warning
    // does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"The test hook is off"_s));
    QVERIFY(!hook.listen(path));
    // The "existing" file was put there by the test and the relative path lies outside its folder.
    // For the other kinds a refusal must leave nothing behind.
    if (kind != u"existing" && kind != u"relative") {
        QVERIFY(!QFileInfo::exists(path));
    }
    // The same folder is fine once it is the user's alone.
    QVERIFY(!TestHook::refusal(dir.filePath(u"fine"_s)).has_value());
}

void TestHookTest::commandsReachTheWindowsItems_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");
    // "visible" is true only for an item that is shown and within the window. Hidden or outside is
    // an ordinary "ok false"; only an unknown name is an error.
    QTest::addRow("a shown item") << QByteArray("visible press") << QByteArray("ok true");
    QTest::addRow("a hidden item") << QByteArray("visible hidden") << QByteArray("ok false");
    QTest::addRow("an item outside the window") << QByteArray("visible away") << QByteArray("ok false");
    QTest::addRow("a missing item") << QByteArray("visible ghost") << QByteArray("error no item is named \"ghost\"");
    QTest::addRow("a click on a missing item") << QByteArray("click ghost") << QByteArray("error no item is named \"ghost\"");
    QTest::addRow("a click on a hidden item") << QByteArray("click hidden") << QByteArray("error \"hidden\" is not shown");
    QTest::addRow("a click on a disabled item") << QByteArray("click off") << QByteArray("error \"off\" is not enabled");
    // A string value comes back in quotes.
    QTest::addRow("a property") << QByteArray("property press text") << QByteArray("ok \"Press\"");
    QTest::addRow("a missing property") << QByteArray("property press colourOfTheSky")
                                        << QByteArray("error \"press\" has no property \"colourOfTheSky\"");
    QTest::addRow("no name") << QByteArray("visible") << QByteArray("error visible needs an item's name");
    // The item exists, so the error is about the command alone.
    QTest::addRow("an unknown command") << QByteArray("launch press") << QByteArray("error unknown command \"launch\"");
}

void TestHookTest::commandsReachTheWindowsItems()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    Window w;
    QVERIFY(w.load());
    // The hook does not listen here; answer() works without a socket. The window is new for each
    // row, so no row sees what another did.
    TestHook hook;
    QCOMPARE(hook.answer(command), answer);
}

void TestHookTest::clickPressesAtTheItemsCentre()
{
    Window w;
    QVERIFY(w.load());
    TestHook hook;
    QCOMPARE(hook.answer("click press"), "ok");
    // Read straight after the answer, so press and release must have been delivered by the time
    // answer() returns. The second click counts separately, even though it follows at once.
    QCOMPARE(w.window->property("clicks").toInt(), 1);
    QCOMPARE(hook.answer("click press"), "ok");
    QCOMPARE(w.window->property("clicks").toInt(), 2);
    // The click is the user's: it lands on what lies at the centre, here the cover over the button.
    QCOMPARE(hook.answer("click covered"), "ok");
    // "ok" says that the click was made, not that the named item received it.
    QCOMPARE(w.window->property("coveredClicks").toInt(), 0);
}

void TestHookTest::typedTextReachesTheField()
{
    Window w;
    QVERIFY(w.load());
    w.window->requestActivate();
    // An item has active focus only in an active window, so the test waits for that before typing.
    QVERIFY(QTest::qWaitForWindowActive(w.window));
    TestHook hook;
    // The name ends at the first space after it; the rest of the line, spaces included, is the
    // text.
    QCOMPARE(hook.answer("type field two words"), "ok");
    QCOMPARE(hook.answer("property field text"), "ok \"two words\"");
}

// A page view takes no input while it changes pages: the hook says so rather than click for
// nothing, and clicks once the page stands.
void TestHookTest::noClickWhileAPageSlidesIn()
{
    QQmlApplicationEngine engine;
    engine.loadData(slidingPage);
    QVERIFY(!engine.rootObjects().isEmpty());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    QVERIFY(QMetaObject::invokeMethod(window, "slideIn"));
    // The page fades in over 60000 ms, far longer than the checks below take, so the view stays
    // busy until the test ends the transition.
    QTRY_VERIFY(window->property("busy").toBool());
    TestHook hook;
    // At half opacity the page already counts as visible, so "visible" alone does not tell whether
    // a click would work.
    QCOMPARE(hook.answer("visible onPage"), "ok true");
    QCOMPARE(hook.answer("click onPage"), "error \"onPage\" takes no input yet: its page view is still changing pages");
    // Clears the stack and pushes a fresh page with no transition, rather than waiting out the
    // minute.
    QVERIFY(QMetaObject::invokeMethod(window, "standAtOnce"));
    QTRY_VERIFY(!window->property("busy").toBool());
    QCOMPARE(hook.answer("click onPage"), "ok");
}

// QML windows need a GUI application, so the guiless main used for the channel tests would not do.
QTEST_MAIN(TestHookTest)
#include "testhooktest.moc"
