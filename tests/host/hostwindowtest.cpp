/*
 * Runs the real host window with small Qt Quick scenes and checks what it shows, which keys and
 * presses it keeps for itself, and what its method channels answer. The shared fixture owns a
 * channel registry and the window that puts its handlers there, and it records the commands the
 * window sends back. A test usually loads a root through start(), sends input or channel calls,
 * and then compares the recorded commands, counters kept in QML, or pixels. Frames arrive through
 * the event loop or from a render thread, so tests wait for signals or poll instead of assuming a
 * frame is done.
 */
#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "fakewindowcontrol.h"
#include "host/defaultbrowser.h"
#include "host/hostwindow.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QExposeEvent>
#include <QFile>
#include <QImageReader>
#include <QOpenGLContext>
#include <QQuickGraphicsConfiguration>
#include <QSGRendererInterface>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cmath>

using namespace corvane;
using namespace corvane::host;
using namespace Qt::StringLiterals;
using channels::MethodReply;

namespace {

// Keeps the window away from the default browser setting of the machine the tests run on.
class NoDefaultBrowser : public IDefaultBrowser {
public:
    bool isDefaultBrowser() override { return false; }
    bool makeDefault() override { return false; }
};

// A window with its channels on a registry of its own and the commands it sent.
struct Fixture {
    // Declared before the window, which is built with a reference to it. Members are destroyed in
    // reverse order, so the registry is still there while the window goes.
    channels::ChannelRegistry registry;
    HostWindow window{registry};
    // Owned by the window and only borrowed here. It stays null unless the fixture was asked for
    // the fake.
    test::FakeWindowControl *control = nullptr;
    QStringList commands;

    explicit Fixture(bool fakeControl = false)
    {
        // Both replacements are put in before initialize() is called, so the window starts out
        // with them.
        window.setDefaultBrowser(std::make_unique<NoDefaultBrowser>());
        if (fakeControl) {
            auto fake = std::make_unique<test::FakeWindowControl>();
            // The pointer is taken first, because the unique_ptr is empty after the move.
            control = fake.get();
            window.setWindowControl(std::move(fake));
        }
        // Takes the place of the receiver of the window's commands. Every call is answered, but
        // only a "command" with a string argument is recorded.
        registry.setHandler(channels::kDesktopCommandsChannel,
                            [this](const channels::MethodCall &call, const channels::Responder &r) {
                                if (call.method == u"command"_s && call.arguments.typeId() == QMetaType::QString)
                                    commands.append(call.arguments.toString());
                                r.success();
                            });
    }

    // Builds the window with the QML as its root and waits until it is shown and has the focus.
    bool start(const QByteArray &qml)
    {
        // The spy has to exist before initialize(), or a signal sent early would be missed.
        QSignalSpy shown(&window, &HostWindow::firstFrameShown);
        if (!window.initialize())
            return false;
        const QString file = testsupport::makeScratchDir(u"hostwindow"_s) + u"/Root.qml"_s;
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(qml);
        // Closing flushes the text to disk before the engine loads it.
        out.close();
        if (!window.setRootComponent(QUrl::fromLocalFile(file)))
            return false;
        // If the window is already shown, the signal has gone by, and waiting for another one
        // would end in a timeout.
        if (!window.isShown() && !shown.wait())
            return false;
        // Keys are delivered to the item with focus in the active window, so the key tests depend
        // on this step.
        window.requestActivate();
        return QTest::qWaitForWindowActive(&window);
    }

    // Looks through the children of the window's root item in order and returns the first match,
    // or null. findChild() searches below an object and not the object itself, so the name of each
    // child is compared first.
    QQuickItem *item(const QString &name) const
    {
        for (QQuickItem *child : window.rootItem()->childItems()) {
            if (child->objectName() == name)
                return child;
            if (auto *found = child->findChild<QQuickItem *>(name))
                return found;
        }
        return nullptr;
    }

