/*
 * Loads the two playback options from the preference store and saves the preferred quality.
 * Quality text passes through allowedQuality() both when read and when set, so the member only
 * ever holds one of the three accepted values. load() reads the quality first and auto-rotate
 * second, and that order decides what survives a value of the wrong type.
 */
#include "video/videoplaybacksettings.h"

#include "platform/prefsstore.h"
#include "video/logging.h"

namespace corvane::video {

VideoPlaybackSettings::VideoPlaybackSettings(platform::PrefsStore *prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
{
}

platform::PrefsStore &VideoPlaybackSettings::prefs() const { return m_prefs ? *m_prefs : platform::PrefsStore::instance(); }

QString VideoPlaybackSettings::allowedQuality(const QString &quality)
{
    // The match is exact: "720", "1080p" and an empty text all become "auto".
    if (quality == QLatin1String("auto") || quality == QLatin1String("1080") || quality == QLatin1String("2160"))
        return quality;
    return QStringLiteral("auto");
}

QCoro::Task<> VideoPlaybackSettings::load()
{
    if (m_loaded)
        co_return;
    // Marked first: a reading that stops half-way is not tried again in this process.
    m_loaded = true;
    platform::PrefsStore &store = prefs();
    const QVariant quality = store.value(kQualityKey);
    if (quality.isValid()) {
        if (quality.typeId() != QMetaType::QString) {
            qCWarning(lcVideo) << "VideoPlaybackSettings: a stored quality that is not text ends the loading";
            // Leaves before auto-rotate is read, so that option keeps its default, on, whatever is
            // stored for it.
            co_return;
        }
        m_preferredQuality = allowedQuality(quality.toString());
    } else {
        m_preferredQuality = QStringLiteral("auto");
    }
    const QVariant rotate = store.value(kAutoRotateKey);
    if (rotate.isValid()) {
        if (rotate.typeId() != QMetaType::Bool) {
            qCWarning(lcVideo) << "VideoPlaybackSettings: a stored auto-rotate that is not a switch ends the loading";
            // The quality read above stays in force.
            co_return;
        }
        m_autoRotate = rotate.toBool();
    }
    co_return;
}

QCoro::Task<> VideoPlaybackSettings::setPreferredQuality(QString quality)
{
    m_preferredQuality = allowedQuality(quality);
    emit preferredQualityChanged();
    // Stores the filtered value, not the argument, so an unknown quality never reaches the store.
    prefs().setString(kQualityKey, m_preferredQuality);
    co_return;
}

} // namespace corvane::video
