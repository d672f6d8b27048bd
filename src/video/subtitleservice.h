#pragma once

#include <QString>
#include <QList>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::platform {
class HttpClient;
class SecureStore;
}

namespace corvane::video {

// One subtitle the search found.
struct SubtitleResult {
    qint64 fileId = 0;
    QString title;
    QString language;
    qint64 downloadCount = 0;

    bool operator==(const SubtitleResult &) const = default;
};

// The client of the OpenSubtitles REST API: a search by text and language, and the download of one
// subtitle file into the private temp folder. The subtitle hub's search tab is its only user. The
// API base is the ServiceHosts entry "opensubtitles"; the API key is a setting kept in the secure
// store each call is handed (the shipped key until the user sets another), sent only to the API host: neither service request
// follows a redirect, and the download link, wherever it points, never gets the key. Nothing here
// logs the key or a request URL.
class SubtitleService {
public:
    static constexpr QLatin1StringView kService{"opensubtitles"};
    // The SecureStore entry of the API key.
    static constexpr QLatin1StringView kApiKeyEntry{"opensubtitles_api_key"};
    static constexpr QLatin1StringView kDefaultApiKey{"Wq7TzK3mLd9PxR2vNh6GjS4bYc8FtA5e"};
    static constexpr QLatin1StringView kUserAgent{"Corvane v1.0"};
    static constexpr int kMaxResults = 20;
    // The largest search answer and the largest subtitle read.
    static constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxSubtitleBytes = 16 * 1024 * 1024;
    static constexpr int kSearchTimeoutMs = 10000;
    static constexpr int kDownloadTimeoutMs = 15000;
    static constexpr int kLinkTimeoutMs = 30000;

    // Registers the service's public address unless a base URL is set already.
    static void registerHost();

    // The key in use: the stored one, else the shipped default (also when the keychain fails).
    static QCoro::Task<QString> apiKey(platform::SecureStore &secrets);

    // At most 20 results in the service's order; every failure gives an empty list. Both requests
    // here and below go through http, the asker's client, and read their key from secrets.
    static QCoro::Task<QList<SubtitleResult>> search(platform::HttpClient &http, QString query, QString language, platform::SecureStore &secrets);
    // The downloaded file in the temp folder, or nothing with lastError() saying why.
    static QCoro::Task<std::optional<QString>> downloadSrt(platform::HttpClient &http, qint64 fileId, QString title, platform::SecureStore &secrets);
    // English text of the last download failure; empty after a download that worked.
    static QString lastError();

    // The text sent and the year found: "Blade Runner 1982" gives ("Blade Runner", "1982").
    static std::pair<QString, QString> splitYear(const QString &query);
    // The results of an answer body; nothing when it is not a JSON object with a list in "data".
    static std::optional<QList<SubtitleResult>> parseResults(const QByteArray &body, const QString &searchText,
                                                             const QString &language, QString *error = nullptr);
    // "<title cleaned and cut to 60>_<id><.ext>", the extension from the service's file name when it
    // is a subtitle one, else ".srt".
    static QString fileNameFor(const QString &title, qint64 fileId, const QString &serviceFileName);
};

} // namespace corvane::video