    // Reads the result straight after invoke(), so it suits methods that answer at once. For a
    // later answer it would return an unfilled reply.
    MethodReply call(QLatin1StringView channel, const QString &method, const QVariant &arguments = {})
    {
        MethodReply result;
        registry.invoke(channel, method, arguments, [&result](const MethodReply &r) { result = r; });
        return result;
    }
};

// The counters on the root show what got past the host: presses and releases count keys that reach
// the input, and shortcuts counts the content's own accelerators. QtTest sends Ctrl, Shift and Alt
// as separate key events when a modifier is given, which is why the handlers leave those keys out.
const QByteArray kTextInputRoot = R"(
import QtQuick
Item {
    property int presses: 0
    property int releases: 0
    property int shortcuts: 0
    objectName: "root"
    // A shortcut of the content never takes an accelerator away from the host.
    Shortcut { sequences: ["Ctrl+T", "F5", "Ctrl+Shift+Tab", "Alt+Left"]; onActivated: parent.shortcuts++ }
    TextInput {
        objectName: "input"
        anchors.fill: parent
        focus: true
        // Modifier keys are ordinary keys; only the others count.
        function isModifier(key) { return key === Qt.Key_Control || key === Qt.Key_Shift || key === Qt.Key_Alt }
        Keys.onPressed: (event) => { if (!isModifier(event.key)) parent.presses++ }
        Keys.onReleased: (event) => { if (!isModifier(event.key)) parent.releases++ }
    }
}
)";

} // namespace

class HostWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void showsAtFirstFrame();
    void accelerators_data();
    void accelerators();
    void otherKeysReachTheFocusedItem();
    void snapshotOfColouredRegion();
    void captionBand();
    void windowChromeThroughTheRegistry();
    void anyArgumentGetsOneReply();
    void badRootComponent();
    void updateDuringTheRootFrameLeavesTheUiThreadFree();
    void closeEndsTheChannels();
    void noMountWhileTheWindowGoes();
    void sceneDrawsWithoutDepthOrStencilBuffer();
};

void HostWindowTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

// No root component is set, so this covers the window by itself: it stays hidden after
// initialize() and appears once its first frame is ready.
void HostWindowTest::showsAtFirstFrame()
{
    Fixture f;
    QSignalSpy shown(&f.window, &HostWindow::firstFrameShown);
    QVERIFY(f.window.initialize());
    QVERIFY(!f.window.isShown());
    QCOMPARE(f.window.title(), u"Corvane"_s);
    QCOMPARE(f.window.size(), QSize(1280, 720));
    QCOMPARE(f.window.minimumSize(), QSize(760, 520));
    QVERIFY(f.window.flags() & Qt::FramelessWindowHint);
    QVERIFY(shown.wait());
    // The signal is meant for one-time start-up work, so a second emission would be an error.
    QCOMPARE(shown.size(), 1);
    QVERIFY(f.window.isShown());
    QVERIFY(f.window.isVisible());
    QCOMPARE(f.window.opacity(), 1.0);
    QCOMPARE(f.window.rootItem()->size(), QSizeF(1280, 720));
    for (QLatin1StringView channel : {channels::kSnapshotChannel, channels::kWindowChromeChannel,
                                      channels::kDefaultsChannel, channels::kSpeechChannel})
        QVERIFY(f.registry.hasHandler(channel));
    QCOMPARE(f.call(channels::kSpeechChannel, u"ping"_s).value, QVariant(true));
    QCOMPARE(f.call(channels::kDefaultsChannel, u"isDefaultBrowser"_s).value, QVariant(false));
}

