#include "downloadsui/install.h"
#include "downloadsui/linkstorageservice.h"
#include "downloadsui/onlinevideoplaylistservice.h"
#include "downloadsui/onlinevideoplaylistspagestate.h"
#include "i18n/applocale.h"
#include "navigation/browsersession.h"
#include "platform/appnavigator.h"
#include "platform/paths.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "settings/browserprefs.h"
#include "settings/neighbours.h"
#include "i18n/mediastrings.h"
#include "storage/gallerymodel.h"
#include "storage/keptprivatetabs.h"
#include "storage/lockedfoldercontroller.h"
#include "storage/privatevaultstore.h"
#include "storage/storageservice.h"
#include "storage/screens.h"
#include "support/awaittask.h"
#include "support/logcapture.h"
#include "support/quickitems.h"
#include "support/quietviews.h"
#include "support/testsupport.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>


using namespace corvane;
using namespace Qt::StringLiterals;
using downloadsui::OnlineVideoPlaylistService;
using Screen = settings::NeighbourScreens::Screen;

namespace {

// The app navigator's stack, as the root element carries out its requests.
const QByteArray kNavigator = R"(
import QtQuick
import QtQuick.Controls
import Corvane.Platform
StackView {
    id: nav
    initialItem: Item {}
    Connections {
        target: AppNavigator
        function onPushRequested(page, properties) { AppNavigator.reportPushed(nav.push(page, properties)) }
        function onPopRequested() { if (nav.depth > 1) nav.pop() }
        function onPopToRootRequested() { nav.pop(null) }
    }
}
)";

// One kept private tab behind the locked folder, as the browser would keep it.
class OneKeptTab : public storage::KeptPrivateTabs {
public:
    QCoro::Task<platform::Status> load() override { co_return platform::Status(); }
    QList<Tab> tabs() const override { return m_tabs; }
    std::optional<Tab> takeForReopen(const QString &url) override
    {
        for (qsizetype i = 0; i < m_tabs.size(); ++i)
            if (m_tabs.at(i).url == url)
                return m_tabs.takeAt(i);
        return std::nullopt;
    }

private:
    QList<Tab> m_tabs{{u"https://kept.test/"_s, u"Kept page"_s}};
};

QJsonObject bookmark(const QString &url, const QString &title, const QString &added)
{
    return {{u"url"_s, url}, {u"title"_s, title}, {u"added"_s, added}};
}

// The locked folder's services over a scratch folder and a keychain of their own: the stores the
// engine's gallery and locked folder show, the folders and the PIN gate the instances the pages
// find until they go.
struct LockedFolderServices {
    LockedFolderServices(const QString &scratch, platform::PrefsStore &prefs, QQmlEngine &engine)
        : paths(testsupport::makeScratchDir(scratch))
        , files(paths, prefs)
        , gate(prefs, secrets)
        , vault(paths, prefs, secrets, gate, files)
    {
        platform::Paths::setInstance(&paths);
        storage::attachStores(engine, {.storage = files, .vault = vault});
    }
    ~LockedFolderServices()
    {
        platform::Paths::setInstance(nullptr);
    }
    platform::Paths paths;
    platform::FakeSecureStore secrets;
    storage::StorageService files;
    platform::PinGate gate;
    storage::PrivateVaultStore vault;
};

} // namespace

// The screens that open on the app's navigator: the video playlists and the bookmark picker, with
// the openers the running program has for them (the settings' screens, the saved-links screen).
class NavigatorScreensQmlTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void playlistsScreen();
    void playlistsScreenEmptyAndFromTheSettings();
    void pickerFromTheSavedLinks();
    void pickerFromTheSettingsStoresAnEmptyChoice();
    void playlistsFromTheGallery();
    void galleryFileMenuShowsItsEntriesWhole();
    void galleryMoveSetsUpAPinFirst();
    void lockedFolderTakesItsPinWithEnter();
    void lockedFolderSaysAWrongPin();

