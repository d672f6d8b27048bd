#include "browserpagefixture.h"
#include "webenginetestmain.h"

#include "app/neighbours.h"
#include "desktop/desktopcommands.h"
#include "support/quietshare.h"
#include "support/fakedesktop.h"
#include "support/mediafixtures.h"
#include "browser/browsertab.h"
#include "chrome/browserpagechromestate.h"
#include "chrome/chromeflags.h"
#include "chrome/install.h"
#include "chrome/modernsearchbarstate.h"
#include "chrome/neighbours.h"
#include "filtering/userscript.h"
#include "i18n/browserwindowstrings.h"
#include "navigation/tabmanagementservice.h"
#include "settings/browserprefs.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>

#include <functional>
#include <memory>


using namespace corvane;

// The desktop address bar of the browser page under the real engine with pages from a loopback
// server: the engine's logo while editing, the voice button, an extension page's icon.
class AddressBarTest : public BrowserPageFixture {
    Q_OBJECT
    // The desktop's command road the menu's items run through, as the program hands it to the chrome.
    corvane::desktop::DesktopCommands m_commands;
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addressBarHeadsTheFieldWithTheEngineLogo();
    void addressBarVoiceHearsOnceAndSubmits();
    void addressBarMarksAnExtensionPageWithItsIcon_data();
    void addressBarMarksAnExtensionPageWithItsIcon();
    void aNewTabTakesTheAddressAndALoopbackAddressLoadsOverHttp();
    void anHttpPageSaysNotSecureInTheBar();
    void theBarShowsHostsAsTheyCanBeTrusted_data();
    void theBarShowsHostsAsTheyCanBeTrusted();
};

void AddressBarTest::initTestCase()
{
    setUpPage(QSize(1100, 760));
    chrome::install(app::chromeNeighbours(m_desktopCamera, testsupport::quietDesktop().shareSheet, testsupport::quietDesktop().http, m_commands, testsupport::quietShare()));
    m_server.setPage("/one", "<html><head><title>One</title></head><body>first page</body></html>");
}

void AddressBarTest::init()
{
    navigation::TabManagementService::instance().closeAllTabs();
}

void AddressBarTest::cleanup()
{
    closePage();
}

// While editing, the engine's logo heads the field: the built-in engine's bundled icon, shown at
// once without asking any server; a picture given as an address once it loads.
void AddressBarTest::addressBarHeadsTheFieldWithTheEngineLogo()
{
    m_server.setPage("/logo.png", testsupport::solidPng(qRgb(255, 0, 0), 8));
    const QString one = m_server.url("/one").toString();
    QVERIFY(openPage(one));
    QVERIFY(waitForLoad(one));
    auto *bar = m_page->property("chrome").value<QObject *>()->property("searchBar").value<QQuickItem *>();
    QVERIFY(bar);
    QVERIFY(!visibleItem(QStringLiteral("addressEngineLogo")));
    click(bar);
    QQuickItem *logo = nullptr;
    QTRY_VERIFY((logo = visibleItem(QStringLiteral("addressEngineLogo"))));
    const QString engineLogo = chrome::BrowserPageChromeState::searchLogoUrl();
    QVERIFY(engineLogo.startsWith(QStringLiteral("data:image/")));
    QCOMPARE(logo->property("logoUrl").toString(), engineLogo);
    QTRY_VERIFY(logo->property("shown").toBool());
    QTRY_COMPARE(logo->width(), 17.0);

    bar->setProperty("logoUrl", m_server.url("/logo.png").toString());
    QTRY_VERIFY(logo->property("shown").toBool());
    QCOMPARE(logo->property("logoUrl").toString(), m_server.url("/logo.png").toString());
}