void HostWindowTest::accelerators_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("command");
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto ctrlShift = Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
    const auto alt = Qt::KeyboardModifiers(Qt::AltModifier);
    const auto none = Qt::KeyboardModifiers();
    QTest::addRow("Ctrl+T") << int(Qt::Key_T) << ctrl << "new_tab";
    QTest::addRow("Ctrl+Shift+N") << int(Qt::Key_N) << ctrlShift << "new_incognito_tab";
    QTest::addRow("Ctrl+Shift+T") << int(Qt::Key_T) << ctrlShift << "reopen_closed_tab";
    QTest::addRow("Ctrl+L") << int(Qt::Key_L) << ctrl << "focus_address";
    QTest::addRow("Ctrl+W") << int(Qt::Key_W) << ctrl << "close_tab";
    QTest::addRow("Ctrl+Shift+W") << int(Qt::Key_W) << ctrlShift << "close_window";
    QTest::addRow("Ctrl+R") << int(Qt::Key_R) << ctrl << "reload_page";
    QTest::addRow("F5") << int(Qt::Key_F5) << none << "reload_page";
    QTest::addRow("Ctrl+F") << int(Qt::Key_F) << ctrl << "find_in_page";
    QTest::addRow("Ctrl+S") << int(Qt::Key_S) << ctrl << "save_page";
    QTest::addRow("Ctrl+D") << int(Qt::Key_D) << ctrl << "bookmark_page";
    QTest::addRow("Ctrl+J") << int(Qt::Key_J) << ctrl << "downloads";
    QTest::addRow("Ctrl+H") << int(Qt::Key_H) << ctrl << "history";
    QTest::addRow("Ctrl+Shift+B") << int(Qt::Key_B) << ctrlShift << "bookmarks";
    QTest::addRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << "next_tab";
    // Qt reports Tab with Shift held as the separate key Backtab, so this row uses that code and
    // not Key_Tab.
    QTest::addRow("Ctrl+Shift+Tab (Backtab)") << int(Qt::Key_Backtab) << ctrlShift << "previous_tab";
    QTest::addRow("Alt+Left") << int(Qt::Key_Left) << alt << "back";
    QTest::addRow("Alt+Right") << int(Qt::Key_Right) << alt << "forward";
    QTest::addRow("F1") << int(Qt::Key_F1) << none << "faq";
}

// Press and release are sent apart to show that the command goes out on the press. The host takes
// the press, so the input sees none and gets no text, while the release still arrives there.
void HostWindowTest::accelerators()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, command);
    Fixture f;
    QVERIFY(f.start(kTextInputRoot));
    QQuickItem *input = f.item(u"input"_s);
    QVERIFY(input && input->hasActiveFocus());
    QQuickItem *root = f.item(u"root"_s);
    QVERIFY(root);

    QTest::keyPress(&f.window, Qt::Key(key), modifiers);
    QCOMPARE(f.commands, QStringList{command});
    QCOMPARE(root->property("presses").toInt(), 0);
    QTest::keyRelease(&f.window, Qt::Key(key), modifiers);
    QCOMPARE(root->property("releases").toInt(), 1);
    QCOMPARE(input->property("text").toString(), QString());
    // The QML root declares a shortcut for some of the same keys, and the host has to win over it.
    QCOMPARE(root->property("shortcuts").toInt(), 0);
    // Still one command after the release, so a full key stroke does not run it twice.
    QCOMPARE(f.commands.size(), 1);
}

// Alt+T has no entry among the accelerators, although Ctrl+T has, so the match must look at the
// modifiers as well. Both keys end up in the input and spell "at".
void HostWindowTest::otherKeysReachTheFocusedItem()
{
    Fixture f;
    QVERIFY(f.start(kTextInputRoot));
    QTest::keyClick(&f.window, Qt::Key_A);
    QTest::keyClick(&f.window, Qt::Key_T, Qt::AltModifier);
    QCOMPARE(f.item(u"root"_s)->property("presses").toInt(), 2);
    QCOMPARE(f.item(u"input"_s)->property("text").toString(), u"at"_s);
    QVERIFY(f.commands.isEmpty());
}

