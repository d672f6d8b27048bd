/*
 * Keeps the home background choice in memory, mirrors it to the preference store and fetches the
 * files it needs. Applying a background, by the user or by rotation, ends alike: the slots are
 * written, persist() stores them, and notify() raises the revision and emits `changed`. Media
 * passes through downloadAtomically(), which puts a finished file under its target name before a
 * slot points at it. The stored values are seen only once load() has run. Two members guard the
 * suspended coroutines: m_disposed, checked after a wait before state is changed, and
 * m_choiceGeneration, which lets a user's choice win over a rotation still downloading.
 */
#include "home/homebackgroundnotifier.h"

#include "home/logging.h"
#include "home/tasks.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "uikit/themecolorservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QPointer>

#include <memory>

namespace corvane::home {

namespace {

// These strings are the names under which the settings are stored, so changing one makes the value
// saved under the old name read as absent and fall back to its default.
const QString kThemeId = QStringLiteral("home_bg_theme_id");
const QString kLocalPath = QStringLiteral("home_bg_local_path");
const QString kLightThemeId = QStringLiteral("home_bg_light_theme_id");
const QString kDarkThemeId = QStringLiteral("home_bg_dark_theme_id");
const QString kLightLocalPath = QStringLiteral("home_bg_light_local_path");
const QString kDarkLocalPath = QStringLiteral("home_bg_dark_local_path");
const QString kOverlayOpacity = QStringLiteral("home_bg_overlay_opacity");
const QString kBlur = QStringLiteral("home_bg_blur");
const QString kAutoRotateEnabled = QStringLiteral("home_bg_auto_rotate_enabled");
const QString kAutoRotateMinutes = QStringLiteral("home_bg_auto_rotate_minutes");
const QString kAutoRotateLastMs = QStringLiteral("home_bg_auto_rotate_last_ms");
// Marks a slot without a background: hasBackground() and the resets compare against it. The header
// spells the same text again as the initial value of the three id members, so the two must stay
// equal.
const QString kDefaultId = QStringLiteral("default");
const QString kCustomId = QStringLiteral("custom");

constexpr double kMaxBlur = 15;
constexpr double kMaxOverlay = 0.7;

// Gives each failure built here the same Io code, an HTTP error status included, so callers can
// tell them apart only by the message.
platform::Error failure(const QString &message)
{
    return platform::Error{platform::Error::Code::Io, message};
}

// Reads the same platform clock that armTimer() sets its timer on, so due times and ticks follow
// one source.
qint64 epochNowMs()
{
    return platform::Clock::instance().now().toMSecsSinceEpoch();
}

} // namespace

HomeBackgroundNotifier::HomeBackgroundNotifier(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // A caller may leave prefs null to get the shared store. The other methods dereference the
    // pointer without a check and rely on this step.
    if (!m_services.prefs)
        m_services.prefs = &platform::PrefsStore::instance();
}

HomeBackgroundNotifier::~HomeBackgroundNotifier()
{
    dispose();
}

// The stored choice is announced before any network work, so views can draw it at once. Poster
// repair runs detached and may still be going when loadFinished is emitted; only the start-up
// rotation is waited for.
QCoro::Task<> HomeBackgroundNotifier::load()
{
    applyPrefs();
    scheduleAutoTimer();
    notify();
    detach(ensureAppliedVideoPosters(), "repairing the background posters");
    co_await rotateIfDue(false, true);
    if (!m_disposed)
        emit loadFinished();
}

void HomeBackgroundNotifier::applyPrefs()
{
    // Values are taken as stored; only the setters clamp. A value of another type is the default.
    const platform::PrefsStore &p = *m_services.prefs;
    m_sameForBoth = p.getBool(keySameForBoth()).value_or(true);
    m_themeId = p.getString(kThemeId).value_or(kDefaultId);
    m_localPath = p.getString(kLocalPath).value_or(QString());
    m_lightThemeId = p.getString(kLightThemeId).value_or(kDefaultId);
    m_darkThemeId = p.getString(kDarkThemeId).value_or(kDefaultId);
    m_lightLocalPath = p.getString(kLightLocalPath).value_or(QString());
    m_darkLocalPath = p.getString(kDarkLocalPath).value_or(QString());
    m_overlayOpacity = p.getDouble(kOverlayOpacity).value_or(0);
    m_blur = p.getDouble(kBlur).value_or(0);
    m_autoRotateEnabled = p.getBool(kAutoRotateEnabled).value_or(false);
    m_autoRotateMinutes = int(p.getInt(kAutoRotateMinutes).value_or(0));
    m_autoRotateLastMs = p.getInt(kAutoRotateLastMs).value_or(0);
}

// Writes the whole state, whichever part changed. An empty path removes its key instead of storing
// an empty string, and applyPrefs() reads the absent key back as an empty path.
void HomeBackgroundNotifier::persist()
{
    platform::PrefsStore &p = *m_services.prefs;
    const auto writePath = [&p](const QString &key, const QString &path) {
        if (path.isEmpty())
            p.remove(key);
        else
            p.setString(key, path);
    };
    p.setBool(keySameForBoth(), m_sameForBoth);
    p.setString(kThemeId, m_themeId);
    writePath(kLocalPath, m_localPath);
    p.setString(kLightThemeId, m_lightThemeId);
    p.setString(kDarkThemeId, m_darkThemeId);
    writePath(kLightLocalPath, m_lightLocalPath);
    writePath(kDarkLocalPath, m_darkLocalPath);
    p.setDouble(kOverlayOpacity, m_overlayOpacity);
    p.setDouble(kBlur, m_blur);
    p.setBool(kAutoRotateEnabled, m_autoRotateEnabled);
    p.setInt(kAutoRotateMinutes, m_autoRotateMinutes);
    p.setInt(kAutoRotateLastMs, m_autoRotateLastMs);
}

// The revision is raised before the signal, so a binding that re-evaluates on `changed` already
// reads the new number. After dispose() both steps are skipped.
void HomeBackgroundNotifier::notify()
{
    if (m_disposed)
        return;
    ++m_revision;
    emit changed();
}

// The one place where readers choose between the shared slot and the two brightness slots. While
// m_sameForBoth is set, the light and dark slots keep their values but are not consulted.
HomeBackgroundNotifier::Slot HomeBackgroundNotifier::applicableSlot(bool dark) const
{
    if (m_sameForBoth)
        return {m_themeId, m_localPath};
    return dark ? Slot{m_darkThemeId, m_darkLocalPath} : Slot{m_lightThemeId, m_lightLocalPath};
}

BgTheme HomeBackgroundNotifier::themeFor(bool dark) const
{
    return bgThemeById(applicableSlot(dark).id);
}

// Looks at the chosen id only, so it stays true when the slot's file is missing; localFileFor() is
// what tests the file.
bool HomeBackgroundNotifier::hasBackgroundFor(bool dark) const
{
    return applicableSlot(dark).id != kDefaultId;
}

bool HomeBackgroundNotifier::hasBackground() const
{
    if (m_sameForBoth)
        return m_themeId != kDefaultId;
    return m_lightThemeId != kDefaultId || m_darkThemeId != kDefaultId;
}

bool HomeBackgroundNotifier::isUsableFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // The limit itself is excluded: a file of 512 bytes is refused, one of 513 is accepted.
    return info.isFile() && info.size() > kUsableBytes;
}