// The microphone asks the voice service once: while it listens the button is a spinner and takes
// no second request; an answer of spaces brings the bar back untouched, a phrase is put in the
// field and submitted as a search.
void AddressBarTest::addressBarVoiceHearsOnceAndSubmits()
{
    QList<std::function<void(const QString &)>> asked;
    const chrome::ChromeNeighbours saved = chrome::ChromeNeighbours::current();
    const auto restore = qScopeGuard([saved] { chrome::ChromeNeighbours::install(saved); });
    chrome::ChromeNeighbours::current().voiceSearch = [&asked](std::function<void(const QString &)> done) {
        asked.append(std::move(done));
    };
    const QString one = m_server.url("/one").toString();
    QVERIFY(openPage(one));
    QVERIFY(waitForLoad(one));
    auto *bar = m_page->property("chrome").value<QObject *>()->property("searchBar").value<QQuickItem *>();
    QVERIFY(bar);
    QQuickItem *voice = nullptr;
    QTRY_VERIFY((voice = visibleItem(QStringLiteral("addressVoice"))));
    QVERIFY(!visibleItem(QStringLiteral("addressVoiceSpinner")));
    click(voice);
    QCOMPARE(asked.size(), 1);
    QTRY_VERIFY(visibleItem(QStringLiteral("addressVoiceSpinner")));
    QVERIFY(!voice->isEnabled());
    QCOMPARE(visibleItem(QStringLiteral("addressText"))->property("text").toString(),
             i18n::BrowserExtraStrings::get(QStringLiteral("voice_listening")));
    QMetaObject::invokeMethod(bar, "runVoiceSearch");
    QCOMPARE(asked.size(), 1);

    asked.takeFirst()(QStringLiteral("   "));
    QTRY_VERIFY(voice->isEnabled());
    QVERIFY(!visibleItem(QStringLiteral("addressVoiceSpinner")));
    QCOMPARE(visibleItem(QStringLiteral("addressText"))->property("text").toString(),
             chrome::ModernSearchBarState(*m_pageScripts).formatUrl(one, settings::BrowserPrefs::instance().showFullUrl()));
    QCOMPARE(page()->activeTab()->url(), one);

    click(voice);
    QCOMPARE(asked.size(), 1);
    asked.takeFirst()(QStringLiteral("  harbour lights "));
    // Heard: the phrase waits a moment in the field, then goes.
    QVERIFY(bar->property("processing").toBool());
    QCOMPARE(visibleItem(QStringLiteral("addressText"))->property("text").toString(),
             i18n::BrowserExtraStrings::get(QStringLiteral("voice_searching")));
    QCOMPARE(bar->findChild<QQuickItem *>(QStringLiteral("addressField"))->property("text").toString(),
             QStringLiteral("harbour lights"));
    QTRY_VERIFY(page()->activeTab()->url().contains(QLatin1StringView("q=harbour")));
    QTRY_VERIFY(!bar->property("processing").toBool());
    QVERIFY(voice->isEnabled());
    QVERIFY(!bar->property("editing").toBool());
    QVERIFY(!chrome::ChromeFlags::instance().isUrlBarEditing());
}

// The new-tab button gives the address field the focus; what is typed there next, a loopback host
// and port with no scheme, loads from the loopback server over http.
void AddressBarTest::aNewTabTakesTheAddressAndALoopbackAddressLoadsOverHttp()
{
    const QString one = m_server.url("/one").toString();
    QVERIFY(openPage(one));
    QVERIFY(waitForLoad(one));
    auto *bar = m_page->property("chrome").value<QObject *>()->property("searchBar").value<QQuickItem *>();
    QVERIFY(bar);
    QVERIFY(!bar->property("editing").toBool());
    QQuickItem *newTab = nullptr;
    QTRY_VERIFY((newTab = visibleItem(QStringLiteral("newTabButton"))));
    click(newTab);
    QTRY_COMPARE(page()->tabs()->count(), 2);
    auto *field = bar->findChild<QQuickItem *>(QStringLiteral("addressField"));
    QVERIFY(field);
    QTRY_VERIFY(bar->property("editing").toBool());
    QTRY_VERIFY(field->hasActiveFocus());

    const QString typed = one.mid(QStringLiteral("http://").size());
    QVERIFY(!typed.startsWith(QLatin1StringView("http")));
    for (const QChar c : typed)
        QTest::keyClick(m_window.get(), c.toLatin1());
    QTRY_COMPARE(field->property("text").toString(), typed);
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QTRY_COMPARE(page()->activeTab()->url(), one);
    QVERIFY(waitForLoad(one));
}