private:
    QQuickItem *top() const { return m_stack->property("currentItem").value<QQuickItem *>(); }
    int depth() const { return m_stack->property("depth").toInt(); }
    QQuickItem *find(const QString &name) const
    {
        return testsupport::findItem(m_window->contentItem(), name, [](QQuickItem *i) { return i->isVisible(); });
    }
    // The stack takes no input while a page slides in or out.
    bool settled() const
    {
        return QTest::qWaitFor([this] { return !m_stack->property("busy").toBool(); });
    }
    bool click(const QString &name)
    {
        QQuickItem *item = find(name);
        if (!settled())
            return false;
        if (!item)
            return false;
        testsupport::click(m_window.get(), item);
        return true;
    }
    // A named item inside another named one.
    bool clickIn(const QString &outer, const QString &name)
    {
        QQuickItem *item = testsupport::findItem(find(outer), name);
        if (!item || !settled())
            return false;
        testsupport::click(m_window.get(), item);
        return true;
    }
    QString text(const QString &name) const { return find(name) ? find(name)->property("text").toString() : QString(); }

    std::unique_ptr<platform::PrefsStore> m_prefs;
    // The playlists the screens this engine makes show, over the case's preferences.
    std::unique_ptr<OnlineVideoPlaylistService> m_playlists;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_stack;
};

void NavigatorScreensQmlTest::initTestCase()
{
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s));
}

void NavigatorScreensQmlTest::init()
{
    QTest::failOnWarning(QRegularExpression(u"qml|QML"_s));
    testsupport::failOnComponentWarnings();
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    settings::BrowserPrefs::instance().initialize();
    m_playlists = std::make_unique<OnlineVideoPlaylistService>(m_prefs.get());
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(u"qrc:/"_s);
    testsupport::attachQuietViews(*m_engine);
    downloadsui::attachVideoPlaylists(*m_engine, {.playlists = *m_playlists});
    QQmlComponent component(m_engine.get());
    component.setData(kNavigator, QUrl(u"qrc:/navigator.qml"_s));
    m_stack.reset(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(m_stack, qPrintable(component.errorString()));
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(420, 760);
    m_stack->setParentItem(m_window->contentItem());
    m_stack->setSize(m_window->size());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void NavigatorScreensQmlTest::cleanup()
{
    m_stack.reset();
    m_window.reset();
    m_engine.reset();
    m_playlists.reset();
    settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::IncludeBookmarksInSavedLinks, false);
    settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::SavedLinksBookmarkUrls, QStringList{});
    platform::PrefsStore::setInstance(nullptr);
    m_prefs.reset();
}

