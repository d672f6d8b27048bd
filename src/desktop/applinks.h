#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::desktop {

// The application-links service: the "corvane://" link the program was started with, and the
// links of later starts that handed their arguments over. The share intake and the launcher-link
// router listen to it.
class AppLinks : public QObject {
    Q_OBJECT
public:
    static AppLinks &instance();

    // The first "corvane://" argument of this start, if any.
    void setLaunchArguments(const QStringList &arguments);
    std::optional<QString> initialLink() const { return m_initial; }
    // A later start's arguments: its "corvane://" links are emitted as links, the rest as
    // arguments (the share intake takes them as launch arguments). Until startDelivering() they
    // wait, so that what arrives while this start is still being made is not lost; an empty list
    // (bring the window forward) goes out at once.
    void deliver(const QStringList &arguments);
    // Once the share intake listens: what waited goes out in order, and later arguments at once.
    void startDelivering();

signals:
    void linkReceived(const QString &link);
    void argumentsReceived(const QStringList &arguments);
    // A later start without anything to hand over: the window comes forward.
    void activationRequested();

private:
    void emitArguments(const QStringList &arguments);

    std::optional<QString> m_initial;
    bool m_delivering = false;
    QList<QStringList> m_waiting;
};

// One running program per profile: a later start with the same app-data folder hands its arguments
// over a local socket that only the owner can reach and exits. Programs of other profiles (another
// HOME or data folder) have sockets of their own and never meet. A detached tab window runs on its
// own and never takes part.
class AppInstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit AppInstanceChannel(QObject *parent = nullptr);

    // The socket of this program's profile (the app-data folder of platform::Paths).
    static QString defaultPath();
    // The socket of the profile kept in dataDir: in the user's runtime folder (mode 0700), named by
    // a hash of the folder's canonical path, so every spelling of one folder gives one socket.
    static QString pathFor(const QString &dataDir);
    // True when a running program took the arguments. The socket must be the user's own, with no
    // access for anyone else, or nothing is sent.
    static bool handOver(const QString &path, const QStringList &arguments, int timeoutMs = 3000);
    // Serves the socket (owner-only); what arrives goes to AppLinks::deliver.
    bool listen(const QString &path);

private:
    void handleConnection();
    QLocalServer m_server;
};

} // namespace corvane::desktop
