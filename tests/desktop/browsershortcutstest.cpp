/*
 * Runs the desktop key layer, the shortcuts page and the page-save dialog in a real QML window and
 * drives them with simulated keys and clicks. Each test builds a Screen over the shared
 * DesktopCommands, whose routes record what a binding triggers in m_fired. Bindings live in the
 * DesktopShortcutService singleton: tests set them there directly or record them through the page,
 * and the key layer follows changes at once. The save test swaps the saver's services for
 * recorders and removes them at the end. Since the singletons outlive a test, the per-test setup
 * resets preferences, bindings and routes.
 */
#include "desktop/desktopshortcutservice.h"
#include "desktop/desktopcommands.h"
#include "desktop/pagesaver.h"
#include "i18n/applocale.h"
#include "i18n/browserwindowstrings.h"
#include "webview/fakewebviewcontroller.h"
#include "platform/prefsstore.h"
#include "uikit/qmltables.h"

#include "support/heldreads.h"
#include "support/quickitems.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QCoroTask>
#include <QScopeGuard>
#include <QTest>

#include <memory>


using namespace corvane;
using namespace corvane::desktop;
using testsupport::findItem;

namespace {

// A window with a focused text field, the key layer (running its bindings through desktop's
// commands and showing its sheets) and (optionally) the shortcuts page.
struct Screen {
    // The order of these three members matters: they are destroyed in reverse, so the QML root
    // goes first, then the window it is shown in, and the engine that created it last.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;

    // Failures here end the program through qFatal. A QVERIFY would only return from the
    // constructor, and the test would go on with a half-built screen.
    Screen(bool withPage, DesktopCommands &desktop)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Has to happen before the component is created, because the views' bindings are evaluated
        // during creation.
        uikit::attachTable(engine, keyLayerViews(desktop));
        QQmlComponent component(&engine);
        // The text field holds the focus, so shortcuts compete with a control that handles keys
        // itself. The page, when wanted, is declared last and fills the window above the field.
        component.setData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\nimport Corvane.Desktop\n"
                                            "Item { width: 640; height: 480\n"
                                            "  TextField { objectName: 'field'; focus: true; width: 300; text: 'hello world' }\n"
                                            "  BrowserShortcuts {}\n")
                              + (withPage ? QByteArrayLiteral("  KeyboardShortcutsPage { objectName: 'page'; anchors.fill: parent }\n")
                                          : QByteArray())
                              + QByteArrayLiteral("}\n"),
                          QUrl(QStringLiteral("qrc:/test/Screen.qml")));
        root.reset(component.create());
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        // Sets only the visual parent, which makes the item appear in the window. Ownership stays
        // with root.
        item->setParentItem(window.contentItem());
        window.resize(640, 480);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
        window.requestActivate();
        // Shortcuts answer only in the focused window.
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("window not active");
    }
    // Searches afresh on each call, because dialogs and their buttons come and go while a test
    // runs. Callers waiting for such an item test the result for null inside the wait.
    QQuickItem *item(const char *name) { return findItem(window.contentItem(), QString::fromLatin1(name)); }
};

} // namespace

class BrowserShortcutsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The tests compare English labels such as "Already used by History.", so the language
        // must not depend on the machine.
        i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
    }
    void init()
    {
        platform::PrefsStore::instance().clear();
        // Brings back the default bindings, which the recorder test relies on when it finds Ctrl+Y
        // already taken by History.
        DesktopShortcutService::instance().resetAll();
        m_fired.clear();
        CommandScreens::Routes routes;
        routes.gallery = [this] { m_fired.append(QStringLiteral("gallery")); };
        routes.newBrowserPage = [this] { m_fired.append(QStringLiteral("browser page")); };
        // Drops the function it is given, so work put off until after a frame does not run in
        // these tests.
        routes.afterFrame = [](std::function<void()>) {};
        m_desk.screens.setRoutes(routes);
    }
    void bindingFiresBesideTheFieldsOwnKeys();
    void recorderTakesKeysAwayFromTheLayer();
    void savePageDialogSavesTheChosenFormat();
    void pageAndRecorderSpeakTheInterfaceLanguage();

