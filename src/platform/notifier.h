#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace corvane::platform {

// One system notice. A notice shown with the id of one still on screen replaces it.
struct Notice {
    enum class Importance { Low,
                            Default,
                            High };

    int id = 0;
    QString title;
    QString body;
    // Handed back by Notifier::activated when the user taps the notice.
    QString payload;
    Importance importance = Importance::Default;
    // Stays until removed; a tap does not dismiss it.
    bool ongoing = false;
    // 0 to 100, or -1 for no bar; indeterminate shows a bar without a value.
    int progress = -1;
    bool indeterminate = false;
    // Removed by the system after this long; 0 keeps it until dismissed.
    int timeoutMs = 0;
};

// The system notices and the display wake lock, as the download notices need them. The real
// backend speaks the freedesktop notification and screen-saver services over the session bus;
// tests use FakeNotifier. Every failure of the backend is logged and swallowed.
class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Notifier() override;

    virtual void show(const Notice &notice) = 0;
    virtual void remove(const QList<int> &ids) = 0;
    // Keeps the display on while true.
    virtual void setKeepAwake(bool on) = 0;

signals:
    void activated(const QString &payload);
};

// Freedesktop notifications (org.freedesktop.Notifications) and the screen-saver inhibitor
// (org.freedesktop.ScreenSaver) on the session bus.
class DBusNotifier : public Notifier {
    Q_OBJECT
public:
    explicit DBusNotifier(const QString &appName, QObject *parent = nullptr);

    void show(const Notice &notice) override;
    void remove(const QList<int> &ids) override;
    void setKeepAwake(bool on) override;

    // False once the session bus turned out to have no notification service (none runs, or the
    // bus itself is missing): that is logged once, and from then on no notice goes to the bus. The
    // screens' own message bars still tell the user what finished or failed.
    bool available() const { return m_available; }

private slots:
    // Signals of the notification server, connected by name as the bus requires.
    void handleActionInvoked(uint serverId, const QString &actionKey);
    void handleClosed(uint serverId, uint reason);

private:
    void send(const Notice &notice);
    // Asks the server once whether it reads markup in a body, then shows the notices that waited.
    void askCapabilities();
    // The body as this server must get it: cleaned, and escaped where the server reads markup.
    QString bodyText(const QString &body) const;
    void releaseInhibit();
    void markUnavailable(const QString &why);

    QString m_appName;
    // Our fixed ids to the ids the notification server gave the notices now shown.
    QHash<int, uint> m_serverIds;
    QHash<uint, QString> m_payloads;
    // A notice waiting for the server's answer to the previous one with its id.
    QHash<int, bool> m_inFlight;
    QHash<int, Notice> m_queued;
    QList<int> m_removeWhenSent;
    // Unknown until the server answered GetCapabilities.
    std::optional<bool> m_readsMarkup;
    bool m_askingCapabilities = false;
    QList<Notice> m_awaitingCapabilities;
    std::optional<uint> m_inhibitCookie;
    bool m_wantAwake = false;
    bool m_available = true;
    // Each distinct failure of the server is logged once, not once per progress update.
    QSet<QString> m_loggedFailures;
};

// Records what would be shown, for tests.
class FakeNotifier : public Notifier {
    Q_OBJECT
public:
    using Notifier::Notifier;

    void show(const Notice &notice) override;
    void remove(const QList<int> &ids) override;
    void setKeepAwake(bool on) override { keptAwake = on; }

    // The notices on screen by id, and every notice ever shown in order.
    QHash<int, Notice> visible;
    QList<Notice> shown;
    bool keptAwake = false;
};

} // namespace corvane::platform