QString HomeBackgroundNotifier::localFileFor(bool dark) const
{
    const QString path = applicableSlot(dark).path;
    return isUsableFile(path) ? path : QString();
}

// The name is built from the id alone, so fetching and lookup agree without a stored poster path:
// id "sea" in folder "/data" gives "/data/corvane_bg_sea_poster.jpg".
QString HomeBackgroundNotifier::posterFor(const QString &themeId, const QString &folder) const
{
    return folder + QStringLiteral("/corvane_bg_") + themeId + QStringLiteral("_poster.jpg");
}

QString HomeBackgroundNotifier::localPosterFileFor(bool dark) const
{
    const BgTheme theme = themeFor(dark);
    const QString file = localFileFor(dark);
    if (!theme.hasVideo() || file.isEmpty())
        return {};
    // The poster is looked for beside the video file itself, not in documentsDir, because a stored
    // path may lie in another folder. ensureAppliedVideoPosters() derives its folder the same way.
    const QString poster = posterFor(theme.id, QFileInfo(file).absolutePath());
    return isUsableFile(poster) ? poster : QString();
}

QUrl HomeBackgroundNotifier::localFileUrlFor(bool dark) const
{
    const QString file = localFileFor(dark);
    return file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file);
}

QColor HomeBackgroundNotifier::groundColourFor(bool dark) const
{
    const BgTheme theme = themeFor(dark);
    // A video cannot be sampled as a picture, so its poster stands for it. With no usable file the
    // URL is empty and the colours passed below are what is left to judge by.
    const QUrl picture = theme.kind() == BgTheme::Kind::Video ? localPosterUrlFor(dark) : localFileUrlFor(dark);
    const QColor solid = theme.solidFor(dark);
    return uikit::ThemeColorService::instance().groundOfPicture(picture, solid.isValid() ? QVariantList{solid} : theme.gradientFor(dark),
                                                                m_overlayOpacity);
}