// Cards with their counts, an entry removed at once, a delete only after "Delete", and links:
// an https one leaves for the browser, an FTP one opens nothing.
void NavigatorScreensQmlTest::playlistsScreen()
{
    OnlineVideoPlaylistService &store = *m_playlists;
    const QString empty = *store.createPlaylist(u"Nothing yet"_s);
    const QString films = *store.createPlaylist(u"Films"_s);
    store.addEntry(films, u"ftp://files.test/film.mp4"_s, u""_s, std::nullopt, false);
    store.addEntry(films, u"https://video.test/watch?v=1"_s, u"First film"_s, std::nullopt, true);
    platform::AppNavigator::instance().push(QVariant(QUrl(u"qrc:/Corvane/Downloadsui/qml/OnlineVideoPlaylistsPage.qml"_s)));
    QTRY_COMPARE(depth(), 2);
    auto *state = top()->property("pageState").value<downloadsui::OnlineVideoPlaylistsPageState *>();
    QVERIFY(state);
    QTRY_VERIFY(!state->isLoading());
    QTRY_VERIFY(find(u"playlistCard_1"_s));
    QCOMPARE(testsupport::findItem(find(u"playlistCard_0"_s), u"countText"_s)->property("text").toString(), u"2 videos"_s);
    QCOMPARE(testsupport::findItem(find(u"playlistCard_1"_s), u"countText"_s)->property("text").toString(), u"0 videos"_s);

    // Expanded: the entries newest first, the title or else the address.
    QVERIFY(clickIn(u"playlistCard_1"_s, u"playlistTile"_s));
    QTRY_VERIFY(find(u"emptyPlaylist"_s));
    QVERIFY(clickIn(u"playlistCard_0"_s, u"playlistTile"_s));
    QTRY_VERIFY(find(u"entryRow_1"_s));
    QVERIFY(testsupport::findText(find(u"entryRow_0"_s), u"First film"_s));
    QVERIFY(testsupport::findText(find(u"entryRow_1"_s), u"ftp://files.test/film.mp4"_s));

    // The FTP link opens nothing and the screen stays.
    QList<navigation::BrowserSession::PageRequest> asked = navigation::BrowserSession::instance().attachNavigator();
    navigation::BrowserSession::instance().detachNavigator();
    QVERIFY(click(u"entryRow_1"_s));
    QTest::qWait(0); // one turn of the event loop: the click has been handled and opened nothing
    QCOMPARE(depth(), 2);
    QVERIFY(navigation::BrowserSession::instance().attachNavigator().isEmpty());
    navigation::BrowserSession::instance().detachNavigator();

    // The remove button: at once, without a question.
    QVERIFY(click(u"removeEntryButton"_s));
    QTRY_COMPARE(store.playlists().first().entries.size(), 1);
    QCOMPARE(store.playlists().first().entries.first().url, u"ftp://files.test/film.mp4"_s);
    store.addEntry(films, u"https://video.test/watch?v=1"_s, u"First film"_s, std::nullopt, true);
    QTRY_VERIFY(find(u"entryRow_1"_s));

    // Delete: "Cancel" keeps the playlist, "Delete" removes it.
    QObject *dialog = top()->property("deleteDialog").value<QObject *>();
    QVERIFY(clickIn(u"playlistCard_1"_s, u"deletePlaylistButton"_s));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(text(u"deleteMessage"_s), u"\u201CNothing yet\u201D and its saved videos will be removed."_s);
    // The question follows the app's language while it is open, with the name in that language's quotation marks.
    {
        const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
        i18n::AppLocaleSource::instance().setLocaleTag(u"de"_s);
        QTRY_COMPARE(text(u"deleteMessage"_s), u"\u201ENothing yet\u201C und die darin gespeicherten Videos werden entfernt."_s);
        i18n::AppLocaleSource::instance().setLocaleTag(u"ar"_s);
        QTRY_COMPARE(text(u"deleteMessage"_s), u"\u0633\u062A\u064F\u0632\u0627\u0644 \u00ABNothing yet\u00BB \u0648\u0645\u0642\u0627\u0637\u0639 \u0627\u0644\u0641\u064A\u062F\u064A\u0648 \u0627\u0644\u0645\u062D\u0641\u0648\u0638\u0629 \u0641\u064A\u0647\u0627."_s);
    }
    QTRY_COMPARE(text(u"deleteMessage"_s), u"\u201CNothing yet\u201D and its saved videos will be removed."_s);
    QVERIFY(click(u"cancelDelete"_s));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(store.playlists().size(), 2);
    QVERIFY(clickIn(u"playlistCard_1"_s, u"deletePlaylistButton"_s));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QVERIFY(click(u"confirmDelete"_s));
    QTRY_COMPARE(store.playlists().size(), 1);
    QCOMPARE(store.playlists().first().id, films);
    QTRY_VERIFY(!find(u"playlistCard_1"_s));
    // The dialog has gone (its closing may still be drawn a moment after the delete).
    QTRY_VERIFY(!dialog->property("visible").toBool());
    Q_UNUSED(empty);

    // The https link: every screen above the start closes and the browser is asked for it.
    QVERIFY(click(u"entryRow_0"_s));
    QTRY_COMPARE(depth(), 1);
    asked = navigation::BrowserSession::instance().attachNavigator();
    navigation::BrowserSession::instance().detachNavigator();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().url, u"https://video.test/watch?v=1"_s);
    QVERIFY(!asked.first().isPrivate);
}

