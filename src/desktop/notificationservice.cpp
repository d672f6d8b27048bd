/*
 * Keeps the in-app notification list in memory and in the preferences, shows the download-complete
 * toast, and turns a tapped toast or list item into an opened screen. initialize() loads the saved
 * list and language, and showDownloadComplete() calls it if that has not happened yet. Methods
 * that edit the list end in saveAndNotify(). A tap goes through openOrQueueFromData(), which opens
 * the screen at once or parks the data in m_pending until tryFlushPendingNavigation() finds the
 * navigator ready. While m_navigating is set, openFromData() drops further requests.
 */
#include "desktop/notificationservice.h"

#include "desktop/jsontext.h"
#include "desktop/logging.h"
#include "desktop/tasks.h"
#include "i18n/downloadstrings.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace corvane::desktop {

using namespace Qt::StringLiterals;

namespace {

const QString kListKey = u"notifications"_s;
const QString kEnabledKey = u"notifications_master_enabled"_s;
const QString kLanguageKey = u"notification_language"_s;

} // namespace

NotificationService &NotificationService::instance()
{
    static NotificationService service;
    return service;
}

NotificationService::NotificationService(platform::PrefsStore *prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
{
}

// Without a store of its own the service asks for the installed one on each call, so instance()
// holds no pointer to it.
platform::PrefsStore &NotificationService::prefs() const { return m_prefs ? *m_prefs : platform::PrefsStore::instance(); }

QCoro::Task<platform::Status> NotificationService::initialize()
{
    if (!m_initialized) {
        if (m_plugin.initialize) {
            const platform::Status up = m_plugin.initialize();
            // Leaving before m_initialized is set lets the next call try again. Until one
            // succeeds, the saved list and language stay unloaded.
            if (!up.ok())
                co_return up;
        } else if (m_plugin.notifier) {
            connect(m_plugin.notifier, &platform::Notifier::activated, this, &NotificationService::handleNotificationPayload,
                    Qt::UniqueConnection);
        }
        loadSaved();
        // setLanguage() also stores the code, so a first run writes "en" to the preferences.
        setLanguage(prefs().getString(kLanguageKey).value_or(u"en"_s));
        m_initialized = true;
    }
    // Runs on later calls too, so calling initialize() again once the navigator is up opens a
    // waiting screen.
    tryFlushPendingNavigation();
    co_return platform::Status();
}

void NotificationService::loadSaved()
{
    const QStringList saved = prefs().getStringList(kListKey).value_or(QStringList());
    // With nothing saved, the list in memory is left alone and no change is announced.
    if (saved.isEmpty())
        return;
    m_notifications.clear();
    // One time for the whole load: entries without "createdAt" all get the same one, and the
    // stable sort below then keeps their stored order.
    const QDateTime now = platform::Clock::instance().now().toLocalTime();
    for (const QString &element : saved) {
        QString error;
        const std::optional<QJsonValue> value = parseJsonValue(element, &error);
        if (!value) {
            qCWarning(lcDesktop).noquote() << "Error parsing saved notification:" << error;
            // A broken entry is skipped and the rest still load. Loading does not write, so the
            // entry leaves the store only when a later saveAndNotify() replaces the list.
            continue;
        }
        if (!value->isObject())
            continue;
        const platform::Result<NotificationModel> read = NotificationModel::fromJson(value->toObject(), now);
        if (!read) {
            qCWarning(lcDesktop).noquote() << "Error parsing saved notification:" << read.error().message;
            continue;
        }
        m_notifications.append(read.value());
    }
    // Newest first; entries with equal times stay in stored order.
    std::stable_sort(m_notifications.begin(), m_notifications.end(),
                     [](const NotificationModel &a, const NotificationModel &b) { return a.createdAt > b.createdAt; });
    emit notificationsChanged();
}

// Writes the whole list on every change, as one compact JSON text per entry. The store is updated
// before the signal, so a listener that reads it finds the new list.
void NotificationService::saveAndNotify()
{
    QStringList texts;
    texts.reserve(m_notifications.size());
    for (const NotificationModel &n : std::as_const(m_notifications))
        texts.append(QString::fromUtf8(QJsonDocument(n.toJson()).toJson(QJsonDocument::Compact)));
    prefs().setStringList(kListKey, texts);
    emit notificationsChanged();
}

void NotificationService::loadEnabledFromPrefs()
{
    // A value of another kind is a store error: the switch stays as it is.
    if (prefs().contains(kEnabledKey) && !prefs().getBool(kEnabledKey))
        return;
    // A missing key means on. The default is not written back.
    m_enabled = prefs().getBool(kEnabledKey).value_or(true);
    emit enabledChanged();
}

bool NotificationService::setEnabled(bool on)
{
    m_enabled = on;
    prefs().setBool(kEnabledKey, on);
    emit enabledChanged();
    return m_enabled;
}

QCoro::Task<> NotificationService::requestOsPermission() { co_return; }

void NotificationService::setLanguage(const QString &code)
{
    m_language = code;
    prefs().setString(kLanguageKey, code);
}

QCoro::Task<platform::Status> NotificationService::showDownloadComplete(QString fileName)
{
    if (!m_initialized) {
        // The service may be destroyed while this coroutine waits, so no member may be touched
        // afterwards until the pointer has been checked.
        QPointer<NotificationService> self(this);
        const platform::Status up = co_await initialize();
        if (!self)
            co_return platform::Status();
        // A failed start is only logged and the toast is still tried. As m_initialized stays
        // false, the next toast starts the plug-in again.
        if (!up.ok())
            qCWarning(lcDesktop).noquote() << "the notification plug-in did not start:" << up.error().message;
    }
    if (!m_enabled) {
        qCInfo(lcDesktop) << "[NotificationService] master switch off; skipping show()";
        co_return platform::Status();
    }
    platform::Notice notice;
    // Keeps the last five digits of the time in milliseconds: 1700000012345 gives 12345. The ids
    // therefore repeat every 100 seconds.
    notice.id = int(platform::Clock::instance().now().toMSecsSinceEpoch() % 100000);
    notice.title = i18n::NotificationStrings::get(m_language, u"complete_title"_s);
    notice.body = fileName.isEmpty() ? i18n::NotificationStrings::get(m_language, u"complete_body"_s) : fileName;
    // The text that handleNotificationPayload() gets back when the toast is tapped. Its "target"
    // must be a name that canonicalTarget() turns into one openFromData() handles.
    notice.payload = QString::fromUtf8(
        QJsonDocument(QJsonObject{{u"target"_s, u"downloads"_s}, {u"route"_s, u"/downloads"_s}}).toJson(QJsonDocument::Compact));
    notice.importance = platform::Notice::Importance::High;
    if (!m_plugin.notifier) {
        qCInfo(lcDesktop) << "[NotificationService] no system notices yet; skipping show()";
        co_return platform::Status();
    }
    // The notifier logs and swallows its own failures.
    m_plugin.notifier->show(notice);
    co_return platform::Status();
}

void NotificationService::announceDownloadComplete(const QString &fileName)
{
    // The name is passed as a parameter so that it lives in the coroutine's frame; a capture would
    // be gone with the temporary lambda once the coroutine suspends.
    detach([](QString name) -> QCoro::Task<> {
        const platform::Status shown = co_await instance().showDownloadComplete(name);
        if (!shown.ok())
            qCWarning(lcDesktop).noquote() << "the download-complete toast failed:" << shown.error().message;
    }(fileName),
           "the download-complete toast");
}

int NotificationService::unreadCount() const
{
    return int(std::count_if(m_notifications.cbegin(), m_notifications.cend(), [](const NotificationModel &n) { return !n.isRead; }));
}

// Marks the first entry with that id, whereas deleteNotification() removes all that share it. An
// unknown id neither writes nor signals.
void NotificationService::markAsRead(const QString &id)
{
    const auto it = std::find_if(m_notifications.begin(), m_notifications.end(), [&id](const NotificationModel &n) { return n.id == id; });
    if (it == m_notifications.end())
        return;
    it->isRead = true;
    saveAndNotify();
}

void NotificationService::markAllAsRead()
{
    for (NotificationModel &n : m_notifications)
        n.isRead = true;
    saveAndNotify();
}

void NotificationService::deleteNotification(const QString &id)
{
    m_notifications.removeIf([&id](const NotificationModel &n) { return n.id == id; });
    saveAndNotify();
}

// The position is an index into the list as notifications() returns it. Handing the answer and the
// same position to restoreNotification() undoes the removal: from A, B, C, position 1 answers B
// and leaves A, C, and restoring B at 1 gives A, B, C again.
std::optional<NotificationModel> NotificationService::deleteNotificationAt(int position)
{
    if (position < 0 || position >= m_notifications.size())
        return std::nullopt;
    NotificationModel removed = m_notifications.takeAt(position);
    saveAndNotify();
    return removed;
}

void NotificationService::restoreNotification(const NotificationModel &notification, int position)
{
    // The position is clamped because the list may have shrunk meanwhile: in a list of 3, position
    // 7 appends and -2 inserts at the front. The list is not sorted again here.
    m_notifications.insert(std::clamp(position, 0, int(m_notifications.size())), notification);
    saveAndNotify();
}

void NotificationService::clearAllNotifications()
{
    m_notifications.clear();
    saveAndNotify();
}

// Maps the accepted spellings to the three names openFromData() knows, ignoring case and outer
// spaces: " Inbox " becomes "notifications". An unknown name comes back trimmed and in lower case,
// and a missing or null value as an empty text.
QString NotificationService::canonicalTarget(const QVariant &value)
{
    const QString text = value.isValid() && !value.isNull() ? value.toString().trimmed().toLower() : QString();
    static const QHash<QString, QString> canonical{
        {u"quick_downloader"_s, u"quick_downloader"_s},
        {u"quickdownload"_s, u"quick_downloader"_s},
        {u"downloader"_s, u"quick_downloader"_s},
        {u"quick_download"_s, u"quick_downloader"_s},
        {u"downloads"_s, u"downloads"_s},
        {u"download_page"_s, u"downloads"_s},
        {u"download_finished"_s, u"downloads"_s},
        {u"download_complete"_s, u"downloads"_s},
        {u"download_item"_s, u"downloads"_s},
        {u"notifications"_s, u"notifications"_s},
        {u"notifications_page"_s, u"notifications"_s},
        {u"inbox"_s, u"notifications"_s},
    };
    return canonical.value(text, text);
}

QVariantMap NotificationService::normalizedData(const QVariantMap &data)
{
    QVariantMap out = data;
    QVariant chosen;
    // The first key with a value wins, in this order. {"page": "inbox"} gains "target":
    // "notifications" and keeps its "page". Normalizing a second time changes nothing, as each
    // canonical name maps to itself.
    for (const QString &key : {u"target"_s, u"screen"_s, u"page"_s}) {
        const QVariant v = data.value(key);
        if (v.isValid() && !v.isNull()) {
            chosen = v;
            break;
        }
    }
    out.insert(u"target"_s, canonicalTarget(chosen));
    return out;
}

// A missing navigatorReady counts as not ready, so a tap that comes before setScreens() is queued.
bool NotificationService::canNavigateNow() const { return m_screens.navigatorReady && m_screens.navigatorReady(); }

void NotificationService::handleNotificationPayload(const QString &payload)
{
    if (payload.isEmpty())
        return;
    QString error;
    const std::optional<QJsonValue> value = parseJsonValue(payload, &error);
    if (!value) {
        qCWarning(lcDesktop).noquote() << "Error handling notification payload:" << error;
        return;
    }
    // Valid JSON that is not an object names no screen and is ignored without a message.
    if (value->isObject())
        openOrQueueFromData(value->toObject().toVariantMap());
}

void NotificationService::openNotification(const NotificationModel &tapped)
{
    // A copy: marking it read tells the list's listeners, which may drop what the reference names.
    const NotificationModel notification = tapped;
    if (!notification.isRead)
        markAsRead(notification.id);
    openOrQueueFromData(notification.data.value_or(QVariantMap()));
}

void NotificationService::openOrQueueFromData(const QVariantMap &data)
{
    const QVariantMap normalized = normalizedData(data);
    if (canNavigateNow()) {
        openFromData(normalized);
        return;
    }
    // There is one waiting slot: a later request replaces an earlier one.
    m_pending = normalized;
    qCInfo(lcDesktop).noquote() << "Notification navigation queued until navigator is ready:"
                                << normalized.value(u"target"_s).toString();
    // The callback can run after the service has gone, and afterFrame knows nothing of its
    // lifetime, hence the guarded pointer. If the navigator is still not ready by then, the data
    // stays in m_pending for the next flush.
    QPointer<NotificationService> self(this);
    auto flush = [self] {
        if (self)
            self->tryFlushPendingNavigation();
    };
    if (m_screens.afterFrame)
        m_screens.afterFrame(flush);
    else
        QTimer::singleShot(0, this, flush);
}

void NotificationService::openFromData(const QVariantMap &data)
{
    // One notification-opened screen at a time: while it shows, further requests are dropped.
    if (m_navigating)
        return;
    const QVariantMap normalized = normalizedData(data);
    // The "id" in the data names the list entry to mark as read. The toast from
    // showDownloadComplete() carries none, so it marks nothing.
    const QString id = normalized.value(u"id"_s).toString();
    if (!id.isEmpty())
        markAsRead(id);
    if (!canNavigateNow()) {
        m_pending = normalized;
        return;
    }
    const QString target = normalized.value(u"target"_s).toString();
    QPointer<NotificationService> self(this);
    // Handed to the opener, which runs it when the screen has gone; until then m_navigating blocks
    // other requests.
    auto closed = [self] {
        if (self)
            self->m_navigating = false;
    };
    // The openers capture locals by reference, so the chosen one must run before this method
    // returns. A known target whose opener is unset counts as not handled.
    std::function<bool()> open;
    if (target == "quick_downloader"_L1 && m_screens.quickDownloader)
        open = [&] { return m_screens.quickDownloader(normalized.value(u"url"_s).toString(), closed); };
    else if (target == "downloads"_L1 && m_screens.downloads)
        open = [&] { return m_screens.downloads(closed); };
    else if (target == "notifications"_L1 && m_screens.notifications)
        open = [&] { return m_screens.notifications(closed); };
    if (!open) {
        qCInfo(lcDesktop).noquote() << "Notification target not handled:" << target;
        return;
    }
    // Set before the opener runs: if the screen closes within the call, closed() clears the flag
    // and it stays clear. Set afterwards, it would block every later request.
    m_navigating = true;
    // Nothing was shown, so no closing can be counted on to clear the flag.
    if (!open())
        m_navigating = false;
}

void NotificationService::tryFlushPendingNavigation()
{
    if (!m_pending || !canNavigateNow())
        return;
    // The slot is emptied before opening, so if openFromData() has to queue the data again, the
    // new value is not wiped.
    const QVariantMap data = *std::exchange(m_pending, std::nullopt);
    openFromData(data);
}

} // namespace corvane::desktop