QColor HomeBackgroundNotifier::textColourFor(bool dark) const
{
    return uikit::ThemeColorService::instance().textOn(groundColourFor(dark));
}

QUrl HomeBackgroundNotifier::localPosterUrlFor(bool dark) const
{
    const QString file = localPosterFileFor(dark);
    return file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file);
}

// The extension follows the kind of media: id "sea" ends in "corvane_bg_sea.mp4" with a video and
// "corvane_bg_sea.jpg" without one. The path is the same on each call, which lets
// downloadAtomically() reuse an earlier download.
QString HomeBackgroundNotifier::targetFor(const BgTheme &theme) const
{
    return m_services.documentsDir + QStringLiteral("/corvane_bg_") + theme.id + (theme.hasVideo() ? QStringLiteral(".mp4") : QStringLiteral(".jpg"));
}

// Clears the path along with setting the id, since these entries are drawn from colours and a
// leftover path would still be found by localFileFor(). With one background for both, forDark and
// forLight are ignored.
void HomeBackgroundNotifier::setSolidSlots(const BgTheme &theme, bool forDark, bool forLight)
{
    if (m_sameForBoth) {
        m_themeId = theme.id;
        m_localPath.clear();
        return;
    }
    if (forLight) {
        m_lightThemeId = theme.id;
        m_lightLocalPath.clear();
    }
    if (forDark) {
        m_darkThemeId = theme.id;
        m_darkLocalPath.clear();
    }
}

// Sets id and path together, so a slot never pairs a new entry with the previous entry's file. As
// in setSolidSlots(), the two flags count only while light and dark are separate.
void HomeBackgroundNotifier::writeMediaSlots(const QString &id, const QString &path, bool forDark, bool forLight)
{
    if (m_sameForBoth) {
        m_themeId = id;
        m_localPath = path;
        return;
    }
    if (forLight) {
        m_lightThemeId = id;
        m_lightLocalPath = path;
    }
    if (forDark) {
        m_darkThemeId = id;
        m_darkLocalPath = path;
    }
}

void HomeBackgroundNotifier::applyGradient(const BgTheme &theme, bool forDark, bool forLight)
{
    noteUserChoice();
    setSolidSlots(theme, forDark, forLight);
    persist();
    notify();
}

void HomeBackgroundNotifier::applySolid(const BgTheme &theme, bool forDark, bool forLight)
{
    applyGradient(theme, forDark, forLight);
}