// The settings' video-options row opens the screen on the navigator; with no playlists it shows
// its empty state, and its back button closes it and ends the settings' wait.
void NavigatorScreensQmlTest::playlistsScreenEmptyAndFromTheSettings()
{
    // The settings open this module's screens through what it serves.
    settings::NeighbourScreens &screens = downloadsui::settingsScreens();
    auto opened = screens.open(Screen::OnlineVideoPlaylists);
    QTRY_COMPARE(depth(), 2);
    QCOMPARE(top()->objectName(), u"onlineVideoPlaylistsPage"_s);
    QTRY_VERIFY(find(u"emptyState"_s));
    QVERIFY(testsupport::findText(find(u"emptyState"_s), u"No playlists yet"_s));
    QVERIFY(click(u"backButton"_s));
    QTRY_COMPARE(depth(), 1);
    testsupport::awaitTask(std::move(opened));
}

// The saved-links screen's bookmarks button opens the picker over it: the count includes a chosen
// URL whose bookmark has gone, only present ones are ticked, a tap changes the choice, Save stores
// it (the vanished URL kept) and the saved-links list reloads with the new choice.
void NavigatorScreensQmlTest::pickerFromTheSavedLinks()
{
    m_prefs->setString(u"bookmarks"_s, QString::fromUtf8(QJsonDocument(QJsonArray{
                                                                           bookmark(u" https://www.news.test/a "_s, u""_s, u"2024-01-01T10:00:00"_s),
                                                                           bookmark(u"https://b.test/"_s, u"Bee"_s, u"2024-02-01T10:00:00"_s),
                                                                           bookmark(u"ftp://files.test/"_s, u"Files"_s, u"2024-03-01T10:00:00"_s),
                                                                       })
                                                             .toJson()));
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.set(settings::BrowserPrefs::Setting::SavedLinksBookmarkUrls,
              QStringList{u"https://www.news.test/a"_s, u"https://gone.test/"_s});
    prefs.set(settings::BrowserPrefs::Setting::IncludeBookmarksInSavedLinks, true);
    platform::AppNavigator::instance().push(QVariant(QUrl(u"qrc:/Corvane/Downloadsui/qml/LinkStoragePage.qml"_s)));
    QTRY_COMPARE(depth(), 2);
    QObject *links = top()->property("pageState").value<QObject *>();
    QTRY_COMPARE(links->property("itemCount").toInt(), 1);

    QVERIFY(click(u"bookmarksButton"_s));
    QTRY_COMPARE(depth(), 3);
    QCOMPARE(top()->objectName(), u"savedLinksBookmarkPickerPage"_s);
    QTRY_VERIFY(find(u"bookmarkRow_1"_s));
    QVERIFY(!find(u"bookmarkRow_2"_s)); // the FTP bookmark is not offered
    QCOMPARE(text(u"selectedCount"_s), u"2 selected"_s);
    // Newest first; the untitled one is named by its host without "www.".
    QVERIFY(testsupport::findText(find(u"bookmarkRow_0"_s), u"Bee"_s));
    QVERIFY(testsupport::findText(find(u"bookmarkRow_1"_s), u"news.test"_s));
    QVERIFY(!testsupport::findItem(find(u"bookmarkRow_0"_s), u"tick"_s)->property("checked").toBool());
    QVERIFY(testsupport::findItem(find(u"bookmarkRow_1"_s), u"tick"_s)->property("checked").toBool());

    QVERIFY(click(u"bookmarkRow_0"_s));
    QTRY_COMPARE(text(u"selectedCount"_s), u"3 selected"_s);
    QVERIFY(clickIn(u"bookmarkRow_1"_s, u"tick"_s));
    QTRY_COMPARE(text(u"selectedCount"_s), u"2 selected"_s);
    QVERIFY(click(u"saveButton"_s));
    QTRY_COMPARE(depth(), 2);
    QCOMPARE(prefs.savedLinksBookmarkUrls(), (QStringList{u"https://gone.test/"_s, u"https://b.test/"_s}));
    QTRY_COMPARE(links->property("itemCount").toInt(), 1);
    QTRY_VERIFY(testsupport::findText(top(), u"Bee"_s));

    // Leaving by the back button drops what was ticked.
    QVERIFY(click(u"bookmarksButton"_s));
    QTRY_COMPARE(depth(), 3);
    QTRY_VERIFY(find(u"bookmarkRow_1"_s));
    QVERIFY(click(u"bookmarkRow_1"_s));
    QTRY_COMPARE(text(u"selectedCount"_s), u"3 selected"_s);
    QVERIFY(click(u"backButton"_s));
    QTRY_COMPARE(depth(), 2);
    QCOMPARE(prefs.savedLinksBookmarkUrls(), (QStringList{u"https://gone.test/"_s, u"https://b.test/"_s}));
}

