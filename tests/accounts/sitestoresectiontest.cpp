#include "accounts/sitestoresectionstate.h"
#include "accounts/views.h"
#include "accounts/sitestoreservice.h"
#include "i18n/applocale.h"
#include "navigation/faviconservice.h"
#include "uikit/platformglyphs.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "support/fakedesktop.h"
#include "support/programsiteicons.h"
#include "support/quickitems.h"
#include "support/scriptedhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QStyleHints>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QFontMetricsF>
#include <QTest>

#include <QCoroTask>


using namespace corvane;
using accounts::SiteStoreSectionState;
using accounts::SiteStoreService;
using testsupport::click;
using testsupport::findItem;
using namespace Qt::StringLiterals;

namespace {

// A store of its own over a preferences store of its own, for the states and the views' engine.
struct Store {
    platform::PrefsStore prefs;
    SiteStoreService service{&prefs};
    void put(const char *json)
    {
        prefs.setString(SiteStoreService::storeKey, QString::fromUtf8(QByteArray(json).replace('\'', '"')));
        service.reload();
    }
    QStringList urls(int category = 0) const
    {
        QStringList out;
        for (const accounts::SiteStoreEntry &site : service.categories().value(category).sites)
            out.append(site.url);
        return out;
    }
};

QVariantMap category(const SiteStoreSectionState &state, int index)
{
    return state.categories().value(index).toMap();
}

void typeText(QQuickWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// One frame drawn: the rows placed by their column (positioners lay out at the frame's polish).
void settle(QQuickWindow *window)
{
    QVERIFY(testsupport::waitForFrame(window));
}

bool opened(QObject *popup) { return popup && popup->property("opened").toBool(); }
// Closed and done with its exit transition (a modal pop-up takes the clicks until then).
bool gone(QObject *popup) { return popup && !popup->property("visible").toBool(); }

} // namespace

// The site store section: which sites it shows and accepts, what it opens, and the section itself
// under the test display.
class SiteStoreSectionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void homeScreenHosts_data();
    void homeScreenHosts();
    void homeScreenSitesAreHiddenAndRefused();
    void promptAnswersAndRemovalText();
    void onlyWebAddressesOpen_data();
    void onlyWebAddressesOpen();
    void sectionInAWindow();

private:
    testsupport::ScriptedHttpServer m_autocomplete;
};

void SiteStoreSectionTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s));
    uikit::PlatformGlyphs::loadFonts();
    QVERIFY(m_autocomplete.listen());
    m_autocomplete.serve("/ac/", testsupport::ScriptedResponse::ok("[]", "application/json"));
    platform::ServiceHosts::instance().setBaseUrl(u"suggest.duckduckgo"_s, m_autocomplete.url("/"));
    // The favicons of the tiles stay on loopback too (nothing answers there).
    platform::ServiceHosts::instance().setBaseUrl(navigation::FaviconCacheService::testSiteService(), m_autocomplete.url("/"));
}

void SiteStoreSectionTest::homeScreenHosts_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("homeScreen");
    for (const char *host : {"youtube.com", "instagram.com", "tiktok.com", "facebook.com", "x.com", "twitter.com",
                             "pinterest.com", "snapchat.com", "threads.net", "google.com", "reddit.com"})
        QTest::addRow("%s", host) << QString::fromLatin1(host) << true;
    QTest::addRow("upper case") << u"YouTube.COM"_s << true;
    QTest::addRow("mobile subdomain") << u"m.youtube.com"_s << false;
    QTest::addRow("www kept") << u"www.reddit.com"_s << false;
    QTest::addRow("another Google host") << u"mail.google.com"_s << false;
    QTest::addRow("ends like x.com") << u"box.com"_s << false;
    QTest::addRow("any other site") << u"example.com"_s << false;
}

void SiteStoreSectionTest::homeScreenHosts()
{
    QFETCH(QString, host);
    QFETCH(bool, homeScreen);
    QCOMPARE(accounts::isMainNavHost(host), homeScreen);
}

