/*
 * Turns notices into asynchronous session-bus calls and keeps the books that tie a caller's fixed
 * id to the id the server assigned. A notice goes from show, through a wait for the server's
 * capabilities, to send; the reply stores the server id and then starts whatever was queued for
 * that id meanwhile. At most one Notify call per id is under way, because the next one needs the
 * server id from the previous reply to replace it. Signals from the server come back through the
 * two handlers, which look up the same tables. The wake lock runs beside this with its own cookie,
 * and a fake records calls for tests.
 */
#include "platform/notifier.h"

#include "platform/labeltext.h"
#include "platform/logging.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

namespace corvane::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Also passed as the interface name in the calls below, since this service uses one string for
// both.
const QString kSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

Notifier::~Notifier() = default;

DBusNotifier::DBusNotifier(const QString &appName, QObject *parent)
    : Notifier(parent)
    , m_appName(appName)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        markUnavailable(QStringLiteral("no session bus"));
        return;
    }
    // Connected by signature string, so the slot's name and argument types must match the D-Bus
    // signal; a mismatch shows up only at run time.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(handleActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(handleClosed(uint, uint)));
}

// A notice takes one of three ways: it waits for the capabilities, waits behind a call with the
// same id, or is sent at once.
void DBusNotifier::show(const Notice &notice)
{
    if (!m_available)
        return;
    // A new notice overrides an earlier remove that is still waiting for a reply; otherwise that
    // reply would close the notice just asked for.
    m_removeWhenSent.removeAll(notice.id);
    if (!m_readsMarkup) {
        // Whether a body is read as markup is known once the server answered; until then the
        // notices wait in the order they came (one round trip: the server answers or the call times out).
        m_awaitingCapabilities.append(notice);
        askCapabilities();
        return;
    }
    // Only the newest waiting notice per id is kept: with progress 10 under way, 20 and then 30
    // leave just 30 to be sent.
    if (m_inFlight.value(notice.id)) {
        // The server has not told us the id of the previous one yet; replace it once it has.
        m_queued.insert(notice.id, notice);
        return;
    }
    send(notice);
}

void DBusNotifier::askCapabilities()
{
    // Several notices may arrive before the answer; they share the one call.
    if (m_askingCapabilities)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        markUnavailable(QStringLiteral("no session bus"));
        return;
    }
    m_askingCapabilities = true;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_askingCapabilities = false;
        const QDBusPendingReply<QStringList> reply = *w;
        // ServiceUnknown means that nobody owns the service name, so the backend is switched off.
        // Other errors, such as a timeout, still let notices through.
        if (reply.isError() && reply.error().type() == QDBusError::ServiceUnknown) {
            markUnavailable(reply.error().message());
            return;
        }
        // A server that cannot say is taken to show the body as plain text.
        m_readsMarkup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
        // The answer is stored before this loop, so show no longer puts notices back on the list.
        // Two waiting notices with the same id still go one after the other: the first is sent,
        // the second is queued behind it.
        const QList<Notice> waiting = std::exchange(m_awaitingCapabilities, {});
        for (const Notice &notice : waiting)
            show(notice);
    });
}

QString DBusNotifier::bodyText(const QString &body) const
{
    QString text = LabelText::clean(body);
    if (!m_readsMarkup.value_or(false))
        return text;
    // Such a server reads tags and entities in the body: a file name's "<b>" or "<a href" is text.
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

void DBusNotifier::send(const Notice &notice)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        markUnavailable(QStringLiteral("no session bus"));
        return;
    }
    QVariantMap hints;
    // The specification wants a byte here, and the uchar type is what makes Qt marshal it as one.
    const uchar urgency = notice.importance == Notice::Importance::Low    ? 0
                          : notice.importance == Notice::Importance::High ? 2
                                                                          : 1;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgency));
    hints.insert(QStringLiteral("category"), QStringLiteral("transfer"));
    hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("desktop-entry"), m_appName.toLower());
    if (notice.ongoing)
        hints.insert(QStringLiteral("resident"), true);
    // Zero is a real value and gives an empty bar; -1 sends no hint.
    if (notice.progress >= 0 && !notice.indeterminate)
        hints.insert(QStringLiteral("value"), notice.progress);

    // The second argument is the server id to replace, where 0 asks for a new notice. Actions are
    // pairs of key and label; the key "default" is the one handleActionInvoked accepts. A timeout
    // of 0 means the notice does not expire, and -1 leaves the time to the server.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Every notice leaves here, whoever made it: file names, page and video titles as they came.
    call << m_appName << m_serverIds.value(notice.id, 0u) << QString() << LabelText::clean(notice.title)
         << bodyText(notice.body)
         << QStringList{QStringLiteral("default"), QString()} << hints
         << (notice.ongoing ? 0 : (notice.timeoutMs > 0 ? notice.timeoutMs : -1));
    m_inFlight.insert(notice.id, true);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // Id and payload are copied because the reply arrives after the caller's notice may be gone.
    const int id = notice.id;
    const QString payload = notice.payload;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id, payload](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // Cleared before anything below, since remove would otherwise only postpone itself again.
        m_inFlight.remove(id);
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError() && reply.error().type() == QDBusError::ServiceUnknown) {
            markUnavailable(reply.error().message());
            return;
        }
        if (reply.isError()) {
            const QString message = reply.error().message();
            // Keyed by message text, so a failure repeated with every progress update is logged
            // once.
            if (!m_loggedFailures.contains(message)) {
                m_loggedFailures.insert(message);
                qCWarning(lcPlatform) << "notice not shown:" << message;
            }
        } else {
            const uint serverId = reply.value();
            // The old payload goes first: on a replacement the server id is usually unchanged, and
            // the insert then stores the new payload. With no earlier id this looks up 0, which
            // the server never assigns.
            m_payloads.remove(m_serverIds.value(id));
            m_serverIds.insert(id, serverId);
            m_payloads.insert(serverId, payload);
        }
        // An id is never in both places: show drops the pending removal and remove drops the
        // queued notice, so the later call wins.
        if (m_queued.contains(id)) {
            send(m_queued.take(id));
        } else if (m_removeWhenSent.removeAll(id) > 0) {
            remove({id});
        }
    });
}

