/*
 * Keeps the set of running download keys and turns changes to it into notices and a keep-awake
 * request. startDownload() adds a key, stopDownload() and cancelAll() remove one, and whichever
 * leaves the set empty runs shutdownService(). Running downloads share a single progress notice
 * id, so updateProgress() shows whichever reported last, and it does nothing before the first
 * start or after a shutdown.
 */
#include "downloads/backgrounddownloadservice.h"

#include "downloads/logging.h"
#include "i18n/downloadstrings.h"
#include "platform/notifier.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace corvane::downloads {

using platform::Notice;

using i18n::NotificationStrings;

namespace {

QString payloadFor(const char *source, const QString &fileName)
{
    // Built by hand: the keys go out in this order.
    const auto quoted = [](const QString &s) {
        const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("v"), s}}).toJson(QJsonDocument::Compact);
        // Cuts out the escaped string with its quotes: for abc the JSON has 11 bytes, and 5 bytes
        // from offset 5 are "abc".
        return QString::fromUtf8(json.mid(5, json.size() - 6)); // {"v":<here>}
    };
    // One arg() call fills both places in a single pass, so a file name containing %1 is not
    // substituted again.
    return QStringLiteral("{\"target\":\"downloads\",\"source\":\"%1\",\"title\":%2}")
        .arg(QLatin1String(source), quoted(fileName));
}

} // namespace

BackgroundDownloadService::BackgroundDownloadService(platform::Notifier &notifier, QObject *parent)
    : QObject(parent)
    , m_notifier(notifier)
{
}

void BackgroundDownloadService::initialize()
{
    // A second connection would report each tap twice.
    if (m_initialised)
        return;
    m_initialised = true;
    connect(&notifier(), &platform::Notifier::activated, this, [this](const QString &payload) {
        if (!payload.isEmpty())
            emit notificationTapped(payload);
    });
}

void BackgroundDownloadService::startDownload(const QString &key, const QString &fileName)
{
    initialize();
    const bool isNew = !m_active.contains(key);
    // At 999 keys a new download still gets its notice but is not counted.
    if (isNew && m_active.size() < 999)
        m_active.insert(key);
    notifier().setKeepAwake(true);
    m_running = true;
    // Starting a key again does not throw the notice back to 0.
    if (isNew)
        showProgress(0, fileName);
}

void BackgroundDownloadService::updateProgress(const QString &key, const QString &fileName, double fraction)
{
    Q_UNUSED(key)
    if (!m_initialised || !m_running)
        return;
    // Truncated, so 0.999 shows 99 and not 100; fractions outside 0 to 1 are clamped.
    const int percent = std::clamp(int(std::trunc(fraction * 100)), 0, 100);
    showProgress(percent, fileName);
}

void BackgroundDownloadService::stopDownload(const QString &key, bool success, const QString &fileName,
                                             const std::optional<QString> &errorMessage)
{
    m_active.remove(key);
    if (m_active.isEmpty()) {
        // Has to run before the ending is shown, because it withdraws the completion and failure
        // notices too.
        shutdownService();
        if (success)
            showCompleteNotif(fileName);
        else if (errorMessage && !errorMessage->toLower().contains(QLatin1String("cancel")))
            showErrorNotif(fileName);
        return;
    }
    // While other downloads run, a failure shows no notice and the progress notice stays.
    if (success)
        showCompleteNotif(fileName);
}

void BackgroundDownloadService::cancelAll(const QString &key)
{
    m_active.remove(key);
    if (m_active.isEmpty())
        shutdownService();
}

void BackgroundDownloadService::shutdownService()
{
    m_running = false;
    m_active.clear();
    notifier().setKeepAwake(false);
    notifier().remove({kProgressId, kCompleteId, kFailedId});
}

void BackgroundDownloadService::showProgress(int percent, const QString &fileName)
{
    Notice notice;
    notice.id = kProgressId;
    notice.title = fileName;
    notice.body = percent == 0 ? NotificationStrings::get(m_language, QStringLiteral("starting"))
                               : NotificationStrings::get(m_language, QStringLiteral("progress"),
                                                          QString::number(percent));
    notice.payload = payloadFor("download_progress", fileName);
    notice.importance = Notice::Importance::Low;
    notice.ongoing = true;
    notice.progress = percent;
    // Below one percent the bar has no measure yet, matching the "starting" text.
    notice.indeterminate = percent == 0;
    notifier().show(notice);
}

void BackgroundDownloadService::showCompleteNotif(const QString &fileName)
{
    Notice notice;
    notice.id = kCompleteId;
    notice.title = fileName;
    notice.body = QStringLiteral("✔ ") + NotificationStrings::get(m_language, QStringLiteral("complete_title"));
    notice.payload = payloadFor("download_complete", fileName);
    notice.importance = Notice::Importance::High;
    notice.timeoutMs = 5000;
    notifier().show(notice);
}

void BackgroundDownloadService::showErrorNotif(const QString &fileName)
{
    Notice notice;
    notice.id = kFailedId;
    notice.title = fileName;
    notice.body = QStringLiteral("✕ ") + NotificationStrings::get(m_language, QStringLiteral("failed_title"));
    notice.payload = payloadFor("download_failed", fileName);
    notice.timeoutMs = 5000;
    notifier().show(notice);
}

} // namespace corvane::downloads
