/*
 * Tests the widget's quick screens from stored preferences up to real QML pages. The first tests
 * write raw JSON or links through WidgetBridgeService and check what is read back. The next ones
 * drive the two screen state objects directly: text and mode go in, and the recorded service calls
 * and the remembered preference values come out. The last test loads the pages in a window and
 * repeats the main paths with keys and clicks. The bridge is a process-wide singleton, so each
 * test gives it a fresh preference store and takes it away again afterwards.
 */
#include "desktop/widgetbridgeservice.h"
#include "desktop/widgetquickscreens.h"
#include "uikit/qmltables.h"
#include "platform/clipboard.h"
#include "platform/prefsstore.h"

#include "support/awaittask.h"
#include "support/fakedesktop.h"
#include "support/quickitems.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>


using namespace corvane;
using namespace corvane::desktop;
using namespace Qt::StringLiterals;
using testsupport::awaitTask;
using testsupport::findItem;

namespace {

// What the screens asked to open, and the shortcuts they pinned.
struct Opened {
    QStringList calls; // "browser <url>", "media <url>", "download <url>"
    QList<std::pair<QString, QString>> pinned;
};

// The lambdas hold a reference to opened, so it must outlive every screen built with these
// services.
WidgetScreenServices recordingServices(Opened &opened)
{
    WidgetScreenServices s;
    s.browser = [&opened](QObject *, const QString &url) { opened.calls << u"browser "_s + url; };
    s.onlineMedia = [&opened](QObject *, const QString &url) { opened.calls << u"media "_s + url; };
    s.quickDownload = [&opened](QObject *, const QString &url) { opened.calls << u"download "_s + url; };
    // Percent-encoding makes the query visible in the result: "two words" ends in ?q=two%20words.
    s.searchUrl = [](const QString &query) { return u"https://search.test/?q="_s + QString::fromLatin1(QUrl::toPercentEncoding(query)); };
    // Reports success without storing anything, so a test that expects new chips after a pin has
    // to write the preference itself.
    s.addShortcut = [&opened](const QString &label, const QString &url) {
        opened.pinned.append({label, url});
        return true;
    };
    return s;
}

// Sends the characters one by one to the window, which passes them to the focused item; wait for
// focus before calling.
void typeInto(QWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// Flattens the items to "label|url" so that whole lists compare at once and a failure prints
// readable text.
QStringList shortcutTexts(const QList<WidgetShortcutItem> &items)
{
    QStringList out;
    for (const WidgetShortcutItem &item : items)
        out << item.label + u'|' + item.url;
    return out;
}

} // namespace

class WidgetQuickScreensTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and data row, so no stored value carries over from one case
    // to the next.
    void init()
    {
        m_prefs = std::make_unique<platform::PrefsStore>();
        platform::PrefsStore::setInstance(m_prefs.get());
        WidgetBridgeService::instance().setPrefs(m_prefs.get());
        // Assigns into the existing member, so its address, which the recording services refer to,
        // stays the same.
        m_opened = Opened{};
    }
    // Both singletons outlive this object; they are detached before the store is replaced or
    // destroyed, so neither keeps a dangling pointer.
    void cleanup()
    {
        WidgetBridgeService::instance().setPrefs(nullptr);
        platform::PrefsStore::setInstance(nullptr);
    }

    void shortcutsAsStored_data();
    void shortcutsAsStored();
    void recentLinksAsStored_data();
    void recentLinksAsStored();
    void rememberedLinksAreTrimmed();
    void searchEntrySubmits_data();
    void searchEntrySubmits();
    void searchEntryPinsLinksOnly();
    void urlActionsSubmit_data();
    void urlActionsSubmit();
    void urlActionsRecentsAndLabels();
    void screensInAWindow();

private:
    std::unique_ptr<platform::PrefsStore> m_prefs;
    platform::FakeClipboard m_clipboard;
    Opened m_opened;
};

