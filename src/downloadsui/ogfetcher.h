#pragma once

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

namespace corvane::platform {
class HttpClient;
}

namespace corvane::downloadsui {

// The page preview of a saved link: one GET of the page (6 s at most, the first 2 MiB), whose Open
// Graph and Twitter-card meta tags give a title, a picture and a description. The add and edit
// sheet of the saved links asks it.
class OGFetcher {
public:
    struct Preview {
        std::optional<QString> desc;
        std::optional<QString> image;
        std::optional<QString> title;
        friend bool operator==(const Preview &, const Preview &) = default;
    };

    static constexpr int timeoutMs = 6000;
    static constexpr qint64 bodyCap = 2 * 1024 * 1024;
    // The product's web address named in the User-Agent; a preference, with this default.
    static inline const QString siteAddressKey = QStringLiteral("link_preview_site_address");
    static inline const QString defaultSiteAddress = QStringLiteral("https://corvane.app");

    // Never fails: anything that goes wrong gives three nothings. The page comes through http.
    static QCoro::Task<Preview> fetch(platform::HttpClient &http, QUrl url);
    // The tag's raw value: property then content, content then property, or name then content,
    // each double-quoted; no decoding of character references.
    static std::optional<QString> ogTag(const QString &page, const QString &tag);
    // The preview of a page text fetched from url.
    static Preview read(const QString &page, const QUrl &url);
    static QByteArray userAgent();
};

} // namespace corvane::downloadsui
