#pragma once

#include "uikit/pictureprovider.h"
#include "uikit/qmltables.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace corvane::platform {
class HttpClient;
}

namespace corvane::navigation {

using IconBytes = std::optional<QByteArray>;

// The site icons every screen shows (the start page's tiles and chips, the tab overview, the site
// store, the add-shortcut sheet, the site settings, the site information sheet and the audio
// library's online tracks): each site's
// own "/favicon.ico", asked of that site only, once, when a view first needs it. One lookup per
// host is shared by every view that wants it while it runs; an icon is kept on disk without expiry,
// a miss on disk for a day, and both in memory for the process. Only http(s) pages and bare host
// names have a site to ask.
class FaviconCacheService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMissLifetimeMs = 24 * 3600 * 1000LL;
    // An icon is a few KiB; a longer answer is not an icon.
    static constexpr qint64 kMaxIconBytes = 512 * 1024;

    // folder: where icons go (empty: the cache folder's "favicons"); the sites are asked through http.
    FaviconCacheService(QString folder, platform::HttpClient &http, QObject *parent = nullptr);

    QCoro::Task<IconBytes> bytesFor(QString url);
    // Every icon and miss forgotten, in memory and on disk (the program's instance does it when the
    // user's data is deleted).
    void forgetAll();
    // What memory holds for the url's host: bytes, or none (also for an unknown host).
    IconBytes memoryBytes(const QString &url) const;
    bool knows(const QString &url) const { return m_memory.contains(hostOf(url)); }
    // A lookup for the url's host is under way (its end is announced by resolved()).
    bool isLoading(const QString &url) const { return m_inFlight.contains(hostOf(url)); }
    // The host without its first "www.", for comparing sites ("https://" put in front when the text
    // has no "://").
    static QString hostOf(const QString &url);
    static QString fileKey(const QString &host);
    // Where the url's site keeps its icon: "/favicon.ico" of its own origin (https:// for a bare
    // host name); empty for anything that is not an http(s) page of a named host.
    static QUrl iconAddressOf(const QString &url);
    // The ServiceHosts name that, when a test sets a (loopback) base for it, takes every site icon
    // request instead of the sites ("<base>/<host>/favicon.ico"). It has no default: the program
    // asks each site itself.
    static QString testSiteService() { return QStringLiteral("site_icons"); }
    // iconAddressOf, sent to the test base when one is set.
    static QUrl requestAddressOf(const QString &url);
    // The image type of icon bytes by their first bytes ("image/png", "image/x-icon", ...), empty
    // when they are no image a view can show (an error page sent with status 200).
    static QString imageTypeOf(const QByteArray &bytes);
    QString folder() const;
    // The program's icon files, named after their hosts, when no folder is given.
    static QString defaultFolder();

signals:
    // A lookup ended (its result is in memory now).
    void resolved(const QString &host);

private:
    struct Lookup;
    QCoro::Task<IconBytes> load(QString host, QUrl address);

    QString m_folder;
    platform::HttpClient &m_http;
    QHash<QString, IconBytes> m_memory;
    QHash<QString, QSharedPointer<Lookup>> m_inFlight;
};

// The browser's icon cache over the cache folder's "favicons", asking the sites through http. The
// icons name the sites the user visited: "Delete all data" takes them too.
std::unique_ptr<FaviconCacheService> makeSiteIconCache(platform::HttpClient &http);

// What the FaviconImage views an engine makes show their icons from: the browser's icon cache
// (which outlives the engine), attached to the engine (attachSiteIcons).
struct SiteIcons {
    FaviconCacheService &cache;
};

// The FaviconImage views this engine makes look their icons up in icons.
inline void attachSiteIcons(QQmlEngine &engine, SiteIcons icons) { uikit::attachTable(engine, icons); }

// The state of one FaviconImage view: the icon of its url's host as a picture provider's source,
// set at once when memory knows it, else once the shared lookup ends; empty while there is none.
class FaviconImageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
public:
    // Made by QML: the cache is its engine's (SiteIcons, from classBegin).
    explicit FaviconImageState(QObject *parent = nullptr);
    // Made in C++ over this cache.
    explicit FaviconImageState(FaviconCacheService &cache, QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    QUrl source() const { return m_source; }

signals:
    void urlChanged();
    void sourceChanged();

private:
    void show(const IconBytes &bytes);
    QCoro::Task<> lookUp(QString url);

    QString m_url;
    // The icon, held while this view shows it, and its address at the picture provider.
    uikit::Picture m_picture;
    QUrl m_source;
    int m_request = 0;
    QMetaObject::Connection m_waiting;
    FaviconCacheService *m_cache = nullptr;
};

} // namespace corvane::navigation
