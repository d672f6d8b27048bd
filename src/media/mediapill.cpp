#include "media/mediapill.h"

#include "media/mediadetectionservice.h"

#include "platform/prefsstore.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvane::media {

namespace {
const QString kDxKey = u"mdb_pill_dx"_s;
const QString kDyKey = u"mdb_pill_dy"_s;

QUrl withoutFragment(QUrl url)
{
    url.setFragment(QString());
    return url;
}

// A range whose upper end falls below its lower end (a tiny window) keeps the lower end.
double clampRange(double value, double low, double high)
{
    return std::max(low, std::min(value, high));
}
} // namespace

MediaPillController::MediaPillController(QObject *parent)
    : QObject(parent)
{
}

void MediaPillController::setService(MediaDetectionService *service)
{
    if (m_service == service)
        return;
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (m_service) {
        connect(m_service, &MediaDetectionService::currentMediaChanged, this, [this] {
            if (m_service && m_service->currentMedia())
                m_mediaFlagged = true;
            emit changed();
        });
        m_mediaFlagged = m_service->currentMedia().has_value();
    }
    emit changed();
}

void MediaPillController::setPageUrl(const QUrl &url)
{
    if (m_pageUrl == url)
        return;
    m_pageUrl = url;
    emit changed();
}

void MediaPillController::setFloatingButtonEnabled(bool on)
{
    if (m_floatingEnabled == on)
        return;
    m_floatingEnabled = on;
    emit changed();
}

void MediaPillController::followFloatingButtonSetting(platform::PrefsStore *prefs)
{
    if (!prefs)
        return;
    const auto apply = [this, prefs] { setFloatingButtonEnabled(prefs->getBool(floatingButtonKey()).value_or(true)); };
    apply();
    connect(prefs, &platform::PrefsStore::valueChanged, this, [apply](const QString &key) {
        if (key == floatingButtonKey())
            apply();
    });
}

void MediaPillController::setPlaylistsAvailable(bool available)
{
    if (m_playlists == available)
        return;
    m_playlists = available;
    emit changed();
}

void MediaPillController::setAlwaysVideoPage(bool on)
{
    if (m_alwaysVideo == on)
        return;
    m_alwaysVideo = on;
    emit changed();
}

bool MediaPillController::addToPlaylistFor(const QString &type)
{
    return !(type.contains("audio"_L1, Qt::CaseInsensitive) && !type.contains("video"_L1, Qt::CaseInsensitive));
}

bool MediaPillController::isVisible() const
{
    if (!m_floatingEnabled || !m_service || !m_service->currentMedia())
        return false;
    return !m_dismissed.contains(withoutFragment(m_pageUrl));
}

QString MediaPillController::mediaType() const
{
    if (m_service && m_service->currentMedia() && !m_service->currentMedia()->type.isEmpty())
        return m_service->currentMedia()->type;
    return m_alwaysVideo ? u"video"_s : QString();
}

void MediaPillController::download()
{
    emit downloadRequested();
}

void MediaPillController::dismiss()
{
    m_mediaFlagged = false;
    m_dismissed.insert(withoutFragment(m_pageUrl));
    emit changed();
}

void MediaPillController::addToPlaylist()
{
    emit addToPlaylistRequested();
}

MediaDetectionBannerState::MediaDetectionBannerState(QObject *parent)
    : QObject(parent)
{
}

platform::PrefsStore &MediaDetectionBannerState::prefs() const
{
    return m_prefs ? *m_prefs : platform::PrefsStore::instance();
}

void MediaDetectionBannerState::setOptionalButtons(int count)
{
    count = std::clamp(count, 0, 2);
    if (m_optionalButtons == count)
        return;
    m_optionalButtons = count;
    emit placeChanged();
}

void MediaDetectionBannerState::setBottomInset(double inset)
{
    const double base = inset + 84;
    if (qFuzzyCompare(base, m_base))
        return;
    m_base = base;
    emit placeChanged();
}

void MediaDetectionBannerState::loadPosition()
{
    if (const auto dx = prefs().getDouble(kDxKey))
        m_rightOffset = *dx;
    if (const auto dy = prefs().getDouble(kDyKey))
        m_lift = *dy;
    emit placeChanged();
}

void MediaDetectionBannerState::beginDrag()
{
    if (m_dragging)
        return;
    m_dragging = true;
    emit draggingChanged();
}

void MediaDetectionBannerState::dragBy(double dx, double dy, double width, double height)
{
    m_rightOffset = clampRange(m_rightOffset - dx, kMargin, width - estimatedWidth() - kMargin);
    m_lift = clampRange(m_lift - dy, 0, height - m_base - kPillHeight - kMargin);
    emit placeChanged();
}

void MediaDetectionBannerState::endDrag()
{
    m_dragging = false;
    emit draggingChanged();
    savePosition();
}

void MediaDetectionBannerState::savePosition()
{
    prefs().setDouble(kDxKey, m_rightOffset);
    prefs().setDouble(kDyKey, m_lift);
}

} // namespace corvane::media