void DBusNotifier::markUnavailable(const QString &why)
{
    // Several calls may fail together; only the first gets past this check and logs.
    if (!m_available)
        return;
    m_available = false;
    qCWarning(lcPlatform).noquote() << QStringLiteral("no notification service (%1): system notices are off, the window's own messages remain").arg(why);
    m_queued.clear();
    m_awaitingCapabilities.clear();
    m_inFlight.clear();
    m_removeWhenSent.clear();
}

void DBusNotifier::remove(const QList<int> &ids)
{
    if (!m_available)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const int id : ids) {
        m_queued.remove(id);
        m_awaitingCapabilities.removeIf([id](const Notice &n) { return n.id == id; });
        // The server id is not known yet, so the closing is left to the reply handler in send.
        if (m_inFlight.value(id)) {
            if (!m_removeWhenSent.contains(id))
                m_removeWhenSent.append(id);
            continue;
        }
        if (!m_serverIds.contains(id))
            continue;
        // Forgotten before the call, so a late tap finds no payload and the closing signal finds
        // nothing left to erase.
        const uint serverId = m_serverIds.take(id);
        m_payloads.remove(serverId);
        if (!bus.isConnected())
            continue;
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
        call << serverId;
        bus.asyncCall(call);
    }
}

void DBusNotifier::setKeepAwake(bool on)
{
    // Repeated calls with the same value must not take a second inhibition, as there is room for
    // one cookie.
    if (m_wantAwake == on)
        return;
    m_wantAwake = on;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (on) {
        QDBusMessage call = QDBusMessage::createMethodCall(kSaverService, kSaverPath, kSaverService,
                                                           QStringLiteral("Inhibit"));
        call << m_appName << QStringLiteral("Downloading");
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isError()) {
                qCDebug(lcPlatform) << "display wake lock unavailable:" << reply.error().message();
                return;
            }
            m_inhibitCookie = reply.value();
            // Keeping awake may have been switched off before the cookie came; releaseInhibit had
            // nothing to release then, so it is done here.
            if (!m_wantAwake)
                releaseInhibit();
        });
        return;
    }
    releaseInhibit();
}

// Does nothing without a cookie. The cookie is cleared once used, so each is handed back a single
// time.
void DBusNotifier::releaseInhibit()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!m_inhibitCookie || !bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kSaverService, kSaverPath, kSaverService, QStringLiteral("UnInhibit"));
    call << *m_inhibitCookie;
    m_inhibitCookie.reset();
    bus.asyncCall(call);
}

// The bus delivers these signals for the notices of other programs too, so an unknown id is
// normal.
void DBusNotifier::handleActionInvoked(uint serverId, const QString &actionKey)
{
    if (actionKey != QLatin1String("default"))
        return;
    const auto it = m_payloads.constFind(serverId);
    if (it == m_payloads.constEnd())
        return; // someone else's notice
    emit activated(*it);
}

void DBusNotifier::handleClosed(uint serverId, uint)
{
    // The table is keyed by our ids, hence the search by value. Once the entry is gone, the next
    // show with that id asks for a new notice instead of replacing a closed one.
    for (auto it = m_serverIds.begin(); it != m_serverIds.end(); ++it) {
        if (it.value() == serverId) {
            m_serverIds.erase(it);
            break;
        }
    }
    m_payloads.remove(serverId);
}

void FakeNotifier::show(const Notice &notice)
{
    // A repeated id overwrites the entry here, while the list below keeps both calls.
    visible.insert(notice.id, notice);
    shown.append(notice);
}

void FakeNotifier::remove(const QList<int> &ids)
{
    for (const int id : ids)
        visible.remove(id);
}

} // namespace corvane::platform