// From the settings' Links and URLs page: unticking the one chosen bookmark and saving stores an
// empty list and answers true; with no bookmarks the empty state shows, and going back answers nothing.
void NavigatorScreensQmlTest::pickerFromTheSettingsStoresAnEmptyChoice()
{
    m_prefs->setString(u"bookmarks"_s, QString::fromUtf8(QJsonDocument(QJsonArray{
                                                                           bookmark(u"https://b.test/"_s, u"Bee"_s, u"2024-02-01T10:00:00"_s)})
                                                             .toJson()));
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.set(settings::BrowserPrefs::Setting::SavedLinksBookmarkUrls, QStringList{u"https://b.test/"_s});
    auto opened = downloadsui::settingsScreens().open(Screen::BookmarkPicker);
    QTRY_COMPARE(depth(), 2);
    QTRY_VERIFY(find(u"bookmarkRow_0"_s));
    QCOMPARE(text(u"selectedCount"_s), u"1 selected"_s);
    QVERIFY(click(u"bookmarkRow_0"_s));
    QTRY_COMPARE(text(u"selectedCount"_s), u"0 selected"_s);
    QVERIFY(click(u"saveButton"_s));
    QTRY_COMPARE(depth(), 1);
    QCOMPARE(testsupport::awaitTask(std::move(opened)), QVariant(true));
    QCOMPARE(prefs.savedLinksBookmarkUrls(), QStringList{});

    m_prefs->remove(u"bookmarks"_s);
    auto again = downloadsui::settingsScreens().open(Screen::BookmarkPicker);
    QTRY_COMPARE(depth(), 2);
    QTRY_VERIFY(find(u"emptyState"_s));
    QVERIFY(testsupport::findText(find(u"emptyState"_s), u"No bookmarks yet"_s));
    QVERIFY(click(u"backButton"_s));
    QTRY_COMPARE(depth(), 1);
    QCOMPARE(testsupport::awaitTask(std::move(again)), QVariant());
}

// The gallery's playlists button, with the route the program installs: the playlists screen opens
// over the gallery, and its back button returns to the gallery.
void NavigatorScreensQmlTest::playlistsFromTheGallery()
{
    LockedFolderServices services(u"navgallery"_s, *m_prefs, *m_engine);
    downloadsui::installVideoPlaylists(*m_playlists, [] {});

    platform::AppNavigator::instance().push(QVariant(QUrl(u"qrc:/Corvane/Storage/qml/GalleryPage.qml"_s)));
    QTRY_COMPARE(depth(), 2);
    QQuickItem *gallery = top();
    // An empty gallery says so in the middle of the grid's place.
    QQuickItem *empty = nullptr;
    QTRY_VERIFY((empty = find(u"galleryEmpty"_s)) != nullptr);
    QQuickItem *grid = find(u"galleryGrid"_s);
    QVERIFY(grid);
    const QPointF middle = empty->mapToScene(QPointF(empty->width() / 2, empty->height() / 2));
    const QPointF gridMiddle = grid->mapToScene(QPointF(grid->width() / 2, grid->height() / 2));
    QVERIFY2(qAbs(middle.x() - gridMiddle.x()) < 2 && qAbs(middle.y() - gridMiddle.y()) < 2,
             qPrintable(u"%1,%2 vs %3,%4"_s.arg(middle.x()).arg(middle.y()).arg(gridMiddle.x()).arg(gridMiddle.y())));
    QQuickItem *button = find(u"onlinePlaylistsButton"_s);
    QVERIFY(button);
    QQmlExpression tooltip(qmlContext(button), button, u"ToolTip.text"_s);
    QCOMPARE(tooltip.evaluate().toString(), u"Online playlists"_s);
    QVERIFY(click(u"onlinePlaylistsButton"_s));
    QTRY_COMPARE(depth(), 3);
    QCOMPARE(top()->objectName(), u"onlineVideoPlaylistsPage"_s);
    QVERIFY(settled());
    QVERIFY(click(u"backButton"_s));
    QTRY_COMPARE(depth(), 2);
    QCOMPARE(top(), gallery);

    platform::AppNavigator::instance().popToRoot();
    QTRY_COMPARE(depth(), 1);
}

