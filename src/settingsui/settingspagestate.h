#pragma once

#include "settings/settingssearch.h"
#include "settingsui/screenneighbours.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace corvane::settingsui {

// The file of a settings screen of this module ("SafetyCenterPage" gives its qrc URL).
QUrl settingsPageUrl(const QString &name);

// The settings hub's state: the search field and its results, the bottom-navigation flag and the
// hub's own operations (clear browsing data, the default-browser request), and where every result
// and tile leads. Pages to push are asked for with pageRequested (the hub pushes them on its own
// navigator); the help, share, rate and follow actions and the support request are here too. The
// views' engine makes it as SettingsPageView.
class SettingsPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool hasQuery READ hasQuery NOTIFY queryChanged)
    // Each result as {id, title, subtitle}, best first.
    Q_PROPERTY(QVariantList results READ results NOTIFY queryChanged)
    Q_PROPERTY(bool bottomNav READ bottomNav NOTIFY bottomNavChanged)
    // The appearance tile: the theme mode's name and the palette's.
    Q_PROPERTY(QString themeModeName READ themeModeName NOTIFY appearanceChanged)
    Q_PROPERTY(QString paletteName READ paletteName NOTIFY appearanceChanged)
    Q_PROPERTY(QColor paletteAccent READ paletteAccent NOTIFY appearanceChanged)
    // Changes whenever the home background does (the Customise Home tile reads homeTile again).
    Q_PROPERTY(int homeRevision READ homeRevision NOTIFY appearanceChanged)
    // The browser page's view, for the addresses the hub opens.
    Q_PROPERTY(QUrl browserPageView READ browserPageView NOTIFY browserPageViewChanged)
    // The search tile: the engine's name (or "AI: provider") and its icon.
    Q_PROPERTY(QString searchSubtitle READ searchSubtitle NOTIFY searchChoiceChanged)
    Q_PROPERTY(QString searchIconUrl READ searchIconUrl NOTIFY searchChoiceChanged)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString copyrightLine READ copyrightLine CONSTANT)
public:
    explicit SettingsPageState(ScreenNeighbours neighbours, QObject *parent = nullptr);
    ~SettingsPageState() override;

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool hasQuery() const { return !m_query.trimmed().isEmpty(); }
    QVariantList results() const { return m_results; }
    bool bottomNav() const { return m_bottomNav; }
    QString themeModeName() const;
    QString paletteName() const;
    QColor paletteAccent() const;
    QUrl browserPageView() const;
    QString searchSubtitle() const;
    QString searchIconUrl() const;
    QString versionLine() const;
    QString copyrightLine() const;
    int homeRevision() const { return m_homeRevision; }

    // The hub is shown again (it opened, or a page above it closed): the flags are read again.
    Q_INVOKABLE void loadPrefs();
    Q_INVOKABLE void toggleBottomNav(bool value);
    // Asks the system through the table's requestDefaultBrowser.
    Q_INVOKABLE void setDefaultBrowser();
    // After the confirmation: history and bookmarks go (through their owner, so an open browser
    // page cannot write them back), then the message.
    Q_INVOKABLE void clearBrowsingData();
    Q_INVOKABLE void openSettingsSearchResult(const QString &entryId);
    // The page of a destination (a search result's, or a tile's: "safety", "display", ...).
    Q_INVOKABLE void openDestination(const QString &destination);
    Q_INVOKABLE void openExtensionsSettings();
    Q_INVOKABLE void openPaymentMethods();
    Q_INVOKABLE void openNeighbour(const QString &screen);
    // The Customise Home tile for a brightness: {color, picture (a local file or the theme's
    // thumbnail, empty for a solid colour), name}; indigo and "Default" while no background applies.
    Q_INVOKABLE QVariantMap homeTile(bool dark) const;

    // Help, share, rate and follow.
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void openTermsOfService();
    Q_INVOKABLE void openContactSupport();
    Q_INVOKABLE void shareApp();
    Q_INVOKABLE void rateApp();
    // "telegram", "whatsapp", "x" or "youtube".
    Q_INVOKABLE void openChannel(const QString &channel);

    // The build's addresses.
    static QUrl productPageUrl();
    static QUrl privacyPageUrl(const QString &localeCode);
    static QUrl termsPageUrl();
    static QUrl channelUrl(const QString &channel);
    // The page that opens for a destination ("" when it opens no page of this module).
    static QString pageFor(const QString &destination);
    // Only web and file addresses that another screen hands back open in a browser page.
    static bool opensInBrowser(const QString &address);

signals:
    void queryChanged();
    void bottomNavChanged();
    void appearanceChanged();
    void searchChoiceChanged();
    void browserPageViewChanged();
    // Push url with properties on the hub's navigator.
    void pageRequested(const QUrl &url, const QVariantMap &properties);
    // Push the browser page on the app's navigator, opening address in an ordinary tab.
    void browserPageRequested(const QString &address);
    // The hub shows the home background's customise sheet over itself.
    void homeCustomiseSheetRequested();

protected:
    // The view's state, whose table its engine hands it as it starts it (takeNeighbours).
    SettingsPageState();
    void takeNeighbours(ScreenNeighbours neighbours) { m_neighbours.emplace(std::move(neighbours)); }

private:
    const ScreenNeighbours &neighbours() const;
    QCoro::Task<> extensionsFlow();
    QCoro::Task<> paymentFlow();

    void followHomeBackground();

    QString m_query;
    int m_homeRevision = 0;
    QMetaObject::Connection m_homeConnection;
    QVariantList m_results;
    bool m_bottomNav = false;
    std::optional<ScreenNeighbours> m_neighbours;
};

// SettingsPage.qml's SettingsPageState: the engine makes it and hands it the ScreenNeighbours
// attached to it.
class SettingsPageView : public SettingsPageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(SettingsPageState)
public:
    SettingsPageView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

} // namespace corvane::settingsui
