#pragma once

#include "home/bgtheme.h"
#include "platform/required.h"

#include <QColor>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::home {

// One saved link as the home page shows it.
struct QuickAccessSite {
    QString name;
    QString url;
    QString ogImage; // null: none
    QVariantMap toVariant() const;
};

// What a tile of the platform grid opens.
enum class PlatformKind { social,
                          audioLibrary,
                          videoLibrary };

// One tile of the platform grid.
struct PlatformShortcut {
    QString name;
    QString url;
    char32_t icon;
    bool brandIcon; // Font Awesome brands; else a stock glyph named by iconName
    QString iconName;
    QRgb iconColor;
    std::optional<QRgb> tileColor; // none: the accent
    bool quickDownload;
    PlatformKind kind;
    QString labelKey;
};

// Where the screens of other subsystems that the home page opens are reached: the composition root
// makes the table and attaches it to the views' engine (home::attachViews).
struct HomeScreens {
    platform::Required<void(const QString &url)> quickDownload;
    platform::Required<void()> linkStorage;
    platform::Required<void()> audioLibrary;
};

// The home page's state (page 0 of the main navigation): the four newest saved links, the
// search-or-paste decision, the platform grid, the saved-link cards' site colours and glyphs and the
// background's photo credit. HomePage.qml lays it out (the engine makes it as HomePageView); the
// screens it opens go out as signals (the browser page and the gallery, pushed by the main
// navigation) or through its HomeScreens.
class HomePageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList recentLinks READ recentLinks NOTIFY recentLinksChanged)
    Q_PROPERTY(QVariantList platforms READ platformsForView CONSTANT)
public:
    static constexpr int kRecentLinks = 4;

    explicit HomePageState(HomeScreens screens, platform::PrefsStore *prefs = nullptr, QObject *parent = nullptr);
    ~HomePageState() override;

    QVariantList recentLinks() const;
    const QList<QuickAccessSite> &recentSites() const { return m_recent; }
    QVariantList platformsForView() const;
    static const QList<PlatformShortcut> &platforms();

    // The newest four saved links that have an address; a damaged list keeps what was shown.
    Q_INVOKABLE void loadRecentLinks();
    // The search field's submit: a link of a known media site opens the quick downloader, an
    // address the browser, anything else a web search. False for a blank text (the field keeps it).
    Q_INVOKABLE bool submitSearch(const QString &text);
    // A saved link's card: the same choice as a submit.
    Q_INVOKABLE void openLink(const QString &url);
    Q_INVOKABLE void tapPlatform(int index);
    Q_INVOKABLE void openQuickDownloader();
    Q_INVOKABLE void openLinkStorage();

    // The credit chip for the applicable theme: {shown, name, link}.
    Q_INVOKABLE QVariantMap creditFor(const corvane::home::BgTheme &theme) const;
    // The saved-link card's site colour (the accent when no site matches), display colour, glyph
    // {text, brand} (brand: the brands font, else the solid one) and host.
    Q_INVOKABLE static QColor linkColor(const QString &url, const QColor &accent);
    Q_INVOKABLE static QColor linkDisplayColor(const QString &url, const QColor &accent, bool dark);
    Q_INVOKABLE static QVariantMap linkGlyph(const QString &url);
    Q_INVOKABLE static QString linkHost(const QString &url);

    // A known media site's link: one of the domain fragments anywhere in the lower-cased text, and not
    // merely a site's home page.
    static bool isDownloadableUrl(const QString &text);
    // The fixed web search engine's results page for the text.
    static QString webSearchUrl(const QString &text);
    static QuickAccessSite siteFromStored(const QVariantMap &entry);

signals:
    void recentLinksChanged();
    // For the main navigation: a browser page on the address; the recent links reload on return.
    void browserRequested(const QString &url);
    void galleryRequested(const QString &filter);

protected:
    // The view's state, whose table its engine hands it as it starts it (takeScreens).
    HomePageState();
    void takeScreens(HomeScreens screens) { m_screens.emplace(std::move(screens)); }

private:
    platform::PrefsStore &store() const;
    const HomeScreens &screens() const;

    platform::PrefsStore *m_prefs = nullptr;
    std::optional<HomeScreens> m_screens;
    QList<QuickAccessSite> m_recent;
};

// HomePage.qml's HomePageState: the engine makes it and hands it the HomeScreens attached to it.
class HomePageView : public HomePageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(HomePageState)
public:
    HomePageView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

} // namespace corvane::home