// The home-screen services' sites stay in the store but are neither shown nor counted; choosing one
// shows the message and adds nothing, while a mobile subdomain is accepted.
void SiteStoreSectionTest::homeScreenSitesAreHiddenAndRefused()
{
    Store store;
    store.put("[{'id':'cat_1','name':'Video','sites':[{'url':'https://www.youtube.com/','title':''},"
              "{'url':'reddit.com','title':'Reddit'}]}]");
    SiteStoreSectionState state(store.service);
    QSignalSpy messages(&state, &SiteStoreSectionState::messageRequested);
    state.show();
    QCOMPARE(category(state, 0).value(u"count"_s).toInt(), 0);
    QVERIFY(category(state, 0).value(u"sites"_s).toList().isEmpty());

    state.addSiteTo(u"cat_1"_s);
    state.acceptPick(u"https://youtube.com"_s, u"youtube.com"_s);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.first().first().toString(), u"That site is already on your home screen"_s);
    QCOMPARE(store.urls().size(), 2);

    state.acceptPick(u"https://m.youtube.com"_s, u"m.youtube.com"_s);
    QTRY_COMPARE(category(state, 0).value(u"count"_s).toInt(), 1);
    const QVariantMap tile = category(state, 0).value(u"sites"_s).toList().first().toMap();
    QCOMPARE(tile.value(u"url"_s).toString(), u"https://m.youtube.com"_s);
    QCOMPARE(tile.value(u"label"_s).toString(), u"m.youtube.com"_s);
    // The same site again: no change and no message.
    state.acceptPick(u"https://m.youtube.com"_s, u"m.youtube.com"_s);
    QCoreApplication::processEvents();
    QCOMPARE(store.urls().size(), 3);
    QCOMPARE(messages.count(), 1);

    // Once the section is gone, a refused pick shows nothing.
    state.hide();
    state.acceptPick(u"https://x.com"_s, u"x.com"_s);
    QCOMPARE(messages.count(), 1);
}

void SiteStoreSectionTest::promptAnswersAndRemovalText()
{
    Store store;
    SiteStoreSectionState state(store.service);
    state.show();
    state.addCategory(u"   "_s);
    QCoreApplication::processEvents();
    QVERIFY(store.service.isEmpty());
    state.addCategory(u"  Work  "_s);
    QTRY_COMPARE(state.categories().size(), 1);
    const QString id = category(state, 0).value(u"id"_s).toString();
    QCOMPARE(category(state, 0).value(u"name"_s).toString(), u"Work"_s);
    state.renameCategory(id, u"  "_s);
    state.renameCategory(id, u" Reading "_s);
    QTRY_COMPARE(category(state, 0).value(u"name"_s).toString(), u"Reading"_s);
    state.removeCategory(id);
    QTRY_VERIFY(state.empty());

    QCOMPARE(SiteStoreSectionState::removeConfirmText(u"example.com"_s, u"Work"_s), u"Remove example.com from Work?"_s);
    // What is filled in is not read again for placeholders.
    QCOMPARE(SiteStoreSectionState::removeConfirmText(u"{cat}"_s, u"{site}"_s), u"Remove {cat} from {site}?"_s);
}

void SiteStoreSectionTest::onlyWebAddressesOpen_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("opened");
    QTest::addRow("https") << u"https://news.example/"_s << u"https://news.example/"_s;
    QTest::addRow("http in capitals") << u" HTTP://news.example "_s << u"HTTP://news.example"_s;
    QTest::addRow("javascript") << u"javascript:alert(document.cookie)"_s << QString();
    QTest::addRow("javascript, mixed case") << u"JavaScript:alert(1)"_s << QString();
    QTest::addRow("file") << u"file:///etc/passwd"_s << QString();
    QTest::addRow("data") << u"data:text/html,<script>alert(1)</script>"_s << QString();
    QTest::addRow("no scheme") << u"news.example"_s << QString();
}