// The theme and callback are taken by value because the coroutine can outlive the caller's own
// objects while it is suspended.
QCoro::Task<platform::Status> HomeBackgroundNotifier::applyMedia(BgTheme theme, bool forDark, bool forLight,
                                                                 Progress onProgress)
{
    const QString source = theme.hasVideo() ? theme.videoUrl : theme.imageUrl;
    if (source.isEmpty() || m_disposed)
        co_return failure(QStringLiteral("The background has no picture to download"));
    // Counted before the download starts, so a rotation already under way finds the generation
    // moved and drops its result. The downloading flag set next keeps a new rotation from starting
    // meanwhile.
    noteUserChoice();
    m_isDownloading = true;
    m_downloadProgress = 0;
    notify();
    const QString target = targetFor(theme);
    // Named first: GCC 12 destroys a lambda made inside a co_await expression twice, and with it the
    // caller's callback that it holds.
    const auto onBytes = [this, onProgress](double f) {
        m_downloadProgress = f;
        if (onProgress)
            onProgress(f);
        notify();
    };
    auto downloading = downloadAtomically(source, target, onBytes);
    const platform::Status result = co_await downloading;
    if (m_disposed)
        co_return result;
    if (result) {
        // The poster is fetched before the slots change, so views that react to the final
        // notification can already find it. Its failure is ignored here.
        co_await cacheVideoPoster(theme, m_services.documentsDir);
        if (m_disposed)
            co_return result;
        writeMediaSlots(theme.id, target, forDark, forLight);
        persist();
    } else {
        qCWarning(lcHome).noquote() << "background" << theme.id << "not applied:" << result.error().message;
    }
    m_isDownloading = false;
    m_downloadProgress = 0;
    notify();
    co_return result;
}

// The body has no co_await, so the copying is done in one go on the calling thread, between the
// two notifications.
QCoro::Task<platform::Status> HomeBackgroundNotifier::applyCustomImage(QString pickedFile, bool forDark, bool forLight)
{
    if (m_disposed)
        co_return failure(QStringLiteral("The background state is gone"));
    noteUserChoice();
    m_isDownloading = true;
    notify();
    // A copy goes to "<name>.part" first, so that a failed copy leaves the previous photo whole.
    const auto copyTo = [](const QString &from, const QString &to) -> platform::Status {
        const QString part = to + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(from, part)) {
            QFile::remove(part);
            return failure(QStringLiteral("The photo could not be copied"));
        }
        // QFile::rename does not overwrite an existing file, so the old photo has to be removed
        // first.
        QFile::remove(to);
        if (!QFile::rename(part, to)) {
            QFile::remove(part);
            return failure(QStringLiteral("The photo could not be put in place"));
        }
        return {};
    };
    const QString dir = m_services.documentsDir;
    platform::Status result;
    if (!QFileInfo(pickedFile).isFile()) {
        result = failure(QStringLiteral("The picked photo is gone"));
    } else if (!QDir().mkpath(dir)) {
        result = failure(QStringLiteral("The background folder could not be made"));
    } else if (m_sameForBoth) {
        const QString shared = dir + QStringLiteral("/corvane_bg_custom.jpg");
        result = copyTo(pickedFile, shared);
        if (result)
            writeMediaSlots(kCustomId, shared, true, true);
    } else {
        const QString light = dir + QStringLiteral("/corvane_bg_custom_light.jpg");
        const QString darkFile = dir + QStringLiteral("/corvane_bg_custom_dark.jpg");
        if (forLight)
            result = copyTo(pickedFile, light);
        // Light and dark get separate files so that either photo can be replaced alone later. When
        // both are asked for, the second copy is made from the first. When only dark is asked for,
        // result is still its default value, which counts as success.
        if (result && forDark)
            result = copyTo(forLight ? light : pickedFile, darkFile);
        // Both slots wait until each requested copy has succeeded, so a failure on the dark copy
        // does not leave only the light slot switched.
        if (result) {
            if (forLight)
                writeMediaSlots(kCustomId, light, false, true);
            if (forDark)
                writeMediaSlots(kCustomId, darkFile, true, false);
        }
    }
    if (result)
        persist();
    else
        qCWarning(lcHome).noquote() << "custom background not applied:" << result.error().message;
    m_isDownloading = false;
    notify();
    co_return result;
}

