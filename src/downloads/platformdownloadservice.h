#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace corvane::storage {
class StorageService;
}

namespace corvane::downloads {

// Header names and values in the order they were added; setting a present name keeps its place.
class OrderedHeaders {
public:
    void set(const QString &name, const QString &value);
    void remove(const QString &name);
    std::optional<QString> value(const QString &name) const;
    bool contains(const QString &name) const { return value(name).has_value(); }
    const QList<QPair<QString, QString>> &entries() const { return m_entries; }
    QStringList names() const;
    QMap<QString, QString> toMap() const;

private:
    QList<QPair<QString, QString>> m_entries;
};

// The page's own cookies as the tab's web view sees them (its document.cookie). The browser page
// hands one per download; tests use a fake.
class IPageCookieReader {
public:
    virtual ~IPageCookieReader() = default;
    // The script result of document.cookie, still in the web view's quoted form; none when the
    // page could not evaluate it.
    virtual QCoro::Task<std::optional<QString>> readDocumentCookie() = 0;
};

// The web view cookie store. The header it gives must hold only cookies that belong to the URL
// (RFC 6265 matching of domain, path, Secure and host-only); it never fails (empty text instead).
class ICookieJar {
public:
    virtual ~ICookieJar() = default;
    virtual QCoro::Task<QString> liveCookieHeaderForUrl(const QString &url) = 0;
};

// The browser page's download service, request side: the headers and cookies a download from a
// page goes out with, the storage check before it starts, the site a URL belongs to, and unique
// names for page downloads. The page makes one when it starts its services and keeps it.
class PlatformDownloadService {
public:
    // Values that come with the build rather than from the code; empty values send no header.
    struct SiteValues {
        QString photoSiteAppId;
        QString shortMessageBearerToken;
    };

    PlatformDownloadService(ICookieJar *jar, storage::StorageService *storage, SiteValues values = {});

    // Reads the two site values from the preferences ("downloads.photoSiteAppId",
    // "downloads.shortMessageBearerToken").
    static SiteValues siteValuesFromPrefs();

    QCoro::Task<OrderedHeaders> getWebViewCookiesAndHeaders(QString downloadUrl, IPageCookieReader *page,
                                                            bool desktopMode, QString pageUrl);

    // True when downloads may be written; otherwise showMessage gets the text for a 4 s message bar.
    QCoro::Task<bool> checkStoragePermission(std::function<void(const QString &message, int ms)> showMessage);

    // A safe name that no saved download uses yet: "clip(1).mp4" when clip.mp4 is taken.
    QCoro::Task<QString> getUniqueFileName(QString proposed);

    // The site key of the URL's host ("instagram", "youtube", ...), or none.
    std::optional<QString> detectPlatformFromUrl(const QString &url) const;

    // Merges "a=1; b=2" into map, replacing values of names already there in place.
    static void mergeCookieHeader(OrderedHeaders &map, const QString &header);

    // True when host is target itself or a subdomain of it.
    static bool hostMatches(const QString &host, const QString &target);

private:
    ICookieJar *m_jar;
    storage::StorageService *m_storage;
    SiteValues m_values;
    QList<QPair<QString, QRegularExpression>> m_sitePatterns;
};

} // namespace corvane::downloads