// A synced catalogue may hold any text: a tile opens only an http or https address.
void SiteStoreSectionTest::onlyWebAddressesOpen()
{
    QFETCH(QString, url);
    QFETCH(QString, opened);
    Store store;
    SiteStoreSectionState state(store.service);
    QSignalSpy open(&state, &SiteStoreSectionState::openRequested);
    state.openSite(url);
    QCOMPARE(open.count(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(open.first().first().toString(), opened);
}

// The section as the apps sheet shows it: a category made through the prompt, a site added through
// the add-site sheet, removed after the dialog, then the category deleted from its menu.
void SiteStoreSectionTest::sectionInAWindow()
{
    Store store;
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    testsupport::attachProgramSiteIcons(engine);
    accounts::attachSiteStore(engine, {.store = store.service});
    // The add-site sheet takes the desktop's client as it is made.
    testsupport::attachQuietDesktop(engine, {});
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport Corvane.Accounts\n"
                      "ApplicationWindow { width: 700; height: 900; visible: true\n"
                      "  SiteStoreSection { objectName: 'section'; x: 16; width: 668 } }\n",
                      QUrl(u"qrc:/sitestoresectiontest.qml"_s));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QQuickItem *content = window->contentItem();
    // Pop-ups live in the window's overlay, beside the content.
    QQuickItem *overlay = window->contentItem();
    QObject *section = findItem(content, u"section"_s);
    QVERIFY(section);
    auto *state = qobject_cast<SiteStoreSectionState *>(section->property("sectionState").value<QObject *>());
    QVERIFY(state);
    QSignalSpy open(state, &SiteStoreSectionState::openRequested);

    // Both buttons of the empty store ask for a name; Cancel makes nothing.
    QQuickItem *empty = findItem(content, u"siteStoreEmpty"_s);
    QTRY_VERIFY(empty && empty->isVisible());
    QObject *prompt = section->findChild<QObject *>(u"siteStorePrompt"_s);
    QVERIFY(prompt);
    click(window, findItem(content, u"emptyNewCategoryButton"_s));
    QTRY_VERIFY(opened(prompt));
    click(window, findItem(overlay, u"promptCancel"_s));
    QTRY_VERIFY(gone(prompt));
    QVERIFY(store.service.isEmpty());
    click(window, findItem(content, u"newCategoryButton"_s));
    QTRY_VERIFY(opened(prompt));
    QQuickItem *field = findItem(overlay, u"promptField"_s);
    QTRY_VERIFY(field->hasActiveFocus());
    typeText(window, "Reading");
    click(window, findItem(overlay, u"promptAction"_s));
    QTRY_VERIFY(gone(prompt));
    QTRY_COMPARE(store.service.categories().size(), 1);
    QCOMPARE(store.service.categories().first().name, u"Reading"_s);
    QTRY_VERIFY(!empty->isVisible());

    // No site yet: the search-and-add button instead of tiles, and no count.
    QQuickItem *searchAdd = nullptr;
    QTRY_VERIFY((searchAdd = findItem(content, u"searchAddButton"_s)) && searchAdd->isVisible());
    QVERIFY(!findItem(content, u"siteCountBadge"_s)->isVisible());
    // Its label shows the catalog's "&" as written, not as a shortcut mark: the line is as wide as
    // the whole text in the label's font.
    const QQuickItem *label = nullptr;
    for (const QQuickItem *text : searchAdd->findChildren<QQuickItem *>()) {
        if (text->inherits("QQuickText"))
            label = text;
    }
    QVERIFY(label);
    const QFontMetricsF metrics(label->property("font").value<QFont>());
    const qreal drawn = label->property("contentWidth").toReal();
    QVERIFY2(qAbs(drawn - metrics.horizontalAdvance(u"Search & add a site"_s)) < 1.0,
             qPrintable(u"%1 vs %2 (without the mark: %3)"_s.arg(drawn).arg(metrics.horizontalAdvance(u"Search & add a site"_s)).arg(metrics.horizontalAdvance(u"Search  add a site"_s))));
    QObject *sheet = section->findChild<QObject *>(u"addSiteSheet"_s);
    QVERIFY(sheet);
    click(window, searchAdd);
    QTRY_VERIFY(opened(sheet));
    QTRY_VERIFY(findItem(overlay, u"addSiteField"_s)->hasActiveFocus());
    typeText(window, "example.org");
    QQuickItem *addRow = nullptr;
    QQuickItem *searchRow = nullptr;
    QTRY_VERIFY((addRow = findItem(overlay, u"addSiteRow_add"_s)) != nullptr);
    QTRY_VERIFY((searchRow = findItem(overlay, u"addSiteRow_search"_s)) != nullptr);
    // The column places new rows at its next polish, which a frame already under way may not have
    // run: until then the rows lie on one another, and the last made (the web search) takes the tap.
    QTRY_VERIFY(searchRow->y() >= addRow->y() + addRow->height());
    settle(window);
    click(window, addRow);
    QTRY_VERIFY(gone(sheet));
    QTRY_COMPARE(store.urls(), QStringList{u"https://example.org"_s});
    QQuickItem *badge = findItem(content, u"siteCountBadge"_s);
    QTRY_VERIFY(badge->isVisible());
    QQuickItem *tile = nullptr;
    QTRY_VERIFY((tile = findItem(content, u"siteTile"_s, [](QQuickItem *i) { return !i->property("adding").toBool(); })));
    QCOMPARE(tile->property("label").toString(), u"example.org"_s);

    // A tap opens it; a long press asks before removing it.
    click(window, tile);
    QTRY_COMPARE(open.count(), 1);
    QCOMPARE(open.first().first().toString(), u"https://example.org"_s);
    QObject *removeDialog = section->findChild<QObject *>(u"removeSiteDialog"_s);
    QVERIFY(removeDialog);
    const QPoint centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, centre);
    QTRY_VERIFY(opened(removeDialog));
    // The release carries a time stamp past the hold as well, as a real one would.
    QTest::mouseRelease(window, Qt::LeftButton, {}, centre, QGuiApplication::styleHints()->mousePressAndHoldInterval());
    QCOMPARE(removeDialog->property("message").toString(), u"Remove example.org from Reading?"_s);
    QCOMPARE(open.count(), 1);
    click(window, findItem(overlay, u"confirmAccept"_s));
    QTRY_VERIFY(store.urls().isEmpty());
    QTRY_VERIFY(gone(removeDialog));

    // "Delete" removes the category at once.
    click(window, findItem(content, u"categoryMenuButton"_s));
    QQuickItem *remove = nullptr;
    QTRY_VERIFY((remove = findItem(overlay, u"menuDelete"_s)) && remove->isVisible());
    click(window, remove);
    QTRY_VERIFY(store.service.isEmpty());
    QTRY_VERIFY(empty->isVisible());
}

QTEST_MAIN(SiteStoreSectionTest)
#include "sitestoresectiontest.moc"