void HostWindowTest::snapshotOfColouredRegion()
{
    Fixture f;
    QVERIFY(f.start(R"(
import QtQuick
Rectangle {
    color: "#808080"
    Rectangle { x: 100; y: 60; width: 200; height: 150; color: "#00c000" }
}
)"));
    // The rectangle covers the green square exactly and is scaled by 0.6 in both directions, from
    // 200 x 150 to 120 x 90.
    const MethodReply reply = f.call(channels::kSnapshotChannel, u"captureRect"_s,
                                     QVariantMap{{u"left"_s, 100}, {u"top"_s, 60}, {u"width"_s, 200}, {u"height"_s, 150}, {u"devicePixelRatio"_s, f.window.devicePixelRatio()}, {u"targetWidth"_s, 120}, {u"targetHeight"_s, 90}});
    QVERIFY(reply.isSuccess());
    QBuffer buffer;
    buffer.setData(reply.value.toByteArray());
    QImageReader reader(&buffer, "jpeg");
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(120, 90));
    // The middle and two points close to opposite corners. The point (116, 86) maps back to about
    // (193, 143) inside the 200 x 150 square, so a region that is shifted or too large would bring
    // the grey background in.
    for (const QPoint p : {QPoint(60, 45), QPoint(3, 3), QPoint(116, 86)}) {
        const QColor c = image.pixelColor(p);
        // The limits are wide because JPEG changes colours a little. The square has 0, 192, 0,
        // while the grey background has 128 in each part and fails on red.
        QVERIFY2(c.red() < 30 && c.green() > 160 && c.blue() < 30, qPrintable(c.name()));
    }
    // Bad arguments give null, never a crash.
    QVERIFY(!f.call(channels::kSnapshotChannel, u"captureRect"_s, u"x"_s).value.isValid());
    QCOMPARE(f.call(channels::kSnapshotChannel, u"capture"_s).kind, MethodReply::Kind::NotImplemented);
}

// The window is 1280 wide. On the band at y = 20, x = 1270 falls on the close button, x = 1160 on
// the minimise button, and x = 600 on neither.
void HostWindowTest::captionBand()
{
    Fixture f(true);
    QVERIFY(f.start(R"(
import QtQuick
MouseArea {
    property int presses: 0
    objectName: "root"
    onPressed: presses++
}
)"));
    QQuickItem *root = f.item(u"root"_s);
    // The three button regions act and their presses never reach the content.
    QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(1270, 20));
    QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(1160, 20));
    // The fake only logs the request to close, so the window stays open for the rest of the test.
    QCOMPARE(f.control->calls, (QStringList{u"close"_s, u"minimize"_s}));
    QCOMPARE(root->property("presses").toInt(), 0);
    // Elsewhere on the band and below it the content gets the press.
    QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(600, 20));
    QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(600, 300));
    QCOMPARE(root->property("presses").toInt(), 2);
    // A double-click on the band maximises.
    QTest::mouseDClick(&f.window, Qt::LeftButton, {}, QPoint(600, 20));
    QVERIFY(f.window.pseudoMaximize().isPseudoMaximized());
    // Maximising here means giving the window the geometry of the work area, not asking the system
    // for its maximised state.
    QCOMPARE(f.control->rect, f.control->work);
}

void HostWindowTest::windowChromeThroughTheRegistry()
{
    Fixture f(true);
    QVERIFY(f.start("import QtQuick\nItem {}\n"));
    QVERIFY(f.call(channels::kWindowChromeChannel, u"toggleMaximize"_s).isSuccess());
    QCOMPARE(f.control->rect, f.control->work);
    // The second toggle has to bring back the geometry from before the first one, which is the
    // fake's starting rectangle.
    QVERIFY(f.call(channels::kWindowChromeChannel, u"toggleMaximize"_s).isSuccess());
    QCOMPARE(f.control->rect, QRect(10, 10, 1280, 720));
    // The method exists but gets a list of numbers it does not accept, so the answer is an error
    // with a code and not "not implemented".
    const MethodReply bad = f.call(channels::kWindowChromeChannel, u"moveBy"_s, QVariantList{1, 2});
    QCOMPARE(bad.code, u"invalid_arguments"_s);
    // Method names are case-sensitive: "minimize" is known and "Minimize" is not.
    QCOMPARE(f.call(channels::kWindowChromeChannel, u"Minimize"_s).kind, MethodReply::Kind::NotImplemented);
}