void WidgetQuickScreensTest::shortcutsAsStored_data()
{
    QTest::addColumn<QVariant>("stored"); // null: no value
    QTest::addColumn<QStringList>("expected");
    const QStringList defaults{u"Google|https://google.com"_s, u"YouTube|https://youtube.com"_s, u"Reddit|https://reddit.com"_s,
                               u"Extension Store|corvane://extension-store"_s};
    QTest::addRow("absent") << QVariant() << defaults;
    // Empty text counts as absent and gives the defaults, while the stored empty list in the next
    // row means the user has no shortcuts.
    QTest::addRow("empty text") << QVariant(u""_s) << defaults;
    QTest::addRow("empty list") << QVariant(u"[]"_s) << QStringList();
    // Broken JSON yields no shortcuts at all; it doesn't fall back to the defaults.
    QTest::addRow("undecodable") << QVariant(u"[{"_s) << QStringList();
    QString six = u"["_s;
    for (int i = 1; i <= 6; ++i)
        six += u"{\"label\":\" S%1 \",\"url\":\"https://s%1.test\",\"iconKey\":\"x\"},"_s.arg(i);
    // Removes the comma after the last element, which would make the array invalid JSON.
    six.chop(1);
    six += u']';
    // Six are stored and the first four are returned, with the blanks around the labels trimmed.
    QTest::addRow("six complete") << QVariant(six)
                                  << QStringList{u"S1|https://s1.test"_s, u"S2|https://s2.test"_s, u"S3|https://s3.test"_s, u"S4|https://s4.test"_s};
    // The list is cut to four before incomplete entries are dropped: A, blank, C and D without a
    // url leave A and C, and E in fifth place is not pulled up.
    QTest::addRow("blank label among the first four, later ones do not fill in")
        << QVariant(u"[{\"label\":\"A\",\"url\":\"a\"},{\"label\":\"  \",\"url\":\"b\"},{\"label\":\"C\",\"url\":\"c\"},"
                    "{\"label\":\"D\"},{\"label\":\"E\",\"url\":\"e\"}]"_s)
        << QStringList{u"A|a"_s, u"C|c"_s};
    // A wrongly typed element or member discards the whole list, whereas the missing url in the
    // row above costs just that entry.
    QTest::addRow("an element that is no object") << QVariant(u"[{\"label\":\"A\",\"url\":\"a\"},\"b\"]"_s) << QStringList();
    QTest::addRow("a member that is no text") << QVariant(u"[{\"label\":\"A\",\"url\":5}]"_s) << QStringList();
}

void WidgetQuickScreensTest::shortcutsAsStored()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, expected);
    // A null variant leaves the key unwritten, which keeps "absent" distinct from stored empty
    // text.
    if (!stored.isNull())
        m_prefs->setString(WidgetBridgeService::shortcutsKey, stored.toString());
    QCOMPARE(shortcutTexts(awaitTask(WidgetBridgeService::instance().loadShortcuts())), expected);
}

void WidgetQuickScreensTest::recentLinksAsStored_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("absent") << QString() << QStringList();
    // Here blanks are dropped before the limit of six applies, the reverse of the shortcuts: seven
    // usable links remain and the seventh is cut. Cutting first would have left four.
    QTest::addRow("nine with two blank") << u"[{\"url\":\" https://1.test \"},{\"url\":\"\"},{\"url\":\"https://2.test\"},{\"url\":\" \"},"
                                            "{\"url\":\"https://3.test\"},{\"url\":\"https://4.test\"},{\"url\":\"https://5.test\"},"
                                            "{\"url\":\"https://6.test\"},{\"url\":\"https://7.test\"}]"_s
                                         << QStringList{u"https://1.test"_s, u"https://2.test"_s, u"https://3.test"_s,
                                                        u"https://4.test"_s, u"https://5.test"_s, u"https://6.test"_s};
    QTest::addRow("plain strings") << u"[\"https://1.test\",\"https://2.test\"]"_s << QStringList();
    QTest::addRow("an object without url is left out") << u"[{\"title\":\"x\"},{\"url\":\"https://1.test\"}]"_s << QStringList{u"https://1.test"_s};
    // A url of the wrong type empties the whole result, although the valid link stands before it;
    // a missing url, as in the row above, skips one object.
    QTest::addRow("a url that is no text") << u"[{\"url\":\"https://1.test\"},{\"url\":[]}]"_s << QStringList();
    QTest::addRow("no array") << u"{\"url\":\"https://1.test\"}"_s << QStringList();
}

