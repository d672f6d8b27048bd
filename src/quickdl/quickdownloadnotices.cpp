/*
 * Turns the state of downloads into system notices and runs the timed in-app banner. A download's
 * key is mapped to a numeric id, so that progress, completion and error replace one another in the
 * same notice; the id is given up when the download ends or is cancelled. Progress passes a
 * throttle by time and by step size. The banner uses a generation counter to tell a current timer
 * from an outdated one.
 */
#include "quickdl/quickdownloadnotices.h"

#include "platform/clock.h"
#include "platform/notifier.h"

#include <cmath>

namespace corvane::quickdl {

namespace {

QString shortened(const QString &key, int limit, int keep)
{
    // With a limit of 50 and 47 kept, a key of 50 characters stays whole and one of 51 becomes 47
    // characters and the ellipsis.
    return key.size() > limit ? key.left(keep) + QStringLiteral("…") : key;
}

platform::Notice notice(int id, const QString &title, const QString &body, bool final, int progress = -1)
{
    platform::Notice n;
    n.id = id;
    n.title = title;
    n.body = body;
    n.importance = final ? platform::Notice::Importance::High : platform::Notice::Importance::Low;
    n.ongoing = !final;
    n.progress = progress;
    n.timeoutMs = final ? 5000 : 0;
    return n;
}

} // namespace

QuickDownloadNotices::QuickDownloadNotices(platform::Notifier &notifier, QObject *parent)
    : QObject(parent)
    , m_notifier(notifier)
{
}

int QuickDownloadNotices::notificationIdFor(const QString &key)
{
    if (const auto it = m_notificationIds.constFind(key); it != m_notificationIds.constEnd())
        return *it;
    // Ids are not reused: the first key gets 2000, the next 2001, and a key that finished and
    // starts again gets a fresh one, so the finished notice is not overwritten.
    const int id = m_nextNotificationId++;
    m_notificationIds.insert(key, id);
    return id;
}

void QuickDownloadNotices::showProgress(const QString &key, bool audio)
{
    const int id = notificationIdFor(key);
    m_notifier.show(
        notice(id, shortened(key, 50, 47), audio ? QStringLiteral("Downloading audio…") : QStringLiteral("Downloading…"),
               false, 0));
}

void QuickDownloadNotices::updateProgress(const QString &key, const QString &text, double progress, bool audio)
{
    const qint64 now = platform::Clock::instance().nowMs();
    // The default of -1 makes the first report differ by at least 1 from a progress of 0 or more,
    // so it passes the step check.
    const double last = m_lastNotifiedProgress.value(key, -1.0);
    const auto lastAt = m_lastNotifiedAt.constFind(key);
    if (lastAt != m_lastNotifiedAt.constEnd() && now - *lastAt < kNotificationGapMs)
        return;
    // Both checks must pass: after 0.50 was shown, 0.505 is dropped however much time has gone by.
    // Dropped reports leave the records untouched, so small steps add up until one is shown.
    if (std::abs(progress - last) < 0.01)
        return;
    m_lastNotifiedProgress.insert(key, progress);
    m_lastNotifiedAt.insert(key, now);
    const int id = notificationIdFor(key);
    // Never 100 % before the download has really finished.
    const int percent = std::clamp(int(std::lround(progress * 100)), 0, 99);
    QString body = text;
    if (body.isEmpty())
        body = (audio ? QStringLiteral("Downloading audio… ") : QStringLiteral("Downloading… "))
               + QString::number(percent) + u'%';
    m_notifier.show(notice(id, shortened(key, 50, 47), body, false, percent));
}

void QuickDownloadNotices::showCompleted(const QString &key)
{
    const int id = notificationIdFor(key);
    m_notifier.show(notice(id, shortened(key, 50, 47), QStringLiteral("Download complete ✓"), true));
    m_notificationIds.remove(key);
}

void QuickDownloadNotices::showError(const QString &key, const QString &message)
{
    const int id = notificationIdFor(key);
    m_notifier.show(
        notice(id, shortened(key, 40, 37) + QStringLiteral(" — ") + message, QStringLiteral("Download failed"), true));
    m_notificationIds.remove(key);
}

void QuickDownloadNotices::cancelItem(const QString &key)
{
    // The id is read before the maps are emptied; a key without a notice leaves nothing to remove.
    const std::optional<int> id = m_notificationIds.contains(key) ? std::optional<int>(m_notificationIds.value(key)) : std::nullopt;
    m_notificationIds.remove(key);
    m_lastNotifiedProgress.remove(key);
    m_lastNotifiedAt.remove(key);
    if (id)
        m_notifier.remove({*id});
}

void QuickDownloadNotices::forgetProgress(const QString &key)
{
    m_lastNotifiedProgress.remove(key);
    m_lastNotifiedAt.remove(key);
}

void QuickDownloadNotices::showBanner(int seconds, const QString &message, const QString &heading, const QString &type)
{
    removeBanner();
    m_bannerVisible = true;
    m_bannerMessage = message;
    m_bannerHeading = heading;
    m_bannerType = type;
    const quint64 generation = ++m_bannerGeneration;
    emit bannerChanged();
    // The timer cannot be called off, so it carries its generation. A first banner gets 2; a
    // second one moves the counter to 4, and the first timer then finds 2 and leaves the new
    // banner up. A request for 0 seconds lasts 1, one for 9 lasts 5.
    platform::Clock::instance().singleShot(qint64(std::clamp(seconds, 1, 5)) * 1000, this, [this, generation] {
        if (generation == m_bannerGeneration)
            removeBanner();
    });
}

void QuickDownloadNotices::removeBanner()
{
    // Counts up even with no banner visible, which makes any timer still pending outdated.
    ++m_bannerGeneration;
    if (!m_bannerVisible)
        return;
    m_bannerVisible = false;
    emit bannerChanged();
}

} // namespace corvane::quickdl