// Calls every listed method with every listed argument, whether or not they fit together. The fake
// control is needed because the list includes closing and minimising, which would otherwise act on
// the window in the middle of the loop.
void HostWindowTest::anyArgumentGetsOneReply()
{
    Fixture f(true);
    QVERIFY(f.start("import QtQuick\nItem {}\n"));
    // Some names are ones the channel does not implement, such as "capture", and an empty name is
    // among them. These need an answer as well, since a caller without one would wait for ever.
    const QList<std::pair<QLatin1StringView, QStringList>> methods{
        {channels::kSnapshotChannel, {u"captureRect"_s, u"capture"_s}},
        {channels::kWindowChromeChannel,
         {u"beginDrag"_s, u"moveBy"_s, u"toggleMaximize"_s, u"minimize"_s, u"close"_s, u""_s}},
        {channels::kDefaultsChannel, {u"isDefaultBrowser"_s, u"requestDefaultBrowser"_s, u"openDefaultBrowserSettings"_s}},
        {channels::kSpeechChannel, {u"ping"_s, u"startSpeechRecognition"_s, u"stop"_s}},
    };
    // NaN and values such as 1e308 fit no integer, and in C++ converting them to one is undefined
    // behaviour, so a handler has to check a number before it converts it.
    const double nan = std::nan("");
    const QVariantList arguments{
        QVariant(),
        true,
        7,
        -1.5,
        u"text"_s,
        QByteArray("\xff\x00"),
        QVariantList{1, u"a"_s},
        QVariantMap{{u"left"_s, u"1"_s}, {u"dx"_s, QVariantList{}}, {u"width"_s, QVariantMap{}}},
        QVariantMap{{u"left"_s, nan}, {u"top"_s, 1e308}, {u"width"_s, -1e308}, {u"height"_s, nan}, {u"dx"_s, nan}, {u"dy"_s, 1e308}, {u"targetWidth"_s, nan}, {u"quality"_s, 1e308}, {u"devicePixelRatio"_s, nan}},
    };
    for (const auto &[channel, names] : methods) {
        for (const QString &method : names) {
            for (const QVariant &argument : arguments) {
                int replies = 0;
                f.registry.invoke(channel, method, argument, [&replies](const MethodReply &) { ++replies; });
                // Some replies may come only after the event loop has run, so the count is polled
                // and not read at once.
                QTRY_COMPARE(replies, 1);
            }
        }
    }
}

void HostWindowTest::badRootComponent()
{
    Fixture f;
    QVERIFY(f.window.initialize());
    // The load failure is logged as critical. QtTest expects that message here and fails the test
    // if none comes; the pattern accepts whatever text it has.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u".*"_s));
    QVERIFY(!f.window.setRootComponent(QUrl::fromLocalFile(u"/nonexistent/Root.qml"_s)));
}