void HomeBackgroundNotifier::resetMode(bool dark)
{
    noteUserChoice();
    if (dark) {
        m_darkThemeId = kDefaultId;
        m_darkLocalPath.clear();
    } else {
        m_lightThemeId = kDefaultId;
        m_lightLocalPath.clear();
    }
    // Once neither brightness has a background, the shared slot is emptied too. For example, with
    // light already on the default, resetting dark also clears m_themeId and m_localPath.
    if (m_lightThemeId == kDefaultId && m_darkThemeId == kDefaultId) {
        m_themeId = kDefaultId;
        m_localPath.clear();
    }
    persist();
    notify();
}

// Clears the three slots, the dim and the blur, but leaves m_sameForBoth and the rotation settings
// as they are.
void HomeBackgroundNotifier::resetToDefault()
{
    noteUserChoice();
    m_themeId = m_lightThemeId = m_darkThemeId = kDefaultId;
    m_localPath.clear();
    m_lightLocalPath.clear();
    m_darkLocalPath.clear();
    m_overlayOpacity = 0;
    m_blur = 0;
    persist();
    notify();
}

void HomeBackgroundNotifier::setUseSameForBoth(bool value)
{
    // Setting the current value again must not count as a user choice, or it would make a running
    // rotation discard its download.
    if (value == m_sameForBoth)
        return;
    noteUserChoice();
    if (value) {
        // The dark entry takes precedence when merging: dark "sea" with light "dune" gives "sea",
        // while a default dark slot gives "dune".
        m_themeId = m_darkThemeId != kDefaultId ? m_darkThemeId : m_lightThemeId;
        m_localPath = !m_darkLocalPath.isEmpty() ? m_darkLocalPath : m_lightLocalPath;
    } else {
        // Splitting starts both brightnesses from the shared background, so nothing changes on
        // screen. Whatever the light and dark slots held before is overwritten.
        m_lightThemeId = m_darkThemeId = m_themeId;
        m_lightLocalPath = m_darkLocalPath = m_localPath;
    }
    m_sameForBoth = value;
    persist();
    notify();
}

// Stores only its own key instead of the whole state, and does not count as a choice of
// background, so a running rotation goes on. The value is clamped to 0 to 15: 20 becomes 15 and -1
// becomes 0.
void HomeBackgroundNotifier::setBlur(double value)
{
    m_blur = qBound(0.0, value, kMaxBlur);
    m_services.prefs->setDouble(kBlur, m_blur);
    notify();
}

void HomeBackgroundNotifier::setOverlayOpacity(double value)
{
    m_overlayOpacity = qBound(0.0, value, kMaxOverlay);
    m_services.prefs->setDouble(kOverlayOpacity, m_overlayOpacity);
    notify();
}

// Switching on rotates at once, whatever the interval. The flag has to be set before
// rotateWallpaperNow(), because rotateIfDue() returns at once while it is off.
void HomeBackgroundNotifier::setAutoRotateEnabled(bool value)
{
    m_autoRotateEnabled = value;
    persist();
    scheduleAutoTimer();
    notify();
    if (value)
        rotateWallpaperNow();
}

// Zero or less means no timer, which leaves rotation at start-up and on request. The last rotation
// time is kept, so a new interval is measured from that rotation and not from this call.
void HomeBackgroundNotifier::setAutoRotateMinutes(int minutes)
{
    m_autoRotateMinutes = qMax(0, minutes);
    persist();
    scheduleAutoTimer();
    notify();
}

void HomeBackgroundNotifier::rotateWallpaperNow()
{
    detach(rotateIfDue(true, false), "rotating the background");
}

void HomeBackgroundNotifier::scheduleAutoTimer()
{
    m_timer.cancel();
    m_timer = {};
    if (m_disposed || !m_autoRotateEnabled || m_autoRotateMinutes <= 0)
        return;
    armTimer();
}

// A tick only asks whether rotation is due. An interval of 60 minutes gives ticks of 15 minutes
// (900000 ms), and the first tick at least 60 minutes after the stored last rotation changes the
// background; an interval of 5 gives ticks of 5 minutes.
void HomeBackgroundNotifier::armTimer()
{
    // A long interval is honoured within 15 minutes of falling due.
    const qint64 periodMs = qint64(qMin(m_autoRotateMinutes, kMaxTimerMinutes)) * 60000;
    // The timer fires once, so the callback arms the next tick itself. It does so before rotating,
    // and the ticks go on however the rotation ends.
    m_timer = platform::Clock::instance().singleShot(periodMs, this, [this] {
        armTimer();
        detach(rotateIfDue(false, false), "rotating the background");
    });
}