void WidgetQuickScreensTest::recentLinksAsStored()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, expected);
    if (!stored.isEmpty())
        m_prefs->setString(WidgetBridgeService::recentSitesKey, stored);
    QCOMPARE(awaitTask(WidgetBridgeService::instance().loadRecentUrls()), expected);
}

void WidgetQuickScreensTest::rememberedLinksAreTrimmed()
{
    WidgetBridgeService &bridge = WidgetBridgeService::instance();
    // Trimming covers the line break as well as the blanks.
    awaitTask(bridge.rememberPlayUrl(u"  https://m.test/a.mp4 \n"_s));
    QCOMPARE(m_prefs->getString(WidgetBridgeService::lastPlayUrlKey), u"https://m.test/a.mp4"_s);
    QCOMPARE(m_prefs->getString(WidgetBridgeService::lastRecentUrlKey), u"https://m.test/a.mp4"_s);
    // Play and download links share one "recent" value, so the later call replaces it while the
    // play link keeps its own key.
    awaitTask(bridge.rememberDownloadUrl(u" https://d.test/x "_s));
    QCOMPARE(m_prefs->getString(WidgetBridgeService::lastDownloadUrlKey), u"https://d.test/x"_s);
    QCOMPARE(m_prefs->getString(WidgetBridgeService::lastRecentUrlKey), u"https://d.test/x"_s);
    QCOMPARE(m_prefs->getString(WidgetBridgeService::lastPlayUrlKey), u"https://m.test/a.mp4"_s);
    awaitTask(bridge.rememberSearch(u"  cats  "_s));
    QCOMPARE(m_prefs->getString(WidgetBridgeService::lastSearchKey), u"cats"_s);
}

void WidgetQuickScreensTest::searchEntrySubmits_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("lastSearch");
    QTest::addColumn<QString>("lastPlay");
    QTest::addRow("empty") << u"search"_s << QString() << QStringList() << QString() << QString();
    QTest::addRow("blanks only") << u"search"_s << u"   "_s << QStringList() << QString() << QString();
    QTest::addRow("a dot and no space opens as a link") << u"search"_s << u" example.com/page "_s
                                                        << QStringList{u"browser https://example.com/page"_s} << u"example.com/page"_s << QString();
    // The blank decides: the dot in 2.0 alone would have made this a link.
    QTest::addRow("a dot and a space is searched") << u"search"_s << u"best of 2.0 mix"_s
                                                   << QStringList{u"browser https://search.test/?q=best%20of%202.0%20mix"_s}
                                                   << u"best of 2.0 mix"_s << QString();
    // An explicit scheme wins over the blank, so the text is opened unchanged and not searched.
    QTest::addRow("a link with its scheme stays") << u"search"_s << u"http://a b.test"_s << QStringList{u"browser http://a b.test"_s}
                                                  << u"http://a b.test"_s << QString();
    QTest::addRow("play mode takes a single word as a link") << u"playUrl"_s << u"word"_s << QStringList{u"media https://word"_s}
                                                             << QString() << u"https://word"_s;
}

void WidgetQuickScreensTest::searchEntrySubmits()
{
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QFETCH(QStringList, calls);
    QFETCH(QString, lastSearch);
    QFETCH(QString, lastPlay);
    WidgetSearchEntryScreenState state(m_clipboard, recordingServices(m_opened));
    state.setMode(mode);
    state.setText(text);
    // Awaiting the task ensures that the call and the preference writes are done before they are
    // compared.
    awaitTask(state.submitTask());
    QCOMPARE(m_opened.calls, calls);
    QCOMPARE(m_prefs->getString(WidgetBridgeService::lastSearchKey).value_or(QString()), lastSearch);
    QCOMPARE(m_prefs->getString(WidgetBridgeService::lastPlayUrlKey).value_or(QString()), lastPlay);
}