void HostWindowTest::updateDuringTheRootFrameLeavesTheUiThreadFree()
{
    Fixture f;
    QSignalSpy shown(&f.window, &HostWindow::firstFrameShown);
    QVERIFY(f.window.initialize());
    QVERIFY(shown.wait());
    // The render thread is held inside the next frame, the root's first (as a software renderer
    // building its shaders would hold it), until the test lets it go. However slow the machine, the
    // hold lasts until then: one that ended by itself would leave nothing to see. A failing check
    // lets it go on its way out.
    std::atomic<bool> gate = false;
    // True only while the render thread is being held. It is written on that thread and read on
    // the UI thread, hence atomic.
    std::atomic<bool> drawing = false;
    QSemaphore release;
    // Declared after the semaphore and the flag, so it runs before they are destroyed. It waits
    // until the render thread has left the hold, because the code there uses both.
    const auto letGo = qScopeGuard([&release, &drawing] {
        release.release();
        while (drawing)
            QThread::yieldCurrentThread();
    });
    // The signal is emitted on the render thread. A direct connection runs the lambda there, while
    // a queued one would run it on the UI thread and hold up the wrong side.
    connect(
        &f.window, &QQuickWindow::beforeRendering, &f.window, [&] {
            // The exchange clears the gate as it reads it, so exactly one frame is held and the
            // others pass straight through.
            if (!gate.exchange(false))
                return;
            drawing = true;
            release.tryAcquire(1, 120000);
            drawing = false;
        },
        Qt::DirectConnection);
    const QString file = testsupport::makeScratchDir(u"hostwindow"_s) + u"/Held.qml"_s;
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("import QtQuick\nRectangle { color: \"#c00000\" }\n");
    out.close();
    QSignalSpy drawn(&f.window, &HostWindow::rootDrawn);
    // Opened right before the root is set, so frames drawn earlier are not held.
    gate = true;
    QVERIFY(f.window.setRootComponent(QUrl::fromLocalFile(file)));
    // From here on the render thread is known to be inside the frame. This needs a render loop
    // with a thread of its own, since otherwise the hold would stop the UI thread itself.
    QTRY_VERIFY_WITH_TIMEOUT(drawing, 60000);
    // A change now asks for a frame, and another window uncovering this one asks for its pixels;
    // the UI thread goes on with its events meanwhile.
    f.window.rootContent()->setProperty("color", QColor(u"#00c000"_s));
    // The region covers the whole window, as if all of it had just been uncovered.
    QExposeEvent uncovered(QRegion(0, 0, 1280, 720));
    QCoreApplication::sendEvent(&f.window, &uncovered);
    bool fired = false;
    bool firedWhileDrawing = false;
    // The timer can fire only if the UI thread gets back to its event loop. The flag is copied at
    // that moment, because by the time of the checks the frame might be over.
    QTimer::singleShot(50, &f.window, [&] {
        fired = true;
        firedWhileDrawing = drawing;
    });
    QTRY_VERIFY(fired);
    QVERIFY(firedWhileDrawing);
    // Lets the held frame finish. The guard releases once more on the way out, which does no harm
    // as no other frame waits.
    release.release();
    QVERIFY(drawn.wait());
    // The held change is drawn once the frame is.
    QTRY_COMPARE(f.window.grabWindow().pixelColor(640, 360).green() > 160, true);
}