const BgTheme *HomeBackgroundNotifier::nextAutoTheme(const QString &currentId, bool dark, qint64 nowEpochMs)
{
    QList<const BgTheme *> candidates;
    for (const BgTheme &t : kAllBgThemes()) {
        if (t.isDefault() || t.isCustom() || t.id == currentId || !t.offeredIn(dark) || !t.hasPicture())
            continue;
        candidates.append(&t);
    }
    if (candidates.isEmpty())
        return nullptr;
    // The time picks the entry, so no position in the catalogue has to be stored: with 7
    // candidates, 1000 % 7 is 6, the last one. In C++ the remainder of a negative time is
    // negative, hence the correction: -3 becomes 4.
    qint64 index = nowEpochMs % candidates.size();
    if (index < 0)
        index += candidates.size();
    return candidates.at(index);
}

QCoro::Task<> HomeBackgroundNotifier::rotateIfDue(bool force, bool fromStartup)
{
    // m_rotating and m_isDownloading keep two writers from overlapping while one is suspended.
    // `force` skips the interval check below but none of these conditions.
    if (m_disposed || !m_autoRotateEnabled || m_rotating || m_isDownloading)
        co_return;
    const qint64 now = epochNowMs();
    if (!force) {
        if (m_autoRotateMinutes > 0) {
            // The interval holds at start-up too. Without one, rotation happens at each start, and
            // timer calls are turned away by the branch below.
            if (now - m_autoRotateLastMs < qint64(m_autoRotateMinutes) * 60000)
                co_return;
        } else if (!fromStartup) {
            co_return;
        }
    }
    m_rotating = true;
    const quint64 generation = m_choiceGeneration;
    const bool dark = m_services.platformDark ? m_services.platformDark() : false;
    const BgTheme *next = nextAutoTheme(applicableSlot(dark).id, dark, now);
    if (next) {
        // Copied so that the steps after a wait do not depend on the pointer into the catalogue.
        const BgTheme theme = *next;
        bool written = false;
        if (theme.hasGradient() || theme.solidColor) {
            setSolidSlots(theme, true, true);
            written = true;
        } else {
            const QString target = targetFor(theme);
            const QString source = theme.hasVideo() ? theme.videoUrl : theme.imageUrl;
            const platform::Status result = co_await downloadAtomically(source, target, {});
            if (m_disposed)
                co_return;
            if (result) {
                co_await cacheVideoPoster(theme, m_services.documentsDir);
                if (m_disposed)
                    co_return;
                // The user chose a background while this one downloaded: theirs stays and this
                // rotation writes nothing.
                if (generation == m_choiceGeneration) {
                    // An entry meant for one brightness leaves the other slot alone: a light-only
                    // entry passes false for dark. An entry bound to neither goes into both.
                    writeMediaSlots(theme.id, target, !theme.isLightOnly(), !theme.isDarkOnly());
                    written = true;
                }
            } else {
                qCWarning(lcHome).noquote() << "rotation to" << theme.id << "failed:" << result.error().message;
            }
        }
        // The last rotation time moves only when something was applied, so a failed download is
        // still due at the next tick. It takes the time from the start of the run, so a slow
        // download does not push the schedule back.
        if (written) {
            m_autoRotateLastMs = now;
            persist();
        }
        notify();
    }
    m_rotating = false;
}

