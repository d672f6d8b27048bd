/*
 * Turns the audio manager's current state into a flat set of keys and writes them to the widget
 * store. A push first reads the queue, the feed item, the artwork and the favourite list, then
 * hands one list to saveAll, which starts the saves together and waits for the last. With no title
 * and no path, the clearing values go out instead. While no store is set, a built-in one refuses
 * each save, and a push still completes.
 */
#include "audio/widgetaudiosyncservice.h"

#include "audio/audiomanager.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "storage/filenaming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::audio {

namespace {

// The widget store of a platform without home-screen widgets: every save fails.
class NoHomeWidgets : public IHomeWidgetStore {
public:
    QCoro::Task<bool> saveWidgetData(QString, QVariant) override { co_return false; }
};

QCoro::Task<void> saveOne(IHomeWidgetStore *store, QString key, QVariant value, std::shared_ptr<int> pending,
                          std::shared_ptr<platform::Completion<bool>> done)
{
    // Reaching the countdown below matters even after a throw: a skipped decrement would leave
    // saveAll waiting for ever.
    try {
        QCoro::Task<bool> saving = store->saveWidgetData(key, value);
        co_await std::move(saving);
    } catch (...) {
        // A failed save keeps the key's previous value.
    }
    // A false answer counts like a success, so completion means that all saves have answered, not
    // that all were stored.
    if (--*pending == 0)
        done->complete(true);
}

} // namespace

IHomeWidgetStore::~IHomeWidgetStore() = default;

WidgetAudioSyncService &WidgetAudioSyncService::instance()
{
    static WidgetAudioSyncService service;
    return service;
}

QCoro::Task<void> WidgetAudioSyncService::syncManually(QString artworkUrl)
{
    if (!AudioManager::exists())
        co_return;
    co_await instance().pushCurrent(AudioManager::instance(), artworkUrl);
}

QCoro::Task<void> WidgetAudioSyncService::saveAll(QList<std::pair<QString, QVariant>> values)
{
    static NoHomeWidgets none;
    IHomeWidgetStore *store = m_store ? m_store : &none;
    // Every save starts at once; the step ends when all have answered.
    auto pending = std::make_shared<int>(int(values.size()));
    auto done = std::make_shared<platform::Completion<bool>>();
    // With no values no save would ever complete the wait, so an empty list must return first.
    if (values.isEmpty())
        co_return;
    // The full count is set before the first call, so a save that finishes at once cannot end the
    // step early: with nine values, the first leaves eight.
    for (const auto &[key, value] : std::as_const(values))
        saveOne(store, key, value, pending, done);
    co_await done->wait();
}

QCoro::Task<void> WidgetAudioSyncService::pushCurrent(AudioManager &manager, QString artworkUrl)
{
    Q_UNUSED(artworkUrl) // meant for the widget bridge's now-playing step, which does nothing here
    const std::optional<QString> file = manager.playQueue().currentFile();
    const std::optional<MediaItem> item = manager.feed().currentItem();
    QString title = item ? item->title.trimmed() : QString();
    // The title is not pushed; it only decides, with the path, between pushing and clearing. A
    // blank one falls back to the file name.
    if (title.isEmpty())
        title = titleFromFile(file);
    const QString artist = item ? item->artist.trimmed() : QString();
    const QString path = file.value_or(QString());
    if (title.isEmpty() && path.isEmpty()) {
        co_await clearExtendedState();
        co_return;
    }
    const int index = manager.playQueue().currentIndex();
    // Neighbours follow list order: in a queue of three, index 0 gives next only, 1 gives both and
    // 2 gives previous only.
    const bool hasPrevious = index > 0;
    const bool hasNext = !manager.feed().queue().isEmpty() && index < manager.feed().queue().size() - 1;
    const QString artPath = prepareArt(item ? std::optional<QUrl>(item->artUri) : std::nullopt);
    const qint64 position = manager.position();
    const qint64 duration = manager.durationClip().effectiveDurationValue().value_or(0);
    // The state is read out before this await, so the keys of one push belong together, and
    // manager is not used once the coroutine suspends.
    co_await writeExtendedKeys(artist, artPath, duration, hasNext, hasPrevious, isPathFavorited(path), position);
}