void WidgetQuickScreensTest::searchEntryPinsLinksOnly()
{
    WidgetSearchEntryScreenState state(m_clipboard, recordingServices(m_opened));
    // Without this wait the first load could read the list stored further down, and the later size
    // of 1 would not show that pinning reloads the chips.
    QTRY_COMPARE(state.shortcuts().size(), 4); // the defaults, loaded as the screen is made
    QSignalSpy messages(&state, &WidgetSearchEntryScreenState::messageRequested);

    state.setText(u"not a link"_s);
    // Text that is no link is refused silently: no pin and no message.
    awaitTask(state.saveCurrentAsShortcutTask());
    QVERIFY(m_opened.pinned.isEmpty());
    QCOMPARE(messages.size(), 0);

    // What the start page stores is what the chips show after the pin.
    m_prefs->setString(WidgetBridgeService::shortcutsKey, u"[{\"label\":\"example.com\",\"url\":\"https://www.example.com/a\"}]"_s);
    state.setText(u" www.example.com/a "_s);
    awaitTask(state.saveCurrentAsShortcutTask());
    QCOMPARE(m_opened.pinned, (QList<std::pair<QString, QString>>{{u"example.com"_s, u"https://www.example.com/a"_s}}));
    QVERIFY(!state.saving());
    QCOMPARE(state.shortcuts().size(), 1);
    QCOMPARE(messages.size(), 1);
    // The signal carries a string key and not the translated text; the count of 1 also shows that
    // the refused pin sent nothing.
    QCOMPARE(messages.first().first().toString(), u"widget_shortcut_added_toast"_s);

    // A host-less link gets the fixed label.
    state.setText(u"https://"_s);
    awaitTask(state.saveCurrentAsShortcutTask());
    QCOMPARE(m_opened.pinned.last().first, u"Shortcut"_s);

    // Paste takes the clipboard trimmed; an empty clipboard empties the field.
    m_clipboard.setText(u"  https://p.test/x  "_s);
    state.paste();
    QCOMPARE(state.text(), u"https://p.test/x"_s);
    m_clipboard.setText(QString());
    state.paste();
    QCOMPARE(state.text(), QString());

    // A chip opens its address exactly as stored.
    state.openShortcut(u"corvane://extension-store"_s);
    // Compared without waiting, so the service has to be called before openShortcut returns. The
    // single entry also shows that pinning and pasting opened nothing.
    QCOMPARE(m_opened.calls, QStringList{u"browser corvane://extension-store"_s});
}

void WidgetQuickScreensTest::urlActionsSubmit_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("stored"); // search | play | download | recent
    QTest::addRow("blank does nothing") << u"download"_s << u"  "_s << QStringList() << QStringList{u""_s, u""_s, u""_s, u""_s};
    // The completed link is stored twice, as the last download and as the recent link.
    QTest::addRow("download takes a single word as a link")
        << u"download"_s << u"word"_s << QStringList{u"download https://word"_s}
        << QStringList{u""_s, u""_s, u"https://word"_s, u"https://word"_s};
    QTest::addRow("play opens the player") << u"play"_s << u"https://m.test/a.mp4"_s << QStringList{u"media https://m.test/a.mp4"_s}
                                           << QStringList{u""_s, u"https://m.test/a.mp4"_s, u""_s, u"https://m.test/a.mp4"_s};
    // A link opened in browser mode is remembered as recent only; the search entry screen would
    // store it as the last search.
    QTest::addRow("browser opens a link") << u"browser"_s << u"news.test"_s << QStringList{u"browser https://news.test"_s}
                                          << QStringList{u""_s, u""_s, u""_s, u"https://news.test"_s};
    // Words without a dot go to the search address, and the recent link stays empty because no
    // link was opened.
    QTest::addRow("browser searches words, not a recent link")
        << u"browser"_s << u"two words"_s << QStringList{u"browser https://search.test/?q=two%20words"_s}
        << QStringList{u"two words"_s, u""_s, u""_s, u""_s};
}