// A file's menu in the gallery (a long press on its tile) is as wide as its longest entry, so
// "Move to Locked Folder" is not cut short.
void NavigatorScreensQmlTest::galleryFileMenuShowsItsEntriesWhole()
{
    LockedFolderServices services(u"navgallerymenu"_s, *m_prefs, *m_engine);
    const platform::Paths &paths = services.paths;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(paths.imagesDir() + u"/picture.png"_s));

    platform::AppNavigator::instance().push(QVariant(QUrl(u"qrc:/Corvane/Storage/qml/GalleryPage.qml"_s)));
    QTRY_COMPARE(depth(), 2);
    QVERIFY(settled());
    QQuickItem *tile = nullptr;
    QTRY_VERIFY((tile = find(u"galleryTile"_s)) != nullptr);
    const QPoint centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, centre);
    QQuickItem *entry = nullptr;
    QTRY_VERIFY((entry = find(u"moveToLockedItem"_s)) != nullptr);
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, centre);
    QCOMPARE(entry->property("text").toString(), u"Move to Locked Folder"_s);
    auto *label = entry->property("contentItem").value<QQuickItem *>();
    QVERIFY(label);
    QTRY_VERIFY(entry->width() >= entry->implicitWidth());
    QVERIFY2(!label->property("truncated").toBool(),
             qPrintable(u"entry %1 of %2 px"_s.arg(entry->width()).arg(entry->implicitWidth())));

    platform::AppNavigator::instance().popToRoot();
    QTRY_COMPARE(depth(), 1);
}

// "Move to Locked Folder" before any PIN exists: the gallery says so and asks for one, and once it
// is set the file moves in (it never moved in unprotected).
void NavigatorScreensQmlTest::galleryMoveSetsUpAPinFirst()
{
    LockedFolderServices services(u"navgallerypin"_s, *m_prefs, *m_engine);
    const platform::Paths &paths = services.paths;
    const platform::FakeSecureStore &secrets = services.secrets;
    const storage::PrivateVaultStore &vault = services.vault;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    const QString original = paths.imagesDir() + u"/private.png"_s;
    QVERIFY(picture.save(original));

    platform::AppNavigator::instance().push(QVariant(QUrl(u"qrc:/Corvane/Storage/qml/GalleryPage.qml"_s)));
    QTRY_COMPARE(depth(), 2);
    QVERIFY(settled());
    QQuickItem *tile = nullptr;
    QTRY_VERIFY((tile = find(u"galleryTile"_s)) != nullptr);
    const QPoint centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, centre);
    QQuickItem *entry = nullptr;
    QTRY_VERIFY((entry = find(u"moveToLockedItem"_s)) != nullptr);
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, centre);
    auto *model = top()->findChild<storage::GalleryModel *>();
    QVERIFY(model);
    QSignalSpy said(model, &storage::GalleryModel::message);
    testsupport::click(m_window.get(), entry);
    QQuickItem *first = nullptr;
    QTRY_VERIFY((first = find(u"setupPinField"_s)) != nullptr);
    QVERIFY(QFile::exists(original));
    QVERIFY(vault.lockedFiles().isEmpty());
    QCOMPARE(said.count(), 1);
    QCOMPARE(said.at(0).at(0).toString(), u"Set up a PIN first: nothing moves into the Locked Folder without one"_s);

    const auto type = [this](QQuickItem *field, const char *digits) {
        testsupport::click(m_window.get(), field);
        for (const char c : QByteArrayView(digits))
            QTest::keyClick(m_window.get(), c);
    };
    type(first, "4821");
    QQuickItem *again = find(u"setupPinAgainField"_s);
    QVERIFY(again);
    type(again, "4821");
    QVERIFY(click(u"setupPinSubmit"_s));
    QTRY_VERIFY(!QFile::exists(original));
    QTRY_COMPARE(vault.lockedFiles().size(), 1);
    QCOMPARE(vault.lockedFiles().at(0).originalName, u"private.png"_s);
    QCOMPARE(secrets.entries().value(platform::PinGate::kPinKey), u"4821"_s);
    QTRY_VERIFY(find(u"setupPinField"_s) == nullptr);
    QTRY_COMPARE(said.count(), 2);
    QCOMPARE(said.at(1).at(0).toString(), u"File moved to Locked Folder"_s);

    platform::AppNavigator::instance().popToRoot();
    QTRY_COMPARE(depth(), 1);
}