QCoro::Task<platform::Status> HomeBackgroundNotifier::downloadAtomically(QString url, QString target, Progress onProgress)
{
    // A file fetched earlier is reused without a request, in which case onProgress is not called.
    if (isUsableFile(target))
        co_return platform::Status{};
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        co_return failure(QStringLiteral("The background folder could not be made"));
    platform::HttpRequest request;
    request.url = QUrl(url);
    request.connectTimeoutMs = kConnectTimeoutMs;
    request.idleTimeoutMs = kIdleTimeoutMs;
    request.saveToFile = part;
    // All transfers carry the same token, which is how dispose() can stop them with one call.
    request.cancel = m_cancel;
    // The deleter defers destruction to the event loop, since this coroutine may have been resumed
    // from within the transfer's own signal.
    std::unique_ptr<platform::HttpTransfer, void (*)(platform::HttpTransfer *)> transfer(
        m_services.http->start(std::move(request)), [](platform::HttpTransfer *t) { t->deleteLater(); });
    if (onProgress)
        connect(transfer.get(), &platform::HttpTransfer::progress, this, [onProgress](qint64 received, qint64 total) {
            // Without a known total there is nothing to divide by, and no progress is reported.
            // Otherwise 250 of 1000 bytes is passed on as 0.25.
            if (total > 0)
                onProgress(double(received) / double(total));
        });
    const platform::HttpResult result = co_await transfer->waitForFinished();
    const auto fail = [&part](const QString &message) {
        QFile::remove(part);
        return failure(message);
    };
    if (!result)
        co_return fail(result.error().message);
    // A completed transfer can still carry an error status, and its body must not end up as the
    // wallpaper.
    if (!result->isSuccess())
        co_return fail(QStringLiteral("The server answered %1").arg(result->status));
    // The same test that readers apply, so a file accepted here is also accepted by
    // localFileFor().
    if (!isUsableFile(part))
        co_return fail(QStringLiteral("Downloaded wallpaper is empty"));
    // A file can still be here if it was too small to count as usable, and QFile::rename would
    // refuse to replace it.
    QFile::remove(target);
    if (!QFile::rename(part, target))
        co_return fail(QStringLiteral("The downloaded wallpaper could not be put in place"));
    co_return platform::Status{};
}

QCoro::Task<> HomeBackgroundNotifier::cacheVideoPoster(BgTheme theme, QString folder)
{
    const QString thumb = theme.resolvedThumb();
    if (!theme.hasVideo() || thumb.isEmpty())
        co_return;
    // A missing poster never fails an apply; the next start tries again.
    const platform::Status result = co_await downloadAtomically(thumb, posterFor(theme.id, folder), {});
    if (!result && !m_disposed)
        qCDebug(lcHome).noquote() << "poster of" << theme.id << "not fetched:" << result.error().message;
}

// The slots are read afresh for each brightness, because they may have changed while the previous
// poster was being fetched. Views are notified once at the end, and only if a poster was gained.
QCoro::Task<> HomeBackgroundNotifier::ensureAppliedVideoPosters()
{
    QStringList handled;
    bool changedSomething = false;
    for (const bool dark : {false, true}) {
        const BgTheme theme = themeFor(dark);
        const QString file = localFileFor(dark);
        if (!theme.hasVideo() || file.isEmpty())
            continue;
        const QString folder = QFileInfo(file).absolutePath();
        // With one background for both, light and dark give the same pair, so the second pass is
        // skipped even when the first fetch failed.
        const QString pair = theme.id + QLatin1Char('|') + folder;
        if (handled.contains(pair))
            continue;
        handled.append(pair);
        if (!localPosterFileFor(dark).isEmpty())
            continue;
        co_await cacheVideoPoster(theme, folder);
        if (m_disposed)
            co_return;
        if (isUsableFile(posterFor(theme.id, folder)))
            changedSomething = true;
    }
    if (changedSomething)
        notify();
}

void HomeBackgroundNotifier::dispose()
{
    if (m_disposed)
        return;
    // Set before the cancellations, so a coroutine resumed by them finds the flag and leaves the
    // state alone. The check above makes a second call harmless, which the destructor relies on.
    m_disposed = true;
    m_timer.cancel();
    m_cancel.cancel(QStringLiteral("The background state is gone"));
}

HomeBackgroundOffer &HomeBackgroundOffer::instance()
{
    static HomeBackgroundOffer offer;
    return offer;
}

HomeBackgroundOffer *HomeBackgroundOffer::create(QQmlEngine *, QJSEngine *)
{
    // The object is a function-local static, so the QML engine must not take ownership and delete
    // it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

} // namespace corvane::home
