#include "quickdl/quickdownloadpreview.h"

#include "platform/httpclient.h"
#include "platform/logging.h"
#include "quickdl/logging.h"
#include "quickdl/quickdownloadsources.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace corvane::quickdl {

namespace {

constexpr double kWidest = 16.0 / 9.0;
constexpr double kNarrowest = 9.0 / 16.0;

} // namespace

double QuickDownloadPreview::clampAR(double ratio)
{
    if (!std::isfinite(ratio) || ratio <= 0)
        return kWidest;
    return std::clamp(ratio, kNarrowest, kWidest);
}

double QuickDownloadPreview::previewFrameHeight(double width)
{
    return std::clamp(width / kWidest, 220.0, 360.0);
}

QuickDownloadPreview::QuickDownloadPreview(IVideoSiteSource *site, MakePlayer makePlayer, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_site(site)
    , m_makePlayer(std::move(makePlayer))
    , m_hooks(std::move(hooks))
{
}

QuickDownloadPreview::~QuickDownloadPreview() = default;

void QuickDownloadPreview::dispose()
{
    // Later, not now: the frame may still draw it in this frame; a second disposal finds nothing.
    if (!m_player)
        return;
    m_player.release()->deleteLater();
    emit changed();
}

void QuickDownloadPreview::release()
{
    ++m_generation;
    dispose();
}

void QuickDownloadPreview::setup(const QString &url, const QVariantMap &info, int attempt)
{
    if (url.isEmpty() || !(url.startsWith(u"http://") || url.startsWith(u"https://"))) {
        qCInfo(lcQuickdl).noquote() << QStringLiteral("🎥 Skipping video preview — invalid URL (len=") + QString::number(url.size())
                                           + u')';
        if (m_player) {
            dispose();
            emit changed();
        }
        return;
    }
    const qint64 generation = ++m_generation;
    platform::HttpHeaders headers;
    if (info.value(QStringLiteral("requiresHeaders")).toBool()
        && info.value(QStringLiteral("headers")).typeId() == QMetaType::QVariantMap) {
        const QVariantMap given = info.value(QStringLiteral("headers")).toMap();
        for (auto it = given.begin(); it != given.end(); ++it)
            headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    }
    const platform::MediaSource source = platform::MediaSource::network(QUrl(url, QUrl::StrictMode), headers);
    std::unique_ptr<platform::VideoPlayer> made = m_makePlayer ? m_makePlayer(source) : nullptr;
    dispose();
    if (!made) {
        emit changed();
        return;
    }
    m_player = std::move(made);
    platform::VideoPlayer *player = m_player.get();
    // The preview loops: at its end it starts again.
    player->setLooping(true);
    const QString shown = platform::redactUrlForLog(url);
    qCInfo(lcQuickdl).noquote() << QStringLiteral("🎥 Setting up video preview with URL: ") + shown.left(50) + QStringLiteral("...");
    emit changed();
    start(this, player, url, attempt, generation);
}

QCoro::Task<void> QuickDownloadPreview::start(QPointer<QuickDownloadPreview> self, QPointer<platform::VideoPlayer> player,
                                              QString url, int attempt, qint64 generation)
{
    const platform::Status status = co_await player->initialize();
    if (!self)
        co_return;
    const bool ownsIt = player && self->m_player.get() == player.data();
    const bool sameSetUp = self->m_mounted && self->m_generation == generation && ownsIt;
    if (status.ok()) {
        if (sameSetUp && self->m_hooks.currentUrl() == url) {
            player->pause();
            emit self->changed();
        } else if (sameSetUp) {
            // Another stream was chosen meanwhile: the frame never keeps a player of the old one.
            self->dispose();
            emit self->changed();
        }
        co_return;
    }
    qCInfo(lcQuickdl).noquote() << QStringLiteral("❌ Video player init error: ") + platform::redactUrlsInText(status.error().message);
    if (!sameSetUp)
        co_return;
    self->dispose();
    auto retrying = self->retryWithFreshUrl(url, attempt, generation);
    co_await retrying;
}

QCoro::Task<void> QuickDownloadPreview::retryWithFreshUrl(QString url, int attempt, qint64 generation)
{
    QPointer<QuickDownloadPreview> self(this);
    const QString videoId = m_hooks.videoId();
    if (attempt < 2 && !videoId.isEmpty() && m_site) {
        const std::optional<QString> fresh = co_await m_site->refreshPreviewUrl(videoId);
        if (!self || !self->m_mounted || self->m_generation != generation)
            co_return;
        if (fresh && !fresh->isEmpty() && *fresh != url) {
            m_hooks.refreshed(*fresh, attempt + 1);
            co_return;
        }
    }
    emit changed();
    emit unavailable();
}

void QuickDownloadPreview::togglePlayPause()
{
    if (!m_player)
        return;
    if (m_player->playing())
        m_player->pause();
    else
        m_player->play();
    emit changed();
}

} // namespace corvane::quickdl