// The locked folder's PIN fields answer Enter as the button does: a new PIN goes from its first
// field to the confirmation and is set there; a locked folder opens on its PIN and Enter.
void NavigatorScreensQmlTest::lockedFolderTakesItsPinWithEnter()
{
    LockedFolderServices services(u"navlockedpin"_s, *m_prefs, *m_engine);
    const platform::FakeSecureStore &secrets = services.secrets;

    platform::AppNavigator::instance().push(QVariant(QUrl(u"qrc:/Corvane/Storage/qml/LockedFolderPage.qml"_s)));
    QTRY_COMPARE(depth(), 2);
    QVERIFY(settled());
    auto *folder = top()->findChild<storage::LockedFolderController *>();
    QVERIFY(folder);
    using Stage = storage::LockedFolderController::Stage;
    QTRY_COMPARE(folder->stage(), Stage::NeedsPin);
    // The card says what the PIN does and what protects the files.
    QQuickItem *protectedNote = find(u"protectedOnDevice"_s);
    QVERIFY(protectedNote);
    QCOMPARE(protectedNote->property("text").toString(), u"Protected on this device"_s);
    QQuickItem *storageNote = find(u"secureStorageNote"_s);
    QVERIFY(storageNote);
    QCOMPARE(storageNote->property("text").toString(),
             u"PIN and private-tab details are stored in your device security vault. The PIN locks this folder in the "
             "app. The files are protected by your system's keyring, which opens when you sign in to this computer."_s);
    const auto typeAndEnter = [this](const QString &field, const char *digits) {
        QQuickItem *item = find(field);
        if (!item)
            return false;
        testsupport::click(m_window.get(), item);
        if (!item->hasActiveFocus())
            return false;
        for (const char c : QByteArrayView(digits))
            QTest::keyClick(m_window.get(), c);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        return true;
    };
    QVERIFY(typeAndEnter(u"pinField"_s, "4821"));
    // Not set yet: Enter went on to the confirmation.
    QCOMPARE(folder->stage(), Stage::NeedsPin);
    QQuickItem *confirm = find(u"confirmPinField"_s);
    QVERIFY(confirm && confirm->hasActiveFocus());
    for (const char c : QByteArrayView("4821"))
        QTest::keyClick(m_window.get(), c);
    QCOMPARE(confirm->property("text").toString(), u"4821"_s);
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QVERIFY2(QTest::qWaitFor([&] { return folder->stage() == Stage::Unlocked; }), qPrintable(folder->errorText()));

    folder->lock();
    QTRY_COMPARE(folder->stage(), Stage::Locked);
    QVERIFY(typeAndEnter(u"pinField"_s, "4821"));
    QTRY_COMPARE(folder->stage(), Stage::Unlocked);
    QCOMPARE(secrets.entries().value(platform::PinGate::kPinKey), u"4821"_s);

    platform::AppNavigator::instance().popToRoot();
    QTRY_COMPARE(depth(), 1);
}