void AddressBarTest::addressBarMarksAnExtensionPageWithItsIcon_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<QString>("text");
    const QString good(32, u'b');
    const QString bad(32, u'c');
    QTest::addRow("an extension with its icon") << QStringLiteral("chrome-extension://%1/popup.html").arg(good) << true << "Pixel Tool";
    QTest::addRow("its folder's file page") << QStringLiteral("file:///home/u/Corvane_Extensions/%1/page.html").arg(good)
                                            << true << "Pixel Tool";
    QTest::addRow("an icon that is no picture") << QStringLiteral("chrome-extension://%1/popup.html").arg(bad) << false << "Broken Icon";
    // A few kilobytes that would be 100 MB decoded: the picture provider refuses it off the UI thread.
    QTest::addRow("an icon that is a decompression bomb") << QStringLiteral("chrome-extension://%1/popup.html").arg(QString(32, u'e'))
                                                          << false << "Bomb Icon";
    QTest::addRow("an id nobody installed") << QStringLiteral("chrome-extension://%1/popup.html").arg(QString(32, u'd')) << false
                                            << "Extension";
    QTest::addRow("a web page") << QStringLiteral("https://example.com/") << false << "";
}

// The leading marker of an extension's page is that extension's icon, 17 pixels with rounded
// corners, even where the tab says the page is secure; anything else, an icon that does not decode
// included, keeps the shield.
void AddressBarTest::addressBarMarksAnExtensionPageWithItsIcon()
{
    QFETCH(QString, address);
    QFETCH(bool, icon);
    QFETCH(QString, text);
    filtering::UserScript pixel{.id = QStringLiteral("crx_%1_0").arg(QString(32, u'b')), .name = QStringLiteral("Pixel Tool"), .sourceType = QStringLiteral("extension"), .iconBase64 = QString::fromLatin1(testsupport::solidPng(qRgb(0, 0, 255), 8).toBase64())};
    filtering::UserScript broken{.id = QStringLiteral("crx_%1_0").arg(QString(32, u'c')), .name = QStringLiteral("Broken Icon"), .sourceType = QStringLiteral("extension"), .iconBase64 = QString::fromLatin1(QByteArray("not a picture").toBase64())};
    QImage huge(5000, 5000, QImage::Format_Grayscale8);
    huge.fill(0);
    QByteArray bombPng;
    QBuffer bombBuffer(&bombPng);
    bombBuffer.open(QIODevice::WriteOnly);
    QVERIFY(huge.save(&bombBuffer, "PNG"));
    filtering::UserScript bomb{.id = QStringLiteral("crx_%1_0").arg(QString(32, u'e')), .name = QStringLiteral("Bomb Icon"), .sourceType = QStringLiteral("extension"), .iconBase64 = QString::fromLatin1(bombPng.toBase64())};
    OwnScripts own(*this, QString::fromUtf8("[" + pixel.toJson() + "," + broken.toJson() + "," + bomb.toJson() + "]"));
    QVERIFY(own.scripts.scripts().size() >= 3); // the built-in scripts join them

    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\nimport Corvane.Chrome\nModernSearchBar { width: 400 }", QUrl());
    std::unique_ptr<QQuickItem> bar(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("address"), address}, {QStringLiteral("secure"), true}})));
    QVERIFY2(bar, qPrintable(component.errorString()));
    bar->setParentItem(m_window->contentItem());
    if (text.isEmpty())
        text = chrome::ModernSearchBarState(own.scripts).formatUrl(address, settings::BrowserPrefs::instance().showFullUrl());
    QTRY_COMPARE(visibleItem(QStringLiteral("addressText"))->property("text").toString(), text);
    if (icon) {
        QQuickItem *picture = nullptr;
        QTRY_VERIFY((picture = visibleItem(QStringLiteral("addressExtensionIcon"))));
        QCOMPARE(picture->width(), 17.0);
        QVERIFY(!visibleItem(QStringLiteral("addressShield")));
    } else {
        QTRY_VERIFY(visibleItem(QStringLiteral("addressShield")));
        // Once the picture has been answered (2: still loading), the shield stays.
        QTRY_VERIFY(bar->findChild<QQuickItem *>(QStringLiteral("addressExtensionIcon"))->property("status").toInt() != 2);
        QVERIFY(visibleItem(QStringLiteral("addressShield")));
        QVERIFY(!visibleItem(QStringLiteral("addressExtensionIcon")));
    }
    // The icon's rounded mask is a layer of its own, made only while the icon shows.
    auto *picture = bar->findChild<QQuickItem *>(QStringLiteral("addressExtensionIcon"));
    QVERIFY(picture);
    auto *layer = picture->property("layer").value<QObject *>();
    QVERIFY(layer);
    QCOMPARE(layer->property("enabled").toBool(), icon);
}

