#pragma once

#include "platform/canceltoken.h"

#include "platform/result.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace corvane::platform {
class HttpClient;
}
namespace corvane::webview {
class IWebViewController;
}

namespace corvane::desktop {

struct PageTranslationResult {
    // Text nodes and attribute values that received a translation.
    int translatedCount = 0;
    // Distinct texts whose translation request failed (a refused or unreachable service).
    int failedTexts = 0;
};

// Translates the page of a tab in place: a collection script gathers the page's visible texts,
// each distinct text goes once to the translation service (four at a time), and a write-back
// script puts the translations into the same nodes and attributes. The translate sheet calls it.
class PageTranslationService {
public:
    // Settings of the translation service: its base URL, and the contact address and product site
    // sent with every request.
    static constexpr QLatin1StringView serviceName{"mymemory"};
    static constexpr QLatin1StringView contactKey{"translate_contact_email"};
    static constexpr QLatin1StringView siteKey{"translate_site_url"};

    // Every piece is asked through http.
    explicit PageTranslationService(platform::HttpClient &http);

    QCoro::Task<platform::Result<PageTranslationResult>> translate(webview::IWebViewController *controller, QString target);

    // A script reply: the JSON text of an object, possibly encoded once more as a JSON string.
    static platform::Result<QVariantMap> decodeWebViewJson(const QJsonValue &value);
    static QString normalizeSourceLanguage(const QString &code);
    static QString normalizeTargetLanguage(const QString &code);
    static QString guessSourceLanguage(const QStringList &texts);
    // Pieces of at most 450 bytes of UTF-8, cut at a whitespace in a piece's second half when there is one.
    static QStringList splitUtf8ForRequest(const QString &text);
    static std::optional<QString> decodeMyMemoryResponse(const QByteArray &body);

    static QString collectionScript();
    static QString writeBackScript(const QVariantMap &batch, const QString &target);

    // stop is the owner's (the page being translated): once cancelled, the pieces still to come are
    // not asked for and an answer still being read gives nothing.
    QCoro::Task<std::optional<QString>> translateText(QString text, QString source, QString target,
                                                      platform::CancelToken stop = {});
    // One piece's answer as the service sent it, its text type included: read on a worker.
    static std::optional<QString> readAnswer(const QByteArray &type, const QByteArray &body);

private:
    platform::HttpClient &http() const { return m_http; }
    platform::HttpClient &m_http;
};

} // namespace corvane::desktop