// A wrong PIN says so in the catalog's words, here German: in the dialog that reopens a kept private
// tab (which stays closed), and on the page after Change PIN with a wrong current PIN. The page's
// own texts are German too.
void NavigatorScreensQmlTest::lockedFolderSaysAWrongPin()
{
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"de"_s));
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s)); });
    LockedFolderServices services(u"navlockedwrong"_s, *m_prefs, *m_engine);
    const platform::FakeSecureStore &secrets = services.secrets;
    QVERIFY(testsupport::awaitTask(services.gate.setUp(u"4821"_s)).ok());
    OneKeptTab kept;
    QStringList reopened;
    uikit::attachTable(*m_engine, storage::LockedFolderNeighbours{.privateTabs = kept, .openPrivateTab = [&reopened](const QString &url) {
                                                                      reopened << url;
                                                                  }});
    const auto restore = qScopeGuard([this] { testsupport::attachQuietViews(*m_engine); });
    const QString wrong = i18n::LockedFolderStrings::get(u"incorrect_pin"_s);
    QCOMPARE(wrong, u"Falsche PIN"_s);

    platform::AppNavigator::instance().push(QVariant(QUrl(u"qrc:/Corvane/Storage/qml/LockedFolderPage.qml"_s)));
    QTRY_COMPARE(depth(), 2);
    QVERIFY(settled());
    auto *folder = top()->findChild<storage::LockedFolderController *>();
    QVERIFY(folder);
    using Stage = storage::LockedFolderController::Stage;
    QTRY_COMPARE(folder->stage(), Stage::Locked);
    const auto type = [this](const QString &field, const char *digits) {
        QQuickItem *item = find(field);
        if (!item)
            return false;
        testsupport::click(m_window.get(), item);
        if (!item->hasActiveFocus())
            return false;
        for (const char c : QByteArrayView(digits))
            QTest::keyClick(m_window.get(), c);
        return true;
    };
    QVERIFY(type(u"pinField"_s, "4821"));
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QTRY_COMPARE(folder->stage(), Stage::Unlocked);
    QCOMPARE(text(u"lockNowButton"_s), u"Jetzt sperren"_s);
    QCOMPARE(text(u"changePinButton"_s), u"PIN ändern"_s);

    // The kept tab asks for the PIN again; a wrong one shows the error in the dialog.
    QTRY_VERIFY(find(u"privateTabRow"_s));
    QVERIFY(click(u"privateTabRow"_s));
    QObject *dialog = top()->findChild<QObject *>(u"privateTabAccess"_s);
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QVERIFY(!find(u"privateTabPinError"_s));
    for (const char c : QByteArrayView("1111"))
        QTest::keyClick(m_window.get(), c);
    QTRY_VERIFY(find(u"privateTabPinError"_s));
    QCOMPARE(text(u"privateTabPinError"_s), wrong);
    QVERIFY(reopened.isEmpty());
    QCOMPARE(text(u"privateTabCancel"_s), i18n::LockedFolderStrings::get(u"cancel"_s));
    QVERIFY(click(u"privateTabCancel"_s));
    QTRY_VERIFY(!dialog->property("visible").toBool());

    // Change PIN with a wrong current PIN: the page says why, and the PIN stays.
    QVERIFY(click(u"changePinButton"_s));
    QObject *change = top()->findChild<QObject *>(u"changePinDialog"_s);
    QTRY_VERIFY(change->property("opened").toBool());
    QCOMPARE(text(u"changePinCancel"_s), u"Abbrechen"_s);
    QVERIFY(type(u"currentPinField"_s, "1111"));
    QVERIFY(type(u"newPinField"_s, "2222"));
    QVERIFY(type(u"newPinAgainField"_s, "2222"));
    QVERIFY(click(u"changePinConfirm"_s));
    QTRY_VERIFY(find(u"vaultError"_s));
    QCOMPARE(text(u"vaultError"_s), wrong);
    QCOMPARE(secrets.entries().value(platform::PinGate::kPinKey), u"4821"_s);

    platform::AppNavigator::instance().popToRoot();
    QTRY_COMPARE(depth(), 1);
}

QTEST_MAIN(NavigatorScreensQmlTest)
#include "navigatorscreensqmltest.moc"