// A page from the plain-http loopback server: the bar itself says "Not secure" beside its host and
// draws no lock, open or closed.
void AddressBarTest::anHttpPageSaysNotSecureInTheBar()
{
    const QString one = m_server.url("/one").toString();
    QVERIFY(one.startsWith(QLatin1StringView("http://")));
    QVERIFY(openPage(one));
    QVERIFY(waitForLoad(one));
    QQuickItem *warning = nullptr;
    QTRY_VERIFY((warning = visibleItem(QStringLiteral("addressNotSecure"))));
    QCOMPARE(warning->property("text").toString(), i18n::BrowserExtraStrings::get(QStringLiteral("not_secure_site")));
    QCOMPARE(warning->property("text").toString(), QStringLiteral("Not secure"));
    QVERIFY(visibleItem(QStringLiteral("addressNotSecureIcon")));
    QVERIFY(!visibleItem(QStringLiteral("addressShield")));
}

void AddressBarTest::theBarShowsHostsAsTheyCanBeTrusted_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("notSecure");
    QTest::addRow("look-alike of a Latin name") << QStringLiteral("https://xn--80ak6aa92e.com/") << QStringLiteral("xn--80ak6aa92e.com")
                                                << false;
    QTest::addRow("the look-alike given in Unicode") << QStringLiteral("https://\u0430\u0440\u0440\u04CF\u0435.com/")
                                                     << QStringLiteral("xn--80ak6aa92e.com") << false;
    QTest::addRow("a name in one script") << QStringLiteral("https://xn--bcher-kva.de/") << QStringLiteral("b\u00FCcher.de") << false;
    QTest::addRow("a look-alike over http") << QStringLiteral("http://xn--80ak6aa92e.com/") << QStringLiteral("xn--80ak6aa92e.com")
                                            << true;
}

// The host at rest is in Unicode only when it passes the look-alike rules; the marker before it is
// what the tab says of the page (a lock, or the "Not secure" warning), whatever the host looks like.
void AddressBarTest::theBarShowsHostsAsTheyCanBeTrusted()
{
    QFETCH(QString, address);
    QFETCH(QString, text);
    QFETCH(bool, notSecure);
    const bool full = settings::BrowserPrefs::instance().showFullUrl();
    const auto restore = qScopeGuard([full] { settings::BrowserPrefs::instance().setShowFullUrl(full); });
    settings::BrowserPrefs::instance().setShowFullUrl(false);
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\nimport Corvane.Chrome\nModernSearchBar { width: 400 }", QUrl());
    std::unique_ptr<QQuickItem> bar(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        {{QStringLiteral("address"), address}, {QStringLiteral("secure"), !notSecure}, {QStringLiteral("notSecure"), notSecure}})));
    QVERIFY2(bar, qPrintable(component.errorString()));
    bar->setParentItem(m_window->contentItem());
    QTRY_COMPARE(visibleItem(QStringLiteral("addressText"))->property("text").toString(), text);
    QCOMPARE(visibleItem(QStringLiteral("addressNotSecure")) != nullptr, notSecure);
    QCOMPARE(visibleItem(QStringLiteral("addressShield")) != nullptr, !notSecure);
}

CORVANE_WEBENGINE_TEST_MAIN(AddressBarTest)
#include "addressbartest.moc"