// Closing takes the handlers off the registry, so later calls are answered as not implemented, and
// an accelerator that worked before sends no command.
void HostWindowTest::closeEndsTheChannels()
{
    Fixture f;
    QVERIFY(f.start(kTextInputRoot));
    f.window.close();
    QVERIFY(!f.registry.hasHandler(channels::kSnapshotChannel));
    QCOMPARE(f.call(channels::kWindowChromeChannel, u"minimize"_s).kind, MethodReply::Kind::NotImplemented);
    QTest::keyClick(&f.window, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(f.commands.isEmpty());
}

namespace {

// Asks the window for a root from inside a QML destruction handler, the way a start-up step still
// waiting on a view does when the view's engine goes with the window.
class LateMounter : public QObject {
    Q_OBJECT
public:
    HostWindow *window = nullptr;
    QUrl root;
    // Proves that the destruction handler ran. Without this count, mounted would also be false if
    // mount() had never been called.
    int asked = 0;
    bool mounted = false;
    // Invokable so that the QML handler can call it by name.
    Q_INVOKABLE void mount()
    {
        ++asked;
        mounted = window->setRootComponent(root);
    }
};

} // namespace

// The window is going: nothing mounts into it, whatever its engine's teardown calls back.
void HostWindowTest::noMountWhileTheWindowGoes()
{
    const QString dir = testsupport::makeScratchDir(u"hostwindowgoes"_s);
    QFile out(dir + u"/Root.qml"_s);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("import QtQuick\nItem { objectName: \"late\" }\n");
    out.close();
    LateMounter mounter;
    // The file exists and is valid, so a refusal can only come from the state of the window and
    // not from a failed load.
    mounter.root = QUrl::fromLocalFile(out.fileName());
    // Lives outside the inner block, so the object is still there when the window and its engine
    // are destroyed.
    std::unique_ptr<QObject> waiting;
    {
        channels::ChannelRegistry registry;
        auto window = std::make_unique<HostWindow>(registry);
        window->setDefaultBrowser(std::make_unique<NoDefaultBrowser>());
        QVERIFY(window->initialize());
        mounter.window = window.get();
        QQmlComponent component(&window->engine());
        component.setData("import QtQml\nQtObject { property QtObject mounter; Component.onDestruction: mounter.mount() }",
                          QUrl());
        waiting.reset(component.createWithInitialProperties({{u"mounter"_s, QVariant::fromValue(&mounter)}}));
        QVERIFY2(waiting, qPrintable(component.errorString()));
        // Leaves deletion to the unique_ptr; the engine must not delete the object as well.
        QQmlEngine::setObjectOwnership(waiting.get(), QQmlEngine::CppOwnership);
        // Destroys the window while the registry still exists. The engine goes with it, which runs
        // the QML destruction handler, and that calls mount() on a window already being taken
        // down.
        window.reset();
    }
    QCOMPARE(mounter.asked, 1);
    QVERIFY(!mounter.mounted);
}

// The window's surface has no depth or stencil buffer, and its scene still stacks and clips as
// written: opaque items over opaque ones, by order and by z, and a clipped child cut at its parent.
void HostWindowTest::sceneDrawsWithoutDepthOrStencilBuffer()
{
    Fixture f;
    QVERIFY(f.start(R"(
import QtQuick
Rectangle {
    color: "#808080"
    Rectangle { x: 100; y: 100; width: 300; height: 300; color: "#c00000"; z: 2 }
    Rectangle { x: 200; y: 200; width: 300; height: 300; color: "#00c000"; z: 1 }
    Rectangle { x: 600; y: 100; width: 200; height: 200; color: "#0000c0" }
    Rectangle { x: 650; y: 150; width: 100; height: 100; color: "#c0c000" }
    Rectangle {
        x: 900; y: 100; width: 100; height: 100; color: "#00c0c0"; clip: true
        Rectangle { x: 50; y: 50; width: 200; height: 200; color: "#c000c0" }
    }
}
)"));
    auto *context = static_cast<QOpenGLContext *>(
        f.window.rendererInterface()->getResource(&f.window, QSGRendererInterface::OpenGLContextResource));
    QVERIFY(context);
    // Qt reports -1 for a size that was not set, and max() turns that into 0, so both forms of
    // "none" pass.
    QCOMPARE(std::max(0, context->format().depthBufferSize()), 0);
    QCOMPARE(std::max(0, context->format().stencilBufferSize()), 0);
    QVERIFY(!f.window.graphicsConfiguration().isDepthBufferEnabledFor2D());
    const QImage frame = f.window.grabWindow();
    const qreal ratio = f.window.devicePixelRatio();
    // Positions are given in scene units. The grabbed image is in device pixels, so a ratio of 2
    // turns (350, 350) into (700, 700).
    const auto at = [&](int x, int y) { return frame.pixelColor(QPoint(x, y) * ratio).name(); };
    // The red square spans 100 to 400 and the green one 200 to 500 both ways, so (350, 350) lies
    // in both and (450, 450) only in the green one. Colours are compared exactly, as the grabbed
    // image is not compressed.
    QCOMPARE(at(350, 350), u"#c00000"_s); // the higher z over the later sibling
    QCOMPARE(at(450, 450), u"#00c000"_s);
    QCOMPARE(at(700, 200), u"#c0c000"_s); // the later sibling over the earlier
    QCOMPARE(at(620, 120), u"#0000c0"_s);
    // The clipping parent ends at x = 1000 and y = 200, while its child reaches from (950, 50 +
    // 100) to (1150, 350). The first point is inside both, the second only inside the child, where
    // the background must show.
    QCOMPARE(at(975, 175), u"#c000c0"_s);  // the child inside its clipping parent
    QCOMPARE(at(1050, 250), u"#808080"_s); // and cut outside it
}

// Real windows need the full GUI application, unlike tests that run without one.
QTEST_MAIN(HostWindowTest)
#include "hostwindowtest.moc"
