#pragma once

#include "downloads/services.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoroTask>

#include <optional>

namespace corvane::platform {
class HttpClient;
}

namespace corvane::accounts {

// Short reports of failed downloads and media extractions, posted to the product's backend so that
// failures by site can be watched: the download queue's failure reporter. Fire and forget: a report
// that cannot go out is dropped without a trace, and the same kind of failure on the same platform
// goes out at most once per 90 s (virtual time in tests). Reports carry no query string, fragment
// or token: the address loses them and addresses inside the error text are masked.
class FailureReportService : public QObject, public downloads::IFailureReporter {
    Q_OBJECT
public:
    static constexpr qint64 kWindowMs = 90'000;
    // The backend's path below the extraction service's base ("https://host/api").
    static constexpr QLatin1StringView kReportPath{"report-failure"};

    explicit FailureReportService(platform::HttpClient &http, QObject *parent = nullptr);
    ~FailureReportService() override;

    // downloads::IFailureReporter: starts the report and returns at once.
    void report(const QString &error, const QVariantMap &meta, const QString &platform, const QString &url) override;
    // Completes when the report was sent, held back or failed; never fails.
    QCoro::Task<> send(QString error, QVariantMap meta, QString platform, QString url);

    // The error with addresses as "<url>", runs of six or more digits as "<id>" and white space
    // folded to single spaces.
    static QString signature(const QString &error);
    // The error with its addresses masked (what the report's "error" carries).
    static QString maskedError(const QString &error);
    // The caller's entries, then appVersion, platformOs, locale and ts.
    QVariantMap enrichMeta(const QVariantMap &meta);
    static QString resolveAppVersion();

signals:
    // A report went to the backend (any status counts), for tests and diagnostics.
    void reportSent(const QString &key);

private:
    platform::HttpClient &m_http;
    QHash<QString, qint64> m_log;
    std::optional<QString> m_version;
};

} // namespace corvane::accounts