void WidgetQuickScreensTest::urlActionsSubmit()
{
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, stored);
    WidgetUrlActionsScreenState state(m_clipboard, recordingServices(m_opened));
    state.setMode(mode);
    state.setText(text);
    // The button follows the same rule as submitting: blanks alone don't count as text.
    QCOMPARE(state.canSubmit(), !text.trimmed().isEmpty());
    awaitTask(state.submitTask());
    QCOMPARE(m_opened.calls, calls);
    // The order must match the "stored" column: search, play, download, recent.
    const QStringList keys{WidgetBridgeService::lastSearchKey, WidgetBridgeService::lastPlayUrlKey,
                           WidgetBridgeService::lastDownloadUrlKey, WidgetBridgeService::lastRecentUrlKey};
    QStringList found;
    for (const QString &key : keys)
        found << m_prefs->getString(key).value_or(QString());
    QCOMPARE(found, stored);
}

void WidgetQuickScreensTest::urlActionsRecentsAndLabels()
{
    QCOMPARE(WidgetLinks::chipLabel(u"https://www.example.com/a"_s), u"example.com"_s);
    QCOMPARE(WidgetLinks::chipLabel(u"https://m.www.site.test/"_s), u"m.site.test"_s);
    // A link without a host gives an empty label, while text that can't be parsed comes back as it
    // is.
    QCOMPARE(WidgetLinks::chipLabel(u"mailto:someone"_s), QString());     // no host
    QCOMPARE(WidgetLinks::chipLabel(u"http://[bad"_s), u"http://[bad"_s); // no link at all

    QString six = u"["_s;
    for (int i = 1; i <= 6; ++i)
        six += u"{\"url\":\"https://www.r%1.test/p\"},"_s.arg(i);
    six.chop(1);
    m_prefs->setString(WidgetBridgeService::recentSitesKey, six + u']');
    WidgetUrlActionsScreenState state(m_clipboard, recordingServices(m_opened));
    state.setMode(u"play"_s);
    // Loading is asynchronous, and the screen shows four of the six stored links, fewer than the
    // service itself returns.
    QTRY_COMPARE(state.recents().size(), 4);
    QCOMPARE(state.recents().first().toMap().value(u"label"_s).toString(), u"r1.test"_s);

    // A recent link fills the field and opens in the screen's mode.
    state.openRecent(u"https://www.r2.test/p"_s);
    QCOMPARE(state.text(), u"https://www.r2.test/p"_s);
    // The field is filled at once, but opening runs as a task, hence the wait.
    QTRY_COMPARE(m_opened.calls, QStringList{u"media https://www.r2.test/p"_s});

    // Pins are for links in browser mode only.
    QSignalSpy messages(&state, &WidgetUrlActionsScreenState::messageRequested);
    // The field still holds a valid link, so play mode alone is the reason for this refusal; in
    // the next attempt the mode fits and the text is what fails.
    awaitTask(state.saveCurrentAsShortcutTask());
    QVERIFY(m_opened.pinned.isEmpty());
    state.setMode(u"browser"_s);
    state.setText(u"plain words"_s);
    awaitTask(state.saveCurrentAsShortcutTask());
    QVERIFY(m_opened.pinned.isEmpty());
    QCOMPARE(messages.size(), 0);
    state.setText(u"www.pin.test"_s);
    awaitTask(state.saveCurrentAsShortcutTask());
    QCOMPARE(m_opened.pinned, (QList<std::pair<QString, QString>>{{u"pin.test"_s, u"https://www.pin.test"_s}}));
    QCOMPARE(messages.size(), 1);
    // This screen announces a pin with a different key from the search entry screen.
    QCOMPARE(messages.first().first().toString(), u"widget_shortcut_pinned_toast"_s);
}