private:
    QStringList m_fired;
    // Shared by all tests and alive longer than any Screen, which is local to one test. State set
    // on it, such as the saver's services, stays until it is replaced.
    DesktopCommands m_desk;
};

void BrowserShortcutsTest::bindingFiresBesideTheFieldsOwnKeys()
{
    auto &service = DesktopShortcutService::instance();
    service.setBinding(QStringLiteral("gallery"), DesktopShortcutBinding::fromKey(Qt::Key_G, int(Qt::ControlModifier)));
    // A user binding on the field's own select-all key: the field keeps it.
    service.setBinding(QStringLiteral("history"), DesktopShortcutBinding::fromKey(Qt::Key_A, int(Qt::ControlModifier)));
    Screen screen(false, m_desk);
    QQuickItem *field = screen.item("field");
    QVERIFY(field);
    // With the focus in the field, each key reaches a control that could take it. Ctrl+A must
    // still select its text, while Ctrl+G, which the field has no use for, must reach the layer.
    field->forceActiveFocus();
    QTRY_VERIFY(field->hasActiveFocus());

    QTest::keyClick(&screen.window, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(field->property("selectedText").toString(), QStringLiteral("hello world"));
    QTest::keyClick(&screen.window, Qt::Key_G, Qt::ControlModifier);
    QTRY_COMPARE(m_fired, QStringList{QStringLiteral("gallery")});
    // Exact modifiers: Ctrl+Shift+G is not the binding.
    QTest::keyClick(&screen.window, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    // A changed binding acts at once; the old key no longer does.
    service.setBinding(QStringLiteral("gallery"), DesktopShortcutBinding::fromKey(Qt::Key_F6, 0));
    QTest::keyClick(&screen.window, Qt::Key_G, Qt::ControlModifier);
    // F6 comes last on purpose. Of the three presses since the first "gallery" only this one may
    // fire, so the list must hold exactly two entries; the wrong modifiers or the old key would
    // have added more before it.
    QTest::keyClick(&screen.window, Qt::Key_F6);
    QTRY_COMPARE(m_fired.size(), 2);
    QCOMPARE(m_fired, (QStringList{QStringLiteral("gallery"), QStringLiteral("gallery")}));
}

void BrowserShortcutsTest::recorderTakesKeysAwayFromTheLayer()
{
    DesktopShortcutService::instance().setBinding(QStringLiteral("gallery"),
                                                  DesktopShortcutBinding::fromKey(Qt::Key_G, int(Qt::ControlModifier)));
    Screen screen(true, m_desk);
    QObject *page = screen.item("page");
    QVERIFY(page);
    // A QML function with untyped parameters takes them as QVariant, so the action's name must be
    // wrapped for the call to find it.
    QMetaObject::invokeMethod(page, "edit", Q_ARG(QVariant, QStringLiteral("bookmarks")));
    QQuickItem *catcher = nullptr;
    // The catcher is looked up again on each retry, since the recorder opens only after the call.
    // Keys sent before it has the focus would go elsewhere.
    QTRY_VERIFY((catcher = findItem(screen.window.contentItem(), QStringLiteral("keyCatcher"))) && catcher->hasActiveFocus());

    QTest::keyClick(&screen.window, Qt::Key_Y, Qt::ControlModifier);
    QQuickItem *error = findItem(screen.window.contentItem(), QStringLiteral("errorLabel"));
    QTRY_COMPARE(error->property("text").toString(), QStringLiteral("Already used by History."));
    QQuickItem *save = findItem(screen.window.contentItem(), QStringLiteral("saveButton"));
    QVERIFY(!save->isEnabled());
    // The layer's own binding is recorded, not fired.
    QTest::keyClick(&screen.window, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(findItem(screen.window.contentItem(), QStringLiteral("pendingLabel"))->property("text").toString(),
                 QStringLiteral("Ctrl+Shift+G"));
    // This is the binding set for the gallery at the top. The recorder must report the clash, and
    // the empty m_fired below shows that the layer did not act on the key as well.
    QTest::keyClick(&screen.window, Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY(findItem(screen.window.contentItem(), QStringLiteral("errorLabel"))->property("text").toString().startsWith(QStringLiteral("Already used by Gallery")));
    QVERIFY(m_fired.isEmpty());
    // A free combination clears the refusal and enables the save button, so a clash does not force
    // the user to start over.
    QTest::keyClick(&screen.window, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    QTRY_VERIFY(save->isEnabled());
    testsupport::click(&screen.window, save);
    QTRY_COMPARE(DesktopShortcutService::instance().bindingFor(QStringLiteral("bookmarks"))->displayLabel(),
                 QStringLiteral("Ctrl+Alt+B"));
    // The page shows the new binding in the row's chip.
    QQuickItem *row = findItem(screen.window.contentItem(), QStringLiteral("shortcutRow_bookmarks"));
    QVERIFY(row);
    QTRY_VERIFY(testsupport::findText(row, QStringLiteral("Ctrl+Alt+B")));
}

// The layer shows the page save's dialog; a choice saves the page in that format and names the
// saved file, whose notice leads to the downloads screen; "Cancel" saves nothing; a failed save
// names its error.
void BrowserShortcutsTest::savePageDialogSavesTheChosenFormat()
{
    Screen screen(false, m_desk);
    QTemporaryDir temp;
    struct Saved {
        QString name;
        QByteArray body;
    };
    QList<Saved> saved;
    struct Notice {
        QString text;
        QString action;
        bool error;
    };
    QList<Notice> notices;
    std::function<void()> lastAction;
    int downloadsOpened = 0;
    PageSaver &saver = m_desk.pageSaver;
    saver.setServices({
        .saveFile = [&saved](QString path, QString name) -> QCoro::Task<platform::Result<QString>> {
            // Reads the content during the call, because the saver deletes its temporary folder
            // afterwards and the path would lead nowhere by the time of the checks.
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            saved.append({name, file.readAll()});
            co_return QStringLiteral("/saved/") + name;
        },
        .notify =
            [&](const QString &text, const QString &action, bool error, std::function<void()> onAction) {
                notices.append({text, action, error});
                // Kept so that the test can press the notice's button itself; a later notice
                // replaces it.
                lastAction = std::move(onAction);
            },
        .openDownloads = [&downloadsOpened] { ++downloadsOpened; },
        .tempRoot = [&temp] { return platform::Result<QString>(temp.path()); },
    });
    webview::FakeWebViewController view(QStringLiteral("tab-1"));
    view.setTitle(QStringLiteral("Notes"));
    // A script's result arrives as JSON, so the text comes wrapped in quotes. The saved file must
    // hold the 10 bytes of hello text, not the 12 characters of the quoted form.
    view.scriptAnswer = [](const QString &) { return std::optional<QString>(QStringLiteral("\"hello text\"")); };

    QVERIFY(saver.showFor(&view));
    QQuickItem *choice = nullptr;
    QTRY_VERIFY((choice = screen.item("savePageChoice_text")) && choice->isVisible());
    QVERIFY(testsupport::findText(screen.window.contentItem(), QStringLiteral("Plain text content of the page")));
    testsupport::click(&screen.window, choice);
    QTRY_COMPARE(saved.size(), 1);
    QCOMPARE(saved.first().name, QStringLiteral("Notes.txt"));
    QCOMPARE(saved.first().body, QByteArray("hello text"));
    // Each save gives two notices, one when it starts and one with its result. The later counts
    // build on this: 2 after the text, 4 after the complete page, 6 after the failed save.
    QTRY_COMPARE(notices.size(), 2);
    QCOMPARE(notices.at(0).text, QStringLiteral("Saving page\u2026"));
    QCOMPARE(notices.at(1).text, QStringLiteral("Notes.txt"));
    QCOMPARE(notices.at(1).action, QStringLiteral("View"));
    QVERIFY(lastAction);
    lastAction();
    QCOMPARE(downloadsOpened, 1);
    // The dialog may either hide its buttons or destroy them on closing; both count as closed.
    QTRY_VERIFY(!screen.item("savePageChoice_text") || !screen.item("savePageChoice_text")->isVisible());
    // The engine's folder is gone once the saved files have their copy.
    QCOMPARE(QDir(temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());

    // Cancel: nothing is saved, and a late choice finds no page.
    QVERIFY(saver.showFor(&view));
    QQuickItem *cancel = nullptr;
    QTRY_VERIFY((cancel = screen.item("savePageCancel")) && cancel->isVisible());
    testsupport::click(&screen.window, cancel);
    QTRY_VERIFY(!cancel->isVisible());
    // Goes round the dialog and calls the saver directly. Cancelling must have made it forget the
    // page, so there is nothing left to save and no notice appears.
    saver.choose(QStringLiteral("text"));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(notices.size(), 2);

    // The complete page through the view's save; a view that cannot save names why.
    QList<webview::IWebViewController::SavePageFormat> asked;
    // Plays the engine's part: it writes the file at the path the saver chose, and the empty
    // string it returns stands for success.
    view.savePageAnswer = [&asked](const QString &path, webview::IWebViewController::SavePageFormat format) {
        asked.append(format);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("MIME-Version: 1.0");
        return QString();
    };
    QVERIFY(saver.showFor(&view));
    QTRY_VERIFY((choice = screen.item("savePageChoice_complete")) && choice->isVisible());
    testsupport::click(&screen.window, choice);
    QTRY_COMPARE(saved.size(), 2);
    QCOMPARE(saved.last().name, QStringLiteral("Notes.mhtml"));
    QCOMPARE(saved.last().body, QByteArray("MIME-Version: 1.0"));
    QCOMPARE(asked, QList<webview::IWebViewController::SavePageFormat>{webview::IWebViewController::SavePageFormat::Complete});
    // Without this function the view cannot save pages, so the next choice has to end in an error
    // notice and leave the list of saved files at two.
    view.savePageAnswer = nullptr;
    // Waits for the success notice of the previous save, so that it can't be mistaken for one of
    // the two that follow.
    QTRY_COMPARE(notices.size(), 4);
    QVERIFY(saver.showFor(&view));
    QTRY_VERIFY((choice = screen.item("savePageChoice_html_only")) && choice->isVisible());
    testsupport::click(&screen.window, choice);
    QTRY_COMPARE(notices.size(), 6);
    // The engine's own words of why are the log's: the notice is the catalog's.
    QCOMPARE(notices.last().text, QStringLiteral("Failed to save page"));
    QVERIFY(notices.last().error);
    QCOMPARE(saved.size(), 2);

    // The page's text is decoded on a worker: nothing is saved until the worker ends, and a page
    // closed while it runs saves nothing and says so.
    const auto saveText = [](PageSaver &saver, QPointer<webview::IWebViewController> target,
                             std::optional<platform::Result<QString>> &out) -> QCoro::Task<> {
        auto saving = saver.save(target, QStringLiteral("text"));
        out = co_await std::move(saving);
    };
    // Holds back the worker's reads until told to let one pass, which makes the moment between
    // start and end of the decoding observable. It sits in a unique_ptr so that the test can
    // release it before its own end.
    auto held = std::make_unique<testsupport::HeldReads>();
    std::optional<platform::Result<QString>> kept;
    auto keeping = saveText(saver, &view, kept);
    QTRY_VERIFY(held->started() > 0);
    QVERIFY(!kept);
    QCOMPARE(saved.size(), 2);
    held->passOne();
    QTRY_VERIFY(kept.has_value());
    QVERIFY(kept->ok());
    QCOMPARE(saved.size(), 3);
    QCOMPARE(saved.last().body, QByteArray("hello text"));

    auto *closing = new webview::FakeWebViewController(QStringLiteral("tab-2"));
    closing->scriptAnswer = view.scriptAnswer;
    std::optional<platform::Result<QString>> dropped;
    auto dropping = saveText(saver, closing, dropped);
    // The first read already counted as one, so more than one means that the second page's text is
    // now with the worker and the view can be deleted in the middle of it.
    QTRY_VERIFY(held->started() > 1);
    delete closing;
    // No read has been let through since the view was deleted, so the save has to end by itself
    // with an error instead of waiting for the worker.
    QTRY_VERIFY(dropped.has_value());
    QVERIFY(!dropped->ok());
    QCOMPARE(dropped->error().message, QStringLiteral("The page was closed before its text was read."));
    // Releases the held read, lets the worker finish and delivers what it posted to this thread.
    // Only then does the unchanged count of three show that the late text was not saved.
    held.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(saved.size(), 3);
    // The services capture this test's local lists and folder, while the saver lives on in m_desk,
    // so they must be taken out before those locals are gone.
    saver.setServices({});
}

// The shortcuts page and its recorder show the catalog's texts of the interface language, here
// German, and no English written into the views.
void BrowserShortcutsTest::pageAndRecorderSpeakTheInterfaceLanguage()
{
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("de")));
    // Restores English even when a check fails and returns early; the other tests compare English
    // texts.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); });
    Screen screen(true, m_desk);
    // A missing item gives an empty text, so the comparison fails with a readable message instead
    // of following a null pointer.
    const auto text = [&screen](const char *name) {
        QQuickItem *item = findItem(screen.window.contentItem(), QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    };
    const auto catalog = [](const char *key) { return i18n::BrowserExtraStrings::get(QString::fromLatin1(key)); };
    // Literal German texts prove the language, while comparisons with the catalog prove the
    // source. The save button is checked both ways further down.
    QCOMPARE(text("pageTitle"), QStringLiteral("Tastenkombinationen"));
    QCOMPARE(text("resetAllButton"), QStringLiteral("Alle zurücksetzen"));
    QCOMPARE(text("shortcutsHint"), catalog("kbd_hint"));
    QVERIFY(!text("shortcutsHint").contains(QStringLiteral("macOS")));

    QObject *page = screen.item("page");
    QMetaObject::invokeMethod(page, "edit", Q_ARG(QVariant, QStringLiteral("bookmarks")));
    QQuickItem *catcher = nullptr;
    QTRY_VERIFY((catcher = findItem(screen.window.contentItem(), QStringLiteral("keyCatcher"))) && catcher->hasActiveFocus());
    QCOMPARE(text("pendingLabel"), QStringLiteral("Warten auf Tastenkombination…"));
    QCOMPARE(text("cancelButton"), QStringLiteral("Abbrechen"));
    QCOMPARE(text("saveButton"), QStringLiteral("Speichern"));
    QCOMPARE(text("saveButton"), catalog("common_save"));

    // The recorder's refusals are German too.
    QTest::keyClick(&screen.window, Qt::Key_Y);
    QTRY_COMPARE(text("errorLabel"),
                 QStringLiteral("Verwenden Sie Strg, Alt, Super oder eine Funktionstaste, damit die Texteingabe nicht abgefangen wird."));
    QTest::keyClick(&screen.window, Qt::Key_Y, Qt::ControlModifier);
    // The action it is taken by is named in German as well.
    QTRY_COMPARE(text("errorLabel"), QStringLiteral("Bereits belegt durch Verlauf."));
}

// Opens real windows that need focus, so it takes the full application main rather than the
// core-only one.
QTEST_MAIN(BrowserShortcutsTest)
#include "browsershortcutstest.moc"
