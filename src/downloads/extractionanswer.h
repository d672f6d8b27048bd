#pragma once

#include "platform/canceltoken.h"
#include "platform/httpclient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>

// The reader of the extraction service's answer to the quick downloader, apart from the transfers
// that follow it.
namespace corvane::downloads {

// The extraction service asks the user to sign in to a site first.
class LoginRequiredException : public std::exception {
public:
    LoginRequiredException(const QString &platform, const std::optional<QString> &message);
    QString platform() const { return m_platform; }
    std::optional<QString> message() const { return m_message; }
    // "LoginRequiredException(<platform>): <message or 'login required'>"
    QString toString() const;
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_platform;
    std::optional<QString> m_message;
    std::string m_utf8;
};

// Any other failure of a media-description request, with the text the user sees.
class ExtractionError : public std::exception {
public:
    explicit ExtractionError(const QString &message)
        : m_message(message)
        , m_utf8(message.toStdString())
    {
    }
    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// The data of the extraction service's answer (read under DownloadService::kMaxAnswerBytes); a
// failed request, an error answer or data of the wrong shape throws the error the user is shown.
QJsonObject extractionData(const platform::HttpResult &result);

// The answer's media items, each once (by its address), a bare address taken as an image.
QVariantList keptMediaItems(const QJsonArray &items);

} // namespace corvane::downloads