namespace {

// The values of a push and of a clear, built outside the coroutines (GCC 12 cannot build a braced
// list of such values inside one).
QList<std::pair<QString, QVariant>> pushedValues(const QString &artist, const QString &artworkPath, qint64 durationMs, bool hasNext,
                                                 bool hasPrevious, bool favourite, qint64 positionMs)
{
    return {
        {QStringLiteral("audio_artist"), artist},
        {QStringLiteral("audio_artwork_path"), artworkPath},
        {QStringLiteral("audio_has_prev"), hasPrevious},
        {QStringLiteral("audio_has_next"), hasNext},
        {QStringLiteral("audio_position_ms"), positionMs},
        {QStringLiteral("audio_duration_ms"), durationMs},
        {QStringLiteral("audio_is_favorite"), favourite},
        {QStringLiteral("audio_updated_at_ms"), platform::Clock::instance().now().toMSecsSinceEpoch()},
        {QStringLiteral("audio_position_label"), WidgetAudioSyncService::formatMs(positionMs)},
    };
}

QList<std::pair<QString, QVariant>> clearedValues()
{
    // The zeros are cast to qint64 to match the type a push stores. audio_updated_at_ms is absent,
    // so it keeps the last push's time.
    return {
        {QStringLiteral("audio_artist"), QString()},
        {QStringLiteral("audio_artwork_path"), QString()},
        {QStringLiteral("audio_has_prev"), false},
        {QStringLiteral("audio_has_next"), false},
        {QStringLiteral("audio_position_ms"), qint64(0)},
        {QStringLiteral("audio_duration_ms"), qint64(0)},
        {QStringLiteral("audio_is_favorite"), false},
        {QStringLiteral("audio_position_label"), QStringLiteral("00:00")},
    };
}

} // namespace

QCoro::Task<void> WidgetAudioSyncService::writeExtendedKeys(QString artist, QString artworkPath, qint64 durationMs, bool hasNext,
                                                            bool hasPrevious, bool favourite, qint64 positionMs)
{
    QList<std::pair<QString, QVariant>> values = pushedValues(artist, artworkPath, durationMs, hasNext, hasPrevious, favourite, positionMs);
    co_await saveAll(std::move(values));
}

QCoro::Task<void> WidgetAudioSyncService::clearExtendedState()
{
    QList<std::pair<QString, QVariant>> values = clearedValues();
    co_await saveAll(std::move(values));
}

QString WidgetAudioSyncService::formatMs(qint64 ms)
{
    if (ms < 1)
        return QStringLiteral("00:00");
    // Part seconds are cut, not rounded: 125999 ms gives 125 s, then 2 and 5, shown as 02:05.
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

bool WidgetAudioSyncService::isPathFavorited(const QString &path) const
{
    const QString wanted = path.trimmed();
    if (wanted.isEmpty())
        return false;
    const platform::PrefsStore &prefs = m_prefs ? *m_prefs : platform::PrefsStore::instance();
    const QString stored = prefs.getString(QString::fromLatin1(kFavouritePathsKey)).value_or(QStringLiteral("[]"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    for (const QJsonValue &entry : document.array()) {
        // Entries are compared as text, exactly and with case; only the wanted path is trimmed, so
        // /m/A.ogg does not match /m/a.ogg.
        if (entry.toVariant().toString() == wanted)
            return true;
    }
    return false;
}

QString WidgetAudioSyncService::prepareArt(const std::optional<QUrl> &artUri) const
{
    if (!artUri || artUri->isEmpty())
        return {};
    // Local file links and plain paths are accepted; an address with another scheme, such as
    // https, gives no artwork.
    QString path;
    if (artUri->isLocalFile())
        path = artUri->toLocalFile();
    else if (artUri->scheme().isEmpty())
        path = artUri->path();
    else
        return {};
    if (!m_widgetArtFolder || !QFileInfo::exists(path))
        return {};
    const QString copy = *m_widgetArtFolder + QStringLiteral("/widget_current_art.jpg");
    // QFile::copy refuses to overwrite, so the earlier artwork has to go first or the copy would
    // fail.
    QFile::remove(copy);
    return QFile::copy(path, copy) ? copy : QString();
}

QString WidgetAudioSyncService::titleFromFile(const std::optional<QString> &file)
{
    if (!file || file->trimmed().isEmpty())
        return {};
    const QString name = storage::FileNaming::fileNameOf(*file);
    const QString bare = storage::FileNaming::baseNameOf(name).trimmed();
    return bare.isEmpty() ? name : bare;
}

} // namespace corvane::audio