void WidgetQuickScreensTest::screensInAWindow()
{
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    // The screens QML makes paste from their engine's clipboard and open through its services.
    testsupport::attachQuietDesktop(engine, {.clipboard = &m_clipboard});
    uikit::attachTable(engine, recordingServices(m_opened));
    QQuickWindow window;
    QQmlComponent component(&engine);
    // A small stack hosts the pages. Immediate skips the transitions, so after push or pop the
    // change is complete and the test need not wait for an animation.
    component.setData("import QtQuick\nimport QtQuick.Controls\nStackView { width: 640; height: 700\n  initialItem: Item {}\n"
                      "  function open(page, properties) { return push(page, properties, StackView.Immediate) }\n"
                      "  function back() { pop(StackView.Immediate) }\n}\n",
                      QUrl(u"qrc:/test/Stack.qml"_s));
    // Declared after engine, window and component, so it is destroyed before them.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    // The root is a plain item; without a parent in the window it would be neither shown nor given
    // keys.
    qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
    window.resize(640, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Pushes a page with its mode as an initial property and returns it, or null when the push
    // gave no object.
    const auto open = [&](const char *view, const QString &mode) {
        QVariant pushed;
        const QVariantMap properties{{u"mode"_s, mode}};
        // Functions written in QML take and return QVariant through invokeMethod, so the URL and
        // the map are wrapped.
        QMetaObject::invokeMethod(root.get(), "open", Q_RETURN_ARG(QVariant, pushed),
                                  Q_ARG(QVariant, QVariant(QUrl(u"qrc:/Corvane/Desktop/qml/"_s + QLatin1StringView(view)))),
                                  Q_ARG(QVariant, QVariant(properties)));
        return pushed.value<QObject *>();
    };
    // Searches anew on each call, because pages and chips come and go during the test.
    const auto item = [&](const QString &name) { return findItem(window.contentItem(), name); };

    // Search entry: four default chips, the pin button, and Enter in the field opens the search.
    QObject *entry = open("WidgetSearchEntryScreen.qml", u"search"_s);
    QVERIFY(entry);
    // Chips are numbered from 0, so number 3 is the last of the four defaults; they appear once
    // the list has loaded.
    QTRY_VERIFY(item(u"shortcutChip_3"_s));
    QVERIFY(item(u"pinButton"_s)->isVisible());
    QQuickItem *field = item(u"entryField"_s);
    // The field must have focus first, or the typed keys would go elsewhere.
    QTRY_VERIFY(field->hasActiveFocus());
    typeInto(&window, "corvane test");
    QTest::keyClick(&window, Qt::Key_Return);
    QTRY_COMPARE(m_opened.calls, QStringList{u"browser https://search.test/?q=corvane%20test"_s});
    // Both screens have an item named pinButton, so the first page leaves the stack before the
    // second is searched by name.
    QMetaObject::invokeMethod(root.get(), "back");

    // Link actions in download mode: a dimmed button until there is text, the platform strip, no pin.
    m_opened = Opened{};
    open("WidgetUrlActionsScreen.qml", u"download"_s);
    QTRY_VERIFY(item(u"linkField"_s) && item(u"linkField"_s)->hasActiveFocus());
    QQuickItem *primary = item(u"primaryAction"_s);
    QVERIFY(!primary->isEnabled());
    QVERIFY(item(u"platformStrip"_s)->isVisible());
    // The pin button is still found in download mode, but hidden, so a missing item and an
    // invisible one are different cases here.
    QVERIFY(!item(u"pinButton"_s)->isVisible());
    // No list of recent sites is stored in this test, so the placeholder takes its place.
    QVERIFY(item(u"emptyRecents"_s)->isVisible());
    typeInto(&window, "clip.test/v");
    QTRY_VERIFY(primary->isEnabled());
    testsupport::click(&window, primary);
    QTRY_COMPARE(m_opened.calls, QStringList{u"download https://clip.test/v"_s});
    // Pasting replaces the whole text of the field and trims it, as the state object does when
    // tested alone.
    m_clipboard.setText(u"  https://paste.test/w  "_s);
    testsupport::click(&window, item(u"pasteButton"_s));
    QTRY_COMPARE(item(u"linkField"_s)->property("text").toString(), u"https://paste.test/w"_s);
}

// Windows, focus and key events need the full application object, not just an event loop.
QTEST_MAIN(WidgetQuickScreensTest)
#include "widgetquickscreenstest.moc"
